#include "state/TParamsLastUsed.h"

#include <cstring>
#include <mutex>
#include <vector>

#include <QCryptographicHash>
#include <QHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "state/FileSystemRules.h"
#include "state/ParamStateXML.h"
#include "state/ProjectValues.h"

namespace dravik::state {

namespace {

const QString kRootName = QStringLiteral("Parameters");
const QString kCurrentDirectory = QStringLiteral("CurrentDirectory");
const QString kPresetID = QStringLiteral("PresetID");
const QString kEdited = QStringLiteral("Edited");
const QString kSaved = QStringLiteral("Saved");

// Closes the project file when an operation ends, also on errors.
struct CloseAtEnd {
    TProjectFile& file;
    ~CloseAtEnd() { file.CloseFile(); }
};

bool isDamage(const ProjectFileError& e)
{
    return e.reason() == ProjectFileError::Reason::InvalidHeader || e.reason() == ProjectFileError::Reason::ReadFailed;
}

// Renames a damaged data file out of the way (never deleting or overwriting anything).
bool setAside(const QString& path)
{
    QString target = path + QStringLiteral(".damaged");
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".damaged") + QString::number(n);
    return QFile::rename(path, target);
}

// OpenFile for reading and writing; a file that cannot be parsed is set aside and the open
// repeated on the now missing file.
bool openOrSetAside(TProjectFile& file, const QString& path, bool canCreate)
{
    file.SetFileName(path);
    try {
        return file.OpenFile(false, canCreate);
    } catch (const ProjectFileError& e) {
        file.CloseFile();
        if (!isDamage(e) || !setAside(path))
            throw;
    }
    return file.OpenFile(false, canCreate);
}

// The marks of one folder element, gathered while the file's text is read, without building the
// document: opening a folder costs about what reading its file costs. Matches the document rules:
// the first child of the root with the folder element's name, and in each photograph the first
// "Saved" and "Edited" (letter case of A to Z ignored), each with its last text.
class MarksWalker : public TXmlWalker {
public:
    using Report = std::function<void(const QString& photo, bool saved, bool edited)>;
    MarksWalker(QString folder, Report report) : folder_(std::move(folder)), report_(std::move(report)) { }

    void open(QStringView name) override
    {
        ++depth_;
        if (depth_ == 2 && !folderSeen_ && name == folder_) {
            folderSeen_ = inFolder_ = true;
        } else if (depth_ == 3 && inFolder_) {
            photo_ = name.toString();
            saved_.clear();
            edited_.clear();
            savedSeen_ = editedSeen_ = false;
        } else if (depth_ == 4 && inFolder_) {
            field_ = nullptr;
            if (!savedSeen_ && sameTextAZ(name, kSaved)) {
                savedSeen_ = true;
                field_ = &saved_;
            } else if (!editedSeen_ && sameTextAZ(name, kEdited)) {
                editedSeen_ = true;
                field_ = &edited_;
            }
        }
    }
    void text(QStringView text) override
    {
        if (depth_ == 4 && field_)
            *field_ = text.toString();
    }
    void close() override
    {
        if (depth_ == 4)
            field_ = nullptr;
        else if (depth_ == 3 && inFolder_)
            report_(photo_, parseBoolean(saved_).value_or(false), parseBoolean(edited_).value_or(false));
        else if (depth_ == 2)
            inFolder_ = false;
        --depth_;
    }

private:
    QString folder_;
    Report report_;
    int depth_ = 0;
    bool folderSeen_ = false, inFolder_ = false, savedSeen_ = false, editedSeen_ = false;
    QString photo_, saved_, edited_;
    QString* field_ = nullptr;
};

// Where one photograph's element lies in a folder file's text, found without building the
// document, by the document's rules (the first child of the root with the folder element's name,
// in it the first element with the photograph's name). The walk stops at the photograph's end,
// or, when the folder holds none, at the folder's closing tag, where a new one goes.
class PhotoSpanWalker : public TXmlWalker {
public:
    PhotoSpanWalker(QStringView folder, QStringView photo) : folder_(folder), photo_(photo) { }

    void tagAt(qsizetype start, qsizetype end) override
    {
        tagStart_ = start;
        tagEnd_ = end;
    }
    void open(QStringView name) override
    {
        ++depth_;
        if (depth_ == 2 && !folderSeen_ && name == folder_) {
            folderSeen_ = inFolder_ = true;
        } else if (depth_ == 3 && inFolder_ && name == photo_) {
            inPhoto_ = true;
            start = tagStart_;
        }
    }
    void text(QStringView) override { }
    void close() override
    {
        if (depth_ == 3 && inPhoto_) {
            end = tagEnd_;
            photoFound = done_ = true;
        } else if (depth_ == 2 && inFolder_) {
            start = end = tagStart_; // in front of "</CurrentDirectory>"
            done_ = true;
        }
        --depth_;
    }
    bool finished() const override { return done_; }

    // The photograph's element [start, end) when photoFound, otherwise where it goes (start ==
    // end); meaningful only when found().
    bool found() const { return done_; }
    bool photoFound = false;
    qsizetype start = 0, end = 0;

private:
    QStringView folder_, photo_;
    int depth_ = 0;
    bool folderSeen_ = false, inFolder_ = false, inPhoto_ = false, done_ = false;
    qsizetype tagStart_ = 0, tagEnd_ = 0;
};

// The same search over text as this program writes it (no CDATA, no escaped or blank-led tags),
// jumping from tag to tag: several times quicker than the walk. nullopt for text it does not
// handle, which then goes to the walk.
struct PhotoSpan {
    bool found = false, photoFound = false;
    qsizetype start = 0, end = 0;
};

std::optional<PhotoSpan> quickPhotoSpan(QStringView text, QStringView folder, QStringView photo)
{
    PhotoSpan span;
    std::vector<QStringView> open;
    bool folderSeen = false, inFolder = false, inPhoto = false;
    const char16_t* d = text.utf16();
    const qsizetype n = text.size();
    // Plain loops: texts and names are a few characters long, too short for a library call each.
    for (qsizetype i = 0;; ) {
        while (i < n && d[i] != u'<')
            ++i;
        if (i >= n)
            return span;
        if (i + 1 < n && d[i + 1] == u'!')
            return std::nullopt; // a CDATA section (or a look-alike)
        qsizetype close = i + 1;
        bool escaped = false;
        while (close < n && d[close] != u'>') {
            escaped |= d[close] == u'&';
            ++close;
        }
        if (close >= n)
            return span; // an unterminated tag ends the document
        const QStringView raw = text.sliced(i + 1, close - i - 1);
        if (raw.isEmpty() || raw[0].unicode() <= 0x20 || escaped)
            return std::nullopt;
        const qsizetype size = raw.size();
        if (size >= 4 && d[i + 1] == u'?' && d[i + 2] == u'x' && d[i + 3] == u'm' && d[i + 4] == u'l') {
            // the declaration
        } else if (d[i + 1] == u'/'
            && (open.empty() ? size == 1
                             : size - 1 == open.back().size()
                    && std::memcmp(d + i + 2, open.back().utf16(), size_t(size - 1) * sizeof(char16_t)) == 0)) {
            if (open.empty())
                return span; // "</>" before any element closes the document
            const size_t depth = open.size();
            if (depth == 3 && inPhoto) {
                span.end = close + 1;
                span.found = span.photoFound = true;
                return span;
            }
            if (depth == 2 && inFolder) {
                span.start = span.end = i;
                span.found = true;
                return span;
            }
            open.pop_back();
            if (open.empty())
                return span; // the root closed: the document ends
        } else {
            open.push_back(raw);
            const size_t depth = open.size();
            if (depth == 2 && !folderSeen && raw == folder) {
                folderSeen = inFolder = true;
            } else if (depth == 3 && inFolder && raw == photo) {
                inPhoto = true;
                span.start = i;
            }
        }
        i = close + 1;
    }
}

PhotoSpan findPhotoSpan(QStringView text, QStringView folder, QStringView photo)
{
    if (const std::optional<PhotoSpan> quick = quickPhotoSpan(text, folder, photo))
        return *quick;
    PhotoSpanWalker walker(folder, photo);
    TSimploXML::Walk(text, walker);
    return {walker.found(), walker.photoFound, walker.start, walker.end};
}

// Folders compare as the file system compares their names: ignoring letter case on Windows and
// on macOS (whose disks ignore it by default), exactly elsewhere, where Case and case are two
// folders with two data files.
bool sameFolder(const QString& a, const QString& b) { return FileNamesIgnoreCase() ? sameTextAZ(a, b) : a == b; }

QString withTrailingDelimiter(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

} // namespace

TParamsLastUsed::TParamsLastUsed(const QString& AppDataDir)
    : FAppDataDir(withTrailingDelimiter(AppDataDir))
    , FReadCache(std::make_unique<ReadCache>())
{
    // Stores come after every accepted change in the editor: an unchanged file is not read again.
    FProjFile.SetKeepDocument(true);
    FFallbackFile.SetKeepDocument(true);
}

TParamsLastUsed::~TParamsLastUsed() { CloseDirectory(); }

QString TParamsLastUsed::FallbackFileName() const { return FAppDataDir + QLatin1String(kDataFileName); }
QString TParamsLastUsed::SaveParamsFileName() const { return FAppDataDir + QLatin1String(kSaveParamsFileName); }

QString TParamsLastUsed::FolderKey(const QString& Directory)
{
    QString p = QDir::toNativeSeparators(Directory);
    if (p.size() > 1 && p.endsWith(QDir::separator()) && !QDir(p).isRoot())
        p.chop(1);
    QByteArray bytes;
    bytes.reserve(p.size());
    for (QChar c : p)
        bytes.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool TParamsLastUsed::IsFullPath(const QString& FileName) { return IsFullPathName(FileName); }

bool TParamsLastUsed::resolve(const QString& FileName, QString& bare)
{
    if (!IsFullPath(FileName)) {
        bare = FileName;
        return true;
    }
    const QFileInfo fi(FileName);
    OpenDirectory(fi.absolutePath());
    bare = fi.fileName();
    return true;
}

TElementDocXML* TParamsLastUsed::readOwn()
{
    return readFolderElement(FProjFile, FDataFileName, kCurrentDirectory);
}

TElementDocXML* TParamsLastUsed::readFallback()
{
    return readFolderElement(FFallbackFile, FallbackFileName(), FolderKey(FDirectory));
}

// Reading never waits for writers, never takes a lock from them and never changes a file: a
// missing, damaged or foreign file reads as one without data.
TElementDocXML* TParamsLastUsed::readFolderElement(TProjectFile& File, const QString& Path, const QString& Element)
{
    File.SetFileName(Path);
    try {
        if (!File.OpenFile(true, false, 0, true))
            return nullptr;
    } catch (const ProjectFileError&) {
        File.CloseFile();
        return nullptr;
    }
    return File.GetElementXML(Element);
}

TParamsLastUsed::PhotoSource TParamsLastUsed::findPhoto(const QString& Name)
{
    // An element in the fallback file was stored while the folder could not be written, after
    // anything the folder's own file holds for the photograph (a later store to the folder's own
    // file takes the fallback's elements over), so it comes first.
    if (TElementDocXML* folder = readFallback()) {
        if (TElementDocXML* photo = FFallbackFile.GetElementXML(Name, folder))
            return {&FFallbackFile, photo};
    }
    if (TElementDocXML* folder = readOwn()) {
        if (TElementDocXML* photo = FProjFile.GetElementXML(Name, folder))
            return {&FProjFile, photo};
    }
    return {};
}

// The store of one photograph into a folder file that holds the folder already: only that
// photograph's element is read, changed and written again, into the file's text, so a store in
// a folder of thousands of photographs costs about what writing its bytes costs. Files this does
// not suit (missing, damaged, foreign, fallback elements to take over) go the document's way.
TParamsLastUsed::Splice TParamsLastUsed::spliceOwn(const QString& Name, const PhotoWriter& Write, bool& Result)
{
    if (TElementDocXML* fallbackFolder = readFallback(); fallbackFolder && fallbackFolder->Count() > 0)
        return Splice::NotSuitable;
    FProjFile.SetFileName(FDataFileName);
    QString text;
    try {
        if (!FProjFile.OpenFileText(false, text))
            return Splice::NotSuitable;
    } catch (const ProjectFileError& e) {
        FProjFile.CloseFile();
        if (e.reason() == ProjectFileError::Reason::Locked)
            throw;
        return Splice::NotSuitable;
    }
    const PhotoSpan span = findPhotoSpan(text, kCurrentDirectory, Name);
    TProjectFile scratch;
    TElementDocXML* photo = nullptr;
    if (span.found && span.photoFound) {
        scratch.XML().LoadFromString(QStringView(text).sliced(span.start, span.end - span.start));
        photo = scratch.GetRoot();
        if (photo && photo->Name() != Name)
            photo = nullptr;
    } else if (span.found) {
        photo = scratch.AddElementXML(Name);
    }
    if (!photo) {
        FProjFile.CloseFile();
        return Splice::NotSuitable;
    }
    Result = Write(scratch, photo);
    const QString piece = scratch.XML().AsString().sliced(TSimploXML::kDeclaration.size());
    QString next;
    next.reserve(text.size() - (span.end - span.start) + piece.size());
    next.append(QStringView(text).first(span.start));
    next.append(piece);
    next.append(QStringView(text).sliced(span.end));
    text.clear();
    try {
        FProjFile.StoreText(next);
    } catch (const ProjectFileError&) {
        FProjFile.CloseFile();
        return Splice::Failed; // full disk, refused temporary file: the fallback's case
    }
    FProjFile.CloseFile();
    MarkHidden(FDataFileName);
    return Splice::Stored;
}

bool TParamsLastUsed::storeOwn(const QString& Name, const std::function<bool(TProjectFile&, TElementDocXML*)>& Write,
    bool& Result)
{
    const bool existed = QFileInfo::exists(FDataFileName);
    if (existed) {
        switch (spliceOwn(Name, Write, Result)) {
        case Splice::Stored: return true;
        case Splice::Failed: return false;
        case Splice::NotSuitable: break;
        }
    }
    try {
        if (!openOrSetAside(FProjFile, FDataFileName, true))
            return false;
    } catch (const ProjectFileError& e) {
        if (e.reason() == ProjectFileError::Reason::Locked)
            throw; // held by another writer past the wait: no store, rather than one nobody finds
        return false; // no rights, read-only medium, a folder in the way: the fallback's case
    }
    // A document without our element but with other contents is someone else's file: keep it
    // aside rather than replace it.
    TElementDocXML* root = FProjFile.GetRoot();
    if (root && root->Count() > 0 && !FProjFile.GetElementXML(kCurrentDirectory, root)) {
        FProjFile.CloseFile();
        if (!setAside(FDataFileName) || !FProjFile.OpenFile(false, true))
            return false;
        root = FProjFile.GetRoot();
    }
    TElementDocXML* folder = root ? FProjFile.GetElementXML(kCurrentDirectory, root) : nullptr;
    if (!folder)
        folder = FProjFile.AddElementXML(kCurrentDirectory, FProjFile.AddElementXML(kRootName));

    // Photographs stored in the fallback while the folder could not be written come home now.
    TElementDocXML* fallbackFolder = readFallback();
    const bool takeOver = fallbackFolder && fallbackFolder->Count() > 0;
    if (takeOver) {
        while (fallbackFolder->Count() > 0) {
            std::unique_ptr<TElementDocXML> photo = fallbackFolder->Detach(0);
            const int at = folder->IndexOf(photo->Name());
            if (at >= 0)
                folder->Replace(at, std::move(photo));
            else
                folder->Append(std::move(photo));
        }
    }
    try {
        TElementDocXML* photo = FProjFile.GetElementXML(Name, folder);
        if (!photo)
            photo = FProjFile.AddElementXML(Name, folder);
        Result = Write(FProjFile, photo);
        // Only this photograph changed, unless the fallback's came home: its text is put into
        // the last text stored instead of the whole folder's being written out again.
        if (takeOver)
            FProjFile.FlushXML(true);
        else
            FProjFile.FlushXMLChanged(folder, photo);
    } catch (const ProjectFileError&) {
        // The folder cannot be written after all (full disk, refused temporary file).
        FProjFile.ForgetDocument();
        FFallbackFile.ForgetDocument();
        FProjFile.CloseFile();
        // An empty file made just now would hide nothing, but it is litter.
        if (!existed && QFileInfo(FDataFileName).isFile() && QFileInfo(FDataFileName).size() == 0)
            QFile::remove(FDataFileName);
        return false;
    }
    FProjFile.CloseFile();
    MarkHidden(FDataFileName);
    if (takeOver) {
        // Only after the folder's file holds them: a failure here leaves copies, never a loss.
        try {
            FFallbackFile.SetFileName(FallbackFileName());
            if (FFallbackFile.OpenFile(false, false)) {
                TElementDocXML* fallbackRoot = FFallbackFile.GetRoot();
                const int at = fallbackRoot ? fallbackRoot->IndexOf(FolderKey(FDirectory)) : -1;
                if (at >= 0) {
                    fallbackRoot->Delete(at);
                    FFallbackFile.FlushXML(true);
                }
            }
        } catch (const ProjectFileError&) {
            FFallbackFile.ForgetDocument();
        }
        FFallbackFile.CloseFile();
    }
    return true;
}

bool TParamsLastUsed::storeFallback(const QString& Name,
    const std::function<bool(TProjectFile&, TElementDocXML*)>& Write, bool& Result)
{
    QDir().mkpath(FAppDataDir);
    if (!openOrSetAside(FFallbackFile, FallbackFileName(), true))
        return false;
    // The fallback file keeps one element per folder key, so the data of one write-protected
    // folder survive opening another.
    const QString key = FolderKey(FDirectory);
    TElementDocXML* root = FFallbackFile.GetRoot();
    if (!root)
        root = FFallbackFile.AddElementXML(kRootName);
    TElementDocXML* folder = FFallbackFile.GetElementXML(key, root);
    if (!folder)
        folder = FFallbackFile.AddElementXML(key, root);
    try {
        TElementDocXML* photo = FFallbackFile.GetElementXML(Name, folder);
        if (!photo)
            photo = FFallbackFile.AddElementXML(Name, folder);
        Result = Write(FFallbackFile, photo);
        FFallbackFile.FlushXMLChanged(folder, photo);
    } catch (...) {
        FFallbackFile.ForgetDocument();
        throw;
    }
    return true;
}

std::optional<bool> TParamsLastUsed::store(const QString& Name,
    const std::function<bool(TProjectFile&, TElementDocXML*)>& Write)
{
    bool result = false;
    CloseAtEnd closeOwn {FProjFile};
    CloseAtEnd closeFallback {FFallbackFile};
    try {
        if (storeOwn(Name, Write, result) || storeFallback(Name, Write, result))
            return result;
    } catch (const std::exception&) {
        FProjFile.ForgetDocument();
        FFallbackFile.ForgetDocument();
    }
    return std::nullopt;
}

bool TParamsLastUsed::OpenDirectory(const QString& Path)
{
    if (Path.isEmpty() || !QFileInfo(Path).isDir())
        return false;
    const QString dir = withTrailingDelimiter(QDir::toNativeSeparators(QDir(Path).absolutePath()));
    if (!FDirectory.isEmpty() && sameFolder(dir, FDirectory))
        return false;
    CloseDirectory();
    FDirectory = dir;
    FDataFileName = dir + QLatin1String(kDataFileName);

    // The marks are read when first asked for: a store right after opening needs none of them.
    return true;
}

// Only reading: nothing is created, locked or rewritten, in the folder or elsewhere. The
// fallback's elements were stored later than the folder's own and come second.
void TParamsLastUsed::loadMarks() const
{
    if (FMarksLoaded || FDirectory.isEmpty())
        return;
    FMarksLoaded = true;
    auto mark = [this](const QString& photo, bool saved, bool edited) {
        const QString key = caseKey(photo);
        if (saved)
            FFilesSaved.insert(key);
        else
            FFilesSaved.remove(key);
        if (edited)
            FFilesWithParams.insert(key);
        else
            FFilesWithParams.remove(key);
    };
    for (const auto& [path, element] : {std::pair {FDataFileName, kCurrentDirectory},
             std::pair {FallbackFileName(), FolderKey(FDirectory)}}) {
        TProjectFile file;
        file.SetFileName(path);
        QString text;
        try {
            if (!file.ReadText(text))
                continue;
        } catch (const ProjectFileError&) {
            continue; // unreadable or damaged: no marks from it
        }
        MarksWalker walker(element, mark);
        TSimploXML::Walk(text, walker);
    }
}

void TParamsLastUsed::CloseDirectory()
{
    FProjFile.CloseFile();
    FFallbackFile.CloseFile();
    FFilesSaved.clear();
    FFilesWithParams.clear();
    FMarksLoaded = false;
    FDirectory.clear();
    FDataFileName.clear();
}

bool TParamsLastUsed::ParamsForFileExists(const QString& FileName) const
{
    loadMarks();
    return FFilesWithParams.contains(caseKey(FileName));
}

bool TParamsLastUsed::IsFileWasSaved(const QString& FileName) const
{
    loadMarks();
    return FFilesSaved.contains(caseKey(FileName));
}

void TParamsLastUsed::DelParametersForFile(const QString& FileName)
{
    loadMarks();
    FFilesWithParams.remove(caseKey(FileName));
}

std::optional<StoredPhotoParams> TParamsLastUsed::GetParamsForFile(const QString& FileName)
{
    QString name;
    resolve(FileName, name);
    loadMarks();
    if (FFilesWithParams.isEmpty() || FDirectory.isEmpty() || !FFilesWithParams.contains(caseKey(name)))
        return std::nullopt;

    CloseAtEnd closeOwn {FProjFile};
    CloseAtEnd closeFallback {FFallbackFile};
    try {
        const PhotoSource found = findPhoto(name);
        if (!found.photo)
            return std::nullopt;
        TProjectFile& file = *found.file;
        StoredPhotoParams out;
        out.PresetID = file.ReadString(found.photo, kPresetID, QString());
        if (out.PresetID == PresetIdAuto())
            return std::nullopt;
        out.Edited = true;
        out.Saved = file.ReadBoolean(found.photo, kSaved, false);
        out.InFallback = found.file == &FFallbackFile;
        out.HasState = ReadEditorState(out.State, file, found.photo);
        // A preset named by its file is brought back by the preset, should it still exist.
        if (!out.HasState && !out.PresetID.endsWith(QLatin1String(".dkpf")))
            return std::nullopt;
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool TParamsLastUsed::SetParamsForFile(const QString& FileName, const TEditorParamState& State,
                                       const QString& PresetID)
{
    if (FileName.isEmpty())
        return false;
    QString name;
    resolve(FileName, name);
    if (FDirectory.isEmpty() || name.isEmpty())
        return false;

    const QString id = PresetID.isEmpty() ? PresetIdUser() : PresetID;
    const bool edited = id != PresetIdAuto();
    const std::optional<bool> stored = store(name, [&](TProjectFile& file, TElementDocXML* photo) {
        file.WriteString(photo, kPresetID, id);
        file.WriteBoolean(photo, kEdited, edited);
        return edited ? WriteEditorState(State, &file, photo) : true;
    });
    if (!stored)
        return false;
    // The marks follow what is on disk: a store that failed leaves them unchanged.
    NoteParamsStored(name, edited);
    return *stored;
}

void TParamsLastUsed::NoteParamsStored(const QString& FileName, bool Edited)
{
    if (IsFullPath(FileName)) {
        const QFileInfo fi(FileName);
        const QString dir = withTrailingDelimiter(QDir::toNativeSeparators(fi.absolutePath()));
        if (FDirectory.isEmpty() || !sameFolder(dir, FDirectory))
            return; // another folder: its marks are read when it is opened
        NoteParamsStored(fi.fileName(), Edited);
        return;
    }
    if (!FMarksLoaded)
        return; // read from the file, which holds the store, when first asked for
    if (Edited)
        FFilesWithParams.insert(caseKey(FileName));
    else
        FFilesWithParams.remove(caseKey(FileName));
}

bool TParamsLastUsed::SetSavedFlagForFile(const QString& FileName, bool Value)
{
    if (FDirectory.isEmpty() || FileName.isEmpty())
        return false;
    QString name;
    resolve(FileName, name);
    if (name.isEmpty())
        return false;

    const std::optional<bool> stored = store(name, [&](TProjectFile& file, TElementDocXML* photo) {
        file.WriteBoolean(photo, kSaved, Value);
        return true;
    });
    if (!stored)
        return false;
    if (!FMarksLoaded)
        return true;
    if (Value)
        FFilesSaved.insert(caseKey(name));
    else
        FFilesSaved.remove(caseKey(name));
    return true;
}

bool TParamsLastUsed::WriteLastSaveParams(const TSaveParamState& Params)
{
    QDir().mkpath(FAppDataDir);
    TProjectFile file;
    CloseAtEnd close {file};
    openOrSetAside(file, SaveParamsFileName(), true);
    TElementDocXML* root = file.AddElementXML(QStringLiteral("LastSaveParameters"));
    WriteSaveState(Params, &file, root);
    file.FlushXML(true);
    return true;
}

std::optional<TSaveParamState> TParamsLastUsed::ReadLastSaveParams() const
{
    const QString path = SaveParamsFileName();
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    TProjectFile file;
    CloseAtEnd close {file};
    file.SetFileName(path);
    try {
        if (!file.OpenFile(true, false))
            return std::nullopt;
    } catch (const ProjectFileError&) {
        return std::nullopt; // damaged or locked: the save page keeps its settings
    }
    TElementDocXML* root = file.GetRoot();
    if (!root)
        return std::nullopt;
    TSaveParamState params;
    ReadSaveState(params, file, root);
    return params;
}

// One data file as ReadStoredParams reads it: its document, kept while the file stays the same
// version, with the photographs of one folder element indexed by name.
struct TParamsLastUsed::ReadCache {
    struct Source {
        TProjectFile file;
        QString element;
        uint64_t loads = 0;
        bool indexed = false;
        QHash<QString, TElementDocXML*> photos; // the first element of each name, as GetElementXML finds it

        Source() { file.SetKeepDocument(true); }
        TElementDocXML* photo(const QString& path, const QString& folderElement, const QString& name)
        {
            TElementDocXML* folder = readFolderElement(file, path, folderElement);
            if (!folder) {
                indexed = false;
                return nullptr;
            }
            if (!indexed || loads != file.DocumentLoads() || element != folderElement) {
                photos.clear();
                photos.reserve(folder->Count());
                for (int i = 0; i < folder->Count(); ++i)
                    photos.insert(folder->Element(i)->Name(), folder->Element(i)); // keeps the first
                loads = file.DocumentLoads();
                element = folderElement;
                indexed = true;
            }
            return photos.value(name);
        }
    };
    std::mutex mutex;
    Source fallback, own;
};

std::optional<StoredPhotoParams> TParamsLastUsed::ReadStoredParams(const QString& PhotoPath) const
{
    const QFileInfo photo(PhotoPath);
    const QString dir = withTrailingDelimiter(QDir::toNativeSeparators(photo.absolutePath()));
    const QString name = photo.fileName();
    if (name.isEmpty())
        return std::nullopt;

    // Where the program looks: the fallback's element first (stored later), then the folder's own.
    // Each file is read once per version of it; a photograph is then a look-up.
    std::lock_guard lock(FReadCache->mutex);
    struct Source {
        ReadCache::Source& cache;
        QString path, element;
        bool fallback;
    };
    const Source sources[] = {{FReadCache->fallback, FallbackFileName(), FolderKey(dir), true},
                              {FReadCache->own, dir + QLatin1String(kDataFileName), kCurrentDirectory, false}};
    for (const Source& src : sources) {
        TElementDocXML* element = src.cache.photo(src.path, src.element, name);
        if (!element)
            continue;
        const TProjectFile& file = src.cache.file;
        StoredPhotoParams out;
        out.PresetID = file.ReadString(element, kPresetID, QString());
        out.Edited = file.ReadBoolean(element, kEdited, false);
        out.Saved = file.ReadBoolean(element, kSaved, false);
        out.HasState = file.TagExists(element, QStringLiteral("FlipRel"));
        ReadEditorState(out.State, file, element);
        out.InFallback = src.fallback;
        return out;
    }
    return std::nullopt;
}

} // namespace dravik::state

#include "state/TParamsLastUsed.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "state/ParamStateXML.h"
#include "state/ProjectValues.h"
#include "state/StateHost.h"
#include "state/TPresets.h"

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

void markHidden(const QString& path)
{
#ifdef Q_OS_WIN
    SetFileAttributesW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), FILE_ATTRIBUTE_HIDDEN);
#else
    Q_UNUSED(path); // no hidden attribute here; the file is left as it is
#endif
}

QString withTrailingDelimiter(QString dir)
{
    if (!dir.isEmpty() && !dir.endsWith(u'/') && !dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

} // namespace

TParamsLastUsed::TParamsLastUsed(const QString& AppDataDir, StateHost* Host, const TPresets* EditorPresets)
    : FAppDataDir(withTrailingDelimiter(AppDataDir))
    , FHost(Host)
    , FEditorPresets(EditorPresets)
{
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

bool TParamsLastUsed::IsFullPath(const QString& FileName)
{
#ifdef Q_OS_WIN
    return FileName.size() >= 3 && (FileName[2] == u'\\' || FileName[2] == u'/');
#else
    return FileName.startsWith(u'/');
#endif
}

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

bool TParamsLastUsed::openLocal(bool CanCreate)
{
    const bool existed = QFileInfo::exists(FDataFileName);
    if (!openOrSetAside(FProjFile, FDataFileName, CanCreate))
        return false;
    // A document without our element but with other contents is someone else's file: keep it
    // aside rather than replace it.
    TElementDocXML* root = FProjFile.GetRoot();
    if (root && root->Count() > 0 && !FProjFile.GetElementXML(kCurrentDirectory, root)) {
        FProjFile.CloseFile();
        if (!setAside(FDataFileName) || !FProjFile.OpenFile(false, CanCreate))
            return false;
    }
    if (!FProjFile.TestWrite()) {
        // An empty file made just now would hide the fallback's data from the next reader.
        FProjFile.CloseFile();
        if (!existed && QFileInfo(FDataFileName).isFile() && QFileInfo(FDataFileName).size() == 0)
            QFile::remove(FDataFileName);
        return false;
    }
    markHidden(FDataFileName);
    return true;
}

TParamsLastUsed::DataElement TParamsLastUsed::openDataElement(bool CanCreate)
{
    bool local = false;
    try {
        if (!openLocal(CanCreate))
            throw EItsOK("Cannot open local .DAT file");
        local = true;
    } catch (const EItsOK&) {
    } catch (const ProjectFileError&) {
        // Locked by another object past the retry, no rights, read-only medium, a directory in
        // the way: the folder's data go to the fallback file without a word to the user.
    }

    if (local) {
        TElementDocXML* root = FProjFile.GetRoot();
        if (root && root->Count() > 0) {
            if (TElementDocXML* e = FProjFile.GetElementXML(kCurrentDirectory, root))
                return {e, false};
        }
        root = FProjFile.AddElementXML(kRootName);
        TElementDocXML* e = FProjFile.AddElementXML(kCurrentDirectory, root);
        FProjFile.FlushXML(true);
        markHidden(FDataFileName);
        return {e, false};
    }

    // The fallback file keeps one element per folder key, so the data of one write-protected
    // folder survive opening another.
    FProjFile.CloseFile();
    // A look-up that may not create anything leaves no empty fallback file behind.
    if (CanCreate)
        QDir().mkpath(FAppDataDir);
    if (!openOrSetAside(FProjFile, FallbackFileName(), CanCreate))
        return {nullptr, true};
    const QString key = FolderKey(FDirectory);
    TElementDocXML* root = FProjFile.GetRoot();
    if (root) {
        if (TElementDocXML* e = FProjFile.GetElementXML(key, root))
            return {e, true};
    }
    if (!CanCreate)
        return {nullptr, true};
    if (!root)
        root = FProjFile.AddElementXML(kRootName);
    TElementDocXML* e = FProjFile.AddElementXML(key, root);
    FProjFile.FlushXML(true);
    return {e, true};
}

TElementDocXML* TParamsLastUsed::photoElement(const DataElement& Data, const QString& Name)
{
    if (TElementDocXML* photo = FProjFile.GetElementXML(Name, Data.element))
        return photo;
    return FProjFile.AddElementXML(Name, Data.element);
}

void TParamsLastUsed::flushData(const DataElement& Data)
{
    FProjFile.FlushXML(true);
    if (!Data.fallback)
        markHidden(FDataFileName); // a replaced file does not keep its attributes everywhere
}

bool TParamsLastUsed::OpenDirectory(const QString& Path)
{
    if (Path.isEmpty() || !QFileInfo(Path).isDir())
        return false;
    const QString dir = withTrailingDelimiter(QDir::toNativeSeparators(QDir(Path).absolutePath()));
    if (!FDirectory.isEmpty() && sameTextAZ(dir, FDirectory))
        return false;
    CloseDirectory();
    FDirectory = dir;
    FDataFileName = dir + QLatin1String(kDataFileName);

    CloseAtEnd close {FProjFile};
    try {
        const DataElement d = openDataElement(false);
        if (d.element) {
            for (int i = 0; i < d.element->Count(); ++i) {
                TElementDocXML* photo = d.element->Element(i);
                if (FProjFile.ReadBoolean(photo, kSaved, false))
                    FFilesSaved.insert(caseKey(photo->Name()));
                if (FProjFile.ReadBoolean(photo, kEdited, false))
                    FFilesWithParams.insert(caseKey(photo->Name()));
            }
        }
    } catch (const std::exception&) {
        // Neither the folder's file nor the fallback can be read: the folder opens without marks.
    }
    return true;
}

void TParamsLastUsed::CloseDirectory()
{
    FProjFile.CloseFile();
    FFilesSaved.clear();
    FFilesWithParams.clear();
    FDirectory.clear();
    FDataFileName.clear();
}

bool TParamsLastUsed::ParamsForFileExists(const QString& FileName) const
{
    return FFilesWithParams.contains(caseKey(FileName));
}

bool TParamsLastUsed::IsFileWasSaved(const QString& FileName) const
{
    return FFilesSaved.contains(caseKey(FileName));
}

void TParamsLastUsed::DelParametersForFile(const QString& FileName)
{
    FFilesWithParams.remove(caseKey(FileName));
}

bool TParamsLastUsed::GetParamsForFile(const QString& FileName, TEditorParamState* ParamsOutput)
{
    QString name;
    resolve(FileName, name);
    if (FFilesWithParams.isEmpty() || FDirectory.isEmpty() || !FFilesWithParams.contains(caseKey(name)))
        return false;
    if (!ParamsOutput && !FHost)
        return false;

    CloseAtEnd close {FProjFile};
    try {
        const DataElement d = openDataElement(false);
        TElementDocXML* photo = d.element ? FProjFile.GetElementXML(name, d.element) : nullptr;
        if (!photo)
            return false;
        const QString id = FProjFile.ReadString(photo, kPresetID, QString());
        if (id == PresetIdAuto())
            return false;
        PresetComboBox* combo = FHost ? FHost->presetComboBox(ptEditor) : nullptr;
        if (!ParamsOutput && id.endsWith(QLatin1String(".dkpf")) && FEditorPresets) {
            const int index = FEditorPresets->FindByFileName(id);
            if (index >= 0) {
                if (combo)
                    combo->setCurrentIndex(index);
                return true;
            }
        }
        TEditorParamState state;
        if (!ReadEditorState(state, FProjFile, photo))
            return false;
        if (ParamsOutput) {
            *ParamsOutput = state;
        } else {
            FHost->editorStateToForm(state);
            if (combo && FEditorPresets)
                combo->setCurrentIndex(FEditorPresets->FindByName(PresetNameUser()));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TParamsLastUsed::SetParamsForFile(const QString& FileName)
{
    if (FileName.isEmpty() || !FHost)
        return false;
    QString name;
    resolve(FileName, name);
    if (FDirectory.isEmpty() || name.isEmpty())
        return false;

    CloseAtEnd close {FProjFile};
    try {
        const DataElement d = openDataElement(true);
        TElementDocXML* photo = photoElement(d, name);

        PresetComboBox* combo = FHost->presetComboBox(ptEditor);
        const int selected = combo ? combo->currentIndex() : -1;
        const QString id = (FEditorPresets && FEditorPresets->Entry(selected)) ? FEditorPresets->GetPresetID(selected)
                                                                               : PresetIdUser();
        FProjFile.WriteString(photo, kPresetID, id);

        const bool edited = !(combo && combo->currentText() == PresetNameAuto());
        bool result = true;
        FProjFile.WriteBoolean(photo, kEdited, edited);
        if (edited)
            result = WriteEditorState(FHost->editorStateFromForm(), &FProjFile, photo);
        flushData(d);
        // The marks follow what is on disk: a failed write above leaves them unchanged.
        if (edited)
            FFilesWithParams.insert(caseKey(name));
        else
            FFilesWithParams.remove(caseKey(name));
        return result;
    } catch (const std::exception&) {
        return false;
    }
}

bool TParamsLastUsed::SetSavedFlagForFile(const QString& FileName, bool Value)
{
    if (FDirectory.isEmpty() || FileName.isEmpty())
        return false;
    QString name;
    resolve(FileName, name);
    if (name.isEmpty())
        return false;

    CloseAtEnd close {FProjFile};
    try {
        const DataElement d = openDataElement(true);
        TElementDocXML* photo = photoElement(d, name);
        FProjFile.WriteBoolean(photo, kSaved, Value);
        flushData(d);
    } catch (const std::exception&) {
        return false;
    }
    if (Value)
        FFilesSaved.insert(caseKey(name));
    else
        FFilesSaved.remove(caseKey(name));
    return true;
}

bool TParamsLastUsed::WriteLastSaveParams()
{
    if (FHost)
        FSaveParams = FHost->saveStateFromForm();
    QDir().mkpath(FAppDataDir);
    TProjectFile file;
    CloseAtEnd close {file};
    openOrSetAside(file, SaveParamsFileName(), true);
    TElementDocXML* root = file.AddElementXML(QStringLiteral("LastSaveParameters"));
    WriteSaveState(FSaveParams, &file, root);
    file.FlushXML(true);
    return true;
}

bool TParamsLastUsed::ReadLastSaveParams()
{
    const QString path = SaveParamsFileName();
    if (!QFileInfo(path).isFile())
        return false;
    TProjectFile file;
    CloseAtEnd close {file};
    file.SetFileName(path);
    try {
        if (!file.OpenFile(true, false))
            return false;
    } catch (const ProjectFileError&) {
        return false; // damaged or locked: the save page keeps its settings
    }
    TElementDocXML* root = file.GetRoot();
    if (!root)
        return false;
    const bool ok = ReadSaveState(FSaveParams, file, root);
    if (FHost)
        FHost->saveStateToForm(FSaveParams);
    return ok;
}

std::optional<StoredPhotoParams> TParamsLastUsed::ReadStoredParams(const QString& PhotoPath) const
{
    const QFileInfo photo(PhotoPath);
    const QString dir = withTrailingDelimiter(QDir::toNativeSeparators(photo.absolutePath()));
    const QString name = photo.fileName();
    if (name.isEmpty())
        return std::nullopt;

    // Where the program would look: the folder's own file when it can be read, else the fallback.
    struct Source {
        QString path, element;
        bool fallback;
    };
    const Source sources[] = {{dir + QLatin1String(kDataFileName), kCurrentDirectory, false},
                              {FallbackFileName(), FolderKey(dir), true}};
    for (const Source& src : sources) {
        TProjectFile file;
        CloseAtEnd close {file};
        file.SetFileName(src.path);
        try {
            if (!file.OpenFile(true, false))
                continue;
        } catch (const ProjectFileError&) {
            continue;
        }
        if (!src.fallback && !file.GetElementXML(kCurrentDirectory))
            continue; // empty or foreign: the program would not use it either
        TElementDocXML* folder = file.GetElementXML(src.element);
        TElementDocXML* element = folder ? file.GetElementXML(name, folder) : nullptr;
        if (!element)
            return std::nullopt;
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

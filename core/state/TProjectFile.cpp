/*
 * Reads and writes a file that holds one XML document as a block of UTF-16 little-endian text. The
 * file is made of any earlier bytes, then a 32-bit character count, the text, and a 64-bit trailer
 * giving the block's offset, with both numbers little-endian. OpenFile opens the exclusive stream,
 * waiting while another writer holds it, and loads the block into FXML unless FLoaded shows that
 * version is already in memory. The Write and Read helpers edit and query FXML, and FlushXML or
 * StoreText write back through a single whole-file replace.
 */
#include "state/TProjectFile.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include "state/ProjectValues.h"

namespace dravik::state {

namespace {

// Waits before another try at a held file. On the thread of the application object the event loop
// keeps running (painting, timers) while user input is held back, so the window stays alive
// without the user starting anything new in the middle of a file operation.
void waitBeforeRetry(int ms)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        QThread::msleep(ulong(ms));
    }
}

QByteArray int32LE(qint32 v)
{
    // The buffer is left uninitialised because qToLittleEndian overwrites all of its bytes.
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray int64LE(qint64 v)
{
    QByteArray b(8, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

} // namespace

TProjectFile::~TProjectFile()
{
    CloseFile();
}

void TProjectFile::SetFileName(const QString& FileName)
{
    // Setting the same name keeps the open stream, position and loaded document.
    if (FileName == FFileName)
        return;
    CloseFile();
    FFileName = FileName;
}

void TProjectFile::failOpen(ProjectFileError::Reason reason, const QString& message)
{
    // The stream is closed before throwing, so a failed open never leaves the file held.
    CloseFile();
    throw ProjectFileError(reason, message);
}

bool TProjectFile::openStream(bool ReadOnly, bool CanCreate)
{
    CloseFile();
    FileStream.setWriteHook(FWriteHook);
    QString error;
    ExclusiveFile::Status status = FileStream.open(FFileName, ReadOnly, CanCreate, &error);
    // Another writer holds the file for one operation: wait for it, in growing steps (from 2 ms
    // up to 100 ms, with a little jitter so that waiters do not move in step), up to the bound.
    // Other failures (no rights, read-only medium, a folder in the way) do not pass by waiting.
    if (status == ExclusiveFile::Status::Locked) {
        QElapsedTimer waited;
        waited.start();
        int step = 2;
        while (status == ExclusiveFile::Status::Locked && waited.elapsed() < FLockWaitMs) {
            // Jitter is 0..step/2 ms. Steps grow 2, 4, 8 … 64, 100, 100 until FLockWaitMs has
            // passed.
            const int jitter = int(QRandomGenerator::global()->bounded(step / 2 + 1));
            // Each wait is cut to the time left before the bound, but never below 1 ms.
            waitBeforeRetry(int(std::min<qint64>(step + jitter, std::max<qint64>(1, FLockWaitMs - waited.elapsed()))));
            step = std::min(step * 2, 100);
            status = FileStream.open(FFileName, ReadOnly, CanCreate, &error);
        }
    }
    // A missing file is reported as false without an exception. Every other failure throws.
    if (status == ExclusiveFile::Status::Missing)
        return false;
    if (status != ExclusiveFile::Status::Ok) {
        const bool locked = status == ExclusiveFile::Status::Locked;
        failOpen(locked ? ProjectFileError::Reason::Locked : ProjectFileError::Reason::OpenFailed,
            QStringLiteral("Cannot open file \"%1\". %2")
                .arg(FFileName, locked ? QStringLiteral("The file is in use by another process.") : error));
    }
    FFileState = pfsOpen;
    FPosition = 0;
    return true;
}

bool TProjectFile::OpenFile(bool ReadOnly, bool CanCreate, int OffsetFromEnd, bool AutoClose)
{
    if (!openStream(ReadOnly, CanCreate))
        return false;
    const ExclusiveFile::Identity identity = FileStream.identity();
    // The cache is reused only for a valid identity of the same file name and offset, that is, the
    // very version that was loaded.
    if (FKeepDocument && identity.valid() && FLoaded.identity == identity && FLoaded.fileName == FFileName
        && FLoaded.offsetFromEnd == OffsetFromEnd) {
        FPosition = FLoaded.position; // the document in memory is this very version
    } else {
        // FLoaded is cleared before loading, so if loadBlock throws, no stale match remains for
        // the next open.
        FLoaded = {};
        loadBlock(OffsetFromEnd);
        if (FKeepDocument)
            FLoaded = {FFileName, OffsetFromEnd, identity, FPosition};
    }
    // AutoClose releases the file but keeps FXML loaded for reading.
    if (AutoClose)
        CloseFile();
    return true;
}

std::optional<QString> TProjectFile::readBlock(int OffsetFromEnd)
{
    const int64_t size = FileStream.size();
    if (size < 0)
        failOpen(ProjectFileError::Reason::ReadFailed, QStringLiteral("Cannot read file \"%1\"").arg(FFileName));
    // With OffsetFromEnd 0 the file needs at least 9 bytes. An 8-byte file yields no block and an
    // empty document.
    if (size <= int64_t(OffsetFromEnd) + 8)
        return std::nullopt; // no block: a new or truncated file
    const auto readError = [this](const char* what) {
        failOpen(ProjectFileError::Reason::ReadFailed,
            QStringLiteral("Stream read error in \"%1\": %2").arg(FFileName, QLatin1String(what)));
    };
    char raw[8];
    if (!FileStream.readAt(size - OffsetFromEnd - 8, raw, 8))
        readError("the trailer cannot be read");
    const qint64 blockPos = qFromLittleEndian<qint64>(raw);
    // The block must leave room for its 4-byte count before the end of the file.
    if (blockPos < 0 || blockPos > size - 4 || !FileStream.readAt(blockPos, raw, 4))
        readError("the trailer points outside the file");
    const qint32 count = qFromLittleEndian<qint32>(raw);
    QString text;
    FPosition = blockPos + 4;
    if (count > 0) {
        // The byte count is computed in 64 bits, so a large count cannot overflow before it is
        // checked against the bytes left.
        if (int64_t(count) * 2 > size - FPosition)
            readError("the block runs past the end of the file");
        text.resize(count);
        if (!FileStream.readAt(FPosition, text.data(), int64_t(count) * 2))
            readError("the block cannot be read");
        if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
            for (QChar& c : text)
                c = QChar(qFromLittleEndian(c.unicode()));
        }
        // For example, a 10-character block at offset 0 leaves FPosition at 4 + 20 = 24, the start
        // of the trailer.
        FPosition += int64_t(count) * 2;
    }
    // A block with a count of zero or less gives empty text, which fails this check and throws
    // InvalidHeader.
    if (!text.startsWith(u"<?xml"))
        failOpen(ProjectFileError::Reason::InvalidHeader, QStringLiteral("Invalid file header (") + text + u')');
    return text;
}

void TProjectFile::loadBlock(int OffsetFromEnd)
{
    ++FDocumentLoads;
    const std::optional<QString> text = readBlock(OffsetFromEnd);
    if (text)
        FXML.LoadFromString(*text);
    else
        FXML.Clear();
}

bool TProjectFile::ReadText(QString& Text)
{
    CloseFile();
    QString error;
    // Unlike openStream, this does not wait for a held file: any status other than Ok or Missing
    // throws OpenFailed at once.
    const ExclusiveFile::Status status = FileStream.open(FFileName, true, false, &error);
    if (status == ExclusiveFile::Status::Missing)
        return false;
    if (status != ExclusiveFile::Status::Ok)
        failOpen(ProjectFileError::Reason::OpenFailed, QStringLiteral("Cannot open file \"%1\". %2").arg(FFileName, error));
    FFileState = pfsOpen;
    const std::optional<QString> text = readBlock(0);
    CloseFile();
    Text = text.value_or(QString());
    return true;
}



bool TProjectFile::OpenFileText(bool CanCreate, QString& Text)
{
    if (!openStream(false, CanCreate))
        return false;
    // The stream stays open for writing, so StoreText can follow on the same stream.
    FLoaded = {}; // the document in memory is not this version's
    Text = readBlock(0).value_or(QString());
    return true;
}

void TProjectFile::StoreText(const QString& Text)
{
    // With no open stream the call does nothing.
    if (FFileState != pfsOpen || !FileStream.isOpen())
        return;
    storeText(Text, true);
    // The cache is cleared because the text written was not produced from FXML.
    FLoaded = {};
}

void TProjectFile::FlushXML(bool Rewrite)
{
    if (FFileState != pfsOpen || !FileStream.isOpen())
        return;
    // Rewrite false keeps every byte before FPosition and puts the new block after them.
    storeText(FXML.AsString(), Rewrite);
}

void TProjectFile::FlushXMLChanged(const TElementDocXML* Parent, const TElementDocXML* Changed)
{
    if (FFileState != pfsOpen || !FileStream.isOpen())
        return;
    storeText(FXML.AsStringChanged(Parent, Changed), true);
}

void TProjectFile::storeText(QString text, bool Rewrite)
{
    // The count is stored as a 32-bit value, so longer text is rejected before anything is
    // written.
    if (text.size() > std::numeric_limits<qint32>::max())
        throw ProjectFileError(ProjectFileError::Reason::WriteFailed,
            QStringLiteral("Cannot write \"%1\": the document is too large").arg(FFileName));
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (QChar& c : text)
            c = QChar(qToLittleEndian(c.unicode()));
    }
    // Rewrite true discards everything before the block, which then starts at offset 0.
    const int64_t blockPos = Rewrite ? 0 : FPosition;
    // Whatever lies before the block is carried over into the new file unchanged.
    QByteArray before;
    if (blockPos > 0) {
        before.resize(qsizetype(blockPos));
        if (!FileStream.readAt(0, before.data(), blockPos))
            throw ProjectFileError(ProjectFileError::Reason::WriteFailed,
                QStringLiteral("Cannot write \"%1\": its beginning cannot be read").arg(FFileName));
    }
    const QByteArray count = int32LE(qint32(text.size()));
    const QByteArray trailer = int64LE(blockPos);
    const QByteArrayView body(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
    QString error;
    FileStream.setWriteHook(FWriteHook);
    // The cache is cleared before replacing, so a failed write cannot leave FLoaded describing a
    // version that is not on disk.
    FLoaded = {};
    if (!FileStream.replace({before, count, body, trailer}, &error))
        throw ProjectFileError(ProjectFileError::Reason::WriteFailed,
            QStringLiteral("Cannot write file \"%1\". %2").arg(FFileName, error));
    // For example, blockPos 0 and 10 characters give 0 + 4 + 20 + 8 = 32, the new file size.
    FPosition = blockPos + 4 + body.size() + 8;
    if (FKeepDocument)
        FLoaded = {FFileName, 0, FileStream.identity(), FPosition};
}

bool TProjectFile::TestWrite()
{
    try {
        if (FFileState != pfsOpen || !FileStream.isOpen() || FileStream.isReadOnly())
            return false;
        // A root is created so that a document with no elements still has something to write.
        if (!FXML.GetRoot())
            FXML.CreateRoot(QStringLiteral("Parameters"));
        FlushXML(true);
        return true;
    } catch (...) {
        // Every failure, including a thrown write error, is reported as false.
        return false;
    }
}

void TProjectFile::CloseFile()
{
    FileStream.close();
    FFileState = pfsClosed;
}

TElementDocXML* TProjectFile::AddElementXML(const QString& ElementName, TElementDocXML* Root)
{
    if (Root)
        return Root->AddElement(ElementName);
    return FXML.CreateRoot(ElementName);
}

TElementDocXML* TProjectFile::GetElementXML(const QString& ElementName, TElementDocXML* Root) const
{
    const TElementDocXML* parent = Root ? Root : FXML.GetRoot();
    if (!parent || ElementName.isEmpty())
        return nullptr;
    return parent->FindElement(ElementName);
}

TElementDocXML* TProjectFile::writeText(TElementDocXML* parent, const QString& tagName, QString text)
{
    if (!parent)
        parent = FXML.GetRoot();
    if (!parent)
        return nullptr;
    // An existing child of this tag is overwritten, so repeated writes keep a single element.
    TElementDocXML* e = GetElementXML(tagName, parent);
    if (!e)
        e = parent->AddElement(tagName);
    e->SetText(std::move(text));
    return e;
}

TElementDocXML* TProjectFile::WriteString(TElementDocXML* ParentElement, const QString& TagName, const QString& TagValue)
{
    return writeText(ParentElement, TagName, TagValue);
}

TElementDocXML* TProjectFile::WriteInteger(TElementDocXML* ParentElement, const QString& TagName, qint64 TagValue)
{
    return writeText(ParentElement, TagName, formatInteger(TagValue));
}

TElementDocXML* TProjectFile::WriteDouble(TElementDocXML* ParentElement, const QString& TagName, double TagValue)
{
    return writeText(ParentElement, TagName, formatReal(TagValue));
}

TElementDocXML* TProjectFile::WriteBoolean(TElementDocXML* ParentElement, const QString& TagName, bool TagValue)
{
    return writeText(ParentElement, TagName, formatBoolean(TagValue));
}

TElementDocXML* TProjectFile::WriteDateTime(TElementDocXML* ElementDocXML, const QString& TagName,
    const QDateTime& TagValue)
{
    TElementDocXML* parent = ElementDocXML ? ElementDocXML : FXML.GetRoot();
    if (!parent)
        return nullptr;
    // Unlike writeText, each call adds a new element, so writing the same tag twice leaves two
    // elements.
    TElementDocXML* e = parent->AddElement(TagName);
    e->SetText(formatDateTime(TagValue));
    return e;
}

const TElementDocXML* TProjectFile::findTag(TElementDocXML* parent, const QString& tagName) const
{
    const TElementDocXML* p = parent ? parent : FXML.GetRoot();
    // Reads look tags up with FindElementAZ, while writeText looks them up with FindElement.
    return p ? p->FindElementAZ(tagName) : nullptr;
}

QString TProjectFile::ReadString(TElementDocXML* ElementDocXML, const QString& TagName,
    const QString& DefaultValue) const
{
    const TElementDocXML* e = findTag(ElementDocXML, TagName);
    return e ? e->Text() : DefaultValue;
}

qint64 TProjectFile::ReadInteger(TElementDocXML* ElementDocXML, const QString& TagName, qint64 DefaultValue) const
{
    const TElementDocXML* e = findTag(ElementDocXML, TagName);
    // A missing tag and text that does not parse both give DefaultValue.
    const auto v = e ? parseInteger(e->Text()) : std::nullopt;
    return v.value_or(DefaultValue);
}

double TProjectFile::ReadDouble(TElementDocXML* ElementDocXML, const QString& TagName, double DefaultValue) const
{
    const TElementDocXML* e = findTag(ElementDocXML, TagName);
    const auto v = e ? parseReal(e->Text()) : std::nullopt;
    return v.value_or(DefaultValue);
}

bool TProjectFile::ReadBoolean(TElementDocXML* ElementDocXML, const QString& TagName, bool DefaultValue) const
{
    const TElementDocXML* e = findTag(ElementDocXML, TagName);
    const auto v = e ? parseBoolean(e->Text()) : std::nullopt;
    return v.value_or(DefaultValue);
}

QDateTime TProjectFile::ReadDateTime(TElementDocXML* ElementDocXML, const QString& TagName,
    const QDateTime& DefaultValue) const
{
    const TElementDocXML* e = findTag(ElementDocXML, TagName);
    const auto v = e ? parseDate(e->Text(), DefaultValue) : std::nullopt;
    return v.value_or(DefaultValue);
}

bool TProjectFile::TagExists(TElementDocXML* ElementDocXML, const QString& TagName) const
{
    return findTag(ElementDocXML, TagName) != nullptr;
}

} // namespace dravik::state

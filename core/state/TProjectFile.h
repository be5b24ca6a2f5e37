#pragma once

#include <functional>
#include <optional>
#include <stdexcept>

#include <QDateTime>
#include <QString>

#include "state/ExclusiveFile.h"
#include "state/TSimploXML.h"

namespace dravik::state {

enum TProjectFileState { pfsClosed = 0, pfsOpen = 1 };

// Raised by TProjectFile for a file that cannot be opened, read or written, and for a bad header.
// what() is the English message in UTF-8.
class ProjectFileError : public std::runtime_error {
public:
    enum class Reason {
        OpenFailed, // missing rights, bad path, read-only medium...
        Locked, // another writer holds the file (after waiting for it)
        InvalidHeader, // the block does not start with "<?xml"
        ReadFailed, // the trailer or the count point outside the file
        WriteFailed, // the new contents could not be stored; the old file is untouched
    };
    ProjectFileError(Reason reason, const QString& message)
        : std::runtime_error(message.toStdString()), FReason(reason), FMessage(message)
    {
    }
    Reason reason() const { return FReason; }
    const QString& message() const { return FMessage; }

private:
    Reason FReason;
    QString FMessage;
};

// The one storage format of the program's own data (presets, per-folder memory, last save settings):
// a small XML document kept in memory and stored as one block
//   [N: int32 LE][N UTF-16LE code units of XML text][P: int64 LE, the offset of the block]
// where files written from scratch have P = 0 and are exactly 4 + 2N + 8 bytes long.
//
// Opened for writing, the file is held against other writers (see ExclusiveFile); a writer that
// finds it held waits with a growing pause, up to LockWaitMs() in all, then fails with Locked.
// Opened read-only, it is a snapshot that neither waits for writers nor stops them. Every write
// replaces the file atomically, so an interrupted write loses nothing.
// Values are read and written through typed accessors on the in-memory document, in either state.
class TProjectFile {
public:
    TProjectFile() = default;
    ~TProjectFile();
    TProjectFile(const TProjectFile&) = delete;
    TProjectFile& operator=(const TProjectFile&) = delete;

    const QString& FileName() const { return FFileName; }
    // A different name (exact comparison) closes the file if open; the document stays.
    void SetFileName(const QString& FileName);
    TProjectFileState FileState() const { return FFileState; }

    // Opens the file and loads its document. False only when the file is missing and CanCreate is
    // false; raises ProjectFileError for everything else that goes wrong (the file is closed then).
    bool OpenFile(bool ReadOnly, bool CanCreate, int OffsetFromEnd = 0, bool AutoClose = false);
    // The XML text of the file's block, read as a snapshot without touching the document: for a
    // reader that walks it (TSimploXML::Walk). Empty when the file holds no block; false when the
    // file is missing; raises as OpenFile does. The file is closed afterwards.
    bool ReadText(QString& Text);
    // Opens the file for writing as OpenFile(false, CanCreate) does (waiting for other writers,
    // raising the same errors), but gives the block's text instead of loading the document, for a
    // writer that changes one element of a large file in its text; StoreText writes it back.
    // The document in memory no longer stands for the file afterwards. False when the file is
    // missing and CanCreate is false.
    bool OpenFileText(bool CanCreate, QString& Text);
    // Stores Text as the file's whole block (as FlushXML(true) does with the document's text).
    void StoreText(const QString& Text);
    // Counts the documents loaded from the file: a reader that indexes the document knows when
    // the index is stale.
    uint64_t DocumentLoads() const { return FDocumentLoads; }
    // Stores the document: at offset 0 (Rewrite) or behind the block that was read. Does nothing
    // unless the file is open; raises ProjectFileError when the file cannot be written.
    void FlushXML(bool Rewrite);
    // FlushXML(true) for a caller that changed nothing in the document since it was last stored
    // but Changed, a child of Parent (see TSimploXML::AsStringChanged): the file is rewritten
    // whole and as safely, but only Changed is turned into text again.
    void FlushXMLChanged(const TElementDocXML* Parent, const TElementDocXML* Changed);
    // Proves the open file can be written: ensures a root ("Parameters") and rewrites the file.
    // False when no file is open or anything fails; never raises.
    bool TestWrite();
    void CloseFile();

    TSimploXML& XML() { return FXML; }
    const TSimploXML& XML() const { return FXML; }
    TElementDocXML* GetRoot() const { return FXML.GetRoot(); }

    // With a Root, appends a child named ElementName to it; without, replaces the whole document
    // by a new root named ElementName.
    TElementDocXML* AddElementXML(const QString& ElementName, TElementDocXML* Root = nullptr);
    // The first direct child of Root (of the document root when Root is null) named exactly
    // ElementName, letter case significant; null when absent or the name is empty.
    TElementDocXML* GetElementXML(const QString& ElementName, TElementDocXML* Root = nullptr) const;

    // Look up the child TagName of ParentElement (the root when null) as GetElementXML does, append
    // it when missing, and set its text. They return the element, or null when there is no parent.
    TElementDocXML* WriteString(TElementDocXML* ParentElement, const QString& TagName, const QString& TagValue);
    TElementDocXML* WriteInteger(TElementDocXML* ParentElement, const QString& TagName, qint64 TagValue);
    TElementDocXML* WriteDouble(TElementDocXML* ParentElement, const QString& TagName, double TagValue);
    TElementDocXML* WriteBoolean(TElementDocXML* ParentElement, const QString& TagName, bool TagValue);
    // Always appends a new child, even when one of that name exists.
    TElementDocXML* WriteDateTime(TElementDocXML* ElementDocXML, const QString& TagName, const QDateTime& TagValue);

    // The text of the first direct child of ElementDocXML (the root when null) whose name equals
    // TagName ignoring the case of A to Z, converted; DefaultValue when absent or unparseable.
    QString ReadString(TElementDocXML* ElementDocXML, const QString& TagName, const QString& DefaultValue) const;
    // 64-bit; the caller narrows to 32 bits.
    qint64 ReadInteger(TElementDocXML* ElementDocXML, const QString& TagName, qint64 DefaultValue) const;
    double ReadDouble(TElementDocXML* ElementDocXML, const QString& TagName, double DefaultValue) const;
    bool ReadBoolean(TElementDocXML* ElementDocXML, const QString& TagName, bool DefaultValue) const;
    // The stored date at midnight (the time part is ignored).
    QDateTime ReadDateTime(TElementDocXML* ElementDocXML, const QString& TagName, const QDateTime& DefaultValue) const;
    bool TagExists(TElementDocXML* ElementDocXML, const QString& TagName) const;

    // How long a writer waits in all for another writer to let go of the file.
    static constexpr int kLockWaitMs = 5000;
    int LockWaitMs() const { return FLockWaitMs; }
    void SetLockWaitMs(int Ms) { FLockWaitMs = Ms; }

    // With KeepDocument, opening a file that is still the very version this object last read or
    // wrote (ExclusiveFile::Identity) keeps the document in memory instead of reading it again.
    // The caller promises that every change to the document is stored by FlushXML, or dropped by
    // ForgetDocument, before the file is opened next.
    void SetKeepDocument(bool Keep) { FKeepDocument = Keep; ForgetDocument(); }
    // The document no longer stands for any version on disk; the next open reads the file.
    void ForgetDocument() { FLoaded = {}; }
    // Test hook: fail (or observe) the bytes of the next writes; see ExclusiveFile::WriteHook.
    void SetWriteHookForTest(ExclusiveFile::WriteHook hook) { FWriteHook = std::move(hook); }

private:
    const TElementDocXML* findTag(TElementDocXML* parent, const QString& tagName) const;
    TElementDocXML* writeText(TElementDocXML* parent, const QString& tagName, QString text);
    bool openStream(bool ReadOnly, bool CanCreate);
    void loadBlock(int OffsetFromEnd);
    void storeText(QString text, bool Rewrite);
    std::optional<QString> readBlock(int OffsetFromEnd);
    [[noreturn]] void failOpen(ProjectFileError::Reason reason, const QString& message);

    QString FFileName;
    TProjectFileState FFileState = pfsClosed;
    ExclusiveFile FileStream;
    TSimploXML FXML;
    int64_t FPosition = 0; // the stream position: behind the block read, or behind the trailer written
    ExclusiveFile::WriteHook FWriteHook;
    int FLockWaitMs = kLockWaitMs;
    bool FKeepDocument = false;
    uint64_t FDocumentLoads = 0;
    // The version the document was read from or written to, with FPosition as it was then.
    struct Loaded {
        QString fileName;
        int offsetFromEnd = 0;
        ExclusiveFile::Identity identity;
        int64_t position = 0;
    } FLoaded;
};

} // namespace dravik::state

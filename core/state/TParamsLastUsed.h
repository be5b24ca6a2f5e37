#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QSet>
#include <QString>

#include "state/TEditorParamState.h"
#include "state/TPresetEntry.h"
#include "state/TProjectFile.h"
#include "state/TSaveParamState.h"

namespace dravik::state {

// Raised when a folder's own data file cannot be opened or written, and caught at once by the
// same routine, which then turns to the fallback file in the application-data directory.
class EItsOK : public std::runtime_error {
public:
    explicit EItsOK(const char* message) : std::runtime_error(message) { }
};

// What is stored for one photograph, as read back without applying anything.
struct StoredPhotoParams {
    QString PresetID;
    bool Edited = false;
    bool Saved = false;
    bool HasState = false; // the element holds editor-state elements
    TEditorParamState State;
    bool InFallback = false; // read from the fallback file, not the folder's own
};

// The per-folder memory of edited and saved photographs: a hidden "ZelmarRAWParams.dat" in
// each photograph folder, with a fallback file of the same name in the application-data
// directory for folders that cannot be written, plus the last save settings in
// "SaveParams.dat" there.
//
// One object serves one thread; any number of objects, in this process or others, may use one
// folder at once. Reading (opening a folder, bringing settings back) reads a consistent snapshot
// of the files, takes no lock and changes nothing on disk, so it works on read-only folders and
// never waits for a writer. Storing holds the file for the length of one read-change-write; a
// store that finds it held waits for it (TProjectFile::LockWaitMs) and, should it stay held,
// stores nothing and reports false. The fallback file serves only folders whose own file cannot
// be written; what it holds for a folder is read together with the folder's own file and moves
// into it at the next store there.
//
// A folder data file that cannot be parsed (bad header, truncated, foreign contents) reads as
// empty; the first store renames it to "ZelmarRAWParams.dat.damaged" (numbered if that exists)
// and starts afresh, so a damaged file never blocks the folder and is never overwritten.
class TParamsLastUsed {
public:
    // AppDataDir: the application-data directory (with or without a trailing delimiter).
    explicit TParamsLastUsed(const QString& AppDataDir);
    ~TParamsLastUsed();
    TParamsLastUsed(const TParamsLastUsed&) = delete;
    TParamsLastUsed& operator=(const TParamsLastUsed&) = delete;

    const QString& Directory() const { return FDirectory; }
    const QString& DataFileName() const { return FDataFileName; }
    QString FallbackFileName() const;
    QString SaveParamsFileName() const;

    // Makes Path the open folder (its marks are read when first asked for). False when the folder does not exist, and
    // false without doing anything when it is the open folder already (letter case ignored where
    // the file system ignores it: Windows, macOS).
    bool OpenDirectory(const QString& Path);
    void CloseDirectory();

    bool ParamsForFileExists(const QString& FileName) const;
    bool IsFileWasSaved(const QString& FileName) const;

    // A photograph's stored settings (a bare name of the open folder, or a full path, which opens
    // its folder): the stored preset's identifier and the state (HasState: the state could be
    // read). nullopt when nothing usable is stored ("Авто", no state and no preset file named)
    // or the data cannot be read.
    std::optional<StoredPhotoParams> GetParamsForFile(const QString& FileName);
    // Stores a photograph's settings: State under the selected preset's identifier; for "Авто"
    // (PresetIdAuto) only the identifier, and the photograph counts as unedited.
    bool SetParamsForFile(const QString& FileName, const TEditorParamState& State,
                          const QString& PresetID = PresetIdUser());
    void DelParametersForFile(const QString& FileName);
    // The marks after another object stored a photograph's settings in the open folder.
    void NoteParamsStored(const QString& FileName, bool Edited);
    // Marks a photograph as saved; false when nothing could be stored.
    bool SetSavedFlagForFile(const QString& FileName, bool Value = true);

    // "SaveParams.dat": WriteLastSaveParams raises ProjectFileError when it cannot be written;
    // ReadLastSaveParams gives nullopt for a missing or damaged file.
    bool WriteLastSaveParams(const TSaveParamState& Params);
    std::optional<TSaveParamState> ReadLastSaveParams() const;

    // Everything stored for the photograph at PhotoPath, read without opening its folder or
    // changing any file; nullopt when nothing is stored or nothing can be read. A data file is
    // read once per version of it, so reading every photograph of a folder costs about one read
    // of its data; safe to call from several threads at once.
    std::optional<StoredPhotoParams> ReadStoredParams(const QString& PhotoPath) const;

    // MD5 key of a folder in the fallback file: 32 lower-case hex digits of the native path
    // without its trailing delimiter (a root keeps it), one byte per character, "?" for
    // characters outside 7-bit ASCII.
    static QString FolderKey(const QString& Directory);
    // A full path: absolute on this platform (on Windows, a drive-letter path: third character
    // a delimiter). Anything else, a network path included, is a bare name.
    static bool IsFullPath(const QString& FileName);

    static constexpr const char* kDataFileName = "ZelmarRAWParams.dat";
    static constexpr const char* kSaveParamsFileName = "SaveParams.dat";

    // Test hooks: the project files of the folder's own data and of the fallback.
    TProjectFile& ProjectFileForTest() { return FProjFile; }
    TProjectFile& FallbackFileForTest() { return FFallbackFile; }

private:
    using PhotoWriter = std::function<bool(TProjectFile&, TElementDocXML*)>;
    struct PhotoSource {
        TProjectFile* file = nullptr;
        TElementDocXML* photo = nullptr;
    };
    // The folder's element in the folder's own file / in the fallback file, read as a snapshot;
    // null when there is none or the file cannot be read.
    TElementDocXML* readOwn();
    TElementDocXML* readFallback();
    static TElementDocXML* readFolderElement(TProjectFile& File, const QString& Path, const QString& Element);
    // The element stored for a photograph of the open folder, wherever it is.
    PhotoSource findPhoto(const QString& Name);
    // Runs Write on the photograph's element (appended when missing) and stores the file: the
    // folder's own when it can be written, else the fallback. nullopt when nothing was stored,
    // otherwise Write's result.
    std::optional<bool> store(const QString& Name, const PhotoWriter& Write);
    bool storeOwn(const QString& Name, const PhotoWriter& Write, bool& Result);
    enum class Splice { Stored, Failed, NotSuitable };
    Splice spliceOwn(const QString& Name, const PhotoWriter& Write, bool& Result);
    bool storeFallback(const QString& Name, const PhotoWriter& Write, bool& Result);
    bool resolve(const QString& FileName, QString& bare);
    void loadMarks() const;
    static QString caseKey(const QString& name) { return name.toCaseFolded(); }

    QString FAppDataDir;
    struct ReadCache;
    std::unique_ptr<ReadCache> FReadCache; // ReadStoredParams's files
    TProjectFile FProjFile; // the folder's own data file
    TProjectFile FFallbackFile;
    QString FDirectory;
    QString FDataFileName;
    // The marks of the open folder, read when first asked for.
    mutable QSet<QString> FFilesSaved;
    mutable QSet<QString> FFilesWithParams;
    mutable bool FMarksLoaded = false;
};

} // namespace dravik::state

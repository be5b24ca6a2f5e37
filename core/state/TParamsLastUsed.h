#pragma once

#include <functional>
#include <optional>
#include <stdexcept>

#include <QSet>
#include <QString>

#include "state/TEditorParamState.h"
#include "state/TProjectFile.h"
#include "state/TSaveParamState.h"

namespace dravik::state {

class StateHost;
class TPresets;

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
    // Host and EditorPresets may be null for objects that never touch the editor (the browser
    // page, batch runs, the command line).
    explicit TParamsLastUsed(const QString& AppDataDir, StateHost* Host = nullptr,
                             const TPresets* EditorPresets = nullptr);
    ~TParamsLastUsed();
    TParamsLastUsed(const TParamsLastUsed&) = delete;
    TParamsLastUsed& operator=(const TParamsLastUsed&) = delete;

    const QString& Directory() const { return FDirectory; }
    const QString& DataFileName() const { return FDataFileName; }
    QString FallbackFileName() const;
    QString SaveParamsFileName() const;
    const TSaveParamState& SaveParams() const { return FSaveParams; }

    // Makes Path the open folder and loads its marks. False when the folder does not exist, and
    // false without doing anything when it is the open folder already (letter case ignored where
    // the file system ignores it: Windows, macOS).
    bool OpenDirectory(const QString& Path);
    void CloseDirectory();

    bool ParamsForFileExists(const QString& FileName) const;
    bool IsFileWasSaved(const QString& FileName) const;

    // Brings back a photograph's stored settings: into ParamsOutput when given, otherwise into
    // the editor (selecting the stored preset, or the state with "Пользовательский"). False when
    // nothing usable is stored or the data cannot be read.
    bool GetParamsForFile(const QString& FileName, TEditorParamState* ParamsOutput = nullptr);
    // Stores the editor's current settings and selected preset for a photograph.
    bool SetParamsForFile(const QString& FileName);
    void DelParametersForFile(const QString& FileName);
    // Marks a photograph as saved; false when nothing could be stored.
    bool SetSavedFlagForFile(const QString& FileName, bool Value = true);

    // "SaveParams.dat": WriteLastSaveParams raises ProjectFileError when it cannot be written.
    bool WriteLastSaveParams();
    bool ReadLastSaveParams();

    // Everything stored for the photograph at PhotoPath, read without opening its folder or
    // changing any file; nullopt when nothing is stored or nothing can be read.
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
    bool storeFallback(const QString& Name, const PhotoWriter& Write, bool& Result);
    bool resolve(const QString& FileName, QString& bare);
    static QString caseKey(const QString& name) { return name.toCaseFolded(); }

    QString FAppDataDir;
    StateHost* FHost = nullptr;
    const TPresets* FEditorPresets = nullptr;
    TProjectFile FProjFile; // the folder's own data file
    TProjectFile FFallbackFile;
    QString FDirectory;
    QString FDataFileName;
    QSet<QString> FFilesSaved;
    QSet<QString> FFilesWithParams;
    TSaveParamState FSaveParams;
};

} // namespace dravik::state

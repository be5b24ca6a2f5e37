#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include <QByteArrayView>
#include <QString>

namespace dravik::state {

// A file opened either for writing, held exclusively, or for reading, as a snapshot.
//
// A writer holds the file against every other writer, in this process or another, until it
// closes it. On Windows the handle shares reading only; on POSIX an exclusive flock() is held on it
// (flock locks belong to the open file description, so a second writer in the same process is
// refused as well, unlike fcntl process locks). On a file system that cannot lock at all (some
// network mounts) the file is written without the lock.
//
// The contents are never rewritten in place: replace() writes the new bytes to a temporary file in
// the same folder, flushes it to disk and renames it over the old one, so a crash, a kill or a full
// disk leaves either the old file or the new one. The lock moves with it: the temporary file is
// locked before the rename, and opening verifies after locking that the path still names the
// locked file, retrying on the replacement otherwise.
//
// Because every version of the file is complete before it gets the name, a reader needs no lock:
// it opens whatever version the name gives at that moment and reads it whole, while writers go on
// replacing it. Readers never wait for writers, and never make them wait.
class ExclusiveFile {
public:
    enum class Status { Ok, Missing, Locked, Failed };

    // Which version of a file is open: a replaced file is a new file, and its contents change
    // only by replacement, so an equal identity means equal contents.
    struct Identity {
        uint64_t device = 0;
        uint64_t index = 0;
        int64_t size = -1;
        int64_t modified = 0;
        int64_t changed = 0;
        bool operator==(const Identity&) const = default;
        bool valid() const { return size >= 0; }
    };

    ExclusiveFile() = default;
    ~ExclusiveFile() { close(); }
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Opens path for reading (readOnly: a snapshot, never locked) or for reading and writing (held
    // exclusively). A missing file gives Missing unless canCreate, which creates it empty (a
    // reader creates nothing). Locked when another writer holds it; Failed for any other error,
    // with the system's text in *error.
    Status open(const QString& path, bool readOnly, bool canCreate, QString* error);
    bool isOpen() const;
    bool isReadOnly() const { return readOnly_; }
    void close();

    // Size in bytes, or -1 on error.
    int64_t size() const;
    // The version open now; invalid (size -1) when nothing is open.
    Identity identity() const;
    // Reads exactly n bytes at pos; false on error or when the file is shorter.
    bool readAt(int64_t pos, void* buffer, int64_t n) const;
    // Makes the file consist of the concatenated parts, atomically (see above). On failure the old
    // contents stay and *error says why.
    bool replace(std::initializer_list<QByteArrayView> parts, QString* error);

    // Test hook: called before each chunk written by replace() with the number of bytes written so
    // far; returning false makes the write fail there, as a full disk would.
    using WriteHook = std::function<bool(int64_t written)>;
    void setWriteHook(WriteHook hook) { writeHook_ = std::move(hook); }

    // Test hook for the whole process: files and temporary files for which the predicate holds
    // cannot be opened for writing or created, as on a read-only medium (the error is the
    // system's "Read-only file system"). Reading them is not affected. Empty: no such files.
    using ReadOnlyMediumHook = std::function<bool(const QString& path)>;
    static void setReadOnlyMediumForTest(ReadOnlyMediumHook hook);

private:
#ifdef _WIN32
    void* handle_ = nullptr; // HANDLE; INVALID_HANDLE_VALUE is never stored
#else
    int fd_ = -1;
#endif
    bool readOnly_ = false;
    QString path_; // the file actually held (symbolic links resolved)
    WriteHook writeHook_;
};

} // namespace dravik::state

#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include <QByteArrayView>
#include <QString>

namespace dravik::state {

// A file held open exclusively: no other handle, in this process or another, can open it (through
// this class) until it is closed. On Windows the handle is opened without read or write sharing;
// on POSIX an exclusive flock() is held on it (flock locks belong to the open file description,
// so a second open in the same process is refused as well, unlike fcntl process locks). On a file
// system that cannot lock at all (some network mounts) the file is used without the lock.
//
// The contents are never rewritten in place: replace() writes the new bytes to a temporary file in
// the same folder, flushes it to disk and renames it over the old one, so a crash, a kill or a full
// disk leaves either the old file or the new one. The lock moves with it: the temporary file is
// locked before the rename, and opening verifies after locking that the path still names the
// locked file, retrying on the replacement otherwise.
class ExclusiveFile {
public:
    enum class Status { Ok, Missing, Locked, Failed };

    ExclusiveFile() = default;
    ~ExclusiveFile() { close(); }
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // Opens path for reading (readOnly) or reading and writing. A missing file gives Missing unless
    // canCreate, which creates it empty. Locked when another handle holds it; Failed for any other
    // error, with the system's text in *error.
    Status open(const QString& path, bool readOnly, bool canCreate, QString* error);
    bool isOpen() const;
    bool isReadOnly() const { return readOnly_; }
    void close();

    // Size in bytes, or -1 on error.
    int64_t size() const;
    // Reads exactly n bytes at pos; false on error or when the file is shorter.
    bool readAt(int64_t pos, void* buffer, int64_t n) const;
    // Makes the file consist of the concatenated parts, atomically (see above). On failure the old
    // contents stay and *error says why.
    bool replace(std::initializer_list<QByteArrayView> parts, QString* error);

    // Test hook: called before each chunk written by replace() with the number of bytes written so
    // far; returning false makes the write fail there, as a full disk would.
    using WriteHook = std::function<bool(int64_t written)>;
    void setWriteHook(WriteHook hook) { writeHook_ = std::move(hook); }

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

#include "state/ExclusiveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dravik::state {

namespace {

constexpr int64_t kChunk = 1024 * 1024;

std::mutex readOnlyMediumMutex;
ExclusiveFile::ReadOnlyMediumHook readOnlyMedium;

// The test hook of setReadOnlyMediumForTest: true when path is to behave as on a read-only medium.
bool onReadOnlyMedium(const QString& path)
{
    std::lock_guard lock(readOnlyMediumMutex);
    return readOnlyMedium && readOnlyMedium(QFileInfo(path).absoluteFilePath());
}

// Name of a fresh temporary file beside target: hidden on POSIX, unlikely to collide anywhere.
QString temporaryNameFor(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.'
        + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".tmp");
}

// Calls readSome(pos, out, want), which gives the bytes read (0 or less: failure), until n are in.
template <typename ReadSome>
bool readFully(int64_t pos, char* out, int64_t n, ReadSome readSome)
{
    while (n > 0) {
        const int64_t got = readSome(pos, out, std::min<int64_t>(n, 1 << 30));
        if (got <= 0)
            return false;
        out += got;
        pos += got;
        n -= got;
    }
    return true;
}

enum class WriteResult { Done, Stopped, Failed };

// Writes the parts in chunks through writeSome(data, want), which gives the bytes written (0 or
// less: failure). The test hook is asked before every chunk and may stop the write there.
template <typename WriteSome>
WriteResult writeParts(
    std::initializer_list<QByteArrayView> parts, const ExclusiveFile::WriteHook& hook, WriteSome writeSome)
{
    int64_t written = 0;
    for (QByteArrayView part : parts) {
        const char* data = part.data();
        int64_t left = part.size();
        while (left > 0) {
            if (hook && !hook(written))
                return WriteResult::Stopped;
            const int64_t n = writeSome(data, std::min(left, kChunk));
            if (n <= 0)
                return WriteResult::Failed;
            data += n;
            left -= n;
            written += n;
        }
    }
    return WriteResult::Done;
}

bool notWritable(QString* error)
{
    if (error)
        *error = QStringLiteral("the file is not open for writing");
    return false;
}

// Removes temporary files of target left behind by a writer that died before its rename. Only the
// holder of the target's lock writes them, so while the lock is ours none of them can be live.
void removeStaleTemporaries(const QString& target)
{
    const QFileInfo info(target);
    const QRegularExpression stale(QStringLiteral("^\\.%1\\.[0-9a-z]+\\.tmp$")
                                        .arg(QRegularExpression::escape(info.fileName())));
    QDir dir(info.absolutePath());
    const QStringList candidates = dir.entryList(
        {QStringLiteral(".") + info.fileName() + QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : candidates) {
        if (stale.match(name).hasMatch())
            dir.remove(name);
    }
}

} // namespace

void ExclusiveFile::setReadOnlyMediumForTest(ReadOnlyMediumHook hook)
{
    std::lock_guard lock(readOnlyMediumMutex);
    readOnlyMedium = std::move(hook);
}

#ifdef _WIN32

namespace {

QString lastErrorText(DWORD code)
{
    wchar_t* buf = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    QString text = buf ? QString::fromWCharArray(buf).trimmed() : QStringLiteral("error %1").arg(code);
    if (buf)
        LocalFree(buf);
    return text;
}

// FILE_RENAME_INFO with the flags word of FileRenameInfoEx; for plain FileRenameInfo the low byte
// of Flags is the ReplaceIfExists BOOLEAN, so one layout serves both.
struct RenameInfo {
    DWORD Flags;
    HANDLE RootDirectory;
    DWORD FileNameLength;
    WCHAR FileName[1];
};
constexpr int kFileRenameInfoEx = 22;
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

bool renameByHandle(HANDLE h, const QString& target, bool extended)
{
    const std::wstring name = QDir::toNativeSeparators(target).toStdWString();
    std::vector<char> buf(sizeof(RenameInfo) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<RenameInfo*>(buf.data());
    info->Flags = extended ? (kRenameReplaceIfExists | kRenamePosixSemantics) : 1;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
    return SetFileInformationByHandle(h,
               extended ? FILE_INFO_BY_HANDLE_CLASS(kFileRenameInfoEx) : FileRenameInfo, info,
               DWORD(buf.size()))
        != 0;
}

void deleteByHandle(HANDLE h)
{
    FILE_DISPOSITION_INFO d {TRUE}; // the one field is DeleteFile, which windows.h renames by macro
    SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d);
}

// A writer shares reading (snapshot readers) and deleting (the holder renames a replacement over
// the file) but not writing, so a second writer is refused. A reader shares everything, so that it
// never stands in a writer's way.
constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_DELETE;
constexpr DWORD kReaderShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

ExclusiveFile::Status ExclusiveFile::open(const QString& path, bool readOnly, bool canCreate, QString* error)
{
    close();
    const std::wstring wpath = QDir::toNativeSeparators(path).toStdWString();
    if (!readOnly && onReadOnlyMedium(path)) {
        if (!QFileInfo::exists(path) && !canCreate)
            return Status::Missing;
        if (error)
            *error = lastErrorText(ERROR_WRITE_PROTECT);
        return Status::Failed;
    }
    const DWORD access = GENERIC_READ | (readOnly ? 0 : GENERIC_WRITE);
    const DWORD share = readOnly ? kReaderShare : kShare;
    HANDLE h = CreateFileW(wpath.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || (readOnly && code == ERROR_PATH_NOT_FOUND)) {
            if (!canCreate || readOnly) // a reader creates nothing
                return Status::Missing;
            h = CreateFileW(wpath.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                FILE_ATTRIBUTE_NORMAL, nullptr);
            code = GetLastError();
        }
        if (h == INVALID_HANDLE_VALUE) {
            if (error)
                *error = lastErrorText(code);
            return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ? Status::Locked
                                                                                     : Status::Failed;
        }
    }
    handle_ = h;
    readOnly_ = readOnly;
    path_ = QFileInfo(path).absoluteFilePath();
    if (!readOnly)
        removeStaleTemporaries(path_);
    return Status::Ok;
}

bool ExclusiveFile::isOpen() const
{
    return handle_ != nullptr;
}

void ExclusiveFile::close()
{
    if (handle_)
        CloseHandle(handle_);
    handle_ = nullptr;
}

int64_t ExclusiveFile::size() const
{
    LARGE_INTEGER s;
    if (!handle_ || !GetFileSizeEx(handle_, &s))
        return -1;
    return s.QuadPart;
}

ExclusiveFile::Identity ExclusiveFile::identity() const
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!handle_ || !GetFileInformationByHandle(handle_, &info))
        return {};
    auto join = [](DWORD high, DWORD low) { return (uint64_t(high) << 32) | low; };
    return {info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
        int64_t(join(info.nFileSizeHigh, info.nFileSizeLow)),
        int64_t(join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
        int64_t(join(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime))};
}

bool ExclusiveFile::readAt(int64_t pos, void* buffer, int64_t n) const
{
    if (!handle_ || pos < 0 || n < 0)
        return false;
    return readFully(pos, static_cast<char*>(buffer), n, [this](int64_t at, char* out, int64_t want) -> int64_t {
        OVERLAPPED ov {};
        ov.Offset = DWORD(uint64_t(at));
        ov.OffsetHigh = DWORD(uint64_t(at) >> 32);
        DWORD got = 0;
        return ReadFile(handle_, out, DWORD(want), &got, &ov) ? int64_t(got) : -1;
    });
}

bool ExclusiveFile::replace(std::initializer_list<QByteArrayView> parts, QString* error)
{
    if (!handle_ || readOnly_)
        return notWritable(error);
    BY_HANDLE_FILE_INFORMATION old {};
    GetFileInformationByHandle(handle_, &old);
    DWORD attrs = old.dwFileAttributes
        & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (attrs == 0)
        attrs = FILE_ATTRIBUTE_NORMAL;

    if (onReadOnlyMedium(path_)) {
        if (error)
            *error = lastErrorText(ERROR_WRITE_PROTECT);
        return false;
    }
    HANDLE tmp = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && tmp == INVALID_HANDLE_VALUE; ++attempt) {
        const std::wstring name = QDir::toNativeSeparators(temporaryNameFor(path_)).toStdWString();
        tmp = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShare, nullptr, CREATE_NEW, attrs,
            nullptr);
        if (tmp == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            if (error)
                *error = lastErrorText(GetLastError());
            return false;
        }
    }
    if (tmp == INVALID_HANDLE_VALUE) {
        if (error)
            *error = QStringLiteral("no free temporary file name");
        return false;
    }
    auto fail = [&](DWORD code) {
        if (error)
            *error = lastErrorText(code);
        deleteByHandle(tmp);
        CloseHandle(tmp);
        return false;
    };

    const WriteResult wrote = writeParts(parts, writeHook_, [tmp](const char* data, int64_t want) -> int64_t {
        DWORD done = 0;
        return WriteFile(tmp, data, DWORD(want), &done, nullptr) ? int64_t(done) : -1;
    });
    if (wrote != WriteResult::Done)
        return fail(wrote == WriteResult::Failed && GetLastError() ? GetLastError() : ERROR_DISK_FULL);
    if (!FlushFileBuffers(tmp))
        return fail(GetLastError());

    // Rename over the held file while still holding it (POSIX semantics, Windows 10 and later);
    // older systems refuse, and then the old handle has to go first.
    if (!renameByHandle(tmp, path_, true)) {
        CloseHandle(handle_);
        handle_ = nullptr;
        if (!renameByHandle(tmp, path_, false)) {
            const DWORD code = GetLastError();
            deleteByHandle(tmp);
            CloseHandle(tmp);
            // Take the old file back; if someone slipped in, the file counts as closed.
            const std::wstring wpath = QDir::toNativeSeparators(path_).toStdWString();
            HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_EXISTING,
                FILE_ATTRIBUTE_NORMAL, nullptr);
            handle_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
            if (error)
                *error = lastErrorText(code);
            return false;
        }
    }
    if (handle_)
        CloseHandle(handle_);
    handle_ = tmp;
    return true;
}

#else // POSIX

namespace {

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Errors of flock() that mean the file system cannot lock at all (some network mounts) rather
// than that someone else holds the lock.
bool locksUnsupported(int code)
{
    return code == ENOLCK || code == EOPNOTSUPP || code == ENOTSUP || code == EINVAL || code == EBADF;
}

void syncDirectoryOf(const QString& path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int d = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

} // namespace

ExclusiveFile::Status ExclusiveFile::open(const QString& path, bool readOnly, bool canCreate, QString* error)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    auto failed = [&](int code, Status status) {
        if (error)
            *error = errnoText(code);
        return status;
    };
    if (readOnly) {
        // A snapshot: whichever complete version the name gives now; no lock, nothing created.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return errno == ENOENT ? Status::Missing : failed(errno, Status::Failed);
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            const int code = S_ISDIR(held.st_mode) ? EISDIR : (errno ? errno : EINVAL);
            ::close(fd);
            return failed(code, Status::Failed);
        }
        fd_ = fd;
        readOnly_ = true;
        path_ = QFileInfo(path).absoluteFilePath();
        return Status::Ok;
    }
    if (onReadOnlyMedium(path)) {
        if (!QFileInfo::exists(path) && !canCreate)
            return Status::Missing;
        return failed(EROFS, Status::Failed);
    }
    // A writer replaces the file by renaming a new one over it; a lock taken on the old one is
    // worthless, so after locking check that the path still names this file, else try again.
    for (int attempt = 0; attempt < 32; ++attempt) {
        // O_NONBLOCK keeps a FIFO planted at the path from blocking the open.
        int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            if (!canCreate)
                return Status::Missing;
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        }
        if (fd < 0)
            return failed(errno, Status::Failed);
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            const int code = S_ISDIR(held.st_mode) ? EISDIR : (errno ? errno : EINVAL);
            ::close(fd);
            return failed(code, Status::Failed);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            // Without any locking on this file system the file is used unprotected, as it would
            // be on a system without share modes; only a lock held elsewhere refuses the open.
            if (code == EWOULDBLOCK || !locksUnsupported(code)) {
                ::close(fd);
                return failed(code, code == EWOULDBLOCK ? Status::Locked : Status::Failed);
            }
        }
        struct stat now {};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &now) == 0 && sameFile(held, now)) {
            fd_ = fd;
            readOnly_ = false;
            // Replacements go to the file itself, not over a symbolic link leading to it.
            const QString canonical = QFileInfo(path).canonicalFilePath();
            path_ = canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
            removeStaleTemporaries(path_);
            return Status::Ok;
        }
        ::close(fd);
    }
    return failed(EAGAIN, Status::Failed);
}

bool ExclusiveFile::isOpen() const
{
    return fd_ >= 0;
}

void ExclusiveFile::close()
{
    if (fd_ >= 0)
        ::close(fd_); // releases the flock
    fd_ = -1;
}

int64_t ExclusiveFile::size() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

ExclusiveFile::Identity ExclusiveFile::identity() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return {};
    auto ns = [](const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
#ifdef __APPLE__
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size), ns(st.st_mtimespec), ns(st.st_ctimespec)};
#else
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
#endif
}

bool ExclusiveFile::readAt(int64_t pos, void* buffer, int64_t n) const
{
    if (fd_ < 0 || pos < 0 || n < 0)
        return false;
    return readFully(pos, static_cast<char*>(buffer), n, [this](int64_t at, char* out, int64_t want) -> int64_t {
        ssize_t got;
        do
            got = ::pread(fd_, out, size_t(want), off_t(at));
        while (got < 0 && errno == EINTR);
        return got;
    });
}

bool ExclusiveFile::replace(std::initializer_list<QByteArrayView> parts, QString* error)
{
    if (fd_ < 0 || readOnly_)
        return notWritable(error);
    struct stat old {};
    ::fstat(fd_, &old);
    if (onReadOnlyMedium(path_)) {
        if (error)
            *error = errnoText(EROFS);
        return false;
    }

    QByteArray tmpName;
    int tfd = -1;
    for (int attempt = 0; attempt < 16 && tfd < 0; ++attempt) {
        tmpName = QFile::encodeName(temporaryNameFor(path_));
        tfd = ::open(tmpName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (tfd < 0 && errno != EEXIST) {
            if (error)
                *error = errnoText(errno);
            return false;
        }
    }
    if (tfd < 0) {
        if (error)
            *error = QStringLiteral("no free temporary file name");
        return false;
    }
    auto fail = [&](int code) {
        if (error)
            *error = errnoText(code);
        ::close(tfd);
        ::unlink(tmpName.constData());
        return false;
    };
    // Keep the permissions of the file being replaced.
    ::fchmod(tfd, old.st_mode & 07777);
    // Lock the new file at once: it is locked when it becomes visible under the target's name.
    if (::flock(tfd, LOCK_EX | LOCK_NB) != 0 && !locksUnsupported(errno))
        return fail(errno);

    errno = 0;
    const WriteResult wrote = writeParts(parts, writeHook_, [tfd](const char* data, int64_t want) -> int64_t {
        ssize_t n;
        do
            n = ::write(tfd, data, size_t(want));
        while (n < 0 && errno == EINTR);
        return n;
    });
    if (wrote != WriteResult::Done)
        return fail(wrote == WriteResult::Failed && errno ? errno : ENOSPC);
    if (::fsync(tfd) != 0)
        return fail(errno);
    if (::rename(tmpName.constData(), QFile::encodeName(path_).constData()) != 0)
        return fail(errno);
    syncDirectoryOf(path_);
    ::close(fd_);
    fd_ = tfd;
    return true;
}

#endif

} // namespace dravik::state

#include "state/ExclusiveFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "state/ExclusiveFileParts.h"

namespace dravik::state {

using namespace exclusive_file;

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

} // namespace dravik::state

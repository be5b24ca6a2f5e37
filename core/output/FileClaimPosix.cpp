#include "output/FileClaim.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#include <linux/fs.h>
#endif

namespace dravik::output {

namespace {

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The temporary file is created private (0600); the finished file gets the permissions any
// new file of this process would get (0666 less the umask).
mode_t newFileMode()
{
    static const mode_t mode = [] {
        mode_t mask = 022;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("Umask:")) {
                    bool ok = false;
                    const uint v = line.mid(6).trimmed().toUInt(&ok, 8);
                    if (ok)
                        mask = mode_t(v);
                }
        }
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

} // namespace

Claim ClaimName(const QString& from, const QString& to, bool replace, QString* reason)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (replace) {
        if (::rename(src.constData(), dst.constData()) == 0)
            return Claim::Done;
        *reason = errnoText(errno);
        return Claim::Failed;
    }
#if defined(__linux__) && defined(SYS_renameat2) && defined(RENAME_NOREPLACE)
    // One step: the rename fails with EEXIST when the name is held.
    if (::syscall(SYS_renameat2, AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return Claim::Done;
    if (errno == EEXIST)
        return Claim::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        *reason = errnoText(errno);
        return Claim::Failed;
    }
#endif
    // A hard link to the finished file is created only if the name is free; the temporary
    // name is then dropped by the caller.
    if (::link(src.constData(), dst.constData()) == 0)
        return Claim::Done;
    if (errno == EEXIST)
        return Claim::Taken;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
        *reason = errnoText(errno);
        return Claim::Failed;
    }
    // A file system without hard links: reserve the name with an exclusive create, then
    // move the finished file over the (empty, ours) reservation.
    const int fd = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            return Claim::Taken;
        *reason = errnoText(errno);
        return Claim::Failed;
    }
    ::close(fd);
    if (::rename(src.constData(), dst.constData()) == 0)
        return Claim::Done;
    *reason = errnoText(errno);
    ::unlink(dst.constData());
    return Claim::Failed;
}

QString FinishTemporaryFile(QFile& f)
{
    if (f.handle() >= 0) {
        ::fchmod(f.handle(), newFileMode());
        if (::fsync(f.handle()) != 0)
            return errnoText(errno);
    }
    return {};
}

} // namespace dravik::output

#include "output/SafeFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#include <linux/fs.h>
#endif
#endif

namespace dravik::output {

namespace {

std::atomic<BeforeClaimHook> beforeClaimHook{nullptr};

enum class Claim { Done, Taken, Failed };

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

WriteError writeError(const QString& fileName, const QString& reason)
{
    return WriteError(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason).toStdString());
}

#if defined(Q_OS_WIN)
Claim moveTo(const QString& from, const QString& to, bool replace, QString* reason)
{
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (replace)
        flags |= MOVEFILE_REPLACE_EXISTING;
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()), flags))
        return Claim::Done;
    const DWORD e = GetLastError();
    if (!replace && (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS || e == ERROR_ACCESS_DENIED) && QFileInfo::exists(to))
        return Claim::Taken;
    *reason = QStringLiteral("system error %1").arg(e);
    return Claim::Failed;
}

QString syncFile(QFile&) { return {}; }
#else
Claim moveTo(const QString& from, const QString& to, bool replace, QString* reason)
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

// Empty, or why the data could not be put on the disk: with delayed allocation a nearly full disk
// accepts every write and refuses only here ("No space left on device").
QString syncFile(QFile& f)
{
    if (f.handle() >= 0) {
        ::fchmod(f.handle(), newFileMode());
        if (::fsync(f.handle()) != 0)
            return errnoText(errno);
    }
    return {};
}
#endif

} // namespace

void setBeforeClaimHookForTests(BeforeClaimHook hook) { beforeClaimHook.store(hook); }

QString numberedFileName(const QString& fileName, int number)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const bool hasExt = dot > slash;
    const QString stem = hasExt ? fileName.left(dot) : fileName;
    const QString ext = hasExt ? fileName.mid(dot) : QString();
    return stem + QLatin1Char('(') + QString::number(number) + QLatin1Char(')') + ext;
}

QString writeFileSafely(const QString& fileName, const Bytes& data, bool replace)
{
    if (fileName.isEmpty())
        throw WriteError("Cannot write a file without a name");
    const QFileInfo target(fileName);
    const QString dir = target.absolutePath();
    if (!QFileInfo(dir).isDir())
        throw writeError(fileName, QStringLiteral("the folder does not exist"));

    QTemporaryFile temp(dir + QStringLiteral("/.dravik-XXXXXX.part"));
    temp.setAutoRemove(true); // whatever happens below, the temporary name does not stay
    if (!temp.open())
        throw writeError(fileName, temp.errorString());
    qint64 written = 0;
    while (written < qint64(data.size())) {
        const qint64 n = temp.write(reinterpret_cast<const char*>(data.data()) + written, qint64(data.size()) - written);
        if (n <= 0)
            throw writeError(fileName, temp.errorString());
        written += n;
    }
    if (!temp.flush())
        throw writeError(fileName, temp.errorString());
    if (const QString reason = syncFile(temp); !reason.isEmpty())
        throw writeError(fileName, reason);
    const QString tempName = temp.fileName();
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        throw writeError(fileName, temp.errorString());
    if (BeforeClaimHook hook = beforeClaimHook.load())
        hook(tempName);

    const QString wanted = target.absoluteFilePath();
    QString reason;
    if (replace) {
        if (moveTo(tempName, wanted, true, &reason) != Claim::Done)
            throw writeError(wanted, reason);
        return wanted;
    }
    constexpr int kMaxNumber = 1000000;
    for (int i = 0; i <= kMaxNumber; ++i) {
        const QString candidate = i == 0 ? wanted : numberedFileName(wanted, i);
        if (QFileInfo::exists(candidate))
            continue;
        switch (moveTo(tempName, candidate, false, &reason)) {
        case Claim::Done:
            return candidate; // a hard-linked temporary name is removed by QTemporaryFile
        case Claim::Taken:
            continue; // another writer got there first
        case Claim::Failed:
            throw writeError(candidate, reason);
        }
    }
    throw writeError(wanted, QStringLiteral("no free numbered name"));
}

} // namespace dravik::output

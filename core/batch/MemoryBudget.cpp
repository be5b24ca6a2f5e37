#include "batch/MemoryBudget.h"

#include <algorithm>
#include <limits>
#include <thread>

#include <QFile>
#include <QStringList>

#if defined(Q_OS_LINUX)
#include <sched.h>
#endif

namespace dravik::batch {

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// Measured peak of a development above the program's own memory: 12.2 to 12.9 bytes a sensor
// pixel (Bayer files of 8 to 24 megapixels, every output format, corrections or not), 9.5 to
// 10.4 for smaller and three-colour files.
constexpr qint64 kBytesPerPixel = 14;
constexpr qint64 kFixedBytes = 8 * kMiB;
constexpr qint64 kUnknownPixels = 6000LL * 4000;

// The first number in a file such as memory.max ("max" or an unreadable file give -1).
qint64 readNumber(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 v = f.readAll().trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

// MemAvailable of /proc/meminfo in bytes, -1 when absent.
qint64 systemAvailable()
{
    // Files under /proc report no size: read to the end, never ask atEnd().
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:")) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            bool ok = false;
            const qint64 kb = parts.size() >= 2 ? parts[1].toLongLong(&ok) : -1;
            return ok ? kb * 1024 : -1;
        }
    }
    return -1;
}

// What the process's control group still allows (limit less usage), -1 without a limit. The
// group's own folder is looked up from /proc/self/cgroup; a limit set on a parent counts too.
qint64 controlGroupAvailable()
{
    QFile f(QStringLiteral("/proc/self/cgroup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 best = -1;
    auto consider = [&best](qint64 limit, qint64 usage) {
        // v1 reports "no limit" as a number near 2^63.
        if (limit <= 0 || limit >= std::numeric_limits<qint64>::max() / 2 || usage < 0)
            return;
        const qint64 left = std::max<qint64>(0, limit - usage);
        best = best < 0 ? left : std::min(best, left);
    };
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const QStringList parts = line.split(QLatin1Char(':'));
        if (parts.size() < 3)
            continue;
        const QString path = parts.mid(2).join(QLatin1Char(':'));
        const bool v2 = parts[0] == QLatin1String("0") && parts[1].isEmpty();
        const bool v1 = parts[1].split(QLatin1Char(',')).contains(QLatin1String("memory"));
        if (!v1 && !v2)
            continue;
        // From the group's own folder up to the root of the hierarchy.
        QString dir = path;
        for (;;) {
            if (v2) {
                const QString base = QStringLiteral("/sys/fs/cgroup") + dir;
                consider(readNumber(base + QStringLiteral("/memory.max")),
                         readNumber(base + QStringLiteral("/memory.current")));
            } else {
                const QString base = QStringLiteral("/sys/fs/cgroup/memory") + dir;
                consider(readNumber(base + QStringLiteral("/memory.limit_in_bytes")),
                         readNumber(base + QStringLiteral("/memory.usage_in_bytes")));
            }
            if (dir.isEmpty() || dir == QLatin1String("/"))
                break;
            dir = dir.left(std::max(0, int(dir.lastIndexOf(QLatin1Char('/')))));
        }
    }
    return best;
}

} // namespace

qint64 AvailableMemoryBytes()
{
    const qint64 system = systemAvailable();
    const qint64 group = controlGroupAvailable();
    if (system < 0)
        return group;
    return group < 0 ? system : std::min(system, group);
}

int UsableCores()
{
#if defined(Q_OS_LINUX)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

qint64 DevelopmentPeakBytes(qint64 RawPixels)
{
    return (RawPixels > 0 ? RawPixels : kUnknownPixels) * kBytesPerPixel + kFixedBytes;
}

qint64 RunMemoryBudget(qint64 Available) { return Available > 0 ? Available / 100 * 95 : 0; }

int DevelopmentsThatFit(qint64 Budget, qint64 PeakBytes)
{
    if (PeakBytes <= 0)
        return std::numeric_limits<int>::max();
    return int(std::clamp<qint64>(Budget / PeakBytes, 1, std::numeric_limits<int>::max()));
}

void MemoryGate::Acquire(qint64 Bytes)
{
    std::unique_lock lock(FMutex);
    const quint64 ticket = FNextTicket++;
    FFreed.wait(lock, [&] {
        return ticket == FServing && (FBudget <= 0 || FRunning == 0 || FHeld + Bytes <= FBudget);
    });
    ++FServing;
    FHeld += Bytes;
    ++FRunning;
    FMostAtOnce = std::max(FMostAtOnce, FRunning);
    FMostBytes = std::max(FMostBytes, FHeld);
    lock.unlock();
    FFreed.notify_all(); // the next in line may fit as well
}

void MemoryGate::Release(qint64 Bytes)
{
    {
        std::lock_guard lock(FMutex);
        FHeld -= Bytes;
        --FRunning;
    }
    FFreed.notify_all();
}

int MemoryGate::MostAtOnce() const
{
    std::lock_guard lock(FMutex);
    return FMostAtOnce;
}

qint64 MemoryGate::MostBytes() const
{
    std::lock_guard lock(FMutex);
    return FMostBytes;
}

} // namespace dravik::batch

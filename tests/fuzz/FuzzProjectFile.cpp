// libFuzzer target: arbitrary bytes opened as a project file (trailer, count, header, XML).
#include <unistd.h>

#include <QDir>

#include "ProjectFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In memory where there is a tmpfs: every write of the project file ends in fsync.
    static const QString folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static const QString path = folder + QStringLiteral("/dravik-fuzz-%1.dat").arg(qint64(::getpid()));
    dravik::fuzz::abortOn(dravik::fuzz::exerciseProjectFile(data, size, path));
    return 0;
}

// libFuzzer target: arbitrary bytes opened as a project file (trailer, count, header, XML).
#include <unistd.h>

#include <QDir>

#include "ProjectFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path
        = QDir::tempPath() + QStringLiteral("/dravik-fuzz-%1.dat").arg(qint64(::getpid()));
    dravik::fuzz::exerciseProjectFile(data, size, path);
    return 0;
}

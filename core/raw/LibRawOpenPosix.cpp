/*
 * Hands file names to LibRaw as bytes in Qt's local file-name encoding, and FileProblem finds why
 * a path cannot be read using stat and a trial open.
 */
#include "raw/LibRawOpen.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace dravik::raw {

std::unique_ptr<CheckedFileStream> OpenCheckedFileStream(const QString& fileName)
{
    auto stream = std::make_unique<CheckedFileStream>(QFile::encodeName(fileName).constData());
    if (!stream->valid())
        return nullptr;
    return stream;
}

int OpenLibRawFile(libraw_data_t* data, const QString& fileName)
{
    return libraw_open_file(data, QFile::encodeName(fileName).constData());
}

QString FileProblem(const QString& FileName)
{
    const QByteArray name = QFile::encodeName(FileName);
    struct stat st {};
    // errno is read straight after the failed call, so the system's text names the cause, such as
    // a missing file or a loop of links.
    if (::stat(name.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? QStringLiteral("a folder, not a file") : QStringLiteral("not a regular file");
    // The descriptor only tests read rights and is closed at once; O_NONBLOCK keeps the open from
    // waiting.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    // Size is tested after rights, so an empty file that cannot be read reports the rights.
    if (st.st_size == 0)
        return QStringLiteral("the file is empty, 0 bytes");
    return {};
}

} // namespace dravik::raw

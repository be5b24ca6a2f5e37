/*
 * Hands file names to LibRaw as wide strings, and FileProblem finds why a path cannot be read
 * through Qt's file queries.
 */
#include "raw/LibRawOpen.h"

#include <QFile>
#include <QFileInfo>

namespace dravik::raw {

std::unique_ptr<CheckedFileStream> OpenCheckedFileStream(const QString& fileName)
{
    // QString stores UTF-16, the same form as wchar_t names on Windows, so the buffer is passed
    // without conversion.
    auto stream = std::make_unique<CheckedFileStream>(reinterpret_cast<const wchar_t*>(fileName.utf16()));
    if (!stream->valid())
        return nullptr;
    return stream;
}

int OpenLibRawFile(libraw_data_t* data, const QString& fileName)
{
    return libraw_open_wfile(data, reinterpret_cast<const wchar_t*>(fileName.utf16()));
}

QString FileProblem(const QString& FileName)
{
    const QFileInfo info(FileName);
    if (!info.exists())
        return QStringLiteral("no such file");
    if (!info.isFile())
        return info.isDir() ? QStringLiteral("a folder, not a file") : QStringLiteral("not a regular file");
    QFile probe(FileName);
    // Opening tests read rights; errorString carries the system's reason, and the probe closes
    // when it goes out of scope.
    if (!probe.open(QIODevice::ReadOnly))
        return probe.errorString();
    if (info.size() == 0)
        return QStringLiteral("the file is empty, 0 bytes");
    return {};
}

} // namespace dravik::raw

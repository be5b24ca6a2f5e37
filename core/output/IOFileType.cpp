/*
 * Maps between IOFileType codes and file-name extensions; extensionOf gives the lower-case
 * extension to write, and fileTypeFromName reads the format back from a user's name.
 */
#include "output/IOFileType.h"

#include <QFileInfo>

namespace dravik::output {

QString extensionOf(IOFileType type)
{
    switch (type) {
    case IOFileType::ioTIFF:
        return QStringLiteral(".tif");
    case IOFileType::ioBMP:
        return QStringLiteral(".bmp");
    case IOFileType::ioPNG:
        return QStringLiteral(".png");
    case IOFileType::ioJPEG:
    case IOFileType::ioAny:
        break;
    }
    // ioJPEG and ioAny both fall through to ".jpg".
    return QStringLiteral(".jpg");
}

IOFileType fileTypeFromName(const QString& fileName)
{
    // Only the last path component is searched, so a dot in a directory name never counts;
    // "scan.v2.PNG" gives "png", and ".png" gives ioPNG.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return IOFileType::ioAny;
    const QString ext = name.mid(dot + 1).toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("jpe"))
        return IOFileType::ioJPEG;
    if (ext == QLatin1String("png"))
        return IOFileType::ioPNG;
    if (ext == QLatin1String("bmp"))
        return IOFileType::ioBMP;
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return IOFileType::ioTIFF;
    return IOFileType::ioAny;
}

} // namespace dravik::output

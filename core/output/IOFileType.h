#pragma once

#include <QString>

namespace dravik::output {

// Output format code of the image writer. ioAny stands for "all formats" in the save dialog.
enum class IOFileType { ioAny, ioJPEG, ioPNG, ioBMP, ioTIFF };

// ".jpg", ".png", ".bmp" or ".tif"; ioAny gives ".jpg".
QString extensionOf(IOFileType type);
// The format named by a file name's extension (case-insensitive: jpg/jpeg/jpe, png, bmp,
// tif/tiff); ioAny when the extension names none of them.
IOFileType fileTypeFromName(const QString& fileName);

} // namespace dravik::output

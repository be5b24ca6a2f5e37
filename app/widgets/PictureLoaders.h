#pragma once

#include <QImage>
#include <QString>

#include "imaging/Bitmap32.h"

namespace dravik::app {

// Reading ordinary picture files (not RAW) into bitmaps, through Qt's image readers with the
// orientation of the shooting data applied. Neither raises: ErrorText is empty on success and
// otherwise holds one of the texts below; the bitmap is then empty.
//
// Extension dispatch (lower case): ".wmf" and ".emf" are metafiles, which this program cannot
// render (an error); ".mask" is read as JPEG; anything else by its content. With MaxWidth and
// MaxHeight above 0 a JPEG is decoded reduced toward that box (never enlarged).

// Errors: "Bitmap32 for LoadPictureToBitmap32 is nil", "File not found", "Invalid image format",
// "LoadPictureToBitmap32: " + the reader's reason.
void LoadPictureToBitmap32(imaging::Bitmap32* Bitmap, const QString& FileName, int MaxWidth, int MaxHeight,
    QString& ErrorText);

// The thumbnail grid's variant. Errors: "Bitmap32 for LoadPictureToBitmap32 is nil",
// "File not found for LoadPictureToBitmap32", "Invalid image format for LoadPictureToBitmap32",
// "LoadPictureToBitmap32: " + the reader's reason. UseEmbeddedThumbnail is accepted for the
// callers' sake: Qt's readers offer no embedded-thumbnail path, and the reduced JPEG decode is the quick one.
void LoadPictureThumbnail(imaging::Bitmap32* Target, const QString& FileName, bool UseEmbeddedThumbnail,
    int MaxWidth, int MaxHeight, QString& ErrorText);

// A picture of the installation's Data/Images for a screen of DevicePixelRatio: above 1 the
// twice-as-large "NAME@2x.EXT" beside "NAME.EXT" when it loads (with a device pixel ratio of 2,
// so it takes the same room on screen), otherwise "NAME.EXT"; a null image when neither loads.
QImage LoadDataPicture(const QString& FileName, qreal DevicePixelRatio);

} // namespace dravik::app

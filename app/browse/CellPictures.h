#pragma once

#include <QImage>
#include <QString>

#include "browse/TBrowserGridModel.h"
#include "imaging/Bitmap32.h"

namespace dravik::app {

// The three cell pictures of the thumbnail grids: the folder (with room for four thumbnails in
// its slots), the parent folder and the file without a thumbnail.
struct TCellPictures {
    browse::TCellPicture Folder;
    browse::TCellPicture FolderUp;
    browse::TCellPicture NoPhoto;
};

// Reads "Folder.bmp", "Folder_Up.bmp" and "NoPhotoMini.bmp" from the data folder's images; a
// picture whose file is missing or unreadable is drawn instead.
TCellPictures LoadCellPictures();

// The drawn stand-ins, 188 x 156 (folder and parent) and 100 x 75.
QImage DrawFolderPicture(bool Up);
QImage DrawNoPhotoPicture();

// An opaque copy of an image as a bitmap, and a QImage that shows a bitmap without copying it
// (valid while the bitmap lives and is not changed).
imaging::Bitmap32 BitmapFromImage(const QImage& Image);
QImage ImageOfBitmap(const imaging::Bitmap32& Bitmap);

} // namespace dravik::app

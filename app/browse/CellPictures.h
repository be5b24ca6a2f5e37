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
    // The same pictures twice as large, for screens of more than one device pixel per widget
    // pixel; null where there is none.
    QImage FolderTwice;
    QImage FolderUpTwice;
    QImage NoPhotoTwice;
};

// Reads "Folder.bmp", "Folder_Up.bmp" and "NoPhotoMini.bmp" from the data folder's images; a
// picture whose file is missing or unreadable is drawn instead. The twice as large ones are the
// "NAME@2x.bmp" beside a file when that is exactly twice its size, or drawn twice as large.
TCellPictures LoadCellPictures();

// The drawn stand-ins, 188 x 156 (folder and parent) and 100 x 75, times Scale.
QImage DrawFolderPicture(bool Up, int Scale = 1);
QImage DrawNoPhotoPicture(int Scale = 1);

// An opaque copy of an image as a bitmap, and a QImage that shows a bitmap without copying it
// (valid while the bitmap lives and is not changed).
imaging::Bitmap32 BitmapFromImage(const QImage& Image);
QImage ImageOfBitmap(const imaging::Bitmap32& Bitmap);

} // namespace dravik::app

#pragma once

#include <QList>
#include <QString>

namespace dravik::app {

// One entry of the places list above the folder tree.
struct TShellPlace {
    QString Name;
    QString Path; // with a trailing "/"
};

// The places a Linux user expects at the top of a folder tree: the home folder, the XDG user
// folders that exist (desktop, documents, pictures, downloads, videos, music), the mounted
// removable and data volumes, and the file-system root. No path appears twice.
QList<TShellPlace> ShellPlaces();

} // namespace dravik::app

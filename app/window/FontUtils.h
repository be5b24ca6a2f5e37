#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

namespace dravik::app {

// The program's private fonts: the files of Data/Fonts whose faces the system lacks are loaded
// for this process only (QFontDatabase::addApplicationFont) and unloaded at exit.

// The face name of a known font file ("Roboto-Regular.ttf" is "Roboto"); "none" for any other
// name. File names are compared exactly.
QString FontFaceNameForFile(const QString& FileName);

// Loads every ".ttf" and ".otf" file of Folder whose face name is not among InstalledFaces
// (compared ignoring letter case); returns the ids of the loaded fonts. Errors are ignored.
QList<int> LoadPrivateFonts(const QString& Folder, const QStringList& InstalledFaces);

// Unloads the fonts, repeating each unload while it succeeds, at most ten times; empties Ids.
void UnloadPrivateFonts(QList<int>& Ids);

// The window's font: "PF DinDisplay Pro" at 13 pixels, with plain fallbacks.
QFont MainWindowFont();

} // namespace dravik::app

#pragma once

#include <QString>
#include <QStringList>

namespace dravik::browse {

// The extensions that make a file a RAW file, lower case with the dot. The browser, the batch
// conversion and the command line all use this one list.
const QStringList& RawExtensions();

// True when Name (a file name or a path) ends in one of RawExtensions, in any letter case.
bool IsRawFile(const QString& Name);

} // namespace dravik::browse

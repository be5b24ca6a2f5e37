#pragma once

#include <QString>

namespace dravik::app {

// The text shown when the installation is incomplete.
QString MissingComponentsMessage();

// True when the installation data folder exists and LibRaw can be used (it is linked into the
// program, so this asks it for a decoder).
bool InstallationComplete();

} // namespace dravik::app

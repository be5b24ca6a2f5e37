#pragma once

#include <QString>

// Where the platform keeps per-user application data; each platform has its own file
// (UserDataBaseDirPosix.cpp, UserDataBaseDirWin.cpp).

namespace dravik::state {

// The folder under which the program keeps its per-user data folder (without a trailing slash).
QString UserDataBaseDir();

} // namespace dravik::state

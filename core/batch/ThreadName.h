#pragma once

// Names the calling thread for debuggers and system tools; each platform has its own file
// (ThreadNamePosix.cpp, ThreadNameWin.cpp).

namespace dravik::batch {

void SetCurrentThreadName(const char* Name);

} // namespace dravik::batch

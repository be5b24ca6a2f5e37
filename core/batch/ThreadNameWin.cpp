/*
 * Widens the name byte by byte and sets it as the current thread's description.
 */
#include "batch/ThreadName.h"

#include <string>

#include <windows.h>

namespace dravik::batch {

void SetCurrentThreadName(const char* Name)
{
    const std::wstring wide(Name, Name + std::char_traits<char>::length(Name));
    SetThreadDescription(GetCurrentThread(), wide.c_str());
}

} // namespace dravik::batch

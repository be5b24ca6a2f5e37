/*
 * Gives Console.h its Windows side through the C runtime's descriptor calls. QuietStderr points
 * descriptor 2 at NUL and restores the saved duplicate when destroyed.
 */
#include "Console.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>

namespace dravik::cli {

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

QuietStderr::QuietStderr()
{
    std::fflush(stderr);
    const int null = _open("NUL", _O_WRONLY);
    if (null < 0)
        return;
    saved_ = _dup(2);
    if (saved_ >= 0)
        _dup2(null, 2);
    _close(null);
}

QuietStderr::~QuietStderr()
{
    if (saved_ < 0)
        return;
    std::fflush(stderr);
    _dup2(saved_, 2);
    _close(saved_);
}

} // namespace dravik::cli

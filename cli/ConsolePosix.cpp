/*
 * Gives Console.h its POSIX side. QuietStderr points descriptor 2 at /dev/null and keeps a
 * duplicate of the old descriptor, which the destructor puts back.
 */
#include "Console.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace dravik::cli {

bool StderrIsTerminal() { return ::isatty(::fileno(stderr)) != 0; }

QuietStderr::QuietStderr()
{
    // Flushes first so that text already buffered reaches the real stderr.
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0)
        return;
    saved_ = ::dup(2);
    if (saved_ >= 0)
        ::dup2(null, 2);
    ::close(null);
}

QuietStderr::~QuietStderr()
{
    if (saved_ < 0)
        return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
}

} // namespace dravik::cli

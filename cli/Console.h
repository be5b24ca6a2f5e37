#pragma once

// The process's standard error stream as the commands use it; ConsolePosix.cpp and
// ConsoleWin.cpp hold each platform's side.

namespace dravik::cli {

// True when standard error is a terminal (a progress bar may redraw itself there).
bool StderrIsTerminal();

// Keeps libraries' own chatter (LibRaw's JPEG decoder warns on stderr about damaged data) off
// stderr while it lives, so that a failing command prints exactly one line of its own.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

} // namespace dravik::cli

/*
 * On Unix, turns SIGTERM and SIGHUP into one call of the Close function on the event loop. The
 * handler only writes a byte to a non-blocking pipe, whose read end a QSocketNotifier watches for
 * onReadable. Only the first live instance installs handlers, and its destructor restores the
 * previous ones. Elsewhere nothing is installed.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#if defined(Q_OS_UNIX)
#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>
#endif

namespace dravik::app {

#if defined(Q_OS_UNIX)

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The pipe's ends; the write end is what the handler sees (-1 when none is installed).
int pipeEnds[2] = {-1, -1};
std::atomic<int> writeEnd {-1};
struct sigaction previous[std::size(kSignals)];

// Only an atomic load and a write run here; errno is saved and restored for the interrupted code.
void onSignal(int Signal)
{
    const int saved = errno;
    const int fd = writeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = char(Signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1); // full pipe: a close is on its way anyway
    }
    errno = saved;
}

bool makePipe()
{
    if (::pipe(pipeEnds) != 0)
        return false;
    // Close-on-exec keeps the ends from child processes; non-blocking stops the handler and the
    // drain from waiting.
    for (int fd : pipeEnds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void closePipe()
{
    for (int& fd : pipeEnds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> Close, QObject* Parent)
    : QObject(Parent), FClose(std::move(Close))
{
    if (writeEnd.load() >= 0 || !makePipe())
        return; // another instance has them, or no pipe: the signals keep their default action
    FNotifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    writeEnd.store(pipeEnds[1]);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!FNotifier)
        return;
    // Old handlers go back before the pipe closes, so no handler writes to a closed descriptor.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &previous[i], nullptr);
    writeEnd.store(-1);
    delete FNotifier;
    FNotifier = nullptr;
    closePipe();
}

void TerminationSignals::onReadable()
{
    char bytes[16];
    // Drains every queued byte so the notifier stops firing; the non-blocking read ends the loop.
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    if (FCalled || !FClose)
        return; // a second signal while closing changes nothing
    FCalled = true;
    FClose();
}

#else

TerminationSignals::TerminationSignals(std::function<void()> Close, QObject* Parent)
    : QObject(Parent), FClose(std::move(Close))
{
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::onReadable() {}

#endif

} // namespace dravik::app

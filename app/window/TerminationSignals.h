#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace dravik::app {

// SIGTERM and SIGHUP (what a desktop sends at logout or shutdown, and a closed terminal) become a
// call of Close on the UI thread, so the program ends as the close button ends it instead of
// being killed mid-work. The handler only writes to a pipe; a QSocketNotifier reads it in the
// event loop. One at a time; the previous handlers come back when it is destroyed. Where there
// are no such signals (Windows) it does nothing.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> Close, QObject* Parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the handlers are in place (false on Windows, or when the pipe could not be made).
    bool Installed() const { return FNotifier != nullptr; }

private:
    void onReadable();

    std::function<void()> FClose;
    QSocketNotifier* FNotifier = nullptr;
    bool FCalled = false;
};

} // namespace dravik::app

#pragma once

// Shared by the benchmarks that drive the program's widgets.

#include <algorithm>
#include <vector>

#include <QEventLoop>
#include <QTimer>

namespace dravik::bench {

// Runs the event loop as the program does (sleeping between events) until done() holds, looking
// every pollMs. A loop of processEvents(..., ms) would spin and take a core from the workers.
template <class Done> void waitUntil(const Done& done, int pollMs = 10)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(pollMs);
    loop.exec();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace dravik::bench

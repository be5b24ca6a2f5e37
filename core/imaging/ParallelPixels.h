#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "imaging/ThreadBudget.h"

namespace dravik::imaging {

// Runs fn(begin, end) over [0, count) in contiguous chunks, one chunk per allowed thread
// (PixelLoopThreads),
// and returns when all are done. Small jobs stay on the calling thread; if a thread cannot be
// started, its chunk runs on the calling thread instead. fn must not throw.
template <class Fn>
void parallelChunks(size_t count, size_t minPerThread, const Fn& fn)
{
    constexpr size_t kMaxThreads = 16;
    constexpr size_t kAlign = 64; // chunk starts on a 256-byte boundary of 32-bit pixels
    const size_t hardware = PixelLoopThreads();
    const size_t byWork = minPerThread ? count / minPerThread : count;
    const size_t threads = std::clamp<size_t>(byWork, 1, std::min(hardware, kMaxThreads));
    if (threads <= 1) {
        if (count)
            fn(size_t(0), count);
        return;
    }
    size_t chunk = (count + threads - 1) / threads;
    chunk = (chunk + kAlign - 1) / kAlign * kAlign;
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (size_t begin = chunk; begin < count; begin += chunk) {
        const size_t end = std::min(count, begin + chunk);
        try {
            workers.emplace_back([&fn, begin, end] { fn(begin, end); });
        } catch (const std::system_error&) {
            fn(begin, end);
        }
    }
    fn(size_t(0), std::min(chunk, count));
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace dravik::imaging

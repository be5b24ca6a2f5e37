#pragma once

namespace dravik::imaging {

// How many threads a pixel loop started on the calling thread may use: one per processor core,
// unless the thread is one of several workers sharing the cores (ScopedPixelThreads), so that
// parallel loops inside parallel workers never add up to more threads than there are cores.
unsigned PixelLoopThreads();

// Limits PixelLoopThreads() on this thread while it lives (at least 1).
class ScopedPixelThreads {
public:
    explicit ScopedPixelThreads(unsigned Threads);
    ~ScopedPixelThreads();
    ScopedPixelThreads(const ScopedPixelThreads&) = delete;
    ScopedPixelThreads& operator=(const ScopedPixelThreads&) = delete;

private:
    unsigned FPrevious;
};

} // namespace dravik::imaging

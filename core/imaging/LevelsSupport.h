#pragma once

// Small helpers shared by the levels engine: the rounding rules of its integer results and a
// row-band split that lets a per-pixel pass use every core.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "imaging/ThreadBudget.h"

namespace dravik::imaging::levels_detail {

// Round to the nearest integer, halves to even (the default Round of the pipeline).
// NaN gives 0 and values beyond the int range saturate, so a hostile stored value cannot
// reach undefined behaviour.
inline int RoundHalfEven(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v); // the default rounding mode is to nearest, ties to even
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

// floor(v + 0.5) clamped to 0..255, the rule of every levels table entry. NaN gives 0.
inline uint8_t RoundHalfUpToByte(long double v)
{
    const long double r = std::floor(v + 0.5L);
    if (!(r > 0.0L))
        return 0;
    if (r >= 255.0L)
        return 255;
    return uint8_t(r);
}

// Below this many pixels a pass stays on the calling thread: starting threads costs more.
constexpr size_t kParallelMinPixels = size_t(1) << 20;

// How many bands a pass over `rows` rows of `pixelsPerRow` pixels is split into.
inline int BandCount(int rows, size_t pixelsPerRow)
{
    if (rows <= 1 || size_t(rows) * pixelsPerRow < kParallelMinPixels)
        return 1;
    const unsigned hw = PixelLoopThreads();
    return int(std::min<unsigned>({ hw, 16u, unsigned(rows) }));
}

// Calls fn(band, firstRow, endRow) for `bands` consecutive row bands, band 0 on the calling
// thread and the others on their own threads. If a thread cannot be started its band runs here.
// fn must not throw.
template <class Fn> void ForEachRowBand(int rows, int bands, Fn&& fn)
{
    if (bands <= 1) {
        fn(0, 0, rows);
        return;
    }
    auto first = [&](int b) { return int(int64_t(rows) * b / bands); };
    std::vector<std::thread> workers;
    workers.reserve(size_t(bands - 1));
    for (int b = 1; b < bands; ++b) {
        try {
            workers.emplace_back([&fn, b, y0 = first(b), y1 = first(b + 1)] { fn(b, y0, y1); });
        } catch (const std::system_error&) {
            fn(b, first(b), first(b + 1));
        }
    }
    fn(0, 0, first(1));
    for (auto& t : workers)
        t.join();
}

} // namespace dravik::imaging::levels_detail

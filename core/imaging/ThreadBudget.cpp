#include "imaging/ThreadBudget.h"

#include <algorithm>
#include <thread>

namespace dravik::imaging {

namespace {

thread_local unsigned tBudget = 0; // 0: no limit of its own, one thread per core

unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

} // namespace

unsigned PixelLoopThreads() { return tBudget ? std::min(tBudget, cores()) : cores(); }

ScopedPixelThreads::ScopedPixelThreads(unsigned Threads) : FPrevious(tBudget) { tBudget = std::max(1u, Threads); }

ScopedPixelThreads::~ScopedPixelThreads() { tBudget = FPrevious; }

} // namespace dravik::imaging

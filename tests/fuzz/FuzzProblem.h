#pragma once

// What a fuzz target found wrong with one input. The targets abort on it, so libFuzzer keeps the
// input; the unit tests that replay the kept corpus report it as a failure instead.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dravik::fuzz {

// A broken property, in words; empty when everything held.
using Problem = std::string;

inline void abortOn(const Problem& problem)
{
    if (problem.empty())
        return;
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
}

} // namespace dravik::fuzz

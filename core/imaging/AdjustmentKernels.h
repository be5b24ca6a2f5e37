#pragma once

#include <array>
#include <cstdint>

// Building blocks of the colour adjustments, shared by the implementation and its tests.
namespace dravik::imaging::kernels {

// Exact unsigned division n / d for 0 <= n <= 65535 and 1 <= d <= 256 by multiplying with
// floor(2^32 / d) + 1: the error term stays below n / 2^32 < 1/256 <= 1/d, so the quotient
// never reaches the next integer. Entry 0 is 0, so a zero divisor yields 0 instead of trapping.
inline constexpr std::array<uint64_t, 257> kReciprocal = [] {
    std::array<uint64_t, 257> table{};
    for (uint64_t d = 1; d <= 256; ++d)
        table[d] = (uint64_t(1) << 32) / d + 1;
    return table;
}();

inline uint32_t divideSmall(uint32_t n, uint32_t d)
{
    return uint32_t((uint64_t(n) * kReciprocal[d]) >> 32);
}

} // namespace dravik::imaging::kernels

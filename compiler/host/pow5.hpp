#pragma once
// The 128-bit powers of five behind the shortest float text: entry q holds
// 5^q (its reciprocal for q < 0) scaled so that bit 127 is set, truncated for
// q >= 0 and rounded up for q < 0.
#include <cstdint>

namespace zyl::num {

constexpr int POW5_MIN = -342;
constexpr int POW5_MAX = 326;

struct Pow5 {
    uint64_t hi;
    uint64_t lo;
};

// Entry q, for POW5_MIN <= q <= POW5_MAX; the table is built on first use.
Pow5 pow5_entry(int q);

}  // namespace zyl::num

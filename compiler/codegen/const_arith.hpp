#pragma once
// Constant arithmetic shared by the back ends.
#include <array>
#include <cstdint>

namespace zyl::codegen {

// The IEEE-754 binary64 pattern of x, computed arithmetically; every NaN
// gives the canonical quiet NaN.
int64_t f64_bits(double x);

// Multiplier word and post-shift for signed division by d (2 <= d <= 2^62).
// The multiplier needs 65 bits: the word holds it minus 2^64, so the
// consumer adds the dividend back after the high multiply.
std::array<int64_t, 2> div_magic(int64_t d);

}  // namespace zyl::codegen

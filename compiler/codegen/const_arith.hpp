#pragma once
// Constant arithmetic shared by the back ends.
#include <array>
#include <cstdint>
#include <optional>

namespace zyl::codegen {

// The IEEE-754 binary64 pattern of x, computed arithmetically; every NaN
// gives the canonical quiet NaN.
int64_t f64_bits(double x);

// Multiplier word and post-shift for signed division by d (2 <= d <= 2^62).
// The multiplier needs 65 bits: the word holds it minus 2^64, so the
// consumer adds the dividend back after the high multiply.
std::array<int64_t, 2> div_magic(int64_t d);

// A select of the constants kx (when true) and ky: 1 when it gives 1 or 0,
// the condition as a number, -1 when it gives 0 or 1, else 0.
int bool_pick(const std::optional<int64_t>& kx, const std::optional<int64_t>& ky);

}  // namespace zyl::codegen

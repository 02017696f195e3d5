#pragma once
// Value ranges: closed intervals of 64-bit integers and the arithmetic on
// them that never wraps, and the pass that uses them to drop trap sites,
// decide comparisons and mark divisions of values that are never negative.
// Other passes that reason about overflow (the if-conversion's range
// guards) use the exact arithmetic below instead of their own.
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "mir/ir/mir.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::mir {

inline constexpr int64_t VR_MIN = std::numeric_limits<int64_t>::min();
inline constexpr int64_t VR_MAX = std::numeric_limits<int64_t>::max();

// [lo, hi], never empty. The full range stands for no knowledge.
struct VRange {
    int64_t lo = VR_MIN;
    int64_t hi = VR_MAX;

    bool operator==(const VRange&) const = default;
};

// The results of one operation on operands in given ranges: `r` bounds
// every result it produces when it completes; `safe` says it cannot fail
// (overflow, a zero divisor, MIN / -1) for any such operands.
struct VrOut {
    bool safe = false;
    VRange r;
};

// The comparison that holds where a comparison of ints fails.
Opcode vr_negated(Opcode op);
VRange vr_top();
bool vr_same(const VRange& a, const VRange& b);
// Exact a + b, a - b, a * b; none when the result leaves the int range.
std::optional<int64_t> vr_add(int64_t a, int64_t b);
std::optional<int64_t> vr_sub(int64_t a, int64_t b);
std::optional<int64_t> vr_mul(int64_t a, int64_t b);
// The smallest 2^k - 1 that is at least x; 0 for x <= 0.
int64_t vr_mask(int64_t x);
// "add", "sub", "mul", "neg" (b ignored), "div", "rem"; any other opcode
// gives the full range, not safe.
VrOut vr_arith(Opcode op, const VRange& a, const VRange& b);
// Shl or Shr of a by a count in c; c must lie within 0..63.
VRange vr_shift(Opcode op, const VRange& a, const VRange& c);
bool vr_shift_ok(const VRange& c);
bool vr_pow2(int64_t x);

// The range pass over one function, with the dominators folding computed
// for it: edits instructions in place and never the block structure.
// "vrange" off leaves g alone; "vrcmp" off keeps every comparison.
// With `lists`, the elements of each list value there lie in its range.
void apply_ranges(Func& g, const Doms& dom, const OptSwitches& sw,
                  const std::vector<std::pair<int64_t, VRange>>& lists = {});

// The range of every value where it is defined, the full range where the
// pass knows nothing; empty when its fixed point does not settle.
std::vector<VRange> value_ranges(const Func& g, const Doms& dom, bool chars);
// The same, where the elements of each list value of `lists` lie in its range.
std::vector<VRange> value_ranges(const Func& g, const Doms& dom, bool chars,
                                 const std::vector<std::pair<int64_t, VRange>>& lists);

}  // namespace zyl::mir

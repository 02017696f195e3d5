/*
 * Computes bounds on integer results without ever wrapping. The scalar helpers test for overflow
 * before they calculate and return nothing when the result does not fit; vr_arith applies them to
 * range endpoints and turns a failure into a wider range marked not safe. Division and remainder
 * have their own helpers, since zero and the smallest integer need separate care. Nothing here
 * keeps state, but vr_shift relies on its count range having passed the test in vr_shift_ok.
 */
#include "mir/opt/bounds/ranges.hpp"

#include <algorithm>
#include <initializer_list>

namespace zyl::mir {

namespace {

VrOut unsafe_top() { return {false, vr_top()}; }

// The smallest and largest of four candidate bounds.
VRange span(std::initializer_list<int64_t> xs) {
    return {std::min(xs), std::max(xs)};
}

// Four products, or none when any leaves the int range.
std::optional<VRange> products(const VRange& a, const VRange& b) {
    auto p = vr_mul(a.lo, b.lo), q = vr_mul(a.lo, b.hi), r = vr_mul(a.hi, b.lo), s = vr_mul(a.hi, b.hi);
    if (!p || !q || !r || !s) return std::nullopt;
    return span({*p, *q, *r, *s});
}

VrOut divide(const VRange& a, const VRange& b) {
    bool zb = b.lo <= 0 && b.hi >= 0;
    // Handled first because -a.lo below would overflow. Only a divisor range without 0 and -1 is
    // safe.
    if (a.lo == VR_MIN) return {!zb && !(b.lo <= -1 && -1 <= b.hi), vr_top()};
    if (zb) {
        // A quotient that completes is never larger in magnitude than its dividend: [-7, 3] gives
        // [-7, 7].
        int64_t m = std::max({-a.lo, a.hi, int64_t{0}});
        return {false, {-m, m}};
    }
    // Neither divisor bound is 0 and the dividend is above MIN: no quotient overflows.
    return {true, span({a.lo / b.lo, a.lo / b.hi, a.hi / b.lo, a.hi / b.hi})};
}

VrOut remainder(const VRange& a, const VRange& b) {
    if (b.lo == 0 && b.hi == 0) return unsafe_top();
    bool zb = b.lo <= 0 && b.hi >= 0;
    // The largest remainder is one below the largest divisor magnitude; for MIN, which cannot be
    // negated, that is MAX.
    int64_t m = b.lo == VR_MIN ? VR_MAX : std::max(-b.lo, b.hi) - 1;
    // The dividend bounds the result too: [-3, 20] by [1, 8] gives [-3, 7].
    int64_t lo = a.lo >= 0 ? 0 : std::max(a.lo, -m);
    int64_t hi = a.hi <= 0 ? 0 : std::min(a.hi, m);
    return {!zb, {lo, hi}};
}

}  // namespace

Opcode vr_negated(Opcode op) {
    switch (op) {
        case Opcode::Lt: return Opcode::Ge;
        case Opcode::Le: return Opcode::Gt;
        case Opcode::Gt: return Opcode::Le;
        case Opcode::Ge: return Opcode::Lt;
        case Opcode::Eq: return Opcode::Ne;
        default: return Opcode::Eq;  // of "ne"
    }
}

VRange vr_top() { return {VR_MIN, VR_MAX}; }

bool vr_same(const VRange& a, const VRange& b) { return a.lo == b.lo && a.hi == b.hi; }

std::optional<int64_t> vr_add(int64_t a, int64_t b) {
    // Each comparison runs only for the sign of b that keeps its own subtraction from overflowing.
    if ((b >= 0 && a <= VR_MAX - b) || (b < 0 && a >= VR_MIN - b)) return a + b;
    return std::nullopt;
}

std::optional<int64_t> vr_sub(int64_t a, int64_t b) {
    if ((b <= 0 && a <= VR_MAX + b) || (b > 0 && a >= VR_MIN + b)) return a - b;
    return std::nullopt;
}

std::optional<int64_t> vr_mul(int64_t a, int64_t b) {
    if (a == 0 || b == 0) return 0;
    // Factors of 1 come before the MIN test, so MIN * 1 is still exact.
    if (a == 1) return b;
    if (b == 1) return a;
    if (a == VR_MIN || b == VR_MIN) return std::nullopt;
    int64_t x = a < 0 ? -a : a;
    int64_t y = b < 0 ? -b : b;
    // Compared with MAX, so a product of exactly MIN counts as overflow.
    if (x > VR_MAX / y) return std::nullopt;
    return a * b;
}

// For 5 the steps are 0, 1, 3, 7.
int64_t vr_mask(int64_t x) {
    int64_t m = 0;
    while (m < x) m = 2 * m + 1;
    return m;
}

bool vr_shift_ok(const VRange& c) { return c.lo >= 0 && c.hi <= 63; }

bool vr_pow2(int64_t x) { return x >= 2 && (x & (x - 1)) == 0; }

VrOut vr_arith(Opcode op, const VRange& a, const VRange& b) {
    switch (op) {
        case Opcode::Add: {
            auto lo = vr_add(a.lo, b.lo), hi = vr_add(a.hi, b.hi);
            // Only the overflowing end is widened: [5, 10] + [1, MAX] gives [6, MAX], not safe.
            return {lo && hi, {lo.value_or(VR_MIN), hi.value_or(VR_MAX)}};
        }
        case Opcode::Sub: {
            auto lo = vr_sub(a.lo, b.hi), hi = vr_sub(a.hi, b.lo);
            return {lo && hi, {lo.value_or(VR_MIN), hi.value_or(VR_MAX)}};
        }
        case Opcode::Mul: {
            auto r = products(a, b);
            if (!r) return unsafe_top();
            return {true, *r};
        }
        case Opcode::Neg:
            if (a.lo == VR_MIN) return unsafe_top();
            return {true, {-a.hi, -a.lo}};
        case Opcode::Div: return divide(a, b);
        case Opcode::Rem: return remainder(a, b);
        default: return unsafe_top();
    }
}

VRange vr_shift(Opcode op, const VRange& a, const VRange& c) {
    // A larger count moves negative values up towards -1 and others down towards 0, so both counts
    // are tried at each end.
    if (op == Opcode::Shr) return {std::min(a.lo >> c.lo, a.lo >> c.hi), std::max(a.hi >> c.lo, a.hi >> c.hi)};
    if (a.lo < (VR_MIN >> c.hi) || a.hi > (VR_MAX >> c.hi)) return vr_top();
    // Within those bounds no shift by at most c.hi loses a bit; shifting a
    // negative value left is done on its pattern, which is the product.
    auto shl = [](int64_t x, int64_t k) { return static_cast<int64_t>(static_cast<uint64_t>(x) << k); };
    return {std::min(shl(a.lo, c.lo), shl(a.lo, c.hi)), std::max(shl(a.hi, c.lo), shl(a.hi, c.hi))};
}

}  // namespace zyl::mir

/*
 * Computes bit patterns and division multipliers with plain arithmetic, and classifies selects
 * between 0 and 1.
 */
#include "codegen/const_arith.hpp"

namespace zyl::codegen {

int64_t f64_bits(double x) {
    if (x != x) return 0x7FF8000000000000LL;
    // -0.0 compares equal to 0.0, so its sign shows only in 1.0 / x.
    bool neg = x < 0.0 || (x == 0.0 && 1.0 / x < 0.0);
    if (neg) x = 0.0 - x;
    uint64_t mag = 0;
    if (x > 1.7976931348623157e308) {
        mag = uint64_t(0x7FF) << 52;
    } else if (x != 0.0) {
        // Halving and doubling are exact, so m * 2^e stays equal to x.
        double m = x;
        int64_t e = 0;
        while (m >= 2.0) {
            m /= 2.0;
            e += 1;
        }
        while (m < 1.0) {
            m *= 2.0;
            e -= 1;
        }
        // Below the normal range the fraction has no implicit leading one; scaling by 2^1074 turns
        // it into an exact integer.
        if (e < -1022) {
            double f = x;
            for (int i = 0; i < 1074; i++) f *= 2.0;
            mag = uint64_t(int64_t(f));
        } else {
            mag = (uint64_t(e + 1023) << 52) | uint64_t(int64_t((m - 1.0) * 4503599627370496.0));
        }
    }
    if (neg) mag |= uint64_t(1) << 63;
    return int64_t(mag);
}

std::array<int64_t, 2> div_magic(int64_t d) {
    int64_t l = 0;
    while ((int64_t(1) << l) < d) l++;
    // Long division of 2^(63+l) by d; the quotient lies in [2^63, 2^64).
    uint64_t r = 1, q = 0;
    // For d = 3, l is 2 and q becomes floor(2^65 / 3); the result is 0xAAAAAAAAAAAAAAAB with shift
    // 1.
    for (int64_t i = 0; i < 63 + l; i++) {
        r *= 2;
        q *= 2;
        if (r >= uint64_t(d)) {
            r -= uint64_t(d);
            q += 1;
        }
    }
    return {int64_t(q + 1), l - 1};
}

int bool_pick(const std::optional<int64_t>& kx, const std::optional<int64_t>& ky) {
    if (!kx || !ky) return 0;
    if (*kx == 1 && *ky == 0) return 1;
    return *kx == 0 && *ky == 1 ? -1 : 0;
}

}  // namespace zyl::codegen

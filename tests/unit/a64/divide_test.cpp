// The arithmetic of the AArch64 division forms: the shift form for powers
// of two and the magic form (signed, and unsigned under "nnm") give what
// plain truncating division gives, over divisors and dividends at the edges.
// Here each form's instructions are followed step by step on 64-bit words;
// the generated code itself runs in the code-shape and run cases.
#include <gtest/gtest.h>

#include <limits>

#include "a64/gen.hpp"
#include "codegen/const_arith.hpp"

using namespace zyl;

namespace {

const int64_t MIN = std::numeric_limits<int64_t>::min();
const int64_t MAX = std::numeric_limits<int64_t>::max();

int64_t asr(int64_t x, int64_t s) { return x >> s; }
int64_t lsr(int64_t x, int64_t s) { return int64_t(uint64_t(x) >> s); }
int64_t add(int64_t x, int64_t y) { return int64_t(uint64_t(x) + uint64_t(y)); }
int64_t sub(int64_t x, int64_t y) { return int64_t(uint64_t(x) - uint64_t(y)); }
int64_t mul(int64_t x, int64_t y) { return int64_t(uint64_t(x) * uint64_t(y)); }
int64_t smulh(int64_t x, int64_t y) { return int64_t((__int128(x) * __int128(y)) >> 64); }
int64_t umulh(int64_t x, int64_t y) {
    return int64_t((static_cast<unsigned __int128>(uint64_t(x)) * uint64_t(y)) >> 64);
}

// lsr x8, a, #63 (s = 1) or asr + lsr; add x8, a, x8; then the quotient
// asr #s, or the remainder a - ((x8 asr s) lsl s).
int64_t shift_form(int64_t a, int64_t s, bool rem) {
    int64_t bias = s == 1 ? lsr(a, 63) : lsr(asr(a, 63), 64 - s);
    int64_t t = add(a, bias);
    if (!rem) return asr(t, s);
    return sub(a, asr(t, s) << s);
}

int64_t magic_form(int64_t a, int64_t k, bool nnm, bool rem) {
    auto [m, s] = codegen::div_magic(k);
    int64_t q;
    if (nnm) {
        q = umulh(a, m);
        if (s > 0) q = lsr(q, s);
    } else {
        q = add(smulh(a, m), a);
        if (s > 0) q = asr(q, s);
        q = add(q, lsr(a, 63));
    }
    // msub r, x8, x17, a
    return rem ? sub(a, mul(q, k)) : q;
}

// sdiv: the smallest integer by -1 wraps, and a division by zero gives 0.
int64_t sdiv(int64_t a, int64_t b) {
    if (b == 0) return 0;
    if (a == MIN && b == -1) return MIN;
    return a / b;
}

int64_t hardware_form(int64_t a, int64_t b, bool rem) { return rem ? sub(a, mul(sdiv(a, b), b)) : sdiv(a, b); }

const int64_t DIVISORS[] = {2, 3, 5, 6, 7, 8, 10, 16, 641, 1000, 1 << 20, 12345, 1000000007,
                            (int64_t(1) << 31) - 1, int64_t(1) << 31, (int64_t(1) << 31) + 1,
                            int64_t(1) << 40, int64_t(1) << 62, 1, 0, -1, -7, -8, MAX, MIN};

std::vector<int64_t> dividends(int64_t k) {
    std::vector<int64_t> out = {MIN, MIN + 1, -9, -8, -7, -2, -1, 0, 1, 2, 7, 8, 9, MAX, MAX - 1,
                                123456789012345, -123456789012345};
    if (k != MIN && k != 0)
        for (int64_t d : {k, -k, 3 * k, -3 * k})
            for (int64_t e : {int64_t(-1), int64_t(0), int64_t(1)})
                if (d != MIN || e >= 0) out.push_back(d + e);
    return out;
}

}  // namespace

TEST(A64Divide, PowerOfTwo) {
    struct Case {
        int64_t v, s;
    } cases[] = {{1, 0}, {2, 1}, {8, 3}, {1024, 10}, {int64_t(1) << 62, 62}, {0, -1}, {-1, -1}, {-8, -1},
                 {3, -1}, {6, -1}, {(int64_t(1) << 31) + 1, -1}, {MIN, -1}, {MAX, -1}};
    for (const Case& c : cases) EXPECT_EQ(a64::power_of_two(c.v), c.s) << c.v;
}

// Every divisor takes the form the generator picks for it, and each form
// agrees with truncating division for every dividend the form may meet.
TEST(A64Divide, EachFormDividesLikeTruncation) {
    for (int64_t k : DIVISORS) {
        int64_t s = k >= 2 ? a64::power_of_two(k) : -1;
        bool magic = s < 0 && k > 2 && k < (int64_t(1) << 31);
        for (int64_t a : dividends(k)) {
            for (bool rem : {false, true}) {
                int64_t want;
                if (k == 0) {
                    want = rem ? a : 0;  // unchecked: what the hardware gives
                } else if (k == -1) {
                    want = rem ? 0 : sub(0, a);
                } else {
                    want = rem ? a % k : a / k;
                }
                int64_t got = s >= 0 ? shift_form(a, s, rem)
                              : magic ? magic_form(a, k, false, rem)
                                      : hardware_form(a, k, rem);
                EXPECT_EQ(got, want) << a << (rem ? " % " : " / ") << k;
                if (magic && a >= 0) {
                    EXPECT_EQ(magic_form(a, k, true, rem), want) << a << " nnm " << k;
                }
            }
        }
    }
}

TEST(A64Divide, ForSmallNegativesRoundsTowardZero) {
    EXPECT_EQ(shift_form(-9, 3, false), -1);
    EXPECT_EQ(shift_form(-9, 3, true), -1);
    EXPECT_EQ(shift_form(-1, 1, false), 0);
    EXPECT_EQ(magic_form(-7, 3, false, true), -1);
}

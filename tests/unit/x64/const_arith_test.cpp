/*
 * Checks two helpers on constants: f64_bits must give a double's 64-bit pattern, and div_magic a
 * multiplier and shift that replace a signed division. Both are held to fixed values first, then
 * to the machine's own result over a spread of inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "codegen/const_arith.hpp"

using namespace zyl::codegen;

TEST(F64Bits, EdgeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        uint64_t bits;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0x8000000000000000ULL},
        {1.0, 0x3FF0000000000000ULL},
        {-2.0, 0xC000000000000000ULL},
        {4.9406564584124654e-324, 1},
        {2.2250738585072009e-308, 0x000FFFFFFFFFFFFFULL},  // largest subnormal
        {2.2250738585072014e-308, 0x0010000000000000ULL},
        {1.7976931348623157e308, 0x7FEFFFFFFFFFFFFFULL},
        {inf, 0x7FF0000000000000ULL},
        {-inf, 0xFFF0000000000000ULL},
        {std::nan(""), 0x7FF8000000000000ULL},
        {-std::nan(""), 0x7FF8000000000000ULL},
        {0.1, 0x3FB999999999999AULL},
        {-1e-310, 0x800012688B70E62BULL},
    };
    // Compared as bits, since -0.0 equals 0.0 and a NaN equals nothing; both NaN signs must give
    // one pattern.
    for (const Case& c : cases) EXPECT_EQ(uint64_t(f64_bits(c.x)), c.bits) << c.x;
}

// Against the machine's own representation for a spread of values.
TEST(F64Bits, AgreesWithMemory) {
    // Starts subnormal, changes sign every step, turns normal at step 22 and ends near 1e-93, so
    // no infinity or NaN comes up.
    double x = 1e-320;
    for (int i = 0; i < 400; i++, x *= -3.7) {
        uint64_t mem;
        std::memcpy(&mem, &x, 8);
        ASSERT_EQ(uint64_t(f64_bits(x)), mem) << x;
    }
}

TEST(DivMagic, KnownPairs) {
    struct Case {
        int64_t d;
        uint64_t m;
        int64_t s;
    } cases[] = {
        {3, 0xAAAAAAAAAAAAAAABULL, 1},
        {7, 0x924924924924924AULL, 2},
        {10, 0xCCCCCCCCCCCCCCCDULL, 3},
        {1000, 0x83126E978D4FDF3CULL, 9},
    };
    for (const Case& c : cases) {
        auto p = div_magic(c.d);
        EXPECT_EQ(uint64_t(p[0]), c.m) << c.d;
        EXPECT_EQ(p[1], c.s) << c.d;
    }
    EXPECT_EQ(div_magic((int64_t(1) << 31) - 1)[1], 30);
}

// The signed consumer sequence gives the truncated quotient.
TEST(DivMagic, SignedSequenceDivides) {
    auto quotient = [](int64_t n, std::array<int64_t, 2> p) {
        __int128 prod = __int128(n) * __int128(p[0]);
        // A multiplier with its top bit set is negative as int64_t, which takes n * 2^64 off the
        // product; adding n puts it back.
        int64_t t = int64_t(prod >> 64) + n;
        if (p[1] > 0) t >>= p[1];
        // The shift rounds down, so a negative n needs one more: for -7 / 3, t is -5, then -3, and
        // the result -2.
        return t + int64_t(uint64_t(n) >> 63);
    };
    const int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    for (int64_t d : {3LL, 5LL, 6LL, 7LL, 10LL, 1000LL, 641LL, 12345LL, 2147483647LL, 1000000007LL}) {
        auto p = div_magic(d);
        for (int64_t n : {lo, int64_t(-1), int64_t(0), int64_t(1), d - 1, d, -d, hi, lo + 1, int64_t(-7), int64_t(123456789)})
            EXPECT_EQ(quotient(n, p), n / d) << n << " / " << d;
    }
}

/*
 * Pins the conversions between numbers and text in both directions. Doubles and floats are printed
 * in their shortest form or with fixed decimals, and integers and floats are parsed under a strict
 * grammar. A random test ties the two directions together by requiring that printed text parse
 * back to the same bits.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "host/num.hpp"

using namespace zyl;

namespace {

const double INF = std::numeric_limits<double>::infinity();

// Lets tests tell apart what `==` can't: 0.0 equals -0.0, and a NaN doesn't equal even itself.
uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

}  // namespace

// The fewest digits that read back as the same double, with `.0` added to whole values. Plain
// notation runs from 0.0001 to below 1e16, and outside it the exponent has a sign and at least two
// digits. Zero keeps its sign, NaN doesn't.
TEST(FloatText, Shortest) {
    struct Case {
        double v;
        const char* want;
    } cases[] = {
        {1.0, "1.0"},
        {0.1, "0.1"},
        {100.0, "100.0"},
        {1.5, "1.5"},
        {2.0 / 3.0, "0.6666666666666666"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.2345e-7, "1.2345e-07"},
        {1e100, "1e+100"},
        {123e-20, "1.23e-18"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},  // 2^-1022: the lower neighbour is closer
        {8.98846567431158e307, "8.98846567431158e+307"},        // 2^1023
        {9007199254740992.0, "9007199254740992.0"},             // 2^53
        {123456.789, "123456.789"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {INF, "inf"},
        {-INF, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        // Exactly halfway between two shortest candidates: the even one, as
        // Go, Python and Java print (and the runtime's fmt_float).
        {1238149735313913.25, "1238149735313913.2"},
        {1238149735313913.75, "1238149735313913.8"},
    };
    for (const auto& c : cases) EXPECT_EQ(num::float_text(c.v), c.want) << c.want;
}

// Shortest for a float, not for the double it widens to: 0.1f as a double would need
// 0.10000000149011612.
TEST(FloatText, Single) {
    struct Case {
        float v;
        const char* want;
    } cases[] = {
        {0.1f, "0.1"},
        {1.0f, "1.0"},
        {16777216.0f, "16777216.0"},
        {3.4028234663852886e38f, "3.4028235e+38"},
        {1e-45f, "1e-45"},
        {1.17549435e-38f, "1.1754944e-38"},  // 2^-126
        {-0.3f, "-0.3"},
    };
    for (const auto& c : cases) EXPECT_EQ(num::float32_text(c.v), c.want) << c.want;
}

TEST(FloatText, ReadsBack) {
    // A fixed seed, so a failing value turns up again on the next run.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 200000; ++i) {
        uint64_t b = rng();
        // Clears the exponent and keeps the sign and the fraction.
        if (i % 3 == 1) b &= 0x800FFFFFFFFFFFFFull;  // subnormals
        // Keeps the sign and exponent and leaves a fraction of 0 to 3, just at or above a power of
        // two, where the gap to the lower neighbour is narrower.
        if (i % 3 == 2) b = (b & 0xFFF0000000000000ull) | (rng() % 4);  // near powers of two
        double v = std::bit_cast<double>(b);
        // All NaNs print as `nan`, so their bits can't come back.
        if (!std::isfinite(v)) continue;
        std::string t = num::float_text(v);
        auto back = num::parse_float(t);
        ASSERT_TRUE(back.has_value()) << t;
        ASSERT_EQ(bits(*back), b) << t;
    }
}

// Rounds the exact binary value, with ties to even: 2.5 gives 2 and 3.5 gives 4. 1.005 is stored
// slightly below its decimal text, so it gives 1.00. The sign stays even when the digits round to
// zero.
TEST(FloatText, FixedDecimals) {
    struct Case {
        double v;
        int d;
        const char* want;
    } cases[] = {
        {2.5, 0, "2"},      {3.5, 0, "4"},          {0.125, 2, "0.12"}, {-0.001, 2, "-0.00"},
        {1.005, 2, "1.00"}, {-0.0, 0, "-0"},        {12.0, 3, "12.000"}, {0.5, 0, "0"},
        {1.5, 0, "2"},      {std::nan(""), 2, "nan"}, {-INF, 1, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(num::float_fixed(c.v, c.d), c.want) << c.want;
    std::string big = num::float_fixed(1e300, 1);
    // 301 digits, the point and one decimal. The digits are those of the stored double, so they
    // don't go on as zeros after the 1.
    EXPECT_EQ(big.size(), 303u);
    EXPECT_EQ(big.substr(0, 20), "10000000000000000525");
    EXPECT_EQ(big.substr(301), ".0");
}

// The whole text must be an optional minus and digits; leading zeros are fine. The lowest int64_t
// has a magnitude one above the highest, so it must parse although its positive form doesn't fit.
TEST(NumParse, Int) {
    struct Case {
        const char* text;
        std::optional<int64_t> want;
    } cases[] = {
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1_000", std::nullopt},
        {"12a", std::nullopt},
        {"007", 7},
        {"-0", 0},
        {"-42", -42},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(num::parse_int(c.text), c.want) << '"' << c.text << '"';
}

TEST(NumParse, Float) {
    // The digits alone are 1e-401, too small for a double, and the exponent alone is too large,
    // yet together they make 0.1. Neither may be judged before the two are combined.
    std::string tiny_then_big = "0." + std::string(400, '0') + "1e400";
    struct Case {
        std::string text;
        std::optional<double> want;
    } cases[] = {
        {"0.1", 0.1},
        {"1", 1.0},
        {"00012", 12.0},
        {"1E5", 1e5},
        {"1e+5", 1e5},
        {"-1.5e-3", -1.5e-3},
        {"0.000001", 1e-6},
        {"1e400", INF},
        {"-1e400", -INF},
        {"1e-400", 0.0},
        {"1e100000000", INF},
        {"1e-100000000", 0.0},
        {"inf", INF},
        {"-inf", -INF},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"2.4703282292062327e-324", 0.0},  // just below half the smallest subnormal
        {"2.4703282292062328e-324", 5e-324},
        // Halfway between adjacent doubles, written out in full: to even.
        {"1.00000000000000011102230246251565404236316680908203125", 1.0},
        {"1.00000000000000033306690738754696212708950042724609375", 1.0000000000000004},
        {tiny_then_big, 0.1},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"+1", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1_0", std::nullopt},
        {"1.5e3x", std::nullopt},
        {"Inf", std::nullopt},
        {"NaN", std::nullopt},
        {"infinity", std::nullopt},
        {"-nan", std::nullopt},
    };
    // Out of range is no failure here: too large gives an infinity and too small a zero. Only text
    // outside the grammar gives none, and of the special names just lower-case `inf`, `-inf` and
    // `nan` belong to it.
    for (const auto& c : cases) {
        auto got = num::parse_float(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(bits(*got), bits(*c.want)) << c.text;
        }
    }
    auto neg_zero = num::parse_float("-0");
    ASSERT_TRUE(neg_zero);
    EXPECT_TRUE(std::signbit(*neg_zero));
    auto nan = num::parse_float("nan");
    ASSERT_TRUE(nan);
    EXPECT_EQ(bits(*nan), 0x7FF8000000000000u);
}

// A failure is itself a NaN, marked by its lowest bit, so a caller can tell it from a parsed `nan`
// only by comparing bits.
TEST(NumParse, FailureNanDiffersFromNan) {
    EXPECT_EQ(bits(num::parse_float_or_nan("nan")), 0x7FF8000000000000u);
    EXPECT_EQ(bits(num::parse_float_or_nan("1x")), 0x7FF8000000000001u);
    EXPECT_EQ(num::parse_float_or_nan("2.5"), 2.5);
}

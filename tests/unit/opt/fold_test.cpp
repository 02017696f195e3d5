/*
 * Checks what fold_plain does with constants, neutral operands, division, remainder tests and
 * floats. Each row pairs a small function with the text expected after folding, and the helpers
 * supply the lines that rows share. Two concerns run through the rows: an operation that could
 * trap keeps its check, and folded results feed the instructions after them. Constants that lose
 * their last use remain in the expected texts, since removing them is not part of what is tested
 * here.
 */
#include "mir/opt/passes.hpp"
#include "opt_cases.hpp"

using namespace zyl::mir;
using opt_test::fold_plain;
using opt_test::run_cases;

namespace {

// A one-block function returning v9, computed from the lines given.
std::string body(const std::string& ret, const std::string& lines) {
    // The lines must define v9 with the type given in ret, because the return reads it. v0 is a
    // parameter and so stands for a value the folder cannot know.
    return "fn f(v0 int) " + ret + "\n  b0(v0 int):\n" + lines + "    return v9\n";
}

}  // namespace

// A checked operation is replaced by a constant only when its result fits. Otherwise the
// instruction and its site stay, so that the trap still happens when the program runs, and only if
// that point is reached.
TEST(Fold, IntegerRules) {
    // 3037000499 squared is 9223372030926249001, just below MAX, while the square of 3037000500 is
    // above it. Keeping both factors within that size rules out overflow without a wider product,
    // at the price of leaving 3037000500 * 2, which would fit. In the bitwise row 12 & 10 is 8, 12
    // | 10 is 14, and 14 ^ 8 is 6. In the shift row -9 >> 1 rounds down to -5, and shifting back
    // gives -10, not -9. An unsigned comparison would put -1 above 1 and swap both answers.
    run_cases(fold_plain, {
        {"neg", body("int", "    v1 int = const 5\n    v9 int = neg v1 !s0\n"),
         body("int", "    v1 int = const 5\n    v9 int = const -5\n")},
        {"neg of MIN would overflow",
         body("int", "    v1 int = const -9223372036854775808\n    v9 int = neg v1 !s0\n"), ""},
        {"not", body("bool", "    v1 bool = const 1\n    v9 bool = not v1\n"),
         body("bool", "    v1 bool = const 1\n    v9 bool = const 0\n")},
        {"bnot", body("int", "    v1 int = const 0\n    v9 int = bnot v1\n"),
         body("int", "    v1 int = const 0\n    v9 int = const -1\n")},
        {"itof", body("float", "    v1 int = const 3\n    v9 float = itof v1\n"),
         body("float", "    v1 int = const 3\n    v9 float = fconst 3.0\n")},
        {"add up to MAX",
         body("int", "    v1 int = const 9223372036854775806\n    v2 int = const 1\n"
                     "    v9 int = add v1, v2 !s0\n"),
         body("int", "    v1 int = const 9223372036854775806\n    v2 int = const 1\n"
                     "    v9 int = const 9223372036854775807\n")},
        {"add past MAX keeps its check",
         body("int", "    v1 int = const 9223372036854775807\n    v2 int = const 1\n"
                     "    v9 int = add v1, v2 !s0\n"),
         ""},
        {"sub below MIN keeps its check",
         body("int", "    v1 int = const -9223372036854775808\n    v2 int = const 1\n"
                     "    v9 int = sub v1, v2 !s0\n"),
         ""},
        {"sub",
         body("int", "    v1 int = const 3\n    v2 int = const 5\n    v9 int = sub v1, v2 !s0\n"),
         body("int", "    v1 int = const 3\n    v2 int = const 5\n    v9 int = const -2\n")},
        {"mul of the largest squarable factor",
         body("int", "    v1 int = const 3037000499\n    v9 int = mul v1, v1 !s0\n"),
         body("int", "    v1 int = const 3037000499\n    v9 int = const 9223372030926249001\n")},
        {"mul with a larger factor is left even when it fits",
         body("int", "    v1 int = const 3037000500\n    v2 int = const 2\n"
                     "    v9 int = mul v1, v2 !s0\n"),
         ""},
        {"bitwise",
         body("int", "    v1 int = const 12\n    v2 int = const 10\n    v3 int = band v1, v2\n"
                     "    v4 int = bor v1, v2\n    v9 int = bxor v4, v3\n"),
         body("int", "    v1 int = const 12\n    v2 int = const 10\n    v3 int = const 8\n"
                     "    v4 int = const 14\n    v9 int = const 6\n")},
        {"comparisons are signed",
         body("bool", "    v1 int = const -1\n    v2 int = const 1\n    v3 bool = ge v1, v2\n"
                      "    v9 bool = lt v1, v2\n"),
         body("bool", "    v1 int = const -1\n    v2 int = const 1\n    v3 bool = const 0\n"
                      "    v9 bool = const 1\n")},
        {"a right shift of a negative constant copies the sign",
         body("int", "    v1 int = const 1\n    v2 int = const -9\n    v3 int = shr v2, v1\n"
                     "    v9 int = shl v3, v1\n"),
         body("int", "    v1 int = const 1\n    v2 int = const -9\n    v3 int = const -5\n"
                     "    v9 int = const -10\n")},
        {"a shift by a count of 0 to 63 folds",
         body("int", "    v1 int = const 1\n    v9 int = shl v1, v1\n"),
         body("int", "    v1 int = const 1\n    v9 int = const 2\n")},
        {"a shift by a count past 63 is left for its trap",
         body("int", "    v1 int = const 64\n    v9 int = shl v1, v1\n"), ""},
    });
}

TEST(Fold, NeutralOperands) {
    // v1 is 0, v2 is 1, v3 is -1; v0 is not known.
    auto with = [](const std::string& op) {
        // All three constants are defined whatever op uses, so that every row that folds can share
        // the one expected text built by gives.
        return body("int", "    v1 int = const 0\n    v2 int = const 1\n    v3 int = const -1\n    v9 int = " + op + "\n");
    };
    // The result is v0 itself once the copy is propagated.
    auto gives = [](const std::string& x) {
        // The line for v9 is gone and the return reads x directly, while the three constants stay
        // although nothing uses them any more.
        return "fn f(v0 int) int\n  b0(v0 int):\n    v1 int = const 0\n    v2 int = const 1\n    v3 int = const -1\n"
               "    return " + x + "\n";
    };
    // The check can go with the operation in the rows that give v0, because adding 0 or
    // multiplying or dividing by 1 can neither overflow nor trap. The later rows have the neutral
    // constant on the wrong side, or one that is not neutral at all. 0 - x and x * -1 overflow for
    // MIN, 1 / x traps for 0, and 0 << x traps for a count past 63, so none of them may simply
    // vanish.
    run_cases(fold_plain, {
        {"x + 0", with("add v0, v1 !s0"), gives("v0")},
        {"0 + x", with("add v1, v0 !s0"), gives("v0")},
        {"x - 0", with("sub v0, v1 !s0"), gives("v0")},
        {"x * 1", with("mul v0, v2 !s0"), gives("v0")},
        {"1 * x", with("mul v2, v0 !s0"), gives("v0")},
        {"x / 1", with("div v0, v2 !s0"), gives("v0")},
        {"x | 0", with("bor v0, v1"), gives("v0")},
        {"0 ^ x", with("bxor v1, v0"), gives("v0")},
        {"x & -1", with("band v0, v3"), gives("v0")},
        {"-1 & x", with("band v3, v0"), gives("v0")},
        {"x << 0", with("shl v0, v1"), gives("v0")},
        {"x >> 0", with("shr v0, v1"), gives("v0")},
        {"0 - x is a negation", with("sub v1, v0 !s0"), ""},
        {"1 / x divides", with("div v2, v0 !s0"), ""},
        {"0 << x shifts", with("shl v1, v0"), ""},
        {"x * -1 negates", with("mul v0, v3 !s0"), ""},
        {"x & 0 is no identity", with("band v0, v1"), ""},
    });
}

// Integer division has two ways to fail, a divisor of 0 and MIN / -1. A constant divisor that is
// neither 0 nor -1 excludes both, whatever the dividend is.
TEST(Fold, Division) {
    // Only the site is dropped: 6 / 2 is not turned into 3, even with both operands constant. rem
    // by -1 loses its check because the remainder is 0 for every dividend, MIN included. In div
    // v0, v0 the divisor may be 0, so that check has to stay.
    run_cases(fold_plain, {
        {"a constant divisor other than 0 and -1 drops the check, the division stays",
         body("int", "    v1 int = const 6\n    v2 int = const 2\n    v9 int = div v1, v2 !s0\n"),
         body("int", "    v1 int = const 6\n    v2 int = const 2\n    v9 int = div v1, v2\n")},
        {"div by -1 can overflow",
         body("int", "    v1 int = const -1\n    v9 int = div v0, v1 !s0\n"), ""},
        {"rem by -1 cannot",
         body("int", "    v1 int = const -1\n    v9 int = rem v0, v1 !s0\n"),
         body("int", "    v1 int = const -1\n    v9 int = rem v0, v1\n")},
        {"division by 0", body("int", "    v1 int = const 0\n    v9 int = div v0, v1 !s0\n"), ""},
        {"a divisor that is not constant", body("int", "    v9 int = div v0, v0 !s0\n"), ""},
    });
}

// For a power of two, x rem p is 0 exactly when the low bits of x are 0, and this holds for
// negative x too: -16 rem 8 and -16 & 7 are both 0. It does not carry over to other values, since
// -7 rem 8 is -7 while -7 & 7 is 1. A comparison with 1 would therefore change its answer.
TEST(Fold, RemainderTests) {
    auto test = [](const char* p, const char* cmp, const char* zero) {
        return body("bool", std::string("    v1 int = const ") + p + "\n    v2 int = rem v0, v1\n"
                            "    v3 int = const " + zero + "\n    v9 bool = " + cmp + " v2, v3\n");
    };
    // The mask is the divisor less one, 7 for 8 and 3 for 4. The mask and the band take the next
    // free numbers, v10 and v11, and are placed before the comparison that uses them. The rem
    // itself remains, although its result is no longer read.
    run_cases(fold_plain, {
        {"x rem 8 == 0 tests the low bits against the same zero", test("8", "eq", "0"),
         body("bool", "    v1 int = const 8\n    v2 int = rem v0, v1\n    v3 int = const 0\n"
                      "    v10 int = const 7\n    v11 int = band v0, v10\n    v9 bool = eq v11, v3\n")},
        {"and != 0", test("4", "ne", "0"),
         body("bool", "    v1 int = const 4\n    v2 int = rem v0, v1\n    v3 int = const 0\n"
                      "    v10 int = const 3\n    v11 int = band v0, v10\n    v9 bool = ne v11, v3\n")},
        {"not a power of two", test("6", "eq", "0"), ""},
        {"rem 1", test("1", "eq", "0"), ""},
        {"compared with another value", test("8", "eq", "1"), ""},
    });
}

TEST(Fold, FloatRules) {
    auto two = [](const char* x, const char* op, const char* y) {
        // x is wrapped in std::string because two char pointers cannot be joined with +; from
        // there on the whole chain is string concatenation.
        return "fn f() float\n  b0:\n    v0 float = fconst " + std::string(x) +
               "\n    v1 float = fconst " + y + "\n    v2 float = " + op + " v0, v1\n    return v2\n";
    };
    auto folded = [](const char* x, const char* y, const char* r) {
        return "fn f() float\n  b0:\n    v0 float = fconst " + std::string(x) +
               "\n    v1 float = fconst " + y + "\n    v2 float = fconst " + r + "\n    return v2\n";
    };
    // Both zeros count as a zero divisor, so -0.0 is left alone as 0.0 would be. Dividing by NaN
    // gives NaN, which is already there as v1; v2 therefore disappears and the return reads v1.
    // The values in the fadd and fmul rows are exact in binary, so the expected text does not
    // depend on rounding.
    run_cases(fold_plain, {
        {"fadd", two("1.5", "fadd", "2.25"), folded("1.5", "2.25", "3.75")},
        {"fmul", two("1.5", "fmul", "-2.0"), folded("1.5", "-2.0", "-3.0")},
        {"fdiv by -0.0 is left to the run time", two("1.0", "fdiv", "-0.0"), ""},
        {"fdiv by NaN folds, and every NaN is one value to share",
         two("1.0", "fdiv", "nan"),
         "fn f() float\n  b0:\n    v0 float = fconst 1.0\n    v1 float = fconst nan\n    return v1\n"},
        {"fneg of 0.0 gives -0.0",
         "fn f() float\n  b0:\n    v0 float = fconst 0.0\n    v1 float = fneg v0\n    return v1\n",
         "fn f() float\n  b0:\n    v0 float = fconst 0.0\n    v1 float = fconst -0.0\n    return v1\n"},
        {"sqrt and float comparisons are never folded",
         "fn f() bool\n  b0:\n    v0 float = fconst 4.0\n    v1 float = sqrt v0\n"
         "    v2 bool = flt v0, v1\n    return v2\n",
         ""},
    });
}

namespace {

// v1 is a parameter fed a constant; b1 branches on v4, defined by V4.
std::string param_and_branch(const std::string& v4) {
    // The only jump to b1 passes 2, so treating v1 as constant would make v2 equal to 4 and v3
    // true. Both lines are expected to stay, because the folder does not look through block
    // parameters.
    return "fn f() int\n"
           "  b0:\n"
           "    v0 int = const 2\n"
           "    jump b1(v0)\n"
           "  b1(v1 int):\n"
           "    v2 int = add v1, v1 !s0\n"
           "    v3 bool = lt v0, v2\n"
           "    v4 bool = " + v4 + "\n"
           "    branch v4, b2(), b3()\n"
           "  b2:\n"
           "    return v2\n"
           "  b3:\n"
           "    return v0\n";
}

}  // namespace

TEST(Fold, Reach) {
    // In the first row 2 + 3 gives 5 in b0, and b1 then sees 5 * 4 and gives 20, so v2 must be
    // folded before v4 is looked at. In the second row lt v0, v0 compares 2 with itself and
    // becomes const 0, but the branch on it keeps both targets.
    run_cases(fold_plain, {
        {"results feed later instructions, in later blocks too",
         "fn f() int\n"
         "  b0:\n"
         "    v0 int = const 2\n"
         "    v1 int = const 3\n"
         "    v2 int = add v0, v1 !s0\n"
         "    jump b1()\n"
         "  b1:\n"
         "    v3 int = const 4\n"
         "    v4 int = mul v2, v3 !s1\n"
         "    return v4\n",
         "fn f() int\n"
         "  b0:\n"
         "    v0 int = const 2\n"
         "    v1 int = const 3\n"
         "    v2 int = const 5\n"
         "    jump b1()\n"
         "  b1:\n"
         "    v3 int = const 4\n"
         "    v4 int = const 20\n"
         "    return v4\n"},
        {"a block parameter is not a constant, and branches stay for the simplifier",
         param_and_branch("lt v0, v0"), param_and_branch("const 0")},
    });
}

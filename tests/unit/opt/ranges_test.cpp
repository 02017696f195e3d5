/*
 * Checks the range arithmetic, the range pass built on it and the separate proof that values are
 * non-negative. MIR text goes through `read`, is changed in place by `ranges` or passed through
 * `mark_nonneg` and `rewrite_nonneg`, and `def` then fetches single instructions by value id. The
 * outcome shows in their fields: a `site` of -1 is a dropped trap, `name` holds the mark, and a
 * decided comparison has become a `Const` of 0 or 1. The expectations name value ids, so
 * renumbering a MIR text means changing the checks below it, and `COUNTED` serves tests of both
 * passes.
 */
#include <gtest/gtest.h>

#include "mir/ir/mir_read.hpp"
#include "mir/ir/text.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/loops/nonneg.hpp"
#include "mir/opt/bounds/ranges.hpp"
#include "opt_cases.hpp"

namespace ranges_cases {

using namespace zyl::mir;

namespace {

// Turns a missing value into a word, so that "no result" and a number compare as plain strings and
// a failed row prints both.
std::string opt_text(std::optional<int64_t> v) { return v ? std::to_string(*v) : "none"; }

// A parse error is recorded as a failure and an empty function returned, because the fatal ASSERT
// macros cannot be used in a function that returns a value.
Func read(const std::string& text) {
    auto f = read_func(text);
    EXPECT_TRUE(f.ok()) << f.error();
    return f.ok() ? *f : Func{};
}

// Changes `f` in place. `off` is a comma list of switch words to turn off, such as "vrange" or
// "vrcmp".
void ranges(Func& f, const std::string& off = "") { apply_ranges(f, dominators(f), OptSwitches::parse(off)); }

// The instruction that defines v.
const Inst& def(const Func& f, int64_t v) {
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.dst == v) return i;
    // Static, so the reference stays valid after the return. A hit refers into `f` itself and
    // lasts only as long as that instruction stays where it is.
    static const Inst none;
    return none;
}

}  // namespace

TEST(Ranges, ExactArithmeticAtTheEnds) {
    struct Row {
        const char* what;
        std::optional<int64_t> got, want;
    };
    // Each helper gives the exact 64-bit result or nothing, never a wrapped one. For example -1 -
    // MIN is -1 + 2^63, which is just MAX, while 0 - MIN would be one more than MAX. The row for
    // MIN/2 * 2 pins a deliberate-looking exception: the product fits, but is still reported as an
    // overflow.
    const Row rows[] = {
        {"MAX + 0", vr_add(VR_MAX, 0), VR_MAX},
        {"MAX + 1", vr_add(VR_MAX, 1), std::nullopt},
        {"MIN + -1", vr_add(VR_MIN, -1), std::nullopt},
        {"MIN + MAX", vr_add(VR_MIN, VR_MAX), -1},
        {"0 - MIN", vr_sub(0, VR_MIN), std::nullopt},
        {"-1 - MIN", vr_sub(-1, VR_MIN), VR_MAX},
        {"MIN - 1", vr_sub(VR_MIN, 1), std::nullopt},
        {"MAX - -1", vr_sub(VR_MAX, -1), std::nullopt},
        {"MIN * 1", vr_mul(VR_MIN, 1), VR_MIN},
        {"1 * MIN", vr_mul(1, VR_MIN), VR_MIN},
        {"MIN * -1", vr_mul(VR_MIN, -1), std::nullopt},
        {"MAX * 2", vr_mul(VR_MAX, 2), std::nullopt},
        {"-1 * MAX", vr_mul(-1, VR_MAX), -VR_MAX},
        {"0 * MIN", vr_mul(0, VR_MIN), 0},
        {"MIN/2 * 2 is MIN, counted as overflow", vr_mul(VR_MIN / 2, 2), std::nullopt},
        {"3037000499 squared fits", vr_mul(3037000499, 3037000499), int64_t{9223372030926249001}},
        {"3037000500 squared does not", vr_mul(3037000500, 3037000500), std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(opt_text(r.got), opt_text(r.want)) << r.what;
    // Pairs of an upper bound and the smallest all-ones number that covers it: 5 is 101 in binary
    // and gives 7, 8 is 1000 and gives 15. Zero and negative bounds give 0.
    const int64_t masks[][2] = {{-5, 0}, {0, 0}, {1, 1}, {2, 3}, {5, 7}, {8, 15}, {VR_MAX, VR_MAX}};
    for (const auto& m : masks) EXPECT_EQ(vr_mask(m[0]), m[1]) << m[0];
}

TEST(Ranges, OperationRanges) {
    struct Row {
        const char* what;
        Opcode op;
        VRange a, b;
        bool safe;
        VRange r;
    };
    // `safe` says that no pair of operands can trap, and `r` bounds the results of the pairs that
    // do not. An end that overflows in add or sub stops at the 64-bit limit: [0, 10] + [MAX-5,
    // MAX] keeps MAX-5 below and MAX above. For mul of signs the corner products are 15, -12, -10
    // and 8, hence [-12, 15]. A remainder is smaller than the largest divisor by magnitude, so a
    // divisor in [-3, 5] leaves [-4, 4].
    const Row rows[] = {
        {"add whose upper end overflows", Opcode::Add, {0, 10}, {VR_MAX - 5, VR_MAX}, false, {VR_MAX - 5, VR_MAX}},
        {"add in range", Opcode::Add, {-3, 4}, {10, 20}, true, {7, 24}},
        {"sub whose lower end overflows", Opcode::Sub, {VR_MIN, 0}, {1, 2}, false, {VR_MIN, -1}},
        {"mul with a product out of range", Opcode::Mul, {0, VR_MAX}, {0, 2}, false, {VR_MIN, VR_MAX}},
        {"mul of signs", Opcode::Mul, {-3, 2}, {-5, 4}, true, {-12, 15}},
        {"neg reaching MIN", Opcode::Neg, {VR_MIN, 0}, {}, false, {VR_MIN, VR_MAX}},
        {"neg", Opcode::Neg, {-3, 5}, {}, true, {-5, 3}},
        {"div by a positive range", Opcode::Div, {-7, 7}, {2, 3}, true, {-3, 3}},
        {"div by a range holding 0", Opcode::Div, {-7, 7}, {-2, 2}, false, {-7, 7}},
        {"div of MIN by positives", Opcode::Div, {VR_MIN, 5}, {2, 3}, true, {VR_MIN, VR_MAX}},
        {"div of MIN by a range holding -1", Opcode::Div, {VR_MIN, 5}, {-3, -1}, false, {VR_MIN, VR_MAX}},
        {"rem by a range holding 0", Opcode::Rem, {-7, 20}, {-3, 5}, false, {-4, 4}},
        {"rem by 0", Opcode::Rem, {5, 9}, {0, 0}, false, {VR_MIN, VR_MAX}},
        {"rem by negatives down to MIN", Opcode::Rem, {0, 100}, {VR_MIN, -1}, true, {0, 100}},
        {"MAX rem MIN", Opcode::Rem, {VR_MAX, VR_MAX}, {VR_MIN, VR_MIN}, true, {0, VR_MAX}},
        {"non-positive rem", Opcode::Rem, {-VR_MAX, 0}, {VR_MIN, -1}, true, {-VR_MAX, 0}},
        {"band is not arithmetic", Opcode::Band, {0, 1}, {0, 1}, false, {VR_MIN, VR_MAX}},
    };
    for (const Row& r : rows) {
        VrOut o = vr_arith(r.op, r.a, r.b);
        EXPECT_EQ(o.safe, r.safe) << r.what;
        EXPECT_EQ(o.r.lo, r.r.lo) << r.what;
        EXPECT_EQ(o.r.hi, r.r.hi) << r.what;
    }
    // 3 << 62 does not fit, so nothing is known of the result, whereas -1 << 63 is exactly MIN and
    // keeps a bound. For the right shift the smallest amount gives the widest result: -8 >> 1 is
    // -4 and 8 >> 1 is 4.
    EXPECT_EQ(vr_shift(Opcode::Shl, {1, 3}, {0, 62}), vr_top());
    EXPECT_EQ(vr_shift(Opcode::Shl, {-1, 0}, {63, 63}), (VRange{VR_MIN, 0}));
    EXPECT_EQ(vr_shift(Opcode::Shr, {-8, 8}, {1, 2}), (VRange{-4, 4}));
    // A valid amount lies in 0 to 63 over its whole range; the first range reaches below that and
    // the second one above.
    EXPECT_FALSE(vr_shift_ok({-1, 3}));
    EXPECT_FALSE(vr_shift_ok({0, 64}));
}

// for i in 0..n: a checked i + 1 that cannot overflow, and i / 8, i % 10.
const char* const COUNTED =
    "fn f(v0 int) int\n"
    "  b0(v0 int):\n"
    "    v1 int = const 0\n"
    "    jump b1(v1)\n"
    "  b1(v2 int):\n"
    "    v3 bool = lt v2, v0\n"
    "    branch v3, b2(), b3()\n"
    "  b2:\n"
    "    v4 int = const 1\n"
    "    v5 int = add v2, v4 !s0\n"
    "    v6 int = const 8\n"
    "    v7 int = div v2, v6\n"
    "    v8 int = const 10\n"
    "    v9 int = rem v2, v8\n"
    "    v10 int = sub v2, v4 !s1\n"
    "    v11 int = div v10, v6\n"
    "    jump b1(v5)\n"
    "  b3:\n"
    "    return v2\n";

TEST(Ranges, CountedLoop) {
    Func f = read(COUNTED);
    ranges(f);
    // The edge into b2 holds i < n, so i is at most MAX - 1 and i + 1 fits. With the start at 0, i
    // lies in [0, MAX - 1], which also earns the division and the remainder their marks.
    EXPECT_EQ(def(f, 5).site, -1);
    EXPECT_EQ(def(f, 5).name, "nw");
    EXPECT_EQ(def(f, 7).name, "nn");
    EXPECT_EQ(def(f, 9).name, "nnm");
    // i - 1 cannot overflow either, but it may be -1: no division mark.
    EXPECT_EQ(def(f, 10).site, -1);
    EXPECT_EQ(def(f, 11).name, "");

    // The same body under a name starting with "rt." loses its trap site too, but its division and
    // remainder stay unmarked.
    Func rt = read(COUNTED);
    rt.name = "rt.f";
    ranges(rt);
    EXPECT_EQ(def(rt, 5).site, -1);
    EXPECT_EQ(def(rt, 7).name, "");
    EXPECT_EQ(def(rt, 9).name, "");

    Func off = read(COUNTED);
    ranges(off, "vrange");
    EXPECT_EQ(func_text(off) + "\n", COUNTED);
    EXPECT_EQ(def(off, 5).name, "");
}

TEST(Ranges, DecidedComparisons) {
    // (v & 7) < 8.
    const std::string low3 =
        "fn f(v0 int) bool\n"
        "  b0(v0 int):\n"
        "    v1 int = const 7\n"
        "    v2 int = band v0, v1\n"
        "    v3 int = const 8\n"
        "    v4 bool = lt v2, v3\n";
    const std::string in = low3 +
        "    v5 int = const -9223372036854775808\n"
        "    v6 bool = lt v0, v5\n"
        "    v7 int = add v2, v3 !s0\n"
        "    return v4\n";
    // v2 lies in [0, 7], so v2 < 8 is decided as 1, and v2 + 8 lies in [8, 15], so the add needs
    // no trap.
    Func f = read(in);
    ranges(f);
    EXPECT_EQ(def(f, 4).opcode, Opcode::Const);
    EXPECT_EQ(def(f, 4).imm, 1);
    // A full operand range decides nothing, however plain the answer.
    EXPECT_EQ(def(f, 6).opcode, Opcode::Lt);
    EXPECT_EQ(def(f, 7).site, -1);

    // Nothing but the comparison: no check, branch or division to gain from.
    Func bare = read(low3 + "    return v4\n");
    ranges(bare);
    EXPECT_EQ(def(bare, 4).opcode, Opcode::Const);

    // Turning off "vrcmp" keeps the comparison as it is without stopping the rest of the range
    // work.
    Func nocmp = read(in);
    ranges(nocmp, "vrcmp");
    EXPECT_EQ(def(nocmp, 4).opcode, Opcode::Lt);
    EXPECT_EQ(def(nocmp, 7).site, -1) << "vrcmp off still drops trap sites";
    EXPECT_EQ(def(nocmp, 7).name, "nw");
}

TEST(Ranges, BranchFacts) {
    // x in [5, 9] on the entry; x < 0 on an edge contradicts and narrows nothing.
    const char* in =
        "fn f(v0 int) int\n"
        "  b0(v0 int):\n"
        "    v1 int = const 5\n"
        "    v2 int = const 4\n"
        "    v3 int = const 15\n"
        "    v4 int = band v0, v2\n"
        "    v5 int = add v4, v1 !s0\n"
        "    v6 int = const 0\n"
        "    v7 bool = lt v5, v6\n"
        "    branch v7, b1(), b2()\n"
        "  b1:\n"
        "    v8 bool = gt v5, v3\n"
        "    return v5\n"
        "  b2:\n"
        "    return v5\n";
    // The band with 4 gives [0, 4] and adding 5 gives [5, 9]. The edge to b1 would need x <= -1,
    // which leaves no value at all, so [5, 9] is kept there and x > 15 still comes out false.
    Func f = read(in);
    ranges(f);
    // The whole branch is decided: x < 0 is false, so is x > 15 in the
    // block that cannot be reached.
    EXPECT_EQ(def(f, 7).opcode, Opcode::Const);
    EXPECT_EQ(def(f, 7).imm, 0);
    EXPECT_EQ(def(f, 8).imm, 0);
}

// A ladder of x > i tests 20 deep, each step's other edge to an arm: x has
// 40 facts, past those looked at one by one. An arm holds its own edge's
// fact and every step above it, the ladder's foot all of them.
TEST(Ranges, ManyFactsOfOneValue) {
    // The mask bounds x to [0, 63], so none of the listed comparisons is decided without the facts
    // from the branches. Constants take v10 to v29 and comparisons count up from v100, which keeps
    // the ids apart.
    const int n = 20;
    auto v = [](int k) { return "v" + std::to_string(k); };
    auto c = [&](int i) { return v(10 + i); };
    std::string t = "fn f(v0 int) int\n  b0(v0 int):\n    v1 int = const 63\n    v2 int = band v0, v1\n";
    int next = 100;
    std::vector<std::pair<int, int>> ones, zeros;  // compares decided, by their values
    for (int i = 0; i < n; ++i) {
        if (i) t += "  b" + std::to_string(2 * i) + ":\n";
        t += "    " + c(i) + " int = const " + std::to_string(i) + "\n";
        t += "    " + v(next) + " bool = gt v2, " + c(i) + "\n";
        // Step i sits in block 2i: x > i goes on to block 2i + 2, and otherwise control enters the
        // arm, block 2i + 1.
        t += "    branch " + v(next) + ", b" + std::to_string(2 * i + 2) + "(), b" + std::to_string(2 * i + 1) + "()\n";
        ++next;
        t += "  b" + std::to_string(2 * i + 1) + ":\n";
        t += "    " + v(next) + " bool = le v2, " + c(i) + "\n";
        ones.push_back({next++, i});
        // In arm i the edge gives x <= i and the step above gives x > i - 1, so both comparisons
        // are true there. The first arm has no step above it.
        if (i) {
            t += "    " + v(next) + " bool = gt v2, " + c(i - 1) + "\n";
            ones.push_back({next++, i});
        }
        t += "    return v2\n";
    }
    // The foot is reached only with x > 19, so x > 19 is true while x < 19 and x < 18 are false.
    t += "  b" + std::to_string(2 * n) + ":\n";
    t += "    " + v(next) + " bool = gt v2, " + c(n - 1) + "\n";
    ones.push_back({next++, n});
    t += "    " + v(next) + " bool = lt v2, " + c(n - 1) + "\n";
    zeros.push_back({next++, n});
    t += "    " + v(next) + " bool = lt v2, " + c(n - 2) + "\n";
    zeros.push_back({next++, n});
    t += "    return v2\n";
    Func f = read(t);
    ranges(f);
    for (auto [k, i] : ones) {
        EXPECT_EQ(def(f, k).opcode, Opcode::Const) << "v" << k << " at step " << i;
        EXPECT_EQ(def(f, k).imm, 1) << "v" << k << " at step " << i;
    }
    for (auto [k, i] : zeros) {
        EXPECT_EQ(def(f, k).opcode, Opcode::Const) << "v" << k << " at step " << i;
        EXPECT_EQ(def(f, k).imm, 0) << "v" << k << " at step " << i;
    }
}

// A chain of blocks, each passing its parameter to the block before it:
// one round of the marking clears one more, so 40 blocks need 40 rounds.
Func backward_chain(int64_t n) {
    std::string t = "fn f(v0 int) int\n  b0(v0 int):\n    jump b" + std::to_string(n) + "(v0)\n";
    // Parameters take v1 to vn, so the constant 8 and the quotient use the next two ids.
    t += "  b1(v1 int):\n    v" + std::to_string(n + 1) + " int = const 8\n    v" + std::to_string(n + 2) +
         " int = div v1, v" + std::to_string(n + 1) + "\n    return v" + std::to_string(n + 2) + "\n";
    for (int64_t b = 2; b <= n; ++b)
        t += "  b" + std::to_string(b) + "(v" + std::to_string(b) + " int):\n    jump b" + std::to_string(b - 1) +
             "(v" + std::to_string(b) + ")\n";
    return read(t);
}

TEST(Nonneg, UnsettledTableWritesNoMark) {
    Func f = backward_chain(40);
    // 32 rounds are too few for 40 blocks, and an unfinished table is withheld, since it could
    // still call a value non-negative that a later round would clear.
    EXPECT_FALSE(nonneg_table(f, 32).has_value());
    auto settled = nonneg_table(f, 64);
    ASSERT_TRUE(settled.has_value());
    EXPECT_FALSE((*settled)[1]) << "the parameter divided is fed the function's parameter";
    Func g = mark_nonneg(f);
    // v0 may be negative and reaches the division through every block, so marking it would be
    // wrong.
    for (const Block& b : g.blocks)
        for (const Inst& i : b.insts) EXPECT_EQ(i.name, "");
    // A short chain settles and is judged the same way: no mark either.
    Func s = mark_nonneg(backward_chain(5));
    for (const Block& b : s.blocks)
        for (const Inst& i : b.insts) EXPECT_EQ(i.name, "");
}

TEST(Nonneg, CounterDivisions) {
    Func f = read(COUNTED);
    Func g = mark_nonneg(f);
    EXPECT_EQ(def(g, 7).name, "nn");
    EXPECT_EQ(def(g, 9).name, "nnm");
    EXPECT_EQ(def(g, 11).name, "") << "a sub is never proven";
    Func r = rewrite_nonneg(g);
    // Division by 8 becomes a right shift by 3, as 8 is 2^3; this agrees with division only
    // because the dividend is non-negative. The shift amount is a value of its own, so the check
    // follows operand `b` to its constant. 10 is no power of two and the remainder stays.
    EXPECT_EQ(def(r, 7).opcode, Opcode::Shr);
    EXPECT_EQ(def(r, def(r, 7).b).imm, 3);
    EXPECT_EQ(def(r, 9).opcode, Opcode::Rem);
    // A counter that starts at a parameter is not proven.
    std::string from_param = COUNTED;
    // 11 is the length of the text replaced; both strings must keep the block and argument form
    // the parser reads.
    from_param.replace(from_param.find("jump b1(v1)"), 11, "jump b1(v0)");
    Func p = mark_nonneg(read(from_param));
    EXPECT_EQ(def(p, 7).name, "");
}

TEST(Nonneg, RulesOfHolds) {
    // Indexed by value id: v0 and v2 are known to be non-negative, v1 is not.
    std::vector<bool> nn = {true, false, true};
    Inst add = inst(3, Opcode::Add, {0, 2});
    EXPECT_FALSE(holds(add, nn)) << "a plain add may wrap";
    add.name = "nw";
    EXPECT_TRUE(holds(add, nn));
    add.name = "";
    // A site of 0 is a real one, so the add is checked and traps instead of wrapping to a negative
    // sum.
    add.site = 0;
    EXPECT_TRUE(holds(add, nn));
    // One non-negative operand is enough for a band, because its clear sign bit clears that of the
    // result. A sub of two such values can still go below zero, as 2 - 5 does.
    EXPECT_TRUE(holds(inst(3, Opcode::Band, {1, 2}), nn));
    EXPECT_FALSE(holds(inst(3, Opcode::Sub, {0, 2}), nn));
    EXPECT_FALSE(holds(konst(3, -1), nn));
    EXPECT_TRUE(holds(konst(3, 0), nn));
}

}  // namespace ranges_cases

/*
 * Feeds small functions, written as MIR text, to the if-conversion code and checks what comes out.
 * Most cases parse a text, build the tables with ic_tables, attempt a conversion at one block or
 * run select_branches over the whole function, verify the result and compare its printed text or
 * search it. The arm analysis, guard ranges, known zero bits and plus-one recognition are also
 * called directly on parsed functions. Switch words such as "selguard" name the parts to turn off,
 * so a case often appears twice, once with the part working and once without it. Expected texts
 * contain exact value and block numbers, so a change in the order in which the converter creates
 * values shows up here.
 */
#include <gtest/gtest.h>

#include "mir/ir/mir_read.hpp"
#include "mir/ir/text.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/branches/ifconv.hpp"
#include "mir/opt/switch_words.hpp"

namespace ifconv_cases {

using namespace zyl::mir;

namespace {

// A text that does not parse is reported but does not stop the test: an empty Func comes back, and
// later expectations then fail as well. Look at the parse error first when one typo causes several
// failures.
Func read(const std::string& text) {
    auto f = read_func(text);
    EXPECT_TRUE(f.ok()) << f.error();
    return f.ok() ? *f : Func{};
}

// The added newline makes the result comparable with the input literals, which end in one. This is
// what lets a refused conversion be checked by comparing directly with the text that went in.
std::string text_of(const Func& f) { return func_text(f) + "\n"; }

// The function after one conversion attempt at block 0 in a first round.
std::string convert0(const std::string& in, bool* converted, const std::string& off = "") {
    Func g = read(in);
    // The tables describe g as it stands now, so they are built after parsing and before the
    // conversion changes the function. Each attempt gets its own Func and its own tables.
    IcTables t = ic_tables(g);
    *converted = ic_convert_at(g, t, 0, true, OptSwitches::parse(off));
    // verify returns a list of messages, and an empty list means a well-formed function. It runs
    // after refusals too, so a refused attempt that left g half changed would be noticed.
    EXPECT_EQ(verify(g), std::vector<std::string>{});
    return text_of(g);
}

// Unlike convert0 this runs the complete pass, so the result may also have its blocks joined, as
// the single-block results in ConditionalSums show. There is no converted flag; callers judge by
// the text.
std::string whole(const std::string& in, const std::string& off = "") {
    Func g = read(in);
    select_branches(g, OptSwitches::parse(off));
    EXPECT_EQ(verify(g), std::vector<std::string>{});
    return text_of(g);
}

// b0 computes v0 < v1 and branches to b1 (the arm lines given) or straight
// to the join b2, which returns its one parameter.
std::string one_arm(const std::string& arm, const std::string& out) {
    // The arm text must use four spaces of indent and end in a newline, because it is pasted
    // between two literals. It can read v0 to v3 from b0, and its own values start at v4 since v9
    // belongs to the join. `out` is the value the arm passes to v9, while the direct edge passes
    // v1.
    return "fn f(v0 int, v1 int) int\n"
           "  b0(v0 int, v1 int):\n"
           "    v2 int = const 1\n"
           "    v3 bool = lt v0, v1\n"
           "    branch v3, b1(), b2(v1)\n"
           "  b1:\n" +
           arm + "    jump b2(" + out + ")\n" +
           "  b2(v9 int):\n"
           "    return v9\n";
}

// The same with a second arm b2 on the false edge; the join is b3.
std::string two_arms(const std::string& yes, const std::string& yes_out, const std::string& no,
                     const std::string& no_out) {
    // Both edges carry no arguments here, so each arm passes its own value to v9. An empty `yes`
    // or `no` still yields a block that consists of the jump alone. The arms must not define the
    // same value number twice between them.
    return "fn f(v0 int, v1 int) int\n"
           "  b0(v0 int, v1 int):\n"
           "    v2 int = const 1\n"
           "    v3 bool = lt v0, v1\n"
           "    branch v3, b1(), b2()\n"
           "  b1:\n" +
           yes + "    jump b3(" + yes_out + ")\n  b2:\n" + no + "    jump b3(" + no_out + ")\n" +
           "  b3(v9 int):\n"
           "    return v9\n";
}

}  // namespace

TEST(IfConv, WorkedCaseGuardSlowAndFastBlocks) {
    // With v0 = 4 and v1 = 9 the test v0 <= MAX - 1 holds, b5 runs, and the select takes v0 and
    // adds one, giving 5 as b1 would. With v0 = 9 and v1 = 4 it gives v1, which is 4. If v0 is MAX
    // the guard fails and b4 repeats the compare and enters the old arms, where the addition is
    // still checked at s0. Both new blocks compute the compare themselves, so v3 is left as a
    // constant.
    const std::string in = two_arms("    v4 int = add v0, v2 !s0\n", "v4", "", "v1");
    bool converted = false;
    // The copy of the addition (v10) is absorbed into the plus-one select;
    // the only guard is the upper bound x <= MAX - 1.
    EXPECT_EQ(convert0(in, &converted),
              "fn f(v0 int, v1 int) int\n"
              "  b0(v0 int, v1 int):\n"
              "    v2 int = const 1\n"
              "    v3 bool = const 0\n"
              "    v14 int = const 9223372036854775806\n"
              "    v15 bool = le v0, v14\n"
              "    branch v15, b5(), b4()\n"
              "  b1:\n"
              "    v4 int = add v0, v2 !s0\n"
              "    jump b3(v4)\n"
              "  b2:\n"
              "    jump b3(v1)\n"
              "  b3(v9 int):\n"
              "    return v9\n"
              "  b4:\n"
              "    v13 bool = lt v0, v1\n"
              "    branch v13, b1(), b2()\n"
              "  b5:\n"
              "    v11 bool = lt v0, v1\n"
              "    v12 int = select v11, v0, v1 +2\n"
              "    jump b3(v12)\n");
    EXPECT_TRUE(converted);

    // Only the first round may build guards.
    Func g = read(in);
    // The false argument marks a later round. The guard would be needed for the checked addition,
    // so the attempt must fail, and the text comparison after it proves that nothing was changed
    // on the way to that answer.
    IcTables t = ic_tables(g);
    EXPECT_FALSE(ic_convert_at(g, t, 0, false, {}));
    EXPECT_EQ(text_of(g), in);
    // Switching guards off has the same effect as a later round: the checked addition cannot be
    // made unconditional without one, so the input comes back untouched.
    EXPECT_EQ(convert0(in, &converted, "selguard"), in);
    EXPECT_FALSE(converted);
    // Without plus-one modes the copy stays and the select is plain.
    std::string plain = convert0(in, &converted, "selinc");
    // The copy v10 has lost its !s0 mark. It sits behind the guard, where v0 + 1 cannot overflow,
    // so no check is needed there; the addition in b1 keeps its site.
    EXPECT_NE(plain.find("    v10 int = add v0, v2\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("select v11, v10, v1\n"), std::string::npos) << plain;
}

TEST(IfConv, WholePassOnTheWorkedCase) {
    // The arm's addition needs the same upper bound on v0 as the two-armed case. The searches
    // below look for a select and for a compare that starts with v0, leaving exact numbers out
    // because the whole pass may renumber.
    const std::string in = one_arm("    v4 int = add v0, v2 !s0\n", "v4");
    std::string out = whole(in);
    EXPECT_NE(out.find("select"), std::string::npos) << out;
    EXPECT_NE(out.find("le v0"), std::string::npos) << out;
    // Listing "select" turns the whole pass off, so the text must come back identical.
    EXPECT_EQ(whole(in, "select"), in);
    Func rt = read(in);
    // A function whose name starts with "rt." is left alone. The body is the one that converts
    // under the name f, so the name is the sole reason, and comparing whole Func objects covers
    // more than the printed text would.
    rt.name = "rt.f";
    Func same = rt;
    select_branches(rt, {});
    EXPECT_EQ(rt, same);
}

TEST(IfConv, Refusals) {
    struct Row {
        const char* what;
        std::string in;
        std::string off;
    };
    // Each row should be refused for the reason it names. Converted arm code runs whichever way
    // the branch goes, so an instruction that can trap, such as a load or a division by v1, must
    // stay behind the branch. Dividing by -1 overflows for the smallest int, and a shift count of
    // 64 is outside 0 to 63. The constant 2,000,000,000,000 is above 2^40, which is about 1.1 *
    // 10^12. The last row would convert with guards allowed, so its switch word is what refuses
    // it.
    const std::vector<Row> rows = {
        {"a load in the arm", one_arm("    v4 int = load v0 +8\n", "v4"), ""},
        {"a division by a variable", one_arm("    v4 int = div v0, v1\n", "v4"), ""},
        {"a division by -1", one_arm("    v4 int = const -1\n    v5 int = div v0, v4\n", "v5"), ""},
        {"a shift by 64", one_arm("    v4 int = const 64\n    v5 int = shl v0, v4\n", "v5"), ""},
        {"four costed instructions",
         one_arm("    v4 int = bxor v0, v1\n    v5 int = bor v4, v1\n    v6 int = band v5, v0\n"
                 "    v7 int = bxor v6, v1\n",
                 "v7"),
         ""},
        {"a checked sum of two values has no form", one_arm("    v4 int = add v0, v1 !s0\n", "v4"), ""},
        {"a checked product by 2,000,000",
         one_arm("    v4 int = const 2000000\n    v5 int = mul v0, v4 !s0\n", "v5"), ""},
        {"a checked addition of a constant beyond 2^40",
         one_arm("    v4 int = const 2000000000000\n    v5 int = add v0, v4 !s0\n", "v5"), ""},
        {"a float join",
         "fn f(v0 int, v1 int) float\n"
         "  b0(v0 int, v1 int):\n"
         "    v2 float = fconst 1.0\n"
         "    v3 bool = lt v0, v1\n"
         "    branch v3, b1(), b2(v2)\n"
         "  b1:\n"
         "    v4 float = fadd v2, v2\n"
         "    jump b2(v4)\n"
         "  b2(v9 float):\n"
         "    return v9\n",
         ""},
        {"a join without parameters",
         "fn f(v0 int, v1 int) int\n"
         "  b0(v0 int, v1 int):\n"
         "    v3 bool = lt v0, v1\n"
         "    branch v3, b1(), b2()\n"
         "  b1:\n"
         "    v4 int = add v0, v1\n"
         "    jump b2()\n"
         "  b2:\n"
         "    return v0\n",
         ""},
        {"targets with parameters are no arms, and their joins differ",
         "fn f(v0 int, v1 int) int\n"
         "  b0(v0 int, v1 int):\n"
         "    v3 bool = lt v0, v1\n"
         "    branch v3, b1(v0), b2(v1)\n"
         "  b1(v8 int):\n"
         "    return v8\n"
         "  b2(v9 int):\n"
         "    return v9\n",
         ""},
        {"a guard needed but switched off", one_arm("    v4 int = add v0, v2 !s0\n", "v4"), "selguard"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Starting from true means the expectation below passes through the value convert0 stores,
        // not through the initial one.
        bool converted = true;
        // A refusal has to leave the function exactly as it was, since the caller goes on using
        // it. The flag alone would miss an attempt that added values before giving up.
        EXPECT_EQ(convert0(r.in, &converted, r.off), r.in);
        EXPECT_FALSE(converted);
    }
}

TEST(IfConv, ArmLimitsAndSharedValues) {
    // Together with the row of four costed instructions in Refusals this pins the limit per arm:
    // three in one arm pass, four do not. The five costed instructions of both arms together are
    // still accepted.
    bool converted = false;
    // Three costed instructions in one arm and two in the other convert.
    const std::string three_two =
        "fn f(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v3 bool = lt v0, v1\n"
        "    branch v3, b1(), b2()\n"
        "  b1:\n"
        "    v4 int = bxor v0, v1\n"
        "    v5 int = bor v4, v1\n"
        "    v6 int = band v5, v0\n"
        "    jump b3(v6, v0)\n"
        "  b2:\n"
        "    v7 int = bor v0, v1\n"
        "    v8 int = band v7, v1\n"
        "    jump b3(v8, v0)\n"
        "  b3(v9 int, v10 int):\n"
        "    v11 int = add v9, v10\n"
        "    return v11\n";
    std::string out = convert0(three_two, &converted);
    // The number v18 checked next follows from the order of creation. The text uses numbers up to
    // v11, the five arm copies take v12 to v16, the repeated compare takes v17 and the select is
    // v18.
    EXPECT_TRUE(converted);
    // The second parameter gets v0 from both sides: no select for it.
    EXPECT_NE(out.find("jump b3(v18, v0)"), std::string::npos) << out;
    // A condition that is no compare is used as it is.
    const std::string bool_cond =
        "fn f(v0 bool, v1 int) int\n"
        "  b0(v0 bool, v1 int):\n"
        "    branch v0, b1(), b2(v1)\n"
        "  b1:\n"
        "    v2 int = bnot v1\n"
        "    jump b2(v2)\n"
        "  b2(v9 int):\n"
        "    return v9\n";
    out = convert0(bool_cond, &converted);
    // There is no compare to repeat in this function, so the select reads the parameter v0 itself,
    // and the first new number, v10, goes to the copied bnot.
    EXPECT_TRUE(converted);
    EXPECT_NE(out.find("select v0, v10, v1\n"), std::string::npos) << out;
}

TEST(IfConv, IndexRule) {
    // lo becomes mid + 1 or stays; mid is computed from lo, indexes the list
    // and the element read there decides the branch.
    const std::string search =
        "fn f(v0 List[int], v1 int, v2 int) int\n"
        "  b0(v0 List[int], v1 int, v2 int):\n"
        "    v3 int = const 0\n"
        "    jump b1(v3)\n"
        "  b1(v4 int):\n"
        "    v5 int = const 1\n"
        "    v6 int = add v4, v5\n"
        "    v7 int = get v0, v6\n"
        "    v8 bool = lt v7, v2\n"
        "    branch v8, b2(), b3(v4)\n"
        "  b2:\n"
        "    v9 int = add v6, v5\n"
        "    jump b3(v9)\n"
        "  b3(v10 int):\n"
        "    v11 bool = lt v10, v1\n"
        "    branch v11, b1(v10), b4()\n"
        "  b4:\n"
        "    return v10\n";
    // The branch to convert is in b1, which is also the loop head. A successful attempt rewrites
    // the function, so each call parses the text again and builds new tables.
    auto at1 = [&](const std::string& off) {
        Func g = read(search);
        IcTables t = ic_tables(g);
        return ic_convert_at(g, t, 1, true, OptSwitches::parse(off));
    };
    // By default the loop is refused: v9 becomes v10, returns to b1 as v4 and there feeds the
    // index v6. Turning a select into the next index would make each load wait for the previous
    // one, whereas a predicted branch lets it start early. "selchain" makes no difference here;
    // "selindex" switches this rule off, so listing it is what allows the conversion.
    EXPECT_FALSE(at1(""));
    EXPECT_FALSE(at1("selchain"));
    EXPECT_TRUE(at1("selindex"));
    // An index feeder whose value does not come back converts, unless
    // "selchain" is listed.
    const std::string no_loop =
        "fn f(v0 List[int], v1 int, v2 int) int\n"
        "  b0(v0 List[int], v1 int, v2 int):\n"
        "    v3 bool = lt v1, v2\n"
        "    branch v3, b1(), b2(v2)\n"
        "  b1:\n"
        "    v4 int = const 1\n"
        "    v5 int = add v1, v4\n"
        "    jump b2(v5)\n"
        "  b2(v6 int):\n"
        "    v7 int = get v0, v6\n"
        "    return v7\n";
    // Here the selected v6 is used as an index once and never flows back into the compare. That
    // passes by default. The two runs differ in the switch word alone, so the second refusal comes
    // from "selchain".
    bool converted = false;
    convert0(no_loop, &converted);
    EXPECT_TRUE(converted);
    convert0(no_loop, &converted, "selchain");
    EXPECT_FALSE(converted);
}

// Checks which values flow into the index operand of a get. The walk goes backwards from v7
// through the jump argument v6 to the select's operands v5, v4 and v2, and from the addition v4 to
// v3 and v2.
TEST(IfConv, IndexFeeders) {
    Func f = read(
        "fn f(v0 List[int], v1 int, v2 int, v9 int) int\n"
        "  b0(v0 List[int], v1 int, v2 int, v9 int):\n"
        "    v3 int = call g(v1)\n"
        "    v4 int = add v3, v2\n"
        "    v5 bool = lt v9, v9\n"
        "    v6 int = select v5, v4, v2\n"
        "    jump b1(v6)\n"
        "  b1(v7 int):\n"
        "    v8 int = get v0, v7\n"
        "    return v8\n");
    // The result has one flag per value number, so feeds[7] speaks of v7.
    std::vector<bool> feeds = ic_index_feeders(f, defs_of(f));
    // Through the parameter, the select (its condition too) and the
    // addition; not through the call or the compare.
    for (int64_t v : {7, 6, 5, 4, 3, 2}) EXPECT_TRUE(feeds[size_t(v)]) << v;
    // The list v0 is what is being indexed, not the index, and v8 is the element read. v1 is
    // hidden behind the call that produces v3, and v9 behind the compare that produces v5,
    // although v3 and v5 themselves are marked.
    for (int64_t v : {0, 1, 8, 9}) EXPECT_FALSE(feeds[size_t(v)]) << v;
}

// A guard {v, lo, hi} says that no checked instruction in the arm overflows as long as value v
// lies between lo and hi, both included. The cases cover single instructions, chains over one
// base, two bases, and arms for which no range can be given.
TEST(IfConv, GuardRanges) {
    struct Row {
        const char* what;
        std::string arm;
        bool ok;
        std::vector<IcGuard> guards;
    };
    const int64_t MAX = IC_MAX, MIN = IC_MIN;
    // For x * 3 + 5 the product allows MIN / 3 to MAX / 3, and the sum lowers the upper end to
    // (MAX - 5) / 3; at the lower end the product is the stricter one. A negative factor swaps the
    // ends: for x * -2 + 7 the smallest x is -((MAX - 7) / 2), where the result is exactly MAX,
    // and the largest is 2^62, where the product is exactly MIN. Negation loses just MIN, which
    // has no positive counterpart.
    const std::vector<Row> rows = {
        {"x * 3", "    v4 int = const 3\n    v5 int = mul v0, v4 !s0\n", true, {{0, MIN / 3, MAX / 3}}},
        {"x * 3 + 5",
         "    v4 int = const 3\n    v5 int = mul v0, v4 !s0\n    v6 int = const 5\n    v7 int = add v5, v6 !s1\n",
         true,
         {{0, MIN / 3, (MAX - 5) / 3}}},
        {"x * -2 + 7",
         "    v4 int = const -2\n    v5 int = mul v0, v4 !s0\n    v6 int = const 7\n    v7 int = add v5, v6 !s1\n",
         true,
         {{0, -((MAX - 7) / 2), -(MIN / 2)}}},
        {"-x", "    v4 int = neg v0 !s0\n", true, {{0, -MAX, MAX}}},
        {"x + 1", "    v4 int = add v0, v2 !s0\n", true, {{0, MIN, MAX - 1}}},
        {"constants only", "    v4 int = const 5\n    v5 int = add v4, v2 !s0\n", true, {}},
        {"an unchecked addition adds no guard", "    v4 int = add v0, v2\n", true, {}},
        {"two bases", "    v4 int = add v0, v2 !s0\n    v5 int = sub v1, v2 !s1\n", true,
         {{0, MIN, MAX - 1}, {1, MIN + 1, MAX}}},
        // The checked subtraction reads a sum that wraps for large x: its
        // own form is x, so the sum's range guards it.
        {"a checked instruction over unchecked arithmetic",
         "    v4 int = const 1000\n    v5 int = add v0, v4\n    v6 int = sub v5, v4 !s0\n", true,
         {{0, MIN, MAX - 1000}}},
        {"x + y", "    v4 int = add v0, v1 !s0\n", false, {}},
        {"a shift has no form", "    v4 int = shl v0, v2\n    v5 int = add v4, v2 !s0\n", false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The arm passes v1 to the join in all rows, so the same wrapper fits whatever the arm
        // defines. That works because guards are collected from the checked instructions in the
        // arm, whether or not their results leave it.
        Func f = read(one_arm(r.arm, "v1"));
        auto defs = defs_of(f);
        // The last two arguments select block 0 and its target 0, the true edge. The assertion on
        // arm.block stops the test if no arm was recognised, since the guards would then say
        // nothing about the row.
        IcArm arm = ic_arm_of(f, ic_tables(f).preds, 0, 0);
        ASSERT_EQ(arm.block, 1);
        std::vector<IcGuard> guards;
        EXPECT_EQ(ic_arm_guards(f, defs, arm, guards), r.ok);
        // When no range can be given the conversion is refused, so whatever the list holds at that
        // point has no meaning and is not compared.
        if (!r.ok) continue;
        // This has to be an assertion: the loop below indexes both vectors by the same k, and a
        // shorter expected list would be read past its end.
        ASSERT_EQ(guards.size(), r.guards.size());
        for (size_t k = 0; k < guards.size(); ++k) {
            EXPECT_EQ(guards[k].v, r.guards[k].v);
            EXPECT_EQ(guards[k].lo, r.guards[k].lo);
            EXPECT_EQ(guards[k].hi, r.guards[k].hi);
        }
    }
    // x + 1 in one arm and x - 1 in the other merge into one guard.
    Func f = read(two_arms("    v4 int = add v0, v2 !s0\n", "v4", "    v5 int = sub v0, v2 !s1\n", "v5"));
    IcTables t = ic_tables(f);
    std::vector<IcGuard> guards;
    // Both calls share one list, and the second narrows what the first put there. x + 1 gives MIN
    // to MAX - 1, x - 1 gives MIN + 1 to MAX, and the overlap is MIN + 1 to MAX - 1. MIN + 1 is
    // the same number as -MAX, which is how the expectation is written.
    EXPECT_TRUE(ic_arm_guards(f, t.defs, ic_arm_of(f, t.preds, 0, 0), guards));
    EXPECT_TRUE(ic_arm_guards(f, t.defs, ic_arm_of(f, t.preds, 0, 1), guards));
    ASSERT_EQ(guards.size(), 1u);
    EXPECT_EQ(guards[0].lo, -IC_MAX);
    EXPECT_EQ(guards[0].hi, IC_MAX - 1);
    // Both bounds are tested, then the fast block runs.
    Func g = f;
    // The tables were built from f, but g is an unmodified copy with the same numbering, so they
    // fit it too.
    EXPECT_TRUE(ic_convert_at(g, t, 0, true, {}));
    EXPECT_EQ(verify(g), std::vector<std::string>{});
    EXPECT_EQ(g.blocks[0].term.targets[1], 4);  // the slow block
    // Two bounds need two tests, and one block can end in just one branch. b0 tests one bound and
    // b6 the other. A failure in either goes to the slow block b4, and passing both leads to the
    // fast block b5.
    EXPECT_EQ(g.blocks[6].term.targets, (Ids{5, 4}));
}

TEST(IfConv, ZeroBitsAndExactShifts) {
    // b0 tests (v0 band MASK) OP RIGHT; the true arm divides v0 by v4.
    auto func = [](const std::string& mask, const std::string& op, const std::string& right) {
        // The divisor is 8 in all texts, so it is the mask that decides whether the division can
        // become a shift. The compare is v6, the number the analysis below is asked about.
        return "fn f(v0 int, v1 int) int\n"
               "  b0(v0 int, v1 int):\n"
               "    v2 int = const " +
               mask + "\n    v3 int = band v0, v2\n    v5 int = const " + right + "\n    v6 bool = " + op +
               " v3, v5\n"
               "    branch v6, b1(), b2(v0)\n"
               "  b1:\n"
               "    v4 int = const 8\n"
               "    v7 int = div v0, v4\n"
               "    jump b2(v7)\n"
               "  b2(v9 int):\n"
               "    return v9\n";
    };
    struct Row {
        const char* what;
        std::string mask, op, right;
        int64_t side;
        std::optional<int64_t> bits;
    };
    // If x band 7 is zero, the three low bits of x are zero, because 7 is 2^3 - 1. The fact holds
    // on the true side of eq and on the false side of ne. The mask 6 leaves bit 0 unknown, so it
    // is no run of low bits, and a compare against 1 says nothing about all of them being zero.
    // The mask 4611686018427387903 is 2^62 - 1 and yields 62.
    const std::vector<Row> rows = {
        {"x & 7 == 0, true side", "7", "eq", "0", 0, 3},
        {"x & 7 == 0, false side", "7", "eq", "0", 1, std::nullopt},
        {"x & 7 != 0, false side", "7", "ne", "0", 1, 3},
        {"x & 1", "1", "eq", "0", 0, 1},
        {"a mask of 6", "6", "eq", "0", 0, std::nullopt},
        {"a compare against 1", "7", "eq", "1", 0, std::nullopt},
        {"the largest mask below the int's", "4611686018427387903", "eq", "0", 0, 62},
        {"the mask 2^63 - 1 gives no pair", "9223372036854775807", "eq", "0", 0, std::nullopt},
        {"a negative mask", "-1", "eq", "0", 0, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Func f = read(func(r.mask, r.op, r.right));
        auto defs = defs_of(f);
        auto cmp = ic_cond_cmp(f, f, defs, 6);
        ASSERT_TRUE(cmp);
        auto bits = ic_zero_bits(f, defs, cmp, r.side);
        // Presence is compared first and must agree, because the code below dereferences both
        // optionals once it has skipped the rows without an answer.
        ASSERT_EQ(bits.has_value(), r.bits.has_value());
        if (!bits) continue;
        // The fact is about v0, the value before masking, not about the masked v3 that the compare
        // reads. The division in the arm divides v0.
        EXPECT_EQ(bits->x, 0);
        EXPECT_EQ(bits->bits, *r.bits);
    }
    {
        // A zero on the left of the compare gives no pair.
        Func f = read(
            "fn f(v0 int) bool\n"
            "  b0(v0 int):\n"
            "    v1 int = const 7\n    v2 int = band v0, v1\n    v3 int = const 0\n    v4 bool = eq v3, v2\n"
            "    return v4\n");
        auto defs = defs_of(f);
        // The mask and the zero are ones that would qualify in the usual order, so the swapped
        // operands alone cause the empty answer.
        EXPECT_FALSE(ic_zero_bits(f, defs, ic_cond_cmp(f, f, defs, 4), 0));
    }
    // Shift counts for divisors against 3 known zero bits.
    Func f = read(
        "fn f(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v2 int = const 8\n    v3 int = const 4\n    v4 int = const 16\n    v5 int = const 6\n"
        "    v6 int = const 1\n    v7 int = const -8\n    v8 int = const 0\n"
        "    return v0\n");
    auto defs = defs_of(f);
    // States that v0 has three low zero bits, so it is a multiple of 8.
    IcZeroBits three{0, 3};
    struct Div {
        int64_t x, d;
        std::optional<int64_t> k;
    };
    // The second field is the number of the divisor's value, not the divisor: 2 means v2, which
    // holds 8. A multiple of 8 divides without remainder by 8 and by 4, so the shifts are 3 and 2,
    // and with no remainder the rounding of negative numbers cannot differ. 16 would need a fourth
    // zero bit; 6, 1, -8 and 0 are not accepted, v1 is no constant, and in the last entry the
    // dividend is not the value the fact is about.
    for (const Div& d : std::vector<Div>{{0, 2, 3},
                                         {0, 3, 2},
                                         {0, 4, std::nullopt},
                                         {0, 5, std::nullopt},
                                         {0, 6, std::nullopt},
                                         {0, 7, std::nullopt},
                                         {0, 8, std::nullopt},
                                         {0, 1, std::nullopt},
                                         {1, 2, std::nullopt}}) {
        SCOPED_TRACE("v" + std::to_string(d.x) + " / v" + std::to_string(d.d));
        EXPECT_EQ(ic_exact_shift(f, defs, inst(20, Opcode::Div, {d.x, d.d}), three), d.k);
    }
    // With two known zero bits a division by 8 could leave a remainder, so no shift is offered.
    // The next check shows that a remainder instruction does not qualify even with enough zero
    // bits.
    EXPECT_FALSE(ic_exact_shift(f, defs, inst(20, Opcode::Div, {0, 2}), IcZeroBits{0, 2}));
    EXPECT_FALSE(ic_exact_shift(f, defs, inst(20, Opcode::Rem, {0, 2}), three));

    // In the conversion the arm's division becomes a shift, in the arm block
    // as well; under the mask 2^63 - 1 it stays a division.
    bool converted = false;
    std::string out = convert0(func("7", "eq", "0"), &converted);
    EXPECT_TRUE(converted);
    EXPECT_NE(out.find("    v7 int = shr v0, v11\n"), std::string::npos) << out;
    // The arm block stays in the function after the conversion, so finding no "div" anywhere shows
    // that both the copy and the original were rewritten.
    EXPECT_EQ(out.find("div"), std::string::npos) << out;
    out = convert0(func("7", "eq", "0"), &converted, "selexact");
    EXPECT_NE(out.find("div v0, v4"), std::string::npos) << out;
    EXPECT_EQ(out.find("shr"), std::string::npos) << out;
    out = convert0(func("9223372036854775807", "eq", "0"), &converted);
    // The conversion itself does not depend on the shift: a division by the constant 8 cannot
    // trap, so it may be copied as it is.
    EXPECT_TRUE(converted);
    EXPECT_EQ(out.find("shr"), std::string::npos) << out;
}

TEST(IfConv, PlusOne) {
    // Each value in the arm isolates one condition for folding an addition into a plus-one select.
    // v10 is the same sum as v4 but is computed in b0, and v7 is read twice by v8.
    Func f = read(
        "fn f(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v2 int = const 1\n"
        "    v3 bool = lt v0, v1\n"
        "    v10 int = add v0, v2\n"
        "    branch v3, b1(), b2(v10)\n"
        "  b1:\n"
        "    v4 int = add v0, v2\n"
        "    v5 int = add v2, v1\n"
        "    v6 int = add v0, v1\n"
        "    v7 int = add v5, v2\n"
        "    v8 int = add v7, v7\n"
        "    jump b2(v4)\n"
        "  b2(v9 int):\n"
        "    return v9\n");
    IcTables t = ic_tables(f);
    // The true edge leads to the arm b1. The false edge goes straight to the join, so the second
    // call yields an arm without instructions.
    IcArm arm = ic_arm_of(f, t.preds, 0, 0), empty = ic_arm_of(f, t.preds, 0, 1);
    // The answer identifies the operand that gets the one added. v4 is v0 + 1 and gives 0; v5 is 1
    // + v1 and gives 1, so the constant may stand on either side. A value with two readers has to
    // stay, since folding it into one select would not make it disappear.
    EXPECT_EQ(ic_plus_one(f, t.defs, arm, t.uses, 4), 0);
    EXPECT_EQ(ic_plus_one(f, t.defs, arm, t.uses, 5), 1);  // 1 + z
    EXPECT_EQ(ic_plus_one(f, t.defs, arm, t.uses, 6), std::nullopt);  // no constant 1
    EXPECT_EQ(ic_plus_one(f, t.defs, arm, t.uses, 7), std::nullopt);  // read twice
    EXPECT_EQ(ic_plus_one(f, t.defs, arm, t.uses, 10), std::nullopt);  // outside the arm
    EXPECT_EQ(ic_plus_one(f, t.defs, empty, t.uses, 10), std::nullopt);
}

TEST(IfConv, ConditionalSums) {
    // A counter increased by 1 when v3 holds: the add keeps its site.
    const std::string counter =
        "fn f(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v3 bool = lt v0, v1\n"
        "    branch v3, b1(), b2(v0)\n"
        "  b1:\n"
        "    v4 int = const 1\n"
        "    v5 int = add v0, v4 !s7\n"
        "    jump b2(v5)\n"
        "  b2(v9 int):\n"
        "    return v9\n";
    // The branch around an addition becomes an unconditional addition of either the step or zero.
    // For v0 = 3 and v1 = 5 the select yields 0 + 1 and the sum is 4; for v0 = 5 and v1 = 3 it
    // yields 0 and the sum stays 5. Adding zero cannot overflow, so keeping the check at s7 traps
    // in exactly the cases in which the old arm did, and no guard is needed.
    EXPECT_EQ(whole(counter),
              "fn f(v0 int, v1 int) int\n"
              "  b0(v0 int, v1 int):\n"
              "    v10 int = const 0\n"
              "    v11 bool = lt v0, v1\n"
              "    v12 int = select v11, v10, v10 +2\n"
              "    v13 int = add v0, v12 !s7\n"
              "    return v13\n");
    // In the false arm the select adds to its false operand.
    const std::string in_false =
        "fn f(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v3 bool = lt v0, v1\n"
        "    branch v3, b2(v0), b1()\n"
        "  b1:\n"
        "    v4 int = const 1\n"
        "    v5 int = add v0, v4 !s7\n"
        "    jump b2(v5)\n"
        "  b2(v9 int):\n"
        "    return v9\n";
    // The mode is +1 here and +2 in the counter case: the first increases the operand chosen when
    // the condition is false, the second the one chosen when it is true.
    EXPECT_NE(whole(in_false).find("select v11, v10, v10 +1\n"), std::string::npos) << whole(in_false);
    // A step before the operand keeps its place, so an overflow message
    // names the operands in their order.
    const std::string step_first =
        "fn f(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v3 bool = lt v0, v1\n"
        "    branch v3, b1(), b2(v0)\n"
        "  b1:\n"
        "    v5 int = add v1, v0 !s7\n"
        "    jump b2(v5)\n"
        "  b2(v9 int):\n"
        "    return v9\n";
    EXPECT_EQ(whole(step_first),
              "fn f(v0 int, v1 int) int\n"
              "  b0(v0 int, v1 int):\n"
              "    v10 int = const 0\n"
              "    v11 bool = lt v0, v1\n"
              "    v12 int = select v11, v1, v10\n"
              "    v13 int = add v12, v0 !s7\n"
              "    return v13\n");
    // A total decreased by a constant 5 from the arm: a new constant.
    const std::string minus5 =
        "fn f(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v3 bool = lt v0, v1\n"
        "    branch v3, b1(), b2(v0)\n"
        "  b1:\n"
        "    v4 int = const 5\n"
        "    v5 int = sub v0, v4 !s2\n"
        "    jump b2(v5)\n"
        "  b2(v9 int):\n"
        "    return v9\n";
    // The arm's constant 5 is not available outside the arm, so b0 gets its own copy, v11, ahead
    // of the select. The subtraction keeps its operand order and its site: v0 = 20 with v1 = 30
    // gives 15, and v0 = 30 with v1 = 20 subtracts zero.
    EXPECT_EQ(whole(minus5),
              "fn f(v0 int, v1 int) int\n"
              "  b0(v0 int, v1 int):\n"
              "    v10 int = const 0\n"
              "    v11 int = const 5\n"
              "    v12 bool = lt v0, v1\n"
              "    v13 int = select v12, v11, v10\n"
              "    v14 int = sub v0, v13 !s2\n"
              "    return v14\n");
    // Refused: an unchecked add, a multiplication, an addition left over,
    // "selsum" listed. (Plain if-conversion is off here so that only the
    // sum converter is asked.)
    struct Row {
        const char* what;
        std::string arm;
        std::string off;
    };
    for (const Row& r : std::vector<Row>{
             {"unchecked", "    v5 int = add v0, v1\n", ""},
             {"mul", "    v5 int = mul v0, v1 !s0\n", ""},
             {"an addition no parameter takes", "    v5 int = add v0, v1 !s0\n    v6 int = add v0, v1 !s1\n", ""},
             {"switched off", "    v5 int = add v0, v1 !s0\n", "selsum"},
         }) {
        SCOPED_TRACE(r.what);
        // The false edge passes v0 unchanged and the arm passes v5, the shape that converts above.
        // In the third row v6 is a checked addition that no jump argument carries, so it would
        // have no select to go through.
        Func g = read("fn f(v0 int, v1 int) int\n  b0(v0 int, v1 int):\n    v3 bool = lt v0, v1\n"
                      "    branch v3, b1(), b2(v0)\n  b1:\n" +
                      r.arm + "    jump b2(v5)\n  b2(v9 int):\n    return v9\n");
        IcTables t = ic_tables(g);
        EXPECT_FALSE(ic_sum_at(g, t, 0, OptSwitches::parse(r.off)));
    }
}

TEST(IfConv, ConditionalStores) {
    // b0 stores to v0 +0; the true arm bumps the cell v0 +8, checked.
    const std::string in =
        "fn f(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    store v0, v1 +0\n"
        "    v2 int = const 0\n"
        "    v3 bool = lt v1, v2\n"
        "    branch v3, b1(), b2()\n"
        "  b1:\n"
        "    v4 int = load v0 +8\n"
        "    v5 int = const 1\n"
        "    v6 int = add v4, v5 !s0\n"
        "    store v0, v6 +8\n"
        "    jump b2()\n"
        "  b2:\n"
        "    return v1\n";
    Func g = read(in);
    IcTables t = ic_tables(g);
    // An assertion, because the comparison of the complete text below would add nothing but noise
    // if the conversion had been refused.
    ASSERT_TRUE(is_convert_at(g, t, 0, {}));
    EXPECT_EQ(verify(g), std::vector<std::string>{});
    // The sum v9 wraps, and v12 has its sign bit set exactly when it did. With 4 in the cell, 4
    // bxor 5 is 1, 1 bxor 5 is 4, and their band is 0, so b3 runs. With MAX in the cell the sum is
    // MIN, both bxor results are negative, and b4 repeats the branch so that the checked addition
    // in b1 can trap at s0. b3 stores in either case, writing back the old value v13 when the
    // condition is false.
    EXPECT_EQ(text_of(g),
              "fn f(v0 int, v1 int) int\n"
              "  b0(v0 int, v1 int):\n"
              "    store v0, v1 +0\n"
              "    v2 int = const 0\n"
              "    v3 bool = lt v1, v2\n"
              "    v7 int = load v0 +8\n"
              "    v8 int = const 1\n"
              "    v9 int = add v7, v8\n"
              "    v10 int = bxor v7, v9\n"
              "    v11 int = bxor v8, v9\n"
              "    v12 int = band v10, v11\n"
              "    v13 int = load v0 +8\n"
              "    v17 int = const 0\n"
              "    v18 bool = ge v12, v17\n"
              "    branch v18, b3(), b4()\n"
              "  b1:\n"
              "    v4 int = load v0 +8\n"
              "    v5 int = const 1\n"
              "    v6 int = add v4, v5 !s0\n"
              "    store v0, v6 +8\n"
              "    jump b2()\n"
              "  b2:\n"
              "    return v1\n"
              "  b3:\n"
              "    v14 bool = lt v1, v2\n"
              "    v15 int = select v14, v9, v13\n"
              "    store v0, v15 +8\n"
              "    jump b2()\n"
              "  b4:\n"
              "    v16 bool = lt v1, v2\n"
              "    branch v16, b1(), b2()\n");
    // Refused: no store in b0, a store to an address b0 never wrote,
    // "selstore" listed.
    auto refused = [](const std::string& text, const std::string& off) {
        // The text is parsed anew for each check, so an attempt cannot influence the next one.
        Func h = read(text);
        IcTables ht = ic_tables(h);
        return !is_convert_at(h, ht, 0, OptSwitches::parse(off));
    };
    EXPECT_TRUE(refused(in, "selstore"));
    // The edits work on copies, so `in` stays usable. The count 20 covers the whole store line:
    // four blanks, fifteen characters and the newline.
    std::string no_store = in;
    no_store.replace(no_store.find("    store v0, v1 +0\n"), 20, "");
    EXPECT_TRUE(refused(no_store, ""));
    std::string other = in;
    // The arm's cell is v0 +8 and b0 writes v0 +0, so what ties them together is the base v0, not
    // the cell. With v1 as the base that tie is gone and the unconditional load and store are no
    // longer justified.
    other.replace(other.find("store v0, v1 +0"), 15, "store v1, v0 +0");
    EXPECT_TRUE(refused(other, ""));
}

}  // namespace ifconv_cases

// Block preparation, loop analysis, preheader constants and image tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "codegen/cycle_polls.hpp"
#include "codegen/image_tables.hpp"
#include "codegen/prep.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/ir/text.hpp"
#include "mir/ir/verify.hpp"

using namespace zyl;
using namespace zyl::codegen;

namespace {

// Failures are recorded with EXPECT because the ASSERT macros return without a value and so can't
// be used in a function that returns one. A text that fails to parse gives an empty function and
// the test goes on, so tests that index into blocks depend on their text parsing.
mir::Func func(const std::string& text) {
    auto f = mir::read_func(text);
    EXPECT_TRUE(f.ok()) << f.error();
    return f.ok() ? *f : mir::Func{};
}

// Both arms are empty but for their jump, so the two sides differ in nothing but their place in
// the branch.
const std::string DIAMOND =
    "fn d(v0 bool) int\n"
    "  b0(v0 bool):\n"
    "    branch v0, b1(), b2()\n"
    "  b1:\n"
    "    jump b3()\n"
    "  b2:\n"
    "    jump b3()\n"
    "  b3:\n"
    "    v1 int = const 1\n"
    "    return v1";

}  // namespace

TEST(Prep, BlockOrder) {
    mir::Func f = func(DIAMOND);
    EXPECT_EQ(block_order(f), (mir::Ids{0, 1, 2, 3}));
    // Exchanging the branch targets while the blocks keep their numbers shows that the first
    // target is what comes next. The join b3 stays last in both orders, after both blocks that
    // jump to it.
    std::swap(f.blocks[0].term.targets[0], f.blocks[0].term.targets[1]);
    EXPECT_EQ(block_order(f), (mir::Ids{0, 2, 1, 3}));
}

// A guard's checked copy goes last; arms that differ, or that trap alike,
// stay where the order put them.
TEST(Prep, CheckedCopiesLast) {
    // Each arm defines its own v4 and hands it to the join as v5. The flag exchanges the targets
    // in the branch but not the bodies, so b1 holds the fast text and b2 the slow text in every
    // case.
    auto guarded = [](const std::string& fast, const std::string& slow, bool swapped) {
        return "fn g(v0 int) int\n"
               "  b0(v0 int):\n"
               "    v1 int = const 2\n"
               "    v2 int = const 1000\n"
               "    v3 bool = le v0, v2\n" +
               std::string(swapped ? "    branch v3, b2(), b1()\n" : "    branch v3, b1(), b2()\n") +
               "  b1:\n" + fast + "    jump b3(v4)\n" +
               "  b2:\n" + slow + "    jump b3(v4)\n" +
               "  b3(v5 int):\n"
               "    return v5";
    };
    const std::string plain = "    v4 int = mul v0, v1\n";
    const std::string checked = "    v4 int = mul v0, v1 !s1\n";
    const std::string other = "    v4 int = add v0, v1 !s1\n";
    // In the first three rows the arms match except for the !s1 mark, and the marked one moves
    // behind the join: b2 with plain and checked, b1 when the bodies trade places. The third row
    // keeps the bodies and swaps the branch, and the answer is still {0, 1, 3, 2}, so the mark
    // decides and not the target position.
    struct Case {
        std::string fast, slow;
        bool swapped;
        mir::Ids order;
    } cases[] = {
        {plain, checked, false, {0, 1, 3, 2}},
        {checked, plain, false, {0, 2, 3, 1}},
        {plain, checked, true, {0, 1, 3, 2}},
        {plain, other, false, {0, 1, 2, 3}},
        {checked, checked, false, {0, 1, 2, 3}},
        {plain, plain, false, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        mir::Func f = func(guarded(c.fast, c.slow, c.swapped));
        // The order is an in-out argument: the pass rearranges the list it is given. Each case
        // starts again from the plain order, so no row sees the result of the one before.
        mir::Ids order = {0, 1, 2, 3};
        checked_copies_last(f, order);
        EXPECT_EQ(order, c.order) << c.fast << c.slow << c.swapped;
    }
}

TEST(Prep, BlockOrderEqualityFalseSideNext) {
    // `x == k` outside loops: the false side follows; two plain values, or
    // a test inside a loop, keep the first target next.
    auto test = [](const std::string& cmp) {
        // v2 is the constant 91 while v0 and v1 are parameters, so the operands alone decide
        // whether the test compares with a constant. Both arms return, which leaves no join or
        // loop to influence the order.
        return "fn e(v0 int, v1 int) int\n"
               "  b0(v0 int, v1 int):\n"
               "    v2 int = const 91\n"
               "    v3 bool = " +
               cmp +
               "\n"
               "    branch v3, b1(), b2()\n"
               "  b1:\n"
               "    return v0\n"
               "  b2:\n"
               "    return v1";
    };
    struct Case {
        std::string cmp;
        bool eq_next;
        mir::Ids order;
    };
    // The constant may stand on either side of eq. The third row repeats the first with the switch
    // off, so b1 is next again. With ne the false side is the equal one, and the first target
    // stays next.
    for (const Case& c : std::vector<Case>{{"eq v0, v2", true, {0, 2, 1}},
                                           {"eq v2, v0", true, {0, 2, 1}},
                                           {"eq v0, v2", false, {0, 1, 2}},
                                           {"ne v0, v2", true, {0, 1, 2}},
                                           {"eq v0, v1", true, {0, 1, 2}}})
        EXPECT_EQ(block_order(func(test(c.cmp)), true, c.eq_next), c.order) << c.cmp;
    // Both b2 and b3 jump back to b1, so the test against 44 lies inside a cycle whichever way it
    // goes. Outside a loop the same eq would put b3 next. The two results are compared with each
    // other, so the test does not depend on the exact order chosen for the loop.
    mir::Func loop = func(
        "fn l(v0 int) int\n"
        "  b0(v0 int):\n"
        "    jump b1(v0)\n"
        "  b1(v1 int):\n"
        "    v2 int = const 44\n"
        "    v3 bool = eq v1, v2\n"
        "    branch v3, b2(), b3()\n"
        "  b2:\n"
        "    jump b1(v1)\n"
        "  b3:\n"
        "    jump b1(v1)");
    EXPECT_EQ(block_order(loop, true, true), block_order(loop, true, false));
}

TEST(Prep, SplitEdgesAndThreading) {
    // Two cases in one function: the branch passes v1 along its first edge, and its second edge
    // leads to b2, which does nothing but jump on to b3. The jump from b3 to b1 also carries an
    // argument, but a plain jump has a single successor and needs no block of its own.
    mir::Func f = func(
        "fn s(v0 bool, v1 int) int\n"
        "  b0(v0 bool, v1 int):\n"
        "    branch v0, b1(v1), b2()\n"
        "  b1(v2 int):\n"
        "    return v2\n"
        "  b2:\n"
        "    jump b3()\n"
        "  b3:\n"
        "    jump b1(v1)");
    mir::Func g = split_edges(f);
    // The four old blocks plus one new one. The bypassed b2 is still counted, so the existing
    // block numbers stay valid and the new block takes number 4 at the end.
    ASSERT_EQ(g.blocks.size(), 5u);
    // The argument edge goes through a new jump block; b2 is bypassed.
    EXPECT_EQ(g.blocks[0].term.targets, (mir::Ids{4, 3}));
    EXPECT_TRUE(g.blocks[0].term.args[0].empty());
    EXPECT_EQ(g.blocks[4].term.targets, (mir::Ids{1}));
    // This 1 is the value v1 being passed, while the 1 in the target list above is the block b1.
    // The argument has moved off the branch and onto the new block's jump.
    EXPECT_EQ(g.blocks[4].term.args[0], (mir::Ids{1}));
    // The pass works on a copy and leaves its input as it was.
    EXPECT_EQ(f.blocks.size(), 4u);

    // b1 and b2 each only jump to the other, so following the jumps never reaches a block that
    // does real work.
    mir::Func cyc = func(
        "fn c() int\n"
        "  b0:\n"
        "    jump b1()\n"
        "  b1:\n"
        "    jump b2()\n"
        "  b2:\n"
        "    jump b1()");
    thread_jumps(cyc);  // a cycle of forwarders ends by the step bound
    // The count shows that threading happens in place without removing blocks. Where the jumps end
    // up inside the cycle is left open, since any block of it is equivalent.
    EXPECT_EQ(cyc.blocks.size(), 3u);
}

TEST(Prep, SplitForCallsAfterDuplicatingReturns) {
    // v1 is read after the call in b1, while the road through b2 makes no call. Left alone, that
    // one call would force v1 into a place that survives calls for the whole function. Both roads
    // end in the return in b3, which reads v1 as well.
    mir::Func f = func(
        "fn s(v0 bool, v1 int) int\n"
        "  b0(v0 bool, v1 int):\n"
        "    branch v0, b1(), b2()\n"
        "  b1:\n"
        "    v2 int = call g(v1)\n"
        "    v3 int = add v2, v1\n"
        "    jump b3()\n"
        "  b2:\n"
        "    jump b3()\n"
        "  b3:\n"
        "    return v1");
    mir::Func g = split_for_calls(f);
    // This has to hold before the blocks are indexed below, and it also shows that the pass did
    // something.
    ASSERT_GT(g.blocks.size(), f.blocks.size());
    // v1 is copied at the top of b1 and the region reads the copy.
    const auto& b1 = g.blocks[1];
    // The block should now read: copy c from v1, call g(c), add v2 and c. Fewer than three
    // instructions would make the reads below run past the end, hence ASSERT.
    ASSERT_GE(b1.insts.size(), 3u);
    EXPECT_EQ(b1.insts[0].opcode, mir::Opcode::Copy);
    EXPECT_EQ(b1.insts[0].a, 1);
    int64_t c = b1.insts[0].dst;
    EXPECT_EQ(b1.insts[1].a, c);
    EXPECT_EQ(b1.insts[2].b, c);
    // The return was duplicated into the blocks that jumped to b3, so nothing leads there any
    // more. The block keeps its place, which keeps the numbers of the others, and its terminator
    // says that control does not arrive.
    EXPECT_EQ(g.blocks[3].term.kind, mir::TermKind::Unreachable);

    // Here v0 crosses the call on each trip round b1 and there is no road without the call, so the
    // function must come back equal.
    mir::Func loop_only = func(
        "fn l(v0 int) int\n"
        "  b0(v0 int):\n"
        "    jump b1()\n"
        "  b1:\n"
        "    v1 int = call g(v0)\n"
        "    jump b1()");
    EXPECT_EQ(split_for_calls(loop_only), loop_only);
}

TEST(Prep, HoldLoopValues) {
    // b2 calls; the call-free loop b3-b4 reads v1 (a parameter), v5 (made
    // before it) and v10 (its own): the first two are copied at the end of
    // its preheader b2, and the loop reads the copies.
    const std::string text =
        "fn h(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v9 int = const 0\n"
        "    jump b1()\n"
        "  b1:\n"
        "    jump b2()\n"
        "  b2:\n"
        "    v5 int = call g(v0)\n"
        "    jump b3(v9)\n"
        "  b3(v2 int):\n"
        "    v3 bool = lt v2, v5\n"
        "    branch v3, b4(), b5()\n"
        "  b4:\n"
        "    v10 int = add v2, v1\n"
        "    v4 int = add v10, v9\n"
        "    jump b3(v4)\n"
        "  b5:\n"
        "    return v2";
    mir::Func f = func(text);
    mir::Func g = hold_loop_values(f);
    // The call that makes v5 comes first and the two copies follow it. They can't go before it: v5
    // does not exist yet, and a copy of v1 made there would itself have to live across the call.
    // v5 precedes v1, which is also the order in which the loop reads them.
    const auto& pre = g.blocks[2].insts;
    ASSERT_EQ(pre.size(), 3u);
    EXPECT_EQ(pre[1].opcode, mir::Opcode::Copy);
    EXPECT_EQ(pre[1].a, 5);
    EXPECT_EQ(pre[2].opcode, mir::Opcode::Copy);
    EXPECT_EQ(pre[2].a, 1);
    // Operand b of the loop test was v5 and operand b of the sum in b4 was v1. Each must name its
    // own copy, so a mix-up of the two would show here.
    EXPECT_EQ(g.blocks[3].insts[0].b, pre[1].dst);
    EXPECT_EQ(g.blocks[4].insts[0].b, pre[2].dst);
    // A constant is rebuilt where it is read, the loop's own value stays.
    EXPECT_EQ(g.blocks[4].insts[1].a, 10);
    // v9 is the constant 0 from b0. It is read in the loop and is live across the call like v1,
    // yet it gets no copy.
    EXPECT_EQ(g.blocks[4].insts[1].b, 9);
    // verify returns the list of what it objects to, so an empty list means that the rewritten
    // function is still well formed, with each copy defined before its readers.
    EXPECT_TRUE(mir::verify(g).empty());

    // Without a call there is nothing a value crosses: nothing changes.
    mir::Func plain = func(text);
    // Replaces the call in b2 with v5 = v0 + v0. The result keeps the number 5, so the rest of the
    // text stays valid and the missing call is the one difference.
    plain.blocks[2].insts[0] = mir::packed(5, mir::Opcode::Add, {0, 0}, 0, 0.0, "", -1);
    EXPECT_EQ(hold_loop_values(plain), plain);
    // Nor when the loop calls.
    mir::Func calling = func(text);
    // Turns the sum in b4 into v10 = g(v2, v1). A copy made in the preheader would then cross this
    // call on each trip, just as the value itself does.
    calling.blocks[4].insts[0] = mir::packed(10, mir::Opcode::Call, {2, 1}, 0, 0.0, "g", -1);
    EXPECT_EQ(hold_loop_values(calling), calling);
}

// A value carried round a call-free loop and read after it across a call:
// with exits, the loop's sole exit copies it first and what follows reads
// the copy, so the value itself crosses no call.
TEST(Prep, HoldLoopExits) {
    // Two nested loops: b1 to b5 is the outer one and b3-b4 the inner one, which makes no call.
    // The inner loop leaves through b5, where v4 is passed to g and then read again after the
    // call.
    const std::string text =
        "fn e(v0 int) int\n"
        "  b0(v0 int):\n"
        "    v1 int = const 0\n"
        "    jump b1(v1)\n"
        "  b1(v2 int):\n"
        "    v3 bool = lt v2, v0\n"
        "    branch v3, b2(), b6()\n"
        "  b2:\n"
        "    jump b3(v2)\n"
        "  b3(v4 int):\n"
        "    v5 bool = lt v4, v0\n"
        "    branch v5, b4(), b5()\n"
        "  b4:\n"
        "    v6 int = add v4, v0\n"
        "    jump b3(v6)\n"
        "  b5:\n"
        "    v7 int = call g(v4)\n"
        "    v8 int = add v7, v4\n"
        "    jump b1(v8)\n"
        "  b6:\n"
        "    return v2";
    mir::Func f = func(text);
    // The empty list of wanted values sets no limit, since v4 is copied here without being named.
    // The last argument switches on the copies at loop exits.
    mir::Func g = hold_loop_values(f, {}, true);
    // Block b5 should now read: copy c from v4, call g(c), add v7 and c. The copy must come before
    // the call, or v4 would still be live across it.
    const auto& exit = g.blocks[5].insts;
    ASSERT_EQ(exit.size(), 3u);
    EXPECT_EQ(exit[0].opcode, mir::Opcode::Copy);
    EXPECT_EQ(exit[0].a, 4);
    EXPECT_EQ(exit[1].a, exit[0].dst);
    EXPECT_EQ(exit[2].b, exit[0].dst);
    // The loop itself still reads the value it carries.
    EXPECT_EQ(g.blocks[3].insts[0].a, 4);
    EXPECT_TRUE(mir::verify(g).empty());

    // Without exits, or with v4 not among the values asked for, the exit stays.
    EXPECT_EQ(hold_loop_values(f).blocks[5], f.blocks[5]);
    // One flag for each value of the function, indexed by value number. With v0 alone marked, v4
    // is not eligible and b5 keeps its two instructions.
    std::vector<bool> only(f.vals.size(), false);
    only[0] = true;
    EXPECT_EQ(hold_loop_values(f, only, true).blocks[5], f.blocks[5]);
    // A second way out of the loop: no block follows it alone.
    std::string second = text;
    // The 15 is the length of the text being replaced, four spaces included, so the needle and the
    // count must change together. If the needle were not found, replace would throw, because the
    // position would be past the end of the string. The new branch lets b4 leave for b6 while b3
    // still leaves for b5.
    second.replace(second.find("    jump b3(v6)"), 15, "    v9 bool = gt v6, v0\n    branch v9, b6(), b3(v6)");
    mir::Func two = func(second);
    ASSERT_TRUE(mir::verify(two).empty());
    EXPECT_EQ(hold_loop_values(two, {}, true).blocks[5], two.blocks[5]);
}

// A narrow store takes the unmasked value when the mask keeps every byte
// it stores; the mask and its copy go when the store was their only reader.
TEST(Prep, NarrowStores) {
    // The body makes the value to be stored from v2 and the mask v3, and store is the instruction
    // that uses it. The number after the star is the width in bytes.
    struct Case {
        std::string name, body, store;
        bool kept;  // the band stays
    };
    // The mask 4294967295 keeps the low four bytes, so it changes nothing in what a store of four
    // bytes or of one byte writes. In the last row the sum also reads v4: the store still takes v2
    // directly, but the mask has to stay for the other reader.
    std::vector<Case> cases = {
        {"u32 copy of the low half", "    v4 int = band v2, v3\n    v5 u32 = copy v4\n", "stx v0, v1, v5 *4", false},
        {"mask on the left", "    v4 int = band v3, v2\n    v5 u32 = copy v4\n", "stx v0, v1, v5 *4", false},
        {"byte of a wider mask", "    v4 int = band v2, v3\n    v5 int = copy v4\n", "stx v0, v1, v5 *1", false},
        {"mask read again", "    v4 int = band v2, v3\n    v5 int = add v4, v4\n", "stx v0, v1, v4 *4", true},
    };
    for (const Case& c : cases) {
        mir::Func f = func("fn n(v0 int, v1 int, v2 int) int\n"
                           "  b0(v0 int, v1 int, v2 int):\n"
                           "    v3 int = const 4294967295\n" +
                           c.body + "    " + c.store + "\n    return v2");
        mir::Func g = narrow_stores(f);
        // The return is the block's terminator and not one of its instructions, so the store is
        // the last entry even after the mask or the copy has gone.
        const mir::Inst& st = g.blocks[0].insts.back();
        EXPECT_EQ(st.opcode, mir::Opcode::Stx) << c.name;
        // Operand c of the store is the value written, and it must be v2, the value before
        // masking.
        EXPECT_EQ(st.c, 2) << c.name;
        bool band = false;
        for (const mir::Inst& i : g.blocks[0].insts) band = band || i.opcode == mir::Opcode::Band;
        EXPECT_EQ(band, c.kept) << c.name;
        EXPECT_TRUE(mir::verify(g).empty()) << c.name;
    }
    // Stores the mask does not cover, and full words, stay as they are.
    for (std::string store : {"stx v0, v1, v4 *8", "stx v0, v1, v6 *4"}) {
        // The eight-byte store also writes the upper half, which the mask clears. The mask 65535
        // keeps two bytes but the store writes four: with v2 = 0x12345 the masked value is 0x2345,
        // and storing v2 itself would write a different word. Returning v4 gives it another
        // reader, which by itself would not stop a store from being changed, as the last case
        // above shows.
        mir::Func f = func("fn n(v0 int, v1 int, v2 int) int\n"
                           "  b0(v0 int, v1 int, v2 int):\n"
                           "    v3 int = const 4294967295\n"
                           "    v4 int = band v2, v3\n"
                           "    v7 int = const 65535\n"
                           "    v6 int = band v2, v7\n"
                           "    " + store + "\n    return v4");
        EXPECT_EQ(narrow_stores(f), f) << store;
    }
}

TEST(Loops, FindLoopsAndHoldConsts) {
    // v2 is made in b0 and read twice in the loop body, so one held copy should serve both reads.
    // The int constant 1 in b2 lies inside the loop and must stay there.
    mir::Func f = func(
        "fn h(v0 int, v1 float) float\n"
        "  b0(v0 int, v1 float):\n"
        "    v2 float = fconst 1.5\n"
        "    v9 int = const 0\n"
        "    jump b1(v9, v1)\n"
        "  b1(v3 int, v4 float):\n"
        "    v5 bool = lt v3, v0\n"
        "    branch v5, b2(), b3()\n"
        "  b2:\n"
        "    v6 float = fmul v4, v2\n"
        "    v7 float = fadd v6, v2\n"
        "    v10 int = const 1\n"
        "    v8 int = add v3, v10\n"
        "    jump b1(v8, v7)\n"
        "  b3:\n"
        "    return v4");
    auto loops = mir::find_loops(f);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].header, 1);
    EXPECT_EQ(loops[0].blocks, (mir::Ids{1, 2}));
    EXPECT_EQ(loops[0].pre, 0);
    EXPECT_EQ(loops[0].latches, (mir::Ids{2}));
    // This is a count and not a block number: the way out leads from b1 to b3, and there is one of
    // it.
    EXPECT_EQ(loops[0].exits, 1);
    mir::Func g = mir::hold_consts(f);
    // b0 began with two constants. Holding adds a pair at its end, a fresh 1.5 and a copy of it,
    // which makes four instructions.
    ASSERT_EQ(g.blocks[0].insts.size(), 4u);
    EXPECT_EQ(g.blocks[0].insts[2].opcode, mir::Opcode::Fconst);
    EXPECT_EQ(g.blocks[0].insts[3].opcode, mir::Opcode::Copy);
    // The copy's result is what the loop must read, in the product as well as in the sum.
    int64_t h = g.blocks[0].insts[3].dst;
    EXPECT_EQ(g.blocks[2].insts[0].b, h);
    EXPECT_EQ(g.blocks[2].insts[1].b, h);
    // The rt. prefix alone changes the outcome: float constants in such a function are not held.
    // Int constants are, as the first case of the next test shows.
    f.name = "rt.h";
    EXPECT_EQ(mir::hold_consts(f), f);
}

// Int constants the target names wide are held as floats are, in the
// runtime's functions too, two at most per loop; a narrow one, a checked
// operation's and any in a loop that calls stay where they are.
TEST(Loops, HoldWideInts) {
    // Plays the part of the target: anything above 1000 is wide, except 4294967295 as an operand
    // of band. The answer depends on the operation as well as on the number, so the pass has to
    // ask for each use.
    auto wide = [](mir::Opcode op, int64_t k) { return k > 1000 && !(op == mir::Opcode::Band && k == 4294967295); };
    // The body must define v20, which the back edge passes on as the next v6. b0 holds five
    // constants and is the preheader, so whatever the pass adds comes after those five.
    auto loop = [](const std::string& name, const std::string& body) {
        return func("fn " + name + "(v0 int) int\n  b0(v0 int):\n    v1 int = const 5000\n    v2 int = const 6000\n"
                    "    v3 int = const 7000\n    v4 int = const 4294967295\n    v9 int = const 0\n    jump b1(v9, v9)\n"
                    "  b1(v5 int, v6 int):\n    v7 bool = lt v5, v0\n    branch v7, b2(), b3()\n  b2:\n" + body +
                    "    v10 int = const 1\n    v8 int = add v5, v10\n    jump b1(v8, v20)\n  b3:\n    return v6\n");
    };
    struct Case {
        std::string what, name, body;
        std::vector<int64_t> held;  // the constants made before the loop, in order
    } cases[] = {
        {"both reads of one constant, in the runtime too", "rt.f",
         "    v11 int = band v6, v1\n    v20 int = mul v11, v1\n", {5000}},
        {"two constants at most", "f",
         "    v11 int = add v6, v1\n    v12 int = bxor v11, v2\n    v20 int = sub v12, v3\n", {5000, 6000}},
        {"the target's narrow constants stay", "f",
         "    v11 int = band v6, v4\n    v20 int = add v11, v10\n", {}},
        {"a checked sum's constant stays", "f", "    v20 int = add v6, v1 !s0\n", {}},
        {"a loop that calls holds nothing", "f",
         "    v11 int = call g(v6)\n    v20 int = add v11, v1\n", {}},
    };
    for (const Case& c : cases) {
        mir::Func f = loop(c.name, c.body);
        mir::Func g = mir::hold_consts(f, wide);
        std::vector<int64_t> held;
        // Additions come in pairs, a constant and then its copy, behind the original instructions.
        // With five there to begin with, a single held constant sits at 5 and its copy at 6, and a
        // second pair at 7 and 8. An empty result means that the loop does not run at all.
        for (size_t k = f.blocks[0].insts.size(); k < g.blocks[0].insts.size(); k += 2) {
            const mir::Inst& made = g.blocks[0].insts[k];
            ASSERT_EQ(made.opcode, mir::Opcode::Const) << c.what;
            EXPECT_EQ(g.blocks[0].insts[k + 1].opcode, mir::Opcode::Copy) << c.what;
            held.push_back(made.imm);
        }
        EXPECT_EQ(held, c.held) << c.what;
        // The loop reads the copies, never the constants they copy.
        std::vector<int64_t> copies;
        // Starts one further on than the loop above, so it lands on the copy in each pair.
        for (size_t k = f.blocks[0].insts.size() + 1; k < g.blocks[0].insts.size(); k += 2)
            copies.push_back(g.blocks[0].insts[k].dst);
        int64_t reads = 0;
        for (const mir::Inst& i : g.blocks[2].insts)
            for (int64_t v : i.operands()) reads += std::count(copies.begin(), copies.end(), v);
        // The first row is picked out by the first letter of its description: it holds one
        // constant that is read twice. In the others each held constant is read once. A new
        // description starting with b would therefore be expected to show two reads.
        EXPECT_EQ(reads, c.what[0] == 'b' ? 2 : int64_t(c.held.size())) << c.what;
        EXPECT_EQ(mir::hold_consts(f), f) << c.what << ": no ints without a target's word";
    }
}

TEST(Image, StringsFloatsAndTables) {
    Image img = new_image();
    add_str(img, "d:s0", "");
    // An empty string still takes its eight-byte header.
    EXPECT_EQ(img.data.size(), 8u);
    add_str(img, "d:s1", "0123456789abcdef");
    add_str(img, "d:s1", "other");
    // The figures fit strings that start on multiples of 16: the second starts at 16, and its 8
    // bytes of header and 16 of text end at 40. Adding the same name again changes nothing, even
    // with a different text. The next string then starts at 48.
    EXPECT_EQ(img.data.size(), 40u);
    add_str(img, "d:s2", "é");
    EXPECT_EQ(*img.data_syms.find("d:s2"), 48);
    // One counts word: two bytes in the low half, one character in the high.
    EXPECT_EQ(img.data[48], 2);
    EXPECT_EQ(img.data[52], 1);
    // The text begins eight bytes after the symbol, and 0xC3 is the first of the two UTF-8 bytes
    // of the letter.
    EXPECT_EQ(img.data[56], 0xC3);
    // A float constant is named by its 64 bits read as a signed integer, which is why -2.0, with
    // the top bit set, gives a negative number.
    EXPECT_EQ(float_sym(1.0), "d:f4607182418800017408");
    EXPECT_EQ(float_sym(-2.0), "d:f-4611686018427387904");
    // Slots are numbered in the order of first request, and asking again for a known name returns
    // its old slot.
    EXPECT_EQ(import_slot(img, "dlopen"), 0);
    EXPECT_EQ(import_slot(img, "dlsym"), 1);
    EXPECT_EQ(import_slot(img, "dlopen"), 0);

    mir::Module m;
    m.path = "main.zyl";
    m.lines = {"x = a + b"};
    m.files = {"main.zyl", "lib/util.zyl"};
    // The last two numbers are the file index and the index of the enclosing site. This site lies
    // in files[1], lib/util.zyl, and its parent is sites[1], the call in main. The frame has file
    // 0 and no parent, written as -1, so the trace ends there.
    mir::Site inner{"type.arith.1", mir::SiteKind::Arith, "+", 1, 7, "util.add", 1, 1};
    mir::Site frame{"", mir::SiteKind::Call, "", 1, 3, "main", 0, -1};
    m.sites = {inner, frame};
    Image t = new_image();
    add_trap_texts(t, m, 0, "+");
    // Reads a text back out of the image: the low four bytes of the header, lowest byte first,
    // give the length in bytes, and the text starts after the full eight.
    auto text_of = [&](const std::string& sym) {
        int64_t at = *t.data_syms.find(sym);
        int64_t n = 0;
        for (int k = 0; k < 4; ++k) n |= int64_t(t.data[at + k]) << (8 * k);
        return std::string(t.data.begin() + at + 8, t.data.begin() + at + 8 + n);
    };
    EXPECT_EQ(text_of("d:h0"), "lib/util.zyl:1:7: trap[type.arith.1]: ");
    // The head of an `unreachable` site names no rule.
    m.sites.push_back(mir::Site{"std.unreachable", mir::SiteKind::Unreachable, "", 1, 3, "main", 0, -1});
    add_trap_texts(t, m, 2, "");
    EXPECT_EQ(text_of("d:h2"), "main.zyl:1:3: trap[");
    EXPECT_EQ(text_of("d:o+"), "+");
    std::string trace = text_of("d:t0");
    // Looks for the two frames as a part of the trace, so other lines may stand around them. The
    // trace leaves out the path for the main file and prints 1:3 alone, while the head of a trap
    // in that file does name it.
    EXPECT_NE(trace.find("  at lib/util.zyl:1:7 in util.add()\n  at 1:3 in main()\n"), std::string::npos) << trace;

    Image empty = new_image();
    // A single byte of code forces padding: the table must start at the next multiple of 8 and not
    // at 1. It takes 24 bytes here, which brings the code to 32.
    empty.code = {0x90};
    add_call_table(empty, m);
    EXPECT_EQ(*empty.funcs.find("trace.tab"), 8);
    EXPECT_EQ(empty.code.size(), 8u + 24u);
    EXPECT_EQ(empty.code[16], 8);
}

TEST(Loops, CountedLoops) {
    // The header test, the start and the step vary; the rest stays.
    auto loop = [](const std::string& test, const std::string& start, const std::string& step) {
        return "fn c(v0 int, v1 int) int\n"
               "  b0(v0 int, v1 int):\n"
               "    v2 int = const " + start + "\n"
               "    v3 int = const 1\n"
               "    jump b1(v2)\n"
               "  b1(v4 int):\n"
               "    v5 bool = " + test + "\n"
               "    branch v5, b2(), b3()\n"
               "  b2:\n"
               "    v6 int = add v4, " + step + "\n"
               "    jump b1(v6)\n"
               "  b3:\n"
               "    return v4";
    };
    struct Case {
        std::string name, text;
        bool counted;
        // The number of the value used as the step, or -1 when the step is the constant 1.
        int64_t step;
    };
    // The first two rows state the same test from both sides and must give the same description.
    // In the third row the 1 is the value v1, a parameter that the loop does not change, and not a
    // step of one. The last two rows each change one thing from the first, the start or the
    // comparison, and are refused.
    std::vector<Case> cases = {
        {"i < n by one", loop("lt v4, v0", "0", "v3"), true, -1},
        {"n > i", loop("gt v0, v4", "0", "v3"), true, -1},
        {"invariant step", loop("lt v4, v0", "0", "v1"), true, 1},
        {"negative start", loop("lt v4, v0", "-1", "v3"), false, 0},
        {"le is not counted", loop("le v4, v0", "0", "v3"), false, 0},
    };
    for (const Case& c : cases) {
        mir::Func f = func(c.text);
        auto defs = mir::defs_of(f);
        auto loops = mir::find_loops(f);
        ASSERT_EQ(loops.size(), 1u) << c.name;
        auto cl = mir::counted_one_exit(f, defs, loops[0]);
        ASSERT_EQ(cl.has_value(), c.counted) << c.name;
        // A refused loop has no description to look into.
        if (!cl) continue;
        // The fields mix two kinds of number. The counter v4, the limit v0 and the start v2 are
        // values, while the body b2 and the exit b3 are blocks.
        EXPECT_EQ(cl->p, 4) << c.name;
        EXPECT_EQ(cl->hi, 0) << c.name;
        EXPECT_EQ(cl->bound, 0) << c.name;
        EXPECT_EQ(cl->lo, 2) << c.name;
        EXPECT_EQ(cl->body, 2) << c.name;
        EXPECT_EQ(cl->exit, 3) << c.name;
        EXPECT_EQ(cl->step, c.step) << c.name;
    }
}

TEST(Prep, PollsOnCallsInsideACycle) {
    // Builds a function that calls each name in turn with its own parameter and ignores the
    // results, so the call graph is exactly the lists given below.
    auto fn = [](const std::string& name, const std::vector<std::string>& callees) {
        std::string t = "fn " + name + "(v0 int) int\n  b0(v0 int):\n";
        int64_t v = 1;
        for (const auto& c : callees) t += "    v" + std::to_string(v++) + " int = call " + c + "(v0)\n";
        return func(t + "    return v0");
    };
    mir::Module m;
    // a and b call each other, c calls itself, d only calls into the cycle,
    // and the runtime's own recursion is left alone.
    m.funcs = {fn("a", {"b", "c"}), fn("b", {"a"}), fn("c", {"c"}), fn("d", {"a"}), fn("rt.walk", {"rt.walk"})};
    // Marks the first call of a, the one to b, so that the place can be recognised on the poll put
    // in front of it.
    m.funcs[0].blocks[0].insts[0].imm = 77;
    EXPECT_TRUE(call_cycles(m).empty());  // no poll entry: lowered without the runtime
    m.funcs.push_back(func("fn rt.limits_poll() int\n  b0:\n    v0 int = const 0\n    return v0"));
    auto cycles = call_cycles(m);
    // The entries are a, b and c. Functions share a number when they can call each other: a and b
    // do, whereas c is reached from a but never leads back, so it has its own number.
    ASSERT_EQ(cycles.size(), 3u);
    EXPECT_EQ(cycles.at("a"), cycles.at("b"));
    EXPECT_NE(cycles.at("a"), cycles.at("c"));
    EXPECT_FALSE(cycles.count("d") || cycles.count("rt.walk"));

    auto names = [](const mir::Func& f) {
        std::vector<std::string> out;
        for (const auto& i : f.blocks[0].insts) out.push_back(i.name);
        return out;
    };
    mir::Func a = poll_cycles(m.funcs[0], cycles, false);
    // The poll goes before the call to b, which stays inside the cycle. The call to c leaves it
    // and gets none, since c polls on its own cycle.
    EXPECT_EQ(names(a), (std::vector<std::string>{"rt.limits_poll", "b", "c"}));
    EXPECT_EQ(a.blocks[0].insts[0].imm, 77);  // the poll reports the call's place
    EXPECT_EQ(names(poll_cycles(m.funcs[2], cycles, false)), (std::vector<std::string>{"rt.limits_poll", "c"}));
    // d calls into a cycle but is not on one, so it comes back unchanged.
    EXPECT_EQ(poll_cycles(m.funcs[3], cycles, false), m.funcs[3]);
}

TEST(Prep, CyclePollsLeaveOutCallsAPollPrecedes) {
    // e polls in its entry, which dominates the call; f polls on one road
    // to its call only.
    mir::Module m;
    // Both functions call themselves and so form a cycle each. In e the poll stands in b0, which
    // each road to the call passes. In f it stands in b1, and the branch can go from b0 straight
    // to the call in b2.
    m.funcs = {func("fn e(v0 int) int\n  b0(v0 int):\n    call rt.limits_poll()\n    v2 int = const 0\n"
                    "    v3 bool = eq v0, v2\n    branch v3, b1(), b2()\n  b1:\n    v4 int = call e(v0)\n"
                    "    return v4\n  b2:\n    return v0"),
               func("fn f(v0 int) int\n  b0(v0 int):\n    v2 int = const 0\n    v3 bool = eq v0, v2\n"
                    "    branch v3, b1(), b2()\n  b1:\n    call rt.limits_poll()\n    jump b2()\n  b2:\n"
                    "    v4 int = call f(v0)\n    return v4"),
               func("fn rt.limits_poll() unit\n  b0:\n    v0 unit = const 0\n    return v0")};
    auto cycles = call_cycles(m);
    ASSERT_EQ(cycles.size(), 2u);
    // Keeps the names of the calls alone, so the other instructions of the block don't matter to
    // the comparison.
    auto calls = [](const mir::Func& f, size_t b) {
        std::vector<std::string> out;
        for (const auto& i : f.blocks[b].insts)
            if (i.opcode == mir::Opcode::Call) out.push_back(i.name);
        return out;
    };
    EXPECT_EQ(calls(poll_cycles(m.funcs[0], cycles, true), 1), (std::vector<std::string>{"e"}));
    // With the flag off, earlier polls are not considered and the call gets its own poll in any
    // case.
    EXPECT_EQ(calls(poll_cycles(m.funcs[0], cycles, false), 1), (std::vector<std::string>{"rt.limits_poll", "e"}));
    // The road from b0 directly to b2 has no poll, so even with the flag on one is added before
    // the call.
    EXPECT_EQ(calls(poll_cycles(m.funcs[1], cycles, true), 2), (std::vector<std::string>{"rt.limits_poll", "f"}));
}

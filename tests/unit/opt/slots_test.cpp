// Where results and small records live: stack slots for records that stay
// in their function, caller slots for record results, caller cells for
// optional results, unboxed optional parameters, and lists reused by loops.
#include <cstdlib>
#include <string>
#include <vector>

#include "mir/opt/later.hpp"
#include "mir/opt/calls/optret.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/memory/reuse.hpp"
#include "mir/opt/calls/stack.hpp"
#include "opt_cases.hpp"

using namespace zyl::mir;

namespace {

// The header is added here, so the texts below start at their first fn. A text that does not parse
// records a failure and yields an empty module, because a fatal assertion cannot be used in a
// function that returns a value.
Module module(const std::string& text) {
    auto m = read_module("# MIR (unstable) of t.zyl\n\n" + text);
    EXPECT_TRUE(m.ok()) << m.error();
    return m.ok() ? *m : Module{};
}

// The pointer refers into m.funcs, so it must be looked up after a pass that may add functions, as
// optret_convert does, and not held across it.
const Func* named(const Module& m, const std::string& name) {
    for (const Func& f : m.funcs)
        if (f.name == name) return &f;
    return nullptr;
}

// Without a name every instruction of the opcode counts. With one the match is exact, so counting
// "half" leaves out "half$out" and counting "rt.map_find" leaves out "rt.map_find_lent".
int64_t count_ops(const Func& f, Opcode op, const std::string& name = "") {
    int64_t n = 0;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == op && (name.empty() || i.name == name)) ++n;
    return n;
}

// Comparing the whole list with an empty one, instead of testing for emptiness, makes a failure
// print what verify found.
void expect_verified(const Module& m) {
    for (const Func& f : m.funcs) EXPECT_EQ(verify(f), std::vector<std::string>{}) << f.name;
}

// A function that makes records of the given byte sizes and only writes
// and reads their first word; `tail` ends its block.
std::string records(const std::vector<int64_t>& sizes, const std::string& tail = "    return v1\n") {
    // v0 is the function's parameter and v1 the constant 4 that is passed to rt.obj_new. With an
    // empty tail the block is left open, and the caller must append text that ends it.
    std::string s = "fn f(v0 int) int\n  b0(v0 int):\n    v1 int = const 4\n";
    // Each size takes three ids: the size constant, the record and the loaded word. The first
    // record is therefore v11 and the second v14. Tails below use v20, which stays free for up to
    // three sizes.
    int64_t v = 10;
    for (int64_t bytes : sizes) {
        std::string c = "v" + std::to_string(v), r = "v" + std::to_string(v + 1), l = "v" + std::to_string(v + 2);
        s += "    " + c + " int = const " + std::to_string(bytes) + "\n";
        s += "    " + r + " Point = call rt.obj_new(" + c + ", v1)\n";
        s += "    store " + r + ", v0 +0\n";
        s += "    " + l + " int = load " + r + " +0\n";
        v += 3;
    }
    return s + tail;
}

// The inputs made by records() call only runtime entries, so there is no program function whose
// summary could matter.
BorrowSums no_sums() { return {}; }

}  // namespace

// The counts follow if a record costs its size plus the 8-byte header word. Three of 56 bytes take
// 3 * 64 = 192 bytes, which is 24 words. For 128, 64 and 48 the costs are 136, 72 and 56: the
// second would reach 208 and is passed over, but the third brings the total to exactly 192. A
// refusal thus does not end the search. A single 136-byte record would cost 144 and fit the
// budget, so it is turned away for its own size.
TEST(Stack, BudgetOfTwentyFourWords) {
    struct Row {
        const char* what;
        std::vector<int64_t> sizes;
        int64_t stacked;
    };
    for (const Row& r : std::vector<Row>{
             {"three of 56 bytes fill the budget, a fourth stays", {56, 56, 56, 56}, 3},
             {"128 then 64 then 48: the first and the third", {128, 64, 48}, 2},
             {"136 bytes never move", {136}, 0},
             {"a size not a multiple of 8 never moves", {12}, 0},
         }) {
        SCOPED_TRACE(r.what);
        auto f = read_func(records(r.sizes));
        ASSERT_TRUE(f.ok()) << f.error();
        // The return value must tell whether anything moved, so it is checked against the expected
        // count and not just for success.
        bool changed = stack_objects(*f, no_sums());
        EXPECT_EQ(changed, r.stacked > 0);
        EXPECT_EQ(count_ops(*f, Opcode::Salloc), r.stacked);
        // A record that does not move keeps its allocation call, so the two counts add up to the
        // number of sizes.
        EXPECT_EQ(count_ops(*f, Opcode::Call, "rt.obj_new"), int64_t(r.sizes.size()) - r.stacked);
        EXPECT_EQ(verify(*f), std::vector<std::string>{});
    }
}

// The block starts with the constants v1 and v10, so the replacement for the allocation call
// begins at index 2: a constant, the slot, and the store of that constant.
TEST(Stack, TheSlotFormCarriesTheHeapHeader) {
    auto f = read_func(records({16}));
    ASSERT_TRUE(f.ok());
    ASSERT_TRUE(stack_objects(*f, no_sums()));
    const std::vector<Inst>& is = f->blocks[0].insts;
    // The checks below index up to is[4], so a shorter block has to stop the test here.
    ASSERT_GE(is.size(), 5u);
    EXPECT_EQ(is[2].opcode, Opcode::Const);
    EXPECT_EQ(is[2].imm, 1048580);
    EXPECT_EQ(is[3].opcode, Opcode::Salloc);
    EXPECT_EQ(is[3].imm, 16);
    // Keeping id 11 means the store and load that follow still refer to the record without being
    // rewritten.
    EXPECT_EQ(is[3].dst, 11) << "the record keeps its value id";
    EXPECT_EQ(is[4].opcode, Opcode::Store);
    // The header sits in the word before the record's address, outside the 16 bytes that the
    // Salloc names. The record's own offsets, starting at +0, stay the same as on the heap.
    EXPECT_EQ(is[4].imm, -8);
    EXPECT_EQ(is[4].operands(), (Ids{11, is[2].dst}));
}

// One such use is enough, even if its result goes nowhere: the copied v20 and the block parameter
// v20 are not read afterwards, yet the record stays on the heap. A pass that moved it anyway could
// leave an address into a frame that has already ended, as in the returned row.
TEST(Stack, RecordsThatLeaveStayOnTheHeap) {
    const std::string head = records({16}, "");
    for (const auto& [what, tail] : std::vector<std::pair<const char*, std::string>>{
             {"returned", "    return v11\n"},
             {"stored into another object", "    store v0, v11 +8\n    return v1\n"},
             {"copied", "    v20 Point = copy v11\n    return v1\n"},
             {"passed to a runtime entry", "    v20 int = call rt.keep(v11)\n    return v1\n"},
             {"passed on to the next block", "    jump b1(v11)\n  b1(v20 Point):\n    return v1\n"},
         }) {
        SCOPED_TRACE(what);
        auto f = read_func(head + tail);
        ASSERT_TRUE(f.ok()) << f.error();
        EXPECT_FALSE(stack_objects(*f, no_sums()));
    }
}

// The first argument of lent_forms turns lending on for lookups, the second for stores and
// removals. With the second off, the row that looks a key up and then stores it must keep the
// record on the heap. The next test turns both on and expects the same tail to use the frame.
TEST(Stack, AKeyMadeForOneLookupIsLentToIt) {
    const std::string head = records({16}, "");
    struct Row {
        const char* what;
        std::string tail;
        bool lend, stacked;
    };
    // The key is the second argument of rt.map_find. A record in the first position is the map
    // itself and cannot be lent, so the third row stays on the heap even with lending on.
    for (const Row& r : std::vector<Row>{
             {"looked up", "    v20 int = call rt.map_find(v0, v11)\n    return v20\n", true, true},
             {"looked up, lending off", "    v20 int = call rt.map_find(v0, v11)\n    return v20\n", false, false},
             {"the map, not the key", "    v20 int = call rt.map_find(v11, v0)\n    return v20\n", true, false},
             {"looked up and then stored as a key",
              "    v20 int = call rt.map_find(v0, v11)\n    call rt.map_set(v0, v11, v1)\n    return v20\n", true, false},
         }) {
        SCOPED_TRACE(r.what);
        auto f = read_func(head + r.tail);
        ASSERT_TRUE(f.ok()) << f.error();
        EXPECT_EQ(stack_objects(*f, no_sums(), lent_forms(r.lend, false)), r.stacked);
        // The lookup of a key in the frame leaves its address in no memo.
        EXPECT_EQ(count_ops(*f, Opcode::Call, "rt.map_find_lent"), r.stacked ? 1 : 0);
        // Where the record stays on the heap the lookup must keep its plain name too: the call and
        // the place of the key change together or not at all.
        EXPECT_EQ(count_ops(*f, Opcode::Call, "rt.map_find"), r.stacked ? 0 : 1);
        EXPECT_EQ(verify(*f), std::vector<std::string>{});
    }
}

// The other key operations' forms: each takes the record from the frame
// (a store copies it only when the key goes in); any other use keeps it on
// the heap.
TEST(Stack, AKeyMadeForOneStoreOrRemovalIsLentToIt) {
    // The tails refer to the single record as v11.
    const std::string head = records({16}, "");
    struct Row {
        const char* what;
        std::string tail;
        bool stacked;
        // The calls expected once each after the pass. A key used twice, looked up and then
        // stored, needs both of its calls switched to their lent forms.
        std::vector<std::string> lent;
    };
    // The decision is made for the record as a whole. In the fifth row the map_set could take a
    // lent key, but the list keeps the address, so the record stays on the heap. In the last row
    // v11 is the third argument, the value, which the map holds on to.
    for (const Row& r : std::vector<Row>{
             {"looked up and then stored",
              "    v20 int = call rt.map_find(v0, v11)\n    call rt.map_set(v0, v11, v1)\n    return v20\n", true,
              {"rt.map_find_lent", "rt.map_set_lent"}},
             {"added to a set", "    v20 bool = call rt.map_add(v0, v11)\n    return v1\n", true, {"rt.map_add_lent"}},
             {"removed", "    v20 bool = call rt.map_remove(v0, v11)\n    return v1\n", true, {"rt.map_remove_lent"}},
             {"stored and kept in a list",
              "    call rt.map_set(v0, v11, v1)\n    call rt.list_push(v0, v11)\n    return v1\n", false, {}},
             {"the value, not the key", "    call rt.map_set(v0, v1, v11)\n    return v1\n", false, {}},
         }) {
        SCOPED_TRACE(r.what);
        auto f = read_func(head + r.tail);
        ASSERT_TRUE(f.ok()) << f.error();
        // With both kinds of lending on, whether a record moves depends only on how its tail uses
        // it.
        EXPECT_EQ(stack_objects(*f, no_sums(), lent_forms(true, true)), r.stacked);
        for (const std::string& name : r.lent)
            EXPECT_EQ(count_ops(*f, Opcode::Call, name), 1) << name;
        EXPECT_EQ(verify(*f), std::vector<std::string>{});
    }
}

// A summary holds one flag per parameter: true if the function only reads the record through it.
// `reads` passes its parameter on to itself, so its flag can come out true only if the recursive
// call is not taken as a reason to refuse. `writes` does not let its record out, but a store
// through the parameter is enough to make the flag false.
TEST(Stack, BorrowSummariesFollowCalls) {
    Module m = module(
        "fn reads(v0 Point, v1 int) int\n  b0(v0 Point, v1 int):\n    v2 int = load v0 +0\n"
        "    v3 int = call reads(v0, v2)\n    return v3\n\n"
        "fn writes(v0 Point) int\n  b0(v0 Point):\n    v1 int = const 1\n    store v0, v1 +0\n    return v1\n\n"
        "fn hands(v0 Point) int\n  b0(v0 Point):\n    v1 int = call reads(v0, v0)\n    return v1\n\n"
        "fn main() int\n  b0:\n    v0 int = const 16\n    v1 int = const 4\n"
        "    v2 Point = call rt.obj_new(v0, v1)\n    v3 int = call reads(v2, v0)\n"
        "    v4 Point = call rt.obj_new(v0, v1)\n    v5 int = call writes(v4)\n    return v3\n");
    // `hands` passes v0 twice to `reads`, once for each parameter. The first use would be a
    // borrow, the second is not, and a single such use decides the flag.
    BorrowSums sum = borrow_summaries(m);
    EXPECT_EQ(sum["reads"], (std::vector<bool>{true, false})) << "only loads and passes itself on";
    EXPECT_EQ(sum["writes"], (std::vector<bool>{false}));
    EXPECT_EQ(sum["hands"], (std::vector<bool>{false})) << "passed as reads' int parameter";
    // In main, v2 goes only to the borrowing parameter of `reads` and moves to the stack, while v4
    // goes to `writes` and stays. That gives one Salloc and one remaining rt.obj_new.
    stackify(m);
    const Func* main = named(m, "main");
    ASSERT_TRUE(main);
    EXPECT_EQ(count_ops(*main, Opcode::Salloc), 1);
    EXPECT_EQ(count_ops(*main, Opcode::Call, "rt.obj_new"), 1) << "the record `writes` stores into stays";
    expect_verified(m);
}

namespace {

// Returns a fresh 16-byte record with v0 in both words. Such a function can fill a slot its caller
// provides, because the record has no other use before the return. The text ends in a blank line
// so that further functions can be appended.
const char* const MAKE =
    "fn make(v0 int) Point\n  b0(v0 int):\n    v1 int = const 16\n    v2 int = const 4\n"
    "    v3 Point = call rt.obj_new(v1, v2)\n    store v3, v0 +0\n    store v3, v0 +8\n    return v3\n\n";

}  // namespace

// After the pass `make` takes the address of the result's storage as an extra last parameter, and
// each caller decides where that storage lives. The callee is the same for both calls in main:
// only the slot passed to it differs.
TEST(Sret, ResultsTravelThroughCallerSlots) {
    Module m = module(std::string(MAKE) +
                      "fn main() int\n  b0:\n    v0 int = const 3\n    v1 Point = call make(v0)\n"
                      "    v2 int = load v1 +0\n    v3 Point = call make(v2)\n    jump b1(v3)\n"
                      "  b1(v4 Point):\n    v5 int = load v4 +8\n    return v5\n");
    sret_convert(m);
    const Func* make = named(m, "make");
    const Func* main = named(m, "main");
    ASSERT_TRUE(make && main);
    // This has to be fatal, since params[1] is read on the next line.
    ASSERT_EQ(make->params.size(), 2u);
    EXPECT_EQ(make->names[size_t(make->params[1])], "out");
    // slot_params counts the parameters the pass added, so the original ones can still be told
    // apart: v0 remains, and source_params() holds.
    EXPECT_EQ(make->slot_params, 1);
    EXPECT_TRUE(make->source_params());
    EXPECT_EQ(count_ops(*make, Opcode::Call, "rt.obj_new"), 0);
    // The allocation turns into a copy of `out`, so the stores that build the record write
    // straight into the caller's slot.
    EXPECT_EQ(count_ops(*make, Opcode::Copy), 1);
    // The first result is only read: a stack slot. The second goes on to
    // the next block: a heap slot.
    EXPECT_EQ(count_ops(*main, Opcode::Salloc), 1);
    // v3 is passed to b1 as v4, so it gets heap storage, which main now allocates itself since
    // `make` no longer does.
    EXPECT_EQ(count_ops(*main, Opcode::Call, "rt.obj_new"), 1);
    for (const Block& b : main->blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name == "make") {
                // v0 and the slot. Both calls must pass it, whichever kind of storage it points
                // to, because there is only one `make`.
                EXPECT_EQ(i.argc(), 2);
            }
    expect_verified(m);
}

// A call through the address taken by fnaddr would pass only v0, so `make` may not gain a
// parameter. Even the direct call in main, whose result is only read, has to stay as it is.
TEST(Sret, AddressTakenAndMainKeepTheirSignatures) {
    Module m = module(std::string(MAKE) +
                      "fn main() int\n  b0:\n    v0 int = fnaddr make()\n    v1 int = const 3\n"
                      "    v2 Point = call make(v1)\n    v3 int = load v2 +0\n    return v3\n");
    // The pass rewrites the module in place, so the copy has to be taken first.
    Module before = m;
    sret_convert(m);
    EXPECT_EQ(m, before);

    // No address is taken here. The caller's rt. name alone has to keep `make` unchanged, although
    // the caller only reads the result.
    Module called = module(std::string(MAKE) +
                           "fn rt.helper(v0 int) int\n  b0(v0 int):\n    v1 Point = call make(v0)\n"
                           "    v2 int = load v1 +0\n    return v2\n");
    Module plain = called;
    sret_convert(called);
    EXPECT_EQ(called, plain) << "runtime code calls it without a slot";
}

// params has one entry after the pass, but that entry is the slot. Code that prints the signature
// has to ask source_params() and not test params for emptiness.
TEST(Sret, NoParametersStillPrintAsNone) {
    Module m = module(
        "fn origin() Point\n  b0:\n    v1 int = const 8\n    v2 int = const 4\n"
        "    v3 Point = call rt.obj_new(v1, v2)\n    store v3, v1 +0\n    return v3\n\n"
        "fn main() int\n  b0:\n    v0 Point = call origin()\n    v1 int = load v0 +0\n    return v1\n");
    sret_convert(m);
    const Func* origin = named(m, "origin");
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->params.size(), 1u);
    EXPECT_FALSE(origin->source_params()) << "its frame line still reads origin()";
}

namespace {

// `half` returns a fresh box or none; main's call of it reaches `tail`.
std::string optional_module(const std::string& tail) {
    // For 0 `half` returns none, written as the constant 0, and for anything else a box of v0. In
    // main v1 is the result and v2 the 0 that tails compare it with. Tails can use values from v3
    // and blocks from b1, and must end main's block.
    return "fn half(v0 int) int?\n  b0(v0 int):\n    v1 int = const 0\n    v2 bool = eq v0, v1\n"
           "    branch v2, b1(), b2()\n  b1:\n    v3 int? = const 0\n    return v3\n"
           "  b2:\n    v4 int? = call rt.box(v0)\n    return v4\n\n"
           "fn main() int\n  b0:\n    v0 int = const 4\n    v1 int? = call half(v0)\n    v2 int = const 0\n" +
           tail;
}

}  // namespace

// main compares v1 with none and unboxes it, so it needs the answer and the payload but not a box.
// The call goes to a clone, half$out, which takes a cell in main's frame: the box becomes one
// store64 into the cell, and main gains one Salloc for it.
TEST(Optret, CallersThatOnlyTestGetCells) {
    Module m = module(optional_module(
        "    v3 bool = ne v1, v2\n    branch v3, b1(), b2()\n  b1:\n    v4 int = call rt.unbox(v1)\n"
        "    return v4\n  b2:\n    return v2\n"));
    optret_convert(m, OptSwitches{});
    const Func* out = named(m, "half$out");
    const Func* main = named(m, "main");
    ASSERT_TRUE(out && main);
    EXPECT_EQ(out->slot_params, 1);
    EXPECT_EQ(count_ops(*out, Opcode::Call, "rt.box"), 0);
    EXPECT_EQ(count_ops(*out, Opcode::Prim, "store64"), 1);
    EXPECT_EQ(count_ops(*main, Opcode::Salloc), 1);
    EXPECT_EQ(count_ops(*main, Opcode::Call, "half$out"), 1);
    EXPECT_TRUE(named(m, "half")) << "the plain form stays";
    expect_verified(m);
}

// The pass has to follow the result through copies and block parameters: in the third and fourth
// rows v1 itself is not stored or returned, but v3 is. A cell in the frame cannot stand in for a
// box that outlives the call or is read by code expecting a box.
TEST(Optret, ResultsThatMayBeKeptCallThePlainForm) {
    for (const auto& [what, tail] : std::vector<std::pair<const char*, std::string>>{
             {"returned", "    return v1\n"},
             {"passed to a call", "    v3 int = call keep(v1)\n    return v3\n"},
             {"copied and stored", "    v3 int? = copy v1\n    store v0, v3 +0\n    return v2\n"},
             {"passed to a block that returns it", "    jump b1(v1)\n  b1(v3 int?):\n    return v3\n"},
         }) {
        SCOPED_TRACE(what);
        Module m = module(optional_module(tail));
        Module before = m;
        optret_convert(m, OptSwitches{});
        EXPECT_EQ(m, before) << "no call rewritten, so no clone added";
    }
}

TEST(Optret, InstrumentedProgramsAreLeftAlone) {
    // The result is only compared with none, which qualifies for a cell. The switch is then the
    // only thing that can keep the module unchanged.
    std::string text = optional_module("    v3 bool = eq v1, v2\n    return v2\n");
    OptSwitches instrumented;
    instrumented.instrument = "1";
    {
        Module m = module(text);
        Module before = m;
        optret_convert(m, instrumented);
        EXPECT_EQ(m, before);
    }
    Module m = module(text);
    optret_convert(m, OptSwitches{});
    EXPECT_TRUE(named(m, "half$out")) << "an empty value counts as unset";
}

// main makes 14 calls: the one from optional_module, whose v1 nothing reads here, and 13 whose
// results are tested. Twelve of those 13 get cells, which leaves 14 - 12 = 2 plain calls.
TEST(Optret, TwelveCellsAFunction) {
    std::string tail;
    for (int k = 0; k < 13; ++k) {
        // Results take the even ids from v10 and their tests the odd ones from v11, so the last
        // pair is v34 and v35 and none collides with v0 to v2.
        std::string r = "v" + std::to_string(10 + 2 * k), t = "v" + std::to_string(11 + 2 * k);
        tail += "    " + r + " int? = call half(v0)\n    " + t + " bool = eq " + r + ", v2\n";
    }
    Module m = module(optional_module(tail + "    return v2\n"));
    optret_convert(m, OptSwitches{});
    const Func* main = named(m, "main");
    ASSERT_TRUE(main);
    EXPECT_EQ(count_ops(*main, Opcode::Call, "half$out"), 12);
    EXPECT_EQ(count_ops(*main, Opcode::Call, "half"), 2) << "the first call and the thirteenth";
}

// The loop parameter v3 is fed none from b0 and a fresh box from b2, and is read only by a
// comparison with none and an unbox. It can therefore travel as two plain values, and the box made
// on each iteration is not needed.
TEST(Optphi, LoopCarriedOptionalsSplit) {
    Module m = module(
        "fn main() int\n  b0:\n    v0 int? = const 0\n    v1 int = const 0\n    v2 int = const 10\n"
        "    jump b1(v0, v1)\n"
        "  b1(v3 int?, v4 int):\n    v5 bool = lt v4, v2\n    branch v5, b2(), b3()\n"
        "  b2:\n    v6 int = const 1\n    v7 int = add v4, v6\n    v8 int? = call rt.box(v7)\n"
        "    jump b1(v8, v7)\n"
        "  b3:\n    v9 bool = eq v3, v0\n    branch v9, b4(), b5()\n"
        "  b4:\n    return v1\n  b5:\n    v10 int = call rt.unbox(v3)\n    return v10\n");
    // The conversion needs some function to clone before it splits.
    Func helper = *read_func("fn one() int?\n  b0:\n    v0 int = const 1\n    v1 int? = call rt.box(v0)\n"
                             "    return v1\n");
    m.funcs.push_back(helper);
    optret_convert(m, OptSwitches{});
    const Func* main = named(m, "main");
    ASSERT_TRUE(main);
    // The optional's two parts take its old position and the counter moves from index 1 to index
    // 2, so the arguments on both jumps into b1 must be widened in the same order.
    EXPECT_EQ(main->blocks[1].params.size(), 3u) << "has, payload and the counter";
    EXPECT_EQ(main->vals[size_t(main->blocks[1].params[0])], Ty::Bool());
    EXPECT_EQ(main->vals[size_t(main->blocks[1].params[1])], Ty::Int());
    EXPECT_EQ(count_ops(*main, Opcode::Call, "rt.box"), 0) << "the loop's box goes";
    // The comparison in b3 now uses the flag and the unbox in b5 the payload, so neither runtime
    // call is left in main.
    EXPECT_EQ(count_ops(*main, Opcode::Call, "rt.unbox"), 0);
    expect_verified(m);

    Module off = module(
        "fn main() int\n  b0:\n    v0 int? = const 0\n    jump b1(v0)\n  b1(v1 int?):\n    return v1\n");
    // The helper goes in again so that the conversion has a function to clone. Without it the
    // module could come out unchanged for that reason and not because v1 is returned.
    off.funcs.push_back(helper);
    Module before = off;
    optret_convert(off, OptSwitches{});
    EXPECT_EQ(off, before) << "a returned parameter stays boxed";
}

namespace {

// A loop of ten iterations whose body makes a list and does `use` with it.
std::string list_loop(const std::string& use) {
    // b0 is the preheader, b1 the header and b2 the body, which makes the list v4 and pushes the
    // counter onto it. `use` must stay within b2 and may define v5, since v6 and v7 are taken by
    // the increment that follows. Tests rely on the body being blocks[2] and on the list's id 4.
    return "fn main() int\n  b0:\n    v0 int = const 0\n    v1 int = const 10\n    jump b1(v0)\n"
           "  b1(v2 int):\n    v3 bool = lt v2, v1\n    branch v3, b2(), b3()\n"
           "  b2:\n    v4 List[int] = call rt.list_new(v0)\n    call rt.list_push(v4, v2)\n" +
           use +
           "    v6 int = const 1\n    v7 int = add v2, v6\n    jump b1(v7)\n"
           "  b3:\n    return v0\n";
}

}  // namespace

// len only reads the list and nothing holds it when the iteration ends, so one list can serve all
// iterations. The allocation moves in front of the loop, and the body sets the length back to
// zero, or the second iteration would push after the first one's element.
TEST(Reuse, FreshListsInLoopsAreReset) {
    Module m = module(list_loop("    v5 int = len v4\n"));
    reuse_lists(m);
    const Func* main = named(m, "main");
    ASSERT_TRUE(main);
    EXPECT_EQ(count_ops(*main, Opcode::Call, "rt.list_new"), 1);
    // back() on an empty vector is undefined, so this check must be fatal. The jump that ends b0
    // is the block's terminator and not part of insts, so the last instruction is the moved call.
    ASSERT_FALSE(main->blocks[0].insts.empty());
    EXPECT_EQ(main->blocks[0].insts.back().name, "rt.list_new") << "made once in the preheader";
    EXPECT_EQ(count_ops(*main, Opcode::Store), 1) << "the reset of its length";
    expect_verified(m);
}

// In these rows something may still hold v4 after its iteration. If its storage were reset and
// filled again, that holder would see the next iteration's elements.
TEST(Reuse, ListsThatLeaveAreMadeAfresh) {
    for (const auto& [what, use] : std::vector<std::pair<const char*, std::string>>{
             {"pushed as an element", "    v5 List[List[int]] = call rt.list_new(v0)\n"
                                      "    call rt.list_push(v5, v4)\n"},
             {"stored", "    store v0, v4 +0\n"},
             {"passed to a runtime entry that keeps it", "    v5 int = call rt.keep(v4)\n"},
             {"passed to a function that keeps it", "    v5 int = call keep(v4)\n"},
         }) {
        SCOPED_TRACE(what);
        // `keep` is added for all the rows so the module has the same shape, but only the last one
        // calls it. It stores its parameter, which is enough for its callers to treat the list as
        // kept.
        Module m = module(list_loop(use) +
                          "\nfn keep(v0 List[int]) int\n  b0(v0 List[int]):\n    store v0, v0 +0\n"
                          "    v1 int = const 0\n    return v1\n");
        reuse_lists(m);
        // The search is for the allocation that defines v4 in the body. A plain count would not
        // do, because the first row makes a second list there, v5.
        bool made = false;
        for (const Inst& i : named(m, "main")->blocks[2].insts)
            if (i.opcode == Opcode::Call && i.name == "rt.list_new" && i.dst == 4) made = true;
        EXPECT_TRUE(made);
    }
    // `reads` takes the length and passes the list to itself. The recursion must not count as
    // keeping it, so the list is reused and the reset of its length is the one store in main.
    Module m = module(list_loop("    v5 int = call reads(v4)\n") +
                      "\nfn reads(v0 List[int]) int\n  b0(v0 List[int]):\n    v1 int = len v0\n"
                      "    v2 int = call reads(v0)\n    return v1\n");
    reuse_lists(m);
    EXPECT_EQ(count_ops(*named(m, "main"), Opcode::Store), 1) << "a callee that only reads keeps nothing";
}

// Here the list made in one iteration is still alive in the next, carried by v9, so v4 cannot
// simply be moved out of the loop. But b2 does not read v9, so by the time v4 is made the old list
// is dead on that path and its storage can be taken over.
TEST(Reuse, CarriedListsReuseTheDeadOne) {
    Module m = module(
        "fn main() int\n  b0:\n    v0 int = const 0\n    v1 int = const 10\n"
        "    v8 List[int] = call rt.list_new(v0)\n    jump b1(v0, v8)\n"
        "  b1(v2 int, v9 List[int]):\n    v3 bool = lt v2, v1\n    branch v3, b2(), b3()\n"
        "  b2:\n    v4 List[int] = call rt.list_new(v0)\n    call rt.list_push(v4, v2)\n"
        "    v6 int = const 1\n    v7 int = add v2, v6\n    jump b1(v7, v4)\n"
        "  b3:\n    v10 int = len v9\n    return v10\n");
    reuse_lists(m);
    const Func* main = named(m, "main");
    ASSERT_TRUE(main);
    EXPECT_EQ(count_ops(*main, Opcode::Call, "rt.list_new"), 1) << "only the first list is made";
    // The new list keeps id 4 but becomes a copy of v8, so the push and the jump after it stay
    // valid.
    bool reused = false;
    for (const Inst& i : main->blocks[2].insts)
        if (i.opcode == Opcode::Copy && i.dst == 4 && i.arg(0) == 8) reused = true;
    EXPECT_TRUE(reused) << "the first dead member of the class, the list made before the loop, is reset";

    // The length of v9 is taken after v4 is made. In the second iteration v9 holds one element. If
    // v4 had taken over its storage and reset it, v5 would be 0 instead of 1.
    Module live = module(
        "fn main() int\n  b0:\n    v0 int = const 0\n    v1 int = const 10\n"
        "    v8 List[int] = call rt.list_new(v0)\n    jump b1(v0, v8)\n"
        "  b1(v2 int, v9 List[int]):\n    v3 bool = lt v2, v1\n    branch v3, b2(), b3()\n"
        "  b2:\n    v4 List[int] = call rt.list_new(v0)\n    v5 int = len v9\n    call rt.list_push(v4, v5)\n"
        "    v6 int = const 1\n    v7 int = add v2, v6\n    jump b1(v7, v4)\n"
        "  b3:\n    v10 int = len v9\n    return v10\n");
    Module before = live;
    reuse_lists(live);
    EXPECT_EQ(live, before) << "the previous list is still read after the new one is made";
}

// The slot passes through two calls: main makes it, pick hands it on to make, and make fills it.
// One Salloc in main replaces the allocations on both of pick's paths.
TEST(Sret, ResultsReturnedAsTheyAreFillTheCallersSlot) {
    // pick returns make's result unchanged on one path and its own record
    // on the other: both fill the slot pick's caller passes.
    Module m = module(std::string(MAKE) +
                      "fn pick(v0 int) Point\n  b0(v0 int):\n    branch v0, b1(), b2()\n"
                      "  b1:\n    v1 Point = call make(v0)\n    return v1\n"
                      "  b2:\n    v2 int = const 16\n    v3 int = const 4\n"
                      "    v4 Point = call rt.obj_new(v2, v3)\n    store v4, v0 +0\n    return v4\n\n"
                      "fn main() int\n  b0:\n    v0 int = const 3\n    v1 Point = call pick(v0)\n"
                      "    v2 int = load v1 +8\n    return v2\n");
    sret_convert(m);
    const Func* pick = named(m, "pick");
    const Func* main = named(m, "main");
    ASSERT_TRUE(pick && main);
    // The slot is appended after v0, so params[1] exists only if the conversion took place.
    ASSERT_EQ(pick->params.size(), 2u);
    int64_t out = pick->params[1];
    EXPECT_EQ(count_ops(*pick, Opcode::Call, "rt.obj_new"), 0) << "no heap slot for make's result";
    for (const Block& b : pick->blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name == "make") {
                ASSERT_EQ(i.argc(), 2);
                // The slot given to `make` need not be the parameter's own id, so the test looks
                // up how the argument is defined. It expects a copy instruction whose operand is
                // `out`, which shows that the caller's storage is used and not a new slot.
                auto d = defs_of(*pick).at(size_t(i.arg(1)));
                // A value such as a parameter is not defined by an instruction, and then there is
                // no index to use on the next line.
                ASSERT_GE(d.at, 0);
                const Inst& s = pick->blocks.at(size_t(d.block)).insts.at(size_t(d.at));
                EXPECT_EQ(s.opcode, Opcode::Copy);
                EXPECT_EQ(s.a, out);
            }
    EXPECT_EQ(count_ops(*main, Opcode::Salloc), 1);
    EXPECT_EQ(count_ops(*main, Opcode::Call, "rt.obj_new"), 0);
    expect_verified(m);
}

namespace {

// Copies a two-word record field by field into a new one. The calls to it are what share_copies
// may remove, letting the original stand in for the copy.
const char* const COPY_POINT =
    "fn copy.Point(v0 Point) Point\n  b0(v0 Point):\n    v1 int = const 16\n    v2 int = const 4\n"
    "    v3 Point = call rt.obj_new(v1, v2)\n    v4 int = load v0 +0\n    store v3, v4 +0\n"
    "    v5 int = load v0 +8\n    store v3, v5 +8\n    return v3\n\n";

// main copies its parameter's record, then runs `tail` and reads the copy.
int64_t copies_left(const std::string& tail, const std::string& more = "", const std::string& off = "") {
    // The tail runs between the copy and the read of it, which is where a change to the original
    // would make sharing visible. Tails must not define v1 or v2. Functions in `more` come before
    // main and are part of the module the pass examines.
    Module m = module(std::string(COPY_POINT) + more + "fn main(v0 Point) int\n  b0(v0 Point):\n" +
                      "    v1 Point = call copy.Point(v0)\n" + tail + "    v2 int = load v1 +0\n    return v2\n");
    // The result is 1 if the copy stays and 0 if the record is shared. -1 for a missing main
    // matches neither, so a lost function cannot pass as a shared copy.
    share_copies(m, OptSwitches::parse(off));
    expect_verified(m);
    const Func* main = named(m, "main");
    return main ? count_ops(*main, Opcode::Call, "copy.Point") : -1;
}

}  // namespace

// The rule covers the struct type and not just the copied record: in the third case the late store
// goes into v10, another Point, and the copy still stays. Stores that fill a fresh record before
// it is read do not count as changes, or copy.Point's own body would rule out the first case.
TEST(ShareCopies, OnlyRecordsNothingChanges) {
    EXPECT_EQ(copies_left(""), 0) << "no record of the struct changes: the copy is the record";
    EXPECT_EQ(copies_left("    v9 int = const 5\n    store v0, v9 +8\n"), 1) << "a field stored after it is built";
    EXPECT_EQ(copies_left("    v9 int = const 5\n    v10 Point = call rt.obj_new(v9, v9)\n    v11 int = load v10 +0\n"
                          "    store v10, v9 +0\n"),
              1)
        << "a store after the new record was read";
    // Here a Point is computed by arithmetic, so its address may point at a field inside some
    // object, and stores can no longer be matched to records.
    EXPECT_EQ(copies_left("    v9 int = const 8\n    v10 Point = add v9, v9\n"), 1) << "an address inside an object";
    EXPECT_EQ(copies_left("    v9 int = copy v0\n"), 1) << "the record as a plain word";
    EXPECT_EQ(copies_left("    call rt.keep(v0)\n"), 1) << "the record handed to the runtime";
    EXPECT_EQ(copies_left("    v9 int = const 1\n    v10 int = prim store64(v9, v9)\n"), 1) << "a raw store";
    EXPECT_EQ(copies_left("    v9 int = call look(v0)\n",
                          "fn look(v0 Point) int\n  b0(v0 Point):\n    v1 int = load v0 +8\n    return v1\n\n"),
              0)
        << "a program function that only reads it";
}

// These uses go beyond those in the test above: the record is held by a container or an optional,
// or raw stores occur whose target has to be traced. Each row runs twice, with the wider rules on
// and then off.
TEST(ShareCopies, StoredReadAndOptionalRecordsWithSharewide) {
    struct Row {
        const char* what;
        std::string tail;
        std::string more;
        int64_t left;
    };
    // The store's address is the map's own pointer plus 72, so it can be traced back to a map and
    // cannot change a Point. Nothing calls `keep`: its presence in the module is enough to be
    // examined.
    const std::string map_fn =
        "fn keep(v0 Map[str, Point], v1 str) unit\n  b0(v0 Map[str, Point], v1 str):\n"
        "    v2 int = copy v0\n    v3 int = const 72\n    v4 int = add v2, v3\n"
        "    prim store64(v4, v3)\n    return\n\n";
    // Aliases count as the record: the fifth row writes through v10, taken from the optional v9.
    // An element read from a list counts by its type, as the list in the element rows is new and
    // v0 is not put into it. The last row's address comes from memory, so unlike the map's own
    // words it could point anywhere.
    const std::vector<Row> rows = {
        {"a map's store of the record",
         "    v8 str = str #0\n    v9 Map[str, Point] = call rt.map_new(v8, v8, v8)\n"
         "    call rt.map_set(v9, v8, v0)\n",
         "", 0},
        {"a list's push of it",
         "    v8 int = const 0\n    v9 List[Point] = call rt.list_new(v8)\n    call rt.list_push(v9, v0)\n", "", 0},
        {"the map's key slot is no value slot",
         "    v8 str = str #0\n    v9 Map[str, Point] = call rt.map_new(v8, v8, v8)\n"
         "    call rt.map_set(v9, v0, v8)\n",
         "", 1},
        {"an optional of it, tested for none",
         "    v9 Point? = copy v0\n    v10 int = const 0\n    v11 bool = ne v9, v10\n", "", 0},
        {"an optional written through",
         "    v9 Point? = copy v0\n    v10 Point = copy v9\n    v11 int = const 3\n"
         "    store v10, v11 +0\n",
         "", 1},
        {"an element read",
         "    v8 int = const 0\n    v9 List[Point] = call rt.list_new(v8)\n    v10 int = const 0\n"
         "    v11 Point = get v9, v10\n    v12 int = load v11 +0\n",
         "", 0},
        {"an element read, then written",
         "    v8 int = const 0\n    v9 List[Point] = call rt.list_new(v8)\n    v10 int = const 0\n"
         "    v11 Point = get v9, v10\n    store v11, v10 +0\n",
         "", 1},
        {"a raw store into a map's own words", "", map_fn, 0},
        {"a raw store to an address read from memory",
         "    v9 int = const 8\n    v10 int = prim load64(v9)\n"
         "    prim store64(v10, v9)\n",
         "", 1},
    };
    // With sharewide off all the rows expect 1, including those that share with it on. That ties
    // the sharing to the wider rules and not to those of the previous test.
    for (const Row& r : rows) {
        EXPECT_EQ(copies_left(r.tail, r.more), r.left) << r.what;
        EXPECT_EQ(copies_left(r.tail, r.more, "sharewide"), 1) << r.what << ", sharewide off";
    }
}

namespace {

// make builds a Point; use reads one, builds a pair holding it and runs
// `tail` before returning the pair; main calls both.
const char* const FIELDS_MAKE =
    "fn make(v0 int) Point\n  b0(v0 int):\n    v1 int = const 16\n    v2 int = const 4\n"
    "    v3 Point = call rt.obj_new(v1, v2)\n    store v3, v0 +0\n    store v3, v0 +8\n    return v3\n\n";

// The signature `use` ends up with: its parameter count and the text of its return type. A missing
// function gives 0 parameters, which no row expects.
struct FieldShape {
    size_t params;
    std::string ret;
};

// `use` reads the first word of v0, adds v1 and returns the sum paired with v0 itself. The tail
// runs after the pair is built and may use values from v7. main reads the Point back out of the
// pair, so the record is needed on both sides of the call.
FieldShape use_after_fields(const std::string& tail, const std::string& more = "") {
    Module m = module(std::string(FIELDS_MAKE) + more +
                      "fn use(v0 Point, v1 int) (int, Point)\n  b0(v0 Point, v1 int):\n"
                      "    v2 int = load v0 +0\n    v3 int = add v2, v1\n    v4 int = const 16\n"
                      "    v5 int = const 4\n    v6 (int, Point) = call rt.obj_new(v4, v5)\n"
                      "    store v6, v3 +0\n    store v6, v0 +8\n" +
                      tail +
                      "    return v6\n\n"
                      "fn main() int\n  b0:\n    v0 int = const 3\n    v1 Point = call make(v0)\n"
                      "    v2 (int, Point) = call use(v1, v0)\n    v3 Point = load v2 +8\n    v4 int = load v3 +8\n"
                      "    return v4\n");
    // The pass works on the whole module, since a changed signature needs its call in main changed
    // with it. Verifying all functions afterwards catches a caller and callee left out of step
    // within either body.
    field_calls(m);
    expect_verified(m);
    const Func* use = named(m, "use");
    return use ? FieldShape{use->params.size(), use->ret.name()} : FieldShape{};
}

}  // namespace

// A Point has two words. Passed as fields, the parameters (Point, int) become three ints, and the
// result (int, Point) becomes (int, int, int). Two parameters and (int, Point) mean that nothing
// was converted.
TEST(FieldCalls, OnlyRecordsNothingChangesTravelAsFields) {
    struct Row {
        const char* what;
        std::string tail, more;
        size_t params;
        const char* ret;
    };
    // Parameter and result are decided separately. `keep` returns the record it is given, so `use`
    // must still have the record to pass and its parameter stays. The pair it returns can be
    // flattened all the same.
    const std::string keep_fn = "fn keep(v0 Point) Point\n  b0(v0 Point):\n    return v0\n\n";
    // `other` does not call `use`. Taking the address is enough, because a call through that value
    // would go by the old signature.
    const std::string taken = "fn other() int\n  b0:\n    v0 int = fnaddr use()\n    return v0\n\n";
    for (const Row& r : std::vector<Row>{
             {"read and returned in a pair: fields both ways", "", "", 3, "(int, int, int)"},
             {"a field stored after it is built", "    store v0, v1 +0\n", "", 2, "(int, Point)"},
             {"the record handed to the runtime", "    call rt.keep(v0)\n", "", 2, "(int, Point)"},
             {"handed to a function that returns it: the parameter stays", "    v7 Point = call keep(v0)\n", keep_fn,
              2, "(int, int, int)"},
             {"the pair handed on before it is returned", "    call rt.keep(v6)\n", "", 2, "(int, Point)"},
             {"the function's address is taken", "", taken, 2, "(int, Point)"},
         }) {
        SCOPED_TRACE(r.what);
        FieldShape s = use_after_fields(r.tail, r.more);
        EXPECT_EQ(s.params, r.params);
        EXPECT_EQ(s.ret, r.ret);
    }
}

// After the pass the call returns plain words, from which main builds the pair and the Point again
// for the loads that follow. That pays off only if scalar replacement can then remove both, which
// is what this test checks.
TEST(FieldCalls, CallersBuildTheRecordAgainForScalarReplacement) {
    Module m = module(std::string(FIELDS_MAKE) +
                      "fn use(v0 Point) (int, Point)\n  b0(v0 Point):\n    v1 int = load v0 +8\n"
                      "    v2 int = const 16\n    v3 int = const 4\n    v4 (int, Point) = call rt.obj_new(v2, v3)\n"
                      "    store v4, v1 +0\n    store v4, v0 +8\n    return v4\n\n"
                      "fn main() int\n  b0:\n    v0 int = const 3\n    v1 Point = call make(v0)\n"
                      "    v2 (int, Point) = call use(v1)\n    v3 Point = load v2 +8\n    v4 int = load v3 +0\n"
                      "    return v4\n");
    field_calls(m);
    // Changes the named function inside m, then counts the allocations that survive. -1 for an
    // unknown name differs from both expected counts.
    auto replaced = [&](const std::string& name) {
        for (Func& f : m.funcs)
            if (f.name == name) {
                // Scalar replacement is repeated until it reports no change. The pair holds the
                // Point, so the inner record can become replaceable only once the outer one is
                // gone.
                while (sroa_in(f)) {
                }
                return count_ops(f, Opcode::Call, "rt.obj_new");
            }
        return int64_t(-1);
    };
    // The pair and the record main builds from the call's words go.
    EXPECT_EQ(replaced("main"), 0);
    // The record `use` returns leaves the function, so its allocation must survive.
    EXPECT_EQ(replaced("use"), 1) << "only the flat pair it returns";
    // Runs after scalar replacement as well, so it checks the bodies of main and `use` as left by
    // both passes.
    expect_verified(m);
}

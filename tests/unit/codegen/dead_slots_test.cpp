// Where the back end clears a record's stack area once nothing that points
// into it is live: never while an alias (a call result, a block parameter)
// still reads it, never when its address got away, and only with a call
// ahead. The same for a reference left in a callee-saved register, and a
// spill slot that a call may find not yet written is cleared as the frame
// starts.
#include <gtest/gtest.h>

#include "codegen/dead_slots.hpp"
#include "codegen/prep.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/mir_read.hpp"
#include "x64/gen.hpp"

using namespace zyl;

namespace {

// The clears of the prepared function (of stack areas, or with `regs` of
// registers), each as "after call NAME", "after OP" or "start of bN".
std::vector<std::string> clears_of(const std::string& text, bool regs = false, bool data = true, bool addr = true) {
    auto r = mir::read_func(text);
    EXPECT_TRUE(r.ok()) << r.error();
    if (!r.ok()) return {};
    for (auto& blk : r->blocks)
        for (auto& i : blk.insts)
            if (i.opcode == mir::Opcode::Salloc) i.imm = 8;
    mir::Func f = codegen::split_for_calls(codegen::split_edges(mir::hold_consts(*r)));
    codegen::Alloc al = codegen::allocate(f, x64::target());
    auto cs = codegen::dead_clears(f, al, x64::target().callee_ints, codegen::ClearWays{data, addr, false, true});
    std::vector<std::string> out;
    for (size_t b = 0; b < cs.size(); ++b)
        for (const auto& c : cs[b]) {
            if (c.reg != regs) continue;
            EXPECT_TRUE(c.area != regs);
            EXPECT_EQ(c.words, 1);
            if (c.inst < 0) {
                out.push_back("start of b" + std::to_string(b));
                continue;
            }
            const mir::Inst& i = f.blocks[b].insts.at(size_t(c.inst));
            out.push_back(i.opcode == mir::Opcode::Call ? "after call " + i.name
                                                        : "after " + std::string(mir::op_text(i.opcode)));
        }
    return out;
}

const char* HEAD =
    "fn main(v0 bool) unit\n"
    "  b0(v0 bool):\n"
    "    v1 int = const 8\n"
    "    v2 Node = salloc \n"
    "    store v2, v1 +-8\n"
    "    v3 Node = call make(v1, v2)\n";

}  // namespace

TEST(DeadSlots, AreaClearedWhereItsLastAliasDies) {
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> want;
    };
    std::vector<Case> cases = {
        {"the result's last reader, a call ahead",
         "    v4 int = call check(v3)\n"
         "    call rt.out_int(v4)\n"
         "    return\n",
         {"after call check"}},
        {"a result nobody reads dies where it is made",
         "    call rt.out_int(v1)\n"
         "    return\n",
         {"after call make"}},
        {"no call ahead: the frame goes first",
         "    v4 int = call check(v3)\n"
         "    return\n",
         {}},
        {"an address stored away is never cleared",
         "    v4 int = call cell()\n"
         "    store v4, v3 +0\n"
         "    v5 int = call check(v3)\n"
         "    call rt.out_int(v5)\n"
         "    return\n",
         {}},
        {"a block parameter keeps the area until its own last use",
         "    jump b1(v3)\n"
         "  b1(v5 Node):\n"
         "    call rt.out_int(v1)\n"
         "    v6 int = call check(v5)\n"
         "    call rt.out_int(v6)\n"
         "    return\n",
         {"after call check"}},
        {"dead on one edge: cleared where that path starts",
         "    branch v0, b1(), b2()\n"
         "  b1:\n"
         "    v4 int = call check(v3)\n"
         "    call rt.out_int(v4)\n"
         "    return\n"
         "  b2:\n"
         "    call rt.out_int(v1)\n"
         "    return\n",
         {"after call check", "start of b2"}},
    };
    for (const Case& c : cases) {
        auto got = clears_of(std::string(HEAD) + c.body);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST(DeadSlots, ScalarCellsAreLeftAlone) {
    // An 8-byte cell of an optional int result holds no reference.
    auto got = clears_of(
        "fn main() unit\n"
        "  b0:\n"
        "    v1 int = salloc \n"
        "    v2 int? = call f$out(v1)\n"
        "    v3 int = prim load64(v1)\n"
        "    call rt.out_int(v3)\n"
        "    return\n");
    EXPECT_TRUE(got.empty());
}

TEST(DeadSlots, CalleeSavedRegisterClearedWhereItsReferenceDies) {
    // The reference lives across a call, so it takes a callee-saved
    // register; the next callee would store that register in its frame.
    const std::string head =
        "fn main(v0 bool) unit\n"
        "  b0(v0 bool):\n"
        "    v1 int = const 8\n"
        "    v2 Node = call make(v1)\n"
        "    call tick()\n";
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> want;
    };
    std::vector<Case> cases = {
        {"its last reader, a call ahead",
         "    v3 int = call check(v2)\n"
         "    call rt.out_int(v3)\n"
         "    return\n",
         {"after call check"}},
        {"no call ahead: the caller gets its register back",
         "    v3 int = call check(v2)\n"
         "    return\n",
         {}},
        {"dead on one edge: cleared where that path starts",
         "    branch v0, b1(), b2()\n"
         "  b1:\n"
         "    v3 int = call check(v2)\n"
         "    call rt.out_int(v3)\n"
         "    return\n"
         "  b2:\n"
         "    call rt.out_int(v1)\n"
         "    return\n",
         {"after call check", "start of b2"}},
    };
    for (const Case& c : cases) {
        auto got = clears_of(head + c.body, true);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.want) << c.what;
    }
    // An int in such a register points nowhere.
    auto ints = clears_of(
        "fn main() unit\n"
        "  b0:\n"
        "    v1 int = call count()\n"
        "    call tick()\n"
        "    v2 int = call check(v1)\n"
        "    call rt.out_int(v2)\n"
        "    return\n",
        true);
    EXPECT_TRUE(ints.empty());
}

TEST(DeadSlots, ListDataPointerClearedWhereItDies) {
    // A loop over a list keeps the list's data pointer, an int to the
    // lowering, in a callee-saved register; left there after the loop it
    // holds every element alive through what follows.
    const std::string text =
        "fn main() unit\n"
        "  b0:\n"
        "    v1 List[int] = call make()\n"
        "    v2 int = data v1\n"
        "    call tick()\n"
        "    v3 int = load v2 +0\n"
        "    call rt.out_int(v3)\n"
        "    return\n";
    EXPECT_EQ(clears_of(text, true), std::vector<std::string>{"after load"});
    EXPECT_TRUE(clears_of(text, true, false).empty());
}

TEST(DeadSlots, TextAddressClearedWhereItDies) {
    // A walk over a text's bytes keeps its base (the address and 8) in a
    // callee-saved register; left there it holds the text alive. One made
    // inside a loop is made again at every turn and is left alone.
    auto walk = [](bool in_loop) {
        std::string base = "    v2 int = prim str_addr(v1)\n"
                           "    v3 int = const 8\n"
                           "    v4 int = add v2, v3\n";
        return std::string("fn main(v0 bool) unit\n"
                           "  b0(v0 bool):\n"
                           "    v1 str = call make()\n") +
               (in_loop ? "" : base) + "    jump b1()\n  b1:\n" + (in_loop ? base : "") +
               "    call tick()\n"
               "    v5 int = load v4 +0\n"
               "    call rt.out_int(v5)\n"
               "    branch v0, b1(), b2()\n"
               "  b2:\n"
               "    call tick()\n"
               "    return\n";
    };
    auto got = clears_of(walk(false), true);
    EXPECT_NE(std::find(got.begin(), got.end(), "start of b2"), got.end()) << "the base past the loop";
    EXPECT_TRUE(clears_of(walk(false), true, true, false).empty());
    EXPECT_EQ(clears_of(walk(true), true), clears_of(walk(true), true, true, false));
}

TEST(DeadSlots, SlotUnwrittenAtACallClearedAtTheStart) {
    // Seven values live across a call, more than the callee-saved
    // registers, so some take spill slots. Made by calls one after another,
    // a later one's slot is still unwritten at the earlier calls and holds
    // what a returned callee left in that word: cleared at b0's start,
    // whatever its type. Made before the first call, each slot is written
    // first and nothing is cleared.
    auto entry_slots = [](bool by_calls, bool entry) {
        std::string text = "fn main(v0 int) unit\n  b0(v0 int):\n";
        for (int k = 1; k <= 7; ++k)
            text += "    v" + std::to_string(k) + " int = " +
                    (by_calls ? "call make()\n" : "add v0, v" + std::to_string(k - 1) + "\n");
        text += "    call tick()\n";
        for (int k = 1; k <= 7; ++k) text += "    call rt.out_int(v" + std::to_string(k) + ")\n";
        text += "    return\n";
        auto r = mir::read_func(text);
        EXPECT_TRUE(r.ok()) << r.error();
        if (!r.ok()) return -1;
        mir::Func f = codegen::split_for_calls(codegen::split_edges(mir::hold_consts(*r)));
        codegen::Alloc al = codegen::allocate(f, x64::target());
        auto cs = codegen::dead_clears(f, al, x64::target().callee_ints, codegen::ClearWays{true, true, entry, true});
        int n = 0;
        for (const auto& c : cs.at(0))
            if (c.inst < 0 && !c.reg && !c.area) {
                EXPECT_GE(c.slot, codegen::SLOT_BASE);
                n += 1;
            }
        return n;
    };
    EXPECT_GT(entry_slots(true, true), 0);
    EXPECT_EQ(entry_slots(true, false), 0);
    EXPECT_EQ(entry_slots(false, true), 0);
}

TEST(DeadSlots, ReferenceKeptAcrossALoopClearedWithItsHome) {
    // Twelve ints read at every turn of a loop take every register; the
    // reference, live across that loop but not read in it, waits in a home
    // slot while its register serves the loop and comes back for a second
    // loop that reads it. Where it dies, its register and the home are
    // cleared; with `holes` off the spill moves keep its register as it is.
    std::string text = "fn main(v0 int) unit\n  b0(v0 int):\n    v1 Node = call make()\n    call tick()\n"
                       "    v2 int = add v0, v0\n";
    for (int k = 3; k <= 13; ++k)
        text += "    v" + std::to_string(k) + " int = add v" + std::to_string(k - 1) + ", v0\n";
    text += "    jump b1()\n  b1:\n    v20 int = mul v2, v3\n";
    for (int k = 4; k <= 13; ++k)
        text += "    v" + std::to_string(17 + k) + " int = mul v" + std::to_string(16 + k) + ", v" + std::to_string(k) + "\n";
    text += "    v40 bool = lt v30, v0\n    branch v40, b1(), b2()\n  b2:\n    call tick()\n    jump b3()\n  b3:\n"
            "    v41 int = call check(v1)\n    v42 int = call check(v1)\n    v43 bool = lt v41, v42\n"
            "    branch v43, b3(), b4()\n  b4:\n    call tick()\n    return\n";
    auto r = mir::read_func(text);
    ASSERT_TRUE(r.ok()) << r.error();
    mir::Func f = codegen::split_for_calls(codegen::split_edges(mir::hold_consts(*r)));
    codegen::Alloc al = codegen::allocate(f, x64::target());
    int64_t home = -1;
    for (const codegen::SpillMove& m : al.spills)
        if (m.v == 1 && m.store) home = m.slot;
    ASSERT_GE(home, codegen::SLOT_BASE) << "the reference has a home across the loop";
    auto clears = [&](bool holes) {
        std::vector<std::string> out;
        auto cs = codegen::dead_clears(f, al, x64::target().callee_ints, codegen::ClearWays{true, true, false, holes});
        for (const auto& blk : cs)
            for (const auto& c : blk)
                if (c.v == 1) out.push_back(c.reg ? "register" : c.slot == home ? "home" : "slot");
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(clears(true), (std::vector<std::string>{"home", "register"}));
    EXPECT_TRUE(clears(false).empty());
}

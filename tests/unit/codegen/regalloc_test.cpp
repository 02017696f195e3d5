// The register allocator: its worked example, the interval rules, and the
// guarantees the back end relies on, checked against an independent
// liveness walk over every prepared function of the test programs.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "codegen/prep.hpp"
#include "codegen/regalloc.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/ir/verify.hpp"
#include "run_support.hpp"
#include "x64/gen.hpp"

namespace regalloc_cases {

using namespace zyl;
using namespace zyl::codegen;

namespace {

mir::Func func(const std::string& text) {
    auto f = mir::read_func(text);
    EXPECT_TRUE(f.ok()) << f.error();
    return f.ok() ? *f : mir::Func{};
}

mir::Func prepared(const mir::Func& f) { return split_for_calls(split_edges(mir::hold_consts(f))); }

bool has_reg(const std::vector<int64_t>& rs, int64_t r) { return std::find(rs.begin(), rs.end(), r) != rs.end(); }

}  // namespace

TEST(Regalloc, WorkedExample) {
    mir::Func f = func(
        "fn sum(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v2 int = add v0, v1\n"
        "    return v2");
    Alloc al = allocate(f, x64::target());
    EXPECT_EQ(al.loc, (std::vector<int64_t>{7, 6, 7}));
    EXPECT_EQ(al.slots, 0);
    EXPECT_TRUE(al.saved.empty());
    EXPECT_EQ(al.wrap, -1);
    EXPECT_TRUE(al.spills.empty());
}

TEST(Regalloc, IntervalRules) {
    Range r;
    add_range(r, 10, 14);
    add_range(r, 16, 20);
    EXPECT_EQ(r, (Range{10, 20}));
    add_range(r, 23, 25);
    EXPECT_EQ(r, (Range{10, 20, 23, 25}));
    EXPECT_TRUE(overlaps({3, 5}, {5, 9}));
    EXPECT_FALSE(overlaps({3, 5}, {6, 9}));
    EXPECT_FALSE(overlaps({1, 4, 20, 30}, {6, 18}));
    EXPECT_TRUE(spans({1, 10}, 2, 9));
    EXPECT_FALSE(spans({1, 5, 7, 10}, 2, 9));
    EXPECT_FALSE(live_across({3, 8}, {8}));
    EXPECT_TRUE(live_across({3, 8}, {5}));
    std::vector<int64_t> start{0, 1, -1}, end{12, 14, -1};
    EXPECT_TRUE(short_lived(start, end, 0, 12));
    EXPECT_FALSE(short_lived(start, end, 1, 14));
    EXPECT_FALSE(short_lived(start, end, 2, -1));
}

TEST(Regalloc, CallerSavedUsedAndStackAreas) {
    Alloc al;
    al.loc = {6, -2, 35, 6, 1003, -1};
    EXPECT_EQ(caller_saved_used(al, x64::target()), (std::vector<int64_t>{6, 35}));
    mir::Func f = func(
        "fn f() int\n"
        "  b0:\n"
        "    v0 int = salloc \n"
        "    v1 int = salloc \n"
        "    v2 int = add v0, v1\n"
        "    return v2");
    f.blocks[0].insts[0].imm = 40;
    f.blocks[0].insts[1].imm = 12;
    Alloc a2 = allocate(f, x64::target());
    // 40 bytes take five slots, 12 bytes two, each with a header slot:
    // sizes round up to whole slots.
    EXPECT_EQ(a2.sallocs.at(0), 1000);
    EXPECT_EQ(a2.sallocs.at(1), 1006);
    EXPECT_EQ(a2.slots, 9);
    EXPECT_EQ(salloc_slots(1), 2);
    EXPECT_EQ(salloc_slots(8), 2);
    EXPECT_EQ(salloc_slots(9), 3);
    EXPECT_EQ(salloc_slots(mir::SALLOC_MAX), mir::SALLOC_MAX / 8 + 1);
    EXPECT_EQ(salloc_slots(0), 0) << "a size the verifier refuses takes no slot";
    EXPECT_EQ(salloc_slots(mir::SALLOC_MAX + 1), 0);
}

TEST(Regalloc, InvariantsOnTestPrograms) {
    // Every function of the runtime and of a pressure program.
    std::string many = "fn f(v0 int) int\n  b0(v0 int):\n";
    int v = 1;
    std::vector<std::string> xs;
    for (int k = 0; k < 24; ++k) {
        std::string x = "v" + std::to_string(v++);
        many += "    " + x + " int = mul v0, v0 !s0\n";
        xs.push_back(x);
    }
    many += "    v" + std::to_string(v) + " int = call g(v0)\n";
    std::string acc = "v" + std::to_string(v++);
    std::string q = "v" + std::to_string(v++);
    many += "    " + q + " int = div " + acc + ", v0 !s0\n";
    acc = q;
    for (const auto& x : xs) {
        std::string s = "v" + std::to_string(v++);
        many += "    " + s + " int = add " + acc + ", " + x + "\n";
        acc = s;
    }
    many += "    return " + acc + "\n";
    mir::Module m = testing_codegen::read(many);
    ASSERT_FALSE(m.funcs.empty());
    Target t = x64::target();
    for (const auto& f : m.funcs) {
        mir::Func g = prepared(f);
        testing_codegen::check_allocation(g, allocate(g, t), t);
    }
}

TEST(Regalloc, CheckerCatchesSharedRegisters) {
    mir::Func f = func(
        "fn sum(v0 int, v1 int) int\n"
        "  b0(v0 int, v1 int):\n"
        "    v2 int = add v0, v1\n"
        "    return v2");
    Alloc al = allocate(f, x64::target());
    al.loc = {7, 7, 7};
    EXPECT_NONFATAL_FAILURE(testing_codegen::check_allocation(f, al, x64::target()), "share register 7");
}

TEST(Regalloc, BranchTestsTakeNoRegister) {
    // v3 is tested by its block's branch alone; v4 is read again by the
    // return of b1, so it needs a place of its own.
    mir::Func f = func(
        "fn f(v0 int, v1 int) bool\n"
        "  b0(v0 int, v1 int):\n"
        "    v3 bool = lt v0, v1\n"
        "    branch v3, b1(), b2()\n"
        "  b1:\n"
        "    v4 bool = eq v0, v1\n"
        "    branch v4, b2(), b3()\n"
        "  b2:\n"
        "    v5 bool = const 1\n"
        "    return v5\n"
        "  b3:\n"
        "    return v4");
    Target t = x64::target();
    Alloc al = allocate(f, t);
    EXPECT_EQ(al.loc.at(3), NOWHERE);
    EXPECT_NE(al.loc.at(4), NOWHERE);
    testing_codegen::check_allocation(f, al, t);
    t.fused_compares = false;
    EXPECT_NE(allocate(f, t).loc.at(3), NOWHERE);
}

TEST(Regalloc, LoopHolesInTheRetry) {
    // Twelve values pass through a loop that never reads them, while the
    // loop reads four others and carries two: the first attempt spills
    // inside the loop, the retry cuts holes around it for the passers-by.
    std::string text = "fn f(v0 int) int\n  b0(v0 int):\n";
    int v = 1;
    auto fresh = [&]() { return "v" + std::to_string(v++); };
    std::vector<std::string> xs, ys;
    for (int k = 0; k < 12; ++k) {
        xs.push_back(fresh());
        text += "    " + xs.back() + " int = mul v0, v0 !s0\n";
    }
    for (int k = 0; k < 4; ++k) {
        ys.push_back(fresh());
        text += "    " + ys.back() + " int = add v0, v0 !s0\n";
    }
    std::string zero = fresh(), one = fresh(), i = fresh(), acc = fresh(), c = fresh();
    text += "    " + zero + " int = const 0\n    " + one + " int = const 1\n";
    text += "    jump b1(" + zero + ", " + zero + ")\n";
    text += "  b1(" + i + " int, " + acc + " int):\n    " + c + " bool = lt " + i + ", v0\n";
    text += "    branch " + c + ", b2(), b3()\n  b2:\n";
    std::string a2 = acc;
    for (const auto& y : ys) {
        std::string s2 = fresh();
        text += "    " + s2 + " int = add " + a2 + ", " + y + " !s0\n";
        a2 = s2;
    }
    std::string n = fresh();
    text += "    " + n + " int = add " + i + ", " + one + "\n    jump b1(" + n + ", " + a2 + ")\n  b3:\n";
    std::string sum = acc;
    for (const auto& x : xs) {
        std::string s2 = fresh();
        text += "    " + s2 + " int = add " + sum + ", " + x + "\n";
        sum = s2;
    }
    text += "    return " + sum;
    mir::Func f = prepared(func(text));
    Target t = x64::target();
    // Taking callee-saved registers from the passers-by would keep the loop
    // free of stack slots in the first attempt already.
    t.evict_callee = false;
    // The loop's test takes a register, as the pressure here was counted.
    t.fused_compares = false;
    Alloc first = allocate_with(f, t, {});
    EXPECT_TRUE(first.spills.empty());
    ASSERT_FALSE(spilled_loops(f, first.loc).empty());
    Alloc al = allocate(f, t);
    ASSERT_FALSE(al.spills.empty());
    int stores = 0, loads = 0;
    for (const auto& s2 : al.spills) {
        EXPECT_GE(s2.slot, SLOT_BASE);
        EXPECT_LT(s2.reg, SLOT_BASE);
        if (s2.store) {
            EXPECT_EQ(s2.block, 0);
            stores += 1;
        } else {
            loads += 1;
        }
    }
    EXPECT_EQ(stores, loads);  // one exit block
    testing_codegen::check_allocation(f, al, t);
    // And the stores and reloads keep the values: 7 rounds of 4 * 14, then 12 * 49.
    mir::Module m = testing_codegen::read(
        "fn main() int\n  b0:\n    v0 int = const 7\n    v1 int = call f(v0)\n    v2 int = const 256\n"
        "    v3 int = rem v1, v2\n    v4 unit = call rt.exit(v3)\n    unreachable\n\n" + text + "\n");
    auto r = testing_codegen::build_and_run(m);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, (7 * 4 * 14 + 12 * 49) % 256);
}

// Both back ends read these counts: a value counts once per operand it
// fills (twice for fadd v6, v6), a terminator's arguments and condition
// count too, and only the rematerialised definitions are kept.
TEST(Regalloc, UseCountsAndRematerialisedDefinitions) {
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
        "    v7 float = fadd v6, v6\n"
        "    v10 int = const 1\n"
        "    v8 int = add v3, v10\n"
        "    jump b1(v8, v7)\n"
        "  b3:\n"
        "    return v4");
    ValueUses u = count_uses(f);
    //                                v0 v1 v2 v3 v4 v5 v6 v7 v8 v9 v10
    EXPECT_EQ(u.uses, (std::vector<int64_t>{1, 1, 1, 2, 2, 1, 2, 1, 1, 1, 1}));
    ASSERT_EQ(u.remat.size(), f.vals.size());
    for (size_t v = 0; v < f.vals.size(); v++) {
        bool kept = v == 2 || v == 9 || v == 10;
        EXPECT_EQ(u.remat[v].dst, kept ? int64_t(v) : -1) << "v" << v;
        EXPECT_EQ(u.remat[v].opcode == mir::Opcode::Invalid, !kept) << "v" << v;
    }
    EXPECT_EQ(u.remat[2].opcode, mir::Opcode::Fconst);
    EXPECT_EQ(u.remat[10].opcode, mir::Opcode::Const);
    EXPECT_EQ(u.remat[10].imm, 1);
}

TEST(Regalloc, CopiesShareTheirSourceRegister) {
    // Both live at once, holding the same bits: one register serves both.
    mir::Func f = func(
        "fn f(v0 int) int\n"
        "  b0(v0 int):\n"
        "    v1 int = copy v0\n"
        "    v2 int = add v0, v1\n"
        "    return v2");
    Target t = x64::target();
    Alloc al = allocate(f, t);
    EXPECT_EQ(al.loc[1], al.loc[0]);
    testing_codegen::check_allocation(f, al, t);
    t.share_copies = false;
    EXPECT_NE(allocate(f, t).loc[1], allocate(f, t).loc[0]);
}

TEST(Regalloc, HotValuesTakeCalleeSavedRegistersFromLightOnes) {
    // Five values cross a call and fill the callee-saved registers, each
    // read once afterwards; then eight values that cross no call are read
    // twice each while all thirteen live: one of the five must go to the
    // stack, not one of the eight.
    std::string text = "fn f(v0 int) int\n  b0(v0 int):\n";
    int v = 1;
    auto fresh = [&]() { return "v" + std::to_string(v++); };
    std::vector<std::string> xs, ws;
    for (int k = 0; k < 5; ++k) {
        xs.push_back(fresh());
        text += "    " + xs.back() + " int = add v0, v0\n";
    }
    std::string c = fresh();
    text += "    " + c + " int = call g(v0)\n";
    for (int k = 0; k < 7; ++k) {
        ws.push_back(fresh());
        text += "    " + ws.back() + " int = add " + c + ", " + c + "\n";
    }
    std::string acc = c;
    for (int round = 0; round < 2; ++round)
        for (const auto& w : ws) {
            std::string s2 = fresh();
            text += "    " + s2 + " int = add " + acc + ", " + w + "\n";
            acc = s2;
        }
    for (const auto& x : xs) {
        std::string s2 = fresh();
        text += "    " + s2 + " int = add " + acc + ", " + x + "\n";
        acc = s2;
    }
    text += "    return " + acc;
    mir::Func f = prepared(func(text));
    Target t = x64::target();
    auto slots_of = [&](const Alloc& al, const std::vector<std::string>& names) {
        int n = 0;
        for (const auto& s2 : names)
            if (al.loc.at(size_t(std::stoi(s2.substr(1)))) >= SLOT_BASE) n += 1;
        return n;
    };
    Alloc al = allocate(f, t);
    testing_codegen::check_allocation(f, al, t);
    int64_t in_slots = 0;
    for (int64_t l : al.loc) in_slots += l >= SLOT_BASE ? 1 : 0;
    EXPECT_EQ(slots_of(al, ws), 0);
    EXPECT_EQ(slots_of(al, xs), 1);
    EXPECT_EQ(in_slots, 1);
    t.evict_callee = false;
    EXPECT_EQ(slots_of(allocate(f, t), xs), 0) << "the five keep their registers; a read-twice value goes";
}

TEST(Regalloc, HintedCalleeSavedRegisters) {
    // Seven values fill the caller-saved registers; three more take
    // callee-saved ones. v11 = v9 + v8 ends both: it takes the register of
    // v9, its two-address operand, not the first free one (v8's), so no move
    // is needed; the counters of the loop after it and their steps keep
    // their registers, so the back edge moves nothing either.
    std::string text = "fn f(v0 int) int\n  b0(v0 int):\n";
    for (int k = 1; k <= 7; ++k) text += "    v" + std::to_string(k) + " int = add v0, v0\n";
    text += "    v8 int = add v0, v0\n    v9 int = add v0, v1\n    v11 int = add v9, v8\n    v10 int = add v0, v2\n"
            "    jump b1(v10, v11)\n"
            "  b1(v12 int, v13 int):\n    v14 bool = lt v12, v13\n    branch v14, b2(), b3()\n"
            "  b2:\n    v15 int = const 1\n    v16 int = add v12, v15\n    v17 int = sub v13, v15\n"
            "    jump b1(v16, v17)\n"
            "  b3:\n";
    std::string acc = "v12";
    for (int k = 0; k <= 7; ++k) {
        text += "    v" + std::to_string(20 + k) + " int = add " + acc + ", v" + std::to_string(k) + "\n";
        acc = "v" + std::to_string(20 + k);
    }
    text += "    return " + acc;
    mir::Func f = prepared(func(text));
    Target t = x64::target();
    Alloc al = allocate(f, t);
    testing_codegen::check_allocation(f, al, t);
    EXPECT_TRUE(has_reg(t.callee_ints, al.loc[9]) && has_reg(t.callee_ints, al.loc[8]));
    EXPECT_EQ(al.loc[11], al.loc[9]);
    EXPECT_EQ(al.loc[16], al.loc[12]);
    EXPECT_EQ(al.loc[17], al.loc[13]);
    t.hint_callee = false;
    Alloc off = allocate(f, t);
    EXPECT_NE(off.loc[11], off.loc[9]) << "the first free register is v8's";
}

}  // namespace regalloc_cases

/*
 * Tests the MIR verifier, the dominator tree and the loop finder on small functions. Verifier
 * cases are written as MIR text and parsed by read(); some then change instructions in memory, for
 * states that are set more directly there. The problems come back as a list that is compared
 * whole, so their number and order count as well as their wording. Dominators and loops depend on
 * control flow, so most of their cases come from graph(), which makes blocks without instructions
 * from lists of successors.
 */
#include <gtest/gtest.h>

#include "mir/ir/loops.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/ir/verify.hpp"

using namespace zyl::mir;

namespace {

// Reports a text that doesn't parse, with the reader's message, and gives back an empty function.
// ASSERT isn't possible here, as its early return works only in functions that return void.
Func read(const std::string& text) {
    auto f = read_func(text);
    EXPECT_TRUE(f.ok()) << f.error();
    return f.ok() ? *f : Func{};
}

// Blocks that jump to the given targets, or return where they have none.
Func graph(const std::vector<Ids>& succ) {
    Func f;
    for (const Ids& ts : succ) {
        Block b;
        // A block with several targets is a Jump too, which a real jump never is. The shape tests
        // rely on this: find_loops goes by the kind when it looks for a pre-header.
        b.term.kind = ts.empty() ? TermKind::Return : TermKind::Jump;
        b.term.targets = ts;
        // Keeps one argument list for each target, empty here since the blocks have no parameters.
        b.term.args.assign(ts.size(), Ids{});
        f.blocks.push_back(b);
    }
    return f;
}

}  // namespace

// Each case is a small function with one fault and the problems it gives.
TEST(MirVerify, Problems) {
    struct Case {
        const char* what;
        const char* text;
        // The full list in order. A problem is given for each operand, so `add v1, v1` before v1
        // is defined gives the same message twice.
        std::vector<std::string> want;
    };
    // Kinds are compared as register kinds, not as types. In "argument kinds" a char may go to an
    // int and an int? to a str?, which leaves the int passed to a float as the one problem. In
    // "operand kinds" the add on a *u8 passes for the same reason. In "doesn't dominate", b0 can
    // go straight to b2 and skip the definition in b1.
    const Case cases[] = {
        {"sound",
         "fn f(v0 int) int\n"
         "  b0(v0 int):\n"
         "    v1 int = add v0, v0\n"
         "    v2 bool = lt v0, v1\n"
         "    branch v2, b1(v1), b2()\n"
         "  b1(v3 int):\n"
         "    return v3\n"
         "  b2:\n"
         "    return v1\n",
         {}},
        {"defined twice",
         "fn f() unit\n"
         "  b0:\n"
         "    v0 int = const 1\n"
         "    v0 int = const 2\n"
         "    return\n",
         {"f: v0 is defined twice"}},
        {"entry parameters",
         "fn f(v1 int, v0 int) unit\n"
         "  b0(v0 int, v1 int):\n"
         "    return\n",
         {"f: the entry block's parameters aren't the function's"}},
        {"never defined",
         "fn f() int\n"
         "  b0:\n"
         "    return v3\n",
         {"f: b0 uses v3, which is never defined"}},
        {"before defining",
         "fn f() int\n"
         "  b0:\n"
         "    v0 int = add v1, v1\n"
         "    v1 int = const 1\n"
         "    return v1\n",
         {"f: b0 uses v1 before defining it", "f: b0 uses v1 before defining it"}},
        {"doesn't dominate",
         "fn f(v0 bool) int\n"
         "  b0(v0 bool):\n"
         "    branch v0, b1(), b2()\n"
         "  b1:\n"
         "    v1 int = const 1\n"
         "    jump b2()\n"
         "  b2:\n"
         "    return v1\n",
         {"f: v1 (defined in b1) doesn't dominate its use in b2"}},
        {"defined where the entry cannot reach",
         "fn f() int\n"
         "  b0:\n"
         "    return v1\n"
         "  b1:\n"
         "    v1 int = const 1\n"
         "    return v1\n",
         {"f: v1 (defined in b1) doesn't dominate its use in b0"}},
        {"use inside an unreachable block is not checked for dominance",
         "fn f(v0 bool) int\n"
         "  b0(v0 bool):\n"
         "    branch v0, b1(), b3()\n"
         "  b1:\n"
         "    v1 int = const 1\n"
         "    return v1\n"
         "  b2:\n"
         "    return v1\n"
         "  b3:\n"
         "    v2 int = const 2\n"
         "    return v2\n",
         {}},
        {"argument count",
         "fn f() unit\n"
         "  b0:\n"
         "    v0 int = const 1\n"
         "    jump b1(v0)\n"
         "  b1:\n"
         "    return\n",
         {"f: b0 passes 1 values to b1, which has 0 parameters"}},
        {"argument kinds",
         "fn f(v0 char, v1 int, v2 int?) unit\n"
         "  b0(v0 char, v1 int, v2 int?):\n"
         "    jump b1(v0, v1, v2)\n"
         "  b1(v3 int, v4 float, v5 str?):\n"
         "    return\n",
         {"f: b0 passes a int to b1's float"}},
        {"branches twice",
         "fn f(v0 bool) unit\n"
         "  b0(v0 bool):\n"
         "    branch v0, b1(), b1()\n"
         "  b1:\n"
         "    return\n",
         {"f: b0 branches twice to b1"}},
        {"returns a value from a unit function",
         "fn f(v0 int) unit\n"
         "  b0(v0 int):\n"
         "    return v0\n",
         {"f: b0 returns the wrong kind of value"}},
        {"returns nothing from an int function",
         "fn f() int\n"
         "  b0:\n"
         "    return\n",
         {"f: b0 returns the wrong kind of value"}},
        {"operand kinds",
         "fn f(v0 bool, v1 float4, v2 int, v3 f32, v4 *u8) unit\n"
         "  b0(v0 bool, v1 float4, v2 int, v3 f32, v4 *u8):\n"
         "    v5 int = add v0, v2\n"
         "    v6 float4 = vfadd v1, v1\n"
         "    v7 float = fadd v3, v2\n"
         "    v8 bool = not v2\n"
         "    v9 int = add v4, v2\n"
         "    v10 bool = eq v0, v1\n"
         "    return\n",
         {"f: `add` on a bool (v0)", "f: `fadd` on a int (v2)", "f: `not` on a int (v2)"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(verify(read(c.text)), c.want) << c.what;
    }
}

// The opcode's own rules: a known opcode whose text matches, element
// sizes an indexed address can scale by, and stack sizes that fit a frame.
TEST(MirVerify, OpcodeRules) {
    // The salloc lines carry no size in the text; the sizes are set through imm below.
    // Instructions count from 0, so is[1] is the ldx with *16, is[2] the stx with *3, and is[4] to
    // is[7] are the sallocs.
    Func f = read(
        "fn f(v0 int, v1 int) unit\n"
        "  b0(v0 int, v1 int):\n"
        "    v2 int = ldx v0, v1 *8\n"
        "    v3 int = ldx v0, v1 *16\n"
        "    stx v0, v1, v2 *3\n"
        "    stx v0, v1, v2 *1 +2\n"
        "    v4 int = salloc \n"
        "    v5 int = salloc \n"
        "    v6 int = salloc \n"
        "    v7 int = salloc \n"
        "    v8 int = vldx v0, v1 *16\n"
        "    return\n");
    auto& is = f.blocks[0].insts;
    // 12 isn't a multiple of 8 but is accepted, as the size is rounded up to whole slots, here 16
    // bytes.
    is[4].imm = 12;
    is[5].imm = 0;
    is[6].imm = -8;
    // One past the limit, 1073741825, so that the bound itself is tested from both sides together
    // with SALLOC_MAX below.
    is[7].imm = SALLOC_MAX + 1;
    EXPECT_EQ(verify(f), (std::vector<std::string>{
                             "f: `ldx` in b0 has elements of 16 bytes; elements of 1, 2, 4 or 8 bytes are accepted",
                             "f: `stx` in b0 has elements of 3 bytes; elements of 1, 2, 4 or 8 bytes are accepted",
                             "f: `salloc` in b0 reserves 0 bytes; from 1 to 1073741824 bytes are accepted "
                             "(rounded up to whole 8-byte slots)",
                             "f: `salloc` in b0 reserves -8 bytes; from 1 to 1073741824 bytes are accepted "
                             "(rounded up to whole 8-byte slots)",
                             "f: `salloc` in b0 reserves 1073741825 bytes; from 1 to 1073741824 bytes are accepted "
                             "(rounded up to whole 8-byte slots)",
                         }));
    // Puts each rejected instruction at an accepted value, among them the smallest and the largest
    // size. The vldx with *16 stays as it was: the limit of 8 bytes for an element doesn't apply
    // to it.
    is[5].imm = 1;
    is[6].imm = 7;
    is[7].imm = SALLOC_MAX;
    is[1].imm = 4;
    is[2].imm = 2;
    EXPECT_TRUE(verify(f).empty());
}

TEST(MirVerify, InstructionWithoutOpcode) {
    Func f = read(
        "fn f(v0 int) unit\n"
        "  b0(v0 int):\n"
        "    v1 int = add v0, v0\n"
        "    v2 int = neg v0\n"
        "    return\n");
    // Overwritten after reading, since the text names an opcode for each instruction. Nothing
    // reads v2, so no second problem follows.
    f.blocks[0].insts[1].opcode = Opcode::Invalid;
    EXPECT_EQ(verify(f), (std::vector<std::string>{"f: b0 holds an instruction without an opcode"}));
}

TEST(MirVerify, TerminatorReadsAfterTheLastInstruction) {
    Func f = read(
        "fn f() int\n"
        "  b0:\n"
        "    v0 int = const 1\n"
        "    return v0\n");
    // The return reads v0, which the last instruction defines. The terminator must count as coming
    // after that instruction, or this sound function would be reported as using v0 before defining
    // it.
    EXPECT_TRUE(verify(f).empty());
}

TEST(MirDoms, Shapes) {
    struct Case {
        const char* what;
        std::vector<Ids> succ;  // targets of each block
        // idom is the immediate dominator, with the entry as its own and -1 for an unreachable
        // block. pre_of numbers the dominator tree in preorder and sub_end is the last number in a
        // block's subtree, so d dominates b when pre_of[d] <= pre_of[b] <= sub_end[d]. In the
        // diamond b1 spans 2 to 2 and b3 has 3, so b1 doesn't dominate b3. The order of siblings
        // is pinned too: b2 is numbered before b1.
        Ids idom, pre_of, sub_end;
    };
    const Case cases[] = {
        {"diamond", {{1, 2}, {3}, {3}, {}}, {0, 0, 0, 0}, {0, 2, 1, 3}, {3, 2, 1, 3}},
        {"chain", {{1}, {2}, {}}, {0, 0, 1}, {0, 1, 2}, {2, 2, 2}},
        {"loop", {{1}, {2, 3}, {1}, {}}, {0, 0, 1, 1}, {0, 1, 3, 2}, {3, 3, 3, 2}},
        {"unreachable block", {{2}, {2}, {}}, {0, -1, 0}, {0, -1, 1}, {1, -1, 1}},
        {"self loop on entry", {{0, 1}, {}}, {0, 0}, {0, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        Doms d = dominators(graph(c.succ));
        EXPECT_EQ(d.idom_of, c.idom) << c.what;
        EXPECT_EQ(d.pre_of, c.pre_of) << c.what;
        EXPECT_EQ(d.sub_end, c.sub_end) << c.what;
    }
}

// Against dominators by their definition (the blocks on every path from the
// entry), on seeded graphs with joins of many branches, back edges, self
// loops, repeated edges and unreachable blocks.
TEST(MirDoms, AgreeWithTheDefinition) {
    // A fixed seed gives the same graphs on each run, so the round number in a failure message is
    // enough to find the graph again.
    uint64_t seed = 88;
    auto next = [&](uint64_t m) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the high bits, because the low bits of such a generator repeat after short
        // periods.
        return (seed >> 33) % m;
    };
    for (int round = 0; round < 300; ++round) {
        // 2 to 13 blocks in the first 200 rounds, 2 to 61 in the last 100.
        size_t nb = 2 + next(round < 200 ? 12 : 60);
        std::vector<Ids> succ(nb);
        for (size_t b = 0; b < nb; ++b) {
            size_t k = next(4);
            // Gives a block 0 to 3 edges. Two times in three an edge goes forward: with nb 6 and b
            // 2, to one of b3 to b5. Otherwise it goes to any block, which yields back edges, self
            // loops and unreachable blocks. The last block has nothing ahead, and the test of b +
            // 1 < nb keeps it from asking for a number modulo 0.
            for (size_t e = 0; e < k; ++e) succ[b].push_back(int64_t(b + 1 < nb && next(3) ? b + 1 + next(nb - b - 1) : next(nb)));
        }
        Func f = graph(succ);
        // dom[b][d]: d dominates b; the entry only itself, the rest all to start.
        std::vector<std::vector<char>> dom(nb, std::vector<char>(nb, 1));
        std::vector<char> reached(nb, 0);
        reached[0] = 1;
        // Repeats until nothing changes, as an edge to a lower block can reach one that this pass
        // has already gone by.
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t b = 0; b < nb; ++b)
                for (int64_t t : succ[b])
                    if (reached[b] && !reached[t]) reached[t] = 1, grew = true;
        }
        // The entry's row is final from here on. The loop below starts at 1, so an edge back to
        // the entry can't alter it.
        dom[0].assign(nb, 0);
        dom[0][0] = 1;
        // The sets start full and shrink to the largest solution. Starting them empty would settle
        // too early: around a loop, a header would lose dominators because the block that jumps
        // back to it had none yet.
        for (bool changed = true; changed;) {
            changed = false;
            for (size_t b = 1; b < nb; ++b) {
                if (!reached[b]) continue;
                // Intersects the rows of the reached predecessors. A reached block other than the
                // entry has at least one, so the full start value doesn't survive by itself, and a
                // repeated edge changes nothing.
                std::vector<char> in(nb, 1);
                for (size_t p = 0; p < nb; ++p)
                    for (int64_t t : succ[p])
                        if (size_t(t) == b && reached[p])
                            for (size_t d = 0; d < nb; ++d) in[d] = in[d] && dom[p][d];
                // A block dominates itself, whatever its predecessors say.
                in[b] = 1;
                if (in != dom[b]) dom[b] = in, changed = true;
            }
        }
        Doms d = dominators(f);
        for (size_t b = 0; b < nb; ++b) {
            if (!reached[b]) {
                EXPECT_EQ(d.idom_of[b], -1) << "round " << round << " b" << b;
                continue;
            }
            for (size_t x = 0; x < nb; ++x) {
                if (!reached[x]) continue;
                EXPECT_EQ(d.has(int64_t(b), int64_t(x)), bool(dom[b][x])) << "round " << round << " b" << b << " by b" << x;
            }
            // The entry has no strict dominator to compare with.
            if (b == 0) continue;
            // The immediate one: a strict dominator that every other strict one dominates.
            int64_t i = d.idom_of[b];
            // Has to stop the test on -1, since i is an index into dom from here on.
            ASSERT_GE(i, 0);
            EXPECT_TRUE(dom[b][size_t(i)] && size_t(i) != b) << "round " << round << " b" << b;
            for (size_t x = 0; x < nb; ++x) {
                if (!dom[b][x] || x == b) continue;
                // Reads as x dominates i. Together with i being a strict dominator of b, this
                // leaves i as the closest one.
                EXPECT_TRUE(dom[size_t(i)][x]) << "round " << round << " b" << b;
            }
        }
    }
}

TEST(MirDoms, Has) {
    Func f;
    f.blocks.resize(5);
    // The condition is no value at all, which is enough here because dominators are found from the
    // targets.
    f.blocks[0].term = branch_on(-1, 1, 2);
    f.blocks[1].term = jump_to(3, {});
    f.blocks[2].term = jump_to(3, {});
    f.blocks[3].term = return_of(-1);
    // This edge into b3 must not count as a path: b3 is still dominated by b0, which it would not
    // be if b4 were taken as a second way in.
    f.blocks[4].term = jump_to(3, {});  // unreachable
    Doms d = dominators(f);
    EXPECT_FALSE(d.has(3, 1));
    EXPECT_TRUE(d.has(3, 0));
    EXPECT_TRUE(d.has(3, 3));
    EXPECT_TRUE(d.has(4, 1));   // an unreachable block counts as dominated
    EXPECT_FALSE(d.has(3, 4));  // an unreachable block dominates nothing
}

// Loops by their headers: a back edge's target dominates its source, and an
// unreachable block's edge counts as one. A walk that sees no cycle answers
// before the dominators, and an answer is kept for the next function of the
// same shape: a terminator's kind alone decides the pre-header.
TEST(MirLoops, Shapes) {
    struct Case {
        const char* what;
        std::vector<Ids> succ;
        // headers, blocks and pre run in parallel, one entry for each loop, with an inner loop
        // before the one around it. A pre of -1 means no pre-header.
        Ids headers;
        std::vector<Ids> blocks;
        Ids pre;
    };
    // In "irreducible" b1 and b2 jump to each other but both are entered from b0, so neither
    // dominates the other and there is no loop. In "unreachable edge" b1 can't be reached and so
    // counts as dominated by b2, which makes b2 a header. In "nested" the outer loop also lists
    // the inner one's blocks, and b1 serves as the inner pre-header despite its two targets, since
    // its kind is Jump.
    const Case cases[] = {
        {"diamond", {{1, 2}, {3}, {3}, {}}, {}, {}, {}},
        {"loop", {{1}, {2, 3}, {1}, {}}, {1}, {{1, 2}}, {0}},
        {"self loop on entry", {{0, 1}, {}}, {0}, {{0}}, {-1}},
        {"unreachable edge", {{2}, {2}, {}}, {2}, {{1, 2}}, {0}},
        {"irreducible", {{1, 2}, {2}, {1}}, {}, {}, {}},
        {"nested", {{1}, {2, 5}, {3}, {2, 4}, {1}, {}}, {2, 1}, {{2, 3}, {1, 2, 3, 4}}, {1, 0}},
    };
    auto func = [](const std::vector<Ids>& succ, TermKind first) {
        Func f = graph(succ);
        // An entry without targets stays a Return.
        if (!f.blocks[0].term.targets.empty()) f.blocks[0].term.kind = first;
        return f;
    };
    for (const Case& c : cases) {
        std::vector<LoopInfo> loops = find_loops(func(c.succ, TermKind::Jump));
        Ids headers, pre;
        std::vector<Ids> blocks;
        for (const LoopInfo& l : loops) {
            headers.push_back(l.header);
            blocks.push_back(l.blocks);
            pre.push_back(l.pre);
        }
        EXPECT_EQ(headers, c.headers) << c.what;
        EXPECT_EQ(blocks, c.blocks) << c.what;
        EXPECT_EQ(pre, c.pre) << c.what;
    }
    // The same targets with the entry's jump a branch: no pre-header, then
    // the jump's again.
    const std::vector<Ids> loop{{1}, {2, 3}, {1}, {}};
    // The jump comes twice, around the branch, so an answer kept from one kind and given for the
    // other fails in either direction.
    for (auto [kind, pre] : {std::pair{TermKind::Jump, 0}, {TermKind::Branch, -1}, {TermKind::Jump, 0}}) {
        std::vector<LoopInfo> loops = find_loops(func(loop, kind));
        // Stops before loops[0] is read from an empty list.
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_EQ(loops[0].pre, pre) << int(kind);
    }
}

// These kinds decide which values may stand in for each other above: char, u16 and pointers are
// all int, and an optional is opt whatever it holds. A list keeps its full type name.
TEST(MirVerify, RegisterKinds) {
    struct Case {
        Ty ty;
        const char* kind;
    };
    const Case cases[] = {
        {Ty::Char(), "int"},       {Ty::Sized(IntKind::U16), "int"},      {Ty::Ptr(Ty::Int()), "int"},
        {Ty::Opt(Ty::Str()), "opt"}, {Ty::F32(), "float"},          {Ty::Vec2(), "float2"},
        {Ty::Bool(), "bool"},      {Ty::List(Ty::Int()), "List[int]"},
    };
    for (const Case& c : cases) EXPECT_EQ(register_kind(c.ty), c.kind) << c.ty.name();
}

// Operand counts come from the primitive's row; a name of no row is left to
// the back ends.
TEST(MirVerify, PrimitiveOperandCounts) {
    // load64 passes with one and with two operands, the ends of its range, and fails with three.
    // syscall passes with its least, one, and fails with eight, one above its most. The unknown
    // name gives no problem.
    Func f = read(
        "fn f(v0 int, v1 int) unit\n"
        "  b0(v0 int, v1 int):\n"
        "    v2 int = prim load64(v0)\n"
        "    v3 int = prim load64(v0, v1)\n"
        "    v4 int = prim load64(v0, v1, v1)\n"
        "    v5 int = prim str_addr(v0, v1)\n"
        "    v6 int = prim syscall(v0, v0, v0, v0, v0, v0, v0, v0)\n"
        "    v7 int = prim syscall(v0)\n"
        "    v8 int = prim no_such_thing(v0)\n"
        "    return\n");
    EXPECT_EQ(verify(f), (std::vector<std::string>{
                             "f: `prim` in b0 has 3 operands; load64 takes 1 to 2",
                             "f: `prim` in b0 has 2 operands; str_addr takes 1",
                             "f: `prim` in b0 has 8 operands; syscall takes 1 to 7",
                         }));
}

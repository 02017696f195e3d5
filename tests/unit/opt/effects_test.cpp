/*
 * Checks the effect summary worked out for each function and the passes that share, hoist or
 * memoize calls. Modules are read from MIR text, changed in place, and then inspected by counting
 * the calls left, looking at where they stand and running verify. The callees in SQ give one
 * function that only computes, one that reads memory and one that writes it, and the tests append
 * their own callers to them.
 */
#include <gtest/gtest.h>

#include "mir/ir/mir_read.hpp"
#include "mir/ir/text.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/calls/effects.hpp"
#include "mir/opt/later.hpp"

namespace effects_cases {

using namespace zyl::mir;

namespace {

// The header line is added here, so callers pass only functions, separated by blank lines. If the
// text cannot be read, the test is marked as failed and an empty module comes back.
Module read(const std::string& fns) {
    auto m = read_module("# MIR (unstable) of t\n\n" + fns);
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
    return m.ok() ? *m : Module{};
}

// Counts the call instructions in the text of the function, not how often they run: a call inside
// a loop counts once.
int64_t calls_of(const Func& f, const std::string& name) {
    int64_t n = 0;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) n += i.opcode == Opcode::Call && i.name == name;
    return n;
}

// The reference points into m.funcs, so it has to be taken after a pass has run; a pass that adds
// functions could move the vector's elements.
const Func& fn(const Module& m, const std::string& name) {
    for (const Func& f : m.funcs)
        if (f.name == name) return f;
    // Static, because the function returns a reference and a local would be gone by the time the
    // caller used it.
    static const Func none;
    return none;
}

// Each function ends with a blank line, so more functions can be appended directly.
const char* const SQ =
    "fn sq(v0 int) int\n"
    "  b0(v0 int):\n"
    "    v1 int = mul v0, v0\n"
    "    return v1\n"
    "\n"
    "fn peek(v0 List[int]) int\n"
    "  b0(v0 List[int]):\n"
    "    v1 int = len v0\n"
    "    return v1\n"
    "\n"
    "fn poke(v0 List[int]) int\n"
    "  b0(v0 List[int]):\n"
    "    v1 int = const 0\n"
    "    set v0, v1, v1\n"
    "    return v1\n"
    "\n";

}  // namespace

TEST(PureCalls, Effects) {
    Module m = read(std::string(SQ) +
                    "fn loops(v0 int) int\n"
                    "  b0(v0 int):\n"
                    "    jump b0(v0)\n"
                    "\n"
                    "fn out(v0 int) int\n"
                    "  b0(v0 int):\n"
                    "    v1 int = call rt.missing(v0)\n"
                    "    return v1\n");
    PcEffects fx = pc_effects(m);
    // The map's operator[] would insert a default entry for a missing name. Presence is therefore
    // asserted with count before flags are read, and functions that must have no entry are tested
    // with count alone.
    ASSERT_TRUE(fx.count("sq"));
    EXPECT_TRUE(fx["sq"].noread);
    EXPECT_TRUE(fx["sq"].total);
    EXPECT_TRUE(fx["sq"].scalar);
    ASSERT_TRUE(fx.count("peek"));
    EXPECT_FALSE(fx["peek"].noread);
    EXPECT_FALSE(fx.count("poke")) << "a store is a write";
    ASSERT_TRUE(fx.count("loops"));
    // loops jumps to itself forever. It touches no memory and so keeps an entry, but it is not
    // total, because a call to it never comes back.
    EXPECT_FALSE(fx["loops"].total);
    EXPECT_FALSE(fx.count("out")) << "a callee without a body may do anything";
}

TEST(PureCalls, RepeatedCallMadeOnce) {
    Module m = read(std::string(SQ) +
                    "fn main(v0 int, v1 List[int]) int\n"
                    "  b0(v0 int, v1 List[int]):\n"
                    "    v2 int = call sq(v0)\n"
                    "    v3 int = call peek(v1)\n"
                    "    v4 int = call poke(v1)\n"
                    "    v5 int = call sq(v0)\n"
                    "    v6 int = call peek(v1)\n"
                    "    v7 int = call sq(v5)\n"
                    "    v8 int = call sq(v2)\n"
                    "    v9 int = add v7, v8 !s0\n"
                    "    v10 int = add v9, v6 !s1\n"
                    "    return v10\n");
    // v5 repeats v2, so v7 becomes sq(v2) and matches v8. The four calls to sq shrink to two, the
    // one on v0 and the one on its result.
    pure_calls(m);
    const Func& f = fn(m, "main");
    // sq(v0) once, then sq(sq(v0)) once: operands compare after replacement.
    EXPECT_EQ(calls_of(f, "sq"), 2);
    // peek reads memory, and poke's store sits between its two calls.
    EXPECT_EQ(calls_of(f, "peek"), 2);
    // verify returns a list of messages. Comparing it with an empty vector makes the test print
    // them when the changed function is malformed.
    EXPECT_EQ(verify(f), std::vector<std::string>{});
}

TEST(PureCalls, HoistsTotalCallsOutOfLoops) {
    Module m = read(std::string(SQ) +
                    "fn main(v0 int, v1 List[int]) int\n"
                    "  b0(v0 int, v1 List[int]):\n"
                    "    v2 int = const 0\n"
                    "    jump b1(v2)\n"
                    "  b1(v3 int):\n"
                    "    v4 bool = lt v3, v0\n"
                    "    branch v4, b2(), b3()\n"
                    "  b2:\n"
                    "    v5 int = call sq(v0)\n"
                    "    v6 int = call peek(v1)\n"
                    "    set v1, v3, v5\n"
                    "    v7 int = const 1\n"
                    "    v8 int = add v3, v7\n"
                    "    jump b1(v8)\n"
                    "  b3:\n"
                    "    return v3\n");
    // b0 is the only way into the loop from outside, so it serves as the preheader. With v0 <= 0
    // the body never runs, yet the hoisted sq(v0) does; this is acceptable only because sq is
    // total and has no effects.
    pure_calls(m);
    const Func& f = fn(m, "main");
    EXPECT_EQ(calls_of(f, "sq"), 1);
    EXPECT_EQ(f.blocks[0].insts.back().name, "sq") << "sq reads nothing: it goes to the preheader";
    // sq stood first in b2, so once it has left, peek is the first instruction. It must stay
    // there, because the set below writes the list it reads on each round.
    EXPECT_EQ(f.blocks[2].insts[0].name, "peek") << "peek reads what the loop stores";
}

TEST(Memo, TreeRecursionGetsATable) {
    const char* fib =
        "fn fib(v0 int) int\n"
        "  b0(v0 int):\n"
        "    v1 int = const 2\n"
        "    v2 bool = lt v0, v1\n"
        "    branch v2, b1(), b2()\n"
        "  b1:\n"
        "    return v0\n"
        "  b2:\n"
        "    v3 int = const 1\n"
        "    v4 int = sub v0, v3 !s0\n"
        "    v5 int = call fib(v4)\n"
        "    v6 int = sub v0, v1 !s1\n"
        "    v7 int = call fib(v6)\n"
        "    v8 int = add v5, v7 !s2\n"
        "    return v8\n";
    Module m = read(fib);
    // The original body is renamed to fib$raw and a new function takes the name fib. The recursive
    // calls in the body still say fib, so they go through the table too.
    memoize(m);
    // ASSERT rather than EXPECT, because the lines below index both functions.
    ASSERT_EQ(m.funcs.size(), 2u);
    EXPECT_EQ(m.funcs[0].name, "fib$raw");
    EXPECT_EQ(calls_of(m.funcs[0], "fib"), 2);
    const Func& w = m.funcs[1];
    EXPECT_EQ(w.name, "fib");
    // The wrapper has one call to the raw body, for an argument whose result is not in the table.
    EXPECT_EQ(calls_of(w, "fib$raw"), 1);
    EXPECT_EQ(verify(w), std::vector<std::string>{});
    // The wrapper compares the stored argument before it returns the stored result.
    EXPECT_EQ(w.blocks[1].insts.back().opcode, Opcode::Eq);
    EXPECT_EQ(w.blocks[1].term.targets, (Ids{3, 4}));

    // A thread-starting primitive anywhere keeps the module as it was.
    Module threaded = read(std::string(fib) +
                           "\n"
                           "fn go() int\n"
                           "  b0:\n"
                           "    v0 int = prim clone()\n"
                           "    return v0\n");
    // memoize edits its argument in place, so a copy is taken first to compare the texts.
    Module before = threaded;
    memoize(threaded);
    EXPECT_EQ(module_text(threaded), module_text(before));

    // An argument that grows, or a body that reads memory, is no candidate.
    PcEffects fx;
    // The effects are filled in by hand, so each check below differs from the accepted one in a
    // single respect: first the argument of one call, then noread.
    fx["fib"] = PcEffect{true, true, false, true};
    EXPECT_TRUE(memo_candidate(read(fib).funcs[0], fx));
    std::string grows = fib;
    // 14 is the length of the text being replaced. The first recursive call then gets v0 + 1,
    // while the second still gets v0 - 2.
    grows.replace(grows.find("sub v0, v3 !s0"), 14, "add v0, v3 !s0");
    EXPECT_FALSE(memo_candidate(read(grows).funcs[0], fx));
    fx["fib"].noread = false;
    EXPECT_FALSE(memo_candidate(read(fib).funcs[0], fx));
}

}  // namespace effects_cases

// Inlining, block merging, wide candidates, self-unrolling and the driver.
#include <string>
#include <vector>

#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"
#include "opt_cases.hpp"

namespace inline_cases {

using namespace zyl::mir;

namespace {

Func func(const std::string& text) {
    auto f = read_func(text);
    EXPECT_TRUE(f.ok()) << f.error();
    return f.ok() ? *f : Func{};
}

// The heading is put in front here so that the test texts can consist of functions alone. As with
// func, a parse error is reported and an empty result returned.
Module module(const std::string& text) {
    auto m = read_module("# MIR (unstable) of t.zyl\n\n" + text);
    EXPECT_TRUE(m.ok()) << m.error();
    return m.ok() ? *m : Module{};
}

// The pointer leads into m.funcs, so it is good just as long as that container is not resized. The
// tests dereference it without a check, which relies on the name being present in the text they
// parsed.
Func* named(Module& m, const std::string& name) {
    for (Func& f : m.funcs)
        if (f.name == name) return &f;
    return nullptr;
}

// Counts call instructions in the body, not executions, so a call in a loop counts once.
int64_t calls_of(const Func& f, const std::string& name) {
    int64_t n = 0;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name == name) ++n;
    return n;
}

// Gives the calls of `name` in f a source position, as the lowering does.
void place_calls(Func& f, const std::string& name, int64_t line) {
    // The position goes into the call's immediate word. Inlining reads the line from there for its
    // frame site; a call without one is inlined without any frame site, as a later test shows.
    for (Block& b : f.blocks)
        for (Inst& i : b.insts)
            if (i.opcode == Opcode::Call && i.name == name) i.imm = pos_word(0, line, 5);
}

// The addition refers to site 0. Tests that look at the site table therefore give the module an
// entry 0 before they inline.
const char* const LEAF =
    "fn leaf(v0 int) int\n"
    "  b0(v0 int):\n"
    "    v1 int = const 1\n"
    "    v2 int = add v0, v1 !s0\n"
    "    return v2\n";

// The second call takes the first one's result, so the order of the copies matters and a wrongly
// mapped return value would break the verification.
const char* const CALLER =
    "fn main(v0 int) int\n"
    "  b0(v0 int):\n"
    "    v1 int = call leaf(v0)\n"
    "    v2 int = call leaf(v1)\n"
    "    return v2\n";

// A function calling itself twice: fib.
const char* const FIB =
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
    "    v6 int = sub v0, v1 !s0\n"
    "    v7 int = call fib(v6)\n"
    "    v8 int = add v5, v7 !s0\n"
    "    return v8\n";

}  // namespace

TEST(Inline, CopiesTheCalleeWithFrameSites) {
    Module m = module(std::string(LEAF) + "\n" + CALLER);
    // Entry 0 is the trap site that leaf's !s0 refers to. It is filled with a recognisable
    // function and line so that its clone can be told from the frame site.
    m.sites.resize(1);
    m.sites[0].func = "leaf";
    m.sites[0].line = 3;
    Func& g = *named(m, "main");
    place_calls(g, "leaf", 7);
    Func callee = *named(m, "leaf");
    // The two zeros select block 0 and its first instruction, the first call of leaf.
    inline_call(g, 0, 0, callee, m.sites);
    EXPECT_EQ(verify(g), std::vector<std::string>{});
    // The frame site of the call, then the clone of the trap site linked to it.
    ASSERT_EQ(m.sites.size(), 3u);
    EXPECT_EQ(m.sites[1].kind, SiteKind::Call);
    EXPECT_EQ(m.sites[1].func, "main");
    EXPECT_EQ(m.sites[1].line, 7);
    EXPECT_EQ(m.sites[1].from, -1);
    EXPECT_EQ(m.sites[2].func, "leaf");
    EXPECT_EQ(m.sites[2].from, 1);
    // A call brought in by inlining names the frame it came through.
    Inst& second = g.blocks.back().insts[0];
    // The first inlining split the block at the call, so what followed it, starting with the
    // second call, is now in the last block. The assertion makes sure of that before the site is
    // changed.
    ASSERT_EQ(second.name, "leaf");
    // Site 2 belongs to leaf and links to 1, so the call now looks like one that came in with an
    // inlined body. The reference into g.blocks must not be used after the next inline_call, which
    // adds blocks.
    second.site = 2;
    inline_call(g, int64_t(g.blocks.size()) - 1, 0, callee, m.sites);
    EXPECT_EQ(m.sites[3].func, "leaf");
    EXPECT_EQ(m.sites[3].from, 1);
    // The new frame takes its function and link from site 2, and the next clone links to the
    // frame. Following the links from 4 gives 3, then 1, then the end.
    EXPECT_EQ(m.sites[4].from, 3);
    EXPECT_EQ(calls_of(g, "leaf"), 0);
    merge_blocks_in(g);
    // Each inlining leaves jumps into and out of the copied body. All those blocks have one
    // predecessor, so merging brings the function back to a single block.
    EXPECT_EQ(g.blocks.size(), 1u);
    EXPECT_EQ(verify(g), std::vector<std::string>{});
}

TEST(Inline, CallWithoutPositionKeepsTheCalleeSites) {
    Module m = module(std::string(LEAF) + "\n" + CALLER);
    Func& g = *named(m, "main");
    // place_calls is not used here, so the call carries no position and there is no frame to
    // describe.
    size_t before = m.sites.size();
    inline_call(g, 0, 0, *named(m, "leaf"), m.sites);
    EXPECT_EQ(m.sites.size(), before);
    // Block 1 is the copied body and its second instruction the addition, which still refers to
    // leaf's own site 0.
    EXPECT_EQ(g.blocks[1].insts[1].site, 0);
}

TEST(Inline, LeafLimitsAndBudget) {
    // Builds forty copies and a return. The limits 40 and 39 below show that the bound is
    // inclusive and that the return does not count as an instruction.
    std::string big = "fn big(v0 int) int\n  b0(v0 int):\n";
    for (int k = 1; k <= 40; ++k) big += "    v" + std::to_string(k) + " int = copy v0\n";
    big += "    return v40\n";
    EXPECT_TRUE(inlinable_upto(func(big), false, 40));
    EXPECT_FALSE(inlinable_upto(func(big), false, 39));
    EXPECT_FALSE(inlinable_upto(func(CALLER), false, 40));
    EXPECT_FALSE(inlinable_upto(func(FIB), false, 40));
    // The same body under the name f would be small enough and free of calls, so it is the "rt."
    // prefix that rules it out.
    Func rt_fill = func(LEAF);
    rt_fill.name = "rt.fill";
    EXPECT_FALSE(inlinable_upto(rt_fill, false, 40));
    // A loop's time-limit poll is no call that stops a leaf; any other is.
    const std::string spin = "fn spin(v0 int) int\n  b0(v0 int):\n    jump b1(v0)\n  b1(v1 int):\n"
                             "    call rt.limits_poll()\n    v2 int = const 1\n    v3 int = sub v1, v2\n"
                             "    v4 bool = gt v3, v2\n    branch v4, b1(v3), b2()\n  b2:\n    return v3\n";
    EXPECT_TRUE(inlinable_upto(func(spin), false, 40));
    // Both names have fourteen characters, and the name of the called function is the sole
    // difference from the accepted loop.
    std::string other = spin;
    other.replace(other.find("rt.limits_poll"), 14, "rt.limits_tick");
    EXPECT_FALSE(inlinable_upto(func(other), false, 40));
    // Seventy calls of a leaf: the first 64 are inlined.
    std::string many = "fn main(v0 int) int\n  b0(v0 int):\n";
    // Each call reads the result of the one before, from v0 up to v70, so all seventy are needed
    // for the return value.
    for (int k = 1; k <= 70; ++k)
        many += "    v" + std::to_string(k) + " int = call leaf(v" + std::to_string(k - 1) + ")\n";
    many += "    return v70\n";
    Module m = module(std::string(LEAF) + "\n" + many);
    Bodies bodies{{"leaf", *named(m, "leaf")}};
    Func& g = *named(m, "main");
    // The returned number is what is left of the budget of 64. Seventy calls use it up, and the
    // six that remain stay as ordinary calls.
    EXPECT_EQ(expand_calls(g, {"leaf"}, bodies, m.sites), 0);
    EXPECT_EQ(calls_of(g, "leaf"), 6);
    EXPECT_EQ(verify(g), std::vector<std::string>{});
}

TEST(Inline, MergeFollowsChainsAndKeepsJoins) {
    // In the first case b1 and b2 have one predecessor each, so their parameters v1 and v2 can be
    // replaced by the argument v0 and the jumps vanish. In the second, b3 is reached from two
    // blocks, and folding it into one of them would cut off the other.
    opt_test::run_cases(merge_blocks_in,
                        {{"a chain of single-entry jumps folds into its head",
                          "fn f(v0 int) int\n  b0(v0 int):\n    jump b1(v0)\n  b1(v1 int):\n    jump b2(v1)\n"
                          "  b2(v2 int):\n    v3 int = add v2, v2 !s0\n    return v3\n",
                          "fn f(v0 int) int\n  b0(v0 int):\n    v3 int = add v0, v0 !s0\n    return v3\n"},
                         {"a join with two predecessors stays",
                          "fn f(v0 bool) int\n  b0(v0 bool):\n    v1 int = const 1\n    branch v0, b1(), b2()\n"
                          "  b1:\n    jump b3(v1)\n  b2:\n    jump b3(v1)\n  b3(v2 int):\n    return v2\n",
                          ""}});
}

TEST(Inline, WideCandidatesAndInstrumentation) {
    // mid calls leaf and is called from a loop.
    std::string text = std::string(LEAF) +
                       "\nfn mid(v0 int) int\n  b0(v0 int):\n    v1 int = call other(v0)\n    return v1\n"
                       "\nfn other(v0 int) int\n  b0(v0 int):\n    v1 int = call mid(v0)\n    return v1\n"
                       "\nfn solo(v0 int) int\n  b0(v0 int):\n    v1 int = call leaf(v0)\n    return v1\n" +
                       "\nfn main(v0 int) int\n  b0(v0 int):\n    jump b1(v0)\n  b1(v1 int):\n"
                       "    v2 int = call solo(v1)\n    v3 bool = lt v2, v0\n    branch v3, b1(v2), b2()\n"
                       "  b2:\n    return v1\n";
    Module m = module(text);
    std::set<std::string> leaves{"leaf"};
    WideSet w = wide_candidates(m, leaves, {}, false);
    // mid and other call each other; solo is called once.
    EXPECT_EQ(w.sizes, (std::map<std::string, int64_t>{{"solo", 1}}));
    // There is one call instruction for solo in the module. That it stands in main's loop and runs
    // many times does not matter for this set.
    EXPECT_EQ(w.once, std::set<std::string>{"solo"});
    EXPECT_EQ(recursive_names(m), (std::set<std::string>{"mid", "other"}));
    // An instrumented program gets no wide candidates at all, and neither does one with "wide"
    // switched off.
    EXPECT_TRUE(wide_candidates(m, leaves, {}, true).sizes.empty());
    EXPECT_TRUE(wide_candidates(m, leaves, OptSwitches::parse("wide"), false).sizes.empty());
    Bodies bodies{{"leaf", *named(m, "leaf")}, {"solo", *named(m, "solo")}};
    Func& g = *named(m, "main");
    // Two calls are paid for out of 64: solo in main, and the call of leaf that solo's body brings
    // along. The counts below confirm that both are gone.
    EXPECT_EQ(expand_wide(g, leaves, w, bodies, m.sites), 62);
    EXPECT_EQ(calls_of(g, "solo"), 0);
    EXPECT_EQ(calls_of(g, "leaf"), 0);
    EXPECT_EQ(verify(g), std::vector<std::string>{});
    drop_unused(m, w.sizes);
    // Dropping solo keeps its entry in the module but reduces the body to one block without
    // instructions, so the other functions keep their places.
    EXPECT_EQ(named(m, "solo")->blocks.size(), 1u);
    EXPECT_EQ(named(m, "solo")->blocks[0].insts.size(), 0u);
}

TEST(Inline, OnceCalledInsideItsCycle) {
    // top is entered from main and from inner; inner only from top, and
    // loops. back and forth only call each other.
    std::string text =
        "fn top(v0 int) int\n  b0(v0 int):\n    v1 int = call inner(v0)\n    return v1\n"
        "\nfn inner(v0 int) int\n  b0(v0 int):\n    jump b1(v0)\n  b1(v1 int):\n    v2 int = call top(v1)\n"
        "    v3 bool = lt v2, v0\n    branch v3, b1(v2), b2()\n  b2:\n    return v1\n"
        "\nfn back(v0 int) int\n  b0(v0 int):\n    v1 int = call forth(v0)\n    return v1\n"
        "\nfn forth(v0 int) int\n  b0(v0 int):\n    v1 int = call back(v0)\n    return v1\n"
        "\nfn main(v0 int) int\n  b0(v0 int):\n    v1 int = call top(v0)\n    return v1\n";
    Module m = module(text);
    WideSet w = wide_candidates(m, {}, {}, false);
    // inner has one call site, inside the cycle it forms with top. back and forth also have one
    // call site each, but nothing outside their cycle calls them, so they are not taken.
    // "widecycle" switches this set off.
    EXPECT_EQ(w.cold, std::set<std::string>{"inner"});
    EXPECT_EQ(w.sizes.count("inner"), 1u);
    EXPECT_TRUE(wide_candidates(m, {}, OptSwitches::parse("widecycle"), false).cold.empty());
    Bodies bodies{{"inner", *named(m, "inner")}};
    Func& g = *named(m, "top");
    expand_wide(g, {}, w, bodies, m.sites);
    EXPECT_EQ(calls_of(g, "inner"), 0);
    // inner's body contains a call of top. Once copied into top it is a self-call, so the cycle
    // has become a plain recursion of one function.
    EXPECT_EQ(calls_of(g, "top"), 1);
    EXPECT_EQ(verify(g), std::vector<std::string>{});
}

TEST(Inline, SelfUnrolling) {
    Module m = module(FIB);
    // Works on a copy so that m.funcs[0] keeps the original body, which the "rt." check at the end
    // starts from.
    Func f = m.funcs[0];
    place_calls(f, "fib", 4);
    EXPECT_FALSE(unroll_self_upto(f, m.sites, 60, {}, true));
    EXPECT_FALSE(unroll_self_upto(f, m.sites, 60, OptSwitches::parse("unroll"), false));
    // Eight instructions: a function of exactly the limit qualifies.
    EXPECT_FALSE(unroll_self_upto(f, m.sites, 7, {}, false));
    // The refused attempts must have left the body alone, so it still has its two calls.
    EXPECT_EQ(calls_of(f, "fib"), 2);
    EXPECT_TRUE(unroll_self_upto(f, m.sites, 8, {}, false));
    // Each of the two self-calls is replaced by a copy of the body, and each copy brings two calls
    // of its own. The calls inside the copies are not expanded further.
    EXPECT_EQ(calls_of(f, "fib"), 4);
    EXPECT_EQ(verify(f), std::vector<std::string>{});
    Func rt = m.funcs[0];
    rt.name = "rt.fib";
    EXPECT_FALSE(unroll_self_upto(rt, m.sites, 60, {}, false));
}

TEST(Inline, DriverSwitches) {
    // Returns how many calls of leaf remain in main and how many calls of fib remain in fib's
    // body. A leaf count of 0 means inlining ran, and a fib count of 4 means that the body was
    // unrolled once.
    auto run = [](const std::string& off, bool instrument) {
        Module m = module(std::string(LEAF) + "\n" + FIB + "\n" + CALLER);
        m.sites.resize(1);
        // Gives positions to the self-calls in fib and to the calls of leaf elsewhere, so that
        // frame sites can be made for them.
        for (Func& f : m.funcs) place_calls(f, f.name == "fib" ? "fib" : "leaf", 9);
        run_pipeline(m, OptSwitches::parse(off), PipelineEnv{instrument, ""});
        for (const Func& f : m.funcs) EXPECT_EQ(verify(f), std::vector<std::string>{}) << f.name;
        // Not unrolled, fib gets a result table and its body is fib$raw.
        const Func* body = named(m, "fib$raw") ? named(m, "fib$raw") : named(m, "fib");
        return std::pair{calls_of(*named(m, "main"), "leaf"), calls_of(*body, "fib")};
    };
    // Memoisation takes fib before unrolling can: its body keeps two calls.
    EXPECT_EQ(run("", false), std::pair(int64_t(0), int64_t(2)));
    // With memoisation off, fib stays a plain self-recursive function and unrolling doubles its
    // two calls.
    EXPECT_EQ(run("memo", false), std::pair(int64_t(0), int64_t(4)));
    // Allocation inlining takes call-free functions too: only with both
    // words off do the calls stay.
    EXPECT_EQ(run("inline,memo", false), std::pair(int64_t(0), int64_t(4)));
    EXPECT_EQ(run("inline,sroa,memo", false), std::pair(int64_t(2), int64_t(4)));
    // With "unroll" listed as well, neither transformation touches fib's calls, while leaf is
    // still inlined into main.
    EXPECT_EQ(run("unroll,memo", false), std::pair(int64_t(0), int64_t(2)));
    // Instrumented programs keep leaf inlining and lose self-unrolling.
    EXPECT_EQ(run("memo", true), std::pair(int64_t(0), int64_t(2)));
    // A word with a blank or in another case names nothing.
    EXPECT_EQ(run(" inline,memo", false), std::pair(int64_t(0), int64_t(4)));
    // The result equals that of "memo" alone, so the misspelt word was ignored and did not spoil
    // the valid word beside it.
    EXPECT_EQ(run("Inline,memo", false), std::pair(int64_t(0), int64_t(4)));
}

}  // namespace inline_cases

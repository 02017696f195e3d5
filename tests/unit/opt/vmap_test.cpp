// Which loops the map-loop vectoriser takes, on MIR directly.
#include <string>

#include "mir/opt/later.hpp"
#include "opt_cases.hpp"

using namespace zyl::mir;

namespace {

// f(x, y, n): a loop over i < n with `body`; x and y are lists of floats
// whose data are %xd and %yd (%yd from a record's list when `field`).
std::string loop(const std::string& body, bool field = false) {
    std::string head = "fn f(v0:x List[float], v1:y List[float], v2:n int, v3:r Box) unit\n"
                       "  b0(v0:x List[float], v1:y List[float], v2:n int, v3:r Box):\n"
                       "    v4:xd int = data v0:x\n";
    head += field ? "    v20 List[float] = load v3:r +0\n    v5:yd int = data v20\n"
                  : "    v5:yd int = data v1:y\n";
    return head + "    v6 int = const 0\n    v7 int = const 1\n    v8 float = fconst 2.0\n    jump b1(v6)\n"
                  "  b1(v9:i int):\n    v10 bool = lt v9:i, v2:n\n    branch v10, b2(), b3()\n  b2:\n" +
           body + "    v19 int = add v9:i, v7\n    jump b1(v19)\n  b3:\n    return\n";
}

const char* const MAP = "    v11 float = ldx v4:xd, v9:i *8\n    v12 float = fmul v11, v8\n    stx v5:yd, v9:i, v12 *8\n";

bool vectorised(const std::string& text, const char* off = "", const char* name = "f") {
    auto f = read_func(text);
    EXPECT_TRUE(f.ok()) << f.error();
    if (!f.ok()) return false;
    f->name = name;
    Func before = *f;
    vmap_loops(*f, OptSwitches::parse(off));
    EXPECT_EQ(verify(*f), std::vector<std::string>{});
    for (const auto& b : f->blocks)
        for (const auto& i : b.insts)
            if (i.opcode == Opcode::Vstx) return true;
    EXPECT_EQ(*f, before);
    return false;
}

// y[j] = x[i] with two counters: only lists known apart may be read and
// written at different elements.
std::string two_counters(bool field) {
    std::string text = loop("    v11 float = ldx v4:xd, v9:i *8\n    stx v5:yd, v21:j, v11 *8\n"
                            "    v22 int = add v21:j, v7\n", field);
    auto swap = [&](const std::string& from, const std::string& to) { text.replace(text.find(from), from.size(), to); };
    swap("jump b1(v6)", "jump b1(v6, v6)");
    swap("b1(v9:i int)", "b1(v9:i int, v21:j int)");
    swap("jump b1(v19)", "jump b1(v19, v22)");
    return text;
}

std::string padded(int extra) {
    std::string body = MAP;
    for (int k = 0; k < extra; ++k) body += "    v" + std::to_string(30 + k) + " int = const " + std::to_string(k) + "\n";
    return body;
}

// The loop's header with `call` before its test.
std::string polled(std::string text, const std::string& call) {
    const std::string at = "  b1(v9:i int):\n";
    text.insert(text.find(at) + at.size(), "    " + call + "\n");
    return text;
}

}  // namespace

TEST(Vmap, TakesMapLoopsOnly) {
    struct Case {
        const char* what;
        std::string text;
        bool taken;
    };
    const Case cases[] = {
        {"y[i] = x[i] * 2.0 over two list parameters", loop(MAP), true},
        {"y from a record, written at the index it is read at, needs no proof", loop(MAP, true), true},
        {"x[i] = x[i] + 2.0 in place",
         loop("    v11 float = ldx v4:xd, v9:i *8\n    v12 float = fadd v11, v8\n    stx v4:xd, v9:i, v12 *8\n"), true},
        {"a sum without a store",
         loop("    v11 float = ldx v4:xd, v9:i *8\n    v12 float = fadd v11, v8\n"), false},
        {"two counters over two list parameters", two_counters(false), true},
        {"two counters over a list from a record", two_counters(true), false},
        {"a body of 64 instructions", loop(padded(60)), true},
        {"a body of 65 instructions", loop(padded(61)), false},
        {"an element offset", loop("    v11 float = ldx v4:xd, v9:i *8 +1\n    stx v5:yd, v9:i, v11 *8\n"), false},
        {"4-byte elements", loop("    v11 float = ldx v4:xd, v9:i *4\n    stx v5:yd, v9:i, v11 *8\n"), false},
        {"a float operation before the first load",
         loop("    v12 float = fmul v8, v8\n    v11 float = ldx v4:xd, v9:i *8\n    stx v5:yd, v9:i, v11 *8\n"),
         false},
        {"a call", loop("    v11 float = ldx v4:xd, v9:i *8\n    call g()\n    stx v5:yd, v9:i, v11 *8\n"), false},
        {"a stored value that is not a lane", loop("    v11 float = ldx v4:xd, v9:i *8\n    stx v5:yd, v9:i, v8 *8\n"),
         false},
        {"a `while` header that polls the time limit", polled(loop(MAP), "call rt.limits_poll()"), true},
        {"a header that makes another call", polled(loop(MAP), "call g()"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(vectorised(c.text), c.taken) << c.what;
    EXPECT_FALSE(vectorised(loop(MAP), "vmap"));
    EXPECT_FALSE(vectorised(loop(MAP), "", "rt.f"));
}

// The built loop: eleven new blocks, with a four-lane body of "vldx",
// "vfmul" and "vstx" on byte offsets, and the splat of 2.0 before it; and
// a twelfth, the alignment test, that the test of the run's length leads to
// when the run is long enough for the peel (fewer go to the lanes at once).
TEST(Vmap, BuildsPeelFourTwoAndTail) {
    auto g = read_func(loop(MAP));
    ASSERT_TRUE(g.ok()) << g.error();
    size_t n = g->blocks.size();
    vmap_loops(*g, OptSwitches::parse("vmapfewfirst"));
    ASSERT_EQ(g->blocks.size(), n + 11);
    EXPECT_EQ(g->blocks[n + 1].term.targets, (Ids{int64_t(n + 2), int64_t(n + 3)}));
    auto f = read_func(loop(MAP));
    ASSERT_TRUE(f.ok()) << f.error();
    vmap_loops(*f, OptSwitches{});
    ASSERT_EQ(f->blocks.size(), n + 12);
    EXPECT_EQ(f->blocks[n + 1].term.targets, (Ids{int64_t(n + 3), int64_t(n + 11)}));
    EXPECT_EQ(f->blocks[n + 11].term.targets, (Ids{int64_t(n + 2), int64_t(n + 3)}));
    EXPECT_EQ(f->blocks[0].term.targets[0], int64_t(n));
    const auto& conv = f->blocks[n + 4].insts;
    EXPECT_EQ(conv.back().opcode, Opcode::Vsplat);
    const auto& four = f->blocks[n + 6].insts;
    ASSERT_GE(four.size(), 3u);
    EXPECT_EQ(four[0].opcode, Opcode::Vldx);
    EXPECT_EQ(four[0].imm, 1);
    EXPECT_EQ(four[1].opcode, Opcode::Vfmul);
    EXPECT_EQ(four[2].opcode, Opcode::Vstx);
    EXPECT_TRUE(f->vals[four[0].dst].is_vec4());
    EXPECT_EQ(f->blocks[n + 9].insts[0].opcode, Opcode::Vend);
    EXPECT_EQ(f->blocks[n + 10].term.targets[0], 1);
}

// The escape-time nest and the shapes next to it that stay as they are.
#include <string>

#include "mir/opt/later.hpp"
#include "opt_cases.hpp"

using namespace zyl::mir;

namespace {

// An outer loop over x < n whose inner loop counts k up to 50 steps of
// z := z * z + c while |z|^2 <= 4.0; the count is printed after it.
const std::string NEST = R"(fn counts(v0:n int, v1:ci float) unit
  b0(v0:n int, v1:ci float):
    v2:x int = const 0
    jump b1(v2:x)
  b1(v3:x int):
    v5 bool = lt v3:x, v0:n
    branch v5, b2(), b3()
  b2:
    v6 float = itof v3:x
    v7 float = fconst 3.0
    v8 float = fmul v6, v7
    v9 float = itof v0:n
    v10 float = fdiv v8, v9
    v11 float = fconst 1.5
    v12:cr float = fsub v10, v11
    v13:zr float = fconst 0.0
    jump b4(v2:x, v13:zr, v13:zr)
  b3:
    return
  b4(v16:k int, v19:zr float, v21:zi float):
    v17 int = const 50
    v18 bool = lt v16:k, v17
    branch v18, b5(), b6()
  b5:
    v20 float = fmul v19:zr, v19:zr
    v22 float = fmul v21:zi, v21:zi
    v23 float = fadd v20, v22
    v24 float = fconst 4.0
    v25 bool = fgt v23, v24
    branch v25, b7(), b8()
  b6:
    call rt.out_int(v16:k)
    call rt.out_nl()
    v54 int = const 1
    v55 int = add v3:x, v54
    jump b1(v55)
  b7:
    jump b6()
  b8:
    v32 float = fsub v20, v22
    v36:t float = fadd v32, v12:cr
    v37 float = fconst 2.0
    v38 float = fmul v37, v19:zr
    v39 float = fmul v38, v21:zi
    v43 float = fadd v39, v1:ci
    v46 int = const 1
    v47 int = add v16:k, v46
    jump b4(v47, v36:t, v43)
)";

std::string with(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

int kernel_calls(const Func& f) {
    int n = 0;
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts) n += i.opcode == Opcode::Call && i.name == "rt.vec_escape";
    return n;
}

}  // namespace

TEST(Vecloop, RewritesTheExactNestOnly) {
    struct Case {
        const char* what;
        std::string text;
        int calls;
    };
    const Case cases[] = {
        {"the nest", NEST, 1},
        {"the smallest limit", with(NEST, "const 50", "const 1"), 1},
        {"the largest limit", with(NEST, "const 50", "const 1048576"), 1},
        {"a limit of 0", with(NEST, "const 50", "const 0"), 0},
        {"a limit past the kernel's", with(NEST, "const 50", "const 1048577"), 0},
        {"another threshold", with(NEST, "fconst 4.0", "fconst 16.0"), 1},
        {"the 2.0 shared from before the loop",
         with(with(NEST, "    v37 float = fconst 2.0\n", ""), "    v13:zr float = fconst 0.0\n",
              "    v13:zr float = fconst 0.0\n    v37 float = fconst 2.0\n"),
         1},
        {"a step constant other than 2.0", with(NEST, "fconst 2.0", "fconst 3.0"), 0},
        {"k <= limit", with(NEST, "lt v16:k, v17", "le v16:k, v17"), 0},
        {"limit > k", with(NEST, "lt v16:k, v17", "gt v17, v16:k"), 0},
        {"an outer counter from 1", with(NEST, "v2:x int = const 0\n", "v2:x int = const 1\n"), 0},
        {"zr read after the inner loop", with(NEST, "call rt.out_int(v16:k)", "call rt.out_float(v19:zr)"), 0},
        {"cr from a call", with(NEST, "v12:cr float = fsub v10, v11", "v12:cr float = call g(v10)"), 0},
        {"cr from a checked operation", with(NEST, "v10 float = fdiv v8, v9", "v10 float = fdiv v8, v9 !s0"), 0},
        {"ci made in the outer loop", with(NEST, "fadd v39, v1:ci", "fadd v39, v11"), 0},
        {"an add with a trap site", with(NEST, "v47 int = add v16:k, v46", "v47 int = add v16:k, v46 !s0"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = read_func(c.text);
        ASSERT_TRUE(f.ok()) << f.error();
        Func g = vecloop(*f, OptSwitches{});
        EXPECT_EQ(kernel_calls(g), c.calls);
        if (c.calls == 0) {
            EXPECT_EQ(func_text(g), func_text(*f));
        }
        EXPECT_EQ(verify(g), std::vector<std::string>{});
    }
}

TEST(Vecloop, SwitchesAndRuntimeFunctionsKeepTheNest) {
    auto f = read_func(NEST);
    ASSERT_TRUE(f.ok()) << f.error();
    for (const char* off : {"vec", "vecloop"}) EXPECT_EQ(vecloop(*f, OptSwitches::parse(off)), *f) << off;
    Func rt = *f;
    rt.name = "rt.counts";
    EXPECT_EQ(vecloop(rt, OptSwitches{}), rt);
}

// The kernel path reads each point's count into the block after the inner
// loop, and the inner loop, kept for more points, hands k on to it.
TEST(Vecloop, CountsReachTheBlockAfterTheInnerLoop) {
    auto f = read_func(NEST);
    ASSERT_TRUE(f.ok()) << f.error();
    Func g = vecloop(*f, OptSwitches{});
    ASSERT_EQ(kernel_calls(g), 1);
    // The inner loop is still there, now handing k to the block after it.
    EXPECT_EQ(g.blocks[6].params.size(), 1u);
    EXPECT_EQ(g.blocks[4].term.args[1], Ids{16});
    EXPECT_EQ(g.blocks[7].term.args[0], Ids{16});
    // One point's count: "ldx" of the count data at the outer counter.
    const Block& count = g.blocks[9 + 8];
    ASSERT_EQ(count.insts.size(), 2u);
    EXPECT_EQ(count.insts[1].opcode, Opcode::Ldx);
    EXPECT_EQ(count.insts[1].b, 3);
    EXPECT_EQ(count.term.targets[0], 6);
}

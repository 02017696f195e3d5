// Parallel loops: the figures that decide whether a run is worth its start,
// and what a loop lowers to against a tiny threaded runtime: the chunk
// record's words, the trap sites of chunks, the warnings and refusals.
#include <gtest/gtest.h>

#include <cstdint>

#include "fixture.hpp"
#include "mir/lower/conc/par.hpp"

namespace lower_test {
namespace {

using zyl::mir::par_need;

const std::string& PAR_RT() {
    static const std::string t = std::string(PRINT_RT) +
                                 "fn task_new(k int) int\n    k\n"
                                 "fn dispatch(n int, r int)\n    return\n"
                                 "fn failed() bool\n    false\n"
                                 "fn list_new(n int) List[int]\n    []\n"
                                 "fn list_new_for(a int, b int, p int, w int) List[int]\n    []\n"
                                 "fn list_push(l List[int], v int)\n    return\n"
                                 "fn env_new(n int) int\n    n\n"
                                 "fn par_worth(a int, b int, w int, m int, s int) bool\n    true\n"
                                 "fn par_start(k int, e int, a int, b int, w int) int\n    k\n"
                                 "fn par_wait(h int) bool\n    true\n"
                                 "fn par_combine(h int, e int, a int, c int) bool\n    true\n"
                                 "fn par_fail(h int)\n    return\n"
                                 "fn par_gather(h int, k int, l List[int], w int)\n    return\n"
                                 "fn par_save(l List[int], d int, w int, f int) int\n    0\n"
                                 "fn par_restore(l List[int], s int, d int, w int, f int)\n    return\n";
    return t;
}

Result<mir::Module, mir::Problems> lower_par(const std::string& src) { return lower({source(src)}, PAR_RT().c_str()); }

// The constant operands of each call of callee in the function, in order.
std::vector<std::vector<int64_t>> call_consts(const mir::Module& m, const std::string& fn, const std::string& callee) {
    std::vector<std::vector<int64_t>> out;
    for (const auto& f : m.funcs) {
        if (f.name != fn) continue;
        std::map<int64_t, int64_t> consts;
        for (const auto& b : f.blocks)
            for (const auto& i : b.insts) {
                if (i.opcode == mir::Opcode::Const) consts[i.dst] = i.imm;
                if (i.opcode != mir::Opcode::Call || i.name != callee) continue;
                std::vector<int64_t> ops{i.a, i.b, i.c};
                if (i.rest) ops.insert(ops.end(), i.rest->begin(), i.rest->end());
                std::vector<int64_t> row;
                for (int64_t k = 0; k < i.n && k < (int64_t)ops.size(); k++)
                    row.push_back(consts.count(ops[(size_t)k]) ? consts[ops[(size_t)k]] : -999);
                out.push_back(row);
            }
    }
    return out;
}

TEST(ParNeed, LeastWorthwhileCount) {
    const struct {
        int64_t work, total, need;
    } cases[] = {
        {0, 0, 65536},  {100, 0, 656},         {4095, 0, 17},           {4096, 0, 2},
        {5000, 0, 2},   {10, 1048576, 104858}, {1000000, 1048576, 2}, {-3, 0, 65536},
    };
    for (const auto& c : cases) EXPECT_EQ(par_need(c.work, c.total), c.need) << c.work << " " << c.total;
}

TEST(ParCost, ProductsAndSumsStopAtTheCap) {
    using zyl::mir::COST_CAP;
    EXPECT_EQ(zyl::mir::cost_mul(4096, 1LL << 40), COST_CAP);
    EXPECT_EQ(zyl::mir::cost_mul(INT64_MAX, INT64_MAX), COST_CAP);
    EXPECT_EQ(zyl::mir::cost_add(COST_CAP, 1), COST_CAP);
    EXPECT_EQ(zyl::mir::cost_add(INT64_MAX, INT64_MAX), COST_CAP);
    EXPECT_EQ(zyl::mir::cost_mul(16, 256), 4096);
}

TEST(LowerPar, WrittenLoopAndItsChunkRecord) {
    auto r = lower_par(
        "fn f(i int) int\n    i + 1\n"
        "fn main()\n    mut a := 0\n    mut b := 0\n    par for i in 0..100\n        a += f(i)\n        b += i\n"
        "    print(a + b)\n");
    ASSERT_TRUE(r.ok()) << problems(r.error());
    // A written loop that calls a function: work 4096, mode 0, no slow part.
    auto worth = call_consts(*r, "main", "rt.par_worth");
    ASSERT_EQ(worth.size(), 1u);
    EXPECT_EQ(worth[0], (std::vector<int64_t>{0, 100, 4096, 0, 0}));
    // Two accumulators, captured too: four environment words.
    EXPECT_EQ(call_consts(*r, "main", "rt.env_new"), (std::vector<std::vector<int64_t>>{{4}}));
    EXPECT_EQ(call_consts(*r, "main", "rt.par_combine")[0], (std::vector<int64_t>{-999, -999, 2, 2}));
    // a's sum, least and greatest at bytes 104 to 120, b's at 128 to 144.
    std::string chunk = fns(r, {"task.0"});
    for (const char* at : {"const 104", "const 112", "const 120", "const 128", "const 136", "const 144"})
        EXPECT_NE(chunk.find(at), std::string::npos) << at << "\n" << chunk;
    EXPECT_NE(fns(r, {"rt.dispatch"}).find("call task.0"), std::string::npos);
    // Trap sites of the chunk's body name the function that holds the loop.
    int64_t in_main = 0;
    for (const auto& s : r->sites) {
        EXPECT_NE(s.func, "task.0");
        if (s.func == "main" && s.rule == "expr.arith.1") in_main++;
    }
    EXPECT_GE(in_main, 4);
}

TEST(LowerPar, BuildsAndWrittenLists) {
    auto r = lower_par(
        "fn main()\n    mut xs := [0]\n    mut ys := [1]\n    mut zs := [2]\n    mut us := [3]\n    mut vs := [4]\n"
        "    mut w := [5, 6, 7]\n"
        "    par for i in 0..3\n        xs.push(i)\n        ys.push(i)\n        w[i] = w[i] * 2\n"
        "    par for i in 0..3\n        xs.push(i)\n        ys.push(i)\n        zs.push(i)\n        us.push(i)\n"
        "    par for i in 0..3\n        xs.push(i)\n        ys.push(i)\n        zs.push(i)\n        us.push(i)\n"
        "        vs.push(i)\n");
    ASSERT_TRUE(r.ok()) << problems(r.error());
    // Builds land in argument words 23 to 26 (record words 33 to 36, past
    // the runtime's); up to four lists are built, a fifth makes the loop
    // run in order.
    EXPECT_EQ(call_consts(*r, "main", "rt.par_gather"),
              (std::vector<std::vector<int64_t>>{{-999, 23, -999, 8},
                                                 {-999, 24, -999, 8},
                                                 {-999, 23, -999, 8},
                                                 {-999, 24, -999, 8},
                                                 {-999, 25, -999, 8},
                                                 {-999, 26, -999, 8}}));
    EXPECT_EQ(call_consts(*r, "main", "rt.par_start").size(), 2u);
    std::string chunk = fns(r, {"task.0"});
    EXPECT_NE(chunk.find("const 264"), std::string::npos) << chunk;
    EXPECT_NE(chunk.find("const 272"), std::string::npos) << chunk;
    std::string wide = fns(r, {"task.1"});
    for (const char* at : {"const 264", "const 272", "const 280", "const 288"})
        EXPECT_NE(wide.find(at), std::string::npos) << at << "\n" << wide;
    // The list whose elements the chunks write is saved before they start
    // and put back before the in-order rerun.
    EXPECT_EQ(call_consts(*r, "main", "rt.par_save"), (std::vector<std::vector<int64_t>>{{-999, 0, 8, -1}}));
    EXPECT_EQ(call_consts(*r, "main", "rt.par_restore").size(), 1u);
    std::vector<std::string> remarks = r->remarks;
    ASSERT_EQ(remarks.size(), 1u);
    EXPECT_EQ(remarks[0],
              "main.zyl:17:5: warning[conc.par.13]: `par for i` runs in order: the body changes the captured list "
              "`zs` (`push`, a method call on it or its elements, or a `mut` argument)");
}

// A body that cannot fail once the lists it indexes are long enough takes
// no copy of the lists it writes: their lengths are checked before the
// chunks start. Any step that can fail keeps the copy and its restore.
TEST(LowerPar, UnfailingBodiesWriteUncopied) {
    struct Case {
        const char* body;
        size_t guards;  // length checks besides the range's own (0: the lists are copied)
    };
    const Case cases[] = {
        {"        xs[i] = -1\n        ys[i] = xs[i]\n", 2},
        {"        fs[i] += fs[i] * 0.5 - 1.0\n        if fs[i] > 2.0 and not flag\n            xs[i] = 0\n", 2},
        {"        v := fs[i] * 2.0\n        fs[i] = v\n", 1},
        // Integer arithmetic, an index other than the loop's, a call: each can fail.
        {"        xs[i] = xs[i] + 1\n", 0},
        {"        xs[i] = ys[i / 2]\n", 0},
        {"        xs[i] = ys.len()\n", 0},
        {"        xs[i] = -ys[i]\n", 0},
        // A comparison of other than numbers and truth values may run the program's own `eq` or `cmp`.
        {"        if name == \"a\"\n            xs[i] = 0\n", 0},
    };
    for (const Case& c : cases) {
        size_t lens[2] = {0, 0};
        for (int o = 0; o < 2; o++) {
            auto r = lower({source(std::string("fn main()\n    flag := false\n    name := \"b\"\n    mut xs := [1, 2, 3]\n"
                                               "    mut ys := [4, 5, 6]\n    mut fs := [1.0, 2.0, 3.0]\n"
                                               "    par for i in 0..3\n") +
                                   c.body + "    print(xs[0])\n")},
                           PAR_RT().c_str(), mir::OptSwitches::parse(o ? "parguard" : ""));
            ASSERT_TRUE(r.ok()) << problems(r.error());
            ASSERT_EQ(call_consts(*r, "main", "rt.par_start").size(), 1u) << c.body;
            bool uncopied = c.guards != 0 && o == 0;
            EXPECT_EQ(call_consts(*r, "main", "rt.par_save").empty(), uncopied) << c.body << o;
            EXPECT_EQ(call_consts(*r, "main", "rt.par_restore").empty(), uncopied) << c.body << o;
            for (const auto& f : r->funcs)
                if (f.name == "main")
                    for (const auto& b : f.blocks)
                        for (const auto& i : b.insts) lens[o] += i.opcode == mir::Opcode::Len;
        }
        EXPECT_EQ(lens[0], lens[1] + c.guards) << c.body;
    }
}

TEST(LowerPar, InOrderLoopsAndTheirWarnings) {
    struct Case {
        const char* body;
        const char* reason;  // "" when no line is printed
    };
    const Case cases[] = {
        {"    k := 3\n    par for i in k..=k\n        s += i\n", ""},
        {"    par for i in 0..3\n        if i > 1\n            s += 1\n", "the body assigns the outer variable `s`"},
        {"    par for i in 0..3\n        s += i\n        s += 1\n",
         "`s` is updated by more than one `+=`, is read, or is not an `int`"},
        {"    par for i in 0..3\n        if i > 1\n            break\n        s += 1\n", ""},
    };
    for (const Case& c : cases) {
        auto r = lower_par(std::string("fn main()\n    mut s := 0\n") + c.body + "    print(s)\n");
        ASSERT_TRUE(r.ok()) << problems(r.error());
        EXPECT_TRUE(call_consts(*r, "main", "rt.par_start").empty()) << c.body;
        std::string want = std::string(c.reason).empty()
                               ? ""
                               : "main.zyl:3:5: warning[conc.par.13]: `par for i` runs in order: " + std::string(c.reason);
        EXPECT_EQ(r->remarks.empty() ? "" : r->remarks[0], want) << c.body;
    }
    // A written `par for mut` changes only its own elements: it runs in order.
    EXPECT_EQ(problems_of("fn main()\n    mut xs := [1]\n    par for mut x in xs\n        x += 1\n", PAR_RT().c_str()),
              "lowered");
}

}  // namespace
}  // namespace lower_test

#include <algorithm>
#include <string>
#include <vector>

#include "mir/opt/passes.hpp"
#include "opt_cases.hpp"

using namespace zyl::mir;
using opt_test::run_cases;

namespace {

// An `if` on a constant comparison, as the lowering leaves it.
const char* const CONST_IF =
    "(v0 int) int\n"
    "  b0(v0 int):\n"
    "    v1 int = const 2\n"
    "    v2 int = const 3\n"
    "    v3 bool = lt v1, v2\n"
    "    branch v3, b1(), b2()\n"
    "  b1:\n"
    "    v4 int = add v0, v1 !s0\n"
    "    jump b3(v4)\n"
    "  b2:\n"
    "    jump b3(v0)\n"
    "  b3(v5 int):\n"
    "    return v5\n";

const char* const CONST_IF_DONE =
    "(v0 int) int\n"
    "  b0(v0 int):\n"
    "    v1 int = const 2\n"
    "    jump b1()\n"
    "  b1:\n"
    "    v4 int = add v0, v1 !s0\n"
    "    jump b2()\n"
    "  b2:\n"
    "    return v4\n";

void end_of_function(Func& f) { EXPECT_EQ(clean_up(f, {}), std::vector<std::string>{}); }

// What a clean-up breaks: the order rules, and a module step among the
// function steps, since the lowering runs them alone on each function it
// finishes.
std::vector<std::string> clean_up_problems(const std::vector<Pass>& steps) {
    std::vector<std::string> out = order_problems(steps);
    bool module_seen = false;
    for (Pass p : steps) {
        if (pass_info(p).kind == PassKind::Module) module_seen = true;
        else if (module_seen) out.push_back(std::string(pass_info(p).word) + " after a module pass");
    }
    return out;
}

// A program function that inlines a leaf and a runtime one, so each
// kind of row finds something to work on.
const char* const SMALL_MODULE =
    "# MIR (unstable) of t.zyl\n\n"
    "fn leaf(v0 int) int\n  b0(v0 int):\n    v1 int = add v0, v0 !s0\n    return v1\n\n"
    "fn main(v0 int) int\n  b0(v0 int):\n    v1 int = call leaf(v0)\n    v2 int = const 2\n"
    "    v3 int = const 3\n    v4 bool = lt v2, v3\n    branch v4, b1(), b2()\n  b1:\n    jump b2()\n"
    "  b2:\n    return v1\n\n"
    "fn rt.id(v0 int) int\n  b0(v0 int):\n    return v0\n";

}  // namespace

TEST(Pipeline, EndOfFunctionCleanUp) {
    run_cases(end_of_function,
              {{"the branch folds and the join goes", std::string("fn f") + CONST_IF,
                std::string("fn f") + CONST_IF_DONE}});
}

TEST(Pipeline, KeepsItsOrderRules) {
    EXPECT_EQ(pass_table_problems(), std::vector<std::string>{});
    EXPECT_EQ(clean_up_problems(CLEAN_UP()), std::vector<std::string>{});
    // The rules catch the orders they forbid.
    const struct {
        std::vector<Pass> steps;
        size_t broken;
    } cases[] = {
        {{Pass::simplify, Pass::constfold}, 1},
        {{Pass::constfold, Pass::simplify}, 1},
        {{Pass::simplify, Pass::constfold, Pass::simplify}, 0},
        {{Pass::recurse, Pass::simplify, Pass::constfold, Pass::simplify}, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_up_problems(c.steps).size(), c.broken) << c.steps.size();
    // The pipeline with the recursion marks first, and with the tables
    // after the expansion.
    std::vector<Pass> marks_first = PIPELINE();
    std::rotate(marks_first.begin(), marks_first.end() - 1, marks_first.end());
    EXPECT_EQ(order_problems(marks_first),
              (std::vector<std::string>{"recurse after the last expand: the recursion marks read the calls that are left",
                                        "recurse after the last leaves: the recursion marks read the calls that are left",
                                        "recurse after the last lateinline: the recursion marks read the calls that are left",
                                        "recurse after the last dropwide: the recursion marks read the calls that are left",
                                        "recurse after the last rtleaves: the recursion marks read the calls that are left"}));
    std::vector<Pass> late_tables = PIPELINE();
    auto tables = std::find(late_tables.begin(), late_tables.end(), Pass::tables);
    std::rotate(tables, tables + 1, std::find(late_tables.begin(), late_tables.end(), Pass::expand) + 1);
    EXPECT_EQ(order_problems(late_tables),
              std::vector<std::string>{"expand after the first tables: expansion inlines the bodies of the tables"});
}

// Every row is found by its name and runs alone on a module that verifies,
// leaving one that verifies; the recursion marks come last.
TEST(Pipeline, EveryPassRunsAloneByItsName) {
    for (size_t k = 0; k < PASS_COUNT; ++k) {
        Pass p = Pass(k);
        const char* name = pass_info(p).word;
        EXPECT_EQ(pass_named(name), p) << name;
        auto m = read_module(SMALL_MODULE);
        ASSERT_TRUE(m.ok()) << m.error();
        EXPECT_EQ(run_pass(*m, p, true), std::vector<std::string>{}) << name;
        for (const Func& f : m->funcs) EXPECT_EQ(verify(f), std::vector<std::string>{}) << name << " " << f.name;
    }
    EXPECT_EQ(pass_named("nosuch"), std::nullopt);
    // Address folding is named for what it folds; "fold" is only its switch word.
    EXPECT_EQ(pass_named("addrfold"), Pass::addrfold);
    EXPECT_EQ(pass_named("fold"), std::nullopt);
    EXPECT_EQ(pass_named("constfold"), Pass::constfold);
    EXPECT_EQ(PIPELINE().back(), Pass::recurse);
    // Alone, the expansion inlines the leaf with the tables of the module.
    auto m = read_module(SMALL_MODULE);
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(run_pass(*m, Pass::expand, true), std::vector<std::string>{});
    for (const Block& b : m->funcs[1].blocks)
        for (const Inst& i : b.insts) EXPECT_NE(i.opcode, Opcode::Call) << i.name;
}

// With verify_each a step answers for the problems it brings, by its word;
// a fault the lowering handed over is not the step's.
TEST(Pipeline, VerifiesAfterEveryStepWhenAsked) {
    auto m = read_module(
        "# MIR (unstable) of t.zyl\n\nfn main(v0 float) int\n  b0(v0 float):\n    v1 int = add v0, v0 !s0\n"
        "    return v1\n");
    ASSERT_TRUE(m.ok()) << m.error();
    const Func& f = m->funcs[0];
    std::vector<std::string> known, out;
    blame_new(f, Pass::constfold, known, out);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].substr(0, 23), "after constfold: main: ") << out[0];
    EXPECT_EQ(known, verify(f));
    out.clear();
    blame_new(f, Pass::simplify, known, out);
    EXPECT_EQ(out, std::vector<std::string>{});
    OptSwitches sw;
    sw.verify_each = true;
    EXPECT_EQ(optimize(*m, sw), std::vector<std::string>{});
    EXPECT_EQ(run_pass(*m, Pass::recurse, true), std::vector<std::string>{});
}

// Functions worked on side by side come out as in an ordered sweep: a
// length known across a call reads the callee as the ordered sweep leaves
// it, whether the callee comes before the caller (and was tidied already)
// or after it, and whether it calls itself.
TEST(Pipeline, SideBySideAsInOrder) {
    const std::string pushes = "    v0 List[int] = call rt.list_new()\n    v1 int = const 1\n"
                               "    call rt.list_push(v0, v1)\n    call rt.list_push(v0, v1)\n";
    // Reads only the length once the sweep has folded away the branch
    // that hands the list on.
    auto reader = [](const std::string& name, const std::string& self) {
        return "fn " + name + "(v0 List[int]) int\n  b0(v0 List[int]):\n    v1 int = const 2\n"
               "    v2 int = const 3\n    v3 bool = lt v1, v2\n    branch v3, b1(), b2()\n  b1:\n" + self +
               "    v4 int = len v0\n    return v4\n  b2:\n    v6 int = call sink(v0)\n    return v6\n\n";
    };
    auto caller = [&](const std::string& name, const std::string& callee) {
        return "fn " + name + "() int\n  b0:\n" + pushes + "    v2 int = call " + callee +
               "(v0)\n    v3 int = len v0\n    v4 int = add v2, v3 !s0\n    return v4\n\n";
    };
    std::string text = "# MIR (unstable) of t.zyl\n\n" + reader("early", "") + caller("c1", "early") +
                       caller("c2", "late") + reader("late", "") + reader("self", "    v5 int = call self(v0)\n") +
                       caller("c3", "self") + caller("c4", "nosuch");
    for (int i = 0; i < 8; ++i) text += caller("more" + std::to_string(i), i % 2 ? "early" : "late");
    text.pop_back();
    auto ordered = read_module(text);
    ASSERT_TRUE(ordered.ok()) << ordered.error();
    Module side = *ordered;
    // Without inlining, the calls stay for the lengths to be read across.
    OptSwitches one = OptSwitches::parse("expand,wide,lateinline,leaves,allocinline"), four = one;
    four.threads = 4;
    EXPECT_EQ(optimize(*ordered, one), std::vector<std::string>{});
    EXPECT_EQ(optimize(side, four), std::vector<std::string>{});
    EXPECT_EQ(module_text(side), module_text(*ordered));
}

// The sweeps that pass a function by when none of their rows runs on it
// (the runtime's functions in a sweep of program rows) and work in place
// when no row reads another function give the module of the sweeps that
// copy every function: a runtime function whose compare a function row
// moves to its branch, program functions the program rows change, and
// lengths read across calls, on one thread and on several.
TEST(Pipeline, SweepsPassingByAsCopying) {
    auto compare_early = [](const std::string& name) {
        return "fn " + name + "(v0 int) int\n  b0(v0 int):\n    v1 int = const 3\n    v2 bool = gt v0, v1\n"
               "    v3 int = call sink(v0)\n    branch v2, b1(), b2()\n  b1:\n    return v3\n  b2:\n"
               "    return v0\n\n";
    };
    std::string text = "# MIR (unstable) of t.zyl\n\n";
    for (int i = 0; i < 300; ++i) text += compare_early((i % 3 ? "rt.f" : "g") + std::to_string(i));
    text += "fn main() int\n  b0:\n    v0 int = const 7\n    v1 int = call g0(v0)\n    return v1";
    auto read = read_module(text);
    ASSERT_TRUE(read.ok()) << read.error();
    auto optimized = [&](const std::string& off, size_t threads) {
        Module m = *read;
        OptSwitches sw = OptSwitches::parse("expand,wide,lateinline,leaves,allocinline," + off);
        sw.threads = threads;
        EXPECT_EQ(optimize(m, sw), std::vector<std::string>{}) << off;
        return module_text(m);
    };
    std::string copying = optimized("idlesweep,sweepmove", 4);
    // The runtime's functions were worked on: the compare follows the call.
    size_t f1 = copying.find("fn rt.f1(");
    ASSERT_NE(f1, std::string::npos);
    EXPECT_LT(copying.find("call sink", f1), copying.find(" = gt ", f1)) << copying.substr(f1, 300);
    for (const auto& [off, threads] : std::vector<std::pair<std::string, size_t>>{
             {"", 4}, {"", 1}, {"idlesweep", 4}, {"sweepmove", 4}, {"idlesweep,sweepmove", 1}})
        EXPECT_EQ(optimized(off, threads), copying) << off << " " << threads;
}

// A pass's lookup gives the last function of a name and none for a name no
// function has or the function an ordered sweep has taken out; it compares
// the names of that name's functions only, so a sweep in which every
// function looks up another grows with the functions, not their square.
TEST(Pipeline, LookupByName) {
    Module m;
    const size_t n = 2000;
    m.funcs.resize(n + 1);
    for (size_t k = 0; k < n; ++k) m.funcs[k].name = "f" + std::to_string(k);
    m.funcs[n].name = "f7";
    ModuleLookup look(m);
    EXPECT_EQ(look.find("f7"), &m.funcs[n]);
    EXPECT_EQ(look.find("nosuch"), nullptr);
    Func taken = std::move(m.funcs[5]);
    EXPECT_EQ(look.find("f5"), nullptr);
    m.funcs[5] = std::move(taken);
    look.compared = 0;
    for (size_t k = 0; k < n; ++k) EXPECT_EQ(look.find("f" + std::to_string(k))->name, "f" + std::to_string(k));
    EXPECT_LE(look.compared, n + 1);
}

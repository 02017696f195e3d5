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

// What a pipeline breaks of the order rules, one text each.
std::vector<std::string> order_problems(const std::vector<Pass>& steps) {
    std::vector<std::string> out;
    auto word = [](Pass p) { return std::string(pass_info(p).word); };
    for (const OrderRule& r : PIPELINE_RULES()) {
        auto first = std::find(steps.begin(), steps.end(), r.first);
        if (first == steps.end() || std::find(steps.begin(), steps.end(), r.then) == steps.end()) continue;
        if (r.after_last) first = std::find(steps.rbegin(), steps.rend(), r.first).base() - 1;
        if (std::find(first + 1, steps.end(), r.then) == steps.end())
            out.push_back(word(r.then) + " after " + (r.after_last ? "the last " : "the first ") + word(r.first) +
                          ": " + r.why);
    }
    // The lowering runs the function steps alone on each function it
    // finishes, so no module step may come between them.
    bool module_seen = false;
    for (Pass p : steps) {
        if (pass_info(p).kind == PassKind::Module) module_seen = true;
        else if (module_seen) out.push_back(word(p) + " after a module pass");
    }
    return out;
}

}  // namespace

TEST(Pipeline, EndOfFunctionCleanUp) {
    run_cases(end_of_function,
              {{"the branch folds and the join goes", std::string("fn f") + CONST_IF,
                std::string("fn f") + CONST_IF_DONE}});
}

TEST(Pipeline, KeepsItsOrderRules) {
    EXPECT_EQ(order_problems(PIPELINE()), std::vector<std::string>{});
    // The rules catch the orders they forbid.
    EXPECT_EQ(order_problems(CLEAN_UP()), std::vector<std::string>{});
    const struct {
        std::vector<Pass> steps;
        size_t broken;
    } cases[] = {
        {{Pass::simplify, Pass::fold}, 1},
        {{Pass::fold, Pass::simplify}, 1},
        {{Pass::simplify, Pass::fold, Pass::simplify}, 0},
        {{Pass::recurse, Pass::simplify, Pass::fold, Pass::simplify}, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(order_problems(c.steps).size(), c.broken) << c.steps.size();
}

// Every pass row is found by its word, and the recursion marks come last.
TEST(Pipeline, PassRowsAreFoundByTheirWords) {
    for (size_t k = 0; k < SWITCH_COUNT; ++k) {
        auto p = pass_named(SWITCH_ROWS[k].word);
        if (p) {
            EXPECT_EQ(size_t(*p), k) << SWITCH_ROWS[k].word;
        }
    }
    EXPECT_EQ(pass_named("nosuch"), std::nullopt);
    EXPECT_EQ(pass_named("fold"), Pass::addrfold);
    EXPECT_EQ(pass_named("constfold"), Pass::fold);
    EXPECT_EQ(PIPELINE().back(), Pass::recurse);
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
    blame_new(f, Pass::fold, known, out);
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

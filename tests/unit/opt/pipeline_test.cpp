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

void end_of_function(Func& f) {
    simplify_all(f);
    fold_in(f);
    simplify_all(f);
}

}  // namespace

TEST(Pipeline, EndOfFunctionCleanUp) {
    run_cases(end_of_function,
              {{"the branch folds and the join goes", std::string("fn f") + CONST_IF,
                std::string("fn f") + CONST_IF_DONE}});
}

TEST(Pipeline, InlineModuleLeavesRuntimeFunctions) {
    auto m = read_module(std::string("# MIR (unstable) of t.zyl\n\nfn main") + CONST_IF +
                         "\nfn rt.helper" + CONST_IF);
    ASSERT_TRUE(m.ok()) << m.error();
    inline_module(*m);
    EXPECT_EQ(module_text(*m) + "\n", std::string("# MIR (unstable) of t.zyl\n\nfn main") +
                                          CONST_IF_DONE + "\nfn rt.helper" + CONST_IF);
}

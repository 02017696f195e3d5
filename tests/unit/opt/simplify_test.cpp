/*
 * Runs the simplification passes over small functions written as MIR text and compares the result
 * with the text expected after them. Each table goes to run_cases with one pass. simplify_all rows
 * show the combined effect: a folded branch also drops the blocks it cuts off, forwards block
 * arguments and removes values left unread. Other tables name a single step, so its effect shows
 * without the cleanup that would follow. In the expected texts blocks are renumbered to close
 * gaps, while values keep their ids.
 */
#include "mir/opt/passes.hpp"
#include "opt_cases.hpp"

using namespace zyl::mir;
using opt_test::run_cases;

// In the first row v1 is 0, so the edge to b2 is taken and b1 becomes unreachable. The old b2 is
// then b1, its parameter v3 has v0 as its only feed and is replaced by it, and v1 goes because
// nothing reads it. In the second row -1 counts as true, since only 0 takes the second edge.
TEST(Simplify, ConstantBranchesAndUnreachableBlocks) {
    // The last row shows that having a predecessor does not keep a block: b1 jumps to itself but
    // cannot be reached from b0. Removing it shifts b2 and b3 down by one, so the branch and the
    // jump must both be retargeted.
    run_cases(simplify_all, {
        {"a branch on 0 takes the second edge with its arguments",
         "fn f(v0 int) int\n"
         "  b0(v0 int):\n"
         "    v1 bool = const 0\n"
         "    branch v1, b1(v0), b2(v0)\n"
         "  b1(v2 int):\n"
         "    return v2\n"
         "  b2(v3 int):\n"
         "    v4 int = add v3, v3\n"
         "    return v4\n",
         "fn f(v0 int) int\n"
         "  b0(v0 int):\n"
         "    jump b1()\n"
         "  b1:\n"
         "    v4 int = add v0, v0\n"
         "    return v4\n"},
        {"any other constant takes the first edge",
         "fn f() int\n"
         "  b0:\n"
         "    v0 int = const -1\n"
         "    branch v0, b1(), b2()\n"
         "  b1:\n"
         "    return v0\n"
         "  b2:\n"
         "    v1 int = const 7\n"
         "    return v1\n",
         "fn f() int\n"
         "  b0:\n"
         "    v0 int = const -1\n"
         "    jump b1()\n"
         "  b1:\n"
         "    return v0\n"},
        {"a switch on a constant stays",
         "fn f() int\n"
         "  b0:\n"
         "    v0 int = const 1\n"
         "    switch v0, [b1(), b2()]\n"
         "  b1:\n"
         "    v1 int = const 5\n"
         "    return v1\n"
         "  b2:\n"
         "    return v0\n",
         ""},
        {"a block reachable only from itself goes and the targets are renumbered",
         "fn f(v0 bool) unit\n"
         "  b0(v0 bool):\n"
         "    branch v0, b2(), b3()\n"
         "  b1:\n"
         "    jump b1()\n"
         "  b2:\n"
         "    jump b3()\n"
         "  b3:\n"
         "    return\n",
         "fn f(v0 bool) unit\n"
         "  b0(v0 bool):\n"
         "    branch v0, b1(), b2()\n"
         "  b1:\n"
         "    jump b2()\n"
         "  b2:\n"
         "    return\n"},
    });
}

// A parameter is trivial when its feeds are one outside value and, at most, the parameter itself.
// In the second row v3 is fed only v2. Once v3 is replaced, v2 is fed v0 and v2, so it becomes
// trivial too, although its block comes first. A single forward sweep over the blocks would miss
// that.
TEST(Simplify, TrivialParameters) {
    // Removing a parameter must drop the argument at the same position on every incoming edge: in
    // the third row v4 goes, so b1(v0, v2) becomes b1(v0) and b1(v2, v2) becomes b1(v2). In the
    // last row the back edge alone would make v0 look like v2, which is defined in b1 and has no
    // value when the function is entered.
    run_cases(simplify_all, {
        {"a loop header fed x and itself becomes x",
         "fn f(v0 int, v1 bool) int\n"
         "  b0(v0 int, v1 bool):\n"
         "    jump b1(v0)\n"
         "  b1(v2 int):\n"
         "    branch v1, b1(v2), b2()\n"
         "  b2:\n"
         "    return v2\n",
         "fn f(v0 int, v1 bool) int\n"
         "  b0(v0 int, v1 bool):\n"
         "    jump b1()\n"
         "  b1:\n"
         "    branch v1, b1(), b2()\n"
         "  b2:\n"
         "    return v0\n"},
        {"removing a later block's parameter makes an earlier one trivial",
         "fn f(v0 int, v1 bool) int\n"
         "  b0(v0 int, v1 bool):\n"
         "    jump b1(v0)\n"
         "  b1(v2 int):\n"
         "    branch v1, b2(v2), b3()\n"
         "  b2(v3 int):\n"
         "    jump b1(v3)\n"
         "  b3:\n"
         "    return v2\n",
         "fn f(v0 int, v1 bool) int\n"
         "  b0(v0 int, v1 bool):\n"
         "    jump b1()\n"
         "  b1:\n"
         "    branch v1, b2(), b3()\n"
         "  b2:\n"
         "    jump b1()\n"
         "  b3:\n"
         "    return v0\n"},
        {"a parameter fed two values stays, the other goes",
         "fn f(v0 int, v1 bool) int\n"
         "  b0(v0 int, v1 bool):\n"
         "    v2 int = const 1\n"
         "    branch v1, b1(v0, v2), b2()\n"
         "  b1(v3 int, v4 int):\n"
         "    return v3\n"
         "  b2:\n"
         "    jump b1(v2, v2)\n",
         "fn f(v0 int, v1 bool) int\n"
         "  b0(v0 int, v1 bool):\n"
         "    v2 int = const 1\n"
         "    branch v1, b1(v0), b2()\n"
         "  b1(v3 int):\n"
         "    return v3\n"
         "  b2:\n"
         "    jump b1(v2)\n"},
        {"the entry block keeps its parameters: the caller feeds them too",
         "fn f(v0 int, v1 bool) int\n"
         "  b0(v0 int, v1 bool):\n"
         "    branch v1, b1(), b2()\n"
         "  b1:\n"
         "    v2 int = const 1\n"
         "    jump b0(v2, v1)\n"
         "  b2:\n"
         "    return v0\n",
         ""},
    });
    // Only unreachable blocks can have no other feed; the step alone keeps them.
    run_cases(remove_trivial_params, {
        {"no predecessors, or fed only itself",
         "fn f() int\n"
         "  b0:\n"
         "    v0 int = const 1\n"
         "    return v0\n"
         "  b1(v1 int):\n"
         "    jump b1(v1)\n"
         "  b2(v2 int):\n"
         "    return v2\n",
         ""},
    });
}

// Swapping the targets without their arguments would hand v1 to b2 and v2 to b1. The not stays in
// the expected text because branch_on_inner does not remove the value it stops reading.
TEST(Simplify, Negations) {
    run_cases(branch_on_inner, {
        {"the edges swap with their arguments",
         "fn f(v0 bool, v1 int, v2 int) int\n"
         "  b0(v0 bool, v1 int, v2 int):\n"
         "    v3 bool = not v0\n"
         "    branch v3, b1(v1), b2(v2)\n"
         "  b1(v4 int):\n"
         "    return v4\n"
         "  b2(v5 int):\n"
         "    return v5\n",
         "fn f(v0 bool, v1 int, v2 int) int\n"
         "  b0(v0 bool, v1 int, v2 int):\n"
         "    v3 bool = not v0\n"
         "    branch v0, b2(v2), b1(v1)\n"
         "  b1(v4 int):\n"
         "    return v4\n"
         "  b2(v5 int):\n"
         "    return v5\n"},
    });
    // The branch on v2 becomes one on v1 with the edges swapped, after which nothing reads v2 and
    // it goes. v1 is still read by the branch, so it stays.
    run_cases(simplify_all, {
        {"a double negation loses one level per run, and the unread not goes",
         "fn f(v0 bool) int\n"
         "  b0(v0 bool):\n"
         "    v1 bool = not v0\n"
         "    v2 bool = not v1\n"
         "    branch v2, b1(), b2()\n"
         "  b1:\n"
         "    v3 int = const 1\n"
         "    return v3\n"
         "  b2:\n"
         "    v4 int = const 2\n"
         "    return v4\n",
         "fn f(v0 bool) int\n"
         "  b0(v0 bool):\n"
         "    v1 bool = not v0\n"
         "    branch v1, b2(), b1()\n"
         "  b1:\n"
         "    v3 int = const 1\n"
         "    return v3\n"
         "  b2:\n"
         "    v4 int = const 2\n"
         "    return v4\n"},
    });
}

namespace {

// b1 passes a constant and b2 a computed bool to b3, given with the blocks
// after it.
std::string threading(const std::string& b3) {
    // The b3 text must open a block with exactly one parameter, as both jumps pass one argument.
    // Its values can start at v4 and its further blocks at b4. The comparison of v1 with itself
    // serves as the computed bool: simplify_all does not fold it.
    return "fn f(v0 bool, v1 int) int\n"
           "  b0(v0 bool, v1 int):\n"
           "    branch v0, b1(), b2()\n"
           "  b1:\n"
           "    v2 bool = const 1\n"
           "    jump b3(v2)\n"
           "  b2:\n"
           "    v3 bool = lt v1, v1\n"
           "    jump b3(v3)\n" +
           b3;
}

}  // namespace

// In the first row b1 passes 1, so it jumps straight to the true target, while b2 takes over the
// branch on its own v3. That leaves b3 without predecessors, and the old b4 and b5 become b3 and
// b4. In the second row one block reaches b1 by two edges with different constants, so the edges
// have to be redirected one by one, not once per predecessor.
TEST(Simplify, ThreadsConstantBools) {
    run_cases(simplify_all, {
        {"a constant edge goes straight on, a computed one branches itself",
         threading("  b3(v4 bool):\n"
                   "    branch v4, b4(), b5()\n"
                   "  b4:\n"
                   "    return v1\n"
                   "  b5:\n"
                   "    v5 int = const 0\n"
                   "    return v5\n"),
         "fn f(v0 bool, v1 int) int\n"
         "  b0(v0 bool, v1 int):\n"
         "    branch v0, b1(), b2()\n"
         "  b1:\n"
         "    jump b3()\n"
         "  b2:\n"
         "    v3 bool = lt v1, v1\n"
         "    branch v3, b3(), b4()\n"
         "  b3:\n"
         "    return v1\n"
         "  b4:\n"
         "    v5 int = const 0\n"
         "    return v5\n"},
        {"both edges of one branch are redirected",
         "fn f(v0 bool) int\n"
         "  b0(v0 bool):\n"
         "    v1 bool = const 1\n"
         "    v2 bool = const 0\n"
         "    branch v0, b1(v1), b1(v2)\n"
         "  b1(v3 bool):\n"
         "    branch v3, b2(), b3()\n"
         "  b2:\n"
         "    v4 int = const 4\n"
         "    return v4\n"
         "  b3:\n"
         "    v5 int = const 5\n"
         "    return v5\n",
         "fn f(v0 bool) int\n"
         "  b0(v0 bool):\n"
         "    branch v0, b1(), b2()\n"
         "  b1:\n"
         "    v4 int = const 4\n"
         "    return v4\n"
         "  b2:\n"
         "    v5 int = const 5\n"
         "    return v5\n"},
    });
    // In the first row v4 is also read in b4, so an edge sent past b3 would reach that read
    // without a definition of v4.
    run_cases(thread_bools, {
        {"the parameter is read elsewhere too",
         threading("  b3(v4 bool):\n"
                   "    branch v4, b4(), b5()\n"
                   "  b4:\n"
                   "    v5 bool = not v4\n"
                   "    return v1\n"
                   "  b5:\n"
                   "    return v1\n"),
         ""},
        {"the branch passes arguments",
         threading("  b3(v4 bool):\n"
                   "    branch v4, b4(v1), b5()\n"
                   "  b4(v5 int):\n"
                   "    return v5\n"
                   "  b5:\n"
                   "    return v1\n"),
         ""},
        {"the parameter is not a bool",
         "fn f(v0 bool, v1 int) int\n"
         "  b0(v0 bool, v1 int):\n"
         "    v2 int = const 1\n"
         "    jump b1(v2)\n"
         "  b1(v3 int):\n"
         "    branch v3, b2(), b3()\n"
         "  b2:\n"
         "    return v1\n"
         "  b3:\n"
         "    return v1\n",
         ""},
    });
}

// Removal has to repeat: v3 is read only by v4, so it becomes unread once v4 is gone. The two adds
// differ only in the site !s0, which marks a check and keeps v5 although nothing reads it. The
// load stays even without a site, whereas len goes.
TEST(Simplify, DeadInstructions) {
    run_cases(simplify_all, {
        {"unread pure values go with what only they read; effects and checks stay",
         "fn f(v0 int, v1 float, v2 List[int]) unit\n"
         "  b0(v0 int, v1 float, v2 List[int]):\n"
         "    v3 int = const 2\n"
         "    v4 int = add v0, v3\n"
         "    v5 int = add v0, v0 !s0\n"
         "    v6 int = call g(v0)\n"
         "    v7 int = load v2 +8\n"
         "    v8 int = get v2, v0 !s1\n"
         "    v9 int = ftoi v1 !s2\n"
         "    v10 int = len v2\n"
         "    return\n",
         "fn f(v0 int, v1 float, v2 List[int]) unit\n"
         "  b0(v0 int, v1 float, v2 List[int]):\n"
         "    v5 int = add v0, v0 !s0\n"
         "    v6 int = call g(v0)\n"
         "    v7 int = load v2 +8\n"
         "    v8 int = get v2, v0 !s1\n"
         "    v9 int = ftoi v1 !s2\n"
         "    return\n"},
    });
}

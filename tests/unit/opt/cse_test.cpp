/*
 * Runs the passes for common subexpressions and bounded steps on small functions written as MIR
 * text, and checks the block order that rpo returns. Most tests hand run_cases a pass and a table
 * whose rows hold a label, the function to transform and an expected text. The block-order test
 * reads its functions itself and compares lists of block ids. Helpers build the repeated control
 * flow, so a row shows little more than the instructions that matter to it.
 */
#include "mir/opt/passes.hpp"
#include "opt_cases.hpp"

namespace cse_cases {

using namespace zyl::mir;
using opt_test::fold_plain;
using opt_test::run_cases;

namespace {

// The dominators are computed from f as it stands before cse changes it. The third argument of cse
// is left at its default here; the copy test below passes true to let scalar copies go as well.
void cse_alone(Func& f) { cse(f, dominators(f)); }

Func read(const std::string& text) {
    auto f = read_func(text);
    // EXPECT_TRUE records the failure but does not leave the function, and ASSERT_TRUE cannot be
    // used where a value is returned. The return therefore tests ok() again before it dereferences
    // the result.
    EXPECT_TRUE(f.ok()) << f.error();
    return f.ok() ? *f : Func{};
}

// b0 branches on v0 to b1 and b2, which both reach b3.
std::string diamond(const std::string& b0, const std::string& b1, const std::string& b2,
                    const std::string& b3) {
    // Each piece is pasted between a block's header and its terminator, so it must be whole
    // indented lines ending in a newline. The parameters take v0 to v2, so pasted values need
    // higher numbers. A value from b0 may be used in every block, one from b1 not in b3.
    return "fn f(v0 bool, v1 int, v2 List[int]) unit\n"
           "  b0(v0 bool, v1 int, v2 List[int]):\n" +
           b0 + "    branch v0, b1(), b2()\n  b1:\n" + b1 + "    jump b3()\n  b2:\n" + b2 +
           "    jump b3()\n  b3:\n" + b3 + "    return\n";
}

}  // namespace

TEST(Rpo, Orders) {
    EXPECT_EQ(rpo(read("fn f() unit\n  b0:\n    return\n")), (Ids{0}));
    // A depth-first walk that takes b1 first finishes b3, b1, b2, b0, and the reverse is 0, 2, 1,
    // 3. The join b3 thus comes after both of its predecessors.
    EXPECT_EQ(rpo(read(diamond("", "", "", ""))), (Ids{0, 2, 1, 3}));
    // Nothing jumps to b1, so it is left out of the order, and b2 still keeps its own id.
    EXPECT_EQ(rpo(read("fn f() unit\n"
                       "  b0:\n    jump b2()\n"
                       "  b1:\n    jump b2()\n"
                       "  b2:\n    return\n")),
              (Ids{0, 2}));
}

// A repeat may read the first result only if the first has run on every path to it. That also
// covers checked arithmetic: had the mul at s0 trapped, control would not have reached the one at
// s1 or s2, so the differing sites do not matter.
TEST(Cse, SharesWhereTheFirstDominates) {
    // In the renaming row v6 is replaced by v5 first, which turns the last line into add v1, v5
    // and so into a repeat of v7. In the unreachable block v2 must still become v1, because the
    // definition of v2 is gone, yet v4 stays although it has the same operands as v1. The two
    // zeros compare equal as floats but are kept apart, since their signs can show in later
    // results.
    run_cases(cse_alone, {
        {"a repeat in one block reads the first",
         diamond("    v5 int = add v1, v1\n    v6 int = add v1, v1\n    v10 int = add v5, v6\n", "", "", ""),
         diamond("    v5 int = add v1, v1\n    v10 int = add v5, v5\n", "", "", "")},
        {"a repeat in a dominated block, checked arithmetic included",
         diamond("    v5 int = mul v1, v1 !s0\n", "    v6 int = mul v1, v1 !s1\n", "",
                 "    v7 int = mul v1, v1 !s2\n    v8 int = sub v7, v5\n"),
         diamond("    v5 int = mul v1, v1 !s0\n", "", "", "    v8 int = sub v5, v5\n")},
        {"operands are renamed before they are compared",
         diamond("    v5 int = const 3\n    v6 int = const 3\n    v7 int = add v1, v5\n"
                 "    v8 int = add v1, v6\n",
                 "", "", ""),
         diamond("    v5 int = const 3\n    v7 int = add v1, v5\n", "", "", "")},
        {"uses in a block the entry cannot reach are renamed, nothing there is shared",
         "fn f(v0 int) int\n"
         "  b0(v0 int):\n"
         "    v1 int = add v0, v0\n"
         "    v2 int = add v0, v0\n"
         "    return v2\n"
         "  b1:\n"
         "    v3 int = add v2, v2\n"
         "    v4 int = add v0, v0\n"
         "    return v3\n",
         "fn f(v0 int) int\n"
         "  b0(v0 int):\n"
         "    v1 int = add v0, v0\n"
         "    return v1\n"
         "  b1:\n"
         "    v3 int = add v1, v1\n"
         "    v4 int = add v0, v0\n"
         "    return v3\n"},
        {"NaNs are one value; 0.0 and -0.0 are two",
         "fn f() bool\n"
         "  b0:\n"
         "    v0 float = fconst nan\n"
         "    v1 float = fconst nan\n"
         "    v2 float = fconst 0.0\n"
         "    v3 float = fconst -0.0\n"
         "    v4 bool = feq v0, v1\n"
         "    v5 bool = feq v2, v3\n"
         "    v6 bool = ne v4, v5\n"
         "    return v6\n",
         "fn f() bool\n"
         "  b0:\n"
         "    v0 float = fconst nan\n"
         "    v2 float = fconst 0.0\n"
         "    v3 float = fconst -0.0\n"
         "    v4 bool = feq v0, v0\n"
         "    v5 bool = feq v2, v3\n"
         "    v6 bool = ne v4, v5\n"
         "    return v6\n"},
    });
}

TEST(Cse, CopiesOfScalarsReadTheirSource) {
    auto with_copies = [](Func& f) { cse(f, dominators(f), true); };
    // In the first row v7 is read as v5, so v8 becomes lt v1, v5, the same test as v6, and v9 ends
    // up comparing v6 with itself. The second row shows the limits: a list copy is not a scalar,
    // and a copy from int to char changes the type.
    run_cases(with_copies, {
        {"a test of a copied length is the test of the length, which the first one decided",
         diamond("    v5 int = len v2\n    v6 bool = lt v1, v5\n",
                 "    v7 int = copy v5\n    v8 bool = lt v1, v7\n    v9 bool = ne v6, v8\n", "", ""),
         diamond("    v5 int = len v2\n    v6 bool = lt v1, v5\n", "    v9 bool = ne v6, v6\n", "", "")},
        {"a copy of a list or to another type stays",
         diamond("    v5 List[int] = copy v2\n    v6 char = copy v1\n", "", "", ""), ""},
    });
    // Without the switch the copy stays.
    run_cases(cse_alone, {{"copies kept", diamond("    v5 int = copy v1\n", "", "", ""), ""}});
}

TEST(Cse, KeepsWhatMayDiffer) {
    // The result type is part of what is compared, so const 1 as int, bool and char gives three
    // values. Immediates and callee names count too. The length, capacity and element reads stay
    // even with nothing between them, since cse does not track memory; load forwarding has its own
    // tests for that.
    run_cases(cse_alone, {
        {"siblings: neither branch dominates the other",
         diamond("", "    v5 int = add v1, v1\n", "    v6 int = add v1, v1\n", ""), ""},
        {"results of different types",
         diamond("    v5 int = const 1\n    v6 bool = const 1\n    v7 char = const 1\n", "", "", ""),
         ""},
        {"other immediates and names",
         diamond("    v5 int = const 1\n    v6 int = const 2\n    v7 int = fnaddr g()\n"
                 "    v10 int = fnaddr h()\n"
                 "    v8 str = str #0\n    v9 str = str #1\n",
                 "", "", ""),
         ""},
        {"lengths, loads, element reads, calls and primitives",
         diamond("    v5 int = len v2\n    v6 int = len v2\n    v7 int = cap v2\n    v8 int = cap v2\n"
                 "    v9 int = load v2 +8\n    v10 int = load v2 +8\n"
                 "    v11 int = get v2, v1 !s0\n    v12 int = get v2, v1 !s1\n"
                 "    v13 int = call g(v1)\n    v14 int = call g(v1)\n"
                 "    v15 int = prim global(v1)\n    v16 int = prim global(v1)\n",
                 "", "", ""),
         ""},
    });
}

namespace {

// b0 tests COND on v0 and v1; b2 (reached through b1 from the true edge) and
// b3 (the false edge) each step v0 up and v1 down by one.
std::string steps(const std::string& cond, bool true_free = false, bool false_free = false) {
    // v is the number of the first result and s the first check site. arm(4, 0, false) gives v4 =
    // add v0, v2 !s0 and v5 = sub v1, v2 !s1; with free set the same two lines carry no site,
    // which is the form expected once the checks are dropped.
    auto arm = [](int v, int s, bool free) {
        auto site = [&](int k) { return free ? std::string() : " !s" + std::to_string(k); };
        return "    v" + std::to_string(v) + " int = add v0, v2" + site(s) + "\n    v" +
               std::to_string(v + 1) + " int = sub v1, v2" + site(s + 1) + "\n    return\n";
    };
    // b1 holds only a jump, so the true arm sits one block below the edge that proves the
    // comparison. The fact has to carry through dominance to reach b2, while b3 is entered
    // directly from the false edge.
    return "fn f(v0 int, v1 int) unit\n"
           "  b0(v0 int, v1 int):\n"
           "    v2 int = const 1\n"
           "    v3 bool = " + cond + "\n"
           "    branch v3, b1(), b3()\n"
           "  b1:\n"
           "    jump b2()\n"
           "  b2:\n" + arm(4, 0, true_free) + "  b3:\n" + arm(6, 2, false_free);
}

}  // namespace

// If v0 < v1, then v0 is at most MAX - 1 and v1 at least MIN + 1, so v0 + 1 and v1 - 1 both fit
// and neither needs its check.
TEST(DropBounded, StepsUnderAStrictComparison) {
    // Under v0 > v1 it is v0 - 1 and v1 + 1 that would be bounded, and the arms contain neither.
    // Under v0 <= v1 both values may be MAX, so the add could still overflow.
    run_cases(fold_plain, {
        {"v0 < v1 holds on the true edge and in what it dominates", steps("lt v0, v1"),
         steps("lt v0, v1", true)},
        {"v0 >= v1 fails on the false edge", steps("ge v0, v1"), steps("ge v0, v1", false, true)},
        {"v1 > v0 on the true edge", steps("gt v1, v0"), steps("gt v1, v0", true)},
        {"v1 <= v0 fails on the false edge", steps("le v1, v0"), steps("le v1, v0", false, true)},
        {"the sides must fit: v0 > v1 bounds neither step", steps("gt v0, v1"), ""},
        {"v0 <= v1: nothing strict on the true edge, the wrong sides on the false", steps("le v0, v1"), ""},
        {"equality", steps("eq v0, v1"), ""},
    });
}

TEST(DropBounded, KeepsOtherSteps) {
    // With v0 = MAX - 1 and v1 = MAX the comparison holds, yet v0 + 2 overflows, so only a step of
    // one is covered. In the second row b1 is also entered from b2, where v0 >= v1 and v0 may be
    // MAX, so the comparison says nothing about the add there.
    run_cases(fold_plain, {
        {"steps of two, or with the constant first",
         "fn f(v0 int, v1 int) unit\n"
         "  b0(v0 int, v1 int):\n"
         "    v2 int = const 1\n"
         "    v3 int = const 2\n"
         "    v4 bool = lt v0, v1\n"
         "    branch v4, b1(), b2()\n"
         "  b1:\n"
         "    v5 int = add v0, v3 !s0\n"
         "    v6 int = add v2, v0 !s1\n"
         "    return\n"
         "  b2:\n"
         "    return\n",
         ""},
        {"an edge into a block with another predecessor",
         "fn f(v0 int, v1 int) unit\n"
         "  b0(v0 int, v1 int):\n"
         "    v2 int = const 1\n"
         "    v3 bool = lt v0, v1\n"
         "    branch v3, b1(), b2()\n"
         "  b1:\n"
         "    v4 int = add v0, v2 !s0\n"
         "    return\n"
         "  b2:\n"
         "    jump b1()\n",
         ""},
    });
}

}  // namespace cse_cases

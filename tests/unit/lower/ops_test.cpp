// Match dispatch shapes, labelled arguments and the names of generated
// copies.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.hpp"
#include "host/stack.hpp"

using namespace lower_test;

namespace {

// The pointer goes into `m.funcs`, so the module must outlive it and stay unchanged. A missing
// name gives null, which callers that dereference at once rely on not happening.
const mir::Func* find_fn(const mir::Module& m, const std::string& name) {
    for (const auto& f : m.funcs)
        if (f.name == name) return &f;
    return nullptr;
}

// The comparison adds 1 or 0, so this counts the blocks that end in `kind`.
size_t count_term(const mir::Func& f, mir::TermKind kind) {
    size_t n = 0;
    for (const auto& b : f.blocks)
        n += b.term.kind == kind;
    return n;
}

// Counts call sites in the text, not calls at run time: one inside a loop counts once. Calls
// through function values use another opcode and aren't included.
size_t count_calls(const mir::Func& f, const std::string& callee) {
    size_t n = 0;
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts)
            n += i.opcode == mir::Opcode::Call && i.name == callee;
    return n;
}

// The keys run from 1 without gaps, so `arms(2)` has the arms 1 => 10, 2 => 20 and _ => 0. Being
// this close together is what lets five of them share a switch.
std::string arms(int keys) {
    std::string s = "fn pick(n int) int\n    match n\n";
    for (int k = 1; k <= keys; k++)
        s += "        " + std::to_string(k) + " => " + std::to_string(10 * k) + "\n";
    return s + "        _ => 0\n";
}

}  // namespace

TEST(LowerMatch, DispatchShapeFollowsTheKeys) {
    // Four keys are tested arm by arm; five close keys share one switch;
    // with "switch" off the same keys are searched by compares.
    struct Row {
        int keys;
        const char* off;
        size_t switches;
    };
    // Either name in the last two rows is enough on its own to remove the switch. `plain` adds its
    // own rows to the ones parsed here and doesn't drop them.
    for (const Row& row : {Row{4, "", 0}, Row{5, "", 1}, Row{5, "switch", 0}, Row{5, "matchtree", 0}}) {
        auto r = lower({source(arms(row.keys))}, PRINT_RT, mir::OptSwitches::parse(row.off));
        ASSERT_TRUE(r.ok()) << problems(r.error());
        const mir::Func* f = find_fn(*r, "pick");
        ASSERT_TRUE(f);
        EXPECT_EQ(count_term(*f, mir::TermKind::Switch), row.switches) << row.keys << " keys, off " << row.off;
    }
}

TEST(LowerMatch, RefusedPatternsNameTheProblem) {
    struct Row {
        const char* src;
        const char* want;
    };
    const Row rows[] = {
        {"fn f(x float) int\n    match x\n        _ => 1\n", "not in the native subset yet: `match` on `float`"},
        {"enum E\n    A(x int, y int)\nfn f(e E) int\n    match e\n        A(1, 2, 3) => 1\n        _ => 0\n",
         "`A` has 2 fields, not 3"},
        {"struct P\n    x int\nfn f(p P) int\n    match p\n        P(z: 1) => 1\n        _ => 0\n",
         "`P` has no field `z`"},
    };
    // Only part of the message is searched for, so the position and rule in front of it aren't
    // fixed by this test.
    for (const Row& row : rows)
        EXPECT_NE(problems_of(row.src).find(row.want), std::string::npos) << row.src << problems_of(row.src);
}

TEST(LowerCalls, LabelsReorderAndUnknownLabelsAreRefused) {
    auto r = lower({source("fn f(a int, b int = 10, c int = 0) int\n    a - b + c\n"
                           "fn main()\n    print(f(c: 3, a: 1))\n")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    // `b` is left out and takes its default, so the call means 1 - 10 + 3. The test shows that
    // reordered labels and a default still give a single call; the order of the arguments isn't
    // compared.
    EXPECT_EQ(count_calls(*find_fn(*r, "main"), "f"), 1u);
    // Column 19 is the label `z` itself, not the start of the call.
    EXPECT_EQ(problems_of("fn f(a int) int\n    a\nfn main()\n    print(f(a: 1, z: 2))\n"),
              "main.zyl:4:19 expr.call.3 `f` has no parameter `z`");
}

TEST(LowerCalls, ProgramNamesNeverPassForCountedCopies) {
    // A method named `ct` is the program's own function: it counts no
    // steps, while the copy that the constant's initialiser calls does.
    auto r = lower({source("struct T\n    n int\n"
                           "fn T.ct(self) int\n    mut i := 0\n    while i < self.n\n        i += 1\n    i\n"
                           "fn f() int\n    T(n: 3).ct()\n"
                           "K := f()\n"
                           "fn main()\n    print(K + T(n: 1).ct())\n")},
                   "fn out_int(n int)\n    return\nfn out_nl()\n    return\n"
                   "fn ctsteps_step(a int, b int, c str, d str, e int, f int)\n    return\n");
    // `K` is computed by `f`, which calls the method, so a counted copy `T.ct#ct` is needed beside
    // the plain `T.ct` that `main` calls. The suffix keeps the two apart although the method is
    // itself named `ct`.
    ASSERT_TRUE(r.ok()) << problems(r.error());
    ASSERT_TRUE(find_fn(*r, "T.ct"));
    EXPECT_EQ(count_calls(*find_fn(*r, "T.ct"), "rt.ctsteps_step"), 0u);
    ASSERT_TRUE(find_fn(*r, "T.ct#ct"));
    // At least one step call is required, not an exact number, so the steps may be placed
    // differently.
    EXPECT_GT(count_calls(*find_fn(*r, "T.ct#ct"), "rt.ctsteps_step"), 0u);
}

// A u8 holds 0 to 255 and an i8 holds -128 to 127, so the rows go past the upper end, one below
// the lower end, and below zero for an unsigned kind.
TEST(LowerNumbers, SizedLiteralsOutsideTheirKindAreRefused) {
    struct Row {
        const char* src;
        const char* want;
    };
    const Row rows[] = {
        {"fn b(v u8) u8\n    v\nfn main()\n    print(b(300))\n", "integer literal `300` doesn't fit in `u8`"},
        {"fn b(v i8) i8\n    v\nfn main()\n    print(b(-129))\n", "integer literal `-129` doesn't fit in `i8`"},
        {"fn b(v u8) u8\n    v\nfn main()\n    print(b(-1))\n", "integer literal `-1` doesn't fit in `u8`"},
    };
    for (const Row& row : rows)
        EXPECT_NE(problems_of(row.src).find(row.want), std::string::npos) << row.src << problems_of(row.src);
    // The sign is judged together with the digits: 128 alone is too large for an i8, but -128 is
    // its smallest value and must lower.
    EXPECT_EQ(problems_of("fn b(v i8) i8\n    v\nfn main()\n    print(b(-128))\n"), "lowered");
}

TEST(LowerText, ValuesWithoutATextAreRefusedWhereTheyArePrinted) {
    EXPECT_EQ(problems_of("struct B\n    f fn(int) int\nfn id(x int) int\n    x\nfn main()\n    print(B(f: id))\n"),
              "main.zyl:6:10 native.subset.1 not in the native subset yet: printing a `B`, which holds a `fn(int) int`");
    // A struct with a list inside has a text, so the refusal above comes from the function field
    // and not from printing a struct as such.
    EXPECT_EQ(problems_of("struct B\n    xs List[int]\nfn main()\n    print(B(xs: [1]))\n"), "lowered");
    // A value of a type that doesn't implement the trait has no tag.
    EXPECT_NE(problems_of("trait T\n    fn f(self) int\nstruct A\n    n int\nstruct C\n    n int\n"
                          "impl T for A\n    fn f(self) int\n        1\n"
                          "fn g(x any T) int\n    x.f()\nfn main()\n    print(g(C(n: 1)))\n")
                  .find("converting a `C` to `any T`"),
              std::string::npos);
}

TEST(LowerMatch, PatternsNestedPastTheBoundAreRefused) {
    // Only a tree built by hand nests this deep; it is refused, not walked
    // to the end of the stack.
    mir::Source s = source("enum E\n    W(e E)\n    Z\nfn f(e E) int\n    match e\n        Z => 0\n        _ => 1\n");
    ast::Pattern p{ast::Pattern::Variant{std::nullopt, "Z", std::nullopt, {6, 9}}};
    std::string out;
    // Building, lowering and freeing the tree all happen inside this call, since each may recurse
    // once per level and needs the stack that `run_big` provides.
    stack::run_big([&] {
        for (int k = 0; k < 7000; k++) {
            // Moving `p` into a vector made beforehand keeps each round cheap. A braced list would
            // copy the whole tree built so far, adding up to millions of nodes over 7000 rounds.
            std::vector<ast::Pattern> inner;
            inner.push_back(std::move(p));
            p = ast::Pattern{ast::Pattern::Nested{std::nullopt, "W", std::move(inner), {6, 9}}};
        }
        // `fns[0]` is `f`, its first statement is the `match`, and `arms[0]` is the `Z` arm whose
        // pattern is replaced. Changing the source text above can break these fixed positions.
        auto& body = *s.prog.fns[0].body;
        std::get<ast::Expr::Match>(std::get<ast::Stmt::Eval>(body[0].v).value.v).arms[0].pat = std::move(p);
        out = problems_of({s});
        // `s` lives outside the lambda, so it is emptied here; otherwise the deep tree would be
        // destroyed on the ordinary stack when the test ends.
        s = mir::Source{};
        return 0;
    });
    // On failure only the first 200 characters are printed, as the text could be very long.
    EXPECT_NE(out.find("levels deep"), std::string::npos) << out.substr(0, 200);
}

// The expression walk and the tests built on it, and the package rules
// that need a loaded manifest: capability grants and `unsafe` permission.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "check/expr/expr_walk.hpp"
#include "parse_program.hpp"

using namespace zyl;

namespace {

// The statements of `main` in a program whose `main` is written last.
std::vector<ast::Stmt> body_of(const std::string& src) {
    static std::vector<ast::Program> kept;
    kept.push_back(check_test::parse_program(src));
    // `fns.back()` is `main` just because callers write it last, and the dereference needs that
    // function to have a body.
    return *kept.back().fns.back().body;
}

// Parses `expr` as the first statement of a `main` and returns one letter per node that
// `expr_walk` yields, in its order: `e` for an expression, `b` for another kind. Later lines of
// `expr` must bring their own indentation, since four spaces are added to the first line alone.
std::string walk_shape(const std::string& expr) {
    auto body = body_of("fn main()\n    " + expr + "\n");
    const auto& stmt = std::get<ast::Stmt::Eval>(body.at(0).v).value;
    // An `else` that leaves is a statement of its own unless it is an argument.
    const auto* call = std::get_if<ast::Expr::Call>(&stmt.v);
    // `keep(...)` is peeled off: for `keep(f() else return 1)` the walk starts at the argument, so
    // the letters describe the `else` expression and not the call around it.
    const auto& e = call && expr.rfind("keep(", 0) == 0 ? call->args.at(0).value : stmt;
    std::string out;
    for (const auto& n : check::expr_walk(e)) out += n.kind == check::Node::Kind::NExpr ? "e" : "b";
    return out;
}

// An `if` with `elif` and `else` gives condition, block, condition, block, block, hence `ebebb`;
// without the `else` the last `b` goes. A `match` gives its subject, the guard `y` and two arm
// bodies, while the pattern `1` adds nothing. A comprehension and `ref x` yield no parts, so code
// that needs what is inside them can't rely on this walk.
TEST(ExprWalk, DirectPartsOneLevelDeep) {
    struct Case {
        const char* expr;
        const char* shape;
    } cases[] = {
        {"42", ""},
        {"xs", ""},
        {"f(a, g(b))", "eee"},
        {"if a\n        1\n    elif b\n        2\n    else\n        3", "ebebb"},
        {"if a\n        1\n    elif b\n        2", "ebeb"},
        {"match x\n        1 if y => 2\n        _ => 3", "eebb"},
        {"xs[1..]", "ee"},
        {"[x * 2 for x in xs]", ""},
        {"\"a{x} {y}\"", "ee"},
        {"keep(f() else return 1)", "ee"},
        {"ref x", ""},
        {"|x int| x + y", "e"},
    };
    for (const auto& c : cases) EXPECT_EQ(walk_shape(c.expr), c.shape) << c.expr;
}

// The search goes deeper than one level: `x` is found in `g(x)` inside `f(...)`. False means that
// the walk didn't reach the name, not that the text lacks it.
TEST(ExprWalk, MentionsSkipComprehensionsAndRefs) {
    auto body = body_of("fn main()\n    f(g(x))\n    [x for y in ys]\n    ref x\n");
    auto value = [&](size_t k) -> const ast::Expr& { return std::get<ast::Stmt::Eval>(body.at(k).v).value; };
    EXPECT_TRUE(check::mentions_name(value(0), "x"));
    EXPECT_FALSE(check::mentions_name(value(0), "y"));
    EXPECT_FALSE(check::mentions_name(value(1), "x"));
    EXPECT_FALSE(check::mentions_name(value(2), "x"));
}

// The answer leans towards true: `a := f() else 0`, the `for` and the `defer` count as held
// although none of them names `x`.
TEST(HeldBlockNames, OnlyStraightLineCodeThatLeavesTheNameAlone) {
    struct Case {
        const char* stmts;
        bool held;
    } cases[] = {
        {"a := f(1)\n    b := g(2)\n    break", false},
        {"return", false},
        {"a := f() else 0", true},
        {"if c\n        f()", true},
        {"x.n = 1", true},
        {"return x + 1", true},
        {"g(x)", true},
        {"for i in xs\n        f(i)", true},
        {"defer f()", true},
        {"a, b := pair()", true},
    };
    EXPECT_FALSE(check::held_block_names({}, "x"));
    for (const auto& c : cases) EXPECT_EQ(check::held_block_names(body_of("fn main()\n    " + std::string(c.stmts) + "\n"), "x"), c.held) << c.stmts;
}

// Lines 1-2 are the program's own module, lines from 4 on module `dep`.
const char* TWO_PACKAGES = R"(fn main()
    print(dep_read("a"))

fn dep_read(p str) str
    unsafe
        return fs.read_text(p) else ""
)";

ast::Program two_packages(std::vector<std::string> dep_caps, bool own) {
    ast::Program p = check_test::parse_program(TWO_PACKAGES);
    p.files = {ast::SourceFile{"main.zyl", "", 0}, ast::SourceFile{"deps/dep/a.zyl", "dep", 3},
               ast::SourceFile{"zyl.pkg", "", 100}};
    p.grants = {ast::Grant{"dep", dep_caps, dep_caps, ast::Pos{102, 1}, false}};
    if (own) p.grants.push_back(ast::Grant{"", {"io"}, {"io"}, ast::Pos{101, 1}, true});
    return p;
}

// Keeps the order of the diagnostics and matches by prefix, so a whole family such as `eff.cap.`
// or one full rule can be picked.
std::vector<check::Diag> of_rule(const std::vector<check::Diag>& ds, const std::string& prefix) {
    std::vector<check::Diag> out;
    for (const auto& d : ds)
        if (d.rule.rfind(prefix, 0) == 0) out.push_back(d);
    return out;
}

TEST(Grants, ACapabilityBeyondTheGrantIsReportedAtItsLine) {
    auto ds = of_rule(check::analyze(two_packages({}, false), false, false).checked.diags, "eff.cap.");
    ASSERT_EQ(ds.size(), 1u);
    EXPECT_EQ(ds[0].rule, "eff.cap.4");
    EXPECT_EQ(ds[0].pos, (ast::Pos{102, 1}));
    EXPECT_EQ(ds[0].message, "dependency `dep` reaches the capability `fs`, which this `dep` line doesn't grant: "
                             "dep_read -> fs.read_text");
    EXPECT_EQ(ds[0].help, "add `caps fs` to this `dep` line if the package should reach `fs`; otherwise remove the call");
    ASSERT_EQ(ds[0].notes.size(), 1u);
    EXPECT_EQ(ds[0].notes[0].text, "`dep_read` reaches `fs`");

    EXPECT_TRUE(of_rule(check::analyze(two_packages({"fs"}, false), false, false).checked.diags, "eff.cap.").empty());
}

// The package line grants `io`, which covers the `print`, so the one report left is for `fs`.
// Granting `fs` to the dependency doesn't pass it on to the package that calls it.
TEST(Grants, ThePackageLineCoversTheProgramsOwnFunctions) {
    // `main` reaches `fs` through the dependency and prints.
    auto ds = of_rule(check::analyze(two_packages({"fs", "io"}, true), false, false).checked.diags, "eff.cap.");
    ASSERT_EQ(ds.size(), 1u);
    EXPECT_EQ(ds[0].rule, "eff.cap.5");
    EXPECT_EQ(ds[0].message.rfind("this package reaches the capability `fs`, which its `package` line", 0), 0u);
    EXPECT_EQ(ds[0].help, "add `fs` to the `caps` of its `package` line if the package should reach it; otherwise "
                          "remove the call");
}

TEST(UnsafePermission, ADependencyNeedsUnsafeAllow) {
    ast::Program p = two_packages({"fs"}, false);
    p.unsafe_allowed = std::vector<std::string>{""};
    auto ds = of_rule(check::analyze(p, false, false).checked.diags, "unsafe.block.3");
    ASSERT_EQ(ds.size(), 1u);
    EXPECT_EQ(ds[0].pos.line, 5);
    EXPECT_EQ(ds[0].message, "dependency `dep` contains `unsafe` code, which its manifest doesn't allow");
    // The same program is analysed again with just the list changed, which ties the report to
    // `dep` missing from it.
    p.unsafe_allowed = std::vector<std::string>{"dep"};
    EXPECT_TRUE(of_rule(check::analyze(p, false, false).checked.diags, "unsafe.block.3").empty());
}

}  // namespace

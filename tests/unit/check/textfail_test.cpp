// How a returned text reads (its kind, whether it can be wrapped in
// `Fail(msg: ...)`) and whether a handler uses its error as a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/checker.hpp"
#include "parse_program.hpp"

using namespace zyl;

namespace {

// The body of the one function of a program written as its lines.
std::vector<ast::Stmt> fn_body_of(const std::string& lines) {
    ast::Program p = check_test::parse_program("fn f(e str, xs List[str]) ! str\n" + lines);
    return p.fns.empty() || !p.fns[0].body ? std::vector<ast::Stmt>{} : *p.fns[0].body;
}

// The value of `return EXPR`.
ast::Expr returned(const std::string& expr) {
    auto body = fn_body_of("    return " + expr + "\n");
    auto* r = body.empty() ? nullptr : std::get_if<ast::Stmt::Return>(&body[0].v);
    EXPECT_TRUE(r && r->value) << expr;
    return r && r->value ? *r->value : ast::Expr{};
}

// A body written as its lines and what a test answers of it.
struct LinesCase {
    const char* lines;
    bool yes;
};

}  // namespace

TEST(TextFail, ReturnedTexts) {
    struct Case {
        const char* expr;
        bool quotable;
        int64_t kind;
    };
    const std::vector<Case> cases{
        {"\"invalid input\"", true, 1},
        {"\"Invalid input\"", true, 1},
        {"\"input invalid\"", true, 0},
        {"\"\"", true, 2},
        {"\"{e} is missing\"", true, 2},
        {"\"x: {e}\"", true, 0},
        {"\"not-found\"", true, 1},
        {"\" bad\"", true, 0},
        {"e", true, 0},
        {"\"a\" + e", false, 0},
        {"e.trim()", true, 0},
        {"xs[0]", true, 0},
        {"e.pad_left(3, '0')", false, 0},
        {"\"{e.len()} left\"", true, 2},
        // The branches of an `if` are blocks, which the end of the wrap
        // can't be found after, even inside a hole.
        {"\"{if e == \"\" then \"a\" else \"b\"}\"", false, 0},
        {"if e == \"\" then \"a\" else \"b\"", false, 0},
        {"xs.get(0) else \"none\"", false, 0},
        {"3", false, 0},
    };
    for (const auto& c : cases) {
        ast::Expr x = returned(c.expr);
        EXPECT_EQ(check::quotable(x), c.quotable) << c.expr;
        if (c.quotable) {
            EXPECT_EQ(check::return_kind(x), c.kind) << c.expr;
        }
    }
}

TEST(TextFail, ErrorWords) {
    EXPECT_TRUE(check::error_worded("Cannot open"));
    EXPECT_TRUE(check::error_worded("UNEXPECTED end"));
    EXPECT_FALSE(check::error_worded("errors: 3"));
    EXPECT_FALSE(check::error_worded("3 errors"));
    EXPECT_FALSE(check::error_worded(""));
    EXPECT_FALSE(check::error_worded("notice"));
}

TEST(TextFail, HandlersThatReadTheError) {
    const std::vector<LinesCase> cases{
        {"    print(\"failed: {err}\")\n", false},
        {"    print(err)\n", true},
        {"    print(\"{err.len()}\")\n", true},
        {"    s := err + \"!\"\n", true},
        {"    for x in xs\n        print(\"{err}\")\n", false},
        {"    if xs.len() > 0\n        return err\n", true},
        {"    ys := [x for x in xs if x == err]\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(check::block_reads_bare(fn_body_of(c.lines), "err"), c.yes) << c.lines;
}

TEST(TextFail, BareReturns) {
    const std::vector<LinesCase> cases{
        {"    return\n", true},
        {"    return e\n", false},
        {"    for x in xs\n        if x == \"\"\n            return\n", true},
        {"    x := xs.get(0) else return\n", true},
        {"    f := |x str| x\n    print(f(e))\n", false},
        {"    fn inner()\n        return\n    inner()\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(check::has_bare_return(fn_body_of(c.lines)), c.yes) << c.lines;
}

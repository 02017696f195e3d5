// Pattern shapes and the usefulness matrices of `match`, and a `yield` call
// that a program built without the parser gives no value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/patterns.hpp"
#include "syntax/lex/token.hpp"
#include "syntax/parse/parser.hpp"

using namespace zyl;
using check::NCov;
using check::NRow;

namespace {

// A failed parse is reported through EXPECT_TRUE, which does not stop the test, so the partial
// tree is still returned.
ast::Program parse(const std::string& src) {
    syntax::Lexed lexed = syntax::lex(src);
    syntax::Parsed parsed = syntax::parse_tokens(lexed.tokens);
    EXPECT_TRUE(lexed.diags.empty() && parsed.diags.empty()) << "the test program does not parse:\n" << src;
    return parsed.prog;
}

NCov con(const std::string& k, std::vector<NCov> args = {}) { return NCov::con(k, std::move(args)); }

// Renders the top level of each row: the column keys joined by spaces, with `_` for a wildcard.
// Arguments nested inside a column are left out, so v0(true) followed by x would read as `v0 x`.
std::vector<std::string> keys_of(const std::vector<NRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        std::string s;
        for (const auto& c : r) s += (s.empty() ? "" : " ") + (c.kind == NCov::Kind::Wild ? std::string("_") : c.key);
        out.push_back(s);
    }
    return out;
}

}  // namespace

TEST(Patterns, SpecialisedAndDefaultRows) {
    // Rows of two columns: v0(true) x, _ y, v1 z, (v0 | v1) w.
    std::vector<NRow> rows{
        {con("v0", {con("true")}), con("x")},
        {NCov::wild(), con("y")},
        {con("v1"), con("z")},
        {NCov::alts({con("v0", {NCov::wild()}), con("v1")}), con("w")},
    };
    EXPECT_EQ(check::heads(rows), (std::vector<std::string>{"v0", "v1"}));
    // Specialising by v0 replaces the head column by its one argument. The first row gives `true
    // x`, the wildcard row is padded with one wildcard, the v1 row drops out, and the alternatives
    // contribute their v0 branch. With v1, which has no arguments, the head column just
    // disappears.
    EXPECT_EQ(keys_of(check::spec_rows(rows, "v0", 1)), (std::vector<std::string>{"true x", "_ y", "_ w"}));
    EXPECT_EQ(keys_of(check::spec_rows(rows, "v1", 0)), (std::vector<std::string>{"y", "z", "w"}));
    // The default rows are those whose head takes any constructor. The row of alternatives names
    // just v0 and v1, so it is not among them.
    EXPECT_EQ(keys_of(check::default_rows(rows)), (std::vector<std::string>{"y"}));
}

TEST(Patterns, Irrefutable) {
    struct Case {
        const char* what;
        NCov shape;
        bool want;
    };
    // `rec` and `()` are irrefutable when all their arguments are, while a variant is refutable
    // even without arguments. Alternatives need one irrefutable member: `true` and `false`
    // together cover a bool, yet the answer is still false.
    const std::vector<Case> cases{
        {"a wildcard", NCov::wild(), true},
        {"a struct of wildcards", con("rec", {NCov::wild(), NCov::wild()}), true},
        {"a tuple holding a literal", con("()", {NCov::wild(), con("i1")}), false},
        {"a variant", con("v0"), false},
        {"alternatives with one wildcard", NCov::alts({con("true"), NCov::wild()}), true},
        {"alternatives of literals", NCov::alts({con("true"), con("false")}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(check::irrefutable(c.shape), c.want) << c.what;
}

TEST(Patterns, YieldWithoutValue) {
    // The parser never gives `yield` no argument; a program read from JSON can.
    ast::Program p = parse("struct Seq[T]\n    n int\n\nfn count() Seq[int]\n    yield(1)\n    yield(2)\n\nfn main()\n    print(1)\n");
    p.structs[0].pos.line = ast::PRELUDE_BASE;  // `Seq` is the prelude's
    auto& body = *p.fns[0].body;
    auto& call = std::get<ast::Expr::Call>(std::get<ast::Stmt::Eval>(body[0].v).value.v);
    // The first `yield` alone loses its argument. The second keeps its 2, so exactly one
    // diagnostic is expected below.
    call.args.clear();
    std::vector<std::string> rules;
    for (const auto& d : check::analyze_dump(p).diags) rules.push_back(d.rule + " " + d.message);
    EXPECT_EQ(rules, (std::vector<std::string>{
                         "expr.yield.2 `yield` hands on one element of the sequence, but no value is given"}));
}

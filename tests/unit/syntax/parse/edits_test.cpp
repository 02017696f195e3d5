// The fix edits of the compound forms: diagnose shows only their titles, so
// the edits themselves are checked here, written as L:C-L:C kind "text".
#include <gtest/gtest.h>

#include "syntax/lex/lexer.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {
namespace {

// The edits of the first parser diagnostic with the rule, or "none".
std::string edits_of(const std::string& src, const std::string& rule) {
    Parsed parsed = parse_tokens(lex(src).tokens);
    for (const Diag& d : parsed.diags) {
        if (d.rule != rule) continue;
        std::string out;
        for (const fix::Edit& e : d.edits) {
            if (!out.empty()) out += "; ";
            out += pos_text(e.pos) + "-" + pos_text(e.end) + " " + e.kind + " \"" + e.text + "\"";
            if (e.anchor) out += " for \"" + *e.anchor + "\"";
        }
        return out;
    }
    return "none";
}

TEST(Edits, Table) {
    struct Case {
        const char* src;
        const char* rule;
        const char* want;
    };
    const Case cases[] = {
        // `{{x}}`: both braces are escaped, so the text stays `{{x}}`; a
        // template's `#` inside is text, and another `{` inside gets no fix.
        {"fn f()\n    s := \"{{x}}\"\n", "lex.str.2", "2:11-2:13 exact \"\\{\\{\""},
        {"fn f()\n    s := \"{{#each xs}}\"\n", "lex.str.2", "2:11-2:13 exact \"\\{\\{\""},
        {"fn f()\n    s := \"{{a{b}}}\"\n", "lex.str.2", ""},
        {"fn f()\n    s := lambda x, y: x + y\n", "gram.foreign.1", "2:10-2:22 exact \"|x, y|\""},
        {"fn f()\n    with m as x\n        x()\n", "conc.share.6", "2:15-2:15 exact \"mut \""},
        {"fn f()\n    if a\n        b()\n    else if c\n        d()\n", "expr.if.1",
         "4:5-4:5 exact \"elif\" for \"else if\""},
        // A colon that touches the pattern gets a blank before the arrow.
        {"fn f()\n    match x\n        Some(v): v\n", "expr.match.1", "3:16-3:17 exact \" =>\""},
        {"fn f()\n    match x\n        Some(v) -> v\n", "expr.match.1", "3:17-3:19 exact \"=>\""},
        {"fn f()\n    match x\n        case 1 => 2\n", "expr.match.1", "3:9-3:14 exact \"\""},
        {"fn f()\n    match x\n        0...9 => 1\n", "expr.match.12", "3:12-3:13 exact \"=\""},
        {"fn f()\n    match x\n        0.. => 1\n", "expr.match.12", ""},
        {"fn f()\n    match x\n        1.5 => 1\n", "expr.match.7", "3:9-3:9 float_guard \"\""},
        // Every `::` of one line is one diagnostic, which writes the path
        // anew (a Rust `;` at its end goes with it, a comment after stays).
        {"use a::b::c\n", "gram.foreign.1", "1:1-1:12 exact \"use a.b.c\""},
        {"use a::b::c;  # c\n", "gram.foreign.1", "1:1-1:13 exact \"use a.b.c\""},
        {"use std::fs;\nfn main()\n", "gram.foreign.1", "1:1-2:1 line_delete \"\""},
        {"error struct Oops \"{why} {text}\"\n    code int\n", "err.msg.3",
         "1:19-1:19 after_expr \"\n    why str\n    text str\""},
    };
    for (const Case& c : cases) EXPECT_EQ(edits_of(c.src, c.rule), c.want) << c.src;
}

// A hole's parser merges its asked holes and else operators into the
// outer parser's, and a failing hole still lets the others report.
TEST(Holes, MergeAndReportEveryHole) {
    Parsed p = parse_tokens(lex("fn f()\n    s := \"{uhwhatnow?} {a else b + c}\"\n").tokens);
    EXPECT_TRUE(p.diags.empty());
    std::vector<ast::Pos> asks = p.prog.asks.value_or(std::vector<ast::Pos>{});
    std::vector<ast::Pos> ops = p.prog.else_ops.value_or(std::vector<ast::Pos>{});
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(pos_text(asks[0]), "2:12");
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(pos_text(ops[0]), "2:34");

    Parsed bad = parse_tokens(lex("fn f()\n    s := \"{a b} {c d}\"\n").tokens);
    ASSERT_EQ(bad.diags.size(), 2u);
    EXPECT_EQ(pos_text(bad.diags[0].pos), "2:14");
    EXPECT_EQ(pos_text(bad.diags[1].pos), "2:20");
}

// The sets a hole's parser copies in: names the outer parser knows read the
// same way inside a hole.
TEST(Holes, OuterSetsReachHoles) {
    auto hole_value = [](const std::string& src, bool with_sets) {
        Parser p(lex(src + "\n").tokens);
        if (with_sets) p.kw_names.insert("with");
        OptExpr e = p.expression();
        if (!e || !p.diags.empty()) return std::string("failed");
        const auto& parts = std::get<Expr::Interp>(e->v).parts;
        const Expr& v = std::get<ast::InterpPart::Hole>(parts[0].v).value;
        return std::string(v.kind() == Expr::Kind::Name ? "name" : v.kind() == Expr::Kind::Call ? "call" : "other");
    };
    EXPECT_EQ(hole_value("\"{with}\"", true), "name");
    EXPECT_EQ(hole_value("\"{with}\"", false), "failed");
    // `Grid[int]()` calls a generic type only when `Grid` is known as one.
    Parser p(lex("\"{Grid[int]()}\"\n").tokens);
    p.generic_types.insert("Grid");
    OptExpr e = p.expression();
    ASSERT_TRUE(e && p.diags.empty());
    const auto& parts = std::get<Expr::Interp>(e->v).parts;
    const auto& call = std::get<Expr::Call>(std::get<ast::InterpPart::Hole>(parts[0].v).value.v);
    EXPECT_EQ(call.callee->kind(), Expr::Kind::TypeArgs);
}

}  // namespace
}  // namespace zyl::syntax

// The token searches and edit builders of the recovery, on small token lists.
#include <gtest/gtest.h>

#include "syntax/recover/habits.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {
namespace {

Parser over(const std::string& src) { return Parser(lex(src).tokens); }

// Index of the n-th token (from 0) whose text is `text`.
int64_t at(const Parser& p, const std::string& text, int n = 0) {
    for (int64_t k = 0; k < (int64_t)p.tokens.size(); k++)
        if (tok_text(p.tokens[k].tok) == text && n-- == 0) return k;
    return -1;
}

TEST(TokenHelpers, Matching) {
    // Kinds are not paired: any closing bracket closes any opening one.
    Parser p = over("f( [ ) ]\n");
    EXPECT_EQ(p.matching(at(p, "(")), at(p, "]"));
    EXPECT_EQ(p.matching(at(p, "[")), at(p, ")"));
    auto sym = [](const char* s) { return Token{Tok::with_text(TokTag::Sym, s), ast::Pos{1, 1}}; };
    Parser q({sym("("), Token{Tok::with_text(TokTag::Ident, "x"), ast::Pos{1, 2}}, Token{Tok::of(TokTag::Eof), {2, 1}}});
    EXPECT_EQ(q.matching(0), std::nullopt);
    Parser r({sym(")"), sym("(")});
    EXPECT_EQ(r.matching(0), std::nullopt);
}

TEST(TokenHelpers, ColonEnd) {
    Parser p = over("else: x\n");
    int64_t c = at(p, ":");
    EXPECT_EQ(p.colon_end(c, p.tokens[c].pos, false), (ast::Pos{1, 7}));
    Parser q = over("else:\n");
    int64_t d = at(q, ":");
    EXPECT_EQ(q.colon_end(d, q.tokens[d].pos, true), (ast::Pos{1, 6}));
}

TEST(TokenHelpers, OpensBlock) {
    struct Case {
        const char* src;
        bool want;
    };
    const Case cases[] = {{"if x {\n", true}, {"x := Point {\n", false}, {"pub DEFAULTS := {\n", true},
                          {"@pure fn f() {\n", true}};
    for (const Case& c : cases) {
        Parser p = over(c.src);
        EXPECT_EQ(p.opens_block(at(p, "{")), c.want) << c.src;
    }
}

TEST(TokenHelpers, TernaryEdits) {
    struct Case {
        const char* src;
        bool built;
    };
    const Case cases[] = {
        {"x := c ? a : b\n", true},         {"return c ? a : b\n", true},   {"m := c ? {1: 2} : e\n", true},
        {"x := c ? a ? b : d : e\n", false}, {"xs[i] = c ? a : b\n", true}, {"f(c ? a : b)\n", false},
        {"x := c ? a : b : d\n", false},     {"x := c ? : b\n", false},      {"x := ? a : b\n", false},
    };
    for (const Case& c : cases) {
        Parser p = over(c.src);
        auto edits = p.ternary_edits(0, at(p, "?"));
        EXPECT_EQ(edits.has_value(), c.built) << c.src;
        if (edits) {
            EXPECT_EQ(edits->size(), 3u);
        }
    }
}

TEST(TokenHelpers, MethodsOut) {
    struct Case {
        const char* body;
        int edits;  // -1 for none
    };
    const Case cases[] = {
        {"    w int\n    fn area(self) int\n        return 1\n", 3},
        {"    w int\n    pub fn area(self) int\n        return 1\n    fn b(self)\n        return\n", 6},
        {"    w int\n    fn area(self) int\n        return 1\n    h int\n", -1},
        {"    w int\n    fn Rect.area(self) int\n        return 1\n", -1},
    };
    for (const Case& c : cases) {
        Parser p = over(std::string("struct Rect\n") + c.body);
        auto edits = p.methods_out(at(p, "fn"), "Rect");
        EXPECT_EQ(edits ? (int)edits->size() : -1, c.edits) << c.body;
    }
}

TEST(TokenHelpers, Touches) {
    struct Case {
        const char* src;
        const char* text;
        bool want;
    };
    const Case cases[] = {
        {"a<-b\n", "-", true}, {"a < -b\n", "-", false}, {"\"s\"x\n", "x", false}, {"name!\n", "!", true},
        {"name !\n", "!", false},
    };
    for (const Case& c : cases) {
        Parser p = over(c.src);
        EXPECT_EQ(p.touches(at(p, c.text)), c.want) << c.src;
    }
    EXPECT_FALSE(over("x\n").touches(0));
}

TEST(TokenHelpers, UpperIdent) {
    EXPECT_TRUE(upper_ident(Tok::with_text(TokTag::Ident, "Point")));
    EXPECT_FALSE(upper_ident(Tok::with_text(TokTag::Ident, "point")));
    EXPECT_FALSE(upper_ident(Tok::with_text(TokTag::Kw, "Self")));
    EXPECT_FALSE(upper_ident(Tok::with_text(TokTag::Sym, "{")));
}

}  // namespace
}  // namespace zyl::syntax

#include <gtest/gtest.h>

#include "fixture.hpp"

using namespace parser_test;

namespace {

syntax::Parser over(const std::string& src) { return syntax::Parser(syntax::lex(src).tokens); }

TEST(ParserCursor, ReadsPastTheEndGiveEof) {
    auto p = over("a b\n");  // a b nl eof
    p.i = 2;
    EXPECT_EQ(p.tag_at(5), "eof");
    EXPECT_EQ(p.sym_at(5), "");
    EXPECT_EQ(p.kw_at(5), "");
    p.i = 3;
    EXPECT_EQ(p.bump().tok.tag, syntax::TokTag::Eof);
    EXPECT_EQ(p.bump().tok.tag, syntax::TokTag::Eof);
    EXPECT_EQ(p.i, 3);
    EXPECT_FALSE(p.tok_end(-1));
    EXPECT_FALSE(p.tok_end(99));
}

TEST(ParserCursor, TokenEndsAndAdjacency) {
    auto p = over("x ..= \"é\" a.b c .d\n");
    EXPECT_EQ(p.tok_end(1)->col, 6);  // `..=` at column 3
    EXPECT_FALSE(p.tok_end(2));       // a string has no text of its own
    p.i = 4;                          // the `.` of a.b
    EXPECT_TRUE(p.attached_before(p.here()));
    p.i = 7;  // the `.` of c .d
    EXPECT_FALSE(p.attached_before(p.here()));
    auto q = over("a <> b < > c\n");
    EXPECT_TRUE(q.adjacent(1));
    EXPECT_FALSE(q.adjacent(4));
}

TEST(ParserCursor, GenericNamesAndTables) {
    auto g = syntax::generic_names(syntax::lex("fn id[T](x T) T\nstruct Box\n    x int\nenum Tree[T]\n    Leaf\n").tokens);
    EXPECT_TRUE(g.count("id"));
    EXPECT_TRUE(g.count("Tree"));
    EXPECT_FALSE(g.count("Box"));
    EXPECT_EQ(g.size(), 9u);
    EXPECT_EQ(syntax::compound_op("%="), ast::BinOp::Rem);
    EXPECT_FALSE(syntax::compound_op("&="));
    EXPECT_FALSE(syntax::compound_op("=="));
    EXPECT_EQ(syntax::bit_compound_op("<<="), "<<");
    EXPECT_EQ(syntax::bit_compound_op("+="), "");
    EXPECT_EQ(syntax::comparison_op("<="), ast::BinOp::Le);
    EXPECT_FALSE(syntax::comparison_op("=<"));
    EXPECT_FALSE(syntax::comparison_op(""));
    EXPECT_TRUE(syntax::is_as_word("as"));
    EXPECT_FALSE(syntax::is_as_word("As"));
    EXPECT_EQ(syntax::better_name("select"), "select_");
    EXPECT_EQ(syntax::better_name("in"), "input");
}

TEST(ParserCursor, ErrorFixMergesOnOneLine) {
    auto p = over("x\n");
    p.error_fix("r.1", {1, 1}, "m", "h", "t", {fix::insert({1, 1}, "a")});
    p.error_fix("r.1", {1, 5}, "m", "h", "t", {fix::insert({1, 5}, "b")});
    p.error_fix("r.1", {2, 1}, "m", "h", "t", {fix::insert({2, 1}, "c")});
    p.error_fix("r.1", {2, 3}, "other", "h", "t", {});
    ASSERT_EQ(p.diags.size(), 3u);
    EXPECT_EQ(p.diags[0].edits.size(), 2u);
    EXPECT_EQ(p.diags[0].edits[1].text, "b");
    p.add_error("r.2", {3, 1}, "plain", "help", "title");
    p.attach("fixed", {fix::insert({3, 1}, "z")});
    EXPECT_TRUE(p.diags.back().fixed);
    EXPECT_EQ(p.diags.back().help, "help");
    EXPECT_EQ(p.diags.back().fix, "fixed");
}

TEST(ParserCursor, FoundTokenWords) {
    const struct {
        const char* src;
        const char* want;
    } cases[] = {
        {"fn f(\"s\")\n    return\n", "expected a parameter name, found a string"},
        {"fn f(9223372036854775808)\n    return\n", "expected a parameter name, found an integer"},
        {"fn f(1.5)\n    return\n", "expected a parameter name, found a number"},
        {"fn f('c')\n    return\n", "expected a parameter name, found a character"},
        {"fn f(+)\n    return\n", "expected a parameter name, found `+`"},
        {"fn f(x int y)\n    return\n", "expected `)` or `,` in the parameter list, found `y`"},
    };
    for (const auto& c : cases) {
        auto p = parse(c.src);
        ASSERT_FALSE(p.diags.empty()) << c.src;
        EXPECT_EQ(p.diags[0].message, c.want) << c.src;
    }
}

}  // namespace

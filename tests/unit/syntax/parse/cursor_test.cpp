#include <gtest/gtest.h>

#include <tuple>

#include "fixture.hpp"
#include "syntax/lex/dump.hpp"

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

// A literal test matches the token's whole text and tag, whatever the text's
// length: texts that share a literal's first seven bytes, or are a prefix of
// it, or hold a value instead of a text, don't match.
TEST(ParserCursor, LiteralTestsMatchWholeTexts) {
    using syntax::Parser;
    using syntax::Tok;
    using syntax::TokTag;
    auto kw = [](const char* s) { return Tok::with_text(TokTag::Kw, s); };
    EXPECT_TRUE(Parser::text_is(kw("continue"), TokTag::Kw, "continue"));
    EXPECT_FALSE(Parser::text_is(kw("continuex"), TokTag::Kw, "continue"));
    EXPECT_FALSE(Parser::text_is(kw("continue"), TokTag::Kw, "continuex"));
    EXPECT_FALSE(Parser::text_is(kw("continuf"), TokTag::Kw, "continue"));
    EXPECT_FALSE(Parser::text_is(kw("contin"), TokTag::Kw, "continue"));
    EXPECT_TRUE(Parser::text_is(kw("ensures"), TokTag::Kw, "ensures"));
    EXPECT_FALSE(Parser::text_is(kw("ensure"), TokTag::Kw, "ensures"));
    EXPECT_FALSE(Parser::text_is(kw("ensures"), TokTag::Ident, "ensures"));
    EXPECT_TRUE(Parser::text_is(Tok::with_text(TokTag::Sym, "..="), TokTag::Sym, "..="));
    EXPECT_FALSE(Parser::text_is(Tok::with_text(TokTag::Sym, ".."), TokTag::Sym, "..="));
    EXPECT_FALSE(Parser::text_is(Tok::with_text(TokTag::Sym, "..="), TokTag::Sym, ".."));
    EXPECT_FALSE(Parser::text_is(Tok::integer(7), TokTag::Int, "7"));
    EXPECT_TRUE(Parser::text_is(Tok::integer(7), TokTag::Int, ""));
    std::string long_name(300, 'x');
    EXPECT_FALSE(Parser::text_is(Tok::with_text(TokTag::Ident, long_name), TokTag::Ident, "xxxxxxxxxx"));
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

namespace {

syntax::Token ident(const std::string& name) {
    return syntax::Token{syntax::Tok::with_text(syntax::TokTag::Ident, name), ast::Pos{1, 1}};
}

std::string names(const syntax::TokenList& list) {
    std::string out;
    for (const syntax::Token& t : list) out += t.tok.text + " ";
    return out;
}

}  // namespace

// The gap list answers as the vector it stands for after each insertion,
// at rising places (as the parser inserts), at a place behind the last, at
// the ends, and past the room the gap had.
TEST(ParserCursor, TokenListInsertsLikeAVector) {
    std::vector<syntax::Token> base;
    for (int k = 0; k < 40; k++) base.push_back(ident("t" + std::to_string(k)));
    syntax::TokenList list(base);
    std::vector<syntax::Token> want = base;
    struct Step {
        size_t at;
        int count;
    };
    const Step steps[] = {{3, 2}, {10, 1}, {10, 3}, {4, 1}, {0, 2}, {20, 200}, {249, 5}, {250, 1}};
    int made = 0;
    for (const Step& s : steps) {
        std::vector<syntax::Token> add;
        for (int k = 0; k < s.count; k++) add.push_back(ident("g" + std::to_string(made++)));
        want.insert(want.begin() + long(s.at), add.begin(), add.end());
        list.insert(s.at, std::move(add));
        ASSERT_EQ(list.size(), want.size());
        for (size_t k = 0; k < want.size(); k++) ASSERT_EQ(list[k].tok.text.str(), want[k].tok.text.str()) << k;
        EXPECT_EQ(list.back().tok.text.str(), want.back().tok.text.str());
    }
    list.push_back(ident("last"));
    EXPECT_EQ(list.back().tok.text.str(), "last");
    EXPECT_EQ(names(list).substr(0, 15), "g7 g8 t0 t1 t2 ");
}

// Released tokens leave the rest of the list as it was: reads, insertions
// at and after the cursor (past the room of the gap, which widens in place
// when the vector has room and else leaves the released tokens behind), and
// appends.
TEST(ParserCursor, TokenListReleasesItsHead) {
    for (size_t room : {size_t(0), size_t(1000)}) {
        std::vector<syntax::Token> base;
        base.reserve(room);
        for (int k = 0; k < 300; k++) base.push_back(ident("t" + std::to_string(k)));
        std::vector<syntax::Token> want = base;
        syntax::TokenList list(std::move(base));
        list.insert(10, {ident("a"), ident("b")});
        want.insert(want.begin() + 10, {ident("a"), ident("b")});
        list.release(50);
        list.release(20);  // never back
        EXPECT_EQ(list.released(), 50u);
        std::vector<syntax::Token> wide;
        for (int k = 0; k < 150; k++) wide.push_back(ident("w" + std::to_string(k)));
        want.insert(want.begin() + 60, wide.begin(), wide.end());
        list.insert(60, std::vector<syntax::Token>(wide));
        list.release(100);
        list.insert(120, {ident("c")});
        want.insert(want.begin() + 120, ident("c"));
        list.push_back(ident("last"));
        want.push_back(ident("last"));
        ASSERT_EQ(list.size(), want.size());
        for (size_t k = list.released(); k < want.size(); k++)
            ASSERT_EQ(list[k].tok.text.str(), want[k].tok.text.str()) << room << " " << k;
        list.release(want.size() + 5);
        EXPECT_EQ(list.released(), want.size());
    }
}

// A list of tens of megabytes, so that whole stretches go back to the
// system, the gap's too: after releases that take the gap along (an
// insertion just before) and ones that don't, and insertions into memory
// given back, every released token reads as the empty name at line 0 and
// every other one as it was.
TEST(ParserCursor, TokenListReleasesWholeStretches) {
    constexpr int N = 3000000;  // 48 MB of tokens; the first gap takes an eighth
    auto tok = [](int k) { return syntax::Token{syntax::Tok::integer(k), ast::Pos{k + 1, 1}}; };
    std::vector<syntax::Token> base;
    base.reserve(N + N / 2);
    for (int k = 0; k < N; k++) base.push_back(tok(k));
    std::vector<int> want(N);
    for (int k = 0; k < N; k++) want[size_t(k)] = k;
    syntax::TokenList list(std::move(base));
    int made = N;
    auto insert = [&](size_t at, int count) {
        std::vector<syntax::Token> add;
        std::vector<int> numbers;
        for (int k = 0; k < count; k++) add.push_back(tok(made + k)), numbers.push_back(made + k);
        want.insert(want.begin() + long(at), numbers.begin(), numbers.end());
        made += count;
        list.insert(at, std::move(add));
    };
    // (insert at, count, then release up to)
    const std::tuple<size_t, int, size_t> steps[] = {
        {1000, 1, 2000},          {2001, 3, 5000},         {5001, 70000, 5100},     {5200, 5, 1000000},
        {1000010, 2, 1000005},    {1500000, 2, 1400000},   {2000000, 1, 2500000},   {2500001, 7, 2500002},
    };
    for (const auto& [at, count, upto] : steps) {
        insert(at, count);
        list.release(upto);
        ASSERT_EQ(list.size(), want.size());
        for (size_t k = 0; k < want.size(); k++) {
            const syntax::Token& t = list[k];
            if (k < upto) {
                ASSERT_EQ(t.tok.tag, syntax::TokTag::Ident) << k;
                ASSERT_EQ(t.tok.text.str(), "") << k;
                ASSERT_EQ(t.pos.line, 0) << k;
            } else {
                ASSERT_EQ(t.tok.tag, syntax::TokTag::Int) << upto << " " << k;
                ASSERT_EQ(t.tok.i(), want[k]) << upto << " " << k;
            }
        }
    }
}

// The parser gives up the tokens of earlier declarations as it goes; what
// it reports about a declaration, looking back or at the whole file, stays
// the same however many declarations come before it.
TEST(ParserCursor, ReleasedTokensDontChangeLaterReports) {
    const std::string head = "trait Shape\n    fn area(self) float\n";
    const std::string tail =
        "impl Shape\n    fn area(self) float\n        return 1.0\n"
        "error struct Oops \"failed: {why}\"\n    code int\n"
        "error enum Many\n    A \"a {x}\"\n    B(int) \"b\"\n"
        "pub\nexport c fn ping() int\n    return 1\n"
        "fn f(match int) int\n    return match + 1\n"
        "impl Other\n    fn g(self) int\n        return 2\n";
    std::string filler;
    int64_t filler_lines = 0;
    for (int k = 0; k < 600; k++) {
        filler += "fn f" + std::to_string(k) + "(a int) int\n    return a + " + std::to_string(k) + "\n";
        filler_lines += 2;
    }
    auto report = [](const std::string& src, int64_t shift, size_t* released) {
        syntax::Parser p(syntax::lex(src).tokens);
        p.top_level();
        *released = p.tokens.released();
        for (syntax::Diag& d : p.diags) {
            d.pos.line -= shift;
            for (fix::Edit& e : d.edits) {
                e.pos.line -= shift;
                e.end.line -= shift;
            }
        }
        std::vector<std::string> lines;
        syntax::diag_lines(p.diags, lines);
        return text::join(lines, "\n");
    };
    size_t released_short = 0, released_long = 0;
    std::string alone = report(head + tail, 0, &released_short);
    std::string after = report(head + filler + tail, filler_lines, &released_long);
    EXPECT_GT(released_long, 4000u);
    EXPECT_NE(alone.find("err.msg.3"), std::string::npos);
    EXPECT_NE(alone.find("trait.impl.1"), std::string::npos);
    EXPECT_EQ(after, alone);
}

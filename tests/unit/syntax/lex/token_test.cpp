/*
 * The tests put values, texts and interpolation parts into tokens and read them back after copies,
 * moves and reassignment. They pin two rules that callers rely on: equal texts compare equal and
 * different ones don't, and each copy of an interpolation token has parts of its own that live as
 * long as that copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "syntax/lex/lexer.hpp"
#include "syntax/lex/token.hpp"

namespace {

using zyl::syntax::Part;
using zyl::syntax::Tok;
using zyl::syntax::Token;
using zyl::syntax::TokTag;

TEST(Token, ValuesRoundTripOnBothSidesOfTheWord) {
    // The values sit on both sides of 2^30 and at the two ends of the 64-bit range, where a
    // compact encoding would first lose bits.
    const int64_t ints[] = {0, 1, (int64_t(1) << 30) - 1, int64_t(1) << 30, -1,
                            std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()};
    for (int64_t v : ints) EXPECT_EQ(Tok::integer(v).i(), v) << v;
    const double floats[] = {0.0, -0.0, 1.5, 1e300, std::numeric_limits<double>::denorm_min()};
    for (double v : floats) {
        double got = Tok::floating(v).f();
        // `-0.0 == 0.0` is true, so the comparison below can't notice a lost sign.
        EXPECT_EQ(std::signbit(got), std::signbit(v));
        EXPECT_EQ(got, v);
    }
    EXPECT_EQ(Tok::character(U'\U0010FFFF').ch(), U'\U0010FFFF');
    EXPECT_EQ(Tok::character(U'a').ch(), U'a');
}

TEST(Token, AValueTokenReadsAsTheEmptyText) {
    // Readers compare texts without looking at the tag first.
    const Tok valued[] = {Tok::integer(7), Tok::integer(int64_t(1) << 40), Tok::floating(2.5), Tok::character(U'x'),
                          Tok::interp({})};
    for (const Tok& t : valued) {
        EXPECT_TRUE(t.text.empty());
        EXPECT_TRUE(t.text == "");
        EXPECT_TRUE(t.text == Tok::of(TokTag::Eof).text);
        EXPECT_FALSE(t.text == Tok::with_text(TokTag::Ident, "x").text);
    }
    // The reverse also holds: asking a text token for its integer gives 0.
    EXPECT_EQ(Tok::with_text(TokTag::Ident, "x").i(), 0);
}

TEST(Token, InterpPartsAreOwnedByEachCopy) {
    auto lit = [](const char* s) {
        Part p;
        p.text = s;
        return p;
    };
    Tok a = Tok::interp({lit("one"), lit("two")});
    Tok b = a;
    ASSERT_EQ(b.parts().size(), 2u);
    b.parts_mut()->at(0).text = "changed";
    EXPECT_EQ(a.parts()[0].text, "one");

    // The move must hand the parts over and leave `b` with none, so that they have one owner.
    Tok c = std::move(b);
    EXPECT_TRUE(b.parts().empty());
    EXPECT_EQ(c.parts()[0].text, "changed");

    c = a;  // drops its own parts
    EXPECT_EQ(c.parts()[0].text, "one");
    c = Tok::integer(3);
    EXPECT_EQ(c.i(), 3);
    EXPECT_TRUE(c.parts().empty());

    // Many tokens made and dropped: entries are reused, and a reference to
    // one token's parts survives the making of others.
    const std::vector<Part>& held = a.parts();
    for (int k = 0; k < 10000; k++) {
        std::vector<Token> list{Token{a, {1, 1}}, Token{Tok::interp({lit("x")}), {1, 2}}};
        // Appending a copy of the list's own element may reallocate the vector, so tokens are
        // copied and moved at once.
        list.push_back(list[0]);
        EXPECT_EQ(list[2].tok.parts()[1].text, "two");
    }
    EXPECT_EQ(held[1].text, "two");
}

TEST(Token, HoleTokensSurviveCopiesOfTheLexedList) {
    auto lexed = zyl::syntax::lex("x := \"a{b + 1}c\"\n");
    std::vector<Token> copy = lexed.tokens;
    // Clearing the original destroys its tokens, so the hole's tokens read below must belong to
    // the copy.
    lexed.tokens.clear();
    const Tok* interp = nullptr;
    for (const Token& t : copy)
        if (t.tok.tag == TokTag::Interp) interp = &t.tok;
    ASSERT_NE(interp, nullptr);
    // The three parts are `a`, the hole and `c`. In the hole, `b` is token 0, `+` is 1 and the
    // integer is 2.
    ASSERT_EQ(interp->parts().size(), 3u);
    const auto& code = interp->parts()[1].tokens;
    ASSERT_GE(code.size(), 3u);
    EXPECT_EQ(code[0].tok.text, "b");
    EXPECT_EQ(code[2].tok.i(), 1);
}

TEST(Token, TextsThatShareTheirFirstBytesStayApart) {
    using zyl::syntax::TokText;
    // Equal length and first seven bytes, or a prefix of another; many
    // enough that the table grows between the first sight and the next.
    const char* texts[] = {"abcdefgX", "abcdefgY", "abcdefg", "abcdef", "a", "b", "abcdefgXYZ0123456789",
                           "abcdefgXYZ0123456780"};
    std::vector<TokText> first;
    for (const char* t : texts) first.emplace_back(t);
    for (int k = 0; k < 20000; ++k) TokText("grow_" + std::to_string(k));
    for (size_t k = 0; k < std::size(texts); ++k) {
        TokText again(texts[k]);
        EXPECT_TRUE(again == first[k]) << texts[k];
        EXPECT_EQ(again.str(), texts[k]);
        for (size_t j = 0; j < k; ++j) EXPECT_FALSE(again == first[j]) << texts[k] << " " << texts[j];
    }
    // The explicit length keeps the zero byte, where a plain C string would end before it.
    TokText nul(std::string_view("a\0", 2));
    EXPECT_EQ(nul.size(), 2u);
    EXPECT_FALSE(nul == TokText("a"));
    EXPECT_TRUE(nul == TokText(std::string_view("a\0", 2)));
}

}  // namespace

// Token rendering: canonical spacing, literal texts, float texts, escapes.
#include <gtest/gtest.h>

#include "cheader/module_name.hpp"
#include "syntax/parse/render.hpp"

namespace zyl::syntax {
namespace {

// A newline is added because the sources are given without a line end; the empty case therefore
// lexes a lone newline and must still render as nothing. Lexer diagnostics are not looked at, so a
// bad source shows up as a wrong rendering.
std::string rendered(const std::string& src) { return render(lex(src + "\n").tokens); }

// A minus is spaced by what stands before it: after a value such as `a` or `self` it is binary and
// gets blanks on both sides, while at the start, after `(`, `return`, `==` or `and` it clings to
// its operand.
TEST(Render, Spacing) {
    struct Case {
        const char* src;
        const char* want;
    };
    const Case cases[] = {
        {"f( a ,b )", "f(a, b)"},
        {"xs [ i ] . len ( )", "xs[i].len()"},
        {"a-b", "a - b"},
        {"-x", "-x"},
        {"f(-x)", "f(-x)"},
        {"return -1", "return -1"},
        {"x == -1", "x == -1"},
        {"0 ..= n", "0..=n"},
        {"opt ? . name", "opt?.name"},
        {"{ k : v }", "{k: v}"},
        {"not ok", "not ok"},
        {"if (a)", "if (a)"},
        {"none(x)", "none(x)"},
        {"self - 1", "self - 1"},
        {"and -x", "and -x"},
        {"xs.len( ) >0", "xs.len() > 0"},
        {"f(a,\n  b)", "f(a, b)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rendered(c.src), c.want) << c.src;
}

// Literals are written anew from their tokens, so the text may change: the format part of `{x:>8}`
// is dropped, `'\''` loses its backslash and `'"'` gains one.
TEST(Render, Words) {
    struct Case {
        const char* src;
        const char* want;
    };
    const Case cases[] = {
        {R"("a\"b\\c\{d\ne\tf}")", R"("a\"b\\c\{d\ne\tf}")"},
        {R"("{x:>8} and {y}")", R"("{x} and {y}")"},
        {R"('\'')", "'''"},
        {R"('"')", R"('\"')"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"1.5e-7", "1.5e-7"},
        {"1e20", "1e20"},
        {"2.5", "2.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(rendered(c.src), c.want) << c.src;
}

TEST(Render, DebugFloat) {
    EXPECT_EQ(debug_float(1e20), "1e20");
    EXPECT_EQ(debug_float(1.5e-7), "1.5e-7");
    EXPECT_EQ(debug_float(2.5e100), "2.5e100");
    EXPECT_EQ(debug_float(0.5), "0.5");
    EXPECT_EQ(debug_float(3.0), "3.0");
}

TEST(Render, BytesSource) {
    // The input is pairs of hex digits. A lone last digit is dropped, so `414` gives just `A`, and
    // an unprintable byte keeps the case of its digits: `0a` and `0A` stay distinct.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"41", "A"}, {"22", "\\\""}, {"5c", "\\\\"}, {"0a", "\\x0a"}, {"0A", "\\x0A"}, {"414", "A"},
    };
    for (auto& [hex, want] : cases) EXPECT_EQ(bytes_source(hex), want) << hex;
    Tok b = Tok::with_text(TokTag::Bytes, "6869ff");
    EXPECT_EQ(render_word(b), "b\"hi\\xff\"");
}

TEST(CHeader, ModuleName) {
    // Punctuation becomes `_` and its two hex digits, and `_` itself becomes `_5f`, so it can't be
    // taken for the start of an escape. UTF-8 is decoded first: the two bytes of U+00E9 give one
    // `_e9`, and the wider U+03BB gives `_u3bb_`.
    const std::pair<const char*, const char*> cases[] = {
        {"stdio.h", "__c_stdio_2eh"},
        {"sys/types.h", "__c_sys_2ftypes_2eh"},
        {"a_b", "__c_a_5fb"},
        {"\xc3\xa9", "__c__e9"},
        {"\xce\xbb.h", "__c__u3bb__2eh"},
    };
    for (auto& [h, want] : cases) EXPECT_EQ(cheader::module_name(h), want) << h;
}

}  // namespace
}  // namespace zyl::syntax

/*
 * Checks number, string and character literals, and Rust lifetimes, which begin with the same
 * quote as a character. Four tables share one runner that compares the tokens of a line and its
 * diagnostics. The last test calls the integer parser directly, to reach its limits in each radix
 * without going through a whole line.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "syntax/lex/lexer.hpp"

using namespace lexer_test;

namespace {

struct LitCase {
    const char* src;
    const char* tokens;  // of the line, without its newline and Eof
    const char* diags;
};

// A bad literal still yields a token, `int:0`, so the rest of the line keeps its shape.
// 9223372036854775808 is 2^63, one above the largest `int`: it is valid only as the magnitude of
// the smallest one, so it gets the kind `intmin`, and the next number up is an error. Digits after
// a `.` are read as an index, which is why `t.0.1` gives two ints and not the float 0.1.
const LitCase NUMBERS[] = {
    {"1_000", "int:1000", ""},
    {"0x1F 0o17 0b101 007", "int:31 int:15 int:5 int:7", ""},
    {"0X1F", "int:0", "lex.num.1 1:1 invalid integer literal `0X1F`"},
    {"0x", "int:0", "lex.num.1 1:1 invalid integer literal `0x`"},
    {"12abc", "int:0", "lex.num.1 1:1 invalid integer literal `12abc`"},
    {"0b102", "int:0", "lex.num.1 1:1 invalid integer literal `0b102`"},
    {"9223372036854775807", "int:9223372036854775807", ""},
    {"9223372036854775808 0x8000000000000000", "intmin intmin", ""},
    {"9223372036854775809", "int:0",
     "lex.num.3 1:1 integer literal `9223372036854775809` doesn't fit in `int` (64-bit signed)"},
    {"0x1_0000_0000_0000_0000", "int:0",
     "lex.num.3 1:1 integer literal `0x1_0000_0000_0000_0000` doesn't fit in `int` (64-bit signed)"},
    {"1.5 2e10 1E-3 1_000.25", "float:1.5 float:20000000000.0 float:0.001 float:1000.25", ""},
    {"1.", "int:1 sym:.", ""},
    {"1..5", "int:1 sym:.. int:5", ""},
    {"1.abs()", "int:1 sym:. id:abs sym:( sym:)", ""},
    {"1e", "int:0", "lex.num.1 1:1 invalid integer literal `1e`"},
    {"1e999", "int:0", "lex.num.3 1:1 floating-point literal `1e999` doesn't fit in `float`"},
    {"t.0.1", "id:t sym:. int:0 sym:. int:1", ""},
    {"t.99999999999999999999", "id:t sym:. int:0",
     "lex.num.3 1:3 integer literal `99999999999999999999` doesn't fit in `int` (64-bit signed)"},
};

const LitCase ESCAPES[] = {
    {"\"\\n\\t\\r\\0\\\\\\\"\\'\\{\"", "str:\"\\n\\t\\r\\u0000\\\\\\\"'{\"", ""},
    {"\"\\u{41}\\u{000041}\"", "str:\"AA\"", ""},
    {"\"\\u{D800}\\u{110000}\"", "str:\"\"",
     "lex.str.1 1:2 `\\u{D800}` is not a valid Unicode scalar value\n"
     "lex.str.1 1:10 `\\u{110000}` is not a valid Unicode scalar value"},
    {"\"a\\}\"", "str:\"a}\"", "lex.str.1 1:3 unknown escape sequence `\\}` [1:3-1:4 exact \"\"]"},
    // A pattern's backslash is kept by the fix; `\b` and `\9` mean other things elsewhere.
    {"\"a\\.b\"", "str:\"ab\"", "lex.str.1 1:3 unknown escape sequence `\\.` [1:3-1:3 exact \"\\\\\"]"},
    {"\"\\q\\9\\b\"", "str:\"\"",
     "lex.str.1 1:2 unknown escape sequence `\\q` [1:2-1:2 exact \"\\\\\"]\nlex.str.1 1:4 unknown escape sequence "
     "`\\9`\nlex.str.1 1:6 unknown escape sequence `\\b`"},
    {"\"ab\\", "",
     "lex.str.1 1:4 unknown escape sequence `\\`\nlex.str.1 1:1 unterminated string literal [1:5-1:5 exact \"\\\"\"]"},
};

// A literal with too many or too few characters is offered double quotes, as a string. `'a"b'`
// gets no such edit, because its inner `"` would end that string early. The edit for `'\.'`
// deletes the backslash, where the same escape in a string has it doubled.
const LitCase CHARS[] = {
    {"'a'", "char:\"a\"", ""},
    {"'\\n'", "char:\"\\n\"", ""},
    {"'é'", "char:\"é\"", ""},
    {"'\\q'", "int:0", "lex.str.1 1:2 unknown escape sequence `\\q`"},
    {"'\\.'", "int:0", "lex.str.1 1:2 unknown escape sequence `\\.` [1:2-1:3 exact \"\"]"},
    {"''' x", "int:0 id:x", "lex.str.4 1:1 a `'` in a character literal must be escaped"},
    {"'ab'", "int:0",
     "lex.str.4 1:1 a character literal holds exactly one character [1:1-1:2 exact \"\\\"\"] [1:4-1:5 exact \"\\\"\"]"},
    {"''", "int:0",
     "lex.str.4 1:1 a character literal holds exactly one character [1:1-1:2 exact \"\\\"\"] [1:2-1:3 exact \"\\\"\"]"},
    {"'a\"b'", "int:0", "lex.str.4 1:1 a character literal holds exactly one character"},
    {"'ab", "int:0", "lex.str.4 1:1 a character literal holds exactly one character"},
    // The unclosed literal swallows the line, and the brackets opened on it.
    {"f('ab\ny", "id:f sym:( int:0 nl id:y", "lex.str.4 1:3 a character literal holds exactly one character"},
    {"f(a, 'b')", "id:f sym:( id:a sym:, char:\"b\" sym:)", ""},
};

// One diagnostic covers all the lifetimes of a line, with an edit for each. The edits take the
// separator along: in `S<'a, T>` columns 3 to 7 go, which leaves `S<T>`.
const LitCase LIFETIMES[] = {
    {"fn f<'a>(x &'a str)", "kw:fn id:f sym:( id:x sym:& id:str sym:)",
     "gram.foreign.1 1:6 ZYL has no lifetimes: `'a` and `<'a>` are Rust's [1:5-1:9 exact \"\"] [1:13-1:16 exact \"\"]"},
    {"S<'a, T>", "id:S sym:< id:T sym:>",
     "gram.foreign.1 1:3 ZYL has no lifetimes: `'a` and `<'a>` are Rust's [1:3-1:7 exact \"\"]"},
};

// The count is passed because the tables decay to pointers. Each source is lexed for its tokens
// and again for its diagnostics, and `group` tells which table a failing row is in.
void run(const char* group, const LitCase* cases, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        auto& c = cases[k];
        EXPECT_EQ(line_kinds(c.src), c.tokens) << group << ": " << c.src;
        EXPECT_EQ(diags(zyl::syntax::lex(c.src).diags), c.diags) << group << ": " << c.src;
    }
}

TEST(Literals, Numbers) { run("number", NUMBERS, std::size(NUMBERS)); }
TEST(Literals, Escapes) { run("escape", ESCAPES, std::size(ESCAPES)); }
TEST(Literals, Chars) { run("char", CHARS, std::size(CHARS)); }
TEST(Literals, Lifetimes) { run("lifetime", LIFETIMES, std::size(LIFETIMES)); }

TEST(Literals, ParseIntRadixes) {
    using zyl::syntax::IntParse;
    auto digits = [](const char* s) { return zyl::text::chars(s); };
    // A one and 63 zeros is 2^63 in binary, the one magnitude that fits only when negated. One
    // more zero doubles it to 2^64, which overflows.
    std::string two63 = "1" + std::string(63, '0');
    EXPECT_EQ(zyl::syntax::parse_int(digits(two63.c_str()), 2).tag, IntParse::MinMagnitude);
    EXPECT_EQ(zyl::syntax::parse_int(digits((two63 + "0").c_str()), 2).tag, IntParse::Overflow);
    // The same 2^63 in the other radixes: 8^21 here, and 8 times 16^15 below.
    EXPECT_EQ(zyl::syntax::parse_int(digits("1000000000000000000000"), 8).tag, IntParse::MinMagnitude);
    EXPECT_EQ(zyl::syntax::parse_int(digits("8000000000000000"), 16).tag, IntParse::MinMagnitude);
    // Overflow wins over the stray `z`, since the digits before it are already too large. `12z`
    // stays in range, so there the `z` makes it invalid.
    EXPECT_EQ(zyl::syntax::parse_int(digits("99999999999999999999z"), 10).tag, IntParse::Overflow);
    EXPECT_EQ(zyl::syntax::parse_int(digits("12z"), 10).tag, IntParse::Invalid);
    // No digits at all is invalid rather than zero, in line with the error for a bare `0x` in the
    // number table.
    EXPECT_EQ(zyl::syntax::parse_int({}, 10).tag, IntParse::Invalid);
}

}  // namespace

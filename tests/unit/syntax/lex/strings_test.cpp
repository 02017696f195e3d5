/*
 * Each table row pairs one source text with the exact rendering of the tokens and diagnostics it
 * must produce, and a loop per table lexes the source and compares both as whole strings. Because
 * the comparison is exact, an additional token or report fails a row just as a missing one does.
 * One-line sources are rendered through `line_kinds`, which trims the end of the stream, while
 * multi-line sources are rendered in full through `kinds`. The remaining tests build their sources
 * in loops, to put pressure on text length and on nesting depth, which a table can't show well.
 */
#include <gtest/gtest.h>

#include "support.hpp"

using namespace lexer_test;

namespace {

// Positions in `diags` are line:column, counted from 1 and in characters of `src`, not of the
// escaped C++ literal. In `"{x:q}"` the quote is column 1, the brace 2, `x` 3 and the colon 4, so
// the bad spec is reported at 1:5.
struct StrCase {
    const char* name;
    const char* src;
    const char* tokens;  // of the line, without its newline and Eof
    const char* diags;
};

// An edit covers the columns from its first position up to, but not including, its second. In
// `"price: ${p}"` the `$` is column 9, so `1:9-1:10` with no text deletes it, while `1:5-1:5` with
// a backslash inserts before column 5 and removes nothing. In the token column, ` | ` separates
// the parts of an interpolation, and the tokens of a hole end with their own `eof`.
const StrCase STRINGS[] = {
    {"hole", "\"total: {n}\"", "interp[lit:\"total: \" | code id:n eof]", ""},
    {"hole alone has no empty lit", "\"{n}\"", "interp[code id:n eof]", ""},
    {"format spec", "\"{x:>8} done\"", "interp[fmt id:x eof | lit:\" done\"]", ""},
    {"bad spec keeps the hole", "\"{x:q}\"", "interp[code id:x eof]",
     "lex.str.7 1:5 invalid format specification `q`: unexpected `q`"},
    {"unterminated", "x = \"abc", "id:x sym:=",
     "lex.str.1 1:5 unterminated string literal [1:9-1:9 exact \"\\\"\"]"},
    {"unterminated inside a call", "print(f(\"abc)  ", "id:print sym:( id:f sym:(",
     "lex.str.1 1:9 unterminated string literal [1:13-1:13 exact \"\\\"\"]"},
    {"unterminated inside a call, a comment after", "print(\"hi)  # greet", "id:print sym:(",
     "lex.str.1 1:7 unterminated string literal [1:10-1:10 exact \"\\\"\"]"},
    {"empty hole alone is literal braces", "\"a{}b\"", "str:\"ab\"",
     "lex.str.2 1:3 this `{}` in a string is literal braces, not an interpolation [1:3-1:3 exact \"\\\\\"]"},
    {"dollar before a hole", "\"price: ${p}\"", "interp[lit:\"price: $\" | code id:p eof]",
     "lex.str.8 1:10 `${...}` is not interpolation in ZYL: the `$` stays in the text [1:9-1:10 exact \"\"]"},
    {"an escaped dollar before a hole is text", "\"\\u{24}{p}\"", "interp[lit:\"$\" | code id:p eof]", ""},
    {"json text", "\"{\"a\": 1}\"", "str:\"{\\\"a\\\": 1}\"",
     "lex.str.2 1:2 this `{` starts an interpolation, but `\"a\": 1` is not an expression [1:2-1:2 exact \"\\\\\"]"},
    {"string in a hole", "\"{f(\"{y}\")}\"", "interp[code id:f sym:( interp[code id:y eof] sym:) eof]", ""},
    {"colons in brackets and := start no spec", "\"{a[1:2]}{x := 1}\"",
     "interp[code id:a sym:[ int:1 sym:: int:2 sym:] eof | code id:x sym::= int:1 eof]", ""},
    {"last colon starts the spec", "\"{f(\":\"):>4}\"", "interp[fmt id:f sym:( str:\":\" sym:) eof]", ""},
    {"closing brace alone is text", "\"a}b\"", "str:\"a}b\"", ""},
    {"doubled braces are a braced hole", "\"{{x}}\"", "interp[code sym:{ id:x sym:} eof]", ""},
    {"brace at the end of the line", "\"abc{", "str:\"abc\"",
     "lex.str.2 1:5 this `{` in a string is never closed [1:5-1:5 exact \"\\\\\"]"},
    {"brace before the closing quote", "\"abc{\"", "str:\"abc{\"",
     "lex.str.2 1:5 this `{` in a string is a literal brace, not an interpolation [1:5-1:5 exact \"\\\\\"]"},
    {"escaped brace", "\"\\{x}\"", "str:\"{x}\"", ""},
    {"placeholders with arguments", "print(\"{} and {}\", a, b)", "id:print sym:( str:\" and \" sym:, id:a sym:, id:b sym:)",
     "lex.str.2 1:8 empty `{}` in a string: ZYL puts the value inside the braces "
     "[1:7-1:24 exact \"\\\"{a} and {b}\\\"\"]"},
    {"format macro", "s := format!(\"{}\", x)", "id:s sym::= id:format sym:! sym:( str:\"\" sym:, id:x sym:)",
     "gram.foreign.1 1:6 ZYL has no `format!`: a string interpolates, with each value inside its braces "
     "[1:6-1:22 exact \"\\\"{x}\\\"\"]"},
    // Values follow, so the braces are placeholders: escaping them would print `{}`.
    {"more arguments than holes", "print(\"{}\", a, b)", "id:print sym:( str:\"\" sym:, id:a sym:, id:b sym:)",
     "lex.str.2 1:8 empty `{}` in a string: ZYL puts the value inside the braces"},
    {"method after placeholders", "\"{}\".format(x)", "str:\"\" sym:. id:format sym:( id:x sym:)",
     "lex.str.2 1:2 empty `{}` in a string: ZYL puts the value inside the braces [1:1-1:15 exact \"\\\"{x}\\\"\"]"},
    {"method with fewer values", "\"{} {}\".format(x)", "str:\" \" sym:. id:format sym:( id:x sym:)",
     "lex.str.2 1:2 empty `{}` in a string: ZYL puts the value inside the braces"},
    {"percent after placeholders", "\"{} items\" % n", "str:\" items\" sym:% id:n",
     "lex.str.2 1:2 empty `{}` in a string: ZYL puts the value inside the braces"},
    {"escaped quotes inside a hole", "\"{m[\\\"k\\\"]}\"", "str:\"\"",
     "lex.str.2 1:2 a `\\\"` inside `{...}` in a string is not an escape: the code in the braces writes its strings "
     "with plain quotes [1:5-1:6 exact \"\"] [1:8-1:9 exact \"\"]"},
    {"escaped quote right after the brace", "\"{\\\"a\\\": 1}\"", "str:\"{\\\"a\\\": 1}\"",
     "lex.str.2 1:2 this `{` in a string is a literal brace, not an interpolation [1:2-1:2 exact \"\\\\\"]"},
    {"spaces inside a hole", "\"{ x }\"", "interp[code id:x eof]", ""},
    {"foreign code in a hole", "\"{x; y}\"", "str:\"{x; y}\"",
     "lex.str.2 1:2 this `{` starts an interpolation, but `x; y` is not an expression [1:2-1:2 exact \"\\\\\"]"},
    {"declaration in a hole", "\"{let a = 1}\"", "str:\"{let a = 1}\"",
     "lex.str.2 1:2 this `{` starts an interpolation, but `let a = 1` is not an expression [1:2-1:2 exact \"\\\\\"]"},
    {"quoted key with a spec is a hole", "\"{\"k\":>8}\"", "interp[fmt str:\"k\" eof]", ""},
    {"comment in a hole", "\"{a # b}\"", "interp[code id:a id:b eof]",
     "lex.str.2 1:5 a comment can't appear inside `{...}` in a string"},
    {"bytes", "b\"AB\\n\"", "bytes:41420a", ""},
    {"bytes hex escapes", "b\"\\x41\\xFf\"", "bytes:41ff", ""},
    {"bytes have no holes", "b\"{x}\"", "bytes:7b787d", ""},
    {"bytes not ascii", "b\"é\"", "bytes:", "lex.bytes.1 1:3 `é` is not ASCII, so it can't be in a `bytes` literal"},
    {"bytes unicode escape", "b\"\\u{e9}\"", "bytes:7b65397d",
     "lex.bytes.1 1:3 invalid escape in a `bytes` literal [1:3-1:9 exact \"\\\\xc3\\\\xa9\"]"},
    {"bytes surrogate escape has no fix", "b\"\\u{d800}\"", "bytes:7b643830307d",
     "lex.bytes.1 1:3 invalid escape in a `bytes` literal"},
    {"bytes unterminated", "(b\"ab", "sym:(", "lex.bytes.1 1:2 unterminated `bytes` literal"},
    {"raw string", "r\"C:\\dir\\{x}\"", "str:\"C:\\\\dir\\\\{x}\"", ""},
    {"raw unterminated", "r\"abc", "", "lex.str.1 1:1 unterminated string literal [1:6-1:6 exact \"\\\"\"]"},
    // `\"` doesn't escape in a raw string; when the line goes on as if it
    // did, one report, the literal read whole, and the `r` dropped only when
    // that keeps the text.
    {"raw with escaped quotes", "r\"say \\\"hi\\\"\"", "str:\"say \\\"hi\\\"\"",
     "lex.str.1 1:7 a raw string ends at its first `\"`, so `\\\"` can't put a quote in it [1:1-1:2 exact \"\"]"},
    {"raw escaped quote and a pattern", "r\"\\\"(\\w+)\\\"\"", "str:\"\\\"(\\\\w+)\\\"\"",
     "lex.str.1 1:3 a raw string ends at its first `\"`, so `\\\"` can't put a quote in it"},
    {"raw escaped quote never closed", "(r\"a\\\"b", "sym:(",
     "lex.str.1 1:5 a raw string ends at its first `\"`, so `\\\"` can't put a quote in it"},
    {"raw ending in a backslash", "r\"C:\\dir\\\" + x", "str:\"C:\\\\dir\\\\\" sym:+ id:x", ""},
    {"one-line triple", "\"\"\"a\"\"\"\"", "str:\"a\\\"\"", ""},
    {"triple in a hole", "\"{x + \"\"\"\"}\"", "interp[code id:x sym:+ eof]",
     "lex.str.3 1:7 a multi-line string can't appear inside `{...}` in a string"},
    {"prefix f", "f\"x\"", "str:\"x\"",
     "gram.foreign.1 1:1 `f\"...\"` isn't a string prefix in ZYL [1:1-1:2 exact \"\"]"},
};

TEST(Strings, Table) {
    // `line_kinds` lexes the source itself, so each row is lexed twice: once here for its
    // diagnostics and once there for its tokens. The checks are EXPECT, not ASSERT, so a failing
    // row prints its name and the rows after it still run.
    for (auto& c : STRINGS) {
        auto lx = zyl::syntax::lex(c.src);
        EXPECT_EQ(line_kinds(c.src), c.tokens) << c.name;
        EXPECT_EQ(diags(lx.diags), c.diags) << c.name;
    }
}

// Unlike the one-line cases, `tokens` here includes the trailing `nl` and `eof`, so a row also
// proves that lexing picks up again correctly after the closing delimiter.
struct MultiCase {
    const char* name;
    const char* src;
    const char* tokens;  // whole result
    const char* diags;
};

// The indentation of the line that holds the closing delimiter is taken off every content line.
// With `a` indented by 6 and `end"""` by 4, four columns go and the text is `  a`, a newline, then
// `end`. In the tab row the closing delimiter stands at column 1, so nothing is taken off and the
// tab stays in the text. An unterminated multi-line string still yields a `str` token, whereas an
// unterminated one-line string yields none.
const MultiCase MULTI[] = {
    {"common indentation from the closing line",
     "s := \"\"\"\n        hello\n          world\n        \"\"\"\n", "id:s sym::= str:\"hello\\n  world\" nl eof", ""},
    {"closing delimiter after text", "s := \"\"\"\n      a\n    end\"\"\"\n", "id:s sym::= str:\"  a\\nend\" nl eof", ""},
    {"blank line stays empty", "s := \"\"\"\n    a\n      \n    b\n    \"\"\"\n", "id:s sym::= str:\"a\\n\\nb\" nl eof",
     ""},
    {"holes and escapes", "s := \"\"\"\n    {n}\\t!\n    \"\"\"\n",
     "id:s sym::= interp[code id:n eof | lit:\"\\t!\"] nl eof", ""},
    {"raw keeps holes and escapes", "s := r\"\"\"\n    {n}\\t\n    \"\"\"\n", "id:s sym::= str:\"{n}\\\\t\" nl eof", ""},
    {"tokens after the closing delimiter", "s := \"\"\"\n  a\n  \"\"\".len()\n",
     "id:s sym::= str:\"a\" sym:. id:len sym:( sym:) nl eof", ""},
    {"text after the opening", "s := \"\"\"x\n  a\n  \"\"\"\n", "id:s sym::= str:\"a\" nl eof",
     "lex.str.3 1:9 text after the opening `\"\"\"`"},
    {"unterminated", "s := \"\"\"\n  a\n", "id:s sym::= str:\"\" nl eof", "lex.str.3 1:6 unterminated multi-line string"},
    {"empty holes reported once per line", "s := \"\"\"\n  {} {}\n  \"\"\"\n", "id:s sym::= str:\" \" nl eof",
     "lex.str.2 2:3 empty `{}` in a string [2:3-2:3 exact \"\\\\\"]"},
    {"tab in the indentation", "s := \"\"\"\n\ta\n\"\"\"\n", "id:s sym::= str:\"\\ta\" nl eof",
     "lex.str.3 2:1 tab in a multi-line string's indentation"},
};

TEST(Strings, MultiLine) {
    for (auto& c : MULTI) {
        // One lexing result serves both checks here, since the token list is compared untrimmed.
        auto lx = zyl::syntax::lex(c.src);
        EXPECT_EQ(kinds(lx.tokens), c.tokens) << c.name;
        EXPECT_EQ(diags(lx.diags), c.diags) << c.name;
    }
}

// Lines are decoded as the lexer reaches them, in blocks: a string over many
// lines, and a line longer than a block, keep every character.
TEST(Strings, TextsLargerThanADecodeBlock) {
    // `body` is the source with four columns of indentation on each line, and `want` is the same
    // text without them, as the string token should hold it.
    std::string body, want;
    for (int k = 0; k < 3000; ++k) {
        // The number makes each line unique, so a lost, repeated or swapped line changes the text.
        // The two-byte character at its end shows up a decoder that splits or miscounts a
        // character at a block boundary.
        std::string line = "line " + std::to_string(k) + " \xc3\xa9";
        body += "    " + line + "\n";
        // Newlines go between lines only: the one before the closing delimiter isn't part of the
        // string's text.
        want += (k > 0 ? "\n" : "") + line;
    }
    auto lx = zyl::syntax::lex("s := \"\"\"\n" + body + "    \"\"\"\nt := 1\n");
    // The stream starts `s`, `:=`, string, newline, `t`, so index 2 is the string and index 4 the
    // first token after it. These checks are ASSERT because the later ones make no sense if the
    // stream has another shape.
    ASSERT_EQ(lx.diags.size(), 0u);
    ASSERT_EQ(lx.tokens[2].tok.tag, zyl::syntax::TokTag::Str);
    EXPECT_EQ(lx.tokens[2].tok.text.str(), want);
    EXPECT_EQ(kinds({lx.tokens.begin() + 3, lx.tokens.end()}), "nl id:t sym::= int:1 nl eof");
    EXPECT_EQ(lx.tokens[4].pos.line, 3003);

    // This time a single line is long: 40000 one-byte characters followed by a two-byte one, so
    // the text must come back as 40002 bytes.
    std::string wide(40000, 'x');
    lx = zyl::syntax::lex("a := \"" + wide + "\xc3\xa9\"\nb := 2\n");
    ASSERT_EQ(lx.diags.size(), 0u);
    EXPECT_EQ(lx.tokens[2].tok.text.str(), wide + "\xc3\xa9");
    EXPECT_EQ(lx.tokens[4].pos.line, 2);
}

// Hostile nesting ends in a diagnostic, not a stack overflow.
TEST(Strings, DeepNesting) {
    std::string deep;
    // Each `"{` opens a string and then a hole inside it, and none is ever closed. The lexer has
    // to give up and still end its list with Eof.
    for (int k = 0; k < 5000; ++k) deep += "\"{";
    auto lx = zyl::syntax::lex(deep);
    EXPECT_FALSE(lx.diags.empty());
    EXPECT_EQ(lx.tokens.back().tok.tag, zyl::syntax::TokTag::Eof);

    std::string nested = "x";
    // Here the nesting is balanced, so depth alone is the reason for refusal. Each round wraps the
    // last result: `x`, then `"{x}"`, then `"{"{x}"}"`.
    for (int k = 0; k < 1000; ++k) nested = "\"{" + nested + "}\"";
    lx = zyl::syntax::lex(nested);
    ASSERT_FALSE(lx.diags.empty());
    // The depth report must come first, ahead of anything reported while the lexer recovers.
    EXPECT_EQ(lx.diags[0].rule, "gram.syntax.1");

    std::string ok = "x";
    // Fifty levels must pass without a report, so together with the case above the limit has to
    // lie somewhere from 50 up to 999 levels.
    for (int k = 0; k < 50; ++k) ok = "\"{" + ok + "}\"";
    EXPECT_EQ(diags(zyl::syntax::lex(ok).diags), "");
}

}  // namespace

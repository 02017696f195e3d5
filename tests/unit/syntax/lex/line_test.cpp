/*
 * Checks how the lexer reads the content of a line: operators, names, comments, and characters or
 * habits from other languages that it reports and recovers from. A table drives the whole lexer
 * and compares tokens and diagnostics as text. Two further tests cover the comments, which are
 * kept apart from the tokens, and the function that decides where a missing `]` belongs.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "syntax/lex/lexer.hpp"

using namespace lexer_test;

namespace {

struct LineCase {
    const char* src;
    const char* tokens;  // whole result
    const char* diags;
};

// What a `;` becomes depends on its place. Between statements it ends the line, and its edit
// swallows the spaces after it and repeats the line's own indentation: in `    a;  b` columns 6 to
// 9 become a newline and four spaces. At the end of a line it still yields its own newline token,
// hence two in a row. Inside brackets it is dropped, with neither a newline nor an edit. Operators
// take the longest match, so `...` splits into `..` and `.`.
const LineCase LINES[] = {
    {"a;b", "id:a nl id:b nl eof",
     "lex.stmt.3 1:2 ZYL has no `;`; a statement ends at the end of its line [1:2-1:3 exact \"\\n\"]"},
    {"    a;  b", "indent id:a nl id:b nl dedent eof",
     "lex.stmt.3 1:6 ZYL has no `;`; a statement ends at the end of its line [1:6-1:9 exact \"\\n    \"]"},
    {"a;", "id:a nl nl eof",
     "lex.stmt.3 1:2 ZYL has no `;`; a statement ends at the end of its line [1:2-1:2 trim_before \"\"]"},
    {"a; // n", "id:a nl nl eof",
     "lex.stmt.3 1:2 ZYL has no `;`; a statement ends at the end of its line [1:2-1:2 trim_before \"\"] [1:4-1:6 exact \"#\"]\n"
     "gram.foreign.1 1:4 `//` isn't a comment or an operator in ZYL"},
    {"\ta; b", "indent id:a nl id:b nl dedent eof",
     "lex.stmt.3 1:3 ZYL has no `;`; a statement ends at the end of its line [1:3-1:5 exact \"\\n\\t\"]\n"
     "lex.block.4 1:1 tab character in indentation [1:1-1:2 exact \"    \"]"},
    {"f(a; b)", "id:f sym:( id:a id:b sym:) nl eof",
     "lex.stmt.3 1:4 ZYL has no `;`; a statement ends at the end of its line"},
    {"x <<= 1 >>= a..=b a...b", "id:x sym:<<= int:1 sym:>>= id:a sym:..= id:b id:a sym:.. sym:. id:b nl eof", ""},
    {"a -> b => c && d || e ^= f ~g @h ?", "id:a sym:-> id:b sym:=> id:c sym:&& id:d sym:|| id:e sym:^= id:f sym:~ id:g sym:@ id:h sym:? nl eof", ""},
    {"x = a //b", "id:x sym:= id:a nl eof", "gram.foreign.1 1:7 `//` isn't a comment or an operator in ZYL"},
    {"// note", "eof", "gram.foreign.1 1:1 `//` isn't a comment or an operator in ZYL [1:1-1:3 exact \"#\"]"},
    {"/// doc", "eof", "gram.foreign.1 1:1 `//` isn't a comment or an operator in ZYL [1:1-1:4 exact \"##\"]"},
    {"//// rule", "eof", "gram.foreign.1 1:1 `//` isn't a comment or an operator in ZYL [1:1-1:3 exact \"#\"]"},
    {"a /* b */", "id:a nl eof", "gram.foreign.1 1:3 `/*` doesn't start a comment in ZYL"},
    // The dropped rest took the closers with it: the line's brackets end
    // with it, and an older one stays open, the line's `,` kept.
    {"f(g(a // 2))\nb", "id:f sym:( id:g sym:( id:a sym:) sym:) nl id:b nl eof",
     "gram.foreign.1 1:7 `//` isn't a comment or an operator in ZYL"},
    {"f(\n    a /* 2 */,\n    b)", "id:f sym:( id:a sym:, id:b sym:) nl eof",
     "gram.foreign.1 2:7 `/*` doesn't start a comment in ZYL"},
    {"x = a + \\  \nb", "id:x sym:= id:a sym:+ id:b nl eof",
     "gram.foreign.1 1:9 ZYL doesn't use `\\` to continue a line [1:9-1:9 trim_before \"\"]"},
    {"a \\ b", "id:a id:b nl eof",
     "bootstrap.unsupported 1:3 the character `\\` isn't part of ZYL"},
    {"a $ b\tc", "id:a id:b id:c nl eof", "bootstrap.unsupported 1:3 the character `$` isn't part of ZYL"},
    {"a\xc2\xa0" "b", "id:a id:b nl eof", "bootstrap.unsupported 1:2 the character `\xc2\xa0` isn't part of ZYL"},
    {"uhwhatnow?", "kw:uhwhatnow? nl eof", ""},
    {"uhwhatnow := 3", "kw:uhwhatnow? sym::= int:3 nl eof",
     "lex.kw.1 1:1 `uhwhatnow` is reserved and can't be used as a name [1:1-1:10 exact \"what_next\"]"},
    {"f(uhwhatnow)", "id:f sym:( kw:uhwhatnow? sym:) nl eof",
     "lex.kw.1 1:3 `uhwhatnow` is written with its `?` [1:12-1:12 exact \"?\"]"},
    {"u\"x\"", "str:\"x\" nl eof", "gram.foreign.1 1:1 `u\"...\"` isn't a string prefix in ZYL [1:1-1:2 exact \"\"]"},
    {") (] x", "sym:) sym:( sym:] id:x nl eof", ""},
    {"fn été_2()", "kw:fn id:été_2 sym:( sym:) nl eof", ""},
    {"yield self", "kw:yield kw:self nl eof", ""},
};

TEST(Line, Table) {
    for (auto& c : LINES) {
        auto lx = zyl::syntax::lex(c.src);
        EXPECT_EQ(kinds(lx.tokens), c.tokens) << c.src;
        // Diagnostics are compared in the order the lexer gives them, which need not be column
        // order: in the row with a leading tab, the `;` at column 3 comes before the tab at column
        // 1.
        EXPECT_EQ(diags(lx.diags), c.diags) << c.src;
    }
}

TEST(Line, Comments) {
    // Both comments end in blanks, a pair of spaces and a tab, to show that trailing whitespace is
    // cut from the text while the position stays that of the `#`.
    auto lx = zyl::syntax::lex("  # one  \nx  # two\t\n");
    ASSERT_EQ(lx.comments.size(), 2u);
    EXPECT_EQ(pos_text(lx.comments[0].pos) + lx.comments[0].text, "1:3# one");
    EXPECT_EQ(pos_text(lx.comments[1].pos) + lx.comments[1].text, "2:4# two");
}

TEST(Line, BracketCloseAt) {
    struct Case {
        const char* line;
        // Zero-based index at which the missing `]` would go, or -1 when the line doesn't settle
        // it. `xs[i = 1` gives 4, the same spot as the edit at column 5 in the layout table. `xs[i
        // + 1` gives -1, and so does `f[g(x`, while the capitalized `Key(` in `Map[Key(x` ends the
        // index at 7.
        int64_t want;
    } cases[] = {
        {"xs[i = 1", 4}, {"xs[i.j, 2", 6}, {"m[k else 0", 3}, {"Map[Key(x", 7},
        {"f[g(x", -1},   {"xs[", -1},      {"xs[i", -1},       {"xs[i + 1", -1},
    };
    for (auto& c : cases) {
        auto cs = zyl::text::chars(c.line);
        // `find` counts bytes, but the index is used on decoded characters. The two agree because
        // the rows are ASCII; a row with a wider character before its bracket would need a
        // converted index.
        int64_t k = static_cast<int64_t>(std::string(c.line).find('['));
        EXPECT_EQ(zyl::syntax::bracket_close_at(zyl::syntax::Line(cs), k), c.want) << c.line;
    }
}

}  // namespace

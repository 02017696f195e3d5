/*
 * Checks how the lexer turns line breaks, indentation and open brackets into newline, indent and
 * dedent tokens, and what it reports when the layout is wrong. One table compares token kinds and
 * diagnostics as flat strings, without token positions. A second compares full dumps, which is
 * where the positions of tokens are pinned. The last test guards the keyword list that the lexer's
 * words are drawn from.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "syntax/lex/keywords.hpp"

using namespace lexer_test;

namespace {

struct LayoutCase {
    const char* name;
    const char* src;
    const char* tokens;  // kinds, no positions
    const char* diags;   // rule, position, message, edits; "" for none
};

// Rows worth comparing when the rules change: a line starting with `.`, `==` or `and` joins the
// one before, while one starting with `-` or `+=` is a new statement. A file indented evenly by 2
// gets a single diagnostic whose edits rewrite each line at 4 per level, so 2 spaces become 4 and
// 4 become 8. Put a tab in such a file and that pass is skipped: the two-space lines are then
// reported one by one and open no block.
const LayoutCase LAYOUT[] = {
    {"empty text", "", "eof", ""},
    {"one name", "x\n", "id:x nl eof", ""},
    {"block", "if a\n    b\nc\n", "kw:if id:a nl indent id:b nl dedent id:c nl eof", ""},
    {"crlf like lf", "if a\r\n    b\r\n", "kw:if id:a nl indent id:b nl dedent eof", ""},
    {"operator carries the line", "x = a +\n    b\n", "id:x sym:= id:a sym:+ id:b nl eof", ""},
    {"leading dot joins", "xs\n.map(f)\n", "id:xs sym:. id:map sym:( id:f sym:) nl eof", ""},
    {"leading minus is a statement", "a\n- 1\n", "id:a nl sym:- int:1 nl eof", ""},
    {"leading += is a statement", "a\n+= 1\n", "id:a nl sym:+= int:1 nl eof", ""},
    {"leading == joins", "a\n== y\n", "id:a sym:== id:y nl eof", ""},
    {"leading and joins, android does not", "a\nand b\nandroid\n", "id:a kw:and id:b nl id:android nl eof", ""},
    {"blank and comment lines inside a continuation", "a +\n\n# c\nb\n", "id:a sym:+ id:b nl eof", ""},
    {"no join right after an indent", "if a\n    b\n.c\n", "kw:if id:a nl indent id:b sym:. id:c nl dedent eof", ""},
    {"brackets across lines", "f(a,\nb)\n", "id:f sym:( id:a sym:, id:b sym:) nl eof", ""},
    {"unclosed paren at the end", "f(a\n",
     "id:f sym:( id:a sym:) nl eof",
     "lex.stmt.2 1:2 this `(` is never closed [1:2-1:2 line_end \")\"]"},
    {"unclosed across lines has no edit", "f(a,\n  g(b\n",
     "id:f sym:( id:a sym:, id:g sym:( id:b sym:) sym:) nl eof", "lex.stmt.2 2:4 this `(` is never closed"},
    {"lone brace on a header", "if x {\n    y\n",
     "kw:if id:x sym:{ id:y sym:} nl eof",
     "lex.stmt.2 1:6 this `{` is never closed: ZYL blocks are indented, not braced [1:5-1:7 exact \"\"]"},
    {"index left open before a declaration", "xs[i = 1\nfn f()\n",
     "id:xs sym:[ id:i sym:= int:1 sym:] nl kw:fn id:f sym:( sym:) nl eof",
     "lex.stmt.2 1:3 this `[` is never closed [1:5-1:5 exact \"]\"]"},
    {"declaration ends an unfinished line", "x = a +\n\nfn f()\n",
     "id:x sym:= id:a sym:+ nl kw:fn id:f sym:( sym:) nl eof", ""},
    {"indent by 8", "if a\n        b\n    c\n",
     "kw:if id:a nl indent id:b nl dedent id:c nl dedent eof",
     "lex.block.3 2:9 indentation increases by 8 spaces; a block is indented by exactly 4\n"
     "lex.block.1 3:5 this line's indentation doesn't match any enclosing block"},
    {"six spaces in a four-space file", "if a\n    b\n      c\n",
     "kw:if id:a nl indent id:b nl id:c nl dedent eof",
     "lex.block.2 3:1 indentation of 6 spaces is not a multiple of 4"},
    {"two-space file is lexed again", "if a\n  b\n  if c\n    d\n",
     "kw:if id:a nl indent id:b nl kw:if id:c nl indent id:d nl dedent dedent eof",
     "lex.block.2 2:1 this file indents by 2 spaces; a block is indented by exactly 4 "
     "[2:1-2:3 exact \"    \"] [3:1-3:3 exact \"    \"] [4:1-4:5 exact \"        \"]"},
    {"three-space file", "if a\n   b\n",
     "kw:if id:a nl indent id:b nl dedent eof",
     "lex.block.2 2:1 this file indents by 3 spaces; a block is indented by exactly 4 [2:1-2:4 exact \"    \"]"},
    {"tab keeps a two-space file from a second pass", "if a\n  b\n  if c\n\td\n",
     "kw:if id:a nl id:b nl kw:if id:c nl indent id:d nl dedent eof",
     "lex.block.2 2:1 indentation of 2 spaces is not a multiple of 4\n"
     "lex.block.2 3:1 indentation of 2 spaces is not a multiple of 4\n"
     "lex.block.4 4:1 tab character in indentation [4:1-4:2 exact \"    \"]"},
    {"rust attribute", "#[derive(Debug)]\nx\n", "id:x nl eof",
     "gram.foreign.1 1:1 `#[derive(Debug)]` is a Rust attribute; in ZYL `#` starts a comment, so it would do "
     "nothing [1:1-1:17 exact \"\"]"},
};

TEST(Layout, Table) {
    for (auto& c : LAYOUT) {
        auto lx = zyl::syntax::lex(c.src);
        // The text includes tokens the lexer supplies itself, such as the `)` that closes `f(a` at
        // the end of the text, so recovery is pinned along with plain input.
        EXPECT_EQ(kinds(lx.tokens), c.tokens) << c.name;
        // Rule, position, wording and edits are compared as one string, so rewording a message or
        // reordering two diagnostics fails the row.
        EXPECT_EQ(diags(lx.diags), c.diags) << c.name;
    }
}

TEST(Layout, Positions) {
    // Columns start at 1 and count characters, not bytes: after `"é"` the `+` is at 9, though `é`
    // takes two bytes in UTF-8. Without a final newline the eof token sits at column 1 of the last
    // line, and with one it sits on the line after. Comments and diagnostics are printed after
    // eof, whatever their position.
    struct Case {
        const char* src;
        const char* dump;
    } cases[] = {
        {"x\n", "1:1 id x\n1:2 nl\n2:1 eof"},
        {"x = 1  # c\n", "1:1 id x\n1:3 sym =\n1:5 int 1\n1:11 nl\n2:1 eof\n1:8 comment \"# c\""},
        {"x = \"é\" + y", "1:1 id x\n1:3 sym =\n1:5 str \"é\"\n1:9 sym +\n1:11 id y\n1:12 nl\n1:1 eof"},
        {"if a\n    b", "1:1 kw if\n1:4 id a\n1:5 nl\n2:1 indent\n2:5 id b\n2:6 nl\n2:1 dedent\n2:1 eof"},
        {"f(a\n", "1:1 id f\n1:2 sym (\n1:3 id a\n2:1 sym )\n2:1 nl\n2:1 eof\n1:2 diag lex.stmt.2"},
        {"a;b", "1:1 id a\n1:2 nl\n1:3 id b\n1:4 nl\n1:1 eof\n1:2 diag lex.stmt.3"},
    };
    for (auto& c : cases) EXPECT_EQ(zyl::syntax::tokens_text(zyl::syntax::lex(c.src)), c.dump) << c.src;
}

TEST(Layout, KeywordList) {
    auto k = zyl::syntax::keyword_list();
    // An assertion rather than an expectation, since `front` and `back` below must not run on an
    // empty list. Adding or removing a keyword means changing this count.
    ASSERT_EQ(k.size(), 43u);
    EXPECT_EQ(k.front(), "and");
    EXPECT_EQ(k.back(), "yield");
    // With the order proven, the two names above are the smallest and largest keywords, not just
    // the ones that happen to stand at the ends.
    EXPECT_TRUE(std::is_sorted(k.begin(), k.end()));
}

}  // namespace

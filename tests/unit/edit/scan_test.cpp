// The editor's line scanner, request reader, hunks and call-syntax reader.
#include <gtest/gtest.h>

#include "edit/edit.hpp"
#include "edit/frame.hpp"
#include "host/text.hpp"

namespace zyl::edit {

// Runs the editor's text functions on short literals, from finding declarations in source lines,
// through reading JSON or compact edit requests, to placing hunks and splitting call arguments. No
// files are touched. Line numbers passed to and returned by the scanner and hunk functions count
// from 0 with exclusive ends, while offset_of takes a line and column that count from 1. Many
// expected values are exact error texts, so rewording a message means changing it here too.
TEST(EditScan, DeclarationHeads) {
    struct Row {
        const char* line;
        const char* id;
        const char* name;
    };
    // A method's id carries its type but its name doesn't. Two empty strings mean the line
    // declares nothing: `x = 3` lacks the `:=` of a constant, `unsafe pub` has its words in the
    // wrong order, and a lone attribute has no declaration after it.
    const Row rows[] = {
        {"pub fn f(a int)", "fn:f", "f"},
        {"fn Point.norm(self) float", "method:Point.norm", "norm"},
        {"pub error struct ParseError", "type:ParseError", "ParseError"},
        {"unique enum Handle", "type:Handle", "Handle"},
        {"trait Shape", "trait:Shape", "Shape"},
        {"LIMIT := 10", "const:LIMIT", "LIMIT"},
        {"@test fn check_it()", "fn:check_it", "check_it"},
        {"pub unsafe fn g()", "fn:g", "g"},
        {"x = 3", "", ""},
        {"impl Shape for Point", "", ""},
        {"unsafe pub fn f()", "", ""},
        {"@test", "", ""},
    };
    for (const auto& r : rows) {
        auto [id, name] = declares(r.line);
        EXPECT_EQ(id, r.id) << r.line;
        EXPECT_EQ(name, r.name) << r.line;
    }
}

TEST(EditScan, BlocksTakeDocsAndStopAtTrailingComments) {
    // Lines by index: doc 0, attribute 1, signature 2 to 3, body 4, indented comment 5, blanks 6
    // and 7, loose comment 8, `fn g()` 9, doc 10, `fn h()` 11.
    auto ds = decls("## Doc.\n@inline\nfn f(a int,\n     b int) int\n    a\n    # kept\n\n\n# loose\nfn g()\n## next\nfn h()\n");
    ASSERT_EQ(ds.size(), 3u);
    EXPECT_EQ(ds[0].start, 0);
    EXPECT_EQ(ds[0].head, 2);
    EXPECT_EQ(ds[0].sig_end, 3);
    EXPECT_EQ(ds[0].end, 6);  // the indented comment stays, the blank lines and loose comment don't
    EXPECT_EQ(ds[1].end, 10);  // no body: one past the signature
    EXPECT_EQ(ds[2].start, 10);
    auto cut = decls("## cut off\n\nfn f()\n    1\n");
    // The blank line cuts the doc comment off, so the block starts at the `fn` line.
    EXPECT_EQ(cut[0].start, 2);
    EXPECT_EQ(decls("").size(), 0u);
    EXPECT_EQ(signature_end({"fn f(\"(\" # (", "    1"}, 0), 0);
    EXPECT_EQ(signature_end({"fn f(a int,"}, 0), 0);  // never closed
}

TEST(EditScan, ReindentSpliceModules) {
    // The shared indent of 4 is replaced by the one asked for, the extra 2 of `b` stays, and
    // trailing blank lines go.
    EXPECT_EQ(reindent("    a\n      b\n\n", 0), (std::vector<std::string>{"a", "  b"}));
    EXPECT_EQ(reindent("    a\n      b\n\n", 4), (std::vector<std::string>{"    a", "      b"}));
    // Blank input still gives one empty line, not an empty list.
    EXPECT_EQ(reindent("\n\n", 4), (std::vector<std::string>{""}));
    // An end past the text, 9 here, is cut to its length; an empty range, as in the next check,
    // inserts without removing.
    EXPECT_EQ(splice("a\nb\nc", 1, 9, {"x"}), "a\nx");
    EXPECT_EQ(splice("a\nb", 1, 1, {"x"}), "a\nx\nb");
    EXPECT_EQ(module_of("pkg", "pkg/main.zyl"), "");
    EXPECT_EQ(module_of("pkg/", "pkg/geo/shapes/s.zyl"), "geo.shapes");
    EXPECT_EQ(qualified("fn:origin", "geo"), "fn:geo.origin");
    EXPECT_EQ(qualified("method:Point.norm", "geo"), "method:geo.Point.norm");
    EXPECT_EQ(qualified("fn:origin", ""), "fn:origin");
}

TEST(EditRequest, JsonReader) {
    struct Row {
        const char* in;
        const char* err;
    };
    const Row rows[] = {
        {"[{\"op\":\"delete\",\"id\":\"fn:f\"},]", "unexpected `]` at character 29"},
        {"{\"a\":1}x", "unexpected text after the JSON value at character 7"},
        {"{1:2}", "expected a key at character 2"},
        {"{\"a\" 1}", "expected `:` at character 5"},
        {"[1 2]", "expected `,` or `]` at character 3"},
        {"\"ab", "the JSON ends inside a string"},
        {"\"\\u12\"", "bad \\u escape"},
        {"-x", "bad number `-`"},
        {"", "the JSON ends early"},
        {"[01, 1.5e3, true, false, null]", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(parse_json(r.in).err, r.err) << r.in;
    // MAX_DEPTH itself is allowed; one bracket more is refused.
    auto deep = parse_json(std::string(MAX_DEPTH + 1, '[') + std::string(MAX_DEPTH + 1, ']'));
    EXPECT_NE(deep.err.find("nests deeper"), std::string::npos);
    EXPECT_EQ(parse_json(std::string(MAX_DEPTH, '[') + std::string(MAX_DEPTH, ']')).err, "");
    // The halves of a surrogate pair aren't joined: each becomes U+FFFD, three bytes in UTF-8.
    auto pair = parse_json("\"\\ud83d\\ude00\"");
    EXPECT_EQ(pair.value.text, "\xEF\xBF\xBD\xEF\xBF\xBD");
    // Numbers keep their text as written, leading zero included.
    EXPECT_EQ(parse_json("[01]").value.items[0].text, "01");
    // With a repeated key, the first value wins.
    auto dup = parse_json("{\"op\":\"a\",\"op\":\"b\"}");
    EXPECT_EQ(dup.value.str("op").value_or(""), "a");
}

TEST(EditRequest, CompactForm) {
    auto one = parse_compact("average\n-total / xs.len()\n+if x\n");
    ASSERT_EQ(one.ops.size(), 1u);
    EXPECT_EQ(one.ops[0].str("id").value_or(""), "average");
    EXPECT_EQ(one.ops[0].get("lines")->items.size(), 2u);
    // `b` starts a new edit, which leaves `a` with no lines of its own.
    EXPECT_EQ(parse_compact("a\nb\n-x\n").err, "`a` has no `-`, `+` or context lines (edit.in.3)");
    EXPECT_EQ(parse_compact("rename a\n").err.rfind("line 1: expected an id", 0), 0u);
    EXPECT_EQ(parse_compact("\n\n").err, "no edits (edit.in.3)");
    auto r = parse_compact("rename a b\n");
    EXPECT_EQ(r.ops[0].str("to").value_or(""), "b");
    // The colon after the id is accepted, and a blank line between context lines doesn't start a
    // second edit.
    EXPECT_EQ(parse_compact("f:\n x\n\n y\n").ops.size(), 1u);
}

TEST(EditHunk, PartAndLineModes) {
    std::string src = "fn f()\n    total / xs.len()\n    q + q\n";
    EXPECT_EQ(hunk(src, 0, 9, {"-total / xs.len()", "+0"}).text, "fn f()\n    0\n    q + q\n");
    // Only the quoted part of the line is replaced; the rest of it stays.
    EXPECT_EQ(hunk(src, 0, 9, {"-xs.len()", "+n"}).text, "fn f()\n    total / n\n    q + q\n");
    EXPECT_EQ(hunk(src, 0, 9, {"-q", "+b"}).err, "`q` occurs 2 times; quote more of its line");
    EXPECT_EQ(hunk(src, 0, 9, {"+x"}).err, "a hunk needs a `-` or context line to find its place");
    EXPECT_EQ(hunk(src, 0, 9, {"-q + q", " nothing"}).err, "the lines `q + q` / `nothing` are not found");
    EXPECT_EQ(hunk(src, 0, 2, {"-q + q"}).err, "the lines `q + q` are not found");  // outside the scope
    // Added lines take the indent of the place found: 4 plus the 2 of `  x` makes 6, while a bare
    // `+` gives a truly empty line.
    EXPECT_EQ(hunk(src, 0, 9, {" q + q", "+  x", "+"}).text, "fn f()\n    total / xs.len()\n    q + q\n      x\n\n");
}

TEST(EditFrame, BracketsSkipStringsCharsAndComments) {
    auto cs = text::chars("f(\")\", ')', g(1, 2), \"{x, y}\")");
    auto b = brackets(cs, 1);
    EXPECT_EQ(b.close, int64_t(cs.size()) - 1);
    // Only commas between the call's own arguments count, not the one inside `g(1, 2)` or the one
    // in the string.
    EXPECT_EQ(b.commas.size(), 3u);
    EXPECT_FALSE(b.comment);
    EXPECT_EQ(pieces(cs, 1, b), (std::vector<std::string>{"\")\"", "')'", "g(1, 2)", "\"{x, y}\""}));
    auto c = text::chars("f(a, # )\n b)");
    EXPECT_TRUE(brackets(c, 1).comment);
    EXPECT_EQ(brackets(text::chars("f(a"), 1).close, -1);
    EXPECT_EQ(name_at(text::chars("a.b.name(1)"), 0, text::chars("name")), 4);
    EXPECT_EQ(name_at(text::chars("names(1)"), 0, text::chars("name")), -1);
    // Type arguments in square brackets are skipped, but a space before the parenthesis is not.
    EXPECT_EQ(paren_after(text::chars("f[int](1)"), 1), 6);
    EXPECT_EQ(paren_after(text::chars("f (1)"), 1), -1);
    EXPECT_EQ(split_mode("mut    x"), (std::pair<std::string, std::string>{"mut ", "x"}));
    EXPECT_EQ(offset_of(text::chars("ab\ncd"), 1, 1), 0);
    EXPECT_EQ(offset_of(text::chars("ab\ncd"), 2, 2), 4);
    EXPECT_EQ(offset_of(text::chars("ab"), 3, 1), -1);
}

}  // namespace zyl::edit

// Doc comments, their attachment to declarations, and the doc tests made
// from their examples.
#include <gtest/gtest.h>

#include "doc/docs.hpp"
#include "doc/doctest.hpp"
#include "syntax/parse/parser.hpp"

using namespace zyl;

namespace {

// Keeps only the program and drops whatever else the lexer and parser return, so a source with a
// mistake would show up later as a missing declaration.
ast::Program parsed(const std::string& src) { return syntax::parse_tokens(syntax::lex(src).tokens).prog; }

}  // namespace

TEST(Docs, ByLine) {
    struct Row {
        std::string text;
        doc::DocMap want;
    };
    // The key is the line right after the comment block. One space after `##` is removed and
    // further ones stay, so `##  Twice.` keeps a leading space. A blank line or a plain comment
    // below the block drops it, and so does the end of the text. Carriage returns, trailing spaces
    // and the indent before `##` don't reach the result.
    const std::vector<Row> rows = {
        {"## Adds one.\n##  Twice.\nfn f()\n", {{3, "Adds one.\n Twice."}}},
        {"## gone\n\nfn f()\n", {}},
        {"##tight   \nfn f()\n", {{2, "tight"}}},
        {"## a\n##\n## b\nfn f()\n", {{4, "a\n\nb"}}},
        {"## dropped\n# plain\nfn f()\n", {}},
        {"### heading\nfn f()\n", {{2, "# heading"}}},
        {"## one\r\n## two\r\nfn f()\r\n", {{3, "one\ntwo"}}},
        {"struct P\n    ## the x\n\t## more\n    x: int\n", {{4, "the x\nmore"}}},
        {"## trailing", {}},
        {"\n## last line unended\nfn f()", {{3, "last line unended"}}},
    };
    for (const auto& r : rows) EXPECT_EQ(doc::by_line(r.text), r.want) << r.text;
    EXPECT_EQ(doc::trimmed_line(" \t ## x\r"), "## x");
}

TEST(Docs, AttachSetsEveryListedDeclaration) {
    const std::string src =
        "## F.\nfn f()\n    print(1)\n\n## S.\nstruct S\n    ## field\n    x int\n    y int\n\n"
        "## E.\nenum E\n    ## V.\n    V(a int)\n    W(\n        ## b.\n        b int\n    )\n\n"
        "## C.\nC := 1\n";
    ast::Program prog = parsed(src);
    // Docs set beforehand on a function that has a comment and on a field that has none: `attach`
    // must replace the first and clear the second.
    prog.fns[0].doc = std::string("stale");
    prog.structs[0].fields[1].doc = std::string("stale");
    ast::Program with = doc::attach(prog, src);
    EXPECT_EQ(*with.fns[0].doc, "F.");
    EXPECT_EQ(*with.structs[0].doc, "S.");
    EXPECT_EQ(*with.structs[0].fields[0].doc, "field");
    EXPECT_FALSE(with.structs[0].fields[1].doc);  // overwritten with none
    ASSERT_EQ(with.enums.size(), 1u);
    EXPECT_EQ(*with.enums[0].doc, "E.");
    EXPECT_EQ(*with.enums[0].variants[0].doc, "V.");
    // `a` is on the same line as `V`, and the comment above that line belongs to the variant. `b`
    // in `W` has a line of its own and so can have its own doc.
    EXPECT_FALSE(with.enums[0].variants[0].fields[0].doc);  // on the variant's line
    ASSERT_EQ(with.enums[0].variants[1].fields.size(), 1u);
    EXPECT_EQ(*with.enums[0].variants[1].fields[0].doc, "b.");
    EXPECT_EQ(*with.consts[0].doc, "C.");
    // The prelude's lines never carry a doc.
    EXPECT_FALSE(doc::doc_at({{1073741824, "x"}}, ast::Pos{1073741824, 1}));
    // The lookup goes by line alone; column 5 finds the doc just as column 1 would.
    EXPECT_EQ(*doc::doc_at({{2, "x"}}, ast::Pos{2, 5}), "x");
}

// Six fences open in this source and three give an example. The one with a space before `zyl`, the
// one with only a blank line in it and the one that isn't closed are passed over. The trailing
// numbers are the line numbers that the checks on `fence`, `expected_lines` and `line_map` refer
// to.
TEST(DocTests, CollectNamesAndLabelsExamples) {
    const std::string src =
        "## Adds one.\n"               // 1
        "## ```zyl\n"                  // 2
        "## print(inc(1))\n"           // 3
        "## # => 2\n"                  // 4
        "## ```\n"                     // 5
        "## ```zyl\n"                  // 6
        "##     x := inc(0)\n"         // 7
        "##\n"                         // 8
        "## ```\n"                     // 9
        "fn inc(n int) int\n"          // 10
        "    return n + 1\n"           // 11
        "\n"                           // 12
        "struct P\n"                   // 13
        "    x int\n"                  // 14
        "\n"                           // 15
        "\n"                           // 16
        "## ```zyl\n"                  // 17
        "## P(x: 1).get()\n"           // 18
        "## #=> 1\n"                   // 19
        "## ```\n"                     // 20
        "fn P.get(self) int\n"         // 21
        "    return self.x\n"          // 22
        "## ``` zyl\n"                 // 23
        "## nothing()\n"               // 24
        "## ```\n"                     // 25
        "## ```zyl\n"                  // 26
        "##\n"                         // 27
        "## ```\n"                     // 28
        "## ```zyl\n"                  // 29
        "## open()\n"                  // 30
        "fn g()\n"                     // 31
        "    print(1)";                // 32
    auto ex = doc::collect(src, parsed(src));
    ASSERT_EQ(ex.size(), 3u);
    EXPECT_EQ(ex[0].label, "doc:inc");
    // Names are numbered through the whole source, so the example of `P.get` is `doc_example_3`.
    // Labels are counted within a declaration, and its second example gets `#2`.
    EXPECT_EQ(ex[0].name, "doc_example_1");
    EXPECT_EQ(ex[0].fence, 2);
    EXPECT_EQ(ex[0].expected, (std::vector<std::string>{"2"}));
    EXPECT_TRUE(ex[0].checks);
    EXPECT_EQ(doc::expected_lines(ex[0]), (std::vector<int64_t>{4}));
    EXPECT_EQ(ex[1].label, "doc:inc#2");
    EXPECT_FALSE(ex[1].checks);
    // The blank doc line before the closing fence counts as a body line. The first line loses the
    // one space after `##` and keeps its other four.
    ASSERT_EQ(ex[1].body.size(), 2u);
    EXPECT_EQ(ex[1].body[0].text, "    x := inc(0)");
    EXPECT_EQ(ex[2].label, "doc:P.get");
    EXPECT_EQ(ex[2].name, "doc_example_3");
    EXPECT_TRUE(ex[2].expected.empty());  // "#=>" is no expected line

    // The source ends without a line break, so one has to be added before the first test function,
    // or `@test` would land on the line of `print(1)`. Body lines are indented by four on top of
    // their own indent, which puts `x := inc(0)` at eight.
    doc::Augmented a = doc::augment(src, ex);
    EXPECT_NE(a.text.find("    print(1)\n@test fn doc_example_1()\n    print(inc(1))\n    # => 2\n"
                          "@test fn doc_example_2()\n        x := inc(0)\n\n@test fn doc_example_3()\n"),
              std::string::npos)
        << a.text;
    int64_t lines = std::count(a.text.begin(), a.text.end(), '\n');
    ASSERT_EQ(int64_t(a.line_map.size()), lines);
    EXPECT_EQ(a.line_map[31], 0);
    EXPECT_EQ(a.line_map[32], 2);
    EXPECT_EQ(a.line_map[33], 3);
    EXPECT_EQ(a.line_map[36], 7);
    EXPECT_EQ(a.line_map[37], 8);
}

TEST(DocTests, CheckOutput) {
    doc::Example ex;
    ex.expected = {"a", "b"};
    ex.checks = true;
    // An empty string means the output matches. Spaces at the end of a line and the final line
    // break don't count, but an extra line or a different order does.
    EXPECT_EQ(doc::check_output(ex, "a  \nb\n"), "");
    EXPECT_EQ(doc::check_output(ex, "a\nb\nc\n"),
              "trap[test.doc.2]: output differs: expected [\"a\", \"b\"], found [\"a\", \"b\", \"c\"]");
    EXPECT_NE(doc::check_output(ex, "b\na\n"), "");
    // An example without expected lines accepts any output.
    doc::Example any;
    EXPECT_EQ(doc::check_output(any, "whatever"), "");
    // Quotes, backslashes, tabs and line breaks are escaped, so a difference in such characters
    // stays visible in a message of one line.
    EXPECT_EQ(doc::debug_list({"q\"\\", "t\tn\nr\r"}), "[\"q\\\"\\\\\", \"t\\tn\\nr\\r\"]");
}

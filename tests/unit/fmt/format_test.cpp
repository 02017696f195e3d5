// The formatter's entry, its proofs, the significant keys and the logical
// lines it lays out.
#include <gtest/gtest.h>

#include "fmt/fmt.hpp"
#include "syntax/lex/token.hpp"

using namespace zyl;

namespace {

// Stops before any layout is done, so tests can look at the logical lines and token flags
// directly. Diagnostics from the lexer are not checked.
fmt::Formatter state(const std::string& src) {
    syntax::Lexed l = syntax::lex(src);
    return fmt::new_formatter(src, l.tokens, l.comments);
}

std::vector<std::string> keys(const std::string& src) { return fmt::significant(syntax::lex(src).tokens); }

std::string formatted(const std::string& src) {
    fmt::Formatted f = fmt::format(src);
    // An EXPECT rather than an ASSERT, because the fatal form returns without a value and can't be
    // used in a function that returns a string. After a failure the caller goes on with whatever
    // text came back.
    EXPECT_EQ(f.outcome, fmt::Outcome::Ok) << src << "\n" << f.why;
    return f.text;
}

}  // namespace

TEST(Format, ErrorsComeFromTheLexerFirstThenTheParser) {
    // An unterminated string: the lexer's diagnostics alone, even though
    // the parser would find more.
    fmt::Formatted lexical = fmt::format("fn main()\n    x := \"open\n    y := )\n");
    ASSERT_EQ(lexical.outcome, fmt::Outcome::HasErrors);
    syntax::Lexed l = syntax::lex("fn main()\n    x := \"open\n    y := )\n");
    // Fatal on purpose: the next line indexes both lists, which is only meaningful once their
    // sizes agree.
    ASSERT_EQ(lexical.diags.size(), l.diags.size());
    EXPECT_EQ(lexical.diags[0].rule, l.diags[0].rule);
    EXPECT_TRUE(lexical.text.empty());

    // This text lexes without trouble, so the diagnostics have to come from the parser.
    fmt::Formatted syntax = fmt::format("fn main()\n    x := )\n");
    ASSERT_EQ(syntax.outcome, fmt::Outcome::HasErrors);
    EXPECT_FALSE(syntax.diags.empty());
    // `why` explains a refused layout; broken input is described by the diagnostics alone.
    EXPECT_TRUE(syntax.why.empty());

    // The marker does not make a broken file formattable.
    EXPECT_EQ(fmt::format("# zyl fmt: off\nfn main()\n    x := )\n").outcome, fmt::Outcome::HasErrors);
}

TEST(Format, TheOffMarkerWorksOnlyAboveTheCode) {
    // Words after the marker are allowed, so a reason can be given on the same line.
    const std::string off = "# zyl fmt: off because of the table\nfn main()\n    x :=   1+2\n";
    fmt::Formatted f = fmt::format(off);
    EXPECT_EQ(f.outcome, fmt::Outcome::Ok);
    // The badly spaced statement comes back untouched, which shows that the text is passed through
    // instead of being laid out.
    EXPECT_EQ(f.text, off);
    EXPECT_EQ(formatted("fn main()\n    # zyl fmt: off\n    x :=   1+2\n"), "fn main()\n    # zyl fmt: off\n    x := 1 + 2\n");
    // Without code every comment lies above it.
    const std::string notes = "# a note\n\n   # zyl fmt: off\n";
    // Even the odd indentation of the marker line is kept, since the marker applies to this text
    // as well.
    EXPECT_EQ(formatted(notes), notes);
}

TEST(Format, EmptyTextsStayEmptyAndOthersEndInOneNewline) {
    EXPECT_EQ(formatted(""), "");
    // Lines holding only blanks count as empty, so no lone newline is left over.
    EXPECT_EQ(formatted("\n\n   \n"), "");
    EXPECT_EQ(formatted("x := 1"), "x := 1\n");
    EXPECT_EQ(formatted("x := 1\n\n\n"), "x := 1\n");
}

TEST(Format, OutputsAreFixedPoints) {
    const std::vector<std::string> texts = {
        "fn main()\n    x :=   1+2\n    print( x )\n",
        "@test\n@inline\nfn f(a int,b int) int\n    return a*b\n",
        "struct P\n    x int\n\n\n\nfn main()\n\n    p := P(x: 1)   # one\n    print(p.x)\n",
        "fn main()\n    xs := [\n        1,\n        2  # two\n    ]\n",
    };
    for (const auto& t : texts) {
        std::string once = formatted(t);
        // Formatting the first result again must change nothing, otherwise a file just formatted
        // could fail a later check. The inputs mix attributes, surplus blank lines, trailing
        // comments and a list broken over lines.
        EXPECT_EQ(formatted(once), once) << t;
    }
}

TEST(Proofs, RefuseOutputThatLosesTokensOrComments) {
    const std::string src = "fn main()\n    x := 1  # one\n    # two\n    print(x)\n";
    // The input is lexed once and serves as the reference for each row; prove lexes the candidate
    // output itself.
    syntax::Lexed in = syntax::lex(src);
    struct Row {
        std::string out;
        fmt::Outcome outcome;
        std::string why;
    };
    // The first row differs from the source only in the blanks before a comment, which is allowed.
    // The later ones alter a number, drop a comment, change one letter of it, or swap two
    // comments, so comments are compared by text and order, not merely counted.
    const std::vector<Row> rows = {
        {"fn main()\n    x := 1 # one\n    # two\n    print(x)\n", fmt::Outcome::Ok, ""},
        {"fn main()\n    x := \"1  # one\n", fmt::Outcome::Unsafe, "the output doesn't lex: "},
        {"fn main()\n    x := 2 # one\n    # two\n    print(x)\n", fmt::Outcome::Unsafe,
         "the output's tokens differ from the input's"},
        {"fn main()\n    x := 1\n    # two\n    print(x)\n", fmt::Outcome::Unsafe,
         "the output's comments differ from the input's"},
        {"fn main()\n    x := 1 # onE\n    # two\n    print(x)\n", fmt::Outcome::Unsafe,
         "the output's comments differ from the input's"},
        {"fn main()\n    x := 1 # two\n    # one\n    print(x)\n", fmt::Outcome::Unsafe,
         "the output's comments differ from the input's"},
        // The tokens are checked before the comments.
        {"fn main()\n    print(x)\n", fmt::Outcome::Unsafe, "the output's tokens differ from the input's"},
    };
    for (const auto& r : rows) {
        fmt::Formatted f = fmt::prove(in, r.out);
        EXPECT_EQ(f.outcome, r.outcome) << r.out;
        // Only the beginning is compared, because the lexer's own message follows the fixed words
        // in the second row. For the Ok row the expected prefix is empty, so this line checks
        // nothing there.
        EXPECT_EQ(f.why.substr(0, r.why.size()), r.why) << r.out;
        // Rejected output is not handed back, so a caller can't write it by mistake.
        EXPECT_EQ(f.text.empty(), r.outcome != fmt::Outcome::Ok);
    }
}

TEST(Keys, LeaveOutWhatTheLayoutMayChange) {
    struct Row {
        std::string a, b;
        bool same;
    };
    // Numbers and strings compare by value, so 0xff equals 255 and an escaped tab equals a real
    // one. Commas are ignored only before a closing bracket: dropping the one between a and b
    // makes a difference. Inside an interpolation the blanks around the expression don't matter,
    // but the format after the colon does.
    const std::vector<Row> rows = {
        {"x := [1, 2, 3,]\n", "x := [1, 2, 3]\n", true},
        {"f(a, b,)\n", "f(a, b)\n", true},
        {"m := {1: 2,}\n", "m := {1: 2}\n", true},
        {"f(a, b)\n", "f(a b)\n", false},
        {"x := 0xff\n", "x := 255\n", true},
        {"x := 1_000\n", "x := 1000\n", true},
        {"x := \"a\\tb\"\n", "x := \"a\tb\"\n", true},
        {"x := 1.50\n", "x := 1.5\n", true},
        {"x := 'a'\n", "x := 'b'\n", false},
        {"x := \"{a:>8}\"\n", "x := \"{a:<8}\"\n", false},
        {"x := \"{a:>8}\"\n", "x := \"{ a:>8}\"\n", true},
        {"@b\n@a\nfn f()\n    pass\n", "@a @b fn f()\n    pass\n", true},
        {"@b(1, (2))\n@a\nfn f()\n    pass\n", "@a @b(1, (2)) fn f()\n    pass\n", true},
        // The words that may start the decorated line join it as `fn` does.
        {"@a\npub fn f()\n    pass\n", "@a pub fn f()\n    pass\n", true},
        {"@a\nunsafe fn f()\n    pass\n", "@a unsafe fn f()\n    pass\n", true},
        {"@a\nextern c fn f()\n", "@a extern c fn f()\n", true},
        {"@a\nstruct S\n", "@a struct S\n", false},
        {"x := 1\ny := 2\n", "x := 1\n\n\ny := 2\n", true},
        {"x := 1\n", "x = 1\n", false},
    };
    for (const auto& r : rows) EXPECT_EQ(keys(r.a) == keys(r.b), r.same) << r.a << " vs " << r.b;
}

TEST(Keys, AttributeRunsSortStablyByName) {
    using V = std::vector<std::string>;
    // An attribute moves as a unit with its argument list: a takes "(1)" along when it passes b,
    // and the decorated `fn` stays behind the run.
    EXPECT_EQ(fmt::attributes_canonical({"sym:@", "id:b", "sym:@", "id:a", "sym:(", "int:1", "sym:)", "kw:fn"}),
              (V{"sym:@", "id:a", "sym:(", "int:1", "sym:)", "sym:@", "id:b", "kw:fn"}));
    // Only at the start of a line; an "@" elsewhere stays where it is.
    EXPECT_EQ(fmt::attributes_canonical({"id:x", "sym:@", "id:b", "sym:@", "id:a"}),
              (V{"id:x", "sym:@", "id:b", "sym:@", "id:a"}));
    // A proper prefix sorts first; equal names keep their order.
    EXPECT_EQ(fmt::attributes_canonical({"sym:@", "id:ab", "sym:@", "id:a", "sym:(", "int:2", "sym:)", "sym:@", "id:a"}),
              (V{"sym:@", "id:a", "sym:(", "int:2", "sym:)", "sym:@", "id:a", "sym:@", "id:ab"}));
    // An argument list cut short by the end of the list.
    EXPECT_EQ(fmt::attributes_canonical({"sym:@", "id:a", "sym:(", "int:1"}), (V{"sym:@", "id:a", "sym:(", "int:1"}));
    // An "@" with nothing after it has an empty name; the lookup must not read past the end of the
    // list.
    EXPECT_EQ(fmt::group_name({"sym:@"}), "");
}

TEST(LogicalLines, TokensKeepTheirSourceText) {
    fmt::Formatter f =
        state("fn main()\r\n    x = -0x1F  # hex\r\n    s := \"\"\"\r\n  b\r\n\"\"\"\r\n    go(x)\r\n");
    // `lines` counts from 0, so this is the second source line, and its carriage return is gone.
    EXPECT_EQ(f.lines[1], "    x = -0x1F  # hex");
    // Six source lines give four logical ones, because the triple-quoted string spans three.
    ASSERT_EQ(f.logicals.size(), 4u);
    const auto& assign = f.logicals[1].toks;
    ASSERT_EQ(assign.size(), 4u);
    EXPECT_TRUE(assign[0].space_after);   // "x "
    EXPECT_FALSE(assign[2].space_after);  // "-" then the number
    EXPECT_EQ(assign[3].text, "0x1F");    // the radix as written, cut before the comment
    EXPECT_TRUE(assign[3].space_after);   // the spaces before the comment
    EXPECT_FALSE(state("x := 1# tight\n").logicals[0].toks[2].space_after);
    const auto& str = f.logicals[2];
    EXPECT_EQ(str.toks[2].text, "\"\"\"\n  b\n\"\"\"");  // no carriage returns
    // Token and logical line both record where they end, here two lines below their start, since
    // the string covers three.
    EXPECT_EQ(str.toks[2].end_line, str.toks[2].line + 2);
    EXPECT_EQ(str.end, str.start + 2);
    const auto& call = f.logicals[3].toks;
    EXPECT_FALSE(call[0].space_after);
    EXPECT_TRUE(call.back().space_after);  // the line break after the last token
    EXPECT_TRUE(f.logicals[0].opens_block);
    EXPECT_EQ(f.logicals[1].depth, 1);
}

TEST(LogicalLines, KeywordNamesAndParameterTuples) {
    fmt::Formatter f = state("fn type(a (int, int), b: (int, int), c(int)) -> int\n    return p.match + f(match: 1)\n");
    const auto& head = f.logicals[0].toks;
    // `type` and `match` are keywords elsewhere. As a function name, after a dot or before a colon
    // they are classed as words, which keeps keyword spacing away from them.
    EXPECT_EQ(head[1].text, "type");
    EXPECT_EQ(head[1].kind, fmt::WORD);
    EXPECT_FALSE(head[2].param_tuple);  // the parameter list's own "("
    EXPECT_TRUE(head[4].param_tuple);   // "a (int, int)"
    int tuples = 0;
    for (const auto& t : head) tuples += t.param_tuple ? 1 : 0;
    // Counting from 0, the "(" after c is token 19. The size test comes first in the same
    // condition, so a shorter list fails the check instead of being read out of range.
    EXPECT_TRUE(head.size() > 19 && head[19].param_tuple);  // "c(int)": the spacing is the table's, not the source's
    EXPECT_EQ(tuples, 2);  // not "b: ("
    const auto& body = f.logicals[1].toks;
    EXPECT_EQ(body[3].text, "match");
    EXPECT_EQ(body[3].kind, fmt::WORD);  // after "."
    EXPECT_EQ(body[7].text, "match");
    EXPECT_EQ(body[7].kind, fmt::WORD);  // before ":"
    EXPECT_EQ(body[0].kind, fmt::KW);    // return
}

TEST(LogicalLines, AttributeLinesJoinTheLineTheyDecorate) {
    fmt::Formatter f = state("@test\n@inline\nfn a()\n    pass\n@test\n# why\nfn b()\n    pass\n@test\n");
    // The six are: a with its two attributes, its body, the @test held back by the comment, b, its
    // body, and the last @test, which has nothing to decorate.
    ASSERT_EQ(f.logicals.size(), 6u);
    EXPECT_EQ(f.logicals[0].start, 1);
    EXPECT_EQ(f.logicals[0].end, 3);
    EXPECT_TRUE(f.logicals[0].opens_block);
    // Two tokens for each attribute and four for `fn a()`.
    EXPECT_EQ(f.logicals[0].toks.size(), 8u);
    EXPECT_EQ(f.logicals[2].toks.size(), 2u);  // kept apart by the comment
    EXPECT_EQ(f.logicals[5].toks.size(), 2u);  // at the end of the file
}

TEST(Flat, SpacingTable) {
    // `in` is written with uneven blanks and `out` is the layout expected on a single line. For
    // "-" the token before decides: after `return` it is a sign, after the name `return_` a
    // subtraction. For "*" the source's blanks matter: `a *b` stays as written, while `a* b` is
    // spaced as a product.
    struct Row {
        std::string in, out;
    };
    // Each input is one statement inside `main`.
    const std::vector<Row> rows = {
        {"x=-1", "x = -1"},
        {"f(-a, b-c, return_ -1)", "f(-a, b - c, return_ - 1)"},
        {"return -x", "return -x"},
        {"y := a*b", "y := a * b"},
        {"y := a *b", "y := a *b"},
        {"y := f(*p)", "y := f(*p)"},
        {"y := a* b", "y := a * b"},
        {"y := !a and b!c", "y := !a and b ! c"},
        {"y := f(a)!b", "y := f(a) !b"},
        {"y := ~ a", "y := ~a"},
        {"xs.map( |a, b| a+b )", "xs.map(|a, b| a + b)"},
        {"y := a|b", "y := a | b"},
        // Two bars written apart stay apart: together they are one token.
        {"f := | | 0", "f := | | 0"},
        {"f := || 0", "f := || 0"},
        {"for i in 0 .. 10", "for i in 0..10"},
        {"for i in 0 ..= n", "for i in 0..=n"},
        {"y := xs[1 ..]", "y := xs[1..]"},
        {"f (x) [0]", "f(x)[0]"},
        {"self .go ( 1 )", "self.go(1)"},
        {"if (a)", "if (a)"},
        {"m := { 1 : 2 }", "m := {1: 2}"},
        {"y := a ?", "y := a?"},
        {"g := fn (x: int) -> int => x", "g := fn(x: int) -> int => x"},
        {"f(a , b ,)", "f(a, b)"},
        {"y := [1 , 2 ,]", "y := [1, 2]"},
        {"y := (a , b)", "y := (a, b)"},
    };
    for (const auto& r : rows) {
        std::string src = "fn main()\n    " + r.in + "\n";
        fmt::Formatter f = state(src);
        ASSERT_GE(f.logicals.size(), 2u) << r.in;
        EXPECT_EQ(fmt::flat(f.logicals[1].toks), r.out) << r.in;
    }
    EXPECT_EQ(fmt::indent(0), "");
    // Four blanks for each level, so depth 3 gives 12.
    EXPECT_EQ(fmt::indent(3), std::string(12, ' '));
}

TEST(Flat, AttributesAndParameterTuples) {
    fmt::Formatter f = state("@ inline (always) fn f(p (int, int), q(int)) -> int\n    return 1\n");
    // Blanks after "@" and before an attribute's arguments are closed up. A tuple type after a
    // parameter name gets one blank even where the source had none, as in `q(int)`, while the
    // function's own "(" stays tight.
    EXPECT_EQ(fmt::flat(f.logicals[0].toks), "@inline(always) fn f(p (int, int), q (int)) -> int");
}

TEST(Format, LongFilesKeepEveryTokenInItsLine) {
    // Past line 2147 a position key of line × 1,000,000 no longer fits 32 bits.
    std::string src = "fn main()\n";
    for (int k = 0; k < 3000; ++k) src += "    x" + std::to_string(k) + " := " + std::to_string(k) + "+1\n";
    std::string want = "fn main()\n";
    for (int k = 0; k < 3000; ++k) want += "    x" + std::to_string(k) + " := " + std::to_string(k) + " + 1\n";
    EXPECT_EQ(formatted(src), want);
}

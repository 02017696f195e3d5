/*
 * Pins how the text after a hole's colon is parsed into a format spec, how that colon is found,
 * and how a spec appears in the token dump. The first two tests call the parsing functions
 * directly on decoded characters, and the rest go through the whole lexer and compare text.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "syntax/lex/lexer.hpp"

using namespace lexer_test;

namespace {

// Flattens a parse into one comparable string and names just the parts that are set, so a case
// also proves that the others are unset. On failure the reason comes from a second call on the
// same line.
std::string spec_text(const char* src) {
    auto cs = zyl::text::chars(src);
    zyl::syntax::Line c(cs);
    auto spec = zyl::syntax::parse_spec(c);
    if (!spec) return "invalid: " + zyl::syntax::spec_why(c);
    std::string s;
    if (spec->fill) s += "fill=" + *spec->fill + " ";
    if (spec->align) s += "align=" + *spec->align + " ";
    if (spec->width) s += "width=" + std::to_string(*spec->width) + " ";
    if (spec->precision) s += "precision=" + std::to_string(*spec->precision) + " ";
    if (spec->hex) s += "hex ";
    if (!spec->flags.empty()) s += "flags=" + spec->flags + " ";
    // Each part adds a trailing space, and the last is cut here. A space used as fill stays
    // visible: ` >5` gives `fill=  align=> width=5`.
    return s.empty() ? "empty" : s.substr(0, s.size() - 1);
}

TEST(Format, Specs) {
    // A `0` has three readings: alone it is the width, before more digits it is a flag (`08` is
    // width 8), and before an alignment it is the fill (`0>8`).
    struct Case {
        const char* spec;
        const char* want;
    } cases[] = {
        {">8", "align=> width=8"},
        {"*^10", "fill=* align=^ width=10"},
        {" >5", "fill=  align=> width=5"},
        {"08", "width=8 flags=0"},
        {"0>8", "fill=0 align=> width=8"},
        {">08", "invalid: `0` pads with zeros by itself; drop the alignment, or write the fill as `0>8`"},
        {"+08.3", "width=8 precision=3 flags=+0"},
        {",", "flags=,"},
        {"b", "flags=b"},
        {"e", "flags=e"},
        {"x", "hex"},
        {".2e", "precision=2 flags=e"},
        {"0", "width=0"},
        {"1000", "width=1000"},
        {"1001", "invalid: a width is at most 1000"},
        {".1001", "invalid: decimal places are at most 1000"},
        {"99999999999999999999", "invalid: `99999999999999999999` is too large"},
        {".", "invalid: `.` needs the number of decimal places"},
        {".2x", "invalid: `x` and `b` take no `.N`"},
        {",x", "invalid: `,` goes with a decimal number, not `x`, `b` or `e`"},
        {"x.2", "invalid: unexpected `.2`"},
        {"q", "invalid: unexpected `q`"},
        {"", "empty"},
    };
    for (auto& c : cases) EXPECT_EQ(spec_text(c.spec), c.want) << c.spec;
}

TEST(Format, SpecColon) {
    struct Case {
        const char* hole;  // the text between the braces
        // Zero-based index of the colon that starts the spec, or -1 if the hole has none. In
        // `f(":"):>4` the quoted colon at 3 is passed over and 6 is the answer.
        int64_t want;
    } cases[] = {
        {"m[k:v]", -1}, {"s[1:]", -1}, {"x := 1", -1}, {"f(\":\"):>4", 6}, {"c == ':':x", 8}, {"n:08", 1},
    };
    for (auto& c : cases) {
        auto cs = zyl::text::chars(c.hole);
        zyl::syntax::Line line(cs);
        EXPECT_EQ(zyl::syntax::spec_colon(line, static_cast<int64_t>(cs.size()), 0), c.want) << c.hole;
    }
}

TEST(Format, DumpOfASpec) {
    auto text = zyl::syntax::tokens_text(zyl::syntax::lex("\"{n:6}\""));
    EXPECT_EQ(text,
              "1:1 interp\nfmt {\"fill\":null,\"align\":null,\"width\":6,\"precision\":null,\"hex\":false,\"flags\":\"\"}\n"
              "1:3 id n\n1:4 eof\nend\n1:8 nl\n1:1 eof");
}

}  // namespace

namespace {

// The per-token lines and the diagnostic lines make up the whole dump.
TEST(Format, TokenLinesMatchTheDump) {
    // This source nests a string with its own spec inside a hole, and its `;` yields the
    // diagnostic at column 24. It has no comment, because the dump prints those too and neither
    // call below is given them.
    auto lx = zyl::syntax::lex("s := \"a{f(\"b{c:>3}\")}d\"; x\n");
    std::vector<std::string> lines;
    for (auto& t : lx.tokens) zyl::syntax::token_lines(t, lines);
    zyl::syntax::diag_lines(lx.diags, lines);
    EXPECT_EQ(zyl::text::join(lines, "\n"), zyl::syntax::tokens_text(lx));
    EXPECT_EQ(lines.back(), "1:24 diag lex.stmt.3");
}

}  // namespace

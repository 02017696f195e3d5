// Line scanners. Each family honours its own quotes and brackets, so each
// has its own table.
#include <gtest/gtest.h>

#include "fix/resolvers.hpp"
#include "fix/scan.hpp"
#include "host/text.hpp"

using namespace zyl;
using fix::Line;

namespace {
// Checks the scanners that find operands, brackets, separators, numbers and words in one line of
// source. Most tests walk a table: a row gives a line, one or more offsets and the expected
// result, and the failure message prints the line. This helper first turns the line into
// characters, so offsets count characters from 0, and an end offset lies just past the last
// character taken. An empty optional means that the scanner declines the line, which the tables
// keep apart from an offset of 0. The tests share no state and can run in any order.
Line L(const std::string& s) { return text::chars(s); }
using Opt = std::optional<int64_t>;
}  // namespace

// The scan runs backwards from `end`, which is exclusive, and yields the offset where the operand
// starts. In `c := a + b` the end 10 gives 9, the lone `b`. Calls, indexes and dotted members are
// taken as one chain, so `x := f(c)[0]` goes back from 12 to 5. A dot with nothing before it, an
// unmatched closer, a trailing space and offset 0 all give no operand.
TEST(ScanOperand, AtomBefore) {
    struct Row {
        const char* line;
        int64_t end;
        Opt want;
    } rows[] = {
        {"foo(a, b)", 9, 0},
        {"xs[0].len()", 11, 0},
        {"c := a + b", 10, 9},
        {"a.b(c)[0].d", 11, 0},
        {"x := f(c)[0]", 12, 5},
        {"x := \"a\\\"b\"", 11, 8},  // an escaped quote is taken for the start
        {"'a'", 3, 0},
        {"f('a')", 6, 0},
        {"'{'", 3, std::nullopt},
        {"'\\n'", 4, std::nullopt},
        {".a", 2, std::nullopt},
        {"x)", 2, std::nullopt},
        {"f(\"\\n\")", 7, std::nullopt},
        {"a + ", 4, std::nullopt},
        {"a", 0, std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(fix::atom_before(L(r.line), r.end), r.want) << r.line;
}

// The forward counterpart yields the offset just past the operand. A dot counts only when a name
// follows directly, so `a. b` ends at 1. A parenthesised group is not accepted as an operand here,
// and neither is an unclosed string or bracket.
TEST(ScanOperand, AtomAfter) {
    struct Row {
        const char* line;
        int64_t from;
        Opt want;
    } rows[] = {
        {"\"a\\\"b\" + c", 0, 6},  // read whole going forwards
        {"a.b(c)[0].d + 1", 0, 11},
        {"\"x\".len() + 1", 0, 9},
        {"'a' + b", 0, 3},
        {"a. b", 0, 1},
        {"f(x) y", 0, 4},
        {"(a)", 0, std::nullopt},
        {"\"abc", 0, std::nullopt},
        {"'{' + b", 0, std::nullopt},
        {"f(x", 0, std::nullopt},
        {"a", 1, std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(fix::atom_after(L(r.line), r.from), r.want) << r.line;
}

// `from` is the offset of an opening bracket, and the result lies just past the bracket that
// brings the depth back to 0. Brackets inside quotes don't count: in `(a, ")", b) + 1` the quoted
// one at 5 is passed over and the answer is 11. A quote nested in a string's hole gives no result.
TEST(ScanOperand, SkipBrackets) {
    struct Row {
        const char* line;
        int64_t from;
        Opt want;
    } rows[] = {
        {"(a, \")\", b) + 1", 0, 11},
        {"f(\"{x}\")", 1, 8},
        {"(a[1)]", 0, 6},  // kinds are counted together
        {"('x')", 0, 5},
        {"(\"a\\\")\")", 0, 8},
        {"(\"{\"a\"}\")", 0, std::nullopt},
        {"(''')", 0, std::nullopt},
        {"(a", 0, std::nullopt},
        {"(\"a)", 0, std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(fix::skip_brackets(L(r.line), r.from), r.want) << r.line;
}

// Two pairs of boundary checks differ in strictness. A colon or an opening brace before the
// operand is enough for a text join but not for a whole expression, and after it a comparison, `}`
// or `for` likewise ends only a join. Keywords must be whole words: `then` opens an expression,
// `returns` doesn't.
TEST(ScanOperand, ExpressionBoundaries) {
    struct Row {
        const char* line;
        int64_t at;
        bool starts, starts_join;
    } starts[] = {
        {"return a", 7, true, true},  {"f(a", 2, true, true},     {"  a", 2, true, true},
        {"a == b", 5, true, true},    {"x a", 2, false, false},   {"f() a", 4, false, false},
        {"x: a", 3, false, true},     {"then a", 5, true, true},  {"{a", 1, false, true},
        {"returns a", 8, false, false}, {"e else a", 7, true, true}, {"elsewhere a", 10, false, false},
    };
    for (const Row& r : starts) {
        EXPECT_EQ(fix::starts_expression(L(r.line), r.at), r.starts) << r.line;
        EXPECT_EQ(fix::starts_text_join(L(r.line), r.at), r.starts_join) << r.line;
    }
    struct End {
        const char* line;
        // Only the join check takes the operand's start `s`. It needs the text in front to judge
        // an `else`: after `then a` the `else` ends the join, after `x a` it does not.
        int64_t s, at;
        bool ends, ends_join;
    } ends[] = {
        {"a and b", 0, 1, true, true},   {"a # c", 0, 1, true, true},         {"a", 0, 1, true, true},
        {"a)", 0, 1, true, true},         {"a * b", 0, 1, false, false},       {"a android", 0, 1, false, false},
        {"a } x", 0, 1, false, true},     {"a == b", 0, 1, false, true},       {"a != b", 0, 1, false, true},
        {"a = b", 0, 1, false, false},    {"a for x", 0, 1, false, true},      {"then a else b", 5, 6, false, true},
        {"x a else b", 2, 3, false, false},
    };
    for (const End& r : ends) {
        EXPECT_EQ(fix::ends_expression(L(r.line), r.at), r.ends) << r.line;
        EXPECT_EQ(fix::ends_text_join(L(r.line), r.s, r.at), r.ends_join) << r.line;
    }
}

// A plain literal gives its inside without the quotes, and another operand is wrapped in braces to
// become a hole. An escaped brace is ordinary text and is kept with its backslash. Literals that
// already have a hole, escaped quotes, stray braces and quotes nested in a hole give nothing.
TEST(ScanOperand, Pieces) {
    struct Row {
        const char* operand;
        std::optional<std::string> want;
    } rows[] = {
        {"\"ab\"", "ab"},
        {"\"a\\{b\"", "a\\{b"},
        {"f(x)", "{f(x)}"},
        {"f(\"{x}\")", "{f(\"{x}\")}"},
        {"\"a{x}\"", std::nullopt},
        {"\"a\\\"b\"", std::nullopt},
        {"a\\b", std::nullopt},
        {"a}", std::nullopt},
        {"{a}", std::nullopt},
        {"f(\"{g(\"x\")}\")", std::nullopt},
        {"f(\"{x\")", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(fix::piece(r.operand), r.want) << r.operand;
    EXPECT_TRUE(fix::has_hole("a{b"));
    EXPECT_FALSE(fix::has_hole("a\\{b"));
    // Only the first occurrence is replaced, and a text without the pattern comes back unchanged.
    EXPECT_EQ(fix::replace_once("a%db%d", "%d", "X"), "aXb%d");
    EXPECT_EQ(fix::replace_once("ab", "%d", "X"), "ab");
}

// Yields every offset of `ch` at bracket depth 0 outside double quotes. In `f(a)), b` the depth is
// -1 at the comma, so the comma is not reported. For `=`, the sign in `=>` counts, while those in
// comparisons, `:=` and compound assignments don't.
TEST(ScanStatement, TopLevel) {
    struct Row {
        const char* line;
        char32_t ch;
        std::vector<int64_t> want;
    } rows[] = {
        {"a, b = \"x, y\", c", U',', {1, 13}},
        {"a, b = f(1, 2), c", U',', {1, 14}},
        {"a, ',', b", U',', {1, 4, 6}},  // apostrophes are no quotes here
        {"{a, b}", U',', {2}},           // braces do not nest
        {"f(a)), b", U',', {}},          // the depth may go below 0
        {"a = b", U'=', {2}},
        {"a => b", U'=', {2}},
        {"a == b != c <= d >= e := f", U'=', {}},
        {"a += 1; b -= 1; c *= 2; d /= 2; e %= 2; f &= 1; g |= 1; h ^= 1", U'=', {}},
        {"=", U'=', {0}},
    };
    for (const Row& r : rows) {
        Line l = L(r.line);
        EXPECT_EQ(fix::top_level(l, 0, static_cast<int64_t>(l.size()), r.ch), r.want) << r.line;
    }
}

TEST(ScanStatement, TargetsAndNames) {
    using Parts = std::optional<std::pair<std::string, std::string>>;
    // The part before the bracket must be a dotted path, and the index must be neither empty, a
    // range nor itself indexed.
    EXPECT_EQ(fix::index_parts("xs[i]"), Parts(std::make_pair("xs", "i")));
    EXPECT_EQ(fix::index_parts("g.cells[k - 1]"), Parts(std::make_pair("g.cells", "k - 1")));
    for (const char* t : {"xs[i..j]", "[i]", "f(x)[i]", "xs[]", "x[i]]", "xs[a[0]]", "xs"})
        EXPECT_EQ(fix::index_parts(t), std::nullopt) << t;
    for (const char* t : {"a", "p.x", "_a1.b"}) EXPECT_TRUE(fix::is_path(t)) << t;
    for (const char* t : {"", ".a", "a.", "1a", "a[0]", "a b"}) EXPECT_FALSE(fix::is_path(t)) << t;
    EXPECT_EQ(fix::temp_base({L("x")}, 12), "tmp_12");
    // The search for a free name is by substring: `tmp_12` is found inside `tmp_123`, so the next
    // number is tried. Text inside a string literal blocks a name too, as the next case shows.
    EXPECT_EQ(fix::temp_base({L("tmp_123")}, 12), "tmp2_12");
    EXPECT_EQ(fix::temp_base({L("tmp_12"), L("s := \"tmp2_12\"")}, 12), "tmp3_12");
    EXPECT_EQ(fix::trim_text(L(" \t a b \u00a0"), 0, 8), "a b");
}

// A sign belongs to the number only after an exponent letter and before a digit: `1.5e-3` ends at
// 6, `2e+` at 2 and `1-2` at 1. A range such as `0..3` is run over as one piece.
TEST(ScanArm, Numbers) {
    struct Row {
        const char* line;
        int64_t want;
    } rows[] = {{"1.5e-3 ", 6}, {"1_000.5", 7}, {"0..3 ", 4}, {"2e+", 2}, {"1-2", 1}, {"0x1F,", 4}, {"1.5E+10)", 7}};
    for (const Row& r : rows) EXPECT_EQ(fix::number_end(L(r.line), 0), r.want) << r.line;

    using Spans = std::vector<std::pair<int64_t, int64_t>>;
    Line l = L("1.5, \"2.5\", '3.5', 4, x1.5, 0..3");
    // The range at 28 is reported along with the float at 0, since its dots are taken as part of a
    // number. The quoted numbers, the integer 4 and the digits within `x1.5` are left out.
    EXPECT_EQ(fix::float_spans(l, 0, static_cast<int64_t>(l.size())), (Spans{{0, 3}, {28, 32}}));
    EXPECT_EQ(fix::float_spans(L("1 2.5"), 0, 3), (Spans{{2, 5}}));  // only the start must lie before the limit
    EXPECT_EQ(fix::skip_quoted(L("'a' x"), 0), 3);
    EXPECT_EQ(fix::skip_quoted(L("\"a\\\"b\""), 0), 6);
    // An unclosed quote yields one more than the line's length, here 4 for three characters, so
    // the result must be checked before it is used as an index.
    EXPECT_EQ(fix::skip_quoted(L("\"ab"), 0), 4);
}

TEST(ScanArm, ArrowsBarsAndGuards) {
    EXPECT_EQ(fix::arrow_at(L("\"=>\" => a"), 0), Opt(5));
    EXPECT_EQ(fix::arrow_at(L("'=' => a"), 0), Opt(4));
    EXPECT_EQ(fix::arrow_at(L("a = > b"), 0), std::nullopt);
    struct Row {
        const char* line;
        bool want;
    } rows[] = {
        {"1.5 | 2.5 => a", true}, {"Pt(a) if x => a", true},  {"if 1.5 => a", true},
        {"iffy => a", false},     {"\"|\" 1.5 => a", false},  {"'|' 1.5 => a", false},
        {"1.5 => a | b", false},  {"elif => a", false},
    };
    for (const Row& r : rows) {
        Line l = L(r.line);
        // The arrow is dereferenced unchecked, so each row must contain one outside quotes. Only a
        // bar or a whole-word `if` before that arrow counts.
        EXPECT_EQ(fix::has_bar_or_guard(l, *fix::arrow_at(l, 0)), r.want) << r.line;
    }
}

// An underscore is a word character, so `my_self` does not contain the word `self`.
TEST(ScanWords, WholeWordsAndSelf) {
    EXPECT_TRUE(fix::has_word(L("selfish self"), "self"));
    EXPECT_FALSE(fix::has_word(L("selfish my_self"), "self"));
    EXPECT_TRUE(fix::uses_word("\"i\"", "i"));  // literals are not skipped
    EXPECT_EQ(fix::lead_spaces(L("  \tx")), 2);
    EXPECT_TRUE(fix::is_blank(L(" \t\u3000")));
    EXPECT_TRUE(fix::is_blank(L("")));
    EXPECT_EQ(fix::word_stop(L("ab_1+c"), 0), 4);

    struct Row {
        const char* line;
        std::optional<std::string> want;
    } rows[] = {
        {"return self.x + selfish", "return v.x + selfish"},
        {"\"self {self} \\\"self\\\" {self}\"", "\"self {v} \\\"self\\\" {v}\""},
        {"\"{ {self} }\" + self", "\"{ {v} }\" + v"},
        {"a # self", "a # self"},
        {"c := 'a' + self + '\\n'", "c := 'a' + v + '\\n'"},
        {"print(\"{f(\"a\")}\")", std::nullopt},
        {"c := '{'", std::nullopt},
        {"it's self", std::nullopt},
    };
    // The word is replaced in code and in the holes of strings, while string text and comments
    // keep it. A line with nothing to replace still comes back as a value; no value means that its
    // quotes or braces could not be followed.
    for (const Row& r : rows) EXPECT_EQ(fix::swap_self(L(r.line), "v"), r.want) << r.line;
}

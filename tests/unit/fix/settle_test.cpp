// Settling: the line view, the shared scans, dispatch, and which fixes stay.
#include <gtest/gtest.h>

#include "fix/fix.hpp"
#include "host/text.hpp"

namespace settle_cases {

using namespace zyl;
using fix::Edit;
using fix::Fix;

namespace {
// Checks how proposed edits are settled against the source: text is split into lines, each edit is
// resolved to an exact place, and a fix is kept only if all its edits can be placed. The first
// tests cover the position helpers, the middle ones the settling itself, the last ones certainty
// and the edit constructors. Positions built here have lines and columns counted from 1, and a
// span's end column is exclusive. Values outside that range are passed on purpose to pin what the
// helpers return for them.
ast::Pos P(int64_t l, int64_t c) { return ast::Pos{l, c}; }

// Turns the character lines back into strings, so that tables can hold plain literals and a
// failure prints readable text.
std::vector<std::string> texts(const fix::Lines& ls) {
    std::vector<std::string> out;
    for (const auto& l : ls) out.push_back(text::from_chars(l));
    return out;
}
}  // namespace

// A line feed ends a line, so a text that ends in one has an empty last line, and the empty text
// has one empty line. Just one carriage return before the line feed is removed: `a\r\r\n` keeps
// the first.
TEST(SplitLines, Table) {
    struct C {
        std::string src;
        std::vector<std::string> want;
    } cases[] = {
        {"", {""}},
        {"a\n", {"a", ""}},
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\r\r\nb", {"a\r", "b"}},
        {"é\nx", {"é", "x"}},
    };
    for (const C& c : cases) EXPECT_EQ(texts(fix::split_lines(c.src)), c.want) << c.src;
    // Lines hold characters, not bytes: é counts once although UTF-8 stores it in two bytes.
    // Columns rely on this.
    EXPECT_EQ(fix::split_lines("é").at(0).size(), 1u);
}

// Lines are joined by a line feed and the end column is left out, so 1:3 to 3:2 takes `cd`, all of
// `efgh` and just `i`. An end beyond the last line is cut back to the end of the text.
TEST(SpanText, Table) {
    fix::Lines ls = fix::split_lines("abcd\nefgh\nijkl");
    struct C {
        ast::Pos a, b;
        std::string want;
    } cases[] = {
        {P(1, 3), P(3, 2), "cd\nefgh\ni"},
        {P(1, 2), P(1, 9), "bcd"},  // past the end counts as the end
        {P(2, 1), P(2, 1), ""},
        {P(0, 1), P(1, 3), ""},     // a start below line 1 gives nothing
        {P(3, 2), P(1, 1), ""},     // start after end
        {P(3, 1), P(7, 1), "ijkl"},
    };
    for (const C& c : cases) EXPECT_EQ(fix::span_text(ls, c.a, c.b), c.want);
}

// The result is the column just past the token that starts at `at`. An eight-character name at 1:1
// ends at column 9, and an unclosed quote runs to the line's end. `..=` is taken whole, but of
// `...` only the first two dots are. A position outside the text comes back as it went in.
TEST(TokenEnd, Table) {
    fix::Lines ls = fix::split_lines("foo_bar1 x\n\"a\\\"b\" y\n'unclosed\n..= ... # ¤");
    struct C {
        ast::Pos at, want;
    } cases[] = {
        {P(1, 1), P(1, 9)}, {P(1, 9), P(1, 10)}, {P(2, 1), P(2, 7)}, {P(3, 1), P(3, 10)},
        {P(4, 1), P(4, 4)}, {P(4, 5), P(4, 7)},  {P(4, 9), P(4, 10)}, {P(4, 11), P(4, 12)},
        {P(4, 30), P(4, 30)}, {P(9, 1), P(9, 1)}, {P(1, 0), P(1, 0)},
    };
    for (const C& c : cases) EXPECT_EQ(fix::token_end(ls, c.at), c.want) << c.at.line << ":" << c.at.col;
}

// `open` is the offset of the opening bracket and `close` that of the closing one, not the offset
// after it. Commas split arguments only outside nested brackets and quotes, and the pieces are
// trimmed. `f()` has no arguments, whereas `f(a,)` has two, the second empty.
TEST(CallArgs, Table) {
    struct C {
        std::string line;
        int64_t open;
        std::optional<std::vector<std::string>> args;
        int64_t close;
    } cases[] = {
        {"f()", 1, std::vector<std::string>{}, 2},
        {"f( a , b )", 1, std::vector<std::string>{"a", "b"}, 9},
        {"f(a,)", 1, std::vector<std::string>{"a", ""}, 4},
        {"f(g(a, b), [1, 2], \"x, y\", ')')", 1, std::vector<std::string>{"g(a, b)", "[1, 2]", "\"x, y\"", "')'"}, 30},
        {"f(a, b", 1, std::nullopt, 0},
        {"f(a]", 1, std::vector<std::string>{"a"}, 3},  // bracket kinds are not matched
    };
    for (const C& c : cases) {
        auto r = fix::call_args(text::chars(c.line), c.open);
        ASSERT_EQ(r.has_value(), c.args.has_value()) << c.line;
        // Both sides are empty here, as the check above has shown, so there is nothing to
        // dereference or compare.
        if (!r) continue;
        EXPECT_EQ(r->args, *c.args) << c.line;
        EXPECT_EQ(r->close, c.close) << c.line;
    }
}

TEST(Settle, KeepsOnlyFixesWhoseEditsAllPlace) {
    fix::Lines ls = fix::split_lines("let xs = x\nprint(\"x\") # x");
    Fix empty{"no edits", {}, false};
    // The word `zz` is not in the source, and that one failure also drops the insertion, which
    // could have been placed by itself.
    Fix bad{"bad", {fix::replace(P(1, 1), "zz", "y"), fix::insert(P(1, 1), "a")}, false};
    Fix good{"good", {fix::insert(P(2, 1), "b"), fix::replace(P(1, 1), "x", "y")}, true};
    auto out = fix::settle_fixes({empty, bad, good}, ls);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].title, "no edits");
    EXPECT_TRUE(out[0].edits.empty());
    EXPECT_EQ(out[1].title, "good");
    EXPECT_TRUE(out[1].sure);
    ASSERT_EQ(out[1].edits.size(), 2u);
    EXPECT_EQ(out[1].edits[0].pos, P(1, 10));  // put in source order
    EXPECT_EQ(out[1].edits[1].pos, P(2, 1));
}

TEST(Settle, ResolverThatFindsNothingDropsItsFix) {
    fix::Lines ls = fix::split_lines("x = +1");
    // Column 5 is the `+`, where no operand starts, so the second edit can't be placed and takes
    // the plain insertion with it.
    auto out = fix::settle_fixes({Fix{"first", {fix::insert(P(1, 1), "a"), fix::after_expr_fix(P(1, 5), "?")}, false},
                                  Fix{"odd kind", {fix::make_edit(P(1, 1), P(1, 2), std::nullopt, "no_such_kind", "y")}, false}},
                                 ls);
    // The failing fix is left out whole; a kind word nobody serves settles
    // like "exact".
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].title, "odd kind");
    EXPECT_EQ(out[0].edits[0].kind, "exact");
}

TEST(Settle, RenameAll) {
    fix::Lines ls = fix::split_lines("type Map\nm Map = Map() # Map\ns = \"Map \\\" Map\" + Maps + Map");
    Edit e{P(1, 6), P(1, 9), std::string("Map"), "rename_all", "Dict"};
    auto renames = fix::whole_word_renames(e, ls);
    std::vector<ast::Pos> at;
    for (const Edit& r : renames) {
        EXPECT_EQ(r.text, "Dict");
        EXPECT_EQ(r.end.col - r.pos.col, 3);
        at.push_back(r.pos);
    }
    EXPECT_EQ(at, (std::vector<ast::Pos>{P(1, 6), P(2, 3), P(2, 9), P(3, 27)}));

    fix::Lines hidden = fix::split_lines("s = \"Map\" # Map");
    auto out = fix::settle_fixes({Fix{"rename", {e}, false}}, hidden);
    // Here the word occurs only in a string and a comment. A rename that finds no place drops the
    // fix, unlike a fix that had no edits from the start, which is kept.
    EXPECT_TRUE(out.empty());
}

// The sort must be stable. `a` and `c` are both inserted at 2:1, and their order decides how the
// written text reads.
TEST(Settle, SameStartKeepsOrder) {
    auto out = fix::in_source_order({fix::insert(P(2, 1), "a"), fix::insert(P(1, 4), "b"), fix::insert(P(2, 1), "c"),
                                     fix::insert(P(1, 2), "d")});
    std::string order;
    for (const Edit& e : out) order += e.text;
    EXPECT_EQ(order, "dbac");
}

// There is one list for each fix and one text for each edit, in the order given rather than in
// source order. An insertion covers nothing, so its text is empty.
TEST(Settle, ExpectedTexts) {
    fix::Lines ls = fix::split_lines("abc\ndef");
    auto ex = fix::expected_texts({Fix{"t", {fix::span(P(1, 2), P(2, 2), "z"), fix::insert(P(1, 1), "q")}, false}}, ls);
    EXPECT_EQ(ex, (std::vector<std::vector<std::string>>{{"bc\nd", ""}}));
}

// Certainty depends on the rule, and for some rules on the title too. `lex.str.1` and `lex.str.2`
// judge the same titles in opposite ways. The two `UNSURE` constants are titles that withdraw
// certainty from rules which otherwise have it. A rule without an entry, such as `expr.call.1`, is
// unsure.
TEST(Sure, Table) {
    struct C {
        const char* rule;
        const char* title;
        bool sure;
    } cases[] = {
        {"lex.str.2", "escape the literal brace", true},
        {"lex.str.2", "remove the backslashes before the quotes", true},
        {"lex.str.2", "remove the backslash", false},
        {"lex.str.1", "remove the backslash", true},
        {"lex.str.1", "escape the literal brace", false},
        {"lex.stmt.1", "return a tuple", true},
        {"lex.stmt.1", "other", false},
        {"expr.match.7", "test the float in a guard", true},
        {"expr.match.7", "", false},
        {"mod.use.4", "", true},
        {"type.distinct.1", "anything", true},
        {"gram.foreign.1", "write `.swap`", true},
        {"gram.foreign.1", fix::SWITCH_UNSURE, false},
        {"type.coll.4", "write `..`", true},
        {"type.coll.4", fix::SLICE_BOUNDS_UNSURE, false},
        {"expr.call.1", "anything", false},
    };
    for (const C& c : cases) EXPECT_EQ(fix::is_sure(c.rule, c.title), c.sure) << c.rule << " / " << c.title;
    // The sizes pin both tables, so adding or removing an entry has to be matched here.
    EXPECT_EQ(fix::SURE_RULES().size(), 15u);
    EXPECT_EQ(fix::OPERATOR_TOKENS().size(), 37u);
}

TEST(Constructors, FieldsAndCopies) {
    Edit named = fix::call_named_fix(P(3, 4), "Point", {"x", "y"});
    EXPECT_EQ(named.kind, "call_named");
    EXPECT_EQ(named.anchor, std::optional<std::string>("Point"));
    // The field names travel in the edit's text, joined by commas without spaces, and the type's
    // name travels in the anchor.
    EXPECT_EQ(named.text, "x,y");
    EXPECT_EQ(fix::call_named_fix(P(1, 1), "P", {}).text, "");
    EXPECT_EQ(named.end, named.pos);

    Edit del = fix::delete_(P(1, 2), P(1, 5));
    Edit sp = fix::span(P(1, 2), P(1, 5), "");
    EXPECT_EQ(del.kind, sp.kind);
    EXPECT_EQ(del.pos, sp.pos);
    EXPECT_EQ(del.end, sp.end);
    EXPECT_EQ(del.text, sp.text);
    EXPECT_FALSE(del.anchor);

    EXPECT_EQ(fix::range_list_fix(P(1, 1)).anchor, std::nullopt);
    EXPECT_EQ(fix::range_list_method_fix(P(1, 1), "rev").anchor, std::optional<std::string>("rev"));
    EXPECT_EQ(fix::method_decl_fix(P(1, 1), "area", "Shape").text, "Shape");
    EXPECT_EQ(fix::tuple_temp_fix(P(1, 1)).kind, "tuple_temp");

    // A fix holds its own copy of the edits, so a later change to the caller's vector must not
    // reach it.
    std::vector<Edit> edits = {fix::insert(P(1, 1), "a")};
    Fix f = fix::sure_fix("t", edits);
    edits[0].text = "changed";
    EXPECT_EQ(f.edits[0].text, "a");
    EXPECT_TRUE(f.sure);
}

}  // namespace settle_cases

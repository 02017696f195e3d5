// The lines a settled fix writes, as the text report shows them.
#include <gtest/gtest.h>

#include "fix/fix.hpp"

namespace written_cases {

using namespace zyl;
using fix::Fix;

namespace {
// Checks which lines a settled fix is shown to write, given the fix and the split source. The
// result pairs each changed line's number with its new text, or is absent when the change can't be
// shown that way. Edits must be in source order, must not overlap and must lie inside the text.
ast::Pos P(int64_t l, int64_t c) { return ast::Pos{l, c}; }
using W = std::vector<std::pair<int64_t, std::string>>;
}  // namespace

// At most three changed lines are shown; a fourth gives no result. The column just past a line's
// end is valid, so in `let a = 1` column 10 takes an insertion and 11 is refused.
TEST(WrittenLines, Table) {
    fix::Lines ls = fix::split_lines("let a = 1\nlet b = 2\nlet c = 3\nlet d = 4\nlet e = 5");
    struct C {
        const char* name;
        std::vector<fix::Edit> edits;
        std::optional<W> want;
    } cases[] = {
        {"word in one line", {fix::span(P(2, 5), P(2, 6), "bb")}, W{{2, "let bb = 2"}}},
        {"no edits", {}, std::nullopt},
        {"inserts a line feed", {fix::insert(P(1, 4), "\n")}, std::nullopt},
        {"joins two lines", {fix::span(P(1, 10), P(2, 1), " ")}, std::nullopt},
        {"four lines changed",
         {fix::insert(P(1, 1), "#"), fix::insert(P(2, 1), "#"), fix::insert(P(3, 1), "#"), fix::insert(P(4, 1), "#")},
         std::nullopt},
        {"three lines changed",
         {fix::insert(P(1, 1), "#"), fix::insert(P(2, 1), "#"), fix::insert(P(3, 1), "#")},
         W{{1, "#let a = 1"}, {2, "#let b = 2"}, {3, "#let c = 3"}}},
        {"nothing changes", {fix::span(P(1, 5), P(1, 6), "a")}, std::nullopt},
        {"insert at line end", {fix::insert(P(1, 10), ";")}, W{{1, "let a = 1;"}}},
        {"one past line end", {fix::insert(P(1, 11), ";")}, std::nullopt},
        {"column 0", {fix::insert(P(1, 0), ";")}, std::nullopt},
        {"reverse order", {fix::insert(P(1, 5), "x"), fix::insert(P(1, 2), "y")}, std::nullopt},
        {"overlapping", {fix::span(P(1, 1), P(1, 5), "x"), fix::span(P(1, 3), P(1, 6), "y")}, std::nullopt},
        {"span 3 to 5 changes 4", {fix::span(P(3, 1), P(3, 1), ""), fix::span(P(4, 5), P(4, 6), "D"), fix::insert(P(5, 1), "")},
         W{{4, "let D = 4"}}},
        {"line 0", {fix::insert(P(0, 1), "x")}, std::nullopt},
        {"past the file", {fix::insert(P(6, 1), "x")}, std::nullopt},
    };
    for (const C& c : cases) {
        auto r = fix::written_lines(Fix{"t", c.edits, false}, ls);
        // Absence is compared first, so the dereferences below are reached only when both sides
        // hold a value.
        ASSERT_EQ(r.has_value(), c.want.has_value()) << c.name;
        if (!r) continue;
        W got;
        for (const auto& w : *r) got.emplace_back(w.line, w.text);
        EXPECT_EQ(got, *c.want) << c.name;
    }
}

}  // namespace written_cases

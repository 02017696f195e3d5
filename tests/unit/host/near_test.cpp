/*
 * Pins the edit distance between two words, with and without swaps, and the choice of the nearest
 * known name for a mistyped one.
 */
#include <gtest/gtest.h>

#include "host/near.hpp"

using namespace zyl;

// A swap of two neighbouring characters is one edit by default and two with the last argument
// false: `ab` to `ba` is 1 or 2. Counting code points makes `é` to `e` one edit, though `é` takes
// two bytes.
TEST(Near, EditDistanceCountsCodePointsAndSwaps) {
    struct Case {
        const char* a;
        const char* b;
        int64_t with_swaps;
        int64_t without;
    } cases[] = {
        {"kitten", "sitting", 3, 3}, {"é", "e", 1, 1},       {"a", "abcd", 3, 3}, {"abcd", "wxyz", 4, 4},
        {"", "", 0, 0},              {"aera", "area", 1, 2}, {"bulid", "build", 1, 2}, {"ab", "ba", 1, 2},
        {"", "abc", 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::edit_distance(c.a, c.b), c.with_swaps) << c.a << " / " << c.b;
        // The distance must not depend on which word comes first.
        EXPECT_EQ(text::edit_distance(c.b, c.a), c.with_swaps) << c.b << " / " << c.a;
        EXPECT_EQ(text::edit_distance(c.a, c.b, false), c.without) << c.a << " / " << c.b;
    }
}

// A third of the name's length bounds the edits: the six letters of `abcdef` allow two, so
// `abcdxy` is offered and `abcxyz` is not.
TEST(Near, SuggestTakesTheNearestSmallestNameWithinAThird) {
    const std::vector<std::string> known{"time", "tz", "task", "text"};
    struct Case {
        const char* name;
        std::vector<std::string> known;
        std::optional<std::string> want;
    } cases[] = {
        {"tim", known, "time"},
        {"fz", known, std::nullopt},  // under three code points
        {"time", {"time"}, std::nullopt},  // never the name itself
        {"zzzzz", known, std::nullopt},
        {"aera", {"area", "perimeter"}, "area"},
        {"lenght", {"length", "height"}, "length"},
        {"tast", {"test", "task"}, "task"},  // equally near: the smaller
        {"abcdef", {"abcxyz"}, std::nullopt},  // three edits, over a third
        {"abcdef", {"abcdxy"}, "abcdxy"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::suggest(c.name, c.known), c.want) << c.name;
}

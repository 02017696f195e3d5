// Where a standard function name is at home, and the head position that a
// dotted name's fix starts at.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "check/stdlib/std_names.hpp"

using namespace zyl;

TEST(StdNames, HomeOnlyWhenOneModuleHasTheName) {
    struct Case {
        const char* fn;
        std::optional<std::string> home, compound;
    };
    const Case cases[] = {
        {"read_text", "fs", "fs"},
        {"exit", "io", std::nullopt},           // at home, but too common a word to attribute
        {"read_bytes", std::nullopt, std::nullopt},  // fs and io both have it
        {"get", std::nullopt, std::nullopt},         // env and net
        {"key_code", "ui", "ui"},
        {"no_such_fn", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check::std_home(c.fn), c.home) << c.fn;
        EXPECT_EQ(check::std_home_compound(c.fn), c.compound) << c.fn;
    }
}

TEST(StdNames, MoveHelpNamesAnotherModuleOnly) {
    EXPECT_EQ(check::std_move_help("io", "read_text"), "`read_text` is in `std.fs`: write `fs.read_text(...)`");
    EXPECT_EQ(check::std_move_help("fs", "read_text"), std::nullopt);
    EXPECT_EQ(check::std_move_help("sys", "exit"),
              "write `io.exit`: a program ends with an exit status through `io.exit(code)` (std.io.4)");
}

TEST(StdNames, HeadPositionStaysOnTheLine) {
    EXPECT_EQ(check::head_pos("sys", ast::Pos{4, 9}), (ast::Pos{4, 5}));
    EXPECT_EQ(check::head_pos("héllo", ast::Pos{2, 7}), (ast::Pos{2, 1}));  // characters, not bytes
    EXPECT_EQ(check::head_pos("sys", ast::Pos{3, 2}), (ast::Pos{3, 2}));
}

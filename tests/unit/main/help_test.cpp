/*
 * Checks the command table and the lookups over it, then two text helpers of the driver. The
 * lookups differ in strictness: `nearest` forgives case and typing slips, while `is_command` and
 * `synonym` are held to the exact spelling.
 */
#include <gtest/gtest.h>

#include "help/help.hpp"
#include "main/driver.hpp"

using namespace zyl;

TEST(Help, NearestCommand) {
    auto rows = help::commands();
    struct Case {
        const char* word;
        const char* want;
    } cases[] = {
        {"chek", "check"},  {"Check", "check"},  {"exp", "explain"}, {"runn", "run"},  {"fm", "fmt"},
        {"compile", "build"}, {"grep", "ask"},   {"ex", ""},         {"Compile", "build"}, {"zzzzzz", ""},
        {"bulid", "build"}, {"hepl", "help"},
    };
    for (auto& c : cases) EXPECT_EQ(help::nearest(rows, c.word), c.want) << c.word;
}

TEST(Help, Table) {
    auto rows = help::commands();
    // Adding or removing a command means changing this count; as an assertion it also stops the
    // test before `rows[6]` is read from a shorter table.
    ASSERT_EQ(rows.size(), 37u);
    EXPECT_TRUE(help::is_command("eval"));
    EXPECT_TRUE(help::is_command("selftest"));
    for (const char* w : {"", "Run", "--version", "compile"}) EXPECT_FALSE(help::is_command(w)) << w;
    EXPECT_EQ(help::synonym("compile"), "build");
    // `nearest` turns `Compile` into `build`, but this lookup finds nothing for the capital
    // letter.
    EXPECT_EQ(help::synonym("Compile"), "");
    EXPECT_EQ(help::synonym("build"), "");
    for (auto& r : rows) {
        if (r.name == "doctor") {
            EXPECT_EQ(r.rules, (std::vector<std::string>{"tool.doctor.1", "tool.path.1"}));
        }
        if (r.name == "fmt" || r.name == "selftest" || r.name == "version") {
            EXPECT_TRUE(r.rules.empty());
        }
        EXPECT_EQ(r.usage.rfind("zyl ", 0), 0u) << r.name;
    }
    EXPECT_NE(help::row_json(rows[6]).find("\"rules\":[]"), std::string::npos);
}

TEST(Toolchain, Chop) {
    EXPECT_EQ(main::chop("a\n"), "a");
    // At most one trailing newline goes, so a blank last line survives.
    EXPECT_EQ(main::chop("a\n\n"), "a\n");
    EXPECT_EQ(main::chop("a"), "a");
}

TEST(Toolchain, StandaloneTexts) {
    auto t = main::standalone_help("test");
    EXPECT_EQ(t.find("CMD"), std::string::npos);
    EXPECT_EQ(t.rfind("zyl test: this file is the compiler alone", 0), 0u);
    EXPECT_NE(t.find("run `./zyl test ...` from it."), std::string::npos);
}

/*
 * Pins the sizes of two tables, the full contents of two short ones and the places of chosen
 * entries, so a changed count or a moved neighbour fails here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "compile/parse_source.hpp"
#include "check/core/tables_driver.hpp"
#include "mir/lower/core/tables.hpp"

using namespace zyl;

// Gives -1 for a missing entry, so a result of 0 or more means that it is listed.
static int64_t index_of(const std::vector<std::string>& v, const std::string& s) {
    auto it = std::find(v.begin(), v.end(), s);
    return it == v.end() ? -1 : it - v.begin();
}

TEST(Tables, DriverTablesKeepTheirOrder) {
    auto& rules = check::COVERED_RULES();
    EXPECT_EQ(rules.size(), 226u);
    // Not the sorted order: the dump prints them as listed.
    EXPECT_EQ(index_of(rules, "err.type.3"), index_of(rules, "err.decl.3") + 1);
    // Sorting would put err.else.1 before err.type.3.
    EXPECT_EQ(index_of(rules, "err.else.1"), index_of(rules, "err.type.3") + 1);
    // As text "14" sorts before "3", so this pair too would swap if the table were sorted.
    EXPECT_EQ(index_of(rules, "expr.bind.14"), index_of(rules, "expr.bind.3") + 1);
    EXPECT_EQ(rules.front(), "bootstrap.unsupported");
    EXPECT_EQ(rules.back(), "unsafe.ptr.3");
    EXPECT_EQ(check::NONDETERMINISTIC(), (std::vector<std::string>{"clock", "net", "proc", "random"}));
    auto& std_zyl = mir::STD_ZYL();
    EXPECT_EQ(std_zyl.size(), 32u);
    EXPECT_GE(index_of(std_zyl, "std.regex"), 0);
    EXPECT_GE(index_of(std_zyl, "std.ui"), 0);
    EXPECT_EQ(compile::PRELUDE_GENERIC_FNS(), (std::vector<std::string>{"load_json", "print_json"}));
}

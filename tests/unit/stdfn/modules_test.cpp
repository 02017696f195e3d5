#include "stdfn/modules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The modules a program names without `use`, in the table's order: a module
// whose rows are no functions (`bytes`) is none of them.
TEST(StdModules, TheTableGivesTheList) {
    const std::vector<std::string> want{"compress", "crypto", "env",  "fs",   "hash", "hw",     "mem",
                                        "io",       "net",    "os",   "path", "proc", "random", "regex",
                                        "tensor",   "task",   "time", "tz",   "ui"};
    EXPECT_EQ(zyl::stdfn::module_names(), want);
}

namespace {

bool has(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// std.regex is std/regex/regex.zyl, std.time.date std/time/date.zyl.
std::string source_of(const std::string& module) {
    std::string rest = module.substr(4);
    size_t dot = rest.find('.');
    if (dot == std::string::npos) return rest + "/" + rest + ".zyl";
    std::string path = rest;
    std::replace(path.begin(), path.end(), '.', '/');
    return path + ".zyl";
}

}  // namespace

// Each module written in zyl has its source under std/, and the checker reads
// it as a package exactly when no function rows of stdfns.def give it its
// functions.
TEST(StdModules, EachSourceModuleHasItsFileAndOneReading) {
    const auto& sources = zyl::stdfn::source_module_names();
    const auto& packages = zyl::stdfn::package_module_names();
    ASSERT_FALSE(sources.empty());
    for (const std::string& m : sources) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(ZYL_SOURCE_DIR) + "/std/" + source_of(m))) << m;
        EXPECT_NE(has(zyl::stdfn::module_names(), m.substr(4)), has(packages, m)) << m;
    }
    for (const std::string& m : packages) EXPECT_TRUE(has(sources, m)) << m;
}

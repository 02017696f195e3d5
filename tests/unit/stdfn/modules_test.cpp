#include "stdfn/modules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The modules a program names without `use`, in the table's order: a module
// whose rows are no functions (`bytes`) is none of them.
TEST(StdModules, TheTableGivesTheList) {
    const std::vector<std::string> want{"compress", "env",  "fs",     "hash",  "crypto", "hw",   "mem",
                                        "io",       "net",  "os",     "path",  "proc",   "random", "regex",
                                        "tensor",   "task", "time",   "tz",    "ui"};
    EXPECT_EQ(zyl::stdfn::module_names(), want);
}

#include <gtest/gtest.h>

#include <cstdlib>

#include "build/toolchain_dirs.hpp"

using namespace zyl;

TEST(Toolchain, CompilerDir) {
    setenv("ZYL_COMPILER", "/x/compiler", 1);
    setenv("ZYL_ROOT", "/r", 1);
    EXPECT_EQ(build::compiler_dir(), "/x/compiler");
    setenv("ZYL_COMPILER", "", 1);  // empty counts as unset
    EXPECT_EQ(build::compiler_dir(), "/r/compiler");
    setenv("ZYL_ROOT", "", 1);  // empty but set: joined as it is
    EXPECT_EQ(build::compiler_dir(), "compiler");
    unsetenv("ZYL_COMPILER");
    unsetenv("ZYL_ROOT");
}

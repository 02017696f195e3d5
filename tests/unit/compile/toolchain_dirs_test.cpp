/*
 * Checks how the compiler directory and the toolchain root are worked out from `ZYL_COMPILER` and
 * `ZYL_ROOT`. Both tests write to the process environment, so each sets what a check depends on
 * first and unsets both names at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "compile/toolchain_dirs.hpp"

using namespace zyl;

TEST(Toolchain, CompilerDir) {
    setenv("ZYL_COMPILER", "/x/compiler", 1);
    setenv("ZYL_ROOT", "/r", 1);
    EXPECT_EQ(*compile::compiler_dir(), "/x/compiler");
    setenv("ZYL_COMPILER", "", 1);  // empty counts as unset
    EXPECT_EQ(*compile::compiler_dir(), "/r/compiler");
    setenv("ZYL_ROOT", "", 1);  // an empty root is the current directory
    EXPECT_EQ(*compile::compiler_dir(), "compiler");
    unsetenv("ZYL_ROOT");
    auto none = compile::compiler_dir();
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().status, 2);
    EXPECT_EQ(none.error().text, compile::missing_toolchain_text());
    unsetenv("ZYL_COMPILER");
    unsetenv("ZYL_ROOT");
}

// One root for every command that reads the checkout.
TEST(Toolchain, Root) {
    struct Case {
        const char* root;      // nullptr: unset
        const char* compiler;  // nullptr: unset
        std::optional<std::string> want;
    };
    // A non-empty root wins; otherwise the result is the parent of the compiler path, with
    // trailing slashes ignored: "/x/compiler//" gives "/x", a bare "compiler" gives "." and
    // "/compiler" gives "/". Unlike in `compiler_dir`, an empty root counts as unset here.
    for (auto c : std::vector<Case>{{"/r", "/x/compiler", "/r"},
                                    {"", "/x/compiler/", "/x"},
                                    {nullptr, "/x/compiler//", "/x"},
                                    {nullptr, "compiler", "."},
                                    {nullptr, "/compiler", "/"},
                                    {"", "", std::nullopt},
                                    {nullptr, nullptr, std::nullopt}}) {
        if (c.root) setenv("ZYL_ROOT", c.root, 1);
        else unsetenv("ZYL_ROOT");
        if (c.compiler) setenv("ZYL_COMPILER", c.compiler, 1);
        else unsetenv("ZYL_COMPILER");
        EXPECT_EQ(compile::toolchain_root(), c.want) << (c.root ? c.root : "-") << " " << (c.compiler ? c.compiler : "-");
    }
    unsetenv("ZYL_COMPILER");
    unsetenv("ZYL_ROOT");
}

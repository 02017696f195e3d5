// An environment entry without a name is no variable. Windows keeps each
// drive's working directory that way ("=C:=C:\work"), so a program started
// from its shell has such entries; the same layer reads the environment on
// every platform, so a Linux build shows it.
#include "built.hpp"

using namespace zyl;

namespace {

TEST(Environment, AnEntryWithoutANameIsNoVariable) {
    rt_test::Built b(
        "fn main()\n"
        "    print(env.get(\"\") else \"unset\")\n"
        "    print(env.get(\"=C:\") else \"unset\")\n"
        "    print(env.vars().get(\"\") else \"unset\")\n"
        "    print(env.get(\"ZYL_NAMED\") else \"unset\")\n");
    ASSERT_EQ(b.why(), "");
    auto out = b.run("", "", {{"", "C:=C:\\work"}, {"ZYL_NAMED", "x"}});
    EXPECT_EQ(out.out, "unset\nunset\nunset\nx\n") << out.err;
    EXPECT_EQ(out.status, 0);
}

}  // namespace

// One build works on one checked program: the build's check is the only
// whole-program check (the loop verdicts and the runtime's choice take its
// results), and each source file is lexed once, by the check's loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "check/checker.hpp"
#include "compile/compile.hpp"
#include "compile/target.hpp"
#include "host/sys.hpp"
#include "syntax/lex/token.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace {

// The checks and lexes one fresh build of `dir`'s program makes.
struct Counts {
    int64_t checks = 0;
    int64_t lexes = 0;
};

Counts build_counts(const std::string& dir) {
    compile::Build b;
    b.file = dir;
    b.out = dir + "/exe";
    b.target = compile::TARGET_X64_LINUX;
    int64_t checks = check::check_count(), lexes = syntax::lex_count();
    auto built = compile::compile_fresh(b);
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().text);
    auto ran = proc::run(b.out, {});
    EXPECT_TRUE(ran.ok() && ran->out == "30\n") << (ran.ok() ? ran->out + ran->err : "did not run");
    return Counts{check::check_count() - checks, syntax::lex_count() - lexes};
}

}  // namespace

TEST(BuildOnce, OneCheckAndOneLexOfEachFile) {
    std::string tmp = zyl::test_support::make_temp_dir("zyl-buildonce");
    ::setenv("ZYL_COMPILER", (std::string(ZYL_SOURCE_DIR) + "/compiler").c_str(), 1);
    // A loop the verdicts hand to the worker pool, so the runtime's choice
    // and the gathering both want them.
    const std::string main = "fn sq(x int) int\n    x * x\n\nfn main()\n    mut xs := [1, 2, 3, 4]\n"
                             "    for i in 0..4\n        xs[i] = sq(xs[i])\n    print(xs.sum())\n";
    std::string one = tmp + "/one", two = tmp + "/two";
    ASSERT_TRUE(fs::make_dir(one).ok() && fs::make_dir(two).ok() && fs::make_dir(two + "/util").ok());
    ASSERT_TRUE(fs::write_text(one + "/main.zyl", main).ok());
    ASSERT_TRUE(fs::write_text(two + "/main.zyl", "use util\n\n" + main).ok());
    ASSERT_TRUE(fs::write_text(two + "/util/u.zyl", "pub fn f() int\n    1\n").ok());
    // The first build fills what a process reads once (the prelude's names).
    (void)build_counts(one);
    Counts a = build_counts(one), b = build_counts(two);
    EXPECT_EQ(a.checks, 1);
    EXPECT_EQ(b.checks, 1);
    // The same runtime and prelude in both: the one file more is lexed once.
    EXPECT_EQ(b.lexes - a.lexes, 1);
    ::unsetenv("ZYL_COMPILER");
    std::filesystem::remove_all(tmp);
}

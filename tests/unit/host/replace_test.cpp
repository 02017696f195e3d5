// Replacing a source's text never leaves it cut short: the new text goes to
// a file beside it that is renamed over it only once fully written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/sys.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace {

std::string private_dir() {
    return zyl::test_support::make_temp_dir("zyl-replace");
}

std::string source_of(size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += "fn f" + std::to_string(s.size()) + "() int\n    1\n";
    return s.substr(0, bytes);
}

int mode_of(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}  // namespace

TEST(ReplaceText, KeepsModeAndLinksAndLeavesNothingBeside) {
    std::string dir = private_dir();
    ASSERT_FALSE(dir.empty());
    std::string src = dir + "/main.zyl";
    ASSERT_TRUE(fs::write_text(src, "old\n").ok());
    ASSERT_EQ(::chmod(src.c_str(), 0640), 0);
    ASSERT_TRUE(fs::replace_text(src, "new\n").ok());
    EXPECT_EQ(*fs::read_text(src), "new\n");
    EXPECT_EQ(mode_of(src), 0640);
    // Through a link: the file it names gets the text, the link stays.
    std::string link = dir + "/link.zyl";
    ASSERT_EQ(::symlink("main.zyl", link.c_str()), 0);
    ASSERT_TRUE(fs::replace_text(link, "newer\n").ok());
    struct stat st;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(*fs::read_text(src), "newer\n");
    EXPECT_EQ(*fs::list_dir(dir), (std::vector<std::string>{"link.zyl", "main.zyl"}));
    // A directory is not a file to replace.
    EXPECT_FALSE(fs::replace_text(dir, "x").ok());
    std::filesystem::remove_all(dir);
}

// A write that fails past a file-size limit, whether the limit's signal
// kills the writer or is ignored and the write reports the error.
TEST(ReplaceText, AFailedWriteLeavesTheSourceWhole) {
    for (bool killed : {true, false}) {
        std::string dir = private_dir();
        ASSERT_FALSE(dir.empty());
        std::string src = dir + "/main.zyl";
        const std::string before = source_of(14253);
        ASSERT_TRUE(fs::write_text(src, before).ok());
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            rlimit lim{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            ::_exit(fs::replace_text(src, before + "fn more() int\n    2\n").ok() ? 0 : 3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (killed)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        EXPECT_EQ(*fs::read_text(src), before) << (killed ? "killed" : "refused");
        // Only a killed writer leaves its unfinished file behind.
        EXPECT_EQ(fs::list_dir(dir)->size(), killed ? 2u : 1u);
        std::filesystem::remove_all(dir);
    }
}

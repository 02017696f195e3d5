// An edit whose write fails reports it and fails, and the file keeps its
// text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "edit/edit.hpp"
#include "temp_dir.hpp"

namespace zyl::edit {

// Runs a rename in a forked child that may not grow a file past 4096 bytes, then checks from the
// parent that the child failed and the source is unchanged. The child reads its request from
// standard input and leaves through _exit, so it never returns into the test runner.
TEST(EditWrite, AFailedWriteFailsAndLeavesTheFile) {
    std::string dir = zyl::test_support::make_temp_dir("zyl-edit");
    ASSERT_NE(dir, "");
    std::string src = dir + "/main.zyl", ops = dir + "/ops.json";
    std::string before = "fn main()\n    print(1)\n";
    // The text must be larger than the limit, and the loop also makes the `f1` to rename.
    for (int i = 0; before.size() < 6000; ++i) before += "\nfn f" + std::to_string(i) + "() int\n    " + std::to_string(i) + "\n";
    { std::ofstream(src) << before; }
    { std::ofstream(ops) << R"([{"op":"rename","id":"fn:f1","to":"renamed_function"}])"; }
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int in = ::open(ops.c_str(), O_RDONLY);
        ::dup2(in, 0);
        int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, an oversized write returns an error instead of killing the child,
        // which WIFEXITED below relies on.
        rlimit lim{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::_exit(command({src}, std::string(ZYL_SOURCE_DIR) + "/std", false));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream in(src);
    std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before);
    std::filesystem::remove_all(dir);
}

}  // namespace zyl::edit

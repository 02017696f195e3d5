#pragma once
// A wine prefix of its own for the suites that run Windows builds: made
// once for the test binary by tests/wine_prefix.sh on first use, its server
// ended and its folder removed when the binary exits. Without wine or the
// mingw compiler the suites skip.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "built.hpp"
#include "run_limit.hpp"
#include "temp_dir.hpp"

namespace zyl::rt_test {

inline int shell(const std::string& cmd) {
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A wine run whose program never ran (a failed status with nothing on
// either stream: wine itself gave up starting it, now and then on a loaded
// machine) is run again, twice at most; these programs always print.
// The hang guard of a wine run, as a timeout(1) command's start: on two busy
// cores wine's start alone may take many seconds.
inline std::string wine_limit() {
    return "timeout " + std::to_string(test_support::RUN_LIMIT_MS / 1000) + " ";
}

inline int wine_shell(const std::string& cmd, const std::string& out, const std::string& err) {
    int st = shell(cmd);
    for (int again = 0; again < 2 && st != 0 && read_file(out).empty() && read_file(err).empty(); again++) st = shell(cmd);
    return st;
}

class WinePrefix : public ::testing::Test {
protected:
    struct Prefix {
        std::string dir, skip;
        Prefix() {
            if (shell("command -v wine >/dev/null 2>&1 && command -v x86_64-w64-mingw32-gcc >/dev/null 2>&1") != 0) {
                skip = "wine or x86_64-w64-mingw32-gcc is not installed: Windows executables are not run";
                return;
            }
            dir = zyl::test_support::make_temp_dir("zyl-wine");
            if (dir.empty()) {
                skip = "no scratch directory";
                return;
            }
            if (shell("bash " + std::string(ZYL_SOURCE_DIR) + "/tests/wine_prefix.sh '" + dir + "' >'" + dir +
                      "/prefix.log' 2>&1") != 0)
                skip = "no wine prefix: " + read_file(dir + "/prefix.log");
        }
        ~Prefix() {
            if (dir.empty()) return;
            // The server's folder below TMPDIR too, which outlived DIR.
            shell("bash " + std::string(ZYL_SOURCE_DIR) + "/tests/wine_prefix.sh --end '" + dir + "'");
            std::filesystem::remove_all(dir);
        }
    };

    static std::string env_of(const std::string& d) {
        return "WINEPREFIX='" + d + "/prefix' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d' ";
    }

    static Prefix& prefix() {
        static Prefix p;
        return p;
    }

    static const std::string& dir() { return prefix().dir; }
    static std::string env() { return env_of(dir()); }

    void SetUp() override {
        if (!prefix().skip.empty()) GTEST_SKIP() << prefix().skip;
    }
};

}  // namespace zyl::rt_test

// The doctor's pieces that its file cases can't reach: path forms, row
// texts, the probes and whether the `zyl` found on PATH is this toolchain.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "doctor/doctor.hpp"
#include "host/sys.hpp"
#include "temp_dir.hpp"

using namespace zyl;
using namespace zyl::doctor;

namespace {

// Checks the doctor's helpers on literal values and its probes on real files. Tests that touch the
// disk build a Dir, which makes a fresh temporary directory, puts executable shell scripts in it
// to play installed programs, and removes the whole tree when it goes out of scope. OS and
// ZYL_ROOT belong to the whole process, so a test that sets one clears it again before it ends.
struct Dir {
    std::string root;
    Dir() {
        root = zyl::test_support::make_temp_dir("zyl-doctor");
    }
    ~Dir() { std::filesystem::remove_all(root); }
    std::string script(const std::string& name, const std::string& body) const {
        std::string p = root + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        // The unnamed stream dies at the end of this statement, so the script is flushed and
        // closed before it is run; Linux refuses to execute a file still open for writing.
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        ::chmod(p.c_str(), 0755);
        return p;
    }
};

TEST(Doctor, Norm) {
    EXPECT_EQ(norm("C:\\zyl\\"), "C:/zyl");
    EXPECT_EQ(norm("tc///"), "tc");
    // A path of slashes alone keeps one, since trimming them all would turn the root into the
    // empty path.
    EXPECT_EQ(norm("/"), "/");
    EXPECT_EQ(norm("//"), "/");
    EXPECT_EQ(norm(""), "");
}

TEST(Doctor, PathLines) {
    ::unsetenv("OS");
    EXPECT_EQ(path_line("/opt/zyl"), "export PATH=\"/opt/zyl:$PATH\"");
    ::setenv("OS", "Windows_NT", 1);
    EXPECT_EQ(path_line("C:/zyl"), "$env:PATH = \"C:\\zyl;\" + $env:PATH");
    ::unsetenv("OS");
}

TEST(Doctor, RowTexts) {
    EXPECT_EQ(check_text({"git", "ok", "/usr/bin/git", "", false}), "ok    git: /usr/bin/git");
    // The fix is added only when there is one, and `required` shows in the JSON row but not here.
    EXPECT_EQ(check_text({"curl", "warn", "curl is not on PATH", "install curl", false}),
              "warn  curl: curl is not on PATH; fix: install curl");
    EXPECT_EQ(check_text({"cache", "fail", "can't write to /x", "set it", true}),
              "fail  cache: can't write to /x; fix: set it");
    EXPECT_EQ(check_json({"a\"b", "ok", "d\\", "", true}),
              "{\"name\":\"a\\\"b\",\"status\":\"ok\",\"detail\":\"d\\\\\",\"fix\":\"\",\"required\":true}");
    EXPECT_EQ(os_of("aarch64-macos"), "macos");
    EXPECT_EQ(os_of("x86_64-windows"), "windows");
    EXPECT_EQ(os_of("x86_64-linux"), "linux");
}

TEST(Doctor, Probes) {
    Dir d;
    std::ofstream(d.root + "/v") << "  0.1.0  \r\nnext\n";
    EXPECT_EQ(read_line(d.root + "/v"), "0.1.0");
    std::ofstream(d.root + "/empty") << "";
    EXPECT_EQ(read_line(d.root + "/empty"), "");
    // A missing file reads the same as an empty one.
    EXPECT_EQ(read_line(d.root + "/none"), "");
    EXPECT_TRUE(can_write(d.root + "/a/b/c"));
    EXPECT_FALSE(fs::exists(d.root + "/a/b/c/.doctor-probe"));
    EXPECT_FALSE(can_write(d.root + "/v/sub"));  // a file where a directory should be
}

TEST(Doctor, SameRoot) {
    Dir d;
    ::unsetenv("OS");
    // Found in the root itself: no need to ask it.
    EXPECT_TRUE(same_root(d.root + "/zyl", d.root));
    std::string other = d.root + "/other";
    // Answers only to exactly `doctor --print-root`, and adds two slashes, so the match needs the
    // answer normalised.
    std::string names = d.script("a/zyl", "[ \"$1 $2\" = \"doctor --print-root\" ] && echo '" + other + "//' && exit 0\nexit 3");
    EXPECT_TRUE(same_root(names, other));
    EXPECT_FALSE(same_root(names, d.root));
    // The right root with a failing exit status is still refused.
    std::string fails = d.script("b/zyl", "echo " + other + "\nexit 1");
    EXPECT_FALSE(same_root(fails, other));
    // What the found program inherits doesn't speak for it.
    ::setenv("ZYL_ROOT", other.c_str(), 1);
    std::string echoes = d.script("c/zyl", "echo \"$ZYL_ROOT\"");
    EXPECT_FALSE(same_root(echoes, other));
    ::unsetenv("ZYL_ROOT");
    EXPECT_FALSE(same_root(d.root + "/missing/zyl", other));
    // One that takes too long is not this toolchain either.
    std::string slow = d.script("s/zyl", "echo " + other + "\nexec sleep 5");
    // The root is printed at once, but the script outlives the 200 ms limit.
    EXPECT_FALSE(same_root(slow, other, 200));
    std::string quick = d.script("q/zyl", "echo " + other);
    EXPECT_TRUE(same_root(quick, other));
    ::setenv("OS", "Windows_NT", 1);
    EXPECT_FALSE(same_root(names, other));
    ::unsetenv("OS");
}

}  // namespace

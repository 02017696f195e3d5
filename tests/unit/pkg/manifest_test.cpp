// The manifest's words and its language version line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pkg/pkg.hpp"
#include "temp_dir.hpp"

using namespace zyl;

namespace {

// Checks how a manifest line is split into words, which texts count as a version, and which
// version a manifest or its directory yields. The last test rewrites a manifest in a child process
// that has too little room for the file. Tests that touch the disk each make their own directory
// and remove it at the end.
TEST(Manifest, Words) {
    // Columns count from 1 and a quoted word starts at its quote: two blanks put `dep` at 3, and
    // the quote stands at 8. A closing quote ends the word, so `c` is a word of its own.
    auto ws = pkg::words("  dep  \"a b\"c # rest", 3);
    ASSERT_EQ(ws.size(), 3u);
    EXPECT_EQ(ws[0].text, "dep");
    EXPECT_EQ(ws[0].col, 3);
    EXPECT_EQ(ws[1].text, "a b");
    EXPECT_EQ(ws[1].col, 8);
    EXPECT_EQ(ws[2].text, "c");
    // A `#` inside a word starts no comment, and an empty pair of quotes still counts as a word.
    EXPECT_EQ(pkg::words("a#b \"\"", 1).size(), 2u);
    EXPECT_EQ(pkg::words("x \"open", 1).size(), 1u);
    // Columns count characters, not bytes: the accented letter takes two bytes in UTF-8, yet `x`
    // is at 3.
    EXPECT_EQ(pkg::words("\u00e9 x", 1)[1].col, 3);
}

TEST(Manifest, VersionTexts) {
    for (const char* ok : {"0.2", "00.02", "1.10"}) EXPECT_TRUE(pkg::version_parts(ok)) << ok;
    // Exactly two runs of digits are wanted, and a number too large for 64 bits is refused, not
    // wrapped.
    for (const char* bad : {"1", "1.2.3", "1.", "+1.2", "1.x", "99999999999999999999.1"})
        EXPECT_FALSE(pkg::version_parts(bad)) << bad;
}

TEST(Manifest, VersionLine) {
    struct Case {
        const char* text;
        std::optional<std::string> want;
    };
    // The first well-formed `zyl` line wins, wherever it stands; malformed ones are passed over.
    // The text comes back as written, so `0.02` keeps its zero.
    for (auto c : std::vector<Case>{{"package app\nzyl 0.02\n", "0.02"},
                                    {"zyl 0.3\npackage app\n", "0.3"},
                                    {"package app\nzyl 0.2.1\nzyl 0.1\n", "0.1"},
                                    {"zyl\nzyl 0.1 extra\nzyl 0.2\n", "0.2"},
                                    {"zyl 0.1\nzyl 0.2\n", "0.1"},
                                    {"# zyl 0.1\n  zyl \"0.1\"\r\n", "0.1"},
                                    {"", std::nullopt},
                                    {"package app\n", std::nullopt}})
        EXPECT_EQ(pkg::version_of(c.text), c.want) << c.text;
}

TEST(Manifest, DirectoryVersion) {
    std::string dir = zyl::test_support::make_temp_dir("zyl-pkg");
    EXPECT_EQ(pkg::manifest_version(dir), pkg::lang_version());
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // next call reads it.
    std::ofstream(dir + "/zyl.pkg") << "package app\nzyl 0.1\n";
    EXPECT_EQ(pkg::manifest_version(dir), "0.1");
    std::ofstream(dir + "/zyl.pkg") << "package app\nzyl nine\n";
    EXPECT_EQ(pkg::manifest_version(dir), "0.2");
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A migration whose write fails past a file-size limit leaves the manifest
// as it was, whether the limit's signal kills the writer or is ignored.
TEST(Manifest, AFailedMigrationLeavesTheManifestWhole) {
    for (bool killed : {true, false}) {
        std::string dir = zyl::test_support::make_temp_dir("zyl-migrate");
        ASSERT_NE(dir, "");
        std::string before = "package app\nzyl 0.1\n";
        while (before.size() < 8113) before += "# note " + std::to_string(before.size()) + "\n";
        { std::ofstream(dir + "/zyl.pkg") << before; }
        // The size limit and signal setting must stay in a child, as lowering the hard limit could
        // not be undone by an ordinary process.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            // The manifest is at least 8113 bytes, so a full rewrite cannot fit in 2048.
            rlimit lim{2048, 2048};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            ::_exit(pkg::migrate_command(dir) == 0 ? 0 : 3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Exit code 3 means the command reported failure itself. When the signal may kill the
        // child, only the file is compared.
        if (!killed) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        }
        std::ifstream in(dir + "/zyl.pkg");
        std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(after, before) << (killed ? "killed" : "refused");
        std::filesystem::remove_all(dir);
    }
}

}  // namespace

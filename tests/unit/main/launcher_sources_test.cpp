// The compiler's check of the launcher's list of its sources: any write,
// mode change, addition, removal or rename since the build started is seen,
// and nothing else makes it build again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "fixture.hpp"
#include "host/sys.hpp"
#include "main/driver.hpp"

using namespace zyl;
using main_test::Tree;
using zyl::main::sources_changed;

namespace {

int64_t newest_ns(const std::string& p) {
    auto md = fs::metadata(p);
    return md ? std::max(md->modified_ns, md->changed_ns) : 0;
}

// Waits until the file system's clock has moved past `ns` (its stamps move
// in steps of a few milliseconds), so that a write from now on shows.
void past(const Tree& t, int64_t ns) {
    for (int i = 0; i < 5000 && newest_ns(t.put("probe", "x")) <= ns; ++i) ::usleep(1000);
}

// The list as the launcher writes it, with the build started at `start`.
std::string list_of(int64_t start, const std::vector<std::string>& paths) {
    std::string frac = std::to_string(start % 1000000000);
    std::string out = "zyl-sources 1\n" + std::to_string(start / 1000000000) + "." +
                      std::string(9 - frac.size(), '0') + frac + "\n";
    for (const std::string& p : paths) out += p + "\n";
    return out;
}

}  // namespace

TEST(LauncherSources, AnyChangeSinceTheBuildStartedIsSeen) {
    struct Case {
        const char* name;
        std::function<void(const Tree&)> change;
        bool changed;
    };
    std::vector<Case> cases{
        {"nothing", [](const Tree&) {}, false},
        {"a file of another folder", [](const Tree& t) { t.put("elsewhere/notes.txt", "n"); }, false},
        {"a source written with the same bytes", [](const Tree& t) { t.put("src/a.cpp", "int a;\n"); }, true},
        {"a source whose time was set back", [](const Tree& t) { ASSERT_TRUE(fs::set_modified(t.at("src/a.cpp"), 1000).ok()); }, true},
        {"a source whose mode changed", [](const Tree& t) { ASSERT_TRUE(fs::set_mode(t.at("src/a.cpp"), 0600).ok()); }, true},
        {"a file added to a folder", [](const Tree& t) { t.put("src/deep/new.hpp", "#pragma once\n"); }, true},
        {"a source removed", [](const Tree& t) { ASSERT_TRUE(fs::remove(t.at("src/a.cpp")).ok()); }, true},
        {"a source renamed", [](const Tree& t) { ASSERT_TRUE(fs::rename(t.at("src/a.cpp"), t.at("src/b.cpp")).ok()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        std::vector<std::string> paths{t.put("src/a.cpp", "int a;\n"), t.put("src/deep/b.hpp", "#pragma once\n"),
                                       t.at("src"), t.at("src/deep")};
        t.put("elsewhere/keep", "k");
        int64_t built = 0;
        for (const std::string& p : paths) built = std::max(built, newest_ns(p));
        past(t, built);
        // The build started after every source was last written.
        int64_t start = newest_ns(t.put("start", ""));
        std::string list = list_of(start, paths);
        EXPECT_FALSE(sources_changed(list));
        c.change(t);
        EXPECT_EQ(sources_changed(list), c.changed);
    }
}

TEST(LauncherSources, TheFoldersAloneSeeFilesAddedRemovedOrReplacedButNotWrittenInPlace) {
    struct Case {
        const char* name;
        std::function<void(const Tree&)> change;
        bool changed;
    };
    std::vector<Case> cases{
        {"nothing", [](const Tree&) {}, false},
        {"a source written in place", [](const Tree& t) { t.put("src/a.cpp", "int b;\n"); }, false},
        {"a file added to a folder", [](const Tree& t) { t.put("src/deep/new.hpp", "#pragma once\n"); }, true},
        {"a source removed", [](const Tree& t) { ASSERT_TRUE(fs::remove(t.at("src/a.cpp")).ok()); }, true},
        {"a source replaced by a rename",
         [](const Tree& t) { ASSERT_TRUE(fs::rename(t.put("src/deep/b.hpp.new", "//\n"), t.at("src/deep/b.hpp")).ok()); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        std::vector<std::string> paths{t.put("src/a.cpp", "int a;\n"), t.put("src/deep/b.hpp", "#pragma once\n"),
                                       t.at("src") + "/", t.at("src/deep") + "/"};
        int64_t built = 0;
        for (const std::string& p : paths) built = std::max(built, newest_ns(p));
        past(t, built);
        int64_t start = newest_ns(t.put("start", ""));
        std::string list = list_of(start, paths);
        EXPECT_FALSE(sources_changed(list, true));
        c.change(t);
        EXPECT_EQ(sources_changed(list, true), c.changed);
        // Every change is seen by the whole look.
        EXPECT_EQ(sources_changed(list), std::string(c.name) != "nothing");
    }
}

TEST(LauncherSources, AWriteInTheSameStepAsTheStartCountsAndABadListIsStale) {
    Tree t;
    std::string src = t.put("a.cpp", "int a;\n");
    // The stamps can't tell this source from one written just after the
    // build started, so it counts as changed.
    EXPECT_TRUE(sources_changed(list_of(newest_ns(src), {src})));
    EXPECT_FALSE(sources_changed(list_of(newest_ns(src) + 1, {src})));
    for (const char* bad : {"", "zyl-sources 1\n", "zyl-sources 2\n1.5\n", "zyl-sources 1\nsoon\n", "zyl-sources 1\n-1.0\n"})
        EXPECT_TRUE(sources_changed(bad)) << bad;
}

TEST(LauncherSources, ALongListIsLookedAtToEveryEntry) {
    // Long enough for the looks to be shared out between threads: a change
    // at any place of the list is seen, wherever the shares split it.
    Tree t;
    std::vector<std::string> paths;
    for (int i = 0; i < 700; ++i) paths.push_back(t.put("src/f" + std::to_string(i) + ".cpp", "int f;\n"));
    int64_t built = 0;
    for (const std::string& p : paths) built = std::max(built, newest_ns(p));
    past(t, built);
    int64_t start = newest_ns(t.put("start", ""));
    EXPECT_FALSE(sources_changed(list_of(start, paths)));
    for (size_t i : {0, 1, 2, 3, 350, 698, 699}) {
        SCOPED_TRACE(i);
        std::vector<std::string> one_gone = paths;
        one_gone[i] = t.at("src/gone.cpp");
        EXPECT_TRUE(sources_changed(list_of(start, one_gone)));
    }
}

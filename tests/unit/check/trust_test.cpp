// What a program read from JSON may not claim, and the capability lists.
#include <gtest/gtest.h>

#include <functional>

#include "ast/lines.hpp"
#include "check/effects/caps.hpp"
#include "check/effects/trust.hpp"

using namespace zyl;

namespace {

// The baseline that `untrusted` accepts: functions 0 and 1, no traits, impls or structs, and one
// file whose lines start at base 0. Index 2 is therefore the first function index out of range,
// and impl 0 is already out of range. Adding anything here shifts the counts quoted in the
// expected messages.
ast::Program two_fns() {
    ast::Program p;
    p.fns.resize(2);
    p.fns[0].name = "main";
    p.fns[0].pos = {1, 4};
    p.fns[1].name = "f";
    p.fns[1].pos = {3, 4};
    p.files.push_back(ast::SourceFile{"a.zyl", "", 0});
    return p;
}

TEST(Trust, ProgramsFromJson) {
    struct Case {
        const char* what;
        std::function<void(ast::Program&)> spoil;
        // Empty when the program is accepted, otherwise the whole message, compared word for word.
        std::optional<std::string> want;
    };
    // Each case breaks one rule, so its message can come from nothing else. Line numbers carry the
    // file: a second file has to start at 1048576, since base 0 would give it the first file's
    // lines. The prelude's lines start at 1073741824, so its base plus 3 is the 1073741827
    // reported. An `unsafe_allowed` list that is set but empty is refused too: being set is what
    // counts.
    const std::vector<Case> cases{
        {"as parsed", [](ast::Program&) {}, std::nullopt},
        {"a trait method past the functions", [](ast::Program& p) { p.traits.push_back({"T", {1, 7}, {}, {2}, {}, {}}); },
         "trait 0 names function 2, but the program has 2"},
        {"a negative impl method",
         [](ast::Program& p) {
             // The baseline has no impls, so one must exist before `impls[0]` is written.
             p.impls.emplace_back();
             p.impls[0].methods = {-1};
         },
         "impl 0 names function -1, but the program has 2"},
        {"an inherited function past the list", [](ast::Program& p) { p.fns[1].inherits = 9; },
         "function 1 names function 9, but the program has 2"},
        {"a function inside a missing impl", [](ast::Program& p) { p.fns[0].within.v = ast::Within::InImpl{0}; },
         "function 0 names impl 0, but the program has 0"},
        {"generated code in a missing file", [](ast::Program& p) { p.generated.push_back({3, {1, 1}, "P.ToJson", "g"}); },
         "generated code 0 names file 3, but the program has 1"},
        {"a file at another file's lines", [](ast::Program& p) { p.files.push_back(ast::SourceFile{"b.zyl", "", 0}); },
         "file 1 has the line base 0 instead of 1048576"},
        {"a function in the prelude's lines", [](ast::Program& p) { p.fns[1].pos.line = ast::PRELUDE_BASE + 3; },
         "function 1 lies in the prelude's lines, 1073741827"},
        {"a struct at a negative line", [](ast::Program& p) { p.structs.push_back({"S", {-1, 1}, {}, false, false, false, {}, {}, {}}); },
         "struct 0 has a negative position"},
        {"the driver permission", [](ast::Program& p) { p.driver_allowed.push_back(""); },
         "the program grants itself the driver permission"},
        {"unsafe permissions", [](ast::Program& p) { p.unsafe_allowed = std::vector<std::string>{}; },
         "the program grants itself `unsafe` permissions"},
        {"a package grant", [](ast::Program& p) { p.grants.push_back({"net_pkg", {"net"}, {}, {1, 1}, false}); },
         "the program grants itself the capabilities of package `net_pkg`"},
    };
    for (const auto& c : cases) {
        // A fresh program for each case, or the damage of earlier cases would pile up and an
        // earlier fault could be reported instead.
        ast::Program p = two_fns();
        c.spoil(p);
        EXPECT_EQ(check::untrusted(p), c.want) << c.what;
    }
}

TEST(Caps, DenyAndAllowLists) {
    using V = std::vector<std::string>;
    // Spaces are trimmed, the repeated `net` is kept once, and the result is sorted.
    EXPECT_EQ(check::parse_deny(" net , fs,net").caps, (V{"fs", "net"}));
    EXPECT_EQ(check::parse_deny("all").caps, (V{"app", "clock", "env", "fs", "net", "net.serve", "proc", "random", "ui"}));
    EXPECT_NE(check::parse_deny("io").error.find("(eff.cap.3)"), std::string::npos);
    EXPECT_NE(check::parse_deny("fs,").error.find("`` is not a capability"), std::string::npos);
    // An error leaves no capabilities, not even the valid `fs` read before the empty entry.
    EXPECT_TRUE(check::parse_deny("fs,").caps.empty());
    // fs.read covers fs, net.serve covers net; unsafe leaves unsafe and hw allowed.
    EXPECT_EQ(check::parse_allow(",fs.read,net.serve,unsafe").caps, (V{"app", "clock", "env", "proc", "random", "ui"}));
    // `parse_allow` answers with what stays denied, so `none` gives the full list: the nine that
    // `all` denies above, and `hw` and `unsafe`.
    EXPECT_EQ(check::parse_allow(",none").caps,
              (V{"app", "clock", "env", "fs", "hw", "net", "net.serve", "proc", "random", "ui", "unsafe"}));
    EXPECT_EQ(check::parse_allow(",fs=/tmp").error, "");
    EXPECT_NE(check::parse_allow(",clock=1").error.find("has no scopes"), std::string::npos);
}

// The policy that `--policy-out` writes: grant entries with their
// file-system scopes rooted at the manifest's directory.
TEST(Caps, PolicyText) {
    using V = std::vector<std::string>;
    // Only a relative file-system scope is joined to the directory; an absolute one, another
    // capability's scope and a bare name come back unchanged.
    EXPECT_EQ(check::grant_rooted("fs.read=./data", "/w/pkgs/a"), (V{"fs.read=/w/pkgs/a/data"}));
    EXPECT_EQ(check::grant_rooted("fs=.", "/w/pkgs/a"), (V{"fs=/w/pkgs/a"}));
    EXPECT_EQ(check::grant_rooted("fs=/abs", "/w"), (V{"fs=/abs"}));
    EXPECT_EQ(check::grant_rooted("net=x", "/w"), (V{"net=x"}));
    EXPECT_EQ(check::grant_rooted("clock", "/w"), (V{"clock"}));
    V tmp = check::grant_rooted("fs.write=@tmp", "/w");
    // `@tmp` becomes one entry per directory and may give more than two; stopping here keeps the
    // indexing below in range.
    ASSERT_GE(tmp.size(), 2u);
    EXPECT_EQ(tmp[0], "fs.write=/tmp");
    EXPECT_EQ(tmp[1], "fs.write=/var/tmp");

    ast::Program p;
    p.files = {ast::SourceFile{"zyl.pkg", "", 0}, ast::SourceFile{"pkgs/a/zyl.pkg", "a", ast::FILE_LINES}};
    p.grants = {ast::Grant{"", {"fs"}, {"fs.read=./data", "net"}, ast::Pos{1, 1}, true},
                ast::Grant{"a", {"fs"}, {"fs=.", "net"}, ast::Pos{ast::FILE_LINES + 1, 1}, false}};
    // `./data` is rooted at `/w` and `.` at `/w/pkgs/a`, each from its own manifest's directory.
    // The entries come out sorted, with the `net` of both grants written once.
    EXPECT_EQ(check::grant_abs(p, "/w"), "fs.read=/w/data,fs=/w/pkgs/a,manifest=zyl.pkg,net");
    // Without a package that declares its own capabilities, or without a
    // scoped entry, there is no policy.
    p.grants[0].own = false;
    EXPECT_EQ(check::grant_abs(p, "/w"), "");
    // Restored so that the lack of scoped entries is the only reason left for an empty policy.
    p.grants[0].own = true;
    p.grants[0].entries = {"net"};
    p.grants[1].entries = {"net"};
    EXPECT_EQ(check::grant_abs(p, "/w"), "");
}

}  // namespace

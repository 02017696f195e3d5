// The manifest reader: what a manifest gives and every problem it reports.
#include <gtest/gtest.h>

#include "pkg/pkg.hpp"

using namespace zyl;

namespace {

// Parses small manifests and compares both the problems reported and the values read. Problems are
// reduced to this record, so rule, position and message text are checked while a diagnostic's
// other fields are not. The first test is a table of texts with their expected problems; the
// second reads a full manifest and two that lack a `package` line.
struct Seen {
    std::string rule;
    int line, col;
    std::string message;
};

// Keeps the order of the diagnostics, which makes that order part of what the tests compare.
std::vector<Seen> seen(const std::vector<syntax::Diag>& ds) {
    std::vector<Seen> out;
    for (const auto& d : ds) out.push_back({d.rule, d.pos.line, d.pos.col, d.message});
    return out;
}

// Comparing two vectors of `Seen` needs this operator, and it is found through the namespace of
// `Seen`, so the two have to stay together.
bool operator==(const Seen& a, const Seen& b) {
    return a.rule == b.rule && a.line == b.line && a.col == b.col && a.message == b.message;
}

// Lets a failed comparison print as `mod.pkg.2 1:1 ...` where the test library would otherwise
// show raw bytes.
std::ostream& operator<<(std::ostream& o, const Seen& s) {
    return o << s.rule << " " << s.line << ":" << s.col << " " << s.message;
}

}  // namespace

TEST(ManifestParse, Problems) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<Seen> diags;
    } cases[] = {
        {"empty", "# only a comment\n\n", {{"mod.pkg.2", 1, 1, "an `zyl.pkg` starts with `package NAME`"}}},
        {"version then package", "zyl 0.2\npackage app\n", {}},
        {"package then version", "package app\nzyl 0.2\n", {}},
        {"newer language", "package app\nzyl 0.3\n",
         {{"mod.pkg.11", 2, 5, "this package needs language version 0.3, and this compiler implements 0.2"}}},
        {"three-part version", "package app\nzyl 0.2.1\n", {{"mod.pkg.10", 2, 5, "`0.2.1` is not a language version"}}},
        {"one-word version line", "package app\nzyl\n", {{"mod.pkg.10", 2, 1, "`zyl` needs one version"}}},
        {"two version lines", "package app\nzyl 0.2\nzyl 0.2\n", {{"mod.pkg.10", 3, 1, "an `zyl.pkg` has one `zyl` line"}}},
        {"dep first", "dep util path ../util\n", {{"mod.pkg.2", 1, 1, "an `zyl.pkg` starts with `package NAME`"}}},
        {"scope on clock", "package app caps clock=1\n", {{"eff.allow.2", 1, 13, "`clock` takes no scope"}}},
        {"empty scope", "package app caps fs=\n", {{"eff.allow.2", 1, 13, "`fs=` has no scope after `=`"}}},
        {"no such capability", "package app caps disk\n", {{"eff.cap.2", 1, 13, "`disk` is not a capability"}}},
        {"key twice", "package app\ndep u path x path y\n", {{"mod.pkg.2", 2, 14, "`path` is given twice on this line"}}},
        {"rev and tag", "package app\ndep u git g rev 1 tag 2\n",
         {{"mod.pkg.6", 2, 7, "a `git` dependency needs exactly one of `rev` and `tag`"}}},
        {"rev on a path dep", "package app\ndep u path x rev 1\n",
         {{"mod.pkg.6", 2, 14, "`rev` pins a `git` dependency, not a `path` one"}}},
        {"dep twice", "package app\ndep u path x\ndep u path y\n", {{"mod.pkg.4", 3, 5, "`u` is declared twice"}}},
        {"dep std", "package app\ndep std path x\n", {{"mod.pkg.4", 2, 5, "`std` is the standard library, not a package name"}}},
        {"bad dep name", "package app\ndep Foo path x\n", {{"mod.pkg.2", 2, 5, "`Foo` is not a package name"}}},
        {"unclosed quote", "package app\ndep u path \"a b\n",
         {{"mod.pkg.2", 2, 12, "this quoted word has no closing `\"`"},
          {"mod.pkg.2", 2, 7, "`path` needs a value"},
          {"mod.pkg.3", 2, 5, "dependency `u` has no `path` or `git`"}}},
        {"path and git", "package app\ndep u path x git g\n",
         {{"mod.pkg.3", 2, 14, "a dependency has either `path` or `git`, not both"}}},
        {"unknown key", "package app unsafe maybe\ndep u path x colour red\n",
         {{"unsafe.block.3", 1, 13, "`unsafe maybe` is not an unsafe setting"},
          {"mod.pkg.2", 2, 14, "`colour` is not a key of a `dep` line"}}},
        {"unknown line", "package app\nbuild fast\n", {{"mod.pkg.2", 2, 1, "`build` is not a manifest line"}}},
        {"second package line", "package app\npackage other\n", {{"mod.pkg.2", 2, 1, "an `zyl.pkg` has one `package` line"}}},
    };
    for (const Case& c : cases) {
        auto [m, ds] = pkg::parse(c.text);
        // The whole list must match, so a row with an empty list also proves that the text raises
        // no problem.
        EXPECT_EQ(seen(ds), c.diags) << c.what;
    }
}

TEST(ManifestParse, WhatAManifestGives) {
    // The `zyl` line may come before `package`. The `#` after a blank starts a comment, while the
    // one in `x#y` belongs to the path.
    auto [m, ds] = pkg::parse(
        "zyl 0.2\n"
        "package app caps fs.read=/tmp,net.serve unsafe driver\n"
        "dep util path \"../my util\" caps all\n"
        "dep net git https://example.invalid/net.git tag v1.2 # pinned\n"
        "dep bare path x#y caps none\n");
    EXPECT_TRUE(ds.empty());
    EXPECT_EQ(m.package, "app");
    EXPECT_EQ(m.version, "0.2");
    // `caps` holds capability names without scopes: `fs.read=/tmp` counts as `fs`, and `net.serve`
    // adds both itself and `net`. `entries` keeps each item as it was written.
    EXPECT_EQ(m.caps, (std::vector<std::string>{"fs", "net", "net.serve"}));
    EXPECT_EQ(m.entries, (std::vector<std::string>{"fs.read=/tmp", "net.serve"}));
    EXPECT_TRUE(m.allow_unsafe && m.allow_driver);
    // This has to stop the test on a mismatch, since the lines below index the list.
    ASSERT_EQ(m.deps.size(), 3u);
    EXPECT_EQ(m.deps[0].path, "../my util");
    // `caps all` expands to the full list of nine names, so a new capability changes this count;
    // `caps none` gives an empty list.
    EXPECT_EQ(m.deps[0].caps.size(), 9u);
    // A git dependency fills `source` and leaves `path` unset. The source records which of `rev`
    // and `tag` was used next to its value.
    ASSERT_TRUE(m.deps[1].source);
    EXPECT_EQ(*m.deps[1].source, (pkg::Source{"https://example.invalid/net.git", "tag", "v1.2"}));
    EXPECT_FALSE(m.deps[1].path);
    EXPECT_EQ(m.deps[2].path, "x#y");
    EXPECT_TRUE(m.deps[2].caps.empty());

    // A missing `package` line still lets the dependency be read, and the name is then present but
    // empty. Its diagnostic is checked by the `dep first` row above.
    auto [d, dds] = pkg::parse("dep u path x\n");
    EXPECT_EQ(d.package, "");
    EXPECT_EQ(d.deps.size(), 1u);
    // With no lines at all the name is absent, which differs from the empty name above.
    auto [e, eds] = pkg::parse("");
    EXPECT_FALSE(e.package);
    EXPECT_FALSE(e.version);
}

// Unified differences, their bounds, and the files the format command walks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

#include "fmt/cli.hpp"
#include "host/text.hpp"

using namespace zyl;

namespace {

std::string numbered(int n, int changed = -1, const std::string& mark = "x") {
    std::string s;
    for (int k = 1; k <= n; ++k) s += "line " + std::to_string(k) + (k == changed ? mark : "") + "\n";
    return s;
}

std::vector<std::string> lines_of(const std::string& s) { return text::lines(s); }

// The old and the new lines as an edit script rebuilds them.
void expect_rebuilds(const std::vector<std::string>& a, const std::vector<std::string>& b,
                     const std::vector<fmt::Op>& ops) {
    std::vector<std::string> olds, news;
    for (const auto& o : ops) {
        // An index is read only on the side where the operation has a line: `i` for kept and
        // removed lines, `j` for kept and added ones. The unused index of an insertion or deletion
        // is therefore left unchecked.
        if (o.kind != '+') olds.push_back(a[size_t(o.i)]);
        if (o.kind != '-') news.push_back(b[size_t(o.j)]);
        if (o.kind == ' ') {
            // The two comparisons after the loop can't catch a false match: for a = {x} and b =
            // {y}, a single ' ' operation still rebuilds both sides. This check is what rejects
            // it.
            EXPECT_EQ(a[size_t(o.i)], b[size_t(o.j)]);
        }
    }
    EXPECT_EQ(olds, a);
    EXPECT_EQ(news, b);
}

std::filesystem::path scratch(const std::string& name) {
    // The random suffix keeps concurrent runs, and folders left by an aborted one, from sharing
    // files; the tests below count directory entries and would be upset by strays.
    auto d = std::filesystem::path(::testing::TempDir()) /
             (name + "_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(d);
    return d;
}

void put(const std::filesystem::path& p, const std::string& text = "x := 1\n") {
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the code under test opens it.
    std::ofstream(p) << text;
}

}  // namespace

TEST(Diff, NoDifferenceGivesNothing) {
    EXPECT_EQ(*fmt::diff("a.zyl", "", ""), "");
    EXPECT_EQ(*fmt::diff("a.zyl", "x\ny\n", "x\ny\n"), "");
    // Lines are compared without their endings, so a change from CRLF to LF alone is not reported.
    EXPECT_EQ(*fmt::diff("a.zyl", "x\r\ny\r\n", "x\ny\n"), "");
    // The line lists are equal here, yet the texts aren't. The result is a header with a note
    // instead of a hunk, so the caller still sees that something differs.
    EXPECT_EQ(*fmt::diff("a.zyl", "x\ny", "x\ny\n"),
              "--- a.zyl\n+++ a.zyl (formatted)\n\\ the files differ only in the final newline\n");
}

TEST(Diff, HunksTakeThreeLinesOfContext) {
    EXPECT_EQ(*fmt::diff("b.zyl", "a\nb\nc\n", "a\nB\nc\n"),
              "--- b.zyl\n+++ b.zyl (formatted)\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n");
    // One changed line in the middle of a long file: eight lines, seven on
    // each side, starting three lines before the change.
    std::string d = *fmt::diff("l.zyl", numbered(40, 20), numbered(40));
    EXPECT_NE(d.find("@@ -17,7 +17,7 @@\n line 17\n line 18\n line 19\n-line 20x\n+line 20\n line 21\n"), std::string::npos)
        << d;
    // Two file headers, one hunk header and eight body lines: six of context, one removed and one
    // added.
    EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), 2 + 1 + 8);
    // A lone removed line has its context on both sides.
    EXPECT_EQ(*fmt::diff("r.zyl", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\n6\n7\n8\n9\n"),
              "--- r.zyl\n+++ r.zyl (formatted)\n@@ -2,7 +2,6 @@\n 2\n 3\n 4\n-5\n 6\n 7\n 8\n");
}

TEST(Diff, NearbyChangesShareAHunk) {
    // `between` is the number of unchanged lines separating the two edits: for 8 the edits are at
    // 10 and 19, leaving 11 to 18. The two calls below pin the limit from both sides: eight such
    // lines still join the edits, nine split them.
    auto hunks = [](int between) {
        std::string a, b;
        for (int k = 0; k < 30; ++k) {
            bool changed = k == 10 || k == 11 + between;
            a += "l" + std::to_string(k) + "\n";
            b += "l" + std::to_string(k) + (changed ? "!" : "") + "\n";
        }
        std::string d = *fmt::diff("n.zyl", a, b);
        // Each hunk header holds four "@" and the generated lines hold none, so a quarter of the
        // count is the number of hunks.
        return std::count(d.begin(), d.end(), '@') / 4;
    };
    EXPECT_EQ(hunks(8), 1);
    EXPECT_EQ(hunks(9), 2);
}

TEST(Diff, LargeTextsWithFewChangesStayExact) {
    // Past the table's bound the fewest-edits walk takes over: spread
    // changes in a long text still give a script that rebuilds both sides.
    std::string a, b;
    for (int k = 0; k < 60000; ++k) {
        a += "row " + std::to_string(k % 97) + "\n";
        // An added line comes just before the row of the same `k`, and its text occurs nowhere in
        // `a`. The rows themselves repeat every 97 lines, so many equal lines compete as matches.
        if (k % 6000 == 3) b += "new " + std::to_string(k) + "\n";
        if (k % 7000 != 5) b += "row " + std::to_string(k % 97) + "\n";
    }
    auto la = lines_of(a), lb = lines_of(b);
    auto script = fmt::edit_script(la, lb);
    ASSERT_TRUE(script.ok());
    expect_rebuilds(la, lb, *script);
    int64_t changes = 0;
    for (const auto& o : *script) changes += o.kind != ' ';
    // Insertions fall at 3, 6003 up to 54003, which is ten; deletions at 5, 7005 up to 56005,
    // which is nine. No shorter script exists: the ten new lines match nothing, so at most 59991
    // of the 60000 old lines can be kept.
    EXPECT_EQ(changes, 10 + 9);
    auto d = fmt::diff("big.zyl", a, b);
    ASSERT_TRUE(d.ok());
    // Changes at lines 3 and 5, and 42003 and 42005, share their hunks.
    EXPECT_EQ(std::count(d->begin(), d->end(), '@') / 4, 17);
}

TEST(Diff, SmallScriptsAreMinimal) {
    struct Row {
        std::string a, b;
        // Removed plus added lines, that is both lengths minus twice the longest common
        // subsequence. "a b c" against "c b a" shares one word, so 3 + 3 - 2 = 4.
        int changes;
    };
    const std::vector<Row> rows = {
        {"a b c d", "a c d", 1}, {"a b", "b a", 2}, {"", "a b", 2}, {"a a a", "a a", 1}, {"x a y", "a", 2},
        {"a b c", "c b a", 4},
    };
    for (const auto& r : rows) {
        auto a = text::split(r.a, " "), b = text::split(r.b, " ");
        // The row with an empty `a` means no lines at all, not one empty line, which would add a
        // deletion to the expected two insertions. No row has an empty `b`, so that side needs no
        // such step.
        if (r.a.empty()) a.clear();
        auto script = fmt::edit_script(a, b);
        ASSERT_TRUE(script.ok());
        expect_rebuilds(a, b, *script);
        int changes = 0;
        for (const auto& o : *script) changes += o.kind != ' ';
        EXPECT_EQ(changes, r.changes) << r.a << " / " << r.b;
    }
}

TEST(Diff, TooManyChangesIsAnErrorNotACrash) {
    std::vector<std::string> a, b;
    // No line of `a` occurs in `b`, so a script would need 10000 changes, far over the limit of
    // 2000.
    for (int k = 0; k < 5000; ++k) {
        a.push_back("a" + std::to_string(k));
        b.push_back("b" + std::to_string(k));
    }
    auto script = fmt::edit_script(a, b);
    ASSERT_FALSE(script.ok());
    EXPECT_EQ(script.error(), "more than 2000 lines differ");
    // The failure has to come through diff as an error too, not as an empty or partial text.
    EXPECT_FALSE(fmt::diff("x.zyl", text::join(a, "\n"), text::join(b, "\n")).ok());
}

TEST(Collect, SkipsHiddenAndTargetFoldersBelowTheNamedOne) {
    // The root itself has a hidden name: a folder the user names is walked anyway, and the
    // skipping applies only beneath it.
    auto d = scratch(".walk");
    put(d / "a.zyl");
    put(d / "notes.txt");
    put(d / "sub" / "b.zyl");
    put(d / ".git" / "c.zyl");
    put(d / "target" / "d.zyl");
    put(d / "sub" / "target" / "e.zyl");
    // Only hidden folders are skipped; a hidden file with the right extension is collected.
    put(d / "sub" / ".hidden.zyl");
    std::vector<std::string> got;
    for (const auto& p : fmt::collect(d.string())) got.push_back(std::filesystem::path(p).lexically_relative(d).string());
    // The comparison includes the order, so the walk must return sorted paths: "." sorts before
    // "b" inside sub.
    EXPECT_EQ(got, (std::vector<std::string>{"a.zyl", "sub/.hidden.zyl", "sub/b.zyl"}));
    std::filesystem::remove_all(d);
}

TEST(Collect, NegativeTestsByTheirSiblingsAndFolders) {
    auto d = scratch("neg");
    put(d / "bad.zyl");
    put(d / "bad.err");
    put(d / "trap.zyl");
    put(d / "trap.trap");
    put(d / "good.zyl");
    put(d / "deep" / "expected.rules");
    put(d / "deep" / "one" / "two" / "x.zyl");
    put(d / "deep" / "one" / "two" / "three" / "y.zyl");
    EXPECT_TRUE(fmt::is_negative_test((d / "bad.zyl").string()));
    EXPECT_TRUE(fmt::is_negative_test((d / "trap.zyl").string()));
    EXPECT_FALSE(fmt::is_negative_test((d / "good.zyl").string()));
    // The marker file lies two folders above the one holding x.zyl and still counts. For y.zyl it
    // is three above, which is out of reach.
    EXPECT_TRUE(fmt::is_negative_test((d / "deep" / "one" / "two" / "x.zyl").string()));
    EXPECT_FALSE(fmt::is_negative_test((d / "deep" / "one" / "two" / "three" / "y.zyl").string()));
    std::filesystem::remove_all(d);
}

TEST(Command, WritesInPlaceKeepingTheModeAndLeavesBrokenFilesAlone) {
    auto d = scratch("write");
    put(d / "a.zyl", "fn main()\n    x :=   1+2\n");
    put(d / "bad.zyl", "fn main()\n    x := )\n");
    std::filesystem::permissions(d / "a.zyl", std::filesystem::perms(0640));
    EXPECT_EQ(fmt::command({(d / "a.zyl").string()}), 0);
    std::ifstream in(d / "a.zyl");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "fn main()\n    x := 1 + 2\n");
    EXPECT_EQ(std::filesystem::status(d / "a.zyl").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
    // Nothing is left beside it.
    int64_t entries = std::distance(std::filesystem::directory_iterator(d), std::filesystem::directory_iterator());
    // Just a.zyl and bad.zyl; a leftover temporary file would make it three.
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(fmt::command({"--check", (d / "a.zyl").string()}), 0);
    // A broken file named directly gives exit code 2, in contrast to the walk further down.
    EXPECT_EQ(fmt::command({(d / "bad.zyl").string()}), 2);
    std::ifstream bad(d / "bad.zyl");
    std::stringstream sb;
    sb << bad.rdbuf();
    EXPECT_EQ(sb.str(), "fn main()\n    x := )\n");
    // Found by a walk without --check, a broken file is skipped quietly.
    EXPECT_EQ(fmt::command({d.string()}), 0);
    std::filesystem::remove_all(d);
}

TEST(Command, AFailedWriteLeavesTheFileWhole) {
    auto d = scratch("locked");
    put(d / "a.zyl", "fn main()\n    x :=1\n");
    // A folder nothing can be created in: read-only, or for root immutable.
    std::filesystem::permissions(d, std::filesystem::perms(0555));
    std::string dir = d.string();
    // Permission bits don't stop root, so root needs the immutable flag. The `&&` keeps chattr
    // from running for other users.
    bool immutable = ::geteuid() == 0 && std::system(("chattr +i '" + dir + "' 2>/dev/null").c_str()) == 0;
    // The probe tests the effect instead of trusting the steps above. If it can't be created it
    // leaves nothing behind, so the entry count below stays at one.
    bool locked = !std::ofstream(d / "probe");
    if (!locked) {
        std::filesystem::permissions(d, std::filesystem::perms(0755));
        std::filesystem::remove_all(d);
        GTEST_SKIP() << "no way to make a folder unwritable here";
    }
    // a.zyl itself is still writable, as only the folder is locked; the failure comes from being
    // unable to create a file beside it.
    EXPECT_EQ(fmt::command({(d / "a.zyl").string()}), 2);
    std::ifstream in(d / "a.zyl");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "fn main()\n    x :=1\n");
    int64_t entries = std::distance(std::filesystem::directory_iterator(d), std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 1);
    // The flag has to go first: an immutable folder refuses both the mode change and the removal
    // that follow.
    if (immutable) (void)std::system(("chattr -i '" + dir + "'").c_str());
    std::filesystem::permissions(d, std::filesystem::perms(0755));
    std::filesystem::remove_all(d);
}

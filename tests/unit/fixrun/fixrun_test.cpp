// Fix rounds over synthetic diagnostics on fixture files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "fixrun/fixrun.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "temp_dir.hpp"

using namespace zyl;
using fixrun::Diag;
using fixrun::Diagnosis;

namespace {

// Drives the fix command in process: a run begins from command-line arguments, takes one diagnosis
// per round, may be reformatted, and is finished by a report and perhaps a write. The diagnoses
// are built by hand with the helpers below, so each test decides which fixes compete. The run
// object carries the text, the counters and the applied fixes from step to step, so a diagnosis
// must give positions in the text left by the step before. The earlier tests check the pieces
// beneath this: offsets, the choice among conflicting fixes, and the application of the chosen
// ones.
fix::Fix one(const std::string& title, std::vector<fix::Edit> edits, bool sure = true) {
    return fix::Fix{title, std::move(edits), sure};
}

// The end column is exclusive: `span(1, 1, 1, 2, "X")` replaces just the first character.
fix::Edit span(int64_t line, int64_t col, int64_t end_line, int64_t end_col, const std::string& t) {
    return fix::span({line, col}, {end_line, end_col}, t);
}

// Unless `warning` is set, the diagnostic is an error, which counts towards the remaining errors
// and the exit code when it is handed to `finish`.
Diag diag(const std::string& rule, ast::Pos pos, std::vector<fix::Fix> fixes, bool warning = false) {
    return Diag{rule, pos, warning, std::move(fixes)};
}

// The fixtures' folders, removed as the binary ends (each run left its
// folders behind in /tmp).
struct Scratch {
    std::string root;
    Scratch() {
        root = zyl::test_support::make_temp_dir("zyl-fixrun");
    }
    ~Scratch() { std::filesystem::remove_all(root); }
};

// A file in a fresh folder of its own.
std::string fixture(const std::string& name, const std::string& body) {
    // Created by the first call and destroyed at program exit, so files from all tests stay in
    // place until then, and a run that needs no fixture makes no folder.
    static Scratch scratch;
    // The counter gives each call its own folder, so fixtures with the same name, such as the
    // `f.zyl` made in a loop below, never overwrite each other.
    static int made = 0;
    std::string dir = scratch.root + "/" + std::to_string(made++);
    std::filesystem::create_directory(dir);
    std::string path = dir + "/" + name;
    // This has to be EXPECT: the ASSERT macros return without a value and so can't be used in a
    // function that returns a string.
    EXPECT_TRUE(fs::write_text(path, body).ok());
    return path;
}

std::string read(const std::string& path) {
    auto r = fs::read_text(path);
    // The marker makes a failed read show up as a mismatch in the caller's comparison.
    return r ? *r : "<unreadable>";
}

}  // namespace

TEST(FixRunOffsets, LineStartsAndOffsets) {
    EXPECT_EQ(fixrun::line_starts(text::chars("")), (std::vector<int64_t>{0}));
    EXPECT_EQ(fixrun::line_starts(text::chars("a\nb\n")), (std::vector<int64_t>{0, 2, 4}));
    struct Row {
        const char* text;
        ast::Pos pos;
        std::optional<int64_t> want;
    } rows[] = {
        {"", {1, 1}, 0},
        {"", {2, 1}, std::nullopt},
        {"ab", {1, 3}, 2},  // the very end of the text
        {"ab", {1, 4}, std::nullopt},
        {"ab\ncd", {1, 3}, 2},
        {"ab\ncd", {2, 3}, 5},
        {"ab\r\ncd", {1, 4}, 3},  // the carriage return belongs to its line
        // A column past its line's end is dropped, never carried onto the next line.
        {"ab\ncd", {1, 4}, std::nullopt},
        {"ab\ncd", {1, 5}, std::nullopt},
        {"ab\ncd", {2, 0}, std::nullopt},
        {"ab\ncd", {0, 1}, std::nullopt},
        {"\u00e9\u00e9\nx", {2, 2}, 4},  // offsets count characters
    };
    for (const Row& r : rows) {
        auto cs = text::chars(r.text);
        // The text's length is passed beside the line starts, because the starts alone don't tell
        // where the last line ends.
        EXPECT_EQ(fixrun::offset(fixrun::line_starts(cs), static_cast<int64_t>(cs.size()), r.pos), r.want)
            << r.text << " " << r.pos.line << ":" << r.pos.col;
    }
}

// Diagnostics are taken in the order given, and a fix is refused if one of its edits overlaps or
// touches an edit already taken. Spans 1:1 to 1:3 and 1:3 to 1:5 share offset 2, so the second has
// to wait. A refused fix reserves nothing: `d` may use the start of the line although the refused
// `b` covered it, and an edit outside the text leaves the place of its sibling free.
TEST(FixRunChoose, ConflictTest) {
    const std::string text = "abcdef\nghij\n";
    struct Row {
        const char* note;
        std::vector<Diag> diags;
        // Titles come in the order of the diagnostics, not by position in the text; `d` is listed
        // after `a` although it lies before it.
        std::vector<std::string> chosen;  // titles
    } rows[] = {
        {"apart", {diag("r", {1, 1}, {one("a", {span(1, 1, 1, 2, "X")})}), diag("r", {1, 4}, {one("b", {span(1, 4, 1, 5, "Y")})})},
         {"a", "b"}},
        {"touching spans conflict",
         {diag("r", {1, 1}, {one("a", {span(1, 1, 1, 3, "X")})}), diag("r", {1, 3}, {one("b", {span(1, 3, 1, 5, "Y")})})},
         {"a"}},
        {"overlap, first diagnostic wins",
         {diag("r", {1, 1}, {one("a", {span(1, 2, 1, 5, "X")})}), diag("r", {1, 1}, {one("b", {span(1, 1, 1, 3, "Y")})})},
         {"a"}},
        {"insertions at one offset",
         {diag("r", {1, 1}, {one("a", {fix::insert({1, 3}, "X")})}), diag("r", {1, 1}, {one("b", {fix::insert({1, 3}, "Y")})})},
         {"a"}},
        {"insertion inside a taken span",
         {diag("r", {1, 1}, {one("a", {span(1, 1, 1, 5, "X")})}), diag("r", {1, 1}, {one("b", {fix::insert({1, 3}, "Y")})})},
         {"a"}},
        {"a span over a taken one, and one touching a taken span's end, taken later out of order",
         {diag("r", {1, 1}, {one("a", {span(1, 5, 1, 6, "X")})}), diag("r", {1, 1}, {one("b", {span(1, 1, 2, 2, "Y")})}),
          diag("r", {1, 1}, {one("c", {span(1, 6, 1, 7, "Z")})}), diag("r", {1, 1}, {one("d", {span(1, 1, 1, 3, "W")})})},
         {"a", "d"}},
        {"a fix whose edits are apart takes each, so a later fix between them is free and one on either is not",
         {diag("r", {1, 1}, {one("a", {span(1, 1, 1, 2, "X"), span(2, 1, 2, 2, "Y")})}),
          diag("r", {1, 1}, {one("b", {span(1, 4, 1, 5, "Z")})}), diag("r", {1, 1}, {one("c", {span(2, 2, 2, 3, "W")})})},
         {"a", "b"}},
        {"edits of one fix are not tested against each other",
         {diag("r", {1, 1}, {one("a", {fix::insert({1, 3}, "X"), fix::insert({1, 3}, "Y"), span(1, 3, 1, 4, "")})})},
         {"a"}},
        {"only the first fix of a diagnostic",
         {diag("r", {1, 1}, {one("a", {span(1, 1, 1, 2, "X")}), one("b", {span(2, 1, 2, 2, "Y")})}),
          diag("r", {2, 1}, {one("c", {span(2, 1, 2, 2, "Z")})})},
         {"a", "c"}},
        {"a fix with an edit outside the text is refused whole",
         {diag("r", {1, 1}, {one("a", {span(1, 1, 1, 2, "X"), span(9, 1, 9, 1, "Y")})}),
          diag("r", {1, 1}, {one("b", {span(1, 1, 1, 2, "Z")})})},
         {"b"}},
        {"an edit past its line's end is refused",
         {diag("r", {1, 1}, {one("a", {fix::insert({1, 9}, "X")})})},
         {}},
        {"no fixes, and a fix without edits",
         {diag("r", {1, 1}, {}), diag("r", {1, 1}, {one("empty", {})})},
         {"empty"}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> titles;
        for (const auto& c : fixrun::choose(r.diags, text)) titles.push_back(c.title);
        EXPECT_EQ(titles, r.chosen) << r.note;
    }
}

// All offsets refer to the text before the round, so edits are applied from the right, where a
// change can't shift the places still to be edited. The fixes are listed out of text order, and
// the é checks that characters rather than bytes are counted.
TEST(FixRunApply, RightToLeft) {
    const std::string text = "\u00e9 = a + b\nsecond\n";
    std::vector<Diag> diags{
        diag("r", {1, 1}, {one("a", {span(1, 5, 1, 6, "x"), span(2, 1, 2, 7, "2nd")})}),
        diag("r", {1, 1}, {one("b", {span(1, 9, 1, 10, "yy")})}),
        diag("r", {1, 1}, {one("c", {fix::insert({1, 1}, "let "), fix::delete_({1, 2}, {1, 4})})}),
    };
    auto chosen = fixrun::choose(diags, text);
    // The three fixes must all be free of each other. The closest pair is the deletion that ends
    // at offset 3 and the replacement that starts at 4, one character apart.
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(fixrun::apply(text, chosen), "let \u00e9 x + yy\n2nd\n");

    // Two insertions at one offset within a fix come out in the fix's order.
    std::vector<Diag> same{diag("r", {1, 1}, {one("a", {fix::insert({1, 2}, "1"), fix::insert({1, 2}, "2")})})};
    EXPECT_EQ(fixrun::apply("ab", fixrun::choose(same, "ab")), "a12b");

    // A file of CR LF lines gets CR LF in the lines a fix adds, and no doubled CR.
    std::vector<Diag> lines{diag("r", {1, 1}, {one("a", {fix::insert({1, 2}, "\n b\r\n c\n")})})};
    EXPECT_EQ(fixrun::apply("ab\r\n", fixrun::choose(lines, "ab\r\n")), "a\r\n b\r\n c\r\nb\r\n");
    // In a file of plain line feeds the inserted text goes in as it stands, so the CR LF within it
    // stays.
    EXPECT_EQ(fixrun::apply("ab\n", fixrun::choose(lines, "ab\n")), "a\n b\r\n c\nb\n");
}

TEST(FixRunStep, FiltersAndLines) {
    std::string path = fixture("a.zyl", "x := 1\ny := 2\n");
    auto run = fixrun::begin({path});
    // -1 marks a run that may go on; a refused command line sets 2 instead.
    ASSERT_EQ(run.code, -1);
    // The first fix is never applied, although it is certain and listed first. It must be dropped
    // before the choice is made, since its span covers the `x` and would otherwise block the
    // rename.
    Diagnosis d{{
        diag("expr.bind.14", {1, 1}, {one("remove", {span(1, 1, 1, 7, "")})}),
        diag("style.1", {1, 1}, {one("rename x", {span(1, 1, 1, 2, "a")}, false)}, true),
        diag("type.2", {2, 6}, {one("write 3", {span(2, 6, 2, 7, "3")})}),
    }};
    // A copy taken before any step, so that both runs start from the same text and round count.
    fixrun::Run sure = run;
    sure.sure_only = true;
    EXPECT_TRUE(fixrun::step(sure, d));
    EXPECT_EQ(sure.text, "x := 1\ny := 3\n");
    // The rename is marked as not certain, so a run limited to certain fixes leaves it out and
    // records only the other rule.
    EXPECT_EQ(sure.rules, (std::vector<std::string>{"type.2"}));

    EXPECT_TRUE(fixrun::step(run, d));
    EXPECT_EQ(run.text, "a := 1\ny := 3\n");
    EXPECT_EQ(run.applied, 2);
    EXPECT_EQ(run.rounds, 1);
    // The offered fix says so; the certain one doesn't.
    EXPECT_EQ(fixrun::output(run), "fixed " + path + ":1:1: [style.1] rename x (offered: see that it keeps the meaning)\n"
                                   "fixed " + path + ":2:6: [type.2] write 3\n");
    // With nothing left but the filtered rule, the step reports that it did nothing, and the round
    // count stays at 1.
    EXPECT_FALSE(fixrun::step(run, Diagnosis{{diag("expr.bind.14", {1, 1}, {one("remove", {})})}}));
    EXPECT_EQ(run.rounds, 1);

    auto json = fixrun::begin({"--json", path});
    fixrun::step(json, d);
    // A fix without edits still counts as applied and uses up a round. The quotes in its rule and
    // title check the JSON escaping.
    fixrun::step(json, Diagnosis{{diag("t\"q", {2, 1}, {one("say \"hi\"", {})})}});
    EXPECT_EQ(fixrun::output(json),
              "{\"api\":1,\"applied\":{\"round\":1,\"rule\":\"style.1\",\"line\":1,\"col\":1,\"title\":\"rename x\",\"sure\":false}}\n"
              "{\"api\":1,\"applied\":{\"round\":1,\"rule\":\"type.2\",\"line\":2,\"col\":6,\"title\":\"write 3\",\"sure\":true}}\n"
              "{\"api\":1,\"applied\":{\"round\":2,\"rule\":\"t\\\"q\",\"line\":2,\"col\":1,\"title\":\"say \\\"hi\\\"\",\"sure\":true}}\n");
}

// The `+` stands at 2:12. The first fix replaces it up to column 13 and the second inserts at 13,
// so they touch and can't share a round. Applying the first moves everything after it one column
// right, which is why the second round names column 14.
TEST(FixRunRounds, TouchingFixesGoToSeparateRounds) {
    std::string path = fixture("m.zyl", "fn main()\n    print(a+b)\n");
    auto run = fixrun::begin({path});
    // Round 1: both fixes touch after the "+"; only the first is applied.
    Diagnosis r1{{
        diag("expr.op.1", {2, 11}, {one("space before", {span(2, 12, 2, 13, " +")})}),
        diag("expr.op.2", {2, 12}, {one("space after", {fix::insert({2, 13}, " ")})}),
    }};
    ASSERT_TRUE(fixrun::step(run, r1));
    EXPECT_EQ(run.text, "fn main()\n    print(a +b)\n");
    // Round 2: the waiting fix is found again at its new place.
    Diagnosis r2{{diag("expr.op.2", {2, 13}, {one("space after", {fix::insert({2, 14}, " ")})})}};
    ASSERT_TRUE(fixrun::step(run, r2));
    // An empty diagnosis ends the loop without adding a round, so the summary below still says 2.
    EXPECT_FALSE(fixrun::step(run, Diagnosis{}));
    fixrun::reformat(run);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The last diagnosis holds only a warning. Warnings don't count as remaining errors, so the
    // code is 0, while their text still goes to stderr.
    int64_t code = fixrun::finish(run, Diagnosis{{diag("late.1", {1, 1}, {}, true)}, "warning[late.1]: w\n"});
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    // Each line gives the diagnostic's position in the text of its own round: the second fix is
    // listed at 2:13, where round 2 found it, not at 2:12 as in the original.
    EXPECT_EQ(out, "fixed " + path + ":2:11: [expr.op.1] space before\nfixed " + path +
                       ":2:13: [expr.op.2] space after\napplied 2 fix(es) in 2 round(s); 0 error(s) remain\n");
    EXPECT_EQ(err, "warning[late.1]: w\n");
    EXPECT_EQ(read(path), "fn main()\n    print(a + b)\n");
}

TEST(FixRunFinish, SummariesAndWrites) {
    fixrun::Tools tools;
    // Formatting that changes nothing makes each fixture count as already formatted, which the
    // test checks below.
    tools.format = [](const std::string& s) { return fixrun::Formatted{0, s}; };
    tools.diff = [](const std::string& p, const std::string& a, const std::string& b) {
        return "--- " + p + "\n-" + a + "+" + b;
    };
    // One applied fix and one remaining error run through three modes. A dry run leaves the file
    // as it was and adds the diff, but with `--json` the diff is left out and the summary is an
    // object. The code is 1 each time because an error remains.
    struct Row {
        std::vector<std::string> flags;
        std::string want_out;
        int64_t want_code;
        std::string want_file;
    } rows[] = {
        {{}, "fixed P:1:1: [r.1] x to y\napplied 1 fix(es) in 1 round(s); 1 error(s) remain\n", 1, "y\n"},
        {{"--dry-run"}, "fixed P:1:1: [r.1] x to y\n--- P\n-x\n+y\nwould apply 1 fix(es) in 1 round(s); 1 error(s) remain\n", 1, "x\n"},
        {{"--dry-run", "--json"},
         "{\"api\":1,\"applied\":{\"round\":1,\"rule\":\"r.1\",\"line\":1,\"col\":1,\"title\":\"x to y\",\"sure\":true}}\n"
         "{\"api\":1,\"summary\":true,\"applied\":1,\"rounds\":1,\"dry_run\":true,\"clean\":false,\"errors\":1}\n",
         1, "x\n"},
    };
    for (const Row& r : rows) {
        // Each row needs a fresh file, since the run without `--dry-run` overwrites its own.
        std::string path = fixture("f.zyl", "x\n");
        std::vector<std::string> args = r.flags;
        args.push_back(path);
        auto run = fixrun::begin(args, tools);
        EXPECT_TRUE(run.was_formatted);
        fixrun::step(run, Diagnosis{{diag("r.1", {1, 1}, {one("x to y", {span(1, 1, 1, 2, "y")})})}});
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int64_t code = fixrun::finish(run, Diagnosis{{diag("e.1", {1, 1}, {})}, "error[e.1]: left\n"});
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "error[e.1]: left\n");
        // `P` stands for the path, which differs in each row. Every capital P is replaced, so the
        // expected texts can't use that letter for anything else.
        EXPECT_EQ(out, text::replace_all(r.want_out, "P", path)) << text::join(r.flags, " ");
        EXPECT_EQ(code, r.want_code);
        EXPECT_EQ(read(path), r.want_file);
    }
}

// Three endings: no fix at all, fixes that cancel each other, and a write that fails.
TEST(FixRunFinish, NothingAppliedOrBackToTheStart) {
    std::string path = fixture("n.zyl", "x\n");
    auto run = fixrun::begin({path});
    testing::internal::CaptureStdout();
    EXPECT_EQ(fixrun::finish(run, Diagnosis{}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "applied 0 fix(es) in 0 round(s); 0 error(s) remain\n");

    // Fixes that lead back to the text as read are counted but write nothing.
    auto back = fixrun::begin({"--dry-run", path});
    fixrun::step(back, Diagnosis{{diag("r", {1, 1}, {one("to y", {span(1, 1, 1, 2, "y")})})}});
    fixrun::step(back, Diagnosis{{diag("r", {1, 1}, {one("to x", {span(1, 1, 1, 2, "x")})})}});
    testing::internal::CaptureStdout();
    fixrun::finish(back, Diagnosis{});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "fixed " + path + ":1:1: [r] to y\nfixed " + path +
                                                          ":1:1: [r] to x\nwould apply 2 fix(es) in 2 round(s); 0 error(s) remain\n");

    auto lost = fixrun::begin({path});
    fixrun::step(lost, Diagnosis{{diag("r", {1, 1}, {one("to y", {span(1, 1, 1, 2, "y")})})}});
    // The path is changed after the file was read, to one below a folder that doesn't exist, so
    // reading succeeds and only the write fails.
    lost.path = path + ".missing/f.zyl";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(fixrun::finish(lost, Diagnosis{}), 2);
    // A failed write yields code 2 and no report on stdout, so fixes that never reached the file
    // are not announced as applied.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: can't write " + lost.path + ": fs.IoKind.NotFound\n");
}

// Exactly one file is accepted; none or two give the usage line. An unknown option is refused
// wherever it stands, and `--` counts as one rather than as the end of the options.
TEST(FixRunBegin, RefusedCommandLines) {
    std::string path = fixture("b.zyl", "x\n");
    struct Row {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{path, "--fast"}, "error: unknown option --fast for `zyl fix`\n"},
        {{"--", path}, "error: unknown option -- for `zyl fix`\n"},
        {{}, "usage: zyl fix FILE [--dry-run] [--json]\n"},
        {{path, path}, "usage: zyl fix FILE [--dry-run] [--json]\n"},
        {{"/nonexistent/zyl/x.zyl"}, "error: can't read /nonexistent/zyl/x.zyl: fs.IoKind.NotFound\n"},
    };
    for (const Row& r : rows) {
        // The capture must start first, because `begin` itself prints the refusal.
        testing::internal::CaptureStderr();
        auto run = fixrun::begin(r.args);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.err);
        EXPECT_EQ(run.code, 2);
    }
}

TEST(FixRunReformat, OnlyACanonicalFileIsFormattedAgain) {
    fixrun::Tools tools;
    tools.format = [](const std::string& s) {
        // One pass can leave a double space behind, as four spaces become two, so the replacement
        // repeats until none is left.
        std::string t = s;
        while (text::contains(t, "  ")) t = text::replace_all(t, "  ", " ");
        return fixrun::Formatted{0, t};
    };
    // Adds two spaces after the first character, a change that the formatter above would undo.
    Diagnosis d{{diag("r", {1, 1}, {one("widen", {fix::insert({1, 2}, "  ")})})}};
    auto canonical = fixrun::begin({fixture("c.zyl", "a b\n")}, tools);
    EXPECT_TRUE(canonical.was_formatted);
    fixrun::step(canonical, d);
    fixrun::reformat(canonical);
    // The step left three spaces between the letters, and formatting brings them back to one.
    EXPECT_EQ(canonical.text, "a b\n");

    auto loose = fixrun::begin({fixture("l.zyl", "a  b\n")}, tools);
    // Formatting would change this file as read, so it is not canonical. `reformat` then leaves it
    // alone, and the two spaces it had plus the two added make four.
    EXPECT_FALSE(loose.was_formatted);
    fixrun::step(loose, d);
    fixrun::reformat(loose);
    EXPECT_EQ(loose.text, "a    b\n");
}

// A line feed is added only where the text lacks one. The empty text prints nothing, and two line
// feeds at the end are both kept.
TEST(FixRunEmit, OneTrailingNewline) {
    testing::internal::CaptureStdout();
    fixrun::emit("", false);
    fixrun::emit("a\n", false);
    fixrun::emit("b", false);
    fixrun::emit("c\n\n", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nb\nc\n\n");
}

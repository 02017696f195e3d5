// The check command's pieces that no file case can show: repairs and
// certain fixes written into a scratch tree, the one-pass filter, the fix
// summary, and the statistics of the JSON-program check.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.hpp"
#include "host/sys.hpp"
#include "host/text.hpp"
#include "compile/program_check.hpp"
#include "fix/edit.hpp"
#include "main/cmd_check.hpp"
#include "report/one_pass.hpp"

using namespace zyl;
using main_test::Tree;

namespace {

const std::string STD = std::string(ZYL_SOURCE_DIR) + "/std";

const char* const IMMUTABLE = "fn main()\n    total := 0\n    total = 1\n    print(total)\n";
const char* const FIXED = "fn main()\n    mut total := 0\n    total = 1\n    print(total)\n";

std::string read(const std::string& path) { return *fs::read_text(path); }

// Nothing but the given names, so no temporary copy was left beside them.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CheckCommand, RepairWorksInMemoryOnFilesAndDirectories) {
    Tree t;
    std::string file = t.put("one/a.zyl", IMMUTABLE);
    main::Repaired r = main::repair(file, STD);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.rules, (std::vector<std::string>{"expr.bind.3"}));
    EXPECT_EQ(read(file), FIXED);
    EXPECT_EQ(names_in(t.at("one")), (std::vector<std::string>{"a.zyl"}));

    // A directory program: each of its files is repaired within the program.
    t.put("two/main.zyl", IMMUTABLE);
    t.put("two/util.zyl", "fn helper() int\n    n := 1\n    n = 2\n    n\n");
    r = main::repair(t.at("two"), STD);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.rules.size(), 2u);
    EXPECT_EQ(read(t.at("two/main.zyl")), FIXED);
    EXPECT_EQ(read(t.at("two/util.zyl")), "fn helper() int\n    mut n := 1\n    n = 2\n    n\n");
    EXPECT_EQ(names_in(t.at("two")), (std::vector<std::string>{"main.zyl", "util.zyl"}));

    // A clean file is left as it is.
    std::string clean = t.put("three/a.zyl", FIXED);
    r = main::repair(clean, STD);
    EXPECT_TRUE(r.rules.empty());
    EXPECT_EQ(read(clean), FIXED);
}

TEST(CheckCommand, DiagnoseNamesTheFileAndLoadFailures) {
    Tree t;
    std::string file = t.put("a.zyl", FIXED);
    // The text under diagnosis is the one given, not the one on disk.
    main::Diagnosed d = main::diagnose(file, file, IMMUTABLE, false, STD);
    ASSERT_TRUE(d.loaded);
    ASSERT_EQ(d.diagnosis.diags.size(), 1u);
    EXPECT_EQ(d.diagnosis.diags[0].pos, (ast::Pos{3, 5}));
    EXPECT_NE(d.diagnosis.report.find(file + ":3:5"), std::string::npos);
    EXPECT_EQ(names_in(t.at("")), (std::vector<std::string>{"a.zyl"}));

    d = main::diagnose(file, file, IMMUTABLE, false, t.at("no-std"));
    EXPECT_FALSE(d.loaded);
    EXPECT_EQ(d.diagnosis.report, "error: can't read the standard types");
}

TEST(CheckCommand, CertainFixesAreWrittenOnlyWhereTheyBelong) {
    Tree t;
    std::string file = t.put("a.zyl", IMMUTABLE);
    main::Found first = main::find_diags(file, STD, {}, {});
    ASSERT_TRUE(first.loaded);
    ASSERT_TRUE(main::has_sure_fix(first.diags));
    EXPECT_EQ(first.errors, 1);
    main::Certain c = main::certain_fixes(file, STD, {}, first, {});
    // The rounds work in memory; writing is the caller's.
    EXPECT_EQ(read(file), IMMUTABLE);
    ASSERT_EQ(c.runs.size(), 1u);
    EXPECT_EQ(c.runs.find(file)->text, FIXED);
    EXPECT_EQ(main::write_certain(c, file), 0);
    EXPECT_EQ(read(file), IMMUTABLE);
    EXPECT_EQ(main::write_certain(c, ""), 1);
    EXPECT_EQ(read(file), FIXED);
    EXPECT_EQ(names_in(t.at("")), (std::vector<std::string>{"a.zyl"}));

    // A warning, or a fix that is only suggested, is never written.
    report::Diag w = first.diags[0];
    w.warning = true;
    report::Diag unsure = first.diags[0];
    unsure.edits[0].sure = false;
    EXPECT_FALSE(main::has_sure_fix({w, unsure}));

    EXPECT_EQ(main::file_base_at(first.loaded->program.files, ast::Pos{ast::PRELUDE_BASE, 1}), -1);
    EXPECT_EQ(main::file_base_at(first.loaded->program.files, ast::Pos{3, 1}), 0);
}

TEST(CheckCommand, ACertainFixThatAddsErrorsIsLeftOut) {
    Tree t;
    std::string file = t.put("a.zyl", IMMUTABLE);
    main::Found first = main::find_diags(file, STD, {}, {});
    ASSERT_TRUE(first.loaded);
    // A certain fix that breaks the program: it prints two names that
    // nothing declares.
    report::Diag bad = first.diags[0];
    bad.rule = "test.bad.1";
    bad.edits = {fix::sure_fix("print two", {fix::replace(ast::Pos{4, 11}, "total", "a, b")})};
    first.diags.insert(first.diags.begin(), bad);

    main::Certain c = main::certain_fixes(file, STD, {}, first, {});
    // The good fix is kept, alone, and the bad one is named in a note.
    ASSERT_EQ(c.runs.size(), 1u);
    EXPECT_EQ(c.runs.find(file)->text, FIXED);
    EXPECT_EQ(c.runs.find(file)->rules, (std::vector<std::string>{"expr.bind.3"}));
    ASSERT_EQ(c.left_out.size(), 1u);
    EXPECT_NE(c.left_out[0].find("left out the certain fix `print two` [test.bad.1]"), std::string::npos)
        << c.left_out[0];

    // With only the bad fix, nothing is applied at all.
    first.diags.resize(1);
    c = main::certain_fixes(file, STD, {}, first, {});
    EXPECT_TRUE(c.runs.empty());
    EXPECT_EQ(c.left_out.size(), 1u);
    EXPECT_EQ(read(file), IMMUTABLE);
}

TEST(CheckCommand, OnePassKeepsWhatStandsClearOfBrokenCode) {
    Tree t;
    std::string file = t.put("a.zyl",
                             "fn broken()\n    x := (1 +\n\nfn fine()\n    n := 1\n    n = 2\n\nfn main()\n    fine()\n");
    auto loaded = load::load(file, STD);
    ASSERT_TRUE(loaded.ok());
    ASSERT_FALSE(loaded->diags.empty());
    std::vector<report::Diag> found = compile::found_diags(*loaded, {}, false, false);
    std::vector<std::string> rules;
    for (const auto& d : found) rules.push_back(d.rule + "@" + std::to_string(d.pos.line));
    // The syntax error first; the immutable `n` in another function is kept.
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found.back().rule, "expr.bind.3") << testing::PrintToString(rules);
    EXPECT_EQ(found.back().pos.line, 6);
    for (const auto& d : found) EXPECT_FALSE(d.pos.line == 2 && d.rule.rfind("expr.", 0) == 0);

    // A broken statement inside a function the parser kept costs only that
    // statement: the immutable `n` two lines below is still reported, and
    // so is nothing about `x`, which the broken statement binds.
    std::string stmt = t.put("b.zyl",
                             "fn work()\n    x := 1 2\n    n := 1\n    n = 2\n    print(x + \"s\")\n\nfn main()\n    work()\n");
    auto again = load::load(stmt, STD);
    ASSERT_TRUE(again.ok());
    std::vector<std::string> seen;
    for (const auto& d : compile::found_diags(*again, {}, false, false)) seen.push_back(d.rule + "@" + std::to_string(d.pos.line));
    EXPECT_EQ(seen, (std::vector<std::string>{"lex.stmt.1@2", "expr.bind.3@4"}));

    // A `use` that brings nothing in taints the segments that name what it
    // should have brought; the others keep their diagnostics.
    t.put("c/main.zyl",
                             "use nowhere.thing\n\nfn helper() int\n    thing.make()\n    k := 1\n    k = 2\n    k\n\nfn "
                             "main()\n    x := 1\n    x = 2\n");
    auto third = load::load(t.at("c"), STD);
    ASSERT_TRUE(third.ok());
    seen.clear();
    for (const auto& d : compile::found_diags(*third, {}, false, false)) seen.push_back(d.rule + "@" + std::to_string(d.pos.line));
    EXPECT_EQ(seen, (std::vector<std::string>{"mod.use.4@1", "expr.bind.3@11"}));

    // A broken diagnostic outside the program's files keeps nothing.
    report::Diag outside;
    outside.pos = {ast::PRELUDE_BASE + 1, 1};
    EXPECT_TRUE(report::one_pass(loaded->program, loaded->texts, loaded->syntax_count, found, {outside}).empty());
}

TEST(CheckCommand, FixSummaryCountsRepeats) {
    EXPECT_EQ(main::fix_summary({"a", "b", "a"}), "fixed 3: a x2, b");
    EXPECT_EQ(main::fix_summary({"expr.bind.3"}), "fixed 1: expr.bind.3");
}

TEST(CheckCommand, ProgramJsonStatistics) {
    Tree t;
    std::string path =
        t.put("p.json",
              "{\"fns\":[{\"attrs\":[],\"owner\":null,\"name\":\"main\",\"pos\":{\"line\":1,\"col\":4},\"doc\":null,"
              "\"generics\":[],\"receiver\":null,\"params\":[],\"ret\":null,\"body\":[{\"kind\":\"Break\",\"pos\":{"
              "\"line\":2,\"col\":5},\"target\":null}],\"within\":\"TopLevel\",\"contracts\":[],\"inherits\":null,"
              "\"unsafe_fn\":false,\"ext\":null}],\"structs\":[],\"enums\":[],\"traits\":[],\"impls\":[],\"consts\":[],"
              "\"uses\":[],\"public\":[],\"files\":[],\"grants\":[],\"unsafe_allowed\":null,\"driver_allowed\":[],"
              "\"generated\":[],\"asks\":[],\"else_ops\":[]}\n");
    testing::internal::CaptureStdout();
    main::check_dump(path, true);
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines = text::split(out, "\n");
    ASSERT_GE(lines.size(), 4u) << out;
    EXPECT_EQ(lines[0], "== " + path);
    EXPECT_NE(lines[1].find("\"rule\":\"expr.loop.5\""), std::string::npos);
    EXPECT_EQ(lines[2].rfind("rules ", 0), 0u);
    EXPECT_EQ(lines[3], "bodies 1 1");
}

}  // namespace

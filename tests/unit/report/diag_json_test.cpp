// The checker's diagnostic record, its JSON, and the two conversions into
// the reported form.
#include <gtest/gtest.h>

#include "ast/lines.hpp"
#include "check/diag.hpp"
#include "report/diag.hpp"

using namespace zyl;

namespace {
// Builds checker diagnostics, writes them as JSON, and converts checker and syntax diagnostics to
// the form that is reported. Positions use program-wide line numbers, and the JSON writer turns
// them into a file and a line within it. The same writer compares fixes with the source lines it
// is given and leaves out those that do not match. The JSON is compared as exact text, so key
// order and omitted keys matter.
ast::Pos P(int64_t l, int64_t c) { return ast::Pos{l, c}; }
constexpr int64_t B = ast::FILE_LINES;

std::vector<ast::SourceFile> two_files() { return {{"main.zyl", "", 0}, {"lib/geo.zyl", "geo", B}}; }
}  // namespace

// Each `with_` call returns a changed copy, so `a` and `b` both start from `d` and neither sees
// the other's additions.
TEST(CheckDiag, CopyAndExtendLeavesOriginal) {
    check::Diag d = check::Diag::new_("expr.name.1", P(3, 4), "unknown name `lenght`");
    EXPECT_FALSE(d.help);
    check::Diag a = d.with_note(P(1, 1), "declared here");
    // Fixes keep the order in which they were added, and only `with_sure_fix` marks its fix as
    // sure.
    check::Diag b = d.with_fix("t", {fix::insert(P(3, 4), "x")}).with_sure_fix("s", {});
    EXPECT_TRUE(d.notes.empty());
    EXPECT_TRUE(d.fixes.empty());
    EXPECT_EQ(a.notes.size(), 1u);
    EXPECT_TRUE(a.fixes.empty());
    ASSERT_EQ(b.fixes.size(), 2u);
    EXPECT_FALSE(b.fixes[0].sure);
    EXPECT_TRUE(b.fixes[1].sure);

    // One call fills in both the help text and an unsure fix. The edit is anchored on the old word
    // at the diagnostic's own position.
    check::Diag r = d.replace_fix("lenght", "length");
    EXPECT_EQ(r.help, std::optional<std::string>("did you mean `length`?"));
    ASSERT_EQ(r.fixes.size(), 1u);
    EXPECT_EQ(r.fixes[0].title, "replace `lenght` with `length`");
    EXPECT_FALSE(r.fixes[0].sure);
    EXPECT_EQ(r.fixes[0].edits[0].anchor, std::optional<std::string>("lenght"));
    EXPECT_EQ(r.fixes[0].edits[0].pos, P(3, 4));
}

TEST(CheckDiag, FixJson) {
    // The end column is exclusive: 2 to 4 covers the two characters `bc`. That text is passed
    // separately, one entry per edit, and appears as `expect`.
    fix::Fix f = fix::sure_fix("add \"x\"", {fix::span(P(1, 2), P(1, 4), "a\tb")});
    EXPECT_EQ(check::fix_json(f, {"bc"}),
              "{\"title\":\"add \\\"x\\\"\",\"certain\":true,\"edits\":[{\"line\":1,\"col\":2,\"end_line\":1,"
              "\"end_col\":4,\"text\":\"a\\tb\",\"expect\":\"bc\"}]}");
    // A fix that is not sure has no `certain` key at all, while an empty edit list is still
    // written.
    EXPECT_EQ(check::fix_json(fix::Fix{"t", {}, false}, {}), "{\"title\":\"t\",\"edits\":[]}");
}

TEST(CheckDiag, ToJsonPlacesInFileAndSettles) {
    OrderedMap<std::string, fix::Lines> lines;
    // Four blanks and `n = ` put `lenght` at column 9; its six letters end before column 15, the
    // `end_col` expected below.
    lines.set("lib/geo.zyl", fix::split_lines("fn area()\n    n = lenght\n"));
    check::Diag d = check::Diag::new_("expr.name.1", P(B + 2, 9), "unknown name").replace_fix("lenght", "length");
    // The word `nowhere` is not on that line, so this fix is dropped alone and the one before it
    // stays.
    d.fixes.push_back(fix::Fix{"never", {fix::replace(P(B + 2, 1), "nowhere", "x")}, false});
    EXPECT_EQ(d.to_json(two_files(), lines),
              "{\"severity\":\"error\",\"rule\":\"expr.name.1\",\"file\":\"lib/geo.zyl\",\"line\":2,\"col\":9,"
              "\"message\":\"unknown name\",\"help\":\"did you mean `length`?\",\"fixes\":[{\"title\":\"replace "
              "`lenght` with `length`\",\"edits\":[{\"line\":2,\"col\":9,\"end_line\":2,\"end_col\":15,\"text\":"
              "\"length\",\"expect\":\"lenght\"}]}]}");
}

TEST(CheckDiag, ToJsonEdgeCases) {
    OrderedMap<std::string, fix::Lines> lines;
    lines.set("main.zyl", fix::split_lines("x"));
    // Empty help is present; a fix that fails to settle leaves no "fixes".
    check::Diag w = check::Diag::new_("mod.unit.1", P(1, 1), "m").with_help("");
    // Only the severity word depends on this flag; the object has the same keys for an error.
    w.warning = true;
    w = w.with_fix("t", {fix::replace(P(1, 1), "zz", "y")});
    EXPECT_EQ(w.to_json(two_files(), lines),
              "{\"severity\":\"warning\",\"rule\":\"mod.unit.1\",\"file\":\"main.zyl\",\"line\":1,\"col\":1,"
              "\"message\":\"m\",\"help\":\"\"}");
    // Prelude: empty file name, program-wide line, no fixes without lines under "".
    check::Diag p =
        check::Diag::new_("r.1", P(ast::PRELUDE_BASE + 5, 2), "m").with_fix("t", {fix::insert(P(1, 1), "a")});
    // The line is written unshifted: 1073741829 is `PRELUDE_BASE`, here 1073741824, plus 5.
    EXPECT_EQ(p.to_json(two_files(), lines),
              "{\"severity\":\"error\",\"rule\":\"r.1\",\"file\":\"\",\"line\":1073741829,\"col\":2,\"message\":\"m\"}");
    // No files at all.
    EXPECT_EQ(check::Diag::new_("r.1", P(4, 2), "m").to_json({}, lines),
              "{\"severity\":\"error\",\"rule\":\"r.1\",\"file\":\"\",\"line\":4,\"col\":2,\"message\":\"m\"}");
}

// Titles and edits are carried over separately. A title without edits is listed but makes no fix,
// and edits make one fix even when the title is empty. The rule alone does not decide whether a
// fix is sure: two rows share `lex.str.1` and differ.
TEST(Convert, FromSyntaxDiag) {
    struct C {
        const char* name;
        syntax::Diag d;
        std::vector<std::string> titles;
        size_t fixes;
        bool sure;
    } cases[] = {
        {"fixed without edits", {"expr.bind.1", P(1, 1), "m", true, "", "write it", {}}, {"write it"}, 0, false},
        {"fixed, empty title, no edits", {"expr.bind.1", P(1, 1), "m", true, "", "", {}}, {}, 0, false},
        {"edits, not fixed", {"lex.str.1", P(1, 1), "m", false, "", "", {fix::insert(P(1, 1), "x")}}, {}, 1, false},
        {"sure rule", {"mod.use.4", P(1, 1), "m", true, "h", "", {fix::insert(P(1, 1), "x")}}, {}, 1, true},
        {"sure title", {"lex.str.1", P(1, 1), "m", true, "", "remove the backslash", {fix::insert(P(1, 1), "")}},
         {"remove the backslash"}, 1, true},
    };
    for (const C& c : cases) {
        report::Diag l = report::from_syntax_diag(c.d);
        EXPECT_EQ(l.fix_titles, c.titles) << c.name;
        ASSERT_EQ(l.edits.size(), c.fixes) << c.name;
        // Rows without edits have no first element to look at.
        if (c.fixes) {
            EXPECT_EQ(l.edits[0].sure, c.sure) << c.name;
            EXPECT_EQ(l.edits[0].title, c.d.fix) << c.name;
        }
        EXPECT_FALSE(l.warning);
        EXPECT_TRUE(l.notes.empty());
        // Empty help in a syntax diagnostic means none, unlike `with_help("")` on a checker
        // diagnostic, which stays present.
        EXPECT_EQ(l.help.has_value(), !c.d.help.empty()) << c.name;
    }
}

TEST(Convert, FromCheckDiag) {
    // Both fixes have no edits, yet each gives a title and an entry in `edits`; a syntax
    // diagnostic without edits gives no such entry.
    check::Diag d = check::Diag::new_("r.1", P(B + 1, 2), "m").with_note(P(3, 3), "n").with_fix("a", {}).with_sure_fix("b", {});
    d.warning = true;
    report::Diag l = report::from_check_diag(d);
    // The position stays program-wide here, `B + 1`; no file list is passed to the conversion.
    EXPECT_EQ(l.pos, d.pos);
    EXPECT_TRUE(l.warning);
    EXPECT_EQ(l.fix_titles, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(l.edits.size(), 2u);
    EXPECT_TRUE(l.edits[1].sure);
    EXPECT_EQ(l.notes.size(), 1u);
}

// What happens to the diagnostics after the analyses: the move out of
// derive-generated code onto its `impl`, and the two cascade filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/core/final.hpp"

using namespace zyl;

namespace {

// Every diagnostic made here sits in column 3, which the note position and the `4:3` in the note
// text below rely on.
check::Diag diag(const std::string& rule, int64_t line, const std::string& message, bool warning = false) {
    check::Diag d = check::Diag::new_(rule, ast::Pos{line, 3}, message);
    d.warning = warning;
    return d;
}

std::vector<std::string> rules_of(const std::vector<check::Diag>& ds) {
    std::vector<std::string> out;
    for (const auto& d : ds) out.push_back(d.rule);
    return out;
}

// A program of one user file and one generated file, the code of `gen`.
check::Checker with_generated(const std::string& gen) {
    ast::Program p;
    p.files = {ast::SourceFile{"a.zyl", "", 0}, ast::SourceFile{"gen:impl:P.ToJson", "", ast::FILE_LINES}};
    // This record ties the generated file to its `impl` at 7:1, the place where remapped
    // diagnostics must land.
    p.generated = {ast::Generated{1, ast::Pos{7, 1}, "P.ToJson", gen}};
    return check::new_checker(p, false);
}

const int64_t GEN = ast::FILE_LINES;

TEST(Final, GeneratedCodeReportsAtItsImpl) {
    check::Checker c = with_generated("derive_to_json");
    // Two diagnostics hit the same generated line. The missing `to_json` becomes the
    // `json.derive.1` report and the type mismatch beside it disappears, so four go in and three
    // come out.
    c.diags = {diag("expr.name.1", GEN + 4, "`Blob` has no method `to_json`"),
               diag("expr.call.2", GEN + 4, "expected `int`, found `str`"), diag("expr.if.2", 2, "in the user's file"),
               // Its base line is the user's file, not the generated one.
               diag("expr.if.2", GEN, "last line of the user's file range")};
    remap_generated(c);
    ASSERT_EQ(rules_of(c.diags), (std::vector<std::string>{"json.derive.1", "expr.if.2", "expr.if.2"}));
    const auto& d = c.diags[0];
    EXPECT_EQ(d.pos, (ast::Pos{7, 1}));
    EXPECT_EQ(d.message, "can't derive `ToJson` for `P`: a field has type `Blob`, which has no JSON form");
    EXPECT_EQ(d.help.value_or(""),
              "give `Blob` its own `impl ToJson`, or change the field to `int`, `float`, `bool`, `str`, `Json`, a "
              "`List`, a `Map[str, _]`, an optional or a derived type");
    ASSERT_EQ(d.notes.size(), 1u);
    // The note keeps the original place in the generated code, so moving the diagnostic to the
    // `impl` loses nothing.
    EXPECT_EQ(d.notes[0].pos, (ast::Pos{GEN + 4, 3}));
    EXPECT_EQ(d.notes[0].text, "in the code `derive_to_json` generated for this `impl`, at gen:impl:P.ToJson:4:3");
    EXPECT_EQ(c.diags[2].pos.line, GEN);
}

TEST(Final, OtherGeneratorsOnlyMoveAndAnnotate) {
    check::Checker c = with_generated("derive_default");
    // `GEN + ast::FILE_LINES` is the far end of the generated file's range and must still be
    // remapped. With this generator the missing `to_json` keeps its rule and message, and the
    // second diagnostic stays too.
    c.diags = {diag("expr.name.1", GEN + ast::FILE_LINES, "`Blob` has no method `to_json`"),
               diag("expr.call.2", GEN + 1, "expected `int`, found `str`")};
    remap_generated(c);
    ASSERT_EQ(rules_of(c.diags), (std::vector<std::string>{"expr.name.1", "expr.call.2"}));
    for (const auto& d : c.diags) {
        EXPECT_EQ(d.pos, (ast::Pos{7, 1}));
        EXPECT_EQ(d.notes.size(), 1u);
    }
    EXPECT_EQ(c.diags[0].message, "`Blob` has no method `to_json`");
    // A derived FromJson names the associated function it calls.
    ast::Generated from{1, ast::Pos{7, 1}, "P.FromJson", "derive_from_json"};
    // The function is called directly here, without a remap. It takes the type `P` and the trait
    // from the name `P.FromJson`, and the field type `Blob` from the diagnostic's message.
    auto d = check::json_field_problem(from, diag("expr.name.1", 1, "`Blob` has no associated function `from_json`"));
    EXPECT_EQ(d.rule, "json.derive.2");
    EXPECT_EQ(d.message, "can't derive `FromJson` for `P`: a field has type `Blob`, which has no JSON form");
}

// The filter goes by rule: `expr.bind.14` and `expr.bind.15` are dropped once an error is present,
// while a warning of another rule stays. With warnings alone the list comes back unchanged.
TEST(Final, UnusedBindingsGoWhenThereIsAnError) {
    std::vector<check::Diag> warnings{diag("expr.bind.14", 2, "`x` is never used", true),
                                      diag("expr.bind.15", 3, "the copy is changed", true),
                                      diag("expr.name.1", 4, "a warning of another rule", true)};
    EXPECT_EQ(rules_of(check::drop_unused_on_errors(warnings)), rules_of(warnings));
    auto with_error = warnings;
    with_error.push_back(diag("expr.if.2", 5, "a condition must be `bool`, found `int`"));
    EXPECT_EQ(rules_of(check::drop_unused_on_errors(with_error)),
              (std::vector<std::string>{"expr.name.1", "expr.if.2"}));
}

// A prelude clash on `Task` removes other diagnostics that name the type, whatever the letter case
// (`TASK`) and even when they come before the clash. Both `mod.unit.1` reports name `Task` too but
// must survive, or the cause would vanish with its effects.
TEST(Final, ClashesWithPreludeTypesDropTheirCascade) {
    std::vector<check::Diag> ds{diag("expr.call.2", 1, "expected `int`, found `TASK`"),
                                diag("mod.unit.1", 2, "`Task` is a prelude type; rename yours, e.g. `Job`"),
                                diag("mod.unit.1", 3, "`Task` is declared more than once in this module"),
                                diag("expr.if.2", 4, "a condition must be `bool`, found `int`")};
    // The message of this one doesn't name the type, so it can be dropped just because the help is
    // searched as well.
    ds[3] = ds[3].with_help("the cascade is found in the help too: Task");
    ds.push_back(diag("expr.name.1", 5, "unknown name `x`"));
    EXPECT_EQ(rules_of(check::drop_clash_cascade(ds)), (std::vector<std::string>{"mod.unit.1", "mod.unit.1", "expr.name.1"}));
    // A clash with a program type is no prelude clash.
    std::vector<check::Diag> plain{diag("mod.unit.1", 2, "`P` is declared more than once in this module"),
                                   diag("expr.call.2", 1, "expected `P`, found `int`")};
    // `expected P` stays although `P` is declared twice: the filter needs the prelude wording, not
    // merely a `mod.unit.1` report.
    EXPECT_EQ(rules_of(check::drop_clash_cascade(plain)), rules_of(plain));
}

}  // namespace

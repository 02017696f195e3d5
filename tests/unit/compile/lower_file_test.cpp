/*
 * Follows a program from its path on disk to the lowering and back: small source trees are written
 * to a temporary directory, gathered into parsed sources, and handed on. The gathering tests look
 * at the sources directly, while the `lower_file` tests run against a fake lowering that records
 * its input and gives a planted answer. That record and answer are process-wide statics, so an
 * answer is planted before the call and the record is read before another call replaces it.
 * Refusals are compared as the text a user would see, with position, source line, caret and help.
 */
#include <gtest/gtest.h>

#include "compile/lower_file.hpp"
#include "compile/parse_source.hpp"
#include "fixture.hpp"
#include "host/text.hpp"
#include "load/load.hpp"
#include "syntax/lex/token.hpp"

using namespace zyl;
using namespace zyl::compile;

namespace {

// The defaulted comparison lets `EXPECT_EQ` check whole lists, so order and length count as well
// as content.
struct Seen {
    std::string module;
    std::string path;  // below the tree's root
    bool operator==(const Seen&) const = default;
};

// `t.at("")` ends in a slash, so cutting it off leaves `app/a.zyl` and not `/app/a.zyl`. Paths
// outside the tree, such as `<std>/regex/regex.zyl`, stay whole.
std::vector<Seen> seen(const build_test::Tree& t, const Gathered& g) {
    std::vector<Seen> out;
    std::string root = t.at("");
    for (const ParsedSource& s : g.sources)
        out.push_back(Seen{s.module, s.path.rfind(root, 0) == 0 ? s.path.substr(root.size()) : s.path});
    return out;
}

// A failed gathering is recorded with its message, and the test goes on with an empty `Gathered`;
// check the number of sources before indexing into them.
Gathered gather(const std::string& path, const std::string& std_dir = "", const std::string& replacement = "",
                const std::string& mode = "") {
    auto g = gather_program(path, std_dir, replacement, mode);
    EXPECT_TRUE(g.ok()) << (g.ok() ? "" : g.error().to_str());
    return g.ok() ? *g : Gathered{};
}

// The problem carries no file name. `mir::Problems` holds those in `files`, matched to `items` by
// index.
mir::Problem problem(const char* rule, int64_t line, int64_t col, const char* message) {
    return mir::Problem{rule, ast::Pos{line, col}, message};
}

}  // namespace

TEST(GatherProgram, ModulesAreFollowedOnceInTheOrderReached) {
    build_test::Tree t;
    // `b.zyl` is written before `a.zyl`, yet the result lists `a.zyl` first, so the order doesn't
    // come from the writing. Both files use `util`, which must still appear once.
    t.put("app/b.zyl", "use util\nfn g()\n    util.f()\n");
    t.put("app/a.zyl", "use util\nuse std.regex\nuse std.fs\nfn main()\n    util.f()\n");
    t.put("app/util/u.zyl", "use deep\npub fn f()\n    deep.h()\n");
    t.put("app/deep/d.zyl", "pub fn h()\n    print(1)\n");
    t.put("std/regex/regex.zyl", "pub fn compile(p str) str\n    p\n");
    // Modules come breadth first: the root's own uses, `util` and `std.regex`, precede `deep`,
    // which is reached through `util`. `deep` is found at `app/deep`, not below `app/util`.
    Gathered with_std = gather(t.at("app"), t.at("std"));
    // std.fs is built into the lowering; a module's own uses lead from the root.
    // A standard module is named as the loader names it.
    EXPECT_EQ(seen(t, with_std), (std::vector<Seen>{{"", "app/a.zyl"},
                                                    {"", "app/b.zyl"},
                                                    {"util", "app/util/u.zyl"},
                                                    {"std.regex", "<std>/regex/regex.zyl"},
                                                    {"deep", "app/deep/d.zyl"}}));
    EXPECT_EQ(with_std.program_count, 5);
    // With no standard directory given, `use std.regex` is passed over without an error, which
    // leaves the four files under `app`.
    Gathered without_std = gather(t.at("app"));
    EXPECT_EQ(without_std.sources.size(), 4u);
}

// Each file is lexed once per build: the check's loader lexes it, and the
// gathering parses the tokens it kept (for the tree, the generic names, the
// prelude names and the standard modules named bare), once more for a
// file that names a generic type of another module, without lexing again.
TEST(GatherProgram, EachFileIsLexedOnce) {
    build_test::Tree t;
    // One line for each road to a source: `util.Box[int]` names another module's generic type and
    // forces the second parse, while `csv.read` has no `use` and must be found as a bare standard
    // module.
    t.put("app/a.zyl", "use util\nfn main()\n    b := util.Box[int](1)\n    print(csv.read(util.f()))\n");
    t.put("app/util/u.zyl", "pub struct Box[T]\n    x T\n\npub fn f() str\n    \"x\"\n");
    t.put("std/csv/csv.zyl", "pub fn read(p str) str\n    p\n");
    t.put("std/types.zyl", *fs::read_text(std::string(ZYL_SOURCE_DIR) + "/std/types.zyl"));
    // The prelude's own generic names and size are read once per process.
    // Without parallel loops no verdict loads the program.
    (void)gather_program(t.at("app"), t.at("std"), "", "", nullptr, false);
    (void)load::load_for_build(t.at("app"), t.at("std"));
    auto loaded = load::load_for_build(t.at("app"), t.at("std"));
    ASSERT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().message);
    ASSERT_TRUE(loaded->diags.empty());
    ASSERT_EQ(loaded->file_tokens.size(), 3u);
    // The count is taken after the load and compared right after the gathering. The later
    // gathering without kept tokens lexes for itself, so the comparison can't move below it.
    int64_t loaded_at = syntax::lex_count();
    // Passing `&*loaded` offers the tokens the loader kept; `nullptr` in the same place makes the
    // gathering lex the files itself.
    auto found = gather_program(t.at("app"), t.at("std"), "", "", &*loaded, false);
    ASSERT_TRUE(found.ok());
    const Gathered& g = *found;
    ASSERT_EQ(g.sources.size(), 3u);
    EXPECT_EQ(g.sources[2].module, "std.csv");
    EXPECT_EQ(syntax::lex_count(), loaded_at);
    // The same trees as a gathering that lexes each file itself.
    auto alone = gather_program(t.at("app"), t.at("std"), "", "", nullptr, false);
    ASSERT_TRUE(alone.ok());
    ASSERT_EQ(alone->sources.size(), g.sources.size());
    for (size_t k = 0; k < g.sources.size(); ++k) EXPECT_EQ(alone->sources[k].prog, g.sources[k].prog) << k;
    // A text changed since the check is lexed afresh, not read off old tokens.
    t.put("app/util/u.zyl", "pub struct Box[T]\n    y T\n\npub fn f() str\n    \"y\"\n");
    auto changed = gather_program(t.at("app"), t.at("std"), "", "", &*loaded, false);
    ASSERT_TRUE(changed.ok());
    // `loaded` still holds the tokens of the old text. Had they been used, the field would still
    // be `x` and this tree would equal the earlier one.
    EXPECT_NE(changed->sources[1].prog, g.sources[1].prog);
}

TEST(GatherProgram, ImplicitStdUsesSurviveTheGenericReparse) {
    build_test::Tree t;
    // `Pair` is declared in another file, so the first parse of this text can't know that it is
    // generic. The second parse builds a new tree, and the `use` added for `csv` has to be in that
    // one too.
    const std::string main = "use geo\nfn main()\n    p := geo.Pair[int](1)\n    r := csv.read(\"x\")\n";
    std::string path = t.put("app/main.zyl", main);
    t.put("app/geo/pair.zyl", "pub struct Pair[T]\n    x T\n");
    t.put("std/csv/csv.zyl", "pub fn read(p str) str\n    p\n");
    Gathered g = gather(path, t.at("std"));
    ASSERT_EQ(g.sources.size(), 3u);
    EXPECT_EQ(g.sources[2].module, "std.csv");
    const ast::Program& prog = g.sources[0].prog;
    ASSERT_EQ(prog.uses.size(), 2u);
    EXPECT_EQ(prog.uses[1].path.back().name, "csv");
    // Written columns count from 1, so column 0 marks a `use` that the gathering added and the
    // source doesn't contain.
    EXPECT_EQ(prog.uses[1].pos.col, 0);
    // geo.Pair[int] reads as type arguments once Pair is known program-wide.
    ast::Program again = parse_with("", path, main, {"Pair"})->prog;
    EXPECT_EQ(prog.fns, again.fns);
    // Shows that knowing `Pair` changes the tree at all; without this the equality above could
    // hold even if no second parse took place.
    EXPECT_NE(prog.fns, parse_text("", path, main)->prog.fns);
}

TEST(GatherProgram, PreludeComesLastAndOutsideTheProgramCount) {
    build_test::Tree t;
    Gathered plain = gather(t.put("plain.zyl", "fn main()\n    print(1)\n"));
    EXPECT_EQ(plain.sources.size(), 1u);
    EXPECT_EQ(plain.program_count, 1);

    // `Json` pulls the prelude in as a second source. Its module is "" like the root's, so the
    // path `<prelude>` is what tells them apart, and `program_count` stays 1.
    Gathered json = gather(t.put("json.zyl", "fn main()\n    j := Json.Null\n"));
    ASSERT_EQ(json.sources.size(), 2u);
    EXPECT_EQ(json.program_count, 1);
    EXPECT_EQ(json.sources[1].path, "<prelude>");
    EXPECT_EQ(json.sources[1].module, "");
    EXPECT_FALSE(json.sources[1].prog.enums.empty());
}

// The build takes the prelude sections the check's loader takes: named by a
// token of the program (in a hole too), not by a word of a comment or a
// string, and not when the program declares the name itself.
TEST(GatherProgram, PreludeSectionsAsTheCheckTakesThem) {
    struct Case {
        const char* text;
        std::vector<std::string> kept;  // none: no prelude source
    };
    // One name may bring several sections: `ArgsFailure` takes `argsderive` and `derive`, and
    // `to_json` takes three. The names are listed in the order they stand in the prelude text, so
    // the expected lists are ordered too.
    const Case cases[] = {
        {"# Json, Heap\nfn main()\n    print(\"Grid Seq Default\")\n", {}},
        {"fn main()\n    print(TypeKind.Struct)\n", {"derive"}},
        {"fn main()\n    e := ArgsFailure(why: \"a\", usage: \"b\")\n", {"argsderive", "derive"}},
        {"fn parse_json(s str) int\n    s.len()\n\nfn main()\n    print(parse_json(\"Json\"))\n", {}},
        {"fn main()\n    print(\"{Heap[int]().len()}\")\n", {"heap"}},
        {"fn main()\n    print(5.to_json())\n", {"json", "jsonderive", "derive"}},
    };
    build_test::Tree t;
    for (const Case& c : cases) {
        Gathered g = gather(t.put("p.zyl", c.text));
        std::vector<std::string> kept;
        // The kept sections are read back from their `## @module ` header lines. That prefix is 11
        // characters long, which is where `substr(11)` starts.
        for (const ParsedSource& s : g.sources)
            if (s.path == "<prelude>")
                for (const std::string& line : text::lines(s.text))
                    if (text::starts_with(line, "## @module ")) kept.push_back(line.substr(11));
        // However many sections are kept, they arrive as one source, so the count is 2 for one
        // section as for three.
        EXPECT_EQ(g.sources.size(), c.kept.empty() ? 1u : 2u) << c.text;
        EXPECT_EQ(kept, c.kept) << c.text;
    }
}

TEST(GatherProgram, ReplacementTextAndModeWord) {
    build_test::Tree t;
    // The file is never created: with a replacement text the gathering must succeed without
    // reading the path.
    std::string path = t.at("never_written.zyl");
    Gathered g = gather(path, "", "fn main()\n    print(2)\n", "<const-image>");
    ASSERT_EQ(g.sources.size(), 1u);
    EXPECT_EQ(g.sources[0].text, "fn main()\n    print(2)\n");
    // The mode word comes back as the sole entry of the verdicts.
    EXPECT_EQ(g.verdicts, (std::set<std::string>{"<const-image>"}));
    // A directory program ignores the replacement.
    t.put("app/main.zyl", "fn main()\n    print(1)\n");
    EXPECT_EQ(gather(t.at("app"), "", "fn other()\n").sources[0].text, "fn main()\n    print(1)\n");
}

TEST(GatherProgram, UnreadableInputIsAnError) {
    build_test::Tree t;
    EXPECT_FALSE(gather_program(t.at("none.zyl"), "", "", "").ok());
    EXPECT_FALSE(gather_program(t.at("nodir"), "", "", "").ok());
    std::string missing_module = t.put("m.zyl", "use gone\nfn main()\n    gone.f()\n");
    auto r = gather_program(missing_module, "", "", "");
    ASSERT_FALSE(r.ok());
    // The error names the directory that was looked for, beside the file with the `use`, and not
    // the file itself.
    EXPECT_EQ(r.error().io.path, t.at("gone"));
    std::string missing_std = t.put("s.zyl", "use std.regex\nfn main()\n    print(1)\n");
    // With an empty standard directory a missing standard module is no error. The next test gives
    // a directory, and there the same program is refused.
    EXPECT_TRUE(gather_program(missing_std, "", "", "").ok());
}

// A standard module whose source the checkout lacks isn't built yet: the
// build refuses it where the program names it, by a `use` or bare.
TEST(GatherProgram, StandardModuleWithoutSourceIsRefusedWhereNamed) {
    build_test::Tree t;
    // Writing the readme creates `std`, so the directory exists but has no source for `regex`.
    t.put("std/readme.txt", "");
    std::string used = t.put("s.zyl", "use std.regex\nfn main()\n    print(1)\n");
    std::string got = build_test::stopped(gather_program(used, t.at("std"), "", ""));
    // The leading 1 is the exit status that `stop_of` puts before the text. The position 1:1 is
    // that of the `use`.
    EXPECT_TRUE(build_test::stops_with(got, "^1 .*s.zyl:1:1: error\\[native.subset.1\\]: not in the native subset yet: "
                                            "the standard module `std.regex`\n    use std.regex\n    \\^\nhelp: the "
                                            "checker knows"))
        << got;
    // The comment on the first line mentions `regex.x` too, but the refusal must point at 3:10,
    // where the code first names the module.
    std::string bare = t.put("b.zyl", "# regex.x is not a mention\nfn main()\n    r := regex.compile(\"a\")\n");
    got = build_test::stopped(gather_program(bare, t.at("std"), "", ""));
    EXPECT_TRUE(build_test::stops_with(got, "^1 .*b.zyl:3:10: error\\[native.subset.1\\]: not in the native subset "
                                            "yet: the standard module `std.regex`\n        r := regex.compile"))
        << got;
}

TEST(LowerFile, HandsTheSourcesAndTheRuntimeToTheLowering) {
    build_test::Tree t;
    std::string path = t.put("main.zyl", "fn main()\n    j := Json.Null\n");
    ast::Program rt = parse_text("", "rt", "fn init()\n    print(0)\n")->prog;
    auto m = lower_file(path, rt, "", {});
    ASSERT_TRUE(m.ok());
    // The fake names its module after the first source it gets, so this shows that the program's
    // file leads the input. It holds only while no answer or standing module is planted.
    EXPECT_EQ(m->path, path);
    const build_test::LowerCall& call = build_test::last_call();
    ASSERT_TRUE(call.rt);
    EXPECT_EQ(*call.rt, rt);
    // The second source is the prelude, brought in by `Json`.
    ASSERT_EQ(call.input.size(), 2u);
    EXPECT_EQ(call.lazy, 1);
    EXPECT_TRUE(call.auto_par.empty());
    // `call` refers to the fake's static record, which this second run overwrites; the checks on
    // the first run have to stand above it.
    EXPECT_TRUE(lower_file(path, std::nullopt, "", {}).ok());
    EXPECT_FALSE(build_test::last_call().rt);
}

TEST(LowerFile, NotesGoToStandardErrorExceptRemarks) {
    build_test::Tree t;
    std::string path = t.put("main.zyl", "fn main()\n    print(1)\n");
    mir::Module m;
    // Remarks are told apart by `perf` followed by a tab. "perf x" has a space instead, so it
    // counts as an ordinary note and is printed.
    m.remarks = {"perf\tmain.zyl\t2\tloop\tx", "warning: a note", "perf x"};
    build_test::next_answer() = m;
    testing::internal::CaptureStderr();
    auto lowered = lower_file(path, std::nullopt, "", {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: a note\nperf x\n");
    ASSERT_TRUE(lowered.ok());
    // The same lines the cache shows again on a hit.
    EXPECT_EQ(lowered_notes(*lowered), "warning: a note\nperf x");
}

TEST(LowerFile, RefusalsEndTheRun) {
    build_test::Tree t;
    std::string path = t.put("main.zyl", "fn main()\n    print(1)\n");
    mir::Problems p;
    p.items = {problem("native.subset.1", 2, 5, "`for mut` isn't in the native subset yet")};
    p.files = {path};
    build_test::next_answer() = zyl::err(p);
    std::string got = build_test::stopped(lower_file(path, std::nullopt, "", {}));
    // The excerpt is indented by four more than the source line, and the caret by four plus the
    // column less one: column 5 gives eight spaces.
    EXPECT_TRUE(build_test::stops_with(got,
        "^1 .*main.zyl:2:5: error\\[native.subset.1\\]: `for mut` isn't in the native subset yet\n"
        "        print\\(1\\)\n        \\^\n"
        "help: loop by index instead"))
        << got;
}

TEST(RefusalLines, OrderedByFileLineAndColumnWithHelp) {
    // The sources give the file order, so `b.zyl` comes before `a.zyl`. The first has no text to
    // quote, and the second ends its line in `\r\n`, of which the `\r` mustn't show in the
    // excerpt.
    std::vector<ParsedSource> sources{{"", "b.zyl", "", {}, {}, {}, {}}, {"", "a.zyl", "x := 1\r\ny", {}, {}, {}, {}}};
    mir::Problems p;
    p.items = {
        problem("native.subset.1", 2, 1, "a map of `K` keys"),
        problem("native.subset.1", 1, 1500, "printing a `Point`"),
        problem("native.subset.1", 1, 3, "internal error: lost a block"),
        problem("native.build.2", 9, 9, "internal error: invalid MIR after inlining: main: x"),
        problem("native.subset.1", 1, 1, "first of two at one place"),
        problem("native.subset.1", 1, 1, "the `yield` statement"),
        problem("type.other.1", 1, 2, "another rule"),
        problem("native.subset.1", 2, 4, "past the end of its line"),
    };
    p.files = {"b.zyl", "b.zyl", "a.zyl", "elsewhere.zyl", "a.zyl", "a.zyl", "a.zyl", "a.zyl"};
    // Help goes to `native.subset.1` problems and is picked by the message, with a general text
    // when none fits. Messages starting with "internal error:" and other rules get none. A file
    // that isn't among the sources, like `elsewhere.zyl`, sorts last.
    EXPECT_EQ(refusal_lines(p, sources),
              (std::vector<std::string>{
                  "b.zyl:1:1500: error[native.subset.1]: printing a `Point`",
                  "help: print the fields you need, for example `print(v.x)`",
                  "b.zyl:2:1: error[native.subset.1]: a map of `K` keys",
                  "help: maps are native with `int`, `bool`, `char` or `str` keys (ADR 0568); `get` and `remove` "
                  "need `else`; other keys aren't built",
                  "a.zyl:1:1: error[native.subset.1]: first of two at one place",
                  "    x := 1",
                  "    ^",
                  "help: rewrite it with plain functions, structs, enums, lists, maps and loops; the other errors "
                  "name what else is missing",
                  "a.zyl:1:1: error[native.subset.1]: the `yield` statement",
                  "    x := 1",
                  "    ^",
                  "help: rewrite it with plain functions, structs, enums, lists, maps and loops; the other errors "
                  "name what else is missing",
                  "a.zyl:1:2: error[type.other.1]: another rule",
                  "    x := 1",
                  "     ^",
                  "a.zyl:1:3: error[native.subset.1]: internal error: lost a block",
                  "    x := 1",
                  "      ^",
                  "a.zyl:2:4: error[native.subset.1]: past the end of its line",
                  "help: rewrite it with plain functions, structs, enums, lists, maps and loops; the other errors "
                  "name what else is missing",
                  "elsewhere.zyl:9:9: error[native.build.2]: internal error: invalid MIR after inlining: main: x",
              }));
}

TEST(LowerFile, HandsTheParallelVerdictsOn) {
    // Both variables are unset for this test, so settings in the caller's shell can't change the
    // verdict; their old values return at the end of the scope.
    build_test::EnvVar p("ZYL_PARALLEL", nullptr);
    build_test::EnvVar d("ZYL_DETERMINISTIC", nullptr);
    build_test::Tree t;
    std::string path =
        t.put("main.zyl", "fn main()\n    mut out := [0, 0]\n    for i in 0..2\n        out[i] = i\n    print(out)\n");
    ASSERT_TRUE(lower_file(path, std::nullopt, std::string(ZYL_SOURCE_DIR) + "/std", {}).ok());
    // Each pass writes its own element `out[i]`, so the loop may run in parallel. The verdict is
    // keyed by path, line and column of the `for`: third line, after four spaces, hence `:3:5`.
    EXPECT_EQ(build_test::last_call().auto_par, std::set<std::string>{path + ":3:5"});
}

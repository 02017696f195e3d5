// The resolution pass as a program sees it: `use` errors, cycles, lookups
// through an alias, locals, and implicit standard uses.
#include "fixture.hpp"
#include "load/resolve.hpp"

using namespace zyl;
using load_test::load_tree;
using load_test::program_diags;

namespace {

// One expected diagnostic. An empty `help` leaves the help text unchecked, and a `help` starting
// with `@` asks only for a fixed phrase within it.
struct Want {
    std::string rule;
    ast::Pos pos;
    std::string message;
    std::string help;
};

// A small program and the diagnostics it should give, in the order they are reported. An empty
// `want` means that the program must resolve without any.
struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<Want> want;
};

constexpr int64_t B = ast::FILE_LINES;

}  // namespace

TEST(Resolve, Diagnostics) {
    // Columns count from 1, and a report about a member points at the member, not at the alias: in
    // `    t.hidden()` the `t` is at column 5 and `hidden` at 7. The case with thirteen functions
    // declares them from `fm` back to `fa`, so its help shows both the sorting and the cut after
    // twelve, which leaves out `tools.fm`.
    Case cases[] = {
        {"import cycle",
         {{"main.zyl", "use a\n\nfn main()\n    a.f()\n"},
          {"a/a.zyl", "use b\n\npub fn f()\n    b.g()\n"},
          {"b/b.zyl", "use a\n\npub fn g()\n    a.f()\n"}},
         {{"mod.use.5", {B + 1, 5}, "imports form a cycle: a -> b -> a",
           "move what the modules share into a module that both import"}}},
        {"misspelt standard module",
         {{"main.zyl", "use tim\n\nfn main()\n    print(1)\n"}},
         {{"mod.use.4", {1, 5}, "there is no module `tim`",
           "did you mean `time`? The standard module `std.time` needs no `use` (std.use.4)"}}},
        {"short missing module gets the general help",
         {{"main.zyl", "use fz\n\nfn main()\n    print(1)\n"}},
         {{"mod.use.4", {1, 5}, "there is no module `fz`",
           "a module is a directory of `.zyl` files, and the program's folder has no `fz/` with any; the standard "
           "modules need no `use` and are named `regex`, `fs`, `net`, `time` and so on (std.use.4)"}}},
        {"private item through an alias",
         {{"main.zyl", "use tools as t\n\nfn main()\n    t.hidden()\n"},
          {"tools/tools.zyl", "fn hidden() int\n    1\n"}},
         {{"mod.vis.1", {4, 7}, "`hidden` is private to module `tools`",
           "mark it `pub` in module `tools` to use it here"}}},
        {"missing item with a close name",
         {{"main.zyl", "use tools\n\nfn main()\n    tools.lod()\n"}, {"tools/tools.zyl", "pub fn load() int\n    1\n"}},
         {{"mod.use.2", {4, 11}, "module `tools` has no item `lod`", "did you mean `tools.load`?"}}},
        {"missing item of a module without items",
         {{"main.zyl", "use tools\n\nfn main()\n    tools.go()\n"}, {"tools/tools.zyl", "## nothing yet\n"}},
         {{"mod.use.2", {4, 11}, "module `tools` has no item `go`", "module `tools` has no public items"}}},
        {"missing item listed among the first twelve",
         {{"main.zyl", "use tools\n\nfn main()\n    tools.zzzz()\n"}, {"tools/tools.zyl", "pub fn fm() int\n    1\n\npub fn fl() int\n    1\n\npub fn fk() int\n    1\n\npub fn fj() int\n    1\n\npub fn fi() int\n    1\n\npub fn fh() int\n    1\n\npub fn fg() int\n    1\n\npub fn ff() int\n    1\n\npub fn fe() int\n    1\n\npub fn fd() int\n    1\n\npub fn fc() int\n    1\n\npub fn fb() int\n    1\n\npub fn fa() int\n    1\n\n"}},
         {{"mod.use.2", {4, 11}, "module `tools` has no item `zzzz`", "the module's items include `tools.fa`, `tools.fb`, `tools.fc`, `tools.fd`, `tools.fe`, `tools.ff`, `tools.fg`, `tools.fh`, `tools.fi`, `tools.fj`, `tools.fk`, `tools.fl`"}}},
        {"module alias as a value",
         {{"main.zyl", "use tools as t\n\nfn main()\n    show(t)\n"},
          {"tools/tools.zyl", "pub fn load() int\n    1\n\npub fn save() int\n    2\n\nfn hidden() int\n    3\n"}},
         {{"mod.use.2", {4, 10}, "`t` is a module, not a value",
           "use one of its items, as `t.ITEM`: its functions are `t.load(...)`, `t.save(...)`"}}},
        {"module alias as a value, no public functions",
         {{"main.zyl", "use tools\n\nfn main()\n    show(tools)\n"}, {"tools/tools.zyl", "pub struct Box\n    x int\n"}},
         {{"mod.use.2", {4, 10}, "`tools` is a module, not a value",
           "use one of its `pub` items, as `tools.ITEM`; module `tools` has no `pub` functions"}}},
        {"use after a declaration",
         {{"main.zyl", "fn main()\n    print(1)\n\nuse std.csv\n"}},
         {{"mod.use.3", {4, 1}, "`use` must come before the file's declarations",
           "move the import to the top of the file"}}},
        {"name imported twice",
         {{"main.zyl", "use std.csv\nuse std.yaml as csv\n\nfn main()\n    print(1)\n"}},
         {{"mod.use.6", {2, 17}, "`csv` is already imported in this file",
           "write `use std.yaml as OTHER` to give it another name"}}},
        {"built-in standard module twice", {{"main.zyl", "use std.fs\nuse std.fs\n\nfn main()\n    print(1)\n"}}, {}},
        {"module importing itself",
         {{"main.zyl", "use geo\n\nfn main()\n    geo.f()\n"}, {"geo/geo.zyl", "use geo\n\npub fn f()\n    1\n"}},
         {{"mod.use.5", {B + 1, 5}, "module `geo` imports itself",
           "remove the import; a module's own items are used without one"}}},
        {"a module written as a file",
         {{"main.zyl", "use geo\n\nfn main()\n    print(1)\n"}, {"geo.zyl", "pub fn f()\n    1\n"}},
         {{"mod.use.4", {B + 1, 5}, "there is no module `geo`", "@geo"}}},
        // A local `app` keeps the implicit search away unless the member is public.
        {"type through a module that is not imported",
         {{"main.zyl", "fn main(app int, t app.Thing, u fs.File)\n    print(1)\n"}},
         {{"mod.use.2", {1, 20}, "`app` is not an imported module", "add `use std.app` at the top of this file"}}},
        {"a local named like a struct of a named module",
         {{"main.zyl", "use geo\n\nfn main()\n    geo.f()\n"},
          {"geo/geo.zyl", "pub struct Point\n    x int\n\npub fn f()\n    Point := 1\n    f := 2\n"}},
         {{"expr.bind.5", {B + 5, 5}, "`Point` is already an item name", "choose a different name for the local"}}},
        {"C header not found",
         {{"main.zyl", "use c \"nowhere/none.h\" as none_h\n\nfn main()\n    print(1)\n"}},
         {{"ffi.decl.1", {1, 1}, "can't find the C header `nowhere/none.h`",
           "put it next to this file, or in a system include directory such as /usr/include"}}},
        // A header beside the file is read into a module.
        {"C header beside the file",
         {{"main.zyl", "use c \"lib.h\" as lib_h\n\nfn main()\n    print(lib_h.TWO)\n"}, {"lib.h", "#define TWO 2\n"}},
         {}},
    };
    for (auto& c : cases) {
        auto l = load_tree(c.files);
        auto got = program_diags(l);
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists. The text added after the case's name shows the first diagnostic received, which
        // helps when none was expected.
        ASSERT_EQ(got.size(), c.want.size()) << c.what << (got.empty() ? "" : ": " + got[0].rule + " " + got[0].message);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].rule, c.want[i].rule) << c.what;
            EXPECT_EQ(got[i].pos, c.want[i].pos) << c.what;
            EXPECT_EQ(got[i].message, c.want[i].message) << c.what;
            if (c.want[i].help.empty()) continue;
            if (c.want[i].help[0] == '@')
                EXPECT_TRUE(text::contains(got[i].help, "is a file, but a module is a directory (mod.unit.1)")) << c.what;
            else
                EXPECT_EQ(got[i].help, c.want[i].help) << c.what;
        }
    }
}

TEST(Resolve, PrivateItemFixInsertsPub) {
    auto l = load_tree({{"main.zyl", "use tools as t\n\nfn main()\n    t.hidden()\n"},
                        {"tools/tools.zyl", "## doc\nfn hidden() int\n    1\n"}});
    auto got = program_diags(l);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].fixed);
    EXPECT_EQ(got[0].fix, "mark `hidden` `pub` in module `tools`");
    ASSERT_EQ(got[0].edits.size(), 1u);
    // The edit lies in the module's file, although the diagnostic itself is about the use in
    // `main.zyl`. The file base in the line number is what tells the two files apart.
    EXPECT_EQ(got[0].edits[0].pos, (ast::Pos{ast::FILE_LINES + 2, 1}));
    EXPECT_EQ(got[0].edits[0].text, "pub ");
}

TEST(Resolve, RootedRestSuggestsShorterPath) {
    // The program is built from `web`, which makes that directory the package root. `web.core`
    // would then mean `web/web/core`, so the leading part has to go.
    std::string root = load_test::write_tree({{"web/main.zyl", "use web.core\n\nfn main()\n    core.f()\n"},
                                              {"web/core/core.zyl", "pub fn f()\n    1\n"}});
    auto r = load::load(root + "/web", load_test::std_dir());
    ASSERT_TRUE(r.ok());
    auto got = program_diags(*r);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rule, "mod.use.4");
    EXPECT_EQ(got[0].help,
              "an import path is relative to the package root (mod.unit.2), the directory of the file built: write "
              "`use core`");
    EXPECT_EQ(got[0].fix, "write `use core`");
    ASSERT_EQ(got[0].edits.size(), 1u);
    EXPECT_EQ(got[0].edits[0].pos, (ast::Pos{1, 5}));
    // The end is exclusive: `web.core` has 8 characters and starts at column 5, so it ends before
    // column 13. The edit replaces the path and leaves the `use` word alone.
    EXPECT_EQ(got[0].edits[0].end, (ast::Pos{1, 13}));
    EXPECT_EQ(got[0].edits[0].text, "core");
    // The shorter path was loaded and the call resolves through it.
    ASSERT_EQ(r->program.files.size(), 2u);
    // Loading goes on as if the suggested path had been written, which is why the wrong import
    // gives one report and the call to `core.f` adds none.
    EXPECT_EQ(r->program.files[1].module, "core");
}

TEST(Resolve, KnownPackageThatIsNoDependency) {
    // A missing module is a diagnostic and not a load failure, so the tree still loads. The
    // program is then resolved a second time with a package table, and only that second result is
    // checked.
    auto l = load_tree({{"main.zyl", "use geo\n\nfn main()\n    geo.f()\n"}});
    load::Packages k;
    k.roots.set("", "/nowhere");
    // `geo` is known as a package here, but nothing lists it as a dependency. That turns the
    // report from a missing module into `mod.pkg.3`, whose help names the line to add. The
    // directories need not exist for this.
    k.roots.set("geo", "/nowhere/geo");
    auto got = program_diags(load::resolve(l.program, {}, k));
    // More reports may follow from the failed import, so only the first is pinned down.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].rule, "mod.pkg.3");
    EXPECT_EQ(got[0].pos, (ast::Pos{1, 5}));
    EXPECT_EQ(got[0].message, "package `geo` is not a dependency of this package");
    EXPECT_EQ(got[0].help, "add `dep geo path DIR` to this package's `zyl.pkg`");
}

TEST(Resolve, ImplicitStandardUse) {
    // No `use` is written, yet `csv.parse` alone brings in `std.csv` as a second file.
    auto l = load_tree({{"main.zyl", "fn main()\n    rows := csv.parse(\"a,b\")\n"}});
    ASSERT_EQ(l.program.files.size(), 2u);
    EXPECT_EQ(l.program.files[1].module, "std.csv");
    // Points into `l.program.uses`, so it is valid only while `l` is alive and unchanged.
    const ast::Use* implicit = nullptr;
    for (auto& u : l.program.uses)
        if (load::is_implicit_use(u)) implicit = &u;
    ASSERT_TRUE(implicit);
    EXPECT_EQ(load::use_text(*implicit), "std.csv");
    // Columns of written text start at 1, so column 0 can't be the place of a `use` that stands in
    // the file.
    EXPECT_EQ(implicit->pos, (ast::Pos{1, 0}));
    EXPECT_TRUE(program_diags(l).empty());
    // The call names the module's function.
    for (auto& f : l.program.fns)
        if (f.name == "main") {
            auto& let = std::get<ast::Stmt::Let>((*f.body)[0].v);
            auto& call = std::get<ast::Expr::Call>(let.value.v);
            // After resolution the callee holds the full name, as it would with a written import.
            EXPECT_EQ(std::get<ast::Expr::Name>(call.callee->v).name, "std.csv.parse");
        }
}

TEST(Resolve, ImplicitUseDroppedBesideWrittenOne) {
    // The written alias takes the name `csv` for `std.yaml`, so an implicit use of `std.csv` under
    // the same name would clash with it and has to give way.
    auto l = load_tree({{"main.zyl", "use std.yaml as csv\n\nfn main()\n    rows := csv.lines(\"a\")\n"}});
    for (auto& u : l.program.uses) EXPECT_FALSE(load::is_implicit_use(u));
    // Dropping the implicit use does not take the module out again: the mention of `csv` has
    // already brought in its file, and it stays in the program.
    bool queued = false;
    for (auto& f : l.program.files) queued = queued || f.module == "std.csv";
    EXPECT_TRUE(queued);
}

TEST(Resolve, StdMentions) {
    struct Case {
        const char* src;
        // The rows stand for standard modules: in these cases `csv` gives 5 and `date` gives 6. A
        // word counts only at the start of a dotted name with something after the dot, so
        // `a.csv.read` and a bare `csv.` give nothing. In `csv date` the first word is bound as a
        // name followed by its type, and `date` is not bound by it.
        std::vector<int64_t> rows;
    } cases[] = {
        {"x := csv.read(p)\n", {5}},
        {"x := a.csv.read(p)\n", {}},
        {"x := csv.\n", {}},
        {"x := \"{date.today()}\"\n", {6}},
        {"csv := 1\ny := csv.parse\n", {5}},     // bound locally, but parse is public
        {"csv := 1\ny := csv.nothing\n", {}},  // bound locally, no such public name
        // Each way of binding, beside a second word that isn't bound: its
        // mention counts whatever name follows it.
        {"for csv in xs\n    y := csv.nothing\nz := date.nothing\n", {6}},
        {"mut csv := 1\ny := csv.nothing\nz := date.nothing\n", {6}},
        {"f(|csv| csv.nothing)\nz := date.nothing\n", {6}},
        {"z := date.nothing\ncsv date\ny := csv.nothing\n", {6}},
        {"date := 1\ncsv := 2\ny := csv.nothing\nz := date.nothing\n", {}},
    };
    for (auto& c : cases) {
        auto toks = syntax::lex(c.src).tokens;
        // The library directory is needed to look up a module's public names, which decide whether
        // a locally bound word still counts: `csv.parse` does and `csv.nothing` does not.
        EXPECT_EQ(load::std_mentions(toks, load_test::std_dir()), c.rows) << c.src;
        // With no library directory there are no mentions, even for sources that have some above.
        EXPECT_TRUE(load::std_mentions(toks, "").empty());
    }
}

TEST(Resolve, DeclNameAndPubNames) {
    // The argument is the text that follows the `fn` keyword, and the name ends at the
    // parenthesis. A method such as `Date.add` gives an empty name, because it is not an item of
    // the module by itself.
    EXPECT_EQ(load::decl_name("parse(text"), "parse");
    EXPECT_EQ(load::decl_name("Date.add(self"), "");
    auto names = load::pub_names(load_test::std_dir() + "/csv/csv.zyl");
    EXPECT_TRUE(names.count("parse"));
    // A file that can't be read gives an empty set and no error.
    EXPECT_TRUE(load::pub_names("/nonexistent.zyl").empty());
}

TEST(Resolve, FindPathAndCycles) {
    auto E = [](std::string a, std::string b, int64_t line) { return load::Edge{a, b, ast::Pos{line, 5}}; };
    std::vector<load::Edge> edges{E("a", "b", 1), E("b", "c", 2), E("c", "a", 3), E("b", "a", 4)};
    std::vector<syntax::Diag> diags;
    load::report_cycles(edges, diags);
    // Edge 1 finds the direct way back from `b` and gives `a -> b -> a`. Edge 2 gives `b -> c -> a
    // -> b` at its own line. Edges 3 and 4 close the same two cycles from other starting points,
    // so they add no reports.
    ASSERT_EQ(diags.size(), 2u);
    EXPECT_EQ(diags[0].message, "imports form a cycle: a -> b -> a");
    EXPECT_EQ(diags[1].message, "imports form a cycle: b -> c -> a -> b");
    EXPECT_EQ(diags[1].pos.line, 2);

    // The root module has an empty name, which would be unreadable in the message, so it is shown
    // as `(root)`.
    std::vector<load::Edge> root{E("", "app", 1), E("app", "", 2)};
    diags.clear();
    load::report_cycles(root, diags);
    ASSERT_EQ(diags.size(), 1u);
    EXPECT_EQ(diags[0].message, "imports form a cycle: (root) -> app -> (root)");

    // Edges run one way only: `a` importing `b` gives no path from `b` to `a`.
    EXPECT_FALSE(load::find_path({E("a", "b", 1)}, "b", "a"));
    diags.clear();
    load::report_cycles({E("a", "b", 1), E("b", "c", 2)}, diags);
    EXPECT_TRUE(diags.empty());
}

TEST(Resolve, Suggest) {
    // `tim` is one letter short of `time`. `fz` is also one edit from `fs` and from `tz`, but a
    // word that short gets no suggestion. A name is never suggested for itself, and `zzzzz` is too
    // far from all three.
    std::vector<std::string> known{"time", "tz", "fs"};
    EXPECT_EQ(load::suggest("tim", known), std::optional<std::string>("time"));
    EXPECT_FALSE(load::suggest("fz", known));
    EXPECT_FALSE(load::suggest("time", {"time"}));
    EXPECT_FALSE(load::suggest("zzzzz", known));
    // Two neighbours swapped are one edit, as the checker counts them.
    EXPECT_EQ(load::suggest("aera", {"area", "perimeter"}), std::optional<std::string>("area"));
    // Counting the swap of `h` and `t` as one edit makes `length` the nearest. Counted as two
    // changes it would tie with `height`, which differs from `lenght` in two letters.
    EXPECT_EQ(load::suggest("lenght", {"length", "height"}), std::optional<std::string>("length"));
}

TEST(Resolve, DiagnosticCarriesNoFix) {
    // Only the help text is filled in here. A caller that can offer a fix has to set `fixed`,
    // `fix` and `edits` afterwards.
    syntax::Diag r = load::resolve_diag("mod.use.1", ast::Pos{2, 2}, "no module", "check the path");
    EXPECT_EQ(r.help, "check the path");
    EXPECT_FALSE(r.fixed);
    EXPECT_EQ(r.fix, "");
    EXPECT_TRUE(r.edits.empty());
}

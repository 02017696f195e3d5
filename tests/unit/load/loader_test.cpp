// Loading: files, line bases, module order, limits, and the token steps.
#include "fixture.hpp"
#include "load/resolve.hpp"
#include "syntax/lex/lexer.hpp"

using namespace zyl;
using load_test::load_tree;
using load_test::write_tree;

namespace {

// Returns the first match, or null. Methods are found by their bare name too, whatever their
// owner. The pointer leads into `p.fns`, so the program must outlive it and the vector must not
// grow meanwhile.
const ast::FnDecl* fn_named(const ast::Program& p, const std::string& name) {
    for (auto& f : p.fns)
        if (f.name == name) return &f;
    return nullptr;
}

bool has_struct(const ast::Program& p, const std::string& name) {
    for (auto& s : p.structs)
        if (s.name == name) return true;
    return false;
}

}  // namespace

TEST(Load, ModulesGetBasesAndQualifiedNames) {
    auto l = load_tree({
        {"main.zyl", "use geo.shapes\n\nfn main()\n    p := shapes.Point(x: 1, y: 2)\n    print(shapes.area(p))\n"},
        {"geo/shapes/shapes.zyl",
         "pub struct Point\n    x int\n    y int\n\npub fn area(p Point) int\n    p.x * p.y\n\n"
         "fn Point.twice(self) int\n    2\n"},
    });
    // Only the two written files count here. The standard types are in the program as well, as the
    // check for `fs.IoError` shows, but they add no entry to `files`.
    ASSERT_EQ(l.program.files.size(), 2u);
    EXPECT_EQ(l.program.files[0].base, 0);
    EXPECT_EQ(l.program.files[1].module, "geo.shapes");
    EXPECT_EQ(l.program.files[1].base, ast::FILE_LINES);
    EXPECT_EQ(l.texts.size(), 2u);
    EXPECT_TRUE(has_struct(l.program, "geo.shapes.Point"));
    EXPECT_TRUE(has_struct(l.program, "fs.IoError"));  // a standard type
    const ast::FnDecl* area = fn_named(l.program, "geo.shapes.area");
    ASSERT_TRUE(area);
    EXPECT_EQ(area->pos.line, ast::FILE_LINES + 5);
    // The parameter's type is the qualified struct.
    auto& named = std::get<ast::TypeShape::Named>(area->params[0].ty.shape.v);
    EXPECT_EQ(named.name, "geo.shapes.Point");
    // A method keeps its name; its owner is qualified.
    const ast::FnDecl* twice = fn_named(l.program, "twice");
    ASSERT_TRUE(twice && twice->owner);
    EXPECT_EQ(twice->owner->name, "geo.shapes.Point");
    // Calls through the alias become calls of the qualified items.
    const ast::FnDecl* main = fn_named(l.program, "main");
    ASSERT_TRUE(main && main->body);
    // The first statement of `main` is the binding of `p`. `std::get` throws if the tree has
    // another shape, which fails the test rather than reading the wrong alternative.
    auto& let = std::get<ast::Stmt::Let>((*main->body)[0].v);
    auto& call = std::get<ast::Expr::Call>(let.value.v);
    EXPECT_EQ(std::get<ast::Expr::Name>(call.callee->v).name, "geo.shapes.Point");
    EXPECT_TRUE(load_test::program_diags(l).empty());
}

TEST(Load, StandardModuleFileIsShownUnderStd) {
    auto l = load_tree({{"main.zyl", "use std.time.date\n\nfn main()\n    d := date.of(2026, 12, 15)\n"}});
    ASSERT_EQ(l.program.files.size(), 2u);
    EXPECT_EQ(l.program.files[1].path, "<std>/time/date.zyl");
    EXPECT_EQ(l.program.files[1].module, "std.time.date");
    // The `<std>` prefix in the shown path takes the place of the real directory, and such a path
    // must not count as the user's own.
    EXPECT_FALSE(load::is_user_file(l.program.files[1].path));
    EXPECT_TRUE(load::is_user_file(l.program.files[0].path));
}

TEST(Load, Failures) {
    // Neither file counts as source: one has another extension, and the other is the bare
    // extension with no name before it. So `root` and `sub` exist and still report that they have
    // no `.zyl` files.
    std::string root = write_tree({{"notes.txt", "x"}, {"sub/.zyl", "x"}});
    struct Case {
        std::string arg;
        std::string message;
    } cases[] = {
        {root, root + " has no .zyl files (mod.unit.5)"},
        {root + "/missing", root + "/missing has no .zyl files (mod.unit.5)"},
        {root + "/sub", root + "/sub has no .zyl files (mod.unit.5)"},
        {root + "/gone.zyl", "can't read " + root + "/gone.zyl"},
    };
    // An argument ending in `.zyl` is taken as a single file and fails as unreadable. The others
    // are taken as directories, and a missing directory gives the same message as one without
    // sources.
    for (auto& c : cases) {
        auto r = load::load(c.arg, load_test::std_dir());
        ASSERT_FALSE(r.ok()) << c.arg;
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST(Load, MissingStandardTypes) {
    std::string root = write_tree({{"main.zyl", "fn main()\n    print(1)\n"}});
    // The directory `nostd` is never made, so the program itself is fine and the failure comes
    // from the standard library's side alone.
    auto r = load::load(root, root + "/nostd");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "can't read the standard types");
}

TEST(Load, SourceFilesSortedWithoutBareExtension) {
    std::string root = write_tree({{"b.zyl", ""}, {"a.zyl", ""}, {"ab.zyl", ""}, {".zyl", ""}, {"c.txt", ""}});
    auto files = load::source_files(root);
    ASSERT_EQ(files.size(), 3u);
    // Whole file names are compared: `a.zyl` precedes `ab.zyl` because `.` sorts before `b`. The
    // order matters because line bases are handed out file by file.
    EXPECT_EQ(files[0], root + "/a.zyl");
    EXPECT_EQ(files[1], root + "/ab.zyl");
    EXPECT_EQ(files[2], root + "/b.zyl");
}

TEST(Load, TextMapWinsOverDisk) {
    std::string root = write_tree({{"main.zyl", "fn main()\n    print(1)\n"}});
    load::TextMap texts;
    // The key has to be the path the loader forms for the file, here the root joined with the file
    // name. The file on disk declares `main`, so finding only `other` proves that the disk text
    // was not used.
    texts.set(root + "/main.zyl", "fn other()\n    print(2)\n");
    auto r = load::load_texts(root, load_test::std_dir(), texts);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(fn_named(r->program, "other"));
    EXPECT_FALSE(fn_named(r->program, "main"));
}

TEST(Load, FileLimit) {
    std::map<std::string, std::string> files;
    // Makes 1024 files, `f10000.zyl` to `f11023.zyl`, which is one more than allowed. Empty files
    // are enough, as they still count.
    for (int i = 0; i < 1024; ++i) files["f" + std::to_string(10000 + i) + ".zyl"] = "";
    std::string root = write_tree(files);
    auto r = load::load(root, load_test::std_dir());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "the program has more than 1023 files");
    (void)fs::remove(root + "/f11023.zyl");
    // With the last file removed exactly 1023 are left, so the limit itself is still accepted.
    EXPECT_TRUE(load::load(root, load_test::std_dir()).ok());
}

TEST(Load, ScanUsesFollowsTopLevelLinesOnly) {
    // Five lines with three top-level uses. `use inner` is indented inside a function and must not
    // be followed, while the `use` after that function still is.
    auto toks = syntax::lex("use geo.shapes\nuse c \"stdio.h\"\nfn f()\n    use inner\nuse std.csv as c\n").tokens;
    auto uses = load::scan_uses(toks);
    ASSERT_EQ(uses.size(), 3u);
    EXPECT_EQ(uses[0], (std::vector<std::string>{"geo", "shapes"}));
    // A C header is carried as a path of one part, which `header_of` turns back into the header's
    // name. An `as` name is not part of the path, as the third use shows.
    ASSERT_EQ(uses[1].size(), 1u);
    EXPECT_EQ(load::header_of(uses[1][0]), "stdio.h");
    EXPECT_EQ(uses[2], (std::vector<std::string>{"std", "csv"}));
}

TEST(Load, ShiftMovesHoleTokens) {
    auto toks = load::shift(syntax::lex("x := \"a{b}\"\n").tokens, 100);
    EXPECT_EQ(toks[0].pos.line, 101);
    // Without this flag the test would pass even if no hole token were found, because the checks
    // sit inside the loops.
    bool seen = false;
    for (auto& t : toks)
        if (t.tok.tag == syntax::TokTag::Interp)
            for (auto& p : t.tok.parts())
                for (auto& h : p.tokens) {
                    EXPECT_EQ(h.pos.line, 101);
                    seen = true;
                }
    EXPECT_TRUE(seen);
}

namespace {
syntax::Diag D(std::string rule, int64_t line, int64_t col, bool fixed = false, std::vector<fix::Edit> edits = {}) {
    syntax::Diag d;
    d.rule = std::move(rule);
    d.pos = ast::Pos{line, col};
    d.fixed = fixed;
    d.edits = std::move(edits);
    return d;
}
// The edit covers columns `from` up to but not including `to` on one line, so `E(1, 2, 6)` and
// `E(1, 6, 7)` touch without overlapping.
fix::Edit E(int64_t line, int64_t from, int64_t to) {
    return fix::span(ast::Pos{line, from}, ast::Pos{line, to}, "x");
}
}  // namespace

TEST(Load, OnePerLine) {
    // Stands for a parameter whose type is missing. In the last two cases a second report on the
    // same line survives it only when that report carries a fix.
    syntax::Diag untyped = D("gram.fn.2", 1, 7);
    untyped.message = "expected the parameter's type (written `name Type`), found `)`";
    struct Case {
        const char* what;
        std::vector<syntax::Diag> in;
        std::vector<std::string> rules;
        size_t first_edits;
    } cases[] = {
        {"first by column stays", {D("b", 1, 9), D("a", 1, 2), D("c", 2, 1)}, {"a", "c"}, 0},
        {"string rules always stay", {D("a", 1, 2), D("lex.str.3", 1, 5)}, {"a", "lex.str.3"}, 0},
        {"fixed replaces unfixed at the same place", {D("a", 1, 2), D("b", 1, 2, true, {E(1, 2, 3)})}, {"b"}, 1},
        {"apart fixed edits merge", {D("a", 1, 2, true, {E(1, 2, 3)}), D("b", 1, 6, true, {E(1, 6, 7)})}, {"a"}, 2},
        {"touching edits do not merge", {D("a", 1, 2, true, {E(1, 2, 6)}), D("b", 1, 6, true, {E(1, 6, 7)})}, {"a"}, 1},
        {"a parameter read on keeps a fix after it", {untyped, D("b", 1, 9, true, {E(1, 9, 10)})}, {"gram.fn.2", "b"}, 0},
        {"a parameter read on keeps out a report without a fix", {untyped, D("b", 1, 9)}, {"gram.fn.2"}, 0},
    };
    for (auto& c : cases) {
        auto out = load::one_per_line(c.in);
        std::vector<std::string> rules;
        for (auto& d : out) rules.push_back(d.rule);
        EXPECT_EQ(rules, c.rules) << c.what;
        if (!out.empty()) {
            // Merging moves edits into the report that stays. Two fixed reports whose edits cover
            // columns 2 to 3 and 6 to 7 give one report with 1 + 1 = 2 edits, while touching edits
            // leave it with its own one.
            EXPECT_EQ(out[0].edits.size(), c.first_edits) << c.what;
        }
    }
}

TEST(Load, LinkContracts) {
    ast::Program p;
    ast::TraitDecl t;
    t.name = "Shape";
    // The number is an index into `p.fns`, so the trait's declaration has to be placed first
    // there. `InTrait{0}` and `InImpl{0}` likewise point at the first trait and the first impl.
    t.methods = {0};
    p.traits.push_back(t);
    ast::ImplDecl i;
    i.trait_name = "Shape";
    p.impls.push_back(i);
    ast::FnDecl decl;
    decl.name = "area";
    decl.within.v = ast::Within::InTrait{0};
    decl.contracts.push_back(ast::Contract{});
    ast::FnDecl impl = decl;
    impl.within.v = ast::Within::InImpl{0};
    // The copy brought the trait's contract along. It is cleared so that the implementation has
    // none of its own.
    impl.contracts.clear();
    ast::FnDecl other = impl;
    other.name = "perimeter";
    p.fns = {decl, impl, other};
    ast::Program out = load::link_contracts(p);
    // `area` matches function 0 by name within the same trait and inherits from it. `perimeter`
    // has no counterpart in `Shape`, so its link stays empty.
    EXPECT_EQ(out.fns[1].inherits, std::optional<int64_t>(0));
    EXPECT_FALSE(out.fns[2].inherits);
    // The input program is left as it was; the links exist only in the returned one.
    EXPECT_FALSE(p.fns[1].inherits);
}

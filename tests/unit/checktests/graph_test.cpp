// The reach graph of the check-time tests: where blocks begin and end, what
// each links to, and which tests become cases under which names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ast/lines.hpp"
#include "checktests/checktests.hpp"
#include "syntax/lex/token.hpp"
#include "syntax/parse/parser.hpp"

using namespace zyl;
using checktests::closure;
using checktests::EdgeMemo;

namespace {

const char* const MAIN = R"(use shapes
# the head of the file

# the doc of Point
struct Point
    x int
# a note on Point, kept with it: a blank line follows

fn area(p Point) int
    p.x

# doc of the test
@test
fn measures()
    assert(area(Point(x: 1)) == 1)

fn Point.grow(self) Point
    Point(x: self.x + 1)

fn lonely()
    # names Sq in a comment only
    print("no declared word")

@test
fn sleeps()
    print("z")
)";

struct Prog {
    ast::Program prog;
    std::vector<std::string> texts;
};

Prog program() {
    syntax::Lexed lexed = syntax::lex(MAIN);
    syntax::Parsed parsed = syntax::parse_tokens(lexed.tokens);
    EXPECT_TRUE(lexed.diags.empty() && parsed.diags.empty());
    Prog p{parsed.prog, {MAIN}};
    p.prog.files = {ast::SourceFile{"main.zyl", "", 0}};
    // A second file: a module the root uses, with a test with and one
    // without parameters.
    p.prog.files.push_back(ast::SourceFile{"shapes/sq.zyl", "shapes", ast::FILE_LINES});
    p.texts.push_back("struct Sq\n    side int\n@test\nfn sq_ok()\n    assert(true)\n@test\nfn sq_gen(n int)\n    assert(true)\n");
    auto add = [&](const std::string& name, int64_t line, bool param) {
        ast::FnDecl f;
        f.name = "shapes." + name;
        f.pos = ast::Pos{ast::FILE_LINES + line, 4};
        f.attrs = {ast::Attr{"test", ast::Pos{ast::FILE_LINES + line - 1, 2}, std::nullopt}};
        if (param) f.params.resize(1);
        p.prog.fns.push_back(f);
    };
    add("sq_ok", 4, false);
    add("sq_gen", 7, true);
    ast::StructDecl sq;
    sq.name = "shapes.Sq";
    sq.pos = ast::Pos{ast::FILE_LINES + 1, 8};
    p.prog.structs.push_back(sq);
    return p;
}

std::vector<std::string> reached(const checktests::Reach& g, int64_t start) {
    EdgeMemo memo;
    std::vector<std::string> out;
    for (int64_t b : closure(g, start, memo)) out.push_back(g.blocks[size_t(b)].text.substr(0, 22));
    return out;
}

int64_t block_of(const checktests::Reach& g, const std::string& head) {
    for (size_t b = 0; b < g.blocks.size(); ++b)
        if (g.blocks[b].text.rfind(head, 0) == 0) return int64_t(b);
    return -1;
}

}  // namespace

TEST(ReachGraph, BlocksTakeTheirLeadLinesAndStopAtBlankOnes) {
    Prog p = program();
    auto g = checktests::graph(p.prog, p.texts, {}, "/nonexistent");
    ASSERT_EQ(g.blocks.size(), 9u);
    EXPECT_EQ(g.blocks[0].text, "# the doc of Point\nstruct Point\n    x int\n# a note on Point, kept with it: a blank line follows\n");
    EXPECT_EQ(g.blocks[1].text, "fn area(p Point) int\n    p.x\n");
    EXPECT_EQ(g.blocks[2].text.substr(0, 31), "# doc of the test\n@test\nfn meas");
    EXPECT_EQ(g.blocks[6].text, "struct Sq\n    side int");
    EXPECT_EQ(g.blocks[7].text, "@test\nfn sq_ok()\n    assert(true)");
    // The head before the first block, then the missing manifest and lock.
    EXPECT_EQ(g.loose, "use shapes\n# the head of the file\n\n\n");
    EXPECT_EQ(g.line_block[0][2], -1);
    EXPECT_EQ(g.line_block[0][3], 0);
    // Without effect lists every function counts as reaching the outside.
    EXPECT_EQ(g.blocks[1].fx, std::vector<std::string>{"proc"});
}

TEST(ReachGraph, ClosureFollowsNamesOwnersAndComments) {
    Prog p = program();
    auto g = checktests::graph(p.prog, p.texts, {}, "/nonexistent");
    // A test reaches what it calls, the types it names and the methods
    // written with those types as owner.
    EXPECT_EQ(reached(g, block_of(g, "# doc")),
              (std::vector<std::string>{"# doc of the test\n@tes", "fn area(p Point) int\n ", "fn Point.grow(self) Po",
                                        "# the doc of Point\nstr"}));
    // A word in a comment links as a call does.
    EXPECT_EQ(reached(g, block_of(g, "fn lonely")),
              (std::vector<std::string>{"fn lonely()\n    # name", "struct Sq\n    side int"}));
    EXPECT_EQ(reached(g, block_of(g, "@test\nfn sleeps")), std::vector<std::string>{"@test\nfn sleeps()\n    "});
}

TEST(ReachGraph, WordsAreRunsOfLettersDigitsAndUnderscores) {
    EXPECT_EQ(checktests::words_of("a.b_c(1x, a) é9 # b_c"), (std::vector<std::string>{"a", "b_c", "1x", "é9"}));
    EXPECT_EQ(checktests::last_part("shapes.Sq"), "Sq");
    EXPECT_EQ(checktests::used_modules("use shapes\nuse std.fs\nuse geo.shapes\n  use inner\nuse shapes\n"),
              std::vector<std::string>{"shapes"});
}

TEST(CheckCases, RootTestsAndParameterlessTestsOfUsedModules) {
    Prog p = program();
    // Effects by function index: `sleeps` reads the clock.
    std::vector<std::vector<std::string>> fx(p.prog.fns.size());
    for (size_t i = 0; i < p.prog.fns.size(); ++i)
        if (p.prog.fns[i].name == "sleeps") fx[i] = {"clock"};
    auto g = checktests::graph(p.prog, p.texts, fx, "/nonexistent");
    auto cs = checktests::cases(p.prog, p.texts, fx, g, 0);
    std::vector<std::string> names;
    for (const auto& c : cs) names.push_back(c.c.name + (c.c.outside ? "!" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"measures", "sleeps!", "shapes.sq_ok"}));
    // A module the root file does not use gives no cases.
    p.texts[0].replace(0, 10, "          ");
    EXPECT_EQ(checktests::cases(p.prog, p.texts, fx, g, 0).size(), 2u);
}

TEST(CheckCases, RootIndexMatchesPlainPathsThenBaseNames) {
    ast::Program p;
    p.files = {ast::SourceFile{"lib/x.zyl", "m", 0}, ast::SourceFile{"dir/main.zyl", "", 1},
               ast::SourceFile{"dir/other.zyl", "", 2}};
    std::vector<std::string> texts(3);
    EXPECT_EQ(checktests::root_index(p, texts, "./dir/main.zyl"), 1);
    EXPECT_EQ(checktests::root_index(p, texts, "/abs/dir/other.zyl"), 2);
    EXPECT_EQ(checktests::root_index(p, texts, "x.zyl"), -1);
}

/*
 * Checks how source text becomes a tree: which imports the parser adds by itself, how a syntax
 * error is reported, and which generic names are known while parsing. The generics tests parse one
 * text with and without a name, because `Pair[int](1)` gives a different tree in each case.
 */
#include <gtest/gtest.h>

#include "compile/parse_source.hpp"
#include "fixture.hpp"

using namespace zyl;
using namespace zyl::compile;

namespace {

std::vector<std::string> use_names(const ast::Program& prog) {
    std::vector<std::string> out;
    for (const ast::Use& u : prog.uses) {
        std::string name;
        for (const ast::Ident& i : u.path) name += (name.empty() ? "" : ".") + i.name;
        out.push_back(name);
    }
    return out;
}

}  // namespace

TEST(ParseSource, MentionsUi) {
    struct Case {
        const char* text;
        bool mentions;
    };
    // A hit must start a word and be followed by a dot, so a letter, digit, underscore, dot or
    // non-ASCII byte before it rules it out. `gui.x then ui.y` shows that the search goes on after
    // a rejected hit.
    const Case cases[] = {
        {"ui.run()", true},          {"x := (ui.draw)", true},  {"gui.x", false},
        {"my_ui.x", false},          {"a.ui.x", false},         {"2ui.x", false},
        {"\xc3\xa9ui.x", false},     {"gui.x then ui.y", true}, {"ui", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(mentions_ui(c.text), c.mentions) << c.text;
}

TEST(ParseSource, ImplicitUsesOfRegexAndUi) {
    struct Case {
        const char* module;
        const char* text;
        std::vector<std::string> uses;
    };
    // The raw text is scanned, so a mention in a comment or string also adds the import. An import
    // already ending in `regex` prevents a second one, and std.ui doesn't import itself. Regex is
    // added before ui, whatever their order in the text.
    const Case cases[] = {
        {"", "fn main()\n    x := 1  # regex.find\n", {"std.regex"}},
        {"", "fn main()\n    s := \"regex.\"\n", {"std.regex"}},
        {"", "use std.regex\nfn main()\n    r := regex.compile(\"a\")\n", {"std.regex"}},
        {"", "use pkg.text.regex\nfn main()\n    r := regex.compile(\"a\")\n", {"pkg.text.regex"}},
        {"", "fn main()\n    ui.run(regex.x)\n", {"std.regex", "std.ui"}},
        {"std.ui", "fn draw()\n    ui.x()\n", {}},
        {"", "fn main()\n    gui.x()\n", {}},
    };
    for (const Case& c : cases) {
        ParsedSource s = *parse_text(c.module, "a.zyl", c.text);
        EXPECT_EQ(use_names(s.prog), c.uses) << c.text;
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.module, c.module);
    }
    ast::Use added = parse_text("", "a.zyl", "fn main()\n    ui.run()\n")->prog.uses.at(0);
    EXPECT_EQ(added.pos, (ast::Pos{1, 1}));
    EXPECT_FALSE(added.alias);
}

TEST(ParseSource, SyntaxErrorEndsTheRunWithTheReport) {
    // Column 8 is the opening parenthesis, since `fn main` fills columns 1 to 7.
    std::string got = build_test::stopped(parse_text("", "bad.zyl", "fn main(\n"));
    EXPECT_TRUE(build_test::stops_with(
        got, "^1 bad.zyl:1:8: error\\[lex.stmt.2\\]: this `\\(` is never closed\n    fn main\\(\n"))
        << got;
}

TEST(ParseSource, ModuleFilesShareTheirGenericNames) {
    build_test::Tree t;
    // The file using Pair is listed before the one declaring it, so names must be gathered from
    // both before this one gets its final parse.
    const std::string user = "fn f()\n    b := Pair[int](1)\n";
    std::string a = t.put("m/a.zyl", user);
    std::string b = t.put("m/b.zyl", "pub struct Pair[T]\n    x T\n");
    auto parsed = parse_module("m", {a, b});
    ASSERT_TRUE(parsed.ok());
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].path, a);
    EXPECT_EQ((*parsed)[1].module, "m");
    // Pair[int] is a type argument list only when Pair is known as generic.
    EXPECT_EQ((*parsed)[0].prog, parse_with("m", a, user, {"Pair"})->prog);
    // Without the shared name the tree differs, which gives the equality above its force.
    EXPECT_NE((*parsed)[0].prog, parse_text("m", a, user)->prog);

    EXPECT_TRUE(parse_module("m", {})->empty());
    // One file that can't be read fails the whole module.
    auto missing = parse_module("m", {a, t.at("m/none.zyl")});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().io.kind, fs::IoKind::NotFound);
}

// Every module, the root and the others alike, knows the prelude's generic
// types: `Grid[int](1)` is a construction, not an index, in all of them.
TEST(ParseSource, EveryModuleKnowsThePreludeGenerics) {
    ASSERT_FALSE(prelude_generics().empty());
    EXPECT_TRUE(prelude_generics().count("Grid"));
    build_test::Tree t;
    const std::string user = "fn f()\n    g := Grid[int](1)\n";
    std::string p = t.put("a.zyl", user);
    EXPECT_EQ(parse_source("", p)->prog, parse_with("", p, user, {"Grid"})->prog);
    EXPECT_EQ(parse_source("m", p)->prog, parse_with("m", p, user, {"Grid"})->prog);
    EXPECT_NE(parse_source("m", p)->prog, parse_with("m", p, user, {})->prog);
}

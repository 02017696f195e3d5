#include <gtest/gtest.h>

#include "fixture.hpp"

using namespace parser_test;

namespace {

// The functions whose bodies wait, by name; each settled, one at a time
// or all side by side.
std::vector<std::string> settle_all(ast::Program& p, size_t apart) {
    std::vector<std::string> out;
    std::vector<const ast::FnDecl*> waiting;
    for (const ast::FnDecl& f : p.fns)
        if (f.later.body) out.push_back(f.name), waiting.push_back(&f);
    if (apart > 1) ast::settle_later_each(waiting, apart);
    for (const ast::FnDecl* f : waiting) {
        EXPECT_EQ(ast::settle_later(*f), "") << f->name;
        EXPECT_FALSE(f->later.body) << f->name;
    }
    return out;
}

}  // namespace

TEST(ParseLater, SettledBodiesAreTheWholeParse) {
    // What the body's lines must keep: positions of later lines and of
    // interpolated holes, comments and blank lines inside a body and between
    // functions, a doc comment, a multi-line text, local functions, a generic type declared
    // below its use in a body. Headers that
    // can't be read alone (a comment, a text, a line that goes on), bodies
    // that open with a contract, generic functions, methods and functions
    // inside types stay whole.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> later;
    } cases[] = {
        {"plain", "fn a(x int) int\n    y := x + 1\n\n    if y > 3\n        return y\n    \"{y}:{x}\".len()\n\n"
                  "# about b\n\n## b's doc\nfn b() str\n    s := \"\"\"\n    one\n      two\n    \"\"\"\n# inside\n    s\n",
         {"a", "b"}},
        {"attributes and nested", "@inline\nfn c() int\n    fn twice(t int) int\n        t * 2\n    twice(1)\n"
                                  "fn d() int\n    b := Box[int](v: 1)\n    b.v\n\nstruct Box[T]\n    v T\n",
         {"c", "d"}},
        {"stay whole",
         "fn e() int # why\n    1\n\nfn f(a int,\n    b int) int\n    a + b\n\nfn g(x int) int\n    requires x > 0\n    x\n\n"
         "fn h(s str) str\n    s + \"#\"\n\ntrait Get\n    fn get(self) int\n\nstruct P\n    v int\n\nimpl Get for P\n    fn get(self) int\n        1\n\n"
         "fn k(s str = \"(\") str\n    s\n\nfn id[T](x T) T\n    x\n\nfn P.twice(self) int\n    self.v * 2\n",
         {"h"}},
        {"many", many("fn fN(x int) int\n    y := x + N\n    if y > 3\n        return y\n    y * 2\n\n", 40), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        syntax::Lexed lexed = syntax::lex(c.text);
        ASSERT_TRUE(lexed.diags.empty()) << lexed.diags[0].message;
        syntax::Parsed whole = syntax::parse_tokens(std::move(lexed.tokens));
        ASSERT_TRUE(whole.diags.empty()) << whole.diags[0].message;
        for (size_t threads : {1, 4}) {
            auto later = syntax::parse_later_bodies(c.text, threads);
            ASSERT_TRUE(later.has_value()) << threads;
            std::vector<std::string> waited = settle_all(later->prog, threads);
            if (!c.later.empty()) EXPECT_EQ(waited, c.later) << threads;
            else EXPECT_EQ(waited.size(), 40u);
            EXPECT_TRUE(later->prog == whole.prog) << threads;
        }
    }
}

TEST(ParseLater, ABodyThatDoesNotParseSaysSoWhenSettled) {
    // The headers read; the broken body is found as it is asked for, at its
    // line in the whole text, and the others settle.
    std::string text = "fn good() int\n    1\n\nfn bad() int\n    x := )\n    x\n\nfn after() int\n    2\n";
    auto later = syntax::parse_later_bodies(text, 1);
    ASSERT_TRUE(later.has_value());
    ASSERT_EQ(later->prog.fns.size(), 3u);
    EXPECT_EQ(ast::settle_later(later->prog.fns[0]), "");
    std::string bad = ast::settle_later(later->prog.fns[1]);
    EXPECT_TRUE(text::starts_with(bad, "5:")) << bad;
    EXPECT_EQ(ast::settle_later(later->prog.fns[2]), "");
    // Settled side by side, the broken one still waits to say so.
    auto apart = syntax::parse_later_bodies(text, 1);
    ASSERT_TRUE(apart.has_value());
    ast::settle_later_each({&apart->prog.fns[0], &apart->prog.fns[1], &apart->prog.fns[2]}, 3);
    EXPECT_FALSE(apart->prog.fns[0].later.body);
    EXPECT_TRUE(apart->prog.fns[1].later.body);
    EXPECT_EQ(ast::settle_later(apart->prog.fns[1]), bad);
    // A header that does not read gives no parse: the caller reports it.
    EXPECT_FALSE(syntax::parse_later_bodies("fn good() int\n    1\nfn bad(\n", 1).has_value());
}

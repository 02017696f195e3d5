#include <gtest/gtest.h>

#include "fixture.hpp"

using namespace parser_test;

TEST(ParsePieces, ThePiecesJoinedAreTheWholeParse) {
    // What a cut must keep together or number afresh: an attribute line and
    // its function, `pub` lines, methods of traits and impls (indices into
    // the functions), interpolations, constants, types and `?`.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"functions", many("fn fN(x int) int\n    y := x + N\n    if y > 3\n        return y\n    y * 2\n\n", 40)},
        {"attributes and pub", many("@inline\nfn aN() int\n    N\n\npub fn bN(s str) str\n    \"{s}:{N}\"\n\n", 30)},
        {"types and constants",
         many("struct SN\n    x int\n\nenum EN\n    A\n    B(v int)\n\nKN := [1, 2,\n    3]\n\nfn gN() int\n    KN[0]\n\n", 30)},
        {"traits and impls",
         many("trait TN\n    fn tN(self) int\n\nstruct PN\n    x int\n\nimpl TN for PN\n    fn tN(self) int\n        self.x\n\n"
              "fn uN(p PN) int ! str\n    return p.tN()\n\n",
              30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        syntax::Parsed whole = syntax::parse_tokens(syntax::lex(c.text).tokens);
        ASSERT_TRUE(whole.diags.empty()) << whole.diags[0].message;
        for (size_t threads : {2, 4, 8}) {
            std::vector<syntax::Token> tokens = syntax::lex(c.text).tokens;
            auto pieces = syntax::parse_tokens_in_pieces(tokens, threads);
            ASSERT_TRUE(pieces.has_value());
            EXPECT_TRUE(pieces->prog == whole.prog) << threads;
            EXPECT_EQ(pieces->generic_types, whole.generic_types);
        }
    }
}

TEST(ParsePieces, AUseLineOrAProblemKeepsTheParseWhole) {
    // A `use` names a module for what follows it: the tokens stay for the
    // whole parse. A piece with a problem gives none, so the caller parses
    // the whole for its reports.
    std::string used = "use geo\n\n" + many("fn fN() int\n    N\n\n", 40);
    std::vector<syntax::Token> tokens = syntax::lex(used).tokens;
    size_t count = tokens.size();
    EXPECT_FALSE(syntax::parse_tokens_in_pieces(tokens, 4).has_value());
    EXPECT_EQ(tokens.size(), count);
    std::string broken = many("fn fN() int\n    N\n\n", 40) + "fn bad(\n" + many("fn gN() int\n    N\n\n", 40);
    std::vector<syntax::Token> more = syntax::lex(broken).tokens;
    EXPECT_FALSE(syntax::parse_tokens_in_pieces(more, 4).has_value());
}

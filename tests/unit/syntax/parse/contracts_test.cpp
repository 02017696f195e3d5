// The texts that contracts keep: the condition and the hidden names of
// `old(...)` captures, in the canonical spacing of rendered tokens.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace parser_test {
namespace {

// Each condition is parsed as the `requires` clause of a small function, and the text kept for it
// must not depend on the spacing of the source.
TEST(ContractText, RenderedFromTokens) {
    struct Case {
        const char* cond;
        const char* text;
    };
    // Spacing follows a token's role: in `f( -x ) >a-b` the first minus is a sign and stays
    // attached, the second is an operator and gets spaces. A hole loses its format spec, so
    // `{x:>8}` is kept as `{x}`.
    const Case cases[] = {
        {R"(s  ==  "q\"\\\{x}\t")", R"(s == "q\"\\\{x}\t")"},
        {R"(s == "{x:>8} of {n}")", R"(s == "{x} of {n}")"},
        {"x < 1.5e-7 or x > 1e20", "x < 1.5e-7 or x > 1e20"},
        {"x  >2.5", "x > 2.5"},
        {"c == '\\t' or c == '\\''", "c == '\\t' or c == '''"},
        {"c != '\"'", "c != '\\\"'"},
        {"x == -1", "x == -1"},
        {"f( -x ) >a-b", "f(-x) > a - b"},
        {"not -x > 0 and ok", "not -x > 0 and ok"},
        {"xs.len( ) >0", "xs.len() > 0"},
    };
    for (const Case& c : cases) {
        auto p = parse(std::string("fn f(x int)\n    requires ") + c.cond + "\n    return\n");
        // These checks stop the test before the indexing below could read a missing function or
        // contract.
        ASSERT_EQ(diag_rules(p), "") << c.cond;
        ASSERT_EQ(p.prog.fns.size(), 1u) << c.cond;
        ASSERT_EQ(p.prog.fns[0].contracts.size(), 1u) << c.cond;
        EXPECT_EQ(p.prog.fns[0].contracts[0].text, c.text) << c.cond;
    }
}

TEST(ContractText, OldNames) {
    auto p = parse("fn f(x int)\n    ensures old( xs [ i ] ) == old(-x) + old( 'a' )\n    return\n");
    ASSERT_EQ(diag_rules(p), "");
    const auto& c = p.prog.fns[0].contracts[0];
    // Captures are listed in source order, and each name is spelled exactly as it appears in the
    // contract's text.
    ASSERT_EQ(c.olds.size(), 3u);
    EXPECT_EQ(c.olds[0].name, "old(xs[i])");
    EXPECT_EQ(c.olds[1].name, "old(-x)");
    EXPECT_EQ(c.olds[2].name, "old('a')");
    EXPECT_EQ(c.text, "old(xs[i]) == old(-x) + old('a')");
}

}  // namespace
}  // namespace parser_test

// Straight-line programs: printing, literals, calls, bindings.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace lower_test {
namespace {

// One `print` becomes two runtime calls, the text and then the newline, and the literal is
// referred to by its index, #0.
TEST(LowerPrint, Hello) {
    EXPECT_EQ(main_of("fn main()\n    print(\"hello\")\n"),
              "fn main() unit\n"
              "  b0:\n"
              "    v0 str = str #0\n"
              "    call rt.out_str(v0)\n"
              "    call rt.out_nl()\n"
              "    return");
}

TEST(LowerSites, CheckedOperationsNameTheirRule) {
    // Each checked operation traps through a site that names its rule and
    // where the operation stands.
    const struct {
        const char* src;
        // Rule, operation and line:column, parted by single spaces. An empty operation leaves two
        // spaces in a row, as in "type.coll.4  2:14". The column is that of the operator, bracket
        // or method name: in `    return a / b` the `/` stands at 14.
        const char* site;
    } cases[] = {
        {"fn f(a int, b int) int\n    return a / b\n", "expr.arith.3 / 2:14"},
        {"fn f(a int, b int) int\n    return a % b\n", "expr.arith.3 % 2:14"},
        {"fn f(a int, b int) int\n    return a + b\n", "expr.arith.1 + 2:14"},
        {"fn f(a int) int\n    return -a\n", "expr.arith.1 - 2:12"},
        {"fn f(xs List[int]) int\n    return xs[2]\n", "type.coll.4  2:14"},
        {"fn f(a int, b int) int\n    return a.shl(b)\n", "expr.bit.2 shl 2:14"},
        {"fn f(a int, b int) int\n    return a >> b\n", "expr.bit.2 shr 2:14"},
        {"fn f(a int, b int) int\n    return a & b\n", ""},
        {"fn f(a int) int\n    return a.abs()\n", "expr.arith.1 abs 2:14"},
        {"fn f(x float) int\n    return x.to_int()\n", "type.num.9  2:14"},
    };
    for (const auto& c : cases) {
        auto r = lower({source(c.src)});
        // Ends the whole test on failure, so `r` is not read without a value.
        ASSERT_TRUE(r.ok()) << problems(r.error());
        std::vector<std::string> seen;
        for (const auto& s : r->sites)
            if (s.func == "f")
                seen.push_back(s.rule + " " + s.op + " " + std::to_string(s.line) + ":" + std::to_string(s.col));
        // All sites of `f` are joined, so an extra one fails the case too, and the empty text for
        // `a & b` demands that there be none.
        EXPECT_EQ(text::join(seen, ", "), c.site) << c.src;
    }
}

}  // namespace
}  // namespace lower_test

// Tensor operations: the rule of the trap each operation's check reports.
#include <gtest/gtest.h>

#include <set>

#include "fixture.hpp"

namespace lower_test {
namespace {

TEST(LowerTensor, EachCheckTrapsWithItsRule) {
    struct Case {
        const char* expr;
        std::set<std::string> rules;
    };
    const Case cases[] = {
        {"a.transpose()", {"std.tensor.12"}},
        {"a.argmax()", {"std.tensor.11", "std.tensor.17"}},
        {"a.matmul(a)", {"std.tensor.7"}},
        {"a.dot(a)", {"std.tensor.4"}},
        {"a.reshape([3])", {"std.tensor.2"}},
        {"a[0]", {"std.tensor.15"}},
        {"b.sum()", {"std.tensor.6"}},
        {"b * 2", {"std.tensor.6"}},
        {"a * a + a", {"std.tensor.4"}},
    };
    for (const Case& c : cases) {
        std::string src = std::string("fn main()\n    a := tensor.from([1.0, 2.0])\n    b := tensor.from([1, 2])\n") +
                          "    x := " + c.expr + "\n";
        auto r = lower({source(src)});
        ASSERT_TRUE(r.ok()) << c.expr << "\n" << problems(r.error());
        std::set<std::string> seen;
        for (const auto& s : r->sites)
            if (s.line == 4 && s.rule.rfind("std.tensor.", 0) == 0) seen.insert(s.rule);
        EXPECT_EQ(seen, c.rules) << c.expr;
    }
}

}  // namespace
}  // namespace lower_test

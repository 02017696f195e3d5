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
        {"a.relu()", {}},
        {"a.top2(0)", {"std.tensor.11", "std.tensor.23"}},
        {"a.round()", {"std.tensor.19"}},
        {"a.clamp(0.0, 1.0)", {"std.tensor.18"}},
        {"a.conv2d(a)", {"std.tensor.16"}},
    };
    for (const Case& c : cases) {
        std::string src = std::string("fn main()\n    a := tensor.from([1.0, 2.0])\n    b := tensor.from([1, 2])\n") +
                          "    x := " + c.expr + "\n";
        auto r = lower({source(src)});
        ASSERT_TRUE(r.ok()) << c.expr << "\n" << problems(r.error());
        // A set drops repeats, so `a * a + a`, with its two operators, expects `std.tensor.4`
        // once; for `a.relu()` it must stay empty.
        std::set<std::string> seen;
        for (const auto& s : r->sites)
            if (s.line == 4 && s.rule.rfind("std.tensor.", 0) == 0) seen.insert(s.rule);
        EXPECT_EQ(seen, c.rules) << c.expr;
    }
}

// The float-only methods on an `int` tensor match no row of the table, and
// arguments of the wrong type are named in the refusal.
TEST(LowerTensor, RefusesWhatNoRowTakes) {
    struct Case {
        const char* expr;
        const char* want;
    };
    const Case cases[] = {
        {"b.relu()", "`.relu()` on `Tensor[int]`"},
        {"b.top2(0)", "`.top2()` on `Tensor[int]`"},
        {"b.round()", "`.round()` on `Tensor[int]`"},
        {"b.clamp(0.0, 1.0)", "`.clamp()` on `Tensor[int]`"},
        {"b.conv2d(b)", "`.conv2d()` on `Tensor[int]`"},
        {"a.top2()", "`.top2()` on `Tensor[float]`"},
        {"a.clamp(0.0, \"x\")", "`.clamp()` with a `str` bound"},
        {"a.conv2d(b)", "`.conv2d()` with a `Tensor[int]`"},
    };
    for (const Case& c : cases) {
        std::string src = std::string("fn main()\n    a := tensor.from([1.0, 2.0])\n    b := tensor.from([1, 2])\n") +
                          "    x := " + c.expr + "\n";
        // Column 12 is the method name: the indent and `x := ` fill columns 1 to 9, the one-letter
        // receiver is at 10 and the dot at 11. A longer receiver would shift it.
        EXPECT_EQ(problems_of(src), std::string("main.zyl:4:12 native.subset.1 not in the native subset yet: ") + c.want)
            << c.expr;
    }
}

}  // namespace
}  // namespace lower_test

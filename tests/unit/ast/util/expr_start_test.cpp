/*
 * Checks three helpers on hand-built expressions: expr_start, which walks down a postfix chain to
 * the position of its leftmost part, handle_expr, which turns a handled value into an or-else
 * node, and arg_body, which looks through a closure.
 */
#include <gtest/gtest.h>

#include "ast/walk.hpp"
#include "build.hpp"

namespace expr_start_cases {

using namespace build;

TEST(ExprStart, FollowsPostfixChainsToTheirLeftmostPart) {
    struct Case {
        const char* what;
        Expr e;
        Pos want;
    };
    Expr name = N("x", 7, 5);
    // A chain has a start only if its leftmost part carries one: name.items()[0] gives 7:5 from
    // the name, while [name].len() ends at a list literal and gives 0:0, as do operators and
    // closures.
    std::vector<Case> cases{
        {"name", name, at(7, 5)},
        {"method on name, then indexed", idx(meth(name, "items"), I(0)), at(7, 5)},
        {"call, member, try", try_(mem(call(name, {}), "f")), at(7, 5)},
        {"none literal", Expr{Expr::NoneLit{at(3, 4)}}, at(3, 4)},
        {"hole", Expr{Expr::Hole{at(2, 9)}}, at(2, 9)},
        {"string", Expr{Expr::Str{"s", at(4, 2)}}, at(4, 2)},
        {"generic name", Expr{Expr::TypeArgs{"f", {}, at(6, 3)}}, at(6, 3)},
        {"binary", add(name, I(1)), at(0, 0)},
        {"list literal", list({name}), at(0, 0)},
        {"negation", neg(name), at(0, 0)},
        {"method on list literal", meth(list({name}), "len"), at(0, 0)},
        {"closure", closure({"a"}, name), at(0, 0)},
    };
    for (auto& c : cases) EXPECT_EQ(expr_start(c.e), c.want) << c.what;
}

TEST(ExprStart, HandleValueOnlyWhenTheElseLeaves) {
    Expr v = meth(N("r", 4, 8), "read");
    // The new node takes its position from the start of r.read(), which is r at 4:8. Asserting e
    // first keeps the dereference below from running on an empty result.
    auto e = handle_expr(v, leave(ret(I(1))));
    ASSERT_TRUE(e);
    auto* o = std::get_if<Expr::OrElse>(&e->v);
    ASSERT_TRUE(o);
    EXPECT_EQ(*o->value, v);
    EXPECT_EQ(o->otherwise->kind(), Else::Kind::Leave);
    EXPECT_EQ(o->pos, at(4, 8));

    EXPECT_FALSE(handle_expr(v, fallback(I(0))));
    EXPECT_FALSE(handle_expr(v, handler("e", {})));
}

TEST(ExprStart, ArgBodyUnwrapsAClosure) {
    Expr body = add(N("x"), I(1));
    EXPECT_EQ(arg_body(arg(closure({"x"}, body))), body);
    EXPECT_EQ(arg_body(arg(body)), body);
}

}  // namespace expr_start_cases

/*
 * Checks the AST helpers that take select statements apart and those that recognise a yield, on
 * trees put together with builder functions instead of parsed source. The select test compares the
 * lists of heads and bodies with the arms they came from. The yield tests place one yield
 * statement, or only its call, in many surroundings to see where has_yield finds it, then take a
 * built statement apart to get its operand back.
 */
#include <gtest/gtest.h>

#include "ast/walk.hpp"
#include "build.hpp"

namespace yields_cases {

using namespace build;

TEST(Select, HeadsBodiesAndFallback) {
    std::vector<SelectArm> arms{
        recv("v", N("c1"), {eval(N("a"))}),
        send(N("c2"), N("v"), {}),
        after(I(100), {}),
        closed({}),
    };
    // Four arms give four heads, but not one apiece: the receive adds c1, the send adds both c2
    // and v, the timeout adds 100 and the closed arm adds nothing.
    auto heads = select_heads(arms);
    ASSERT_EQ(heads.size(), 4u);
    EXPECT_EQ(heads[0], N("c1"));
    EXPECT_EQ(heads[1], N("c2"));
    EXPECT_EQ(heads[2], N("v"));
    EXPECT_EQ(heads[3], I(100));
    auto bodies = select_bodies(arms);
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(bodies[0], arms[0].body);

    EXPECT_TRUE(select_has_fallback(arms));
    // A receive and a send make no fallback; adding a closed arm does, and an after arm does on
    // its own.
    EXPECT_FALSE(select_has_fallback({arms[0], arms[1]}));
    EXPECT_TRUE(select_has_fallback({arms[0], arms[3]}));
    EXPECT_TRUE(select_has_fallback({arms[2]}));
    EXPECT_FALSE(select_has_fallback({}));
}

TEST(Yields, FoundOnlyAsStatementsOutsideLocalFunctions) {
    Stmt y = yield_call(N("v"), at(3, 5));
    // The bare call without its statement, for the cases that use its value: there it must not
    // count.
    Expr yv = std::get<Stmt::Eval>(y.v).value;
    auto deep = [&](Stmt inner) {
        // match arm -> if branch -> while
        return eval(match(N("s"), {arm(pwild(), {eval(if_({br(N("c"), {while_(N("w"), {inner})})}))})}));
    };
    struct Case {
        const char* what;
        Body body;
        bool want;
    };
    std::vector<Case> cases{
        {"only a yield", {y}, true},
        {"inside while in if in match", {deep(y)}, true},
        {"for, with, unsafe, defer", {for_("i", N("xs"), {with(N("m"), "g", {unsafe({defer(y)})})})}, true},
        {"select arm", {select({recv("v", N("c"), {}), closed({y})})}, true},
        {"handle else block", {handle(N("r"), handler("e", {y}))}, true},
        {"let else block", {let("a", N("r"), false, handler(std::nullopt, {y}))}, true},
        {"or-else block in an assignment",
         {assign(N("a"), or_else(N("r"), leave(Stmt{Stmt::Eval{if_({br(N("c"), {y})})}})))},
         true},
        {"else body of an if", {eval(if_({br(N("c"), {})}, Body{y}))}, true},
        {"let of a yield call", {let("a", yv)}, false},
        {"return of a yield call", {ret(yv)}, false},
        {"yield call as an argument", {eval(call("f", {yv}))}, false},
        {"yield call in an if condition", {eval(if_({br(yv, {})}))}, false},
        {"two arguments", {eval(call("yield", {N("a"), N("b")}))}, false},
        {"member named yield", {eval(call(mem(N("g"), "yield"), args({N("a")})))}, false},
        {"method named yield", {eval(meth(N("g"), "yield", args({N("a")})))}, false},
        {"local function", {local_fn(fn("gen", {}, Body{y}))}, false},
        {"closure body", {eval(closure({}, if_({br(N("c"), {y})})))}, false},
        {"empty", {}, false},
    };
    for (auto& c : cases) EXPECT_EQ(has_yield(c.body), c.want) << c.what;
}

TEST(Yields, BuiltStatementGivesItsOperandBack) {
    Expr v = add(N("a", 3, 11), I(1));
    Stmt y = yield_call(v, at(3, 5));
    EXPECT_TRUE(stmt_yields(y));
    auto op = yield_stmt_operand(y);
    ASSERT_TRUE(op);
    EXPECT_EQ(*op, v);
    auto& c = std::get<Expr::Call>(std::get<Stmt::Eval>(y.v).value.v);
    // The given position must reach both the call and its callee name.
    EXPECT_EQ(c.pos, at(3, 5));
    EXPECT_EQ(std::get<Expr::Name>(c.callee->v).pos, at(3, 5));
    EXPECT_TRUE(is_yield_callee(*c.callee));
    ASSERT_EQ(c.args.size(), 1u);
    EXPECT_FALSE(c.args[0].label || c.args[0].mutable_ || c.args[0].moved || c.args[0].param);

    // The same call under a return is not a yield statement.
    EXPECT_FALSE(yield_stmt_operand(ret(std::get<Stmt::Eval>(y.v).value)));
    EXPECT_FALSE(yield_operand(call("f", {v})));
    EXPECT_FALSE(is_yield_callee(S("yield")));
}

}  // namespace yields_cases

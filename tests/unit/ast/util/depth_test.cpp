#include <gtest/gtest.h>

#include "ast/loop_scan.hpp"
#include "ast/narrow.hpp"
#include "ast/walk.hpp"
#include "build.hpp"

namespace depth_cases {

using namespace build;

// A hand-built tree deeper than any reader makes: the walkers stop at their
// bound instead of running out of stack.
TEST(Depth, WalkersStopOnHugeTrees) {
    const int deep = WALK_DEPTH_LIMIT + 100;
    Expr e = N("x");
    for (int i = 0; i < deep; ++i) e = neg(std::move(e));
    Body body;
    body.push_back(eval(std::move(e)));
    for (int i = 0; i < deep; ++i) {
        // Moved, not listed: an initializer list would copy the whole tree.
        std::vector<Branch> bs;
        bs.push_back(br(N("c"), std::move(body)));
        Body outer;
        outer.push_back(eval(if_(std::move(bs))));
        body = std::move(outer);
    }

    OrderedSet names;
    block_names(body, names);
    EXPECT_EQ(text(names), "c");
    EXPECT_FALSE(has_yield(body));

    LoopScan s = new_scan();
    scan_block(s, body, 0);
    EXPECT_EQ(s.reason, "a nesting too deep to scan");

    NarrowMap m;
    FnDecl f = fn("f", {{"x", false}}, std::nullopt);
    f.body = std::move(body);  // a copy would recurse as deep as the tree
    narrow_fn(f, 0, m);
    EXPECT_TRUE(m.empty());

    Expr chain = N("x", 4, 2);
    for (int i = 0; i < deep; ++i) chain = mem(std::move(chain), "f");
    EXPECT_EQ(expr_start(chain), at(4, 2));
}

}  // namespace depth_cases

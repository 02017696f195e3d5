// The contract prover: its interval arithmetic (ends at 2^62 included), the
// conditions it decides and assumes, and the verdicts of whole-program walks,
// among them programs the checker would refuse, which the build still lowers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ast/walk.hpp"
#include "check/prove/prove.hpp"
#include "parse_program.hpp"

using namespace zyl;
using namespace zyl::check;

namespace {

// The expression of the last line of a one-function program; "x", "y", "n"
// and friends are whatever the facts say they are.
ast::Expr expr(const std::string& text) {
    // The static list keeps each parsed program until the process ends, so the tree behind an
    // expression handed out earlier outlives this call.
    static std::vector<ast::Program> keep;
    keep.push_back(check_test::parse_program("fn t()\n    " + text + "\n"));
    // Taken after the push_back, which may move the programs already in the list. The text must
    // form an expression statement, or the std::get below throws.
    const auto& body = *keep.back().fns.at(0).body;
    return std::get<ast::Stmt::Eval>(body.back().v).value;
}

// Facts in which each name is a known int without any bounds or relations. A name has to be in
// both sets, as the tests on forgetting tell the two apart.
PvFacts ints(std::initializer_list<const char*> names) {
    PvFacts f = pv_empty();
    for (const char* n : names) {
        f.names.insert(n);
        f.ints.insert(n);
    }
    return f;
}

// Returns new facts and leaves the caller's untouched, so calls can be nested to pile up
// conditions. With `positive` false the condition is taken to be false instead.
PvFacts assume(PvFacts f, const std::string& cond, bool positive = true) {
    return pv_assume(f, expr(cond), positive, pv_direct());
}

PvVal value(const PvFacts& f, const std::string& e) { return pv_value(f, expr(e), pv_direct()); }

// Folds the verdict and its safety into one number: 1 is true, 0 is false and -1 undecided,
// whether safe or not. A condition found true whose evaluation may overflow gives 101.
int decide(const PvFacts& f, const std::string& cond) {
    PvDec d = pv_decide(f, expr(cond), pv_direct());
    return d.safe || d.v < 0 ? d.v : 100 + d.v;  // 100+: decided but not safe
}

// A value without a key, with both ends included.
PvVal span(int64_t lo, int64_t hi) { return pv_span(lo, hi, true); }

// The largest magnitude that multiplication accepts, 2^31. Two factors of this size give exactly
// 2^62, the edge the tests below probe.
constexpr int64_t P31 = PV_SMALL;

}  // namespace

TEST(ProveValues, KeysOffsetsAndBounds) {
    PvFacts f = ints({"x"});
    PvVal v = value(f, "x + 1");
    EXPECT_EQ(v.key, "x");
    EXPECT_EQ(v.off, 1);
    // Without an upper bound on x, the addition itself may overflow, so the value is known by key
    // and offset but is not safe.
    EXPECT_FALSE(v.safe);
    // x now lies in 0..99, so x + 1 lies in 1..100 and can no longer overflow.
    f = assume(assume(f, "x < 100"), "x >= 0");
    v = value(f, "x + 1");
    EXPECT_TRUE(v.safe);
    EXPECT_EQ(v.lo, 1);
    EXPECT_EQ(v.hi, 100);
    // Same key: exact whatever the bounds.
    PvIv d = pv_diff(ints({"x"}), value(ints({"x"}), "x + 3"), value(ints({"x"}), "x + 1"));
    // The unknown x cancels out and the offsets remain: 3 - 1 = 2 at both ends.
    EXPECT_EQ(d, (PvIv{2, 2}));
    EXPECT_EQ(value(f, "7"), (PvVal{"", 0, 7, 7, true}));
    EXPECT_EQ(value(f, "-7"), (PvVal{"", 0, -7, -7, true}));
    // A literal in hexadecimal spelling, built by hand here, yields no value at all.
    EXPECT_EQ(pv_value(f, ast::Expr{ast::Expr::Int{"0x10", {}}}, pv_direct()), pv_none());
    // A length has bounds without any assumption, whereas an unknown name such as `y` has none.
    EXPECT_EQ(pv_bounds(f, "ys.len()"), (PvIv{0, PV_LEN_MAX}));
    EXPECT_EQ(pv_bounds(f, "y"), (PvIv{-PV_INF, PV_INF}));
    // An expression made of literals alone is reported by pv_lit_only and does not count as an int
    // here, which is also why `3 < 5` stays undecided in the Conditions test.
    EXPECT_FALSE(pv_is_int(f, expr("3 + 4"), pv_direct()));
    EXPECT_TRUE(pv_lit_only(expr("3 + 4")));
}

TEST(ProveValues, ArithmeticTable) {
    struct Case {
        const char* what;
        PvVal got;
        int64_t lo, hi;  // PV_INF / -PV_INF: unbounded
    };
    const PvFacts none = pv_empty();
    // A remainder takes the sign of the dividend, so n % 10 reaches down to -9 once n may be
    // negative. Division rounds toward zero: -5 / 2 is -2, not -3. A difference pairs opposite
    // ends: 10 - 2 = 8 and 20 - 1 = 19.
    const Case cases[] = {
        {"corners at +-2^62 are unbounded", pv_mul(span(0, P31), span(-P31, P31)), -PV_INF, PV_INF},
        {"n % 10, n >= 0", pv_rem(span(0, PV_INF), span(10, 10)), 0, 9},
        {"n % 10, n unbounded below", pv_rem(span(-PV_INF, 50), span(10, 10)), -9, 9},
        {"n / 2 truncates", pv_div(span(-5, 5), span(2, 2)), -2, 2},
        {"negation swaps ends", pv_neg(span(-3, 8)), -8, 3},
        {"sum of spans", pv_add(span(1, 2), pv_span(3, PV_INF, false)), 4, PV_INF},
        {"difference of spans", pv_sub(none, span(10, 20), span(1, 2)), 8, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An end that counts as unknown is mapped to plus or minus PV_INF first, so the table does
        // not depend on the exact number an unbounded end holds.
        EXPECT_EQ(pv_lo_known(c.got.lo) ? c.got.lo : -PV_INF, c.lo);
        EXPECT_EQ(pv_hi_known(c.got.hi) ? c.got.hi : PV_INF, c.hi);
        EXPECT_TRUE(c.got.key.empty());
    }
    // Outside ±2^31, or by a divisor that is not a positive constant: nothing.
    EXPECT_EQ(pv_mul(span(0, P31 + 1), span(0, 1)), pv_none());
    // A divisor in 0..5 is not one constant and may be zero, so not even the small dividend yields
    // a bound.
    EXPECT_EQ(pv_rem(span(0, 9), span(0, 5)), pv_none());
    EXPECT_EQ(pv_div(span(0, 9), span(-2, -2)), pv_none());
}

// Ends at 2^62 must never be summed in 64 bits: the sums saturate and the
// results stay sound bounds, never wrap around to small numbers.
TEST(ProveValues, SumsAtTheEdgeDoNotOverflow) {
    PvVal top = pv_mul(span(P31, P31), span(P31, P31));  // exactly 2^62
    // The same number 2^62 is a known lower end but an unknown upper end, since reaching the limit
    // from below means unbounded. For -2^62 the roles are reversed.
    EXPECT_TRUE(pv_lo_known(top.lo));
    EXPECT_FALSE(pv_hi_known(top.hi));
    EXPECT_FALSE(top.safe);
    PvVal bottom = pv_mul(span(-P31, -P31), span(P31, P31));  // exactly -2^62
    EXPECT_TRUE(pv_hi_known(bottom.hi));
    EXPECT_FALSE(pv_lo_known(bottom.lo));

    // The lower ends add up to 2^63, one more than int64_t can hold. A wrapped sum would be
    // negative, which the sign check catches.
    PvVal twice = pv_add(top, top);
    EXPECT_GT(twice.lo, 0);
    EXPECT_FALSE(twice.safe);
    PvVal as_const = pv_shift(top, PV_INF - 1, true);
    EXPECT_GT(as_const.lo, 0);
    // Subtracting -2^62 from 2^62 also makes 2^63, so the difference has to saturate and stay
    // positive. The opposite order must stay negative.
    PvIv d = pv_diff(pv_empty(), top, bottom);
    EXPECT_GT(d.lo, 0);
    d = pv_diff(pv_empty(), bottom, top);
    EXPECT_LT(d.hi, 0);
    // Assuming x <= bottom has to leave x with a negative upper bound, although bottom has no
    // known lower end.
    PvFacts f = pv_le(pv_empty(), pv_key(pv_empty(), "x"), bottom, 0);
    EXPECT_LT(pv_bounds(f, "x").hi, 0);
}

TEST(ProveValues, RelationsAndForgetting) {
    PvFacts f = ints({"a", "b", "c"});
    f = assume(f, "a < b");
    f = assume(f, "b <= c");
    // pv_rel gives the largest known value of the first name minus the second: a < b on integers
    // is a - b <= -1. Adding b - c <= 0 along the chain gives a - c <= -1, which is a < c.
    EXPECT_EQ(pv_rel(f, "a", "b"), -1);
    EXPECT_EQ(pv_rel(f, "a", "c"), -1);  // a chain of two
    EXPECT_EQ(decide(f, "a < c"), 1);
    // Forgetting b also removes the relations through it, so the chain from a to c breaks. The
    // name moves to the locals and is no longer known to be an int.
    PvFacts g = pv_forget(f, "b");
    EXPECT_EQ(pv_rel(g, "a", "c"), std::nullopt);
    EXPECT_TRUE(g.locals.count("b"));
    EXPECT_FALSE(g.ints.count("b"));

    // The 65th relation is dropped; the caps of the same call are kept.
    PvFacts many = ints({"p", "q"});
    // Equal relations are not merged, so assuming the same one 64 times fills the table to
    // PV_MAX_RELS.
    for (int i = 0; i < 64; i++) many = assume(many, "p <= q");
    ASSERT_EQ(many.rels.size(), PV_MAX_RELS);
    // A cap by a constant is stored with the bounds of p, not in the relation table, so it is
    // still recorded when that table is full.
    PvFacts more = pv_le(many, pv_key(many, "p"), span(5, 5), 0);
    more = pv_le(more, pv_key(more, "p"), pv_key(more, "q"), 0);
    EXPECT_EQ(more.rels.size(), PV_MAX_RELS);
    EXPECT_EQ(pv_bounds(more, "p").hi, 5);
}

TEST(ProveDecide, Conditions) {
    // x lies in 0..9 from here on, while y, a and b have no bounds.
    PvFacts f = assume(assume(ints({"x", "y", "a", "b"}), "x >= 0"), "x <= 9");
    struct Case {
        const char* cond;
        int want;
    };
    // A false left side settles `and` whatever y is, and a true right side settles `or` even after
    // an undecided left. A sum with the unbounded y decides nothing.
    const Case cases[] = {
        {"x < 10", 1},       {"x > 9", 0},           {"x == 5", -1},          {"not (x < 0)", 1},
        {"3 < 5", -1},       {"x > 0 and y > 0", -1}, {"x < 0 and y > 0", 0}, {"y > 0 or x < 10", 1},
        {"x >= 0 or y > 0", 1}, {"true", 1},         {"x + y > 0", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(decide(f, c.cond), c.want) << c.cond;
    // An undecided but safe left side leaves `or` to its right side...
    PvFacts g = assume(f, "y >= 0");
    // With y in 0..5, `y > 3` is undecided but cannot overflow, and `y > 5` is false.
    g = assume(g, "y <= 5");
    EXPECT_EQ(decide(g, "y > 3 or x < 10"), 1);
    EXPECT_EQ(decide(g, "y > 5 or x > 9"), 0);
    // ...while `and` does not decide a false right side after an undecided left.
    EXPECT_EQ(decide(g, "y > 3 and x > 9"), -1);
    EXPECT_EQ(decide(g, "x > 0 and y > 9"), -1);
}

TEST(ProveDecide, Assumptions) {
    const PvFacts f = ints({"a", "b", "c", "d", "x"});
    // Excluding a single value leaves a hole that an interval cannot express, so no fact is
    // recorded.
    EXPECT_TRUE(assume(f, "x != 5").rels.empty());
    EXPECT_TRUE(assume(f, "x != 5").bounds.empty());
    PvFacts g = assume(f, "not (a > b)");
    EXPECT_EQ(pv_rel(g, "a", "b"), 0);
    // When an `or` holds, either side may be the true one, so neither can be assumed. When it is
    // false, both sides are false: not (a < b) gives b <= a, recorded as b - a <= 0.
    EXPECT_TRUE(assume(f, "(a < b) or (c < d)").rels.empty());
    g = assume(f, "(a < b) or (c < d)", false);
    EXPECT_EQ(pv_rel(g, "b", "a"), 0);
    EXPECT_EQ(pv_rel(g, "d", "c"), 0);
    // pv_flip negates a comparison rather than swapping its operands: `<` becomes `>=`, not `>`.
    // An operator that is not a comparison comes back unchanged.
    EXPECT_EQ(pv_flip(ast::BinOp::Lt), ast::BinOp::Ge);
    EXPECT_EQ(pv_flip(ast::BinOp::Ge), ast::BinOp::Lt);
    EXPECT_EQ(pv_flip(ast::BinOp::Le), ast::BinOp::Gt);
    EXPECT_EQ(pv_flip(ast::BinOp::Eq), ast::BinOp::Ne);
    EXPECT_EQ(pv_flip(ast::BinOp::Add), ast::BinOp::Add);
    g = assume(f, "x == 4");
    EXPECT_EQ(pv_bounds(g, "x"), (PvIv{4, 4}));
}

TEST(ProveDecide, LoopsAndLeaving) {
    PvFacts f = ints({"n"});
    // The half-open range 0..n gives the loop variable a lower bound of 0 and the relation i - n
    // <= -1. The inclusive range further down gives i - n <= 0, which leaves `i < n` undecided.
    PvFacts body = pv_loop(f, "i", false, expr("0..n"));
    EXPECT_EQ(pv_bounds(body, "i").lo, 0);
    EXPECT_EQ(pv_rel(body, "i", "n"), -1);
    EXPECT_EQ(decide(body, "i < n"), 1);
    // n - 1 may overflow while n has no bounds: decided, but not safe.
    EXPECT_EQ(decide(body, "i <= n - 1"), 101);
    body = pv_loop(f, "i", false, expr("0..=n"));
    EXPECT_EQ(decide(body, "i <= n"), 1);
    EXPECT_EQ(decide(body, "i < n"), -1);
    // With the flag set, or when looping over a list instead of a range, the loop variable is not
    // known to be an int.
    EXPECT_FALSE(pv_loop(f, "i", true, expr("0..n")).ints.count("i"));
    EXPECT_FALSE(pv_loop(f, "i", false, expr("[1, 2]")).ints.count("i"));

    ast::Program p = check_test::parse_program(
        "fn t(n int)\n    if n > 0\n        return\n    elif n < 0\n        return\n\n"
        "fn u(n int)\n    if n > 0\n        return\n    else\n        return\n");
    // With n == 0 neither branch of the first function is taken and control goes on past the `if`.
    // The second returns on both paths, so nothing follows it.
    EXPECT_FALSE(pv_leaves(*p.fns[0].body));
    EXPECT_TRUE(pv_leaves(*p.fns[1].body));
}

namespace {

// Callees put in front of the tested functions. Their clauses cover a bound on one argument, a
// promise relating the result to an argument, and a demand relating two arguments.
const char* const CALLEES = R"(fn g(x int) int
    requires x >= 0
    x

fn gt(p int) int
    ensures result > p
    p + 1

fn h(u int, v int)
    requires u > v
    print(u)
)";
constexpr int64_t CALLEE_LINES = 11;

// The rows of the calls in `f`, with lines counted from f's first line.
std::string rows_in_f(const std::string& body) {
    ast::Program p = check_test::parse_program(std::string(CALLEES) + "\n" + body);
    std::set<std::string> unchecked;
    // Collects the functions used as values. They can be entered without their `requires` having
    // been checked, so prove_fns must be told not to rely on those clauses.
    EXPECT_TRUE(pv_fn_values(p, unchecked));
    std::string out;
    // The callees produce rows of their own, such as the `ensures` of gt, so the rows are filtered
    // by the function they occur in.
    for (const auto& r : prove_fns(p.fns, unchecked).rows)
        if (r.in == "f")
            out += r.kind + " " + r.fn + " `" + r.cond + "` at " + std::to_string(r.at.line - CALLEE_LINES - 1) + ":" +
                   std::to_string(r.at.col) + ": " + (r.proved ? "proved" : "checked") + "\n";
    return out;
}

}  // namespace

TEST(ProveWalk, CallSites) {
    struct Case {
        const char* what;
        const char* body;
        const char* want;
    };
    // `checked` means that the runtime check stays, not that the condition is false: even g(-1) is
    // reported that way. Labelled and `mut` arguments stay checked although n >= 0 is known. Past
    // an `if n > 0` that returns, n <= 0 holds and so 1 > n. Argument calls get their rows before
    // the call that takes them, so h comes last although it starts further left.
    const Case cases[] = {
        {"a caller's requires", "fn f(n int)\n    requires n >= 0\n    g(n)\n", "requires g `x >= 0` at 3:5: proved\n"},
        {"unbounded", "fn f(n int)\n    g(n)\n", "requires g `x >= 0` at 2:5: checked\n"},
        {"labelled", "fn f(n int)\n    requires n >= 0\n    g(x: n)\n", "requires g `x >= 0` at 3:5: checked\n"},
        {"mut", "fn f(mut n int)\n    requires n >= 0\n    g(mut n)\n", "requires g `x >= 0` at 3:5: checked\n"},
        {"a parameter named like the callee", "fn f(g int)\n    g(1)\n", ""},
        {"a local function", "fn f()\n    fn g(y int) int\n        y\n    g(1)\n", ""},
        {"what a callee ensures", "fn f(a int)\n    x := gt(a)\n    h(x, a)\n", "requires h `u > v` at 3:5: proved\n"},
        {"facts past an `if` that leaves", "fn f(n int)\n    if n > 0\n        return\n    h(1, n)\n",
         "requires h `u > v` at 4:5: proved\n"},
        {"no facts out of a branch", "fn f(n int)\n    if n > 0\n        print(n)\n    h(n, 0)\n",
         "requires h `u > v` at 4:5: checked\n"},
        {"a loop's range", "fn f(n int)\n    for i in 0..n\n        h(n, i)\n", "requires h `u > v` at 3:9: proved\n"},
        {"arguments before the call", "fn f(n int)\n    requires n > 0\n    h(g(n), g(-1))\n",
         "requires g `x >= 0` at 3:7: proved\nrequires g `x >= 0` at 3:13: checked\nrequires h `u > v` at 3:5: checked\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(rows_in_f(c.body), c.want) << c.what;
}

TEST(ProveWalk, ReturnPoints) {
    struct Case {
        const char* what;
        const char* src;
        bool proved;
    };
    // A clause is proved when it holds at every point where the function can end. In the first
    // case, n > 5 returns n itself, and past the `if` n lies in 0..5, so n + 1 lies in 1..6 and
    // cannot overflow. A path that ends without a known value, as in an `if` without `else`,
    // defeats the proof.
    const Case cases[] = {
        {"every return is known", "fn f(n int) int\n    requires n >= 0\n    ensures result >= 0\n    if n > 5\n"
                                  "        return n\n    n + 1\n",
         true},
        {"one return without bounds", "fn f(n int, m int) int\n    requires n >= 0\n    ensures result >= 0\n"
                                      "    if n > 5\n        return m\n    n\n",
         false},
        {"an `if` without `else` at the end", "fn f(n int) int\n    ensures result >= 0\n    if n > 0\n        5\n", false},
        {"a branch ending in a statement", "fn f(n int) int\n    ensures result >= 0\n    if n > 0\n        return 1\n"
                                           "    else\n        k := 2\n",
         false},
        {"a unit function's end", "fn f(n int)\n    requires n > 1\n    ensures n > 0\n    print(n)\n", true},
        {"a unit function's return", "fn f(n int)\n    ensures n > 0\n    if n > 1\n        return\n    print(n)\n",
         false},
        {"`old` is never proved", "fn f(n int) int\n    ensures result == old(n)\n    n\n", false},
        {"a generic function", "fn f[T](n int, t T) int\n    requires n > 0\n    ensures result > 0\n    n\n", false},
    };
    for (const auto& c : cases) {
        ast::Program p = check_test::parse_program(c.src);
        Proofs got = prove_fns(p.fns);
        // One clause makes one row, however many return points the function has. The assertion
        // stops the test before rows[0] is read from an empty list.
        ASSERT_EQ(got.rows.size(), 1u) << c.what;
        EXPECT_EQ(got.rows[0].kind, "ensures") << c.what;
        EXPECT_EQ(got.rows[0].proved, c.proved) << c.what;
        // A proved clause is also entered in the set of `ensures` keys, and an unproved one must
        // not be.
        EXPECT_EQ(got.ensures.size(), c.proved ? 1u : 0u) << c.what;
    }
    // Methods get no rows, nor does a function without a body.
    ast::Program p = check_test::parse_program(
        "struct P\n    x int\n\nfn P.get(self) int\n    ensures result >= 0\n    0\n");
    EXPECT_TRUE(prove_fns(p.fns).rows.empty());
}

TEST(ProveWalk, KeysNameTheCallAndTheClause) {
    ast::Program p = check_test::parse_program(std::string(CALLEES) + "\nfn f()\n    g(3)\n");
    Proofs got = prove_fns(p.fns);
    EXPECT_TRUE(got.requires_.has(proof_key("g", {14, 5}, {2, 5})));
    EXPECT_EQ(proof_key("clamp", {12, 9}, {3, 14}), "clamp@12:9@3:14");
    EXPECT_EQ(ensures_key("clamp", {3, 14}), "clamp@3:14");
}

// The build lowers programs the checker has not seen: a name bound without
// `mut` may still change, a parameter may be shadowed at a return, and a
// function used as a value is entered without its clauses checked. None of
// that may let a failing check be left out.
TEST(ProveWalk, UncheckedProgramsStaySound) {
    struct Case {
        const char* what;
        const char* body;
    };
    // In each case a fact that looks usable is out of date or was not established. After `n := 3`,
    // the branch sets n to -1, so g(n) must not be proved from 3. After `xs.clear()`, the known
    // length above 1 no longer holds. In the last case k(-1) enters f with n = -1 despite its
    // `requires`.
    const Case cases[] = {
        {"assigned later in a branch", "fn f()\n    n := 3\n    if true\n        n = -1\n    g(n)\n"},
        {"a loop variable assigned", "fn f()\n    for i in 0..3\n        i = -5\n        g(i)\n"},
        {"a `mut` argument", "fn f()\n    n := 3\n    bump(mut n)\n    g(n)\n"},
        {"a list changed by a method",
         "fn f()\n    xs := [1, 2]\n    if xs.len() > 1\n        xs.clear()\n        at(xs, 1)\n"},
        {"a function used as a value", "fn f(n int)\n    requires n >= 0\n    g(n)\n\nfn main()\n    k := f\n    k(-1)\n"},
    };
    const std::string lib = std::string(CALLEES) +
                            "\nfn bump(mut n int)\n    n = -9\n\nfn at(xs List[int], i int) int\n"
                            "    requires i < xs.len()\n    xs[i]\n";
    for (const auto& c : cases) {
        ast::Program p = check_test::parse_program(lib + "\n" + c.body);
        std::set<std::string> unchecked;
        ASSERT_TRUE(pv_fn_values(p, unchecked));
        for (const auto& r : prove_fns(p.fns, unchecked).rows) {
            // `main` is included because the last case makes its indirect call there.
            if (r.in == "f" || r.in == "main") {
                EXPECT_FALSE(r.proved) << c.what << ": " << r.cond;
            }
        }
    }
    ast::Program p = check_test::parse_program(
        "fn f(n int) int\n    requires n >= 0\n    ensures result >= n\n    if n > 1\n        n := -3\n"
        "        return n\n    n\n");
    // At `return n` the result is the inner n, -3, but the clause speaks of the parameter. For
    // f(5) it demands -3 >= 5, so comparing the two by name alone would wrongly prove it.
    EXPECT_FALSE(prove_fns(p.fns).rows.at(0).proved) << "a shadowed parameter";
}

// A body nested past the walk's depth guard proves no goal: a return point
// beyond it goes unseen.
TEST(ProveWalk, TooDeepProvesNothing) {
    ast::Program p = check_test::parse_program("fn f(n int) int\n    requires n >= 0\n    ensures result >= 0\n    n\n");
    // A copy, so that p.fns[0] keeps its shallow body for the comparison at the end.
    ast::FnDecl fn = p.fns[0];
    std::vector<ast::Stmt> body = *fn.body;
    ast::Stmt ret{ast::Stmt::Return{ast::Expr{ast::Expr::Int{"-1", {}}}, {}}};
    std::vector<ast::Stmt> inner{ret};
    // Each turn wraps the statements so far in one more `unsafe` block, which puts the `return -1`
    // ten levels or more beyond the limit.
    for (int i = 0; i < ast::WALK_DEPTH_LIMIT + 10; i++) inner = {ast::Stmt{ast::Stmt::Unsafe{inner, {}}}};
    // The original body follows the nest, so the visible end still returns n >= 0. The hidden
    // return is the one that breaks the clause.
    inner.insert(inner.end(), body.begin(), body.end());
    fn.body = inner;
    EXPECT_FALSE(prove_fns({fn}).rows.at(0).proved);
    // The same function without the nest is proved, which shows that the depth alone made the
    // difference.
    EXPECT_TRUE(prove_fns({p.fns[0]}).rows.at(0).proved);
}

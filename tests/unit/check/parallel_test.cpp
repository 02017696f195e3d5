// Loop verdicts on parsed programs: how the independence scan reads each
// kind of write and read, which problem wins, the calls it can't see into,
// and the parameters that are only ever stored into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/parallel/parallel.hpp"
#include "parse_program.hpp"

namespace parallel_cases {

using namespace zyl;

namespace {

ast::Program parse(const std::string& src) { return check_test::parse_program(src); }

// "verdict rule: reason" of the first loop of `main`, whose body is `body`
// (indented by four spaces) after `pre`.
std::string verdict(const std::string& body, const std::string& pre = "") {
    // `pre` goes before `main`, so it holds declarations, while `body` can use `n` and `out`.
    // `out` has five elements for `n` of 4, which keeps even `out[i + 1]` in range.
    std::string src = pre + "fn main()\n    n := 4\n    mut out := [0, 0, 0, 0, 0]\n" + body;
    // Rows of other functions are skipped, since `pre` may bring loops of its own. The first row
    // of `main` is its outer loop, so in a case with nested loops the verdict is about the outer
    // one.
    for (const auto& r : check::parallel_report_rows(parse(src), false))
        if (r.fn == "fn:main") return r.verdict + " " + r.rule + ": " + r.reason;
    // No expected text looks like this, so a body whose loop isn't reported fails its case instead
    // of passing unnoticed.
    return "no loop";
}

// `want` is compared as a whole, so a change to the wording of a reason shows up here as well as a
// change of verdict.
struct Case {
    const char* what;
    std::string body;
    std::string want;
    std::string pre = "";
};

// The scan has to prove independence, and a write it can't prove distinct makes the loop
// sequential. `out[i + 1]` is rejected although no two values of `i` share an element, since the
// index must be the loop variable itself. One row can hide another problem: the `break` is
// reported although `c += i` stands before it in the body.
TEST(Parallel, VerdictsByBody) {
    // In `grid[k][i]` the row `k` is set before the loop, so with `k` at 1 the iterations write
    // `grid[1][0]` and `grid[1][1]`. `j` is computed in the body, so `grid[j][i]` is refused.
    // Reading `out.len()` is fine beside writes to elements, but `out[0]` may be the element that
    // iteration 0 writes, and passing `out` to a call counts as reading all of it. A push is
    // accepted when each iteration makes exactly one, which a `continue` before it breaks. A
    // `break` or `continue` that targets an inner loop doesn't leave the scanned one.
    const std::vector<Case> cases{
        {"an element chosen by the loop variable", "    for i in 0..n\n        out[i] = i * i\n",
         "parallel conc.par.3: writes only `out[i]`"},
        {"a field of that element", "    for i in 0..n\n        out[i] = 1\n        out[i] += 2\n",
         "parallel conc.par.3: writes only `out[i]`"},
        {"the same outer row of a grid",
         "    mut grid := [[0, 0], [0, 0]]\n    k := 1\n    for i in 0..2\n        grid[k][i] = 0\n",
         "parallel conc.par.3: writes only `grid[k][i]`"},
        {"a row chosen inside the body",
         "    mut grid := [[0, 0], [0, 0]]\n    for i in 0..2\n        j := i % 2\n        grid[j][i] = 0\n",
         "sequential conc.par.3: writes `grid[j][i]`, and its index isn't the loop variable `i`: two iterations "
         "may write the same element"},
        {"a shifted index", "    for i in 0..n\n        out[i + 1] = 0\n",
         "sequential conc.par.3: writes `out[i + 1]`, and its index isn't the loop variable `i`: two iterations "
         "may write the same element"},
        {"an index no text shows", "    for i in 0..n\n        out[out[i] * (i == 1).to_int()] = 0\n",
         "sequential conc.par.3: writes `out[...]`, and its index isn't the loop variable `i`: two iterations may "
         "write the same element"},
        {"a mutable loop variable", "    for mut i in 0..n\n        out[i] = 0\n",
         "sequential conc.par.3: writes `out[i]`, and the loop isn't over a range, so its variable may repeat: two "
         "iterations may write the same element"},
        {"subtracting from a total", "    mut t := 0\n    for i in 0..n\n        t -= i\n",
         "sequential conc.par.2: writes `t`, which outlives the iteration"},
        {"adding to a total it also reads", "    mut t := 0\n    for i in 0..n\n        t += i\n        out[i] = t\n",
         "sequential conc.par.4: reads `t`, which the iterations add to"},
        {"a push skipped by `continue`",
         "    mut res := List[int]()\n    for i in 0..n\n        if i > 1\n            continue\n        res.push(i)\n",
         "sequential conc.par.2: writes `res`, which outlives the iteration"},
        {"a push beside independent elements", "    mut res := List[int]()\n    for i in 0..n\n        out[i] = i\n        res.push(i)\n",
         "parallel conc.par.3: writes only `out[i]`, and pushes one element per iteration to `res`"},
        {"`break` of a loop inside the body",
         "    for i in 0..n\n        mut j := 0\n        while j < 3\n            j += 1\n            break\n        out[i] = j\n",
         "parallel conc.par.3: writes only `out[i]`"},
        {"labelled `break` and `continue` of loops inside the body",
         "    for i in 0..n\n        mut j := 0\n        rows: while j < 3\n            j += 1\n            cols: for k in 0..2\n"
         "                if k == i\n                    continue cols\n                if k > j\n                    break rows\n"
         "        out[i] = j\n",
         "parallel conc.par.3: writes only `out[i]`"},
        {"reading only the length", "    for i in 0..n\n        if out.len() > i\n            out[i] = 1\n",
         "parallel conc.par.3: writes only `out[i]`"},
        {"reading another element", "    for i in 0..n\n        out[i] = out[0]\n",
         "sequential conc.par.3: reads `out[0]` beside writing `out[i]`: another iteration may write it"},
        {"passing the whole list", "    for i in 0..n\n        out[i] = total(out)\n",
         "sequential conc.par.3: reads all of `out`, which other iterations write",
         "fn total(xs List[int]) int\n    xs.len()\n\n"},
        {"two element paths", "    mut grid := [[0, 0], [0, 0]]\n    k := 0\n    for i in 0..2\n        grid[i] = [1]\n        grid[k][i] = 0\n",
         "sequential conc.par.3: writes `grid` through different paths"},
        {"a hard problem before an earlier soft one",
         "    mut c := start()\n    for i in 0..n\n        c += i\n        if i > 2\n            break\n",
         "sequential conc.par.2: leaves the loop early with `break`", "fn start() int\n    3\n\n"},
        {"`?` that never fails", "    for i in 0..n\n        out[i] = parse_it(i)?\n",
         "sequential conc.par.2: leaves the loop early with `?`", "fn parse_it(i int) int ! str\n    i\n\n"},
        {"a `mut` argument", "    mut acc := 0\n    for i in 0..n\n        grow(mut acc)\n",
         "sequential conc.par.2: writes `acc`, which outlives the iteration", "fn grow(mut a int)\n    a += 1\n\n"},
        {"a new `ref` cell", "    for i in 0..n\n        r := ref 1\n        out[i] = 1\n",
         "sequential conc.par.2: makes a `ref` cell, which copies share"},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.body, c.pre), c.want) << c.what;
}

// Calls whose code the loop's own walk can't see must never pass as
// independent.
TEST(Parallel, CallsTheScanCantSeeInto) {
    // `d := c` copies the `ref` and not the cell, so `d.n = i` changes what all iterations share
    // although `d` is local to the body. `cells[i].n` fails despite its index, because two list
    // elements may hold the same cell. A function literal written in the body can be followed and
    // stays parallel, while the same kind of value made outside can't. An unlisted standard
    // function counts as having effects, here shown as `app`.
    const std::vector<Case> cases{
        {"a function that writes through a `ref`", "    c := ref Counter(n: 0)\n    for i in 0..n\n        bump(c)\n",
         "sequential conc.par.2: calls `bump`, which writes through a `ref`",
         "struct Counter\n    n int\n\nfn bump(c ref Counter)\n    c.n += 1\n\n"},
        {"a write through a `ref` held in the body",
         "    c := ref Counter(n: 0)\n    for i in 0..n\n        d := c\n        d.n = i\n",
         "sequential conc.par.2: writes through the `ref` `d`, which every iteration shares",
         "struct Counter\n    n int\n\n"},
        {"a field of a cell kept in a list", "    mut cells := [ref Counter(n: 0)]\n    for i in 0..1\n        cells[i].n += 1\n",
         "sequential conc.par.2: writes through the `ref` `cells`, which every iteration shares",
         "struct Counter\n    n int\n\n"},
        {"a function value from outside", "    f := |x int| print(x)\n    for i in 0..n\n        f(i)\n",
         "sequential conc.par.2: calls `f`, a function value or local function that the analysis doesn't follow"},
        {"a function literal of the body itself", "    for i in 0..n\n        f := |x int| x * 2\n        out[i] = f(i)\n",
         "parallel conc.par.3: writes only `out[i]`"},
        {"a standard function the effect table doesn't list", "    for i in 0..n\n        _ := ui.key_code(\"a\")\n",
         "sequential conc.par.2: has effect `app` via ui.key_code"},
        {"a trait method with a `mut` receiver, on an outer value",
         "    mut one := Acc(total: 0)\n    for i in 0..n\n        step_on(mut one)\n",
         "sequential conc.par.2: writes `one`, which outlives the iteration",
         "trait Step\n    fn step(mut self)\n\nstruct Acc\n    total int\n\nimpl Step for Acc\n    fn step(mut self)\n"
         "        self.total += 1\n\nfn step_on[T Step](mut x T)\n    x.step()\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.body, c.pre), c.want) << c.what;
    // Inside the generic function the call resolves to no one method: every
    // `step` may run, and each changes its receiver.
    auto rows = check::parallel_report_rows(parse(
        "trait Step\n    fn step(mut self)\n\nstruct Acc\n    total int\n\nimpl Step for Acc\n    fn step(mut self)\n"
        "        self.total += 1\n\nfn all[T Step](x T) T\n    mut one := x\n    for i in 0..3\n        one.step()\n"
        "    one\n\nfn main()\n    print(all(Acc(total: 0)).total)\n"), false);
    // The loop is in `all`, not in `main`, so the helper above can't be used. `main` has no loop,
    // which leaves exactly one row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].verdict + " " + rows[0].reason, "sequential writes `one`, which outlives the iteration");
}

// The `with` sits two calls below `outer`, so the fact must travel from `hold` through `middle`.
// The reason names the function that the loop calls directly, not the one that takes the lock.
TEST(Parallel, SynchronisationReachesCallersThroughCalls) {
    const std::string pre =
        "fn hold(m Mutex[int]) int\n    mut got := 0\n    with m as mut v\n        got = v\n    got\n\n"
        "fn middle(m Mutex[int]) int\n    hold(m)\n\nfn outer(m Mutex[int]) int\n    middle(m)\n\n"
        "fn tick(a Atomic[int]) int\n    a.add(1)\n\nfn via(a Atomic[int]) int\n    tick(a)\n\n";
    EXPECT_EQ(verdict("    m := Mutex(1)\n    for i in 0..n\n        out[i] = outer(m)\n", pre),
              "sequential conc.par.2: calls `outer`, which uses a task, channel or mutex handle");
    // Atomic use travels through calls in the same way but keeps its own rule, apart from the
    // blocking handles.
    EXPECT_EQ(verdict("    a := Atomic(0)\n    for i in 0..n\n        out[i] = via(a)\n", pre),
              "sequential conc.atomic.6: calls `via`, which uses an `Atomic`");
    // `par for` changes the verdict to `asserted` and nothing else: the rule and the reason are
    // still reported.
    EXPECT_EQ(verdict("    a := Atomic(0)\n    par for i in 0..n\n        out[i] = via(a)\n", pre),
              "asserted conc.atomic.6: calls `via`, which uses an `Atomic`");
}

// The question is whether a value stored into the parameter can be read afterwards. Reading the
// value passed in is fine, so `print(x)` before `x = 2` gives true and after `x = 1` gives false.
TEST(Parallel, ParameterStores) {
    struct Store {
        const char* body;
        bool only;
    };
    // One `x += 1` reads the passed value, but a second one reads what the first stored. In the
    // `while`, the condition reads `x` again after the body has stored it, so a store that comes
    // later in the text still reaches an earlier read. The last case puts the store inside an `if`
    // used as a value, which must be searched as well.
    const std::vector<Store> cases{
        {"    x = 1\n", true},
        {"    x = 1\n    print(x)\n", false},
        {"    print(x)\n    x = 2\n", true},
        {"    x += 1\n", true},
        {"    x += 1\n    x += 1\n", false},
        {"    for i in 0..3\n        x = i\n", true},
        {"    mut i := 0\n    while i < x\n        x = i\n        i += 1\n", false},
        {"    k := if true\n        x = 1\n        2\n    else\n        3\n    print(k)\n", true},
    };
    for (const auto& c : cases) {
        ast::Program p = parse(std::string("fn f(x int)\n") + c.body);
        EXPECT_EQ(check::store_only_param(p.fns.at(0), "x"), c.only) << c.body;
    }
}

// `loops` lists an outer loop before those inside it. The `while` isn't listed itself, but the
// walk enters it and finds `d`.
TEST(Parallel, ShowIndexAndNestedLoops) {
    ast::Program p = parse(
        "fn main()\n    for a in 0..2\n        for b in 0..2\n            print(b)\n"
        "    while true\n        for d in 0..1\n            print(d)\n");
    std::vector<std::string> vars;
    // The results are pointers, so the program is held in a local while they are read.
    for (const auto* l : check::loops(*p.fns.at(0).body)) vars.push_back(l->var);
    EXPECT_EQ(vars, (std::vector<std::string>{"a", "b", "d"}));
    // This source is parsed and never checked, so the undeclared names don't matter. The text must
    // come back exactly as written, spaces included.
    ast::Program q = parse("fn main()\n    print(a.b[k - 1].len() + xs[i % 2])\n");
    const auto& call = std::get<ast::Expr::Call>(std::get<ast::Stmt::Eval>(q.fns.at(0).body->at(0).v).value.v);
    EXPECT_EQ(check::show_index(call.args.at(0).value), "a.b[k - 1].len() + xs[i % 2]");
    ast::Program r = parse("fn main()\n    print(f(1) + 2)\n    print(a < b)\n");
    for (const auto& s : *r.fns.at(0).body) {
        const auto& c = std::get<ast::Expr::Call>(std::get<ast::Stmt::Eval>(s.v).value.v);
        // There is no text for a call with an argument or for a comparison, although `.len()`
        // without arguments has one. The verdict table shows the effect: an index without a text
        // prints as `out[...]`.
        EXPECT_EQ(check::show_index(c.args.at(0).value), std::nullopt);
    }
}

}  // namespace

namespace {

// The loop stands directly in the function body and its length depends on `n`; that is what makes
// a call count as heavy. A loop inside an `if` doesn't, as the fork cases show.
const char* const HEAVY = "fn heavy(n int) int\n    mut t := 0\n    for k in 0..n\n        t += k\n    t\n\n";

// The head lengths of the split plans of `main`, whose body is `body`.
std::vector<int64_t> heads(const std::string& body, const std::string& pre = "") {
    // The plans come from the whole program, including `heavy` and `pre`. The cases that expect an
    // empty list therefore also show that the loop in `heavy` gets no plan.
    check::Checker c = check::checked_fns(parse(std::string(HEAVY) + pre + "fn main()\n" + body), false, {}, false);
    std::vector<int64_t> out;
    for (const auto& p : check::split_plans(c)) out.push_back(p.head_len);
    return out;
}

}  // namespace

// A split cuts the loop body in two, so that heads can run ahead while tails stay in order. A head
// length of 1 means that `v := heavy(i)` is the head and `print(v)` the tail.
TEST(Parallel, SplitPlans) {
    struct Split {
        const char* what;
        std::string body;
        std::vector<int64_t> want;
        std::string pre = "";
    };
    // A plan needs a heavy head whose result the tail uses. It falls away when the tail can end
    // the loop, or when it sets `k`: `heavy(i + k)` of iteration 1 needs the `k` left by the tail
    // of iteration 0. Declaring a struct with a `ref` field is enough to stop the split, even
    // though `main` never uses `Cell`. The loop must also not be nested in another, and a range
    // works where the list returned by a call doesn't.
    const std::vector<Split> cases{
        {"a heavy head and a printing tail", "    for i in 0..4\n        v := heavy(i)\n        print(v)\n", {1}},
        {"a tail that uses nothing of the head", "    for i in 0..4\n        v := heavy(i)\n        print(i)\n", {}},
        {"a cheap head", "    for i in 0..4\n        v := i * 2\n        print(v)\n", {}},
        {"a tail that leaves the loop",
         "    for i in 0..4\n        v := heavy(i)\n        print(v)\n        if v > 3\n            break\n", {}},
        {"a tail that changes what the head reads",
         "    mut k := 1\n    for i in 0..4\n        v := heavy(i + k)\n        print(v)\n        k = v\n", {}},
        {"a tail that calls anything beside a `ref` field",
         "    for i in 0..4\n        v := heavy(i)\n        print(v)\n", {},
         "struct Cell\n    r ref int\n\n"},
        {"a loop inside another loop", "    for j in 0..2\n        for i in 0..4\n            v := heavy(i)\n            print(v)\n",
         {}},
        {"a loop over a call's result", "    for i in range(4)\n        v := heavy(i)\n        print(v)\n", {},
         "fn range(n int) List[int]\n    [n]\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(heads(c.body, c.pre), c.want) << c.what;
}

// A run is made of neighbouring bindings to calls that don't read each other's results. A run of
// one call gives no row.
TEST(Parallel, ForkRuns) {
    struct Fork {
        const char* what;
        std::string body;
        std::vector<std::string> want;  // the reasons of the rows
        std::string pre = "";
    };
    // The reason names the callees and not the variables, so the same text fits several cases.
    const std::string two = "heavy, heavy are pure, independent and heavy";
    // With `c := heavy(a)` third, the run stops after `a` and `b`, so two callees are named and
    // not three. `n - 1` and `n + 2` pass as arguments but `n * 2` doesn't. A statement between
    // the calls ends the run even when it touches just the first result. `fib` has no loop and
    // counts as heavy through its recursion. Two bindings to `_` don't depend on each other.
    const std::vector<Fork> cases{
        {"two independent calls", "    n := 3\n    a := heavy(n - 1)\n    b := heavy(n + 2)\n    print(a + b)\n", {two}},
        {"the second reads the first", "    a := heavy(3)\n    b := heavy(a)\n    print(a + b)\n", {}},
        {"only the third reads the first",
         "    a := heavy(3)\n    b := heavy(4)\n    c := heavy(a)\n    print(a + b + c)\n", {two}},
        {"a statement between", "    a := heavy(3)\n    print(a)\n    b := heavy(4)\n    print(b)\n", {}},
        {"an argument that is no plain value", "    n := 3\n    a := heavy(n * 2)\n    b := heavy(4)\n    print(a + b)\n",
         {}},
        {"a callee that prints", "    a := loud(3)\n    b := loud(4)\n    print(a + b)\n", {},
         "fn loud(n int) int\n    print(n)\n    heavy(n)\n\n"},
        {"a callee whose loop sits in an `if`", "    a := light(3)\n    b := light(4)\n    print(a + b)\n", {},
         "fn light(n int) int\n    mut t := 0\n    if n > 0\n        for i in 0..n\n            t += i\n    t\n\n"},
        {"a callee that writes through a `ref`",
         "    c := ref Cell(v: 0)\n    a := poke(c, 3)\n    b := poke(c, 4)\n    print(a + b)\n", {},
         "struct Cell\n    v int\n\nfn poke(c ref Cell, n int) int\n    c.v += 1\n    heavy(n)\n\n"},
        {"a recursive callee", "    a := fib(3)\n    b := fib(4)\n    print(a + b)\n",
         {"fib, fib are pure, independent and heavy"},
         "fn fib(n int) int\n    if n < 2\n        return n\n    fib(n - 1) + fib(n - 2)\n\n"},
        {"bound to `_` twice", "    _ := heavy(3)\n    _ := heavy(4)\n", {two}},
    };
    for (const auto& c : cases) {
        check::Checker chk = check::checked_fns(parse(std::string(HEAVY) + c.pre + "fn main()\n" + c.body), false, {}, false);
        std::vector<std::string> got;
        // Rows are gathered from the whole program, so the two calls inside the last expression of
        // `fib` must not add a row of their own.
        for (const auto& r : check::fork_rows(chk)) got.push_back(r.reason);
        EXPECT_EQ(got, c.want) << c.what;
    }
}

}  // namespace parallel_cases

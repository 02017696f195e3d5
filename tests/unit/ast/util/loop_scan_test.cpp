/*
 * Runs the loop scanner over small hand-built bodies and compares what it collected with a
 * one-line text. Most tables go through scan, which starts a fresh LoopScan, lets scan_block fill
 * it and has render print the fields that changed, so a new side effect of the scanner shows up as
 * an extra word. Refusals are compared by their exact reason, and the limits on work, weights and
 * callees are checked directly on the fields. The last test covers lanes_target, a separate check
 * for element-wise stores.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ast/loop_scan.hpp"
#include "build.hpp"

namespace loop_scan_cases {

using namespace build;

namespace {

// Prints the entries in the map's own order, for example "a:1 i:1", so the expected texts also fix
// the order in which names were first met.
std::string counts(const OrderedMap<std::string, int64_t>& m) {
    std::string out;
    for (auto& [k, v] : m) out += (out.empty() ? "" : " ") + k + ":" + std::to_string(v);
    return out;
}

// The fields that differ from a fresh scan, in field order.
std::string render(const LoopScan& s) {
    std::string out;
    auto put = [&](const std::string& part) { out += (out.empty() ? "" : " ") + part; };
    if (s.touched.size()) put("touched[" + text(s.touched) + "]");
    if (s.decls.size()) put("decls[" + text(s.decls) + "]");
    if (!s.reads.empty()) put("reads{" + counts(s.reads) + "}");
    if (!s.sums.empty()) put("sums{" + counts(s.sums) + "}");
    if (s.writes.size()) put("writes[" + text(s.writes) + "]");
    if (s.muts.size()) put("muts[" + text(s.muts) + "]");
    if (s.work) put("work=" + std::to_string(s.work));
    // A fresh scan has weight 1, not 0, and the scanner must bring it back to 1 after each loop,
    // so a leftover weight would appear in the text.
    if (s.mult != 1) put("mult=" + std::to_string(s.mult));
    if (s.loops) put("loops");
    if (s.calls) put("calls");
    if (s.allocs) put("allocs");
    if (s.slow) put("slow=" + std::to_string(s.slow));
    // The two lists run in parallel: callee_mult[i] is the weight at which callees[i] was met, so
    // they must grow together. A call of f inside one loop prints as "callee f@16".
    for (size_t i = 0; i < s.callees.size(); ++i) put("callee " + s.callees[i] + "@" + std::to_string(s.callee_mult[i]));
    if (s.blocked) put("refused: " + s.reason);
    return out;
}

std::string scan(const Body& body) {
    LoopScan s = new_scan();
    scan_block(s, body, 0);
    return render(s);
}

Expr a_i() { return idx(N("a"), N("i")); }

}  // namespace

TEST(LoopScan, NamesAndAccumulators) {
    struct Case {
        const char* what;
        Body body;
        const char* want;
    };
    // Touched lists names in the order they are met, with the assigned value before the target: s
    // += a[i] gives "a i s". A top-level += counts as a sum, but the same statement inside an if
    // or an inner loop is a plain write. Storing to c[i] touches c without writing it, while
    // storing to a field writes the name at its root. A mutating method such as push puts the root
    // of its receiver into muts, so grid[i].push(1) marks grid and costs 2 for the index plus 2
    // for the method.
    std::vector<Case> cases{
        {"top-level sum", {assign(N("s"), a_i(), BinOp::Add)}, "touched[a i s] reads{a:1 i:1} sums{s:1} work=2"},
        {"sum inside an if branch is a write",
         {eval(if_({br(N("c"), {assign(N("s"), a_i(), BinOp::Add)})}))},
         "touched[c a i s] reads{c:1 a:1 i:1} writes[s] work=2"},
        {"sum inside an inner loop is a write", {for_("j", N("r"), {assign(N("s"), N("j"), BinOp::Add)})},
         "touched[r j s] decls[j] reads{r:1 j:1} writes[s] loops"},
        {"other compound operators are writes", {assign(N("p"), N("q"), BinOp::Mul)},
         "touched[q p] reads{q:1} writes[p]"},
        {"counts add up", {assign(N("s"), N("i"), BinOp::Add), assign(N("s"), N("i"), BinOp::Add)},
         "touched[i s] reads{i:2} sums{s:2}"},
        {"element store touches the list only", {assign(idx(N("c"), N("i")), N("v"))}, "touched[v i c] reads{v:1 i:1}"},
        {"field store writes the root", {assign(mem(idx(mem(N("p"), "rows"), N("k")), "n"), N("v"))},
         "touched[v k p] reads{v:1 k:1} writes[p]"},
        {"declarations", {let("t", I(1)), let_tuple({"u", "w"}, N("pair")), let("z", N("r"), false, handler("e", {}))},
         "touched[pair r] decls[t u w e z] reads{pair:1 r:1}"},
        {"if bind and pattern names, without _",
         {eval(if_({bind_br("v", N("o"), {})})),
          eval(match(N("m"), {arm(pvariant("Pair", {"_", "b"}), {}), arm(Pattern{Pattern::Alt{{pbind("alt")}, {}}}, {}),
                              arm(Pattern{Pattern::TuplePat{{pbind("t1"), pwild()}, {}}}, {})}))},
         "touched[o m] decls[v b t1] reads{o:1 m:1} work=2"},
        {"method calls", {eval(meth(N("xs"), "push", args({N("v")}))), eval(meth(N("ys"), "len")),
                          eval(meth(N("zs"), "join", args({S(",")})))},
         "touched[xs v ys zs] reads{xs:1 v:1 ys:1 zs:1} muts[xs] work=6 calls allocs"},
        {"method on an indexed element changes the root", {eval(meth(idx(N("grid"), N("i")), "push", args({I(1)})))},
         "touched[grid i] reads{grid:1 i:1} muts[grid] work=4 calls allocs"},
        {"method on a field changes and writes the root", {eval(meth(mem(N("p"), "items"), "clear"))},
         "touched[p] reads{p:1} writes[p] muts[p] work=3 calls allocs"},
        {"mut arguments",
         {eval(call(N("g"), {marg(N("xs")), marg(mem(N("p"), "f")), arg(N("v"))}))},
         "touched[xs p v] reads{xs:1 p:1 v:1} writes[p] muts[xs p] work=9 calls callee g@1"},
        {"literals allocate", {eval(list({N("a")})), eval(set({})), eval(map({})), eval(istr({N("b")}))},
         "touched[a b] reads{a:1 b:1} work=8 allocs"},
        {"closure body is scanned, parameters not declared", {eval(closure({"p"}, N("p")))}, "touched[p] reads{p:1}"},
    };
    for (auto& c : cases) EXPECT_EQ(scan(c.body), c.want) << c.what;
}

TEST(LoopScan, WeightsAndCosts) {
    struct Case {
        const char* what;
        Body body;
        const char* want;
    };
    // Costs are multiplied by 16 per loop level: a call costs 8, so f(j) inside one for adds 8 *
    // 16 = 128, and a / b two levels down adds 16 * 256 = 4096. Dividing by a name costs 16
    // against 4 for an integer literal, and it also counts in slow, where a remainder by a name
    // weighs 80. A while condition is evaluated on each pass, so i < n already counts 1 * 16.
    std::vector<Case> cases{
        {"division by a name", {assign(N("x"), div(N("x"), N("n")))},
         "touched[x n] reads{x:1 n:1} writes[x] work=16 slow=16"},
        {"division by a literal", {eval(div(N("x"), I(2)))}, "touched[x] reads{x:1} work=4"},
        {"remainder by a name", {eval(rem(N("x"), N("n")))}, "touched[x n] reads{x:1 n:1} work=16 slow=80"},
        {"remainder by a literal", {eval(rem(N("x"), I(3)))}, "touched[x] reads{x:1} work=6"},
        {"compound division", {assign(N("x"), N("n"), BinOp::Div)}, "touched[n x] reads{n:1} writes[x] work=16 slow=16"},
        {"compound remainder by a literal", {assign(N("x"), I(7), BinOp::Rem)}, "touched[x] writes[x] work=6"},
        {"call inside a for", {for_("j", N("r"), {eval(call("f", {N("j")}))})},
         "touched[r j] decls[j] reads{r:1 j:1} work=128 loops calls callee f@16"},
        {"while condition runs at the inner weight", {while_(lt(N("i"), N("n")), {assign(N("i"), I(1), BinOp::Add)})},
         "touched[i n] reads{i:1 n:1} writes[i] work=16 loops"},
        {"two levels", {for_("j", N("r"), {for_("k", N("r"), {eval(div(N("a"), N("b")))})})},
         "touched[r a b] decls[j k] reads{r:2 a:1 b:1} work=4096 loops slow=4096"},
        {"comprehension", {eval(comp(mul(N("v"), N("k")), {clause("v", N("xs"), gt(N("v"), I(0)))}))},
         "touched[xs v k] decls[v] reads{xs:1 v:2 k:1} work=64 loops allocs"},
        {"member, index, tuple, match, or-else",
         {eval(mem(N("p"), "x")), eval(idx(N("a"), I(0))), eval(tuple({})), eval(match(N("m"), {})),
          eval(or_else(N("o"), fallback(I(0))))},
         "touched[p a m o] reads{p:1 a:1 m:1 o:1} work=8"},
    };
    for (auto& c : cases) EXPECT_EQ(scan(c.body), c.want) << c.what;
}

TEST(LoopScan, Refusals) {
    // Returns the reason, with an empty string meaning the body was accepted, and checks on the
    // way that blocked is set exactly when a reason is given.
    auto refused = [](const Body& body) {
        LoopScan s = new_scan();
        scan_block(s, body, 0);
        EXPECT_EQ(s.blocked, !s.reason.empty());
        return s.reason;
    };
    Stmt inner_for = for_("j", N("r"), {brk()});
    // An inner loop at the position its labelled exits name.
    auto labelled_for = [](Stmt exit) {
        Stmt s = for_("j", N("r"), {std::move(exit)});
        // for_ takes no position, so it is set afterwards. With it the labelled exit names this
        // inner loop and stays inside the scanned body, whereas the same exit in an unplaced loop
        // is refused.
        std::get<Stmt::For>(s.v).pos = at(1);
        return s;
    };
    struct Case {
        const char* what;
        Body body;
        const char* want;
    };
    // The texts are compared in full, so rewording a reason in the scanner means changing it here
    // too. A plain break in an inner loop ends just that loop and is accepted, while at the top it
    // would end the scanned loop itself; a plain continue is fine even there. In the last case
    // both statements would be refused, and the reason of the earlier one is kept.
    std::vector<Case> cases{
        {"field store on self", {assign(mem(N("self"), "x"), I(1))}, "a write to a field of `self`"},
        {"field read on self", {eval(mem(N("self"), "n"))}, "a field access `self.n` (name the field bare)"},
        {"store through a call", {assign(mem(call("f"), "x"), I(1))}, "a write through a call result"},
        {"element store through a call", {assign(idx(call("f"), I(0)), I(1))}, "a write through a call result"},
        {"assignment to an expression", {assign(add(N("a"), N("b")), I(1))},
         "an assignment to a place that is not a name, a field or a list element"},
        {"break at the top", {brk()}, "`break` out of the loop"},
        {"break in an inner loop", {inner_for}, ""},
        {"break in an if branch", {eval(if_({br(N("c"), {brk()})}))}, ""},
        {"labelled break in an inner loop", {for_("j", N("r"), {brk(true)})}, "`break` out of the loop"},
        {"continue", {cont()}, ""},
        {"labelled continue in an inner loop", {for_("j", N("r"), {cont(true)})}, "`continue` of an outer loop"},
        {"labelled break of the inner loop itself", {labelled_for(brk(true))}, ""},
        {"labelled continue of the inner loop itself", {labelled_for(cont(true))}, ""},
        {"break in an else at the top", {let("v", N("o"), false, leave(brk()))}, "`break` out of the loop"},
        {"break in an or-else inside a loop", {for_("j", N("r"), {eval(or_else(N("o"), leave(brk())))})},
         "`break` out of the loop"},
        {"return", {ret()}, "`return`"},
        {"handle", {handle(N("r"), fallback(I(0)))}, "`handle`, `defer`, `with` or `unsafe`"},
        {"defer", {defer(eval(N("a")))}, "`handle`, `defer`, `with` or `unsafe`"},
        {"with", {with(N("m"), "g", {})}, "`handle`, `defer`, `with` or `unsafe`"},
        {"unsafe", {unsafe({})}, "`handle`, `defer`, `with` or `unsafe`"},
        {"local function", {local_fn(fn("h", {}, std::nullopt))}, "a local function"},
        {"select", {select({})}, "`select`"},
        {"spawn", {eval(un(UnOp::Spawn, call("f")))}, "`spawn`"},
        {"try", {eval(try_(N("r")))}, "`?`, which leaves the function"},
        {"call of a method value", {eval(call(mem(N("o"), "cb"), args({N("a")})))},
         "a call of a method value or closure, or a constructor with a path"},
        {"method on a field of self", {eval(meth(mem(N("self"), "items"), "push", args({I(1)})))},
         "a method call on a field of `self`"},
        {"mut argument that is no place", {eval(call(N("g"), {marg(call("f"))}))},
         "a `mut` argument that is not a named place"},
        {"mut argument on a field of self", {eval(call(N("g"), {marg(mem(N("self"), "f"))}))},
         "a `mut` argument that is a field of `self`"},
        {"hole", {eval(hole())},
         "an expression the native parallel loop doesn't take yet (a function literal, `ref`, or a typed name)"},
        {"ref", {eval(newref(N("a")))},
         "an expression the native parallel loop doesn't take yet (a function literal, `ref`, or a typed name)"},
        {"typed name", {eval(typeargs("f"))},
         "an expression the native parallel loop doesn't take yet (a function literal, `ref`, or a typed name)"},
        {"the first reason wins", {ret(), eval(un(UnOp::Spawn, call("f")))}, "`return`"},
    };
    for (auto& c : cases) EXPECT_EQ(refused(c.body), c.want) << c.what;
}

TEST(LoopScan, ScanGoesOnAfterARefusal) {
    LoopScan s = new_scan();
    // A refusal does not end the scan: the sum after the return is still recorded, and s.reason
    // keeps the text it was given first.
    scan_block(s, {ret(), assign(N("s"), N("v"), BinOp::Add)}, 0);
    EXPECT_EQ(render(s), "touched[v s] reads{v:1} sums{s:1} refused: `return`");
}

TEST(LoopScan, CalleesStopAt64) {
    Body body;
    // The names run from f0 to f64, one more than the list holds. The last is left out without a
    // refusal, but its cost still counts, so work is 65 * 8 = 520.
    for (int i = 0; i < 65; ++i) body.push_back(eval(call("f" + std::to_string(i))));
    LoopScan s = new_scan();
    scan_block(s, body, 0);
    EXPECT_EQ(s.callees.size(), 64u);
    EXPECT_EQ(s.callee_mult.size(), 64u);
    EXPECT_EQ(s.callees.back(), "f63");
    EXPECT_EQ(s.work, 65 * 8);
    EXPECT_FALSE(s.blocked);
}

TEST(LoopScan, WorkStopsAtTheLimitAndDeepNestingSaturates) {
    LoopScan s = new_scan();
    // The limit is tested before a cost is added, not after. From one below the limit, adding 5
    // ends 4 above it, and the next cost is dropped because work has already passed the limit.
    s.work = WORK_LIMIT - 1;
    scan_cost(s, 5);
    EXPECT_EQ(s.work, WORK_LIMIT + 4);
    scan_cost(s, 5);
    EXPECT_EQ(s.work, WORK_LIMIT + 4);

    // 20 nested loops: 16^20 does not fit, the weights saturate.
    Body body{eval(call("f", {rem(N("a"), N("b"))}))};
    // Each turn wraps the body so far in one more loop, so the call ends up innermost, at a weight
    // of 16^20 = 2^80.
    for (int i = 0; i < 20; ++i) body = Body{for_("j", N("r"), body)};
    LoopScan deep = new_scan();
    scan_block(deep, body, 0);
    const int64_t max = std::numeric_limits<int64_t>::max();
    // Leaving the loops must restore the saved weight. Dividing a saturated weight by 16 would not
    // lead back to 1.
    EXPECT_EQ(deep.mult, 1);
    EXPECT_EQ(deep.work, max);
    EXPECT_EQ(deep.slow, max);
    ASSERT_EQ(deep.callee_mult.size(), 1u);
    EXPECT_EQ(deep.callee_mult[0], max);
    EXPECT_FALSE(deep.blocked);

    // 15 levels still fit exactly.
    Body fifteen{eval(call("f"))};
    // 16^15 is 2^60, which int64_t holds. One more level would need 2^64, so this is the deepest
    // nesting with an exact weight.
    for (int i = 0; i < 15; ++i) fifteen = Body{for_("j", N("r"), fifteen)};
    LoopScan ok = new_scan();
    scan_block(ok, fifteen, 0);
    EXPECT_EQ(ok.callee_mult[0], int64_t(1) << 60);
}

TEST(LoopScan, Helpers) {
    // The second argument is the right operand. An integer literal there makes division and
    // remainder cheaper, while a float literal costs a remainder as much as a name does.
    EXPECT_EQ(op_cost(BinOp::Div, I(2)), 4);
    EXPECT_EQ(op_cost(BinOp::Div, N("n")), 16);
    EXPECT_EQ(op_cost(BinOp::Rem, I(2)), 6);
    EXPECT_EQ(op_cost(BinOp::Rem, Expr{Expr::Float{2.0, {}}}), 16);
    EXPECT_EQ(op_cost(BinOp::Mul, N("n")), 1);

    // root_name looks through indexing but stops at a field, so g[0][1] gives g and p.f gives
    // nothing. field_root wants a field on the way, so p.f[1] gives p, and a chain that begins at
    // a call has no root in either sense.
    EXPECT_EQ(root_name(idx(idx(N("g"), I(0)), I(1))), "g");
    EXPECT_EQ(root_name(mem(N("p"), "f")), std::nullopt);
    EXPECT_EQ(field_root(idx(mem(N("p"), "f"), I(1))), "p");
    EXPECT_EQ(field_root(mem(call("f"), "x")), std::nullopt);

    EXPECT_TRUE(is_sum_op(BinOp::Add));
    EXPECT_FALSE(is_sum_op(BinOp::Sub));
    EXPECT_FALSE(is_sum_op(std::nullopt));

    OrderedSet names;
    // Field names a and b are not bindings in themselves. Names come from the patterns under them,
    // at any nesting shown here, and "_" is left out, which leaves q and r.
    pattern_binds(Pattern{Pattern::StructPat{std::nullopt, "P", {"a", "b"},
                                             {pvariant("Some", {"_", "q"}), Pattern{Pattern::Nested{std::nullopt, "N", {pbind("r")}, {}}}},
                                             {}}},
                  names);
    EXPECT_EQ(text(names), "q r");

    std::vector<std::string> pure;
    for (auto& k : PURE_METHODS().keys()) pure.push_back(k);
    // These methods leave their receiver unchanged, so a call to one adds nothing to muts. The
    // comparison covers the order of the keys as well as their presence.
    EXPECT_EQ(pure, (std::vector<std::string>{"len", "abs", "min", "max", "to_float", "to_int", "sqrt", "floor",
                                              "ceil", "bit_and", "bit_or", "bit_xor", "shl", "shr", "join", "chars"}));
    // Both names are also in the list above: join and chars do not change their receiver but still
    // build a new value, so they set allocs without setting muts.
    EXPECT_EQ(ALLOCATING_METHODS().keys(), (std::vector<std::string>{"join", "chars"}));
}

TEST(LoopScan, LanesTarget) {
    // Stands for c[i] = a[i] * k + b[i], where each list is indexed by the loop variable itself.
    Expr value = add(mul(a_i(), N("k")), idx(N("b"), N("i")));
    Stmt store = assign(idx(N("c"), N("i")), value);
    struct Case {
        const char* what;
        Body body;
        const char* want;
    };
    // The result is the name of the list stored to, or an empty string if the body does not
    // qualify. It must be exactly one plain store to name[i], with a value made of names,
    // literals, negation, the four basic operators and reads at index i. So a[i + 1], a remainder,
    // a comparison, a call or a += each rule the body out, and so does a target list that is a
    // field.
    std::vector<Case> cases{
        {"element-wise store", {store}, "c"},
        {"literals, negation, division", {assign(idx(N("c"), N("i")), div(neg(I(1)), sub(Expr{Expr::Float{2.5, {}}}, a_i())))},
         "c"},
        {"other index variable", {assign(idx(N("c"), N("j")), value)}, ""},
        {"two statements", {store, store}, ""},
        {"empty", {}, ""},
        {"compound store", {assign(idx(N("c"), N("i")), value, BinOp::Add)}, ""},
        {"call in the value", {assign(idx(N("c"), N("i")), add(call("f", {a_i()}), I(1)))}, ""},
        {"remainder", {assign(idx(N("c"), N("i")), rem(a_i(), I(2)))}, ""},
        {"comparison", {assign(idx(N("c"), N("i")), lt(a_i(), I(2)))}, ""},
        {"other index in the value", {assign(idx(N("c"), N("i")), idx(N("a"), add(N("i"), I(1))))}, ""},
        {"store into a field's list", {assign(idx(mem(N("p"), "c"), N("i")), value)}, ""},
        {"not a store", {eval(value)}, ""},
        {"not", {assign(idx(N("c"), N("i")), not_(a_i()))}, ""},
    };
    for (auto& c : cases) EXPECT_EQ(lanes_target(c.body, "i"), c.want) << c.what;
}

}  // namespace loop_scan_cases

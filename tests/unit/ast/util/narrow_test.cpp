#include <gtest/gtest.h>

#include <algorithm>

#include "ast/narrow.hpp"
#include "build.hpp"

namespace narrow_cases {

using namespace build;

namespace {

// "line:kind" for each record, by key; every recorded name sits at column 1.
std::string render(const NarrowMap& m) {
    auto keys = m.keys();
    std::sort(keys.begin(), keys.end());
    std::string out;
    for (auto k : keys) {
        EXPECT_EQ(k % 65536, 1) << "record at an unexpected column";
        out += (out.empty() ? "" : " ") + std::to_string(k / 65536) + ":" + std::to_string(*m.find(k));
    }
    return out;
}

// The function has parameters x and y. y is never mut, so a case can use it as a second optional
// or as a plain operand.
std::string narrowed(bool x_mut, Body body) {
    NarrowMap m;
    narrow_fn(fn("f", {{"x", x_mut}, {"y", false}}, std::move(body)), 0, m);
    return render(m);
}

// Uses of x at line l, of the kinds the walker tells apart.
Expr X(int64_t l) { return N("x", l); }
Expr X_member(int64_t l) { return mem(X(l), "n"); }
Expr if_x_present(Body body) { return if_({br(ne(X(1), none()), std::move(body))}); }

}  // namespace

TEST(Narrow, UsesInsideAPresenceTest) {
    struct Case {
        const char* what;
        bool x_mut;
        Body body;
        const char* want;
    };
    // Members, indexing, ordering, arithmetic and ordinary methods need the value and give kind 1.
    // Returning x, passing it as a plain argument or assigning it gives kind 2. Equality, not,
    // is_some and unwrap work on the optional itself and record nothing, as do mut and moved
    // arguments. The fact belongs to one binding: a let, a closure parameter or a local function
    // parameter of the same name hides it, and it holds again once that scope ends. A mut x gains
    // no fact for the body, since the body could change it.
    std::vector<Case> cases{
        {"member access", false, {eval(if_x_present({eval(X_member(2))}))}, "2:1"},
        {"returned", false, {eval(if_x_present({ret(X(2))}))}, "2:2"},
        {"plain argument", false, {eval(if_x_present({eval(call(N("g"), {arg(X(2))}))}))}, "2:2"},
        {"mut argument", false, {eval(if_x_present({eval(call(N("g"), {marg(X(2))}))}))}, ""},
        {"moved argument", false, {eval(if_x_present({eval(call(N("g"), {moved(X(2))}))}))}, ""},
        {"none on the left", false, {eval(if_({br(ne(none(), X(1)), {eval(X_member(2))})}))}, "2:1"},
        {"not of equal to none", false, {eval(if_({br(not_(eq(X(1), none())), {eval(X_member(2))})}))}, "2:1"},
        {"mut local learns nothing", true, {eval(if_x_present({eval(X_member(2))}))}, ""},
        {"optional methods ask about x itself", false,
         {eval(if_x_present({eval(meth(X(2), "is_some")), eval(meth(X(3), "unwrap")), eval(meth(X(4), "len"))}))},
         "4:1"},
        {"equality passes, ordering and arithmetic use the value", false,
         {eval(if_x_present({eval(eq(X(2), N("y"))), eval(ne(X(3), N("y"))), eval(lt(X(4), N("y"))),
                             eval(add(X(5), I(1)))}))},
         "4:1 5:1"},
        {"index, range, negation", false,
         {eval(if_x_present({eval(idx(X(2), I(0))), eval(idx(N("y"), X(3))), eval(range(X(4), std::nullopt)),
                             eval(neg(X(5))), eval(not_(X(6)))}))},
         "2:1 3:1 4:1 5:1"},
        {"plain and compound assignment values", false,
         {let("z", I(0), true), eval(if_x_present({assign(N("z"), X(2)), assign(N("z"), X(3), BinOp::Add)}))},
         "2:2 3:1"},
        {"assignment target walks its parts", false, {eval(if_x_present({assign(X_member(2), I(1))}))}, "2:1"},
        {"the test itself records nothing", false, {eval(if_x_present({}))}, ""},
        {"a while condition teaches its body nothing", false,
         {while_(ne(X(1), none()), {eval(X_member(2))})}, ""},
        {"a shadowing let hides the fact", false,
         {eval(if_x_present({let("x", call("g")), eval(X_member(2))}))}, ""},
        {"the fact outlives the shadow's block", false,
         {eval(if_x_present({eval(if_({br(N("c"), {let("x", call("g")), eval(X_member(2))})})), eval(X_member(3))}))},
         "3:1"},
        {"closure body sees the fact", false, {eval(if_x_present({eval(closure({"p"}, X_member(2)))}))}, "2:1"},
        {"closure parameter shadows", false, {eval(if_x_present({eval(closure({"x"}, X_member(2)))}))}, ""},
        {"local function sees the fact", false,
         {eval(if_x_present({local_fn(fn("inner", {}, Body{eval(X_member(2))}))}))}, "2:1"},
        {"local function parameter shadows", false,
         {eval(if_x_present({local_fn(fn("inner", {{"x", false}}, Body{eval(X_member(2))}))}))}, ""},
        {"facts are gone after the if", false, {eval(if_x_present({})), eval(X_member(2))}, ""},
        {"a bind condition teaches nothing", false,
         {eval(if_({bind_br("v", X(1), {eval(X_member(2))})}))}, ""},
        {"a method test teaches nothing", false,
         {eval(if_({br(meth(X(1), "is_some"), {eval(X_member(2))})}))}, ""},
        {"comparing with a non-name teaches nothing", false,
         {eval(if_({br(ne(mem(X(1), "n"), none()), {eval(X_member(2))})}))}, ""},
    };
    for (auto& c : cases) EXPECT_EQ(narrowed(c.x_mut, c.body), c.want) << c.what;
}

TEST(Narrow, AndOrAndBranches) {
    // x.n > 0 is plain: nothing between the test and the use changes x.
    Expr plain_rhs = gt(X_member(2), I(0));
    // A list literal is never plain.
    Expr unplain_rhs = gt(meth(list({X_member(2)}), "len"), I(0));
    struct Case {
        const char* what;
        bool x_mut;
        Body body;
        const char* want;
    };
    std::vector<Case> cases{
        {"and: right operand", false, {eval(and_(ne(X(1), none()), plain_rhs))}, "2:1"},
        {"and: right operand of a mut local when plain", true, {eval(and_(ne(X(1), none()), plain_rhs))}, "2:1"},
        {"and: not plain, immutable", false, {eval(and_(ne(X(1), none()), unplain_rhs))}, "2:1"},
        {"and: not plain, mut", true, {eval(and_(ne(X(1), none()), unplain_rhs))}, ""},
        {"or: the left operand failed", false, {eval(or_(eq(X(1), none()), plain_rhs))}, "2:1"},
        {"or with the wrong direction", false, {eval(or_(ne(X(1), none()), plain_rhs))}, ""},
        {"and: gone after the expression", false, {eval(and_(ne(X(1), none()), N("c"))), eval(X_member(2))}, ""},
        {"and inside a condition", false,
         {eval(if_({br(and_(ne(X(1), none()), ne(N("y"), none())), {eval(X_member(2)), eval(mem(N("y", 3), "n"))})}))},
         "2:1 3:1"},
        {"or inside a condition teaches the body nothing", false,
         {eval(if_({br(or_(ne(X(1), none()), N("c")), {eval(X_member(2))})}))}, ""},
        {"failed test holds in later branches and else, not after", false,
         {eval(if_({br(eq(X(1), none()), {eval(X_member(2))}), br(N("c"), {eval(X_member(3))})},
                   Body{eval(X_member(4))})),
          eval(X_member(5))},
         "3:1 4:1"},
        {"comprehension filter holds in the element", false,
         {eval(comp(mem(N("v", 2), "n"), {clause("v", N("vs"), ne(N("v"), none()))}))}, "2:1"},
        {"match arm binding shadows", false,
         {eval(if_x_present({eval(match(N("s"), {arm(pbind("x"), {eval(X_member(2))}), arm(pwild(), {eval(X_member(3))})}))}))},
         "3:1"},
    };
    for (auto& c : cases) EXPECT_EQ(narrowed(c.x_mut, c.body), c.want) << c.what;
}

TEST(Narrow, EarlyExits) {
    // The reverse of the presence test: the branch runs when x is none, so if it leaves, the
    // statements after it can rely on x.
    auto exit_if = [](Body branch) { return eval(if_({br(eq(X(1), none()), std::move(branch))})); };
    Stmt later = eval(meth(X(3), "len"));
    struct Case {
        const char* what;
        bool x_mut;
        Body body;
        const char* want;
    };
    std::vector<Case> cases{
        {"return", false, {exit_if({ret()}), later, ret(X(4))}, "3:1 4:2"},
        {"break and continue", false,
         {for_("i", N("is"), {exit_if({brk()}), later}), for_("i", N("is"), {exit_if({cont()}), eval(X_member(4))})},
         "3:1 4:1"},
        {"mut x", true, {exit_if({ret()}), later}, ""},
        {"branch that does not leave", false, {exit_if({eval(call("log"))}), later}, ""},
        {"empty branch", false, {exit_if({}), later}, ""},
        {"with an else body", false, {eval(if_({br(eq(X(1), none()), {ret()})}, Body{})), later}, ""},
        {"every branch must leave", false,
         {eval(if_({br(eq(X(1), none()), {ret()}), br(N("c"), {eval(call("log"))})})), later}, ""},
        {"all branches leave", false,
         {eval(if_({br(N("c"), {ret()}), br(eq(X(1), none()), {brk()})})), later}, "3:1"},
        {"lasts to the end of the block only", false,
         {eval(if_({br(N("c"), {exit_if({ret()}), later})})), eval(X_member(5))}, "3:1"},
        {"a handle else that leaves", false,
         {let("r", call("g")), handle(N("r"), leave(ret(X(2)))), exit_if({ret()}), later}, "3:1"},
    };
    for (auto& c : cases) EXPECT_EQ(narrowed(c.x_mut, c.body), c.want) << c.what;
}

TEST(Narrow, Bindings) {
    auto present = [](const std::string& n, int64_t l) {
        return eval(if_({br(ne(N(n, 1), none()), {eval(mem(N(n, l), "n"))})}));
    };
    struct Case {
        const char* what;
        Body body;
        const char* want;
    };
    // The function has no parameters, so a name is known only through the binding under test.
    // Bindings that cannot be reassigned give "2:1", while mut ones and the variable of a with
    // give nothing. A name that was never bound, or whose block has ended, is not recorded even
    // though it is tested against none.
    std::vector<Case> cases{
        {"let", {let("a", call("g")), present("a", 2)}, "2:1"},
        {"let mut", {let("a", call("g"), true), present("a", 2)}, ""},
        {"for variable", {for_("v", N("vs"), {present("v", 2)})}, "2:1"},
        {"for mut variable", {for_("v", N("vs"), {present("v", 2)}, true)}, ""},
        {"with variable is never fixed", {with(N("m"), "g", {present("g", 2)})}, ""},
        {"tuple let", {let_tuple({"a", "b"}, N("p")), present("b", 2)}, "2:1"},
        {"select receive variable", {select({recv("v", N("c"), {present("v", 2)})})}, "2:1"},
        {"handler error name", {handle(N("r"), handler("e", {present("e", 2)}))}, "2:1"},
        {"if bind name", {eval(if_({bind_br("v", N("r"), {present("v", 2)})}))}, "2:1"},
        {"pattern bindings", {eval(match(N("s"), {arm(pvariant("Some", {"q"}), {present("q", 2)})}))}, "2:1"},
        {"local function name", {local_fn(fn("h", {}, std::nullopt)), present("h", 2)}, "2:1"},
        {"local function mut parameter", {local_fn(fn("h", {{"p", true}}, Body{present("p", 2)}))}, ""},
        {"closure parameter", {eval(closure({"p"}, if_({br(ne(N("p", 1), none()), {eval(mem(N("p", 2), "n"))})})))},
         "2:1"},
        {"unknown name", {present("q", 2)}, ""},
        {"out of scope after its block", {eval(if_({br(N("c"), {let("a", N("r"))})})), present("a", 2)}, ""},
    };
    for (auto& c : cases) {
        NarrowMap m;
        narrow_fn(fn("f", {}, c.body), 0, m);
        EXPECT_EQ(render(m), c.want) << c.what;
    }
}

TEST(Narrow, KeysAndSources) {
    // The column takes the low 16 bits, so 7:5 becomes 7 * 65536 + 5 = 458757, and 65535 is the
    // last column that fits.
    EXPECT_EQ(narrow_key(at(7, 5)), 7 * 65536 + 5);
    EXPECT_EQ(narrow_key(at(1, 65535)), 65536 + 65535);
    // A column that no longer fits would land on the next line's keys.
    EXPECT_EQ(narrow_key(at(1, 65536)), NARROW_NO_KEY);
    EXPECT_EQ(narrow_key(at(1, -1)), NARROW_NO_KEY);
    EXPECT_EQ(narrow_key(at(int64_t(1) << 31, 1)), NARROW_NO_KEY);
    // The largest valid key is 2^47 - 1, which must stay below NARROW_FILE. Otherwise a late line
    // of one file would share keys with the next file.
    EXPECT_LT(narrow_key(at((int64_t(1) << 31) - 1, 65535)), NARROW_FILE);
    // The marker must stay negative after file offsets are added, so that it can never equal a
    // real key, which is not negative.
    EXPECT_LT(NARROW_NO_KEY + 3 * NARROW_FILE, 0);

    // Such a use is not recorded, so the unproven use at (2, 0) that would
    // share its key cannot be unwrapped.
    NarrowMap wide;
    narrow_fn(fn("f", {{"x", false}}, Body{eval(if_x_present({eval(mem(N("x", 1, 65536), "n"))})),
                                           eval(mem(N("x", 2, 0), "n"))}),
              0, wide);
    EXPECT_TRUE(wide.empty());

    FnDecl used = fn("f", {{"x", false}}, Body{eval(if_x_present({eval(X_member(2))}))});
    Program one, two;
    // A function without a body is passed over, so just the second one adds a record.
    one.fns = {fn("decl", {{"x", false}}, std::nullopt), used};
    two.fns = {used};
    NarrowMap m;
    narrow_program(one, 0, m);
    // Both programs hold the same function at the same position. The offset keeps their records
    // apart, which is why the map ends with two entries rather than one.
    narrow_program(two, NARROW_FILE, m);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(*m.find(2 * 65536 + 1), NARROW_VALUE);
    EXPECT_EQ(*m.find(NARROW_FILE + 2 * 65536 + 1), NARROW_VALUE);

    NarrowMap none_map;
    narrow_fn(fn("decl", {{"x", false}}, std::nullopt), 0, none_map);
    EXPECT_TRUE(none_map.empty());
}

TEST(Narrow, LaterRecordReplaces) {
    // One name use walked twice with different kinds keeps the last kind.
    NarrowMap m;
    Narrower n;
    n.bind("x", true);
    // Puts the fact about x in by hand, with 0 standing for the first name bound, so that the
    // calls below can walk a lone use without a test around it.
    n.known.push_back(0);
    n.expr(X(2), NARROW_VALUE, m);
    n.expr(X(2), NARROW_WANTED, m);
    EXPECT_EQ(render(m), "2:2");
    n.expr(X(3), 0, m);
    EXPECT_EQ(render(m), "2:2");
}

TEST(Narrow, Helpers) {
    // The name may stand on either side of none. Two names, or none twice, is no presence test and
    // gives an empty string.
    EXPECT_EQ(none_test_name(N("a"), none()), "a");
    EXPECT_EQ(none_test_name(none(), N("b")), "b");
    EXPECT_EQ(none_test_name(N("a"), N("b")), "");
    EXPECT_EQ(none_test_name(none(), none()), "");

    struct Plain {
        const char* what;
        Expr e;
        bool want;
    };
    // Plainness is decided for the whole tree: one list literal inside an interpolation makes it
    // false. A call is plain while its arguments are, but a mut or moved argument is not, since
    // the call could then change the name that was just tested.
    std::vector<Plain> plain{
        {"name and literals", add(N("a"), add(I(1), S("s"))), true},
        {"call with plain arguments", call("f", {N("a")}), true},
        {"call with a mut argument", call(N("f"), {marg(N("a"))}), false},
        {"call with a moved argument", call(N("f"), {moved(N("a"))}), false},
        {"method, member, index", idx(mem(meth(N("a"), "m"), "f"), N("i")), true},
        {"interpolation", istr({N("a")}), true},
        {"interpolation with a list", istr({list({})}), false},
        {"negation", neg(N("a")), true},
        {"spawn", un(UnOp::Spawn, call("f")), false},
        {"list literal", list({}), false},
        {"range", range(I(0), I(1)), false},
        {"closure", closure({}, N("a")), false},
        {"hole", hole(), false},
        {"generic name", typeargs("f"), false},
    };
    for (auto& c : plain) EXPECT_EQ(plain_expr(c.e), c.want) << c.what;

    // Matching goes by exact spelling, so getOrDefault is in the set while get_or_default is not.
    for (auto m : {"is_some", "is_none", "unwrap", "unwrap_or", "expect", "value_or", "force", "unwrap_unchecked",
                   "getOrDefault"})
        EXPECT_TRUE(optional_habit(m)) << m;
    EXPECT_FALSE(optional_habit("len"));
    EXPECT_FALSE(optional_habit("get_or_default"));

    int value_ops = 0;
    // Counts through the enum by number, which relies on Or having its highest value. An operator
    // added after Or would not be visited, and one added before it that uses its operands' values
    // would change the total of 9.
    for (int op = 0; op <= int(BinOp::Or); ++op) value_ops += value_operator(BinOp(op));
    EXPECT_EQ(value_ops, 9);
    EXPECT_FALSE(value_operator(BinOp::Eq) || value_operator(BinOp::Ne) || value_operator(BinOp::And) ||
                 value_operator(BinOp::Or));
}

}  // namespace narrow_cases

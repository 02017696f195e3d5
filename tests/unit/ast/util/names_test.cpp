/*
 * Checks which names an expression or block uses and in which order they enter the caller's set.
 * Both overloads of the local helper start from an empty OrderedSet and return its text, so a
 * table row fixes order as well as content. Closures and comprehensions hide the names they bind,
 * while let, for, if and match do not. The last test passes in sets that already hold names.
 */
#include <gtest/gtest.h>

#include "ast/walk.hpp"
#include "build.hpp"

namespace names_cases {

using namespace build;

namespace {

std::string of(const Expr& e) {
    OrderedSet out;
    expr_names(e, out);
    return text(out);
}

std::string of(const Body& b) {
    OrderedSet out;
    block_names(b, out);
    return text(out);
}

}  // namespace

TEST(Names, Expressions) {
    struct Case {
        const char* what;
        Expr e;
        const char* want;
    };
    Expr vk = mul(N("v"), N("k"));
    // Names normally come in order of first use, but what a closure contributes is sorted: b + (x
    // + a) with parameter x gives "a b". A comprehension is read as iterable, filter, then
    // element, so v * k over xs with the filter v > lo gives "xs lo k". Its variable is hidden
    // only after its own iterable, which is why x over x still reports x. Names bound by an if or
    // a match stay in the result when the body reads them.
    std::vector<Case> cases{
        {"plain expression keeps first-use order", add(N("b"), add(N("a"), N("b"))), "b a"},
        {"closure adds its body sorted, without params", closure({"x"}, add(N("b"), add(N("x"), N("a")))), "a b"},
        {"closure inside closure hides the outer param", closure({"y"}, closure({"x"}, add(N("x"), N("y")))), ""},
        {"comprehension hides its variable", comp(vk, {clause("v", N("xs"))}), "xs k"},
        {"comprehension filter on the variable", comp(vk, {clause("v", N("xs"), gt(N("v"), N("lo")))}), "xs lo k"},
        {"a clause variable is visible to its own iter", comp(N("x"), {clause("x", N("x"))}), "x"},
        {"later iters see earlier variables hidden",
         comp(N("b"), {clause("a", N("xs")), clause("b", add(N("a"), N("z")))}), "xs z"},
        {"generic name is no use", typeargs("make"), ""},
        {"method name is no use", meth(N("xs"), "len", args({N("n")})), "xs n"},
        {"member", mem(N("p"), "q"), "p"},
        {"call: callee then arguments", call(N("f"), {marg(N("a")), arg(N("b"))}), "f a b"},
        {"index: receiver then index", idx(N("a"), N("i")), "a i"},
        {"map entries key then value", map({MapEntry{N("k1"), N("v1")}, MapEntry{N("k2"), N("v2")}}), "k1 v1 k2 v2"},
        {"range", range(N("lo"), N("hi")), "lo hi"},
        {"open range", range(std::nullopt, N("hi")), "hi"},
        {"interpolation holes", istr({N("a"), N("b")}), "a b"},
        {"if: bind value, body, else; bound name kept",
         if_({bind_br("v", call("f", {N("a")}), {eval(N("v"))})}, Body{eval(N("w"))}), "f a v w"},
        {"match: scrutinee, guard, body", match(N("s"), {arm(pvariant("Some", {"q"}), {eval(N("q"))}, gt(N("q"), N("lim")))}),
         "s q lim"},
        {"or-else value then fallback", or_else(N("r"), fallback(N("d"))), "r d"},
        {"try", try_(N("r")), "r"},
        {"ref", newref(N("r")), "r"},
        {"literals", tuple({I(1), S("s"), none(), hole()}), ""},
    };
    for (auto& c : cases) EXPECT_EQ(of(c.e), c.want) << c.what;
}

TEST(Names, Statements) {
    struct Case {
        const char* what;
        Body body;
        const char* want;
    };
    // A declaration adds no name by itself: the tuple let reports just pair, and t appears because
    // a later statement reads it. An assignment lists its target before its value, unlike the loop
    // scan. In a select the channels, sent values and timeouts of all arms come before the first
    // body, so w and ms precede v.
    std::vector<Case> cases{
        {"a declared local read later", {let("t", I(1)), eval(N("t"))}, "t"},
        {"let with handler", {let("a", N("r"), false, handler("e", {eval(N("e"))}))}, "r e"},
        {"assign target then value", {assign(idx(N("c"), N("i")), N("v"))}, "c i v"},
        {"while and for", {while_(N("w"), {for_("i", N("xs"), {eval(N("i"))})})}, "w xs i"},
        {"return, break, continue", {ret(N("x")), brk(), cont(), ret()}, "x"},
        {"handle leave", {handle(N("r"), leave(ret(N("d"))))}, "r d"},
        {"defer, with, unsafe", {defer(eval(N("a"))), with(N("m"), "g", {eval(N("g"))}), unsafe({eval(N("u"))})},
         "a m g u"},
        {"tuple let", {let_tuple({"a", "b"}, N("pair"))}, "pair"},
        {"local function body", {local_fn(fn("inner", {{"p", false}}, Body{eval(add(N("p"), N("q")))}))}, "p q"},
        {"local function without body", {local_fn(fn("ext", {}, std::nullopt))}, ""},
        {"select: heads of all arms first, then bodies",
         {select({recv("v", N("c1"), {eval(N("v"))}), send(N("c2"), N("w"), {eval(N("z"))}), after(N("ms"), {}),
                  closed({eval(N("done"))})})},
         "c1 c2 w ms v z done"},
    };
    for (auto& c : cases) EXPECT_EQ(of(c.body), c.want) << c.what;
}

TEST(Names, OnlyAddsToTheCallersSet) {
    OrderedSet out{"z", "a"};
    // The set already holds a, so a keeps its place and only b is appended.
    expr_names(add(N("a"), N("b")), out);
    add_unhidden(closure({}, add(N("d"), N("c"))), OrderedSet{"d"}, out);
    EXPECT_EQ(text(out), "z a b c");
    OrderedSet hidden{"x"};
    // Names added this way go in sorted, after dropping the hidden ones: y + (x + w) adds w and
    // then y, though y is used first.
    add_unhidden(add(N("y"), add(N("x"), N("w"))), hidden, out);
    EXPECT_EQ(text(out), "z a b c w y");
}

}  // namespace names_cases

// What a check with facts hands the tools: the locals with the place each
// is visible from, the member accesses of changed places, the variants the
// expected type chose, the error flows and the error sets.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "check/checker.hpp"
#include "check/effects/effects.hpp"
#include "parse_program.hpp"

using namespace zyl;

namespace {

const char* const SRC = R"(struct Inner
    n int

struct Outer
    inner Inner
    xs List[int]

enum Color
    Red
    Blue

error enum Bad
    Broken

fn same(c Color) Color
    c

fn pick(c Color) int
    match c
        Red => 1
        Blue => 2

fn parse(s str) int ! Bad
    if s == ""
        return Bad.Broken
    1

fn twice(s str) int ! Bad
    n := parse(s)?
    m := parse(s) else 0
    n + m

fn main()
    mut o := Outer(inner: Inner(n: 1), xs: [1])
    o.inner.n = 2
    o.xs[0] = 3
    mut k := 0
    k = 1
    c := same(Red)
    if true
        print(pick(c) + k)
    for x in o.xs
        print(x)
)";

std::string at(ast::Pos p) { return std::to_string(p.line) + ":" + std::to_string(p.col); }

}  // namespace

TEST(Facts, LocalsAndTheirAnchors) {
    auto a = check::analyze(check_test::parse_program(SRC), true, false);
    std::vector<std::string> rows;
    for (const auto& r : a.local_rows)
        rows.push_back(r.name + " " + r.ty + " " + r.kind + (r.mutable_ ? " mut " : " ") + at(r.anchor) +
                       (r.decl ? " decl" : ""));
    // A parameter is visible from its body's first statement; a binding
    // from its own declaration; the rows come as each scope ends.
    EXPECT_EQ(rows, (std::vector<std::string>{"c Color param 16:5", "c Color param 19:5", "s str param 24:5",
                                              "n int binding 29:5 decl", "m int binding 30:5 decl",
                                              "s str param 29:5", "x int loop 43:9", "o Outer binding mut 34:9 decl",
                                              "k int binding mut 37:9 decl", "c Color binding 39:5 decl"}))
        << testing::PrintToString(rows);
    // Without facts nothing is recorded.
    EXPECT_TRUE(check::analyze(check_test::parse_program(SRC), false, false).local_rows.empty());
}

TEST(Facts, WritesVariantsFlowsAndErrorSets) {
    auto a = check::analyze(check_test::parse_program(SRC), true, false);
    std::vector<std::string> writes;
    for (const auto& w : a.write_rows) writes.push_back(at(w));
    // A field of a field gives both accesses, the outer first; an element
    // of a field gives the field; a local changed directly gives nothing.
    EXPECT_EQ(writes, (std::vector<std::string>{"35:13", "35:7", "36:7"})) << testing::PrintToString(writes);
    std::vector<std::string> weak;
    for (const auto& [k, v] : a.weak_symbols) weak.push_back(std::to_string(k / 65536) + " " + v);
    EXPECT_EQ(weak, (std::vector<std::string>{"20 variant:Color.Red", "21 variant:Color.Blue", "39 variant:Color.Red"}));
    std::vector<std::string> flows;
    for (const auto& f : a.error_flows)
        flows.push_back(f.kind + "/" + f.form + " " + f.callee + " " + testing::PrintToString(f.errors));
    EXPECT_EQ(flows, (std::vector<std::string>{"return/  { \"Bad\" }", "propagate/ parse { \"Bad\" }",
                                               "handle/default parse { \"Bad\" }"}))
        << testing::PrintToString(flows);
    ASSERT_EQ(a.error_sets.size(), 2u);
    EXPECT_EQ(a.error_sets.begin()->second, std::vector<std::string>{"Bad"});
}

TEST(Facts, BlockingSitesAndTraitCalls) {
    const char* const src = R"(trait Named
    fn label(self) str

struct Cat
    n int

impl Named for Cat
    fn label(self) str
        "cat"

fn main()
    ch := Channel[int](1)
    ch.send(1)
    m := Mutex(1)
    with m as mut v
        v = v + 1
    select
        x := ch.recv() => print(x)
        after 10 => print("late")
    for y in ch
        print(y)
    a := Atomic(0)
    a.add(1)
    print(Cat(n: 1).label())
)";
    ast::Program p = check_test::parse_program(src);
    check::Checker c = check::checked_fns(p, false, {}, false);
    check::BodyFacts fx = check::facts(c);
    auto lines = [](const std::set<int64_t>& keys) {
        std::vector<std::string> out;
        for (int64_t k : keys) out.push_back(std::to_string(k / 65536) + ":" + std::to_string(k % 65536));
        return out;
    };
    // The channel call, the `with`, the `select` and the channel loop block;
    // the atomic call is kept apart.
    EXPECT_EQ(lines(fx.handle_uses), (std::vector<std::string>{"13:8", "15:5", "17:5", "20:14"}))
        << testing::PrintToString(lines(fx.handle_uses));
    EXPECT_EQ(lines(fx.atomic_calls), (std::vector<std::string>{"23:7"}));
    auto a = check::analyze(p, true, false);
    std::vector<std::string> weak;
    for (const auto& [k, v] : a.weak_symbols) weak.push_back(std::to_string(k / 65536) + " " + v);
    EXPECT_EQ(weak, (std::vector<std::string>{"24 method:Named.label"})) << testing::PrintToString(weak);
}

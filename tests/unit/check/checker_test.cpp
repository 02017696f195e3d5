// The checker on parsed programs: which diagnostics each construct gives,
// with their positions, texts, helps and fixes; the name suggestions; the
// state that must not leak between inference passes; deep trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/match/patterns.hpp"
#include "host/stack.hpp"
#include "parse_program.hpp"
#include "syntax/lex/token.hpp"
#include "syntax/parse/parser.hpp"

using namespace zyl;

namespace {

ast::Program parse(const std::string& src) { return check_test::parse_program(src); }

// "rule line:col message", one per diagnostic in the checker's order.
std::vector<std::string> found(const std::string& src) {
    std::vector<std::string> out;
    for (const auto& d : check::analyze_dump(parse(src)).diags)
        out.push_back(d.rule + " " + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col) + " " + d.message);
    return out;
}

const char* const MAIN = "fn main()\n    print(1)\n";

struct Case {
    const char* what;
    std::string src;
    std::vector<std::string> want;
};

TEST(Checker, DiagnosticsByConstruct) {
    const std::vector<Case> cases{
        {"a clean program", std::string("fn add(a int, b int) int\n    a + b\n\n") + MAIN, {}},
        {"break and continue outside a loop; a labelled one and one inside a loop are fine",
         "fn main()\n    break\n    continue\n    while true\n        break\n",
         {"expr.loop.5 2:5 `break` outside a loop", "expr.loop.5 3:5 `continue` outside a loop"}},
        {"no main", "fn helper()\n    print(1)\n", {"mod.main.1 1:1 program has no `main` function"}},
        {"main with parameters, type parameters and a result",
         "fn main[T](x int) int\n    1\n",
         {"mod.main.1 1:9 `main` can't have type parameters", "mod.main.1 1:12 `main` takes no parameters",
          "mod.main.1 1:19 `main` returns nothing, or only an error"}},
        {"a condition of int, str and list type",
         "fn main()\n    n := 1\n    s := \"a\"\n    xs := [1]\n    if n\n        print(1)\n    while s\n        "
         "print(2)\n    if xs\n        print(3)\n",
         {"expr.if.2 5:8 a condition must be `bool`, found `int`",
          "expr.if.2 7:11 a condition must be `bool`, found `str`",
          "expr.if.2 9:8 a condition must be `bool`, found `List[int]`"}},
        {"sized literals at and past their ranges, negated too",
         "fn b(v u8, w i8) u8\n    v\n\nfn main()\n    print(b(255, -128))\n    print(b(256, -129))\n",
         {"type.num.13 6:13 `256` doesn't fit in `u8`", "type.num.13 6:19 `-129` doesn't fit in `i8`"}},
        {"a body ending with the wrong type, and a body without a value",
         "fn f() str\n    1\n\nfn g() int\n    print(1)\n\n" + std::string(MAIN),
         {"expr.block.2 2:5 `f` returns `str`, but its body ends with `int`",
          "expr.block.2 4:8 `g` must end with an expression of type `int`"}},
        {"return values that don't fit",
         "fn f() int\n    return \"x\"\n\nfn g()\n    return 1\n\nfn h() int\n    return\n\n" + std::string(MAIN),
         {"expr.block.2 2:12 expected `int`, found `str`", "expr.block.2 5:12 this function doesn't return a value",
          "expr.block.2 8:5 this function returns `int`, so `return` needs a value"}},
        {"a return in every branch ends the body",
         "fn sign(n int) int\n    if n < 0\n        return -1\n    else\n        return 1\n\n" + std::string(MAIN), {}},
        {"unknown names, called and not",
         "fn main()\n    count := 1\n    print(cuont)\n    frob(1)\n    Widget(1)\n",
         {"expr.name.1 3:11 unknown name `cuont`", "expr.name.1 4:5 unknown name `frob`",
          "expr.name.1 5:5 unknown name `Widget`"}},
        {"assignments to immutable places and undeclared names",
         "fn f(p int)\n    p = 2\n\nfn main()\n    x := 1\n    x = 2\n    for i in 0..3\n        i = 1\n    y = 3\n    "
         "y = 4\n",
         {"own.param.1 2:5 the parameter `p` is read-only, so it can't be assigned",
          "expr.bind.3 6:5 `x` is immutable, so it can't be assigned",
          "expr.loop.4 8:9 the loop variable `i` is immutable, so it can't be assigned",
          "expr.bind.3 9:5 `y` isn't declared"}},
        {"a value of the wrong type assigned, and a mut local assigned well",
         "fn main()\n    mut x := 1\n    x = \"s\"\n    x = 2\n",
         {"expr.bind.6 3:9 expected `int`, found `str`"}},
        {"a name declared twice", "fn main()\n    x := 1\n    x := 2\n",
         {"expr.bind.4 3:5 `x` is already declared in this function"}},
        {"operators on mixed and unfit types",
         "fn main()\n    n := 1\n    a := n + 2.5\n    b := \"a\" + \"b\"\n    c := true and 1\n    d := not 3\n",
         {"trait.op.3 3:12 `+` needs operands of one type, found `int` and `float`",
          "trait.op.1 4:14 `+` doesn't join strings", "type.bool.1 5:19 `and` needs `bool` operands, found `int`",
          "type.bool.1 6:10 `not` needs `bool`, found `int`"}},
        {"an integer literal beside a float, or where one is expected, is a float",
         "fn f() float\n    return 1\n\nfn main()\n    a := 2 * 1.5\n    print(a)\n", {}},
        {"arguments checked against the signature",
         "fn f(s str)\n    print(s)\n\nfn main()\n    f(1)\n", {"expr.call.2 5:7 expected `str`, found `int`"}},
        {"a failable call whose failure is dropped",
         "error struct Oops\n    code int\n\nfn f() int ! Oops\n    1\n\nfn main()\n    f()\n    x := f()\n",
         {"err.use.1 8:5 this can fail, and the failure isn't handled",
          "err.use.1 9:10 this can fail, and the failure isn't handled"}},
        {"struct fields and duplicate declarations",
         "struct P\n    x int\n    x int\n\nfn P.len(self) int\n    self.x\n\nfn main()\n    print(1)\n\nfn "
         "main()\n    print(2)\n",
         {"type.struct.5 3:5 field `x` is declared twice in `P`", "mod.unit.1 11:4 `main` is declared more than once in "
                                                                  "this module"}},
        {"`if` as a value: branches that disagree, one without a value, one without `else`",
         "fn f(c bool) int\n    if c\n        1\n    else\n        \"x\"\n\nfn g(c bool) int\n    x := if c\n        1\n    "
         "else\n        print(2)\n    x\n\nfn h(c bool) int\n    if c\n        1\n\n" + std::string(MAIN),
         {"expr.if.4 5:9 this branch is `str`, but `int` is expected",
          "expr.if.4 11:9 this branch produces no value, but the `if` is used as a value",
          "expr.if.4 15:5 this `if` is used as a value, so it needs an `else`"}},
        {"`if` as a statement never compares its branches, and `none` makes an optional",
         "fn f(c bool) int?\n    if c\n        print(1)\n    else\n        print(\"x\")\n    x := if c\n        5\n    "
         "else\n        none\n    x\n\n" + std::string(MAIN),
         {}},
        {"binding conditions", 
         "error struct E\n    code int\n\nfn r() int ! E\n    1\n\nfn main()\n    flag := true\n    if ok := flag\n        "
         "print(ok)\n    if v := r()\n        print(v)\n    if v := r()\n        print(v)\n    else err\n        "
         "print(err.code)\n",
         {"expr.if.5 9:14 `if ok := ...` needs a value that can be absent (`T?`) or fail (`T ! E`), but this is `bool`",
          "err.use.2 11:5 this `if` ignores the failure; an `if` on a result that can fail needs an `else`"}},
        {"every branch `none` or leaving",
         "fn f(c bool) int\n    x := if c\n        none\n    else\n        return 1\n    2\n\n" + std::string(MAIN),
         {"type.opt.4 3:9 the type of `none` isn't known here"}},
        {"what `for` iterates",
         "fn main()\n    s := \"ab\"\n    m := {\"a\": 1}\n    for c in s\n        print(c)\n    for k in m\n        print(k)\n    "
         "for i in 5\n        print(i)\n    for j in 0..\"x\"\n        print(j)\n    for k, v in m\n        print(v + 1)\n    "
         "xs := [1]\n    for mut x in xs\n        x = 2\n    for mut y in 0..2\n        print(y)\n",
         {"expr.loop.4 4:14 `for` can't iterate over a `str`",
          "type.map.5 6:14 `for` iterates a map's entries as `k, v`, or its keys or values",
          "expr.loop.4 8:14 `for` can't iterate over `int`", "expr.loop.3 10:17 range bounds must be `int`, found `str`",
          "expr.loop.6 15:18 `xs` is immutable, so it can't be changed by `for mut`",
          "expr.loop.6 17:19 `for mut` changes the elements of a list, and a range has none"}},
        {"comprehensions bind their element types",
         "fn main()\n    xs := [1, 2]\n    ys := [x + 1 for x in xs if x > 0]\n    zs := [x + \"s\" for x in xs]\n",
         {"trait.op.3 4:14 `+` needs operands of one type, found `int` and `str`"}},
        {"constants: what a value can't hold, and names taken twice",
         "LIMIT := 3\nCELL := ref 1\nF := |x| x\nPICK := main()?\nLIMIT := 4\nprint := 1\nGO := main() else return\n\nfn main()\n    "
         "print(LIMIT + 1)\n",
         {"mod.const.2 2:9 a constant's value can't contain a `ref` cell",
          "mod.const.2 3:6 a constant's value can't be a function literal",
          "bootstrap.unsupported 4:15 `?` isn't allowed in a constant (ct.const.3)",
          "mod.unit.1 5:1 `LIMIT` is declared more than once in this module",
          "mod.unit.1 6:1 `print` is declared more than once in this module",
          "bootstrap.unsupported 7:14 `else` with a block or a jump isn't allowed in a constant (ct.const.1)",
          "ct.const.2 4:1 `PICK` is computed at compile time but has effect `io` via PICK -> main -> print",
          "ct.const.2 7:1 `GO` is computed at compile time but has effect `io` via GO -> main -> print"}},
        {"attributes",
         "@frob\nfn a()\n    print(1)\n\n@deprecated\nfn b()\n    print(1)\n\n@needs(fs,disk,fs)\nfn c()\n    print(1)\n\n"
         "@test\n@needs(fs,disk,fs)\nfn d() int\n    1\n\n@fixture\nfn e(x int)\n    print(x)\n\n" + std::string(MAIN),
         {"test.attr.1 1:2 unknown attribute `@frob`", "gram.attr.4 5:2 `@deprecated` needs a reason",
          "test.fixture.3 10:4 `@needs` applies to a `@test` function",
          "test.sandbox.2 14:2 `@needs(disk)` is not a capability a test can ask for",
          "test.sandbox.2 14:2 `@needs(fs)` is listed twice",
          "test.attr.2 15:8 a test returns nothing, or only an error",
          "test.fixture.1 19:4 a fixture takes no parameters"}},
        {"fixtures a test names and the values generated for its other parameters",
         "@fixture\nfn db() List[int]\n    [1]\n\nfn plain() int\n    1\n\n@test\n@needs(\"db\")\n@needs(\"db\")\n@needs(\"plain\")\n"
         "@needs(\"nope\")\n@needs(\"fs\")\nfn t1(db List[str], n u8, mut m int, xs List[Map[str, int]])\n    print(1)\n\n"
         "@test\n@needs(\"db\")\nfn t2()\n    print(1)\n\n@test\n@needs(\"db\")\nfn t3(mut db List[int], e Err, g Box[int], r "
         "Tree)\n    print(1)\n\nerror struct Err\n    code int\n\nstruct Box[T]\n    v T\n\nstruct Tree\n    kids List[Tree]\n\n" +
             std::string(MAIN),
         {"test.fixture.3 14:7 the parameter `db` must have the type the fixture returns, `List[int]`",
          "test.fixture.3 10:2 the fixture `db` is listed twice", "test.fixture.3 11:2 `plain` is not a fixture",
          "test.fixture.3 12:2 `nope` is not a function of the program",
          "test.sandbox.2 13:2 `@needs(\"fs\")` names a fixture, and the program has none called `fs`",
          "test.prop.2 14:21 `zyl test` can't generate values of type `u8`",
          "test.prop.2 14:31 a property's parameters aren't `mut`",
          "test.fixture.3 18:2 the test has no parameter `db` to receive the fixture",
          "test.fixture.3 24:11 a fixture's parameter is not `mut`",
          "test.prop.2 24:25 `zyl test` can't generate values of type `Err`",
          "test.prop.2 24:32 `zyl test` can't generate values of type `Box`"}},
        {"fields that make their owner unique",
         "unique struct R\n    n int\n\nstruct Holder\n    r R\n    rs List[R]\n    s Set[int]\n\nunique struct Fine\n    r "
         "R\n    g TaskGroup\n\nstruct Pool\n    g TaskGroup[int]\n\nenum E\n    A(r R)\n    B(g TaskGroup)\n\n" +
             std::string(MAIN),
         {"own.uniq.5 5:7 `R` is a unique type, so a field of it makes `Holder` unique too",
          "own.uniq.5 6:8 `List[R]` is a unique type, so a field of it makes `Holder` unique too",
          "conc.task.10 14:7 a `TaskGroup` field holds tasks that return nothing, not `int`",
          "conc.task.10 14:7 a `TaskGroup` field makes `Pool` unique: its release waits for the group's tasks",
          "conc.task.10 18:9 an enum variant can't hold a `TaskGroup`",
          "own.uniq.5 17:9 `R` is a unique type, so a field of it makes `E` unique too"}},
        {"`use` lines of the standard library",
         "use std\nuse std.fss\nuse std.fs\nuse std.fs\nuse std.fs as files\nuse std.time.zone\nuse std.csv\nuse "
         "std.net.http\n\n" + std::string(MAIN),
         {"std.use.1 1:5 `std` is a collection of modules; import one of them",
          "std.use.1 2:9 there is no standard module `std.fss`", "std.use.3 4:9 `fs` is already imported",
          "std.use.1 6:14 the standard modules have no submodules"}},
        {"locals named like types and constants; a local may carry a function's name",
         "struct Point\n    x int\n\nLIMIT := 3\n\nfn main()\n    Point := 1\n    LIMIT := 2\n    str := \"s\"\n    main := 4\n    "
         "mut n := 1\n    n := 2\n",
         {"expr.bind.5 7:5 `Point` is already a type name", "expr.bind.5 8:5 `LIMIT` is already a constant name",
          "expr.bind.5 9:5 `str` is already a type name", "expr.bind.4 12:5 `n` is already declared in this function"}},
        {"function literals and local functions",
         "fn apply(f fn(int) int, x int) int\n    f(x)\n\nfn main()\n    n := 1\n    a := apply(|x| x + n, 2)\n    "
         "b := apply(|x, y| x, 2)\n    c := apply(|x| \"s\", 2)\n    g := |z| z\n    for i in 0..3\n        h := |q int| "
         "if q > 0\n            q\n        else\n            0\n    fn inner(mut p int) int\n        if p > 0\n            "
         "break\n        n = 2\n        p\n    print(inner(1))\n",
         {"type.fn.4 7:16 this function literal takes 2 parameters, but `fn(int) int` takes 1",
          "type.fn.4 7:17 the type of `x` isn't known here", "type.fn.4 7:20 the type of `y` isn't known here",
          "expr.call.2 7:16 expected `fn(int) int`, found `fn(?, ?) ?`",
          "type.fn.4 8:20 expected `int`, found `str`", "type.fn.4 9:11 the type of `z` isn't known here",
          "type.fn.9 15:18 a local function's parameter can't be `mut` or `move`",
          "type.fn.9 17:13 `break` can't leave a local function",
          "type.fn.5 18:9 `n` is the function literal's copy of a local, so it can't be assigned"}},
        {"struct literals and variants with fields take their field types",
         "enum Shape\n    Circle(r float)\n    Dot\n\nstruct Point\n    x int\n    y int\n\nfn main()\n    p := Point(x: 1, y: "
         "\"two\")\n    q := Point(3, 4)\n    s := Shape.Circle(r: 1)\n    t := Shape.Circle(r: \"big\")\n    d := Shape.Dot\n    "
         "if p.y\n        print(q.x)\n",
         {"type.struct.5 10:25 field `y` is `int`, but this is `str`",
          "type.struct.7 11:19 fields `x` and `y` of `Point` are both `int`, so they can't be given by position",
          "type.struct.5 13:26 field `r` is `float`, but this is `str`",
          "expr.if.2 15:10 a condition must be `bool`, found `int`"}},
        {"calls whose parameters aren't modelled leave their function literals alone",
         "fn main()\n    xs := [1, 2]\n    ys := xs.map(|x| x * 2)\n    print(ys)\n", {}},
        {"traits: repeated methods, cycles of supertraits, unknown supertraits",
         "trait A B\n    fn a(self) int\n\ntrait B A\n    fn b(self) int\n    fn b(self) int\n\ntrait C Shpae\n    fn c(self) "
         "int\n\nstruct Shape\n    x int\n\ntrait D Shape\n    fn d(self) int\n\n" + std::string(MAIN),
         {"mod.unit.1 6:8 `B.b` is declared more than once", "expr.name.1 8:9 unknown trait `Shpae`",
          "expr.name.1 14:9 unknown trait `Shape`", "trait.super.1 1:7 `A` requires itself through its supertraits",
          "trait.super.1 4:7 `B` requires itself through its supertraits"}},
        {"type parameters",
         "struct Point\n    x int\n\ntrait Show\n    fn show(self) str\n\nfn f[T, T](x T)\n    print(1)\n\nfn g[Point](x "
         "int)\n    print(1)\n\nfn h[Show](x int)\n    print(1)\n\nfn k[T Nope](x T)\n    print(1)\n\nfn m[const N str]()\n    "
         "print(1)\n\n" + std::string(MAIN),
         {"gen.decl.2 7:9 the type parameter `T` is declared twice", "gen.decl.2 10:6 `Point` is already a type",
          "gen.decl.2 13:6 `Show` is a trait, so it can't name a type parameter", "expr.name.1 16:8 unknown trait `Nope`",
          "gen.const.1 19:12 the const parameter `N` must have type `int`"}},
        {"types named like the prelude's, and a trait's name taken by a type",
         "trait Show\n    fn show(self) str\n\nstruct Task\n    n int\n\nenum u8\n    A\n\nstruct Show\n    n int\n\nstruct "
         "Task\n    m int\n\n" + std::string(MAIN),
         {"mod.unit.1 4:8 `Task` is a prelude type; rename yours, e.g. `Job`",
          "mod.unit.1 10:8 `Show` is declared more than once in this module",
          "mod.unit.1 13:8 `Task` is a prelude type; rename yours, e.g. `Job`",
          "mod.unit.1 7:6 `u8` is a prelude type; rename yours, e.g. `Myu8`"}},
        {"where functions and methods may be declared",
         "struct P\n    x int\n\ntrait Show\n    fn show(self) str\n\nfn print(x int)\n    x\n\nfn P.eq(self, o P) bool\n    "
         "true\n\nfn str.shout(self) str\n    self\n\nfn Show.all(self) str\n    \"\"\n\nfn Nothing.x(self) int\n    1\n\nfn "
         "P()\n    print(1)\n\n" + std::string(MAIN),
         {"bootstrap.unsupported 7:4 `print` is a built-in function and can't be redeclared",
          "trait.auto.4 10:6 `eq` is the method of the standard trait `Eq`, which every type has",
          "trait.method.5 13:4 methods of `str` can only be declared where `str` is declared",
          "trait.impl.1 16:4 `Show` is a trait; its methods are declared in its `trait` block",
          "expr.name.1 19:4 unknown type `Nothing`", "mod.unit.1 22:4 `P` is declared more than once in this module"}},
        {"an unknown type with a near name", "struct Point\n    x int\n\nfn f(p Pont)\n    print(1)\n\n" + std::string(MAIN),
         {"expr.name.1 4:8 unknown type `Pont`"}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;
}

// The diagnostic that the given source reports first.
check::Diag first(const std::string& src) {
    auto ds = check::analyze_dump(parse(src)).diags;
    EXPECT_FALSE(ds.empty()) << src;
    return ds.empty() ? check::Diag{} : ds[0];
}

TEST(Checker, HelpsNotesAndFixes) {
    // An immutable local gets the certain fix at its declaration.
    check::Diag d = first("fn main()\n    total := 0\n    total = 1\n");
    EXPECT_EQ(d.help, "declare it with `mut total := ...`");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_TRUE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].title, "declare `total` with `mut`");
    ASSERT_EQ(d.fixes[0].edits.size(), 1u);
    EXPECT_EQ(d.fixes[0].edits[0].pos, (ast::Pos{2, 5}));
    EXPECT_EQ(d.fixes[0].edits[0].text, "mut ");
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_EQ(d.notes[0].text, "`total` is declared here");

    // A parameter of a function that returns nothing gets a certain fix too;
    // one of a function with a result gets the copy help instead.
    d = first("fn f(p int)\n    p = 1\n\nfn main()\n    mut v := 1\n    f(mut v)\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_EQ(d.fixes[0].title, "declare the parameter `p` with `mut`");
    // Not where a call passes a literal, which a `mut` parameter refuses.
    d = first("fn f(p int)\n    p = 1\n\nfn main()\n    f(1)\n");
    EXPECT_TRUE(d.fixes.empty());
    EXPECT_EQ(d.help, "write `mut p` in the signature (the caller sees the change), or copy it first: `mut c := p`");
    // The fix touches the declaration alone, never the uses of the name.
    d = first("fn f(q int, p int)\n    p = q + p\n    print(p)\n\nfn main()\n    mut b := 2\n    f(1, mut b)\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    ASSERT_EQ(d.fixes[0].edits.size(), 1u);
    EXPECT_EQ(d.fixes[0].edits[0].kind, "exact");
    EXPECT_EQ(d.fixes[0].edits[0].pos, (ast::Pos{1, 13}));
    EXPECT_EQ(d.fixes[0].edits[0].end, (ast::Pos{1, 13}));
    EXPECT_EQ(d.fixes[0].edits[0].text, "mut ");
    d = first("fn f(p int) int\n    p = 1\n    p\n\nfn main()\n    print(f(1))\n");
    EXPECT_TRUE(d.fixes.empty());
    EXPECT_EQ(d.help, "write `mut p` in the signature (the caller sees the change), or copy it first: `mut c := p`");

    // An undeclared name assigned with `=` gets the suggested two-edit fix
    // when it changes afterwards, only the `:=` when it doesn't; with `+=` none.
    d = first("fn main()\n    n = 1\n    n += 2\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_FALSE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].edits.size(), 2u);
    d = first("fn main()\n    n = 1\n    print(n)\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_EQ(d.fixes[0].edits.size(), 1u);
    EXPECT_TRUE(first("fn main()\n    n += 1\n").fixes.empty());

    // Conditions: a plain name gets a fix, an operator expression only help.
    d = first("fn main()\n    n := 1\n    if n\n        print(n)\n");
    EXPECT_EQ(d.help, "compare explicitly, e.g. `n != 0`");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_EQ(d.fixes[0].title, "test `!= 0`");
    d = first("fn main()\n    n := 1\n    if n + 1\n        print(n)\n");
    EXPECT_TRUE(d.fixes.empty());

    EXPECT_EQ(first("fn b(v u8) u8\n    v\n\nfn main()\n    print(b(300))\n").help, "`u8` holds 0 to 255");
    EXPECT_EQ(first("fn b(v i32) i32\n    v\n\nfn main()\n    print(b(-3000000000))\n").help,
              "`i32` holds -2147483648 to 2147483647");
    EXPECT_EQ(first("fn main()\n    print(1)\n    break\n").help, std::nullopt);

    d = first("fn helper()\n    print(1)\n");
    EXPECT_EQ(d.help, "add:\n    fn main()\n        print(\"Hello, world!\")");

    // The near-miss suggestion replaces the name; with none, the locals are listed.
    d = first("fn main()\n    count := 1\n    print(cuont)\n");
    EXPECT_EQ(d.help, "did you mean `count`?");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_FALSE(d.fixes[0].sure);
    d = first("fn main()\n    b := 1\n    a := 2\n    print(zzzzzz)\n");
    EXPECT_EQ(d.help,
              "nothing named `zzzzzz` is in scope here; the locals here are `a` and `b`; a new one is declared with "
              "`zzzzzz := value`");

    // Conversions name the method to write.
    d = first("fn f() float\n    n := 1\n    return n\n\nfn main()\n    print(f())\n");
    EXPECT_EQ(d.help, "no implicit conversion: write `n.to_float()`");
    d = first("fn f() int\n    1.5\n\nfn main()\n    print(f())\n");
    EXPECT_EQ(d.help, "convert the value with `x.to_int()`, or declare the return type `float` instead");
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_EQ(d.notes[0].text, "the return type is declared here");
}

// Locals bound to `[]`, `{}` or `mut x := none` take their type from a later
// use; a use that needs it first, or a scope that ends first, is reported.
TEST(Checker, LateSettledLocals) {
    const std::vector<Case> cases{
        {"settled by push, add, a two-argument push, get_or, an element assignment and an assignment",
         "fn main()\n    mut xs := []\n    xs.push(1)\n    mut s := {}\n    s.add(\"a\")\n    mut g := {}\n    "
         "g.push(\"k\", 1)\n    mut d := {}\n    n := d.get_or(\"k\", 0)\n    mut m := {}\n    m[\"a\"] = 1\n    mut o := "
         "none\n    o = 3\n    mut e := []\n    e = [1]\n    if xs[0] + n + m[\"a\"] > 0\n        print(1)\n",
         {}},
        {"`contains` leaves a brace local pending; an expected type settles a read",
         "fn take(xs List[int]) int\n    1\n\nfn main()\n    mut s := {}\n    if s.contains(1)\n        s.add(2)\n    "
         "ys := []\n    print(take(ys))\n",
         {}},
        {"a read before anything settles; a scope that ends first, inner before outer",
         "fn main()\n    xs := []\n    print(xs)\n    mut o := none\n    print(o)\n    outer := {}\n    if true\n        "
         "inner := []\n        mut later := none\n",
         {"type.coll.13 3:11 the type of `xs` isn't known yet", "type.opt.9 5:11 the type of `o` isn't known yet",
          "type.coll.13 8:18 nothing fixes the type of `inner`", "type.opt.9 9:22 nothing fixes the type of `later`",
          "type.coll.13 6:14 nothing fixes the type of `outer`"}},
        {"a key that isn't `Hash`; assigning what isn't a list reads the local first",
         "fn main()\n    mut s := {}\n    s.add(1.5)\n    mut xs := []\n    xs = 3\n    mut m := {}\n    m[[1]] = 2\n",
         {"type.map.2 3:11 `float` can't be a map key or set element (it isn't `Hash`)",
          "type.coll.13 5:5 the type of `xs` isn't known yet",
          "type.map.2 7:7 `List[int]` can't be a map key or set element (it isn't `Hash`)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;

    // A later call shows the element type and gives the earlier report its
    // certain fix; the first fix wins.
    auto fixes_of = [](const std::string& src) {
        std::vector<std::string> out;
        for (const auto& d : check::analyze_dump(parse(src)).diags)
            for (const auto& f : d.fixes)
                out.push_back(d.rule + " " + f.title + (f.sure ? " (sure)" : "") + " " + f.edits[0].text + " at " +
                              std::to_string(f.edits[0].pos.line) + ":" + std::to_string(f.edits[0].pos.col));
        return out;
    };
    EXPECT_EQ(fixes_of("fn main()\n    mut xs := []\n    print(xs)\n    xs.push(\"a\")\n    xs.push(1)\n"),
              (std::vector<std::string>{"type.coll.13 declare `xs` with `List[str]()` (sure) List[str]() at 2:15"}));
    EXPECT_EQ(fixes_of("fn main()\n    mut xs := []\n    xs.extend([1])\n"),
              (std::vector<std::string>{"type.coll.13 declare `xs` with `List[int]()` (sure) List[int]() at 2:15"}));
    EXPECT_EQ(fixes_of("fn main()\n    mut m := {}\n    print(m)\n    m.push(\"k\", 1.5)\n"),
              (std::vector<std::string>{
                  "type.coll.13 declare `m` with `Map[str, List[float]]()` (sure) Map[str, List[float]]() at 2:14"}));
    EXPECT_EQ(fixes_of("fn main()\n    mut m := {}\n    v := m.get(\"k\") else 0\n"),
              (std::vector<std::string>{"type.coll.13 declare `m` with `Map[str, int]()` (sure) Map[str, int]() at 2:14"}));
    // A set of floats can't be written, so no fix is offered.
    EXPECT_TRUE(fixes_of("fn main()\n    mut s := {}\n    print(s)\n    s.add(1.5)\n").empty());
}

// Calls matched to their signatures: counts, labels, defaults, `mut` marks,
// inferred type parameters; `print`, `unreachable` and the literals.
TEST(Checker, Calls) {
    const std::string decls =
        "fn g(a int, b int, c int = 3) int\n    a + b + c\n\nfn first[T](xs List[T]) T\n    xs[0]\n\nfn empty[T]() "
        "List[T]\n    List[T]()\n\nfn bump(mut n int)\n    n += 1\n\nfn none_()\n    print(1)\n\n";  // lines 1-15
    const std::vector<Case> cases{
        {"counts and defaults",
         decls + "fn main()\n    print(g(1, 2))\n    print(g(1, 2, c: 4))\n    print(g(1, 2, 3))\n    print(g(1))\n    "
                 "none_(1)\n",
         {"expr.call.4 19:19 `g`'s parameter `c` has a default, so it is passed by name",
          "expr.call.1 20:11 `g` takes 3 arguments, but 1 was given", "expr.call.1 21:5 `none_` takes 0 arguments, but 1 "
                                                                       "was given"}},
        {"labels: unknown, after a positional one, twice, missing",
         decls + "fn main()\n    print(g(a: 1, bb: 2))\n    print(g(a: 1, 2))\n    print(g(1, a: 2))\n    print(g(b: "
                 "1))\n    print(first(xs: [1]))\n",
         {"expr.call.3 17:19 `g` has no parameter `bb`", "expr.call.3 18:19 a positional argument can't follow a named one",
          "expr.call.3 19:16 parameter `a` is given more than once", "expr.call.1 20:11 `g` is missing `a`"}},
        {"type parameters from the arguments, from the expected type, or from nothing",
         decls + "fn takes(xs List[str]) int\n    1\n\nfn main()\n    n := first([1]) + 1\n    s := first([\"a\"]) + 1\n    "
                 "print(takes(empty()))\n    ys := empty()\n    zs := empty[int]()\n    ws := empty[int, str]()\n",
         {"trait.op.3 21:23 `+` needs operands of one type, found `str` and `int`",
          "gen.infer.1 23:11 the type of `T` for `empty` can't be inferred from the arguments or the expected type",
          "gen.infer.2 25:11 `empty` takes 1 type argument, but 2 were given"}},
        {"an argument the checker couldn't type fixes no type parameter and is no reason to blame the call",
         decls + "fn main()\n    x := first(nope)\n", {"expr.name.1 17:16 unknown name `nope`"}},
        {"`mut` marks",
         decls + "fn main()\n    mut k := 1\n    n := 2\n    bump(k)\n    bump(mut k)\n    bump(mut n)\n    print(g(mut k, 1))\n",
         {"own.param.2 19:10 this parameter is `mut`, so the argument must be marked `mut`",
          "own.param.2 21:14 `n` is immutable, so it can't be passed `mut`",
          "own.param.2 22:17 this parameter isn't `mut`"}},
        {"print and unreachable",
         decls + "fn main()\n    print(1, 2)\n    print()\n    print(none_())\n    f := |x int| print(x)\n    print(f(1))\n    "
                 "n := 1\n    m := 2\n    unreachable(3)\n    unreachable()\n",
         {"mod.main.3 17:5 `print` takes exactly one argument, but 2 were given",
          "mod.main.3 18:5 `print` takes exactly one argument, but 0 were given",
          "mod.main.3 19:11 `none_` returns nothing, so there is no value to print",
          "mod.main.3 21:11 this expression produces no value to print",
          "expr.call.2 24:17 expected `str`, found `int`",
          "expr.call.1 25:5 `unreachable` takes 1 argument, the message, but 0 were given"}},
        {"struct literals: unknown, surplus, repeated and missing fields; positional fields of one type",
         "struct P\n    x int\n    y str\n    z int?\n\nstruct Q\n    a int\n    b int\n\nfn main()\n    p := P(x: 1, y: "
         "\"a\", w: 2)\n    q := P(1, \"a\", none, 4)\n    r := P(x: 1, x: 2, y: \"a\")\n    s := P(y: \"a\")\n    t := Q(1, 2)\n    "
         "u := Q(a: 1, b: 2)\n",
         {"type.struct.4 11:26 `P` has no field `w`", "type.struct.4 12:26 too many arguments: `P` has 3 fields",
          "type.struct.4 13:18 field `x` is given more than once", "type.struct.4 13:10 `P(...)` is missing field `z`",
          "type.struct.4 14:10 `P(...)` is missing fields `x` and `z`",
          "type.struct.7 15:15 fields `a` and `b` of `Q` are both `int`, so they can't be given by position"}},
        {"enums, traits and variants called as functions; empty collections",
         "enum Color\n    Red\n    Green\n\ntrait Show\n    fn show(self) str\n\nfn main()\n    c := Color(1)\n    d := "
         "Show(1)\n    e := Color.Red(1)\n    xs := List[int]()\n    ys := List[int](1)\n    zs := Map[int]()\n",
         {"expr.name.1 9:10 `Color` is an enum, not a function", "expr.name.1 10:10 `Show` is a trait, not a function",
          "type.enum.6 11:16 the variant `Red` carries no data",
          "type.coll.8 13:11 `List[...]()` makes an empty collection and takes no arguments",
          "gram.generic.1 14:11 `Map` takes 2 type arguments, but 1 was given"}},
        {"`move` parameters, and built-in methods that take a unique element",
         "unique struct R\n    n int\n\nfn take(move r R) int\n    r.n\n\nfn main()\n    mut xs := List[R]()\n    r := R(n: "
         "1)\n    xs.push(move r)\n    q := R(n: 2)\n    xs.push(q)\n    w := R(n: 3)\n    print(take(w))\n    "
         "print(take(move R(n: 4)))\n    n := 1\n    print([1].contains(move n))\n",
         {"own.move.2 12:13 this parameter is `move`, so the argument must be marked `move`",
          "own.move.2 14:16 this parameter is `move`, so the argument must be marked `move`",
          "own.move.2 17:29 this parameter isn't `move`"}},
        {"a local function value is called by its signature",
         "fn main()\n    f := |x int| x + 1\n    n := f(\"a\")\n    m := f(1, 2)\n",
         {"expr.call.2 3:12 expected `int`, found `str`", "expr.call.1 4:10 `f` takes 1 argument, but 2 were given"}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;

    // Helps and fixes.
    check::Diag d = first(decls + "fn main()\n    print(g(1))\n");
    EXPECT_EQ(d.help, "`g` is `g(a `int`, b `int`, c `int`)`; pass one value for each");
    d = first(decls + "fn main()\n    none_(1)\n");
    EXPECT_EQ(d.help, "`none_` takes no arguments: write `none_()`");
    d = first(decls + "fn main()\n    print(g(a: 1, bb: 2))\n");
    EXPECT_EQ(d.help, "its parameters are `a`, `b`, `c`; name one of them");
    d = first("fn area(width int, height int) int\n    width * height\n\nfn main()\n    print(area(width: 1, hieght: 2))\n");
    EXPECT_EQ(d.help, "did you mean `height`?");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_FALSE(d.fixes[0].sure);
    d = first(decls + "fn main()\n    print(g(a: 1, 2))\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_EQ(d.fixes[0].edits[0].text, "b: ");
    d = first(decls + "fn main()\n    mut k := 1\n    bump(k)\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_TRUE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].edits[0].text, "mut ");
    d = first(decls + "fn main()\n    print(1, 2)\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_EQ(d.fixes[0].edits[0].text, "print($*)");
    d = first(decls + "fn main()\n    unreachable()\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_TRUE(d.fixes[0].sure);

    const std::string s = "struct P\n    x int\n    y int?\n    z str = \"\"\n\nfn main()\n";
    d = first(s + "    p := P()\n");
    EXPECT_EQ(d.message, "`P(...)` is missing fields `x` and `y`");
    EXPECT_EQ(d.help, "the fields without a default must be given; only `z` may be left out; `todo` stands in for a "
                      "value you haven't written");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_FALSE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].edits[0].text, "P(x: todo, y: none)");
    d = first(s + "    p := P(x: 1)\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_TRUE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].title, "give the optional fields `none`");
    EXPECT_EQ(d.fixes[0].edits[0].text, "P($a, y: none)");
    d = first(s + "    p := P(x: 1, yy: none)\n");
    EXPECT_EQ(d.message, "`P` has no field `yy`");
    EXPECT_EQ(d.help, "`P` has the fields `x`, `y` and `z`; remove `yy:` and its value, or add the field to the struct");
    d = first("struct Q\n    a int\n    b int\n\nfn main()\n    q := Q(1, 2)\n");
    EXPECT_EQ(d.help, "name them: `Q(a: ..., b: ...)`");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_EQ(d.fixes[0].edits[0].kind, "call_named");
}

// Method calls: built-in methods by their table, a type's own methods and
// associated functions, and the help for a name that matches nothing.
TEST(Checker, Methods) {
    const std::string decls =
        "struct P\n    x int\n    size int\n\nfn P.area(self) int\n    self.x * 2\n\nfn P.grow(mut self)\n    self.x += "
        "1\n\nfn P.origin() P\n    P(x: 0, size: 0)\n\nfn twice(n int) int\n    n * 2\n\n";  // lines 1-16
    const std::vector<Case> cases{
        {"a type's own methods and associated functions",
         decls + "fn main()\n    p := P(x: 1, size: 2)\n    a := p.area(1)\n    b := p.size()\n    p.grow()\n    c := "
                 "P.origin()\n    d := P.area()\n    e := P.orgin()\n    f := c.area() + P.origin().area()\n",
         {"expr.call.1 19:12 `area` takes 0 arguments, but 1 was given",
          "expr.name.1 20:12 `size` is a field of `P`, not a method",
          "trait.method.3 21:5 `p` is immutable, so it can't be the receiver of a `mut self` method",
          "trait.method.4 23:12 `area` is a method, so it's called on a value",
          "expr.name.1 24:12 `P` has no associated function `orgin`"}},
        {"built-in methods: their arguments, results and receivers",
         "fn main()\n    xs := [1, 2]\n    n := xs.len() + xs.first()\n    xs.push(3)\n    s := \"abc\"\n    if "
         "s.starts_with(1)\n        print(s.split(\",\", \"x\"))\n    k := s.to_int(1)\n    t := s.trim(\"x\")\n    m := "
         "{\"a\": 1}\n    v := m.get(\"a\", 2)\n    w := [\"a\"].sum()\n    f := 1.5\n    g := f.to_str()\n    u := "
         "s.replace(\"a\", 3)\n    r := s.to_upper().len() + s.count(\"a\")\n",
         {"trait.op.3 3:19 `+` needs operands of one type, found `int` and `int?`",
          "trait.method.3 4:5 `xs` is immutable, so it can't be the receiver of `push`",
          "expr.call.2 6:22 `starts_with` takes a `str` or a `char`, not `int`",
          "expr.call.2 7:28 the limit of `split` is an `int`, not `str`",
          "type.str.20 8:19 a radix is 2 to 36, found 1", "expr.call.1 9:12 `trim` takes no arguments, but one was given",
          "expr.call.1 11:12 `m.get(k)` takes only the key, and gives a `V?`",
          "gen.bound.3 12:16 `sum` needs `int` or `float` elements, and `List[str]` has `str`",
          "expr.name.1 14:12 `float` has no method `to_str`",
          "expr.call.2 15:25 `replace` takes a `str` or a `char`, not `int`"}},
        {"bytes and char before the dot",
         "fn main()\n    a := bytes.from_hex(\"00\")\n    b := bytes.fromhex(\"00\")\n    c := char.from_code(65)\n    d := "
         "char.from(65)\n    e := bytes.zeros(\"x\")\n",
         {"type.bytes.13 3:16 `bytes` has no associated function `fromhex`",
          "expr.name.1 5:15 `char` has no associated function `from`", "expr.call.2 6:22 expected `int`, found `str`"}},
        {"trait methods, the vocabulary and receivers that failed are left alone",
         "trait Show\n    fn show(self) str\n\nstruct Q\n    n int\n\nimpl Show for Q\n    fn show(self) str\n        "
         "\"q\"\n\nfn main()\n    q := Q(n: 1)\n    s := q.show()\n    xs := [1]\n    ys := xs.map(|x| x + 1)\n    z := "
         "nope.frob()\n",
         {"expr.name.1 16:10 unknown name `nope`"}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;

    // The help of an unknown method, and its fixes.
    struct H {
        std::string body;
        std::string help;
        std::string fix;  // the first edit's text, "" for none
    };
    const std::vector<H> helps{
        {"    k := 5\n    v := k.twice()\n", "`twice` is a function: call it with the value, `twice(x)`, not as a method",
         ""},
        {"    k := 5\n    v := k.pad_left(3, '0')\n",
         "`pad_left` pads text, not a number: write the number as text first, `\"{x}\".pad_left(width, '0')`, or give a "
         "width in the interpolation, `\"{x:02}\"`",
         ""},
        {"    k := 5\n    v := k.zfill(3)\n",
         "an `int` has no `zfill`; zero-pad a number by giving a width in the interpolation, `\"{x:02}\"` (width 2), or "
         "write it as text first, `\"{x}\".pad_left(2, '0')`; methods can't be added to `int`, so a helper is a "
         "function, `fn pad2(x int) str`",
         ""},
        {"    f := 1.5\n    v := f.absolute()\n", "write `.abs()`", "abs"},
        {"    xs := [1]\n    o := xs.first()\n    q := o.is_none()\n", "compare the value with `none`, e.g. `x != none`",
         " == none"},
        {"    m := {\"a\": 1}\n    for k, v in m.items()\n        print(k)\n", "a map iterates as its entries: `for k, v in m`",
         ""},
        {"    xs := [1]\n    ys := xs.iter()\n",
         "a collection is iterable as it is: `for x in xs`, and `xs.map(|x| ...)`, `xs.filter(|x| ...)` give a new "
         "list; there is no iterator to take or collect",
         ""},
        {"    s := \" a \"\n    t := s.strip()\n", "write `.trim()`", "trim"},
        {"    mut xs := [1]\n    xs.append(2)\n", "write `.push()`", "push"},
        // Not renamed to `sort`, which takes a key and not a comparator.
        {"    mut xs := [2, 1]\n    xs.sort_by(|a int, b int| a - b)\n",
         "sort by a key: `xs.sort(by: |x| key)` in place, or `xs.sorted(by: |x| key)` for a sorted copy; a function "
         "that compares two values isn't taken",
         ""},
        {"    p := P(x: 1, size: 2)\n    t := p.toString()\n", "write `.to_str()`", "to_str"},
        {"    xs := [1]\n    ys := xs.dedup()\n",
         "there is no `dedup`: write `xs.counts().keys()` for the distinct `int`, `str` or `char` elements in order of "
         "first appearance",
         ""},
        {"    s := \"a\"\n    ok := s.isdigit()\n",
         "character tests are on `char`: `c.is_digit()`; for a string, test each of `s.chars()`", ""},
        {"    xs := [1]\n    n := xs.lne()\n", "did you mean `len`?", "len"},
        {"    xs := [1]\n    o := xs.first()\n    n := o.len()\n",
         "a value that can be `none` has no methods yet: get the value first, `v := o else default` or `v := o else "
         "return`, then call `v.len(...)`; or on one line `(o else default).len(...)`",
         ""},
        {"    b := true\n    n := b.flip()\n",
         "`bool` has no methods; `zyl ask std \"WORDS\"` finds a std function by what it does", ""},
        {"    xs := [1]\n    o := xs.first()\n    n := o.unwrap_or(0)\n",
         "an optional takes its fallback with `else`: write `o else d` in place of `o.unwrap_or(d)`, in parentheses "
         "inside a larger expression",
         "("},
        {"    xs := [1]\n    n := xs.first().unwrap()\n",
         "an optional has no `unwrap`: write `xs.first() else d` for a fallback, `v := xs.first() else return` to "
         "leave, or `xs.first() else unreachable(\"why\")` to stop the program as `unwrap` does",
         "("},
        {"    n := [1, 2].first().map(1)\n",
         "an optional has no `map`: write `v := x else d` and use `v`, run code only when present with `if v := x` "
         "and a block, or take one field with `x?.field else d`",
         ""},
        {"    s := {1, 2}\n    for k in s.keys()\n        print(k)\n",
         "a set is its elements: `for x in s` reads them, `s.to_list()` gives a list in insertion order, and "
         "`s.sorted()` a sorted one",
         "to_list"},
        {"    mut m := {\"a\": 1}\n    m.put(\"b\", 2)\n",
         "a map entry is set by assignment: write `m[k] = v` as a statement in place of `m.put(k, v)`", ""},
        {"    xs := [1]\n    n := xs.nth(0)\n",
         "a list has no `nth`: `xs[i]` reads element `i` and traps out of bounds; `xs.get(i)` gives a `T?` that is "
         "`none` there",
         ""},
    };
    for (const auto& h : helps) {
        check::Diag d = first(decls + "fn main()\n" + h.body);
        EXPECT_EQ(d.help.value_or(""), h.help) << h.body;
        if (!h.fix.empty()) {
            ASSERT_FALSE(d.fixes.empty()) << h.body;
            EXPECT_EQ(d.fixes[0].edits[0].text, h.fix) << h.body;
        }
    }
    check::Diag u = first(decls + "fn main()\n    xs := [1]\n    o := xs.first()\n    n := o.unwrap()\n");
    ASSERT_EQ(u.fixes.size(), 1u);
    EXPECT_EQ(u.fixes[0].title, "write `o else unreachable(...)`");
    ASSERT_EQ(u.fixes[0].edits.size(), 2u);
    EXPECT_EQ(u.fixes[0].edits[1].text, " else unreachable(\"o is none\"))");
    u = first(decls + "fn main()\n    xs := [1]\n    o := xs.first()\n    n := o.unwrap_or(0)\n");
    ASSERT_EQ(u.fixes.size(), 1u);
    EXPECT_EQ(u.fixes[0].title, "write `o else ...`");
    // Only the first of a chain of conversions is reported, and the chain
    // keeps the list's type.
    EXPECT_EQ(found("fn main()\n    xs := [1]\n    n := xs.iter().collect().len() + 1\n"),
              (std::vector<std::string>{"expr.name.1 3:13 `List[int]` has no method `iter`"}));
}

// A method declared on a built-in type gets the certain rewrite into a free
// function only where that is safe.
TEST(Checker, MethodsOfBuiltInTypes) {
    auto fixes = [](const std::string& decl) {
        check::Diag d = first(decl + "\n\nfn main()\n    print(1)\n");
        EXPECT_EQ(d.rule, "trait.method.5") << decl;
        std::vector<std::string> out;
        for (const auto& f : d.fixes) out.push_back(f.title + (f.sure ? " (sure) " : " ") + f.edits[0].kind + " " + f.edits[0].text);
        return out;
    };
    EXPECT_EQ(fixes("fn int.double(self) int\n    self * 2"),
              (std::vector<std::string>{"write a function and call it with the value (sure) method_decl int"}));
    EXPECT_EQ(fixes("fn str.shout(self) str\n    self"),
              (std::vector<std::string>{"write a function and call it with the value (sure) method_decl str"}));
    // Not for a collection, a built-in method's name, a generic method, a
    // method without `self`, or a name a function already has.
    EXPECT_TRUE(fixes("fn Map.size2(self) int\n    1").empty());
    EXPECT_TRUE(fixes("fn int.abs(self) int\n    self").empty());
    EXPECT_TRUE(fixes("fn int.pick[T](self, x T) int\n    self").empty());
    EXPECT_TRUE(fixes("fn int.zero() int\n    0").empty());
    EXPECT_TRUE(fixes("fn half(x int) int\n    x\n\nfn int.half(self) int\n    self").empty());
    EXPECT_EQ(check::type_words("Integer"), "int");
    EXPECT_EQ(check::type_words("HashMap"), "Map");
    EXPECT_EQ(check::type_words("int"), std::nullopt);
}

// Associated functions of traits, through a bounded type parameter or a type
// with an impl of the trait.
TEST(Checker, AssociatedFunctions) {
    const std::string decls =
        "trait Make\n    fn make() Self\n\ntrait Other\n    fn other() int\n\nstruct P\n    x int\n\nimpl Make for P\n    "
        "fn make() P\n        P(x: 1)\n\n";  // lines 1-13
    const std::vector<Case> cases{
        {"found through the bound and through the impl, with their arguments checked",
         decls + "fn build[T Make]() T\n    T.make()\n\nfn main()\n    p := P.make()\n    q := p.x + 1\n    r := P.make(3)\n",
         {"expr.call.1 20:12 `P.make` takes 0 arguments, but 1 was given"}},
        {"a parameter without the bound, or bound by another trait",
         decls + "fn a[T]() T\n    T.make()\n\nfn b[T Make]() int\n    T.other()\n\nfn c[T]() int\n    T.nothing()\n\nfn "
                 "main()\n    print(1)\n",
         {"trait.assoc.2 15:7 `T` has no associated function `make`", "trait.assoc.2 18:7 `T` has no associated function `other`",
          "trait.assoc.2 21:7 `T` has no associated function `nothing`"}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;
    std::string both = decls + "fn b[T Make]() int\n    T.nothing()\n\nfn c[T]() int\n    T.nothing()\n\nfn main()\n    print(1)\n";
    auto ds = check::analyze_dump(parse(both)).diags;
    ASSERT_EQ(ds.size(), 2u);
    EXPECT_EQ(ds[0].help, "`T` is bound by `Make`; add a bound whose trait declares `fn nothing(...)` without `self`");
    EXPECT_EQ(ds[1].help, "add a bound whose trait declares `fn nothing(...)`: `[T Trait]`");
    EXPECT_EQ(first(decls + "fn a[T]() T\n    T.make()\n\nfn main()\n    print(1)\n").help,
              "add the bound `Make` to `T`, whose trait declares `fn make`");
}

// List, map and set literals.
TEST(Checker, CollectionLiterals) {
    const std::vector<Case> cases{
        {"element types from the first element, or from the expected type",
         "fn take(xs List[float]) int\n    1\n\nfn main()\n    a := [1, 2.5]\n    b := take([1, 2.5])\n    c := [1, "
         "\"x\"]\n    d := take([])\n    e := [print(1), 2]\n    print([])\n",
         {"type.coll.2 5:14 list elements must all have one type: this is `float`, the first is `int`",
          "type.coll.2 7:14 list elements must all have one type: this is `str`, the first is `int`",
          "type.coll.2 9:11 a list element must be a value",
          "type.coll.3 10:11 the element type of this empty list isn't known"}},
        {"maps and sets: mixed keys and values, keys written twice, keys that can't be hashed",
         "fn main()\n    m := {1: \"a\", 2: 3}\n    n := {1: \"a\", -0: \"b\", 0: \"c\"}\n    s := {\"a\", "
         "\"a\", \"a\"}\n    f := {1.5, 2.5}\n    g := {[1]: 2}\n",
         {"type.coll.2 2:22 map values must all have one type: this is `int`, the others are `str`",
          "type.map.1 3:28 this key is written twice in the literal",
          "type.map.1 4:16 this element is written twice in the literal",
          "type.map.1 4:21 this element is written twice in the literal",
          "type.map.2 5:10 `float` can't be a map key or set element (it isn't `Hash`)",
          "type.map.2 6:10 `List[int]` can't be a map key or set element (it isn't `Hash`)"}},
        {"an empty `{}` takes a map or set type from where it goes",
         "fn take(s Set[int], m Map[str, int]?) int\n    1\n\nfn main()\n    print(take({}, {}))\n    print({})\n",
         {"type.coll.3 6:11 the type of this empty `{}` isn't known"}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;
    EXPECT_EQ(first("fn main()\n    s := {\"a\",\n        \"a\"}\n").help, "the first is at 2:11; remove one");
}

// A public function of a program of several files names its errors; the
// inferred set becomes its certain fix.
TEST(Checker, PublicErrorSets) {
    ast::Program p = parse(
        "error struct Oops\n    code int\n\nerror struct Bad\n    n int\n\npub fn f(x int) ! int\n    if x > 0\n        "
        "return Oops(code: 1)\n    if x < 0\n        return Bad(n: 1)\n    x\n\npub fn g() !\n    return Oops(code: "
        "2)\n\npub fn h() ! int\n    1\n\nfn k() ! int\n    1\n\npub fn main() !\n    print(1)\n");
    EXPECT_TRUE(check::analyze_dump(p).diags.empty());
    p.files = {ast::SourceFile{"a.zyl", "", 0}, ast::SourceFile{"b/b.zyl", "b", ast::FILE_LINES}};
    auto ds = check::analyze_dump(p).diags;
    std::vector<std::string> got;
    for (const auto& d : ds) got.push_back(d.rule + " " + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col));
    ASSERT_EQ(got, (std::vector<std::string>{"err.type.3 7:17", "err.type.3 14:12", "err.type.3 17:12"}));
    EXPECT_EQ(ds[0].message, "`f` is public, so its return type must name the errors it can fail with");
    EXPECT_EQ(ds[0].help, "its body fails with `Bad | Oops`: write `T ! Bad | Oops` as the return type");
    ASSERT_EQ(ds[0].fixes.size(), 1u);
    EXPECT_TRUE(ds[0].fixes[0].sure);
    ASSERT_EQ(ds[0].fixes[0].edits.size(), 2u);
    EXPECT_EQ(ds[0].fixes[0].edits[1].text, " ! Bad | Oops");
    EXPECT_EQ(ds[1].help, "its body fails with `Oops`: write `! Oops` as the return type");
    ASSERT_EQ(ds[1].fixes.size(), 1u);
    EXPECT_EQ(ds[1].fixes[0].edits[0].text, " Oops");
    EXPECT_EQ(ds[1].fixes[0].edits[0].pos, (ast::Pos{14, 13}));
    // A body that can't fail keeps the plain report.
    EXPECT_EQ(ds[2].help, "write `T ! E` (or `! E`) with the error types, e.g. `int ! ParseError | IoError`");
    EXPECT_TRUE(ds[2].fixes.empty());
}

// Bare names: variants the context expects, and names that aren't values.
TEST(Checker, BareNames) {
    const std::string decls =
        "enum Shape\n    Circle(r float)\n    Dot\n\nenum Light\n    Dot\n    Red\n\nenum Box[T]\n    Empty\n    "
        "Full(v T)\n\nstruct P\n    x int\n\ntrait Show\n    fn show(self) str\n\nfn area(s Shape) float\n    1.0\n\n";
    // lines 1-21
    const std::vector<Case> cases{
        {"variants under an expected enum, with or without data",
         decls + "fn main()\n    a := area(Circle(r: 1.0))\n    b := area(Dot)\n    c := area(Circle)\n    d := "
                 "area(Circle(r: \"x\"))\n",
         {"type.enum.6 25:15 the variant `Circle` carries data",
          "type.struct.5 26:25 field `r` is `float`, but this is `str`"}},
        {"variants without an expected enum, or of two expected enums",
         decls + "fn main()\n    a := Red\n    b := Dot\n    c := Circle(r: 1.0)\n    d := Empty\n",
         {"type.enum.3 23:10 the type isn't known here, so the variant `Red` needs its enum name",
          "type.enum.3 24:10 the type isn't known here, so the variant `Dot` needs its enum name",
          "type.enum.3 25:10 the type isn't known here, so the variant `Circle` needs its enum name",
          "type.enum.3 26:10 the type isn't known here, so the variant `Empty` needs its enum name"}},
        {"a variant compared with a value the checker couldn't type is not reported",
         decls + "fn main()\n    x := nope\n    print(x == Red)\n", {"expr.name.1 23:10 unknown name `nope`"}},
        {"a generic enum's variant: the expected type or written arguments fix them, else it is reported",
         decls + "fn take(b Box[int]) int\n    1\n\nfn main()\n    print(take(Empty))\n    x := Box.Empty\n    y := "
                 "Box[int].Empty\n    print(take(y))\n",
         {"gen.infer.1 27:14 the type arguments of `Box` aren't known here"}},
        {"names that aren't values",
         decls + "fn main()\n    a := P\n    b := Shape\n    c := Show\n    d := int\n    e := print\n    f := self\n    g "
                 ":= unreachable\n",
         {"expr.name.1 23:10 `P` is a type, not a value", "expr.name.1 24:10 `Shape` is a type, not a value",
          "expr.name.1 25:10 `Show` is a trait, not a value", "expr.name.1 26:10 `int` is a type, not a value",
          "bootstrap.unsupported 27:10 the built-in `print` can't be used as a value (only functions you declare can, "
          "type.fn.2)",
          "trait.method.1 28:10 `self` is only available in methods declared with `self`",
          "expr.call.1 29:10 `unreachable` is called with a message"}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;
    check::Diag d = first(decls + "fn main()\n    a := Red\n");
    EXPECT_EQ(d.help, "write `Light.Red`");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_TRUE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].edits[0].text, "Light.Red");
    d = first(decls + "fn main()\n    a := Dot\n");
    EXPECT_EQ(d.help, "write `Shape.Dot` or `Light.Dot`");
    EXPECT_TRUE(d.fixes.empty());
    d = first(decls + "fn main()\n    c := area(Circle)\n");
    EXPECT_EQ(d.help, "build it with `Circle(r: ...)`");
}

// Unknown names that other languages know: literal words, call forms,
// conversions and free functions, and a field used without `self`.
TEST(Checker, WordsOfOtherLanguages) {
    struct W {
        std::string body;
        std::string help;
        std::string fix;  // title of the first fix, "" for none
        bool sure = false;
    };
    const std::vector<W> words{
        {"    a := null\n", "the absent value is `none`, and the type must say it can be absent: `int?`", "write `none`",
         true},
        {"    b := True\n", "booleans are `true` and `false`", "write `true`", true},
        {"    println(1)\n", "`print(value)` writes a value and a newline", "write `print`", true},
        {"    n := len([1])\n", "`len` is a method: write `xs.len()`", "write `xs.len()`", true},
        {"    r := range(2, 5)\n", "a range is written `a..b` (excludes `b`) or `a..=b` (includes it)", "write `a..b`", true},
        {"    printf(\"%d\", 3)\n",
         "build the text with interpolation, `print(\"n is {n}\")`; a width or precision goes after a colon: `{n:>6}`, "
         "`{x:.2}`",
         "write `print(\"n is {n}\")`", false},
        {"    x := sqrt(2.0)\n", "`sqrt` is a method: write `x.sqrt()`", "write `x.sqrt()`", true},
        {"    s := str(4)\n", "interpolate to get text: `\"{n}\"`, or write `n.to_str()`", "write `\"{n}\"`", true},
        {"    t := isinstance(1, 2)\n",
         "ZYL is statically typed; use `match` on an enum or a trait method instead of a type test", ""},
        {"    c := chr\n", "write `char.from_code(n)`, which gives a `char?`", ""},
    };
    for (const auto& w : words) {
        check::Diag d = first("fn main()\n" + w.body);
        EXPECT_EQ(d.rule, "expr.name.1") << w.body;
        EXPECT_EQ(d.help.value_or(""), w.help) << w.body;
        if (w.fix.empty()) {
            EXPECT_TRUE(d.fixes.empty()) << w.body;
            continue;
        }
        ASSERT_EQ(d.fixes.size(), 1u) << w.body;
        EXPECT_EQ(d.fixes[0].title, w.fix) << w.body;
        EXPECT_EQ(d.fixes[0].sure, w.sure) << w.body;
    }
    check::Diag d = first("struct P\n    x int\n\nfn P.get() int\n    x\n\nfn main()\n    print(1)\n");
    EXPECT_EQ(d.help, "this function has no `self`, so the field `x` isn't in scope; add `self` as its first parameter");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_EQ(d.fixes[0].edits[0].text, "(self");
}

TEST(Checker, OperatorHelps) {
    struct H {
        std::string body;
        std::string rule;
        std::string help;
    };
    const std::vector<H> cases{
        {"    x := 1\n    y := x + 'a'\n", "trait.op.3",
         "a `char` is not a number: `c.code()` is its code, and `char.from_code(c.code() + n)` is the character `n` "
         "places on"},
        {"    c := 'a'\n    d := c - c\n", "trait.op.1", "subtract the codes: `a.code() - b.code()`"},
        {"    s := \"ab\"\n    t := s * 3\n", "trait.op.3", "repeat a string with `s.repeat(n)`"},
        {"    v := b(1)\n    k := 1\n    w := v + k\n", "trait.op.3",
         "`u8` and `int` don't mix: widen the sized value with `x.to_int()`"},
        {"    v := b(1)\n    w := -v\n", "type.num.14", "negate a signed type, or subtract from zero with `wrapping_neg`"},
        {"    n := [1].get(5)\n    k := 1\n    w := k + n\n", "trait.op.3",
         "the value can be `none`: take it first with a fallback, `v := x else 0`, or leave with `v := x else return`; a "
         "local that is not `mut` is its value inside `if x != none` (type.opt.12)"},
    };
    for (const auto& c : cases) {
        auto ds = check::analyze_dump(parse("fn b(v u8) u8\n    v\n\nfn main()\n" + c.body)).diags;
        ASSERT_FALSE(ds.empty()) << c.body;
        EXPECT_EQ(ds[0].rule, c.rule) << c.body;
        if (!c.help.empty()) {
            EXPECT_EQ(ds[0].help.value_or(""), c.help) << c.body;
        }
    }
}

TEST(Checker, Suggestions) {
    struct S {
        std::string name;
        std::vector<std::string> cands;
        std::optional<std::string> want;
    };
    const std::vector<S> cases{
        {"cuont", {"count"}, "count"},          // a transposition costs one
        {"ab", {"abc"}, std::nullopt},          // two characters never get one
        {"abd", {"abc", "xyz"}, "abc"},         // three allow one edit
        {"abx", {"ayy"}, std::nullopt},         // but not two
        {"lenght", {"length", "left"}, "length"},
        {"same", {"same"}, std::nullopt},       // the name itself is never suggested
        {"helo", {"hola", "hell"}, "hell"},     // equal distances: the first in byte order
        {"helo", {"hela", "Helo"}, "Helo"},
        {"xyz", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(check::suggest(c.name, c.cands), c.want) << c.name;
    EXPECT_EQ(check::edit_distance("ca", "abc"), 3);
    EXPECT_EQ(check::edit_distance("länge", "lange"), 1);
    EXPECT_EQ(check::list_names({}), "");
    EXPECT_EQ(check::list_names({"a"}), "`a`");
    EXPECT_EQ(check::list_names({"a", "b", "c"}), "`a`, `b` and `c`");
    EXPECT_EQ(check::plural(1, "parameter"), "1 parameter");
    EXPECT_EQ(check::plural(-3, "word"), "-3 words");
}

TEST(Checker, InferencePassesLeaveNothingBehind) {
    // `f` infers its errors, so it is checked in inference passes before the
    // final one; only the final pass's moves and diagnostics remain.
    const std::string src =
        "error struct Oops\n    code int\n\nfn take(move s str)\n    print(s)\n\nfn g() int ! Oops\n    1\n\n"
        "fn f() !\n    s := \"x\"\n    take(move s)\n    n := g()?\n    print(undefined_one)\n\nfn main()\n    f() else "
        "return\n";
    check::Checker c = check::checked_fns(parse(src), false, {});
    EXPECT_EQ(c.move_sites.size(), 1u);
    int unknown = 0;
    for (const auto& d : c.diags) unknown += d.rule == "expr.name.1";
    EXPECT_EQ(unknown, 1);
    // The error that `g` passes on was inferred for `f`.
    int64_t f = *c.fns.find("f");
    ASSERT_EQ(c.inferred[size_t(f)].size(), 1u);
    EXPECT_EQ(c.ty_name(c.inferred[size_t(f)][0]), "Oops");
}

// A tree far deeper than the parser makes, as a program read from JSON may
// hold: the walk stops at its limit with a gap instead of overflowing.
TEST(Checker, DeepTreesEndInAGap) {
    ast::Program p = parse("fn main()\n    x := 1\n");
    auto& let = std::get<ast::Stmt::Let>((*p.fns[0].body)[0].v);
    ast::Expr e = let.value;
    for (int k = 0; k < int(check::WALK_DEPTH_LIMIT) + 50; ++k) {
        ast::Expr::Unary u;
        u.op = ast::UnOp::Neg;
        u.operand = Box<ast::Expr>(std::move(e));
        u.pos = ast::Pos{2, 10};
        e = ast::Expr{};
        e.v = std::move(u);
    }
    let.value = std::move(e);
    // Commands run on a big stack; so does this walk.
    check::Checked c;
    stack::run_big([&] {
        c = check::analyze_dump(p);
        return 0;
    });
    EXPECT_EQ(c.gapped_fns, (std::vector<int64_t>{0}));
}

}  // namespace

// Pattern shapes and the usefulness matrices of `match`, and a `yield` call
// that a program built without the parser gives no value.
namespace {

using check::NCov;
using check::NRow;

NCov con(const std::string& k, std::vector<NCov> args = {}) { return NCov::con(k, std::move(args)); }

std::vector<std::string> keys_of(const std::vector<NRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        std::string s;
        for (const auto& c : r) s += (s.empty() ? "" : " ") + (c.kind == NCov::Kind::Wild ? std::string("_") : c.key);
        out.push_back(s);
    }
    return out;
}


}  // namespace

TEST(Patterns, SpecialisedAndDefaultRows) {
    // Rows of two columns: v0(true) x, _ y, v1 z, (v0 | v1) w.
    std::vector<NRow> rows{
        {con("v0", {con("true")}), con("x")},
        {NCov::wild(), con("y")},
        {con("v1"), con("z")},
        {NCov::alts({con("v0", {NCov::wild()}), con("v1")}), con("w")},
    };
    EXPECT_EQ(check::heads(rows), (std::vector<std::string>{"v0", "v1"}));
    EXPECT_EQ(keys_of(check::spec_rows(rows, "v0", 1)), (std::vector<std::string>{"true x", "_ y", "_ w"}));
    EXPECT_EQ(keys_of(check::spec_rows(rows, "v1", 0)), (std::vector<std::string>{"y", "z", "w"}));
    EXPECT_EQ(keys_of(check::default_rows(rows)), (std::vector<std::string>{"y"}));
}

TEST(Patterns, Irrefutable) {
    struct Case {
        const char* what;
        NCov shape;
        bool want;
    };
    const std::vector<Case> cases{
        {"a wildcard", NCov::wild(), true},
        {"a struct of wildcards", con("rec", {NCov::wild(), NCov::wild()}), true},
        {"a tuple holding a literal", con("()", {NCov::wild(), con("i1")}), false},
        {"a variant", con("v0"), false},
        {"alternatives with one wildcard", NCov::alts({con("true"), NCov::wild()}), true},
        {"alternatives of literals", NCov::alts({con("true"), con("false")}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(check::irrefutable(c.shape), c.want) << c.what;
}

TEST(Patterns, YieldWithoutValue) {
    // The parser never gives `yield` no argument; a program read from JSON can.
    ast::Program p = parse("struct Seq[T]\n    n int\n\nfn count() Seq[int]\n    yield(1)\n    yield(2)\n\nfn main()\n    print(1)\n");
    p.structs[0].pos.line = ast::PRELUDE_BASE;  // `Seq` is the prelude's
    auto& body = *p.fns[0].body;
    auto& call = std::get<ast::Expr::Call>(std::get<ast::Stmt::Eval>(body[0].v).value.v);
    call.args.clear();
    std::vector<std::string> rules;
    for (const auto& d : check::analyze_dump(p).diags) rules.push_back(d.rule + " " + d.message);
    EXPECT_EQ(rules, (std::vector<std::string>{
                         "expr.yield.2 `yield` hands on one element of the sequence, but no value is given"}));
}

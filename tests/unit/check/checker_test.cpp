// The checker on parsed programs: which diagnostics each construct gives,
// with their positions, texts, helps and fixes; locals settled late; the
// pattern shapes of `match` (calls, methods and the rest are in
// checker_calls_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/match/patterns.hpp"
#include "checker_cases.hpp"
#include "host/stack.hpp"
#include "parse_program.hpp"
#include "syntax/lex/token.hpp"
#include "syntax/parse/parser.hpp"

using namespace zyl;

namespace checker_cases {
namespace {

// Table-driven: each row is a whole program whose diagnostics are compared as one list, so an
// extra, missing or reordered entry fails the row, not just a changed text. Lines and columns
// count from 1: in `fn main()\n    break` the statement is at 2:5, after four spaces of indent.
// The expected order is the checker's own and isn't always the source order. In the constants row
// 7:14 comes before 4:1, because the two effect reports follow the other reports on the constants.
TEST(Checker, DiagnosticsByConstruct) {
    // A program without `main` is itself reported, so rows about something else carry their own
    // `main` or append MAIN. Appending it leaves the positions of the lines above unchanged. The
    // `std::string` around one operand is needed because two `const char*` can't be added. A
    // position may point inside an expression: in `print(b(256, -129))` the report on `-129` is at
    // column 19, its first digit, while the minus is at 18. Likewise `a := n + 2.5` is reported at
    // its `+`, column 12. An empty list means the program must give no diagnostics.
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
          "expr.if.4 15:5 `h` gives `int`, but it ends with an `if` that has no `else`: when no branch runs there is "
          "no result"}},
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
    // The vectors are compared in full, length and order included. EXPECT lets the loop go on
    // after a failed row, and `c.what` names that row in the output.
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;
}


// Checks the parts of a diagnostic that the one-line rows above leave out: help, notes, and fixes
// with their edits. Each source goes through `first`, so the diagnostic under test has to be the
// first one its program gives. A new earlier error in a source would make the checks below look at
// the wrong diagnostic.
TEST(Checker, HelpsNotesAndFixes) {
    // An immutable local gets the certain fix at its declaration.
    check::Diag d = first("fn main()\n    total := 0\n    total = 1\n");
    // `help` is compared with plain text here and with `std::nullopt` further down, so a missing
    // help fails this line rather than passing as empty text.
    EXPECT_EQ(d.help, "declare it with `mut total := ...`");
    // ASSERT and not EXPECT, because the next lines index `fixes[0]`, which is undefined behaviour
    // on an empty vector. The same guard stands before the other indexed fixes, edits and notes.
    ASSERT_EQ(d.fixes.size(), 1u);
    // `sure` separates a certain fix from one that is merely suggested. It is certain here because
    // the local's own declaration is in view and adding `mut` there is enough.
    EXPECT_TRUE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].title, "declare `total` with `mut`");
    ASSERT_EQ(d.fixes[0].edits.size(), 1u);
    EXPECT_EQ(d.fixes[0].edits[0].pos, (ast::Pos{2, 5}));
    // The trailing space belongs to the edit: put in at 2:5 it turns `total := 0` into `mut total
    // := 0`. Without it the two words would run together.
    EXPECT_EQ(d.fixes[0].edits[0].text, "mut ");
    ASSERT_EQ(d.notes.size(), 1u);
    // The note leads back from the assignment that is reported to the declaration that has to
    // change.
    EXPECT_EQ(d.notes[0].text, "`total` is declared here");

    // A parameter of a function that returns nothing gets a certain fix too;
    // one of a function with a result gets the copy help instead.
    d = first("fn f(p int)\n    p = 1\n\nfn main()\n    mut v := 1\n    f(mut v)\n");
    // The call already passes `mut v`, so it still fits once the parameter is declared `mut`. That
    // is what sets this source apart from the `f(1)` one below.
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_EQ(d.fixes[0].title, "declare the parameter `p` with `mut`");
    // Not where a call passes a literal, which a `mut` parameter refuses:
    // there a copy into a local of its name is offered, never made.
    auto only_copy = [](const auto& x) {
        // The size is tested first, so `fixes[0]` is not read when the list is empty. `rfind(text,
        // 0) == 0` is a prefix test: a search from position 0 can match nowhere but at the start,
        // which leaves the rest of the title free to vary.
        return x.fixes.size() == 1 && !x.fixes[0].sure && x.fixes[0].title.rfind("copy `p` into a `mut` local", 0) == 0;
    };
    // The function is the same as in the source before; what differs is the argument, a literal in
    // place of `mut v`. The fix therefore depends on the callers as well as on the function's
    // body.
    d = first("fn f(p int)\n    p = 1\n\nfn main()\n    f(1)\n");
    EXPECT_TRUE(only_copy(d));
    // The help still names both ways out, though the fix offers just the copy. Changing the
    // signature also means changing the call, and that choice is left to the reader.
    EXPECT_EQ(d.help, "write `mut p` in the signature (the caller sees the change), or copy it first: `mut c := p`");
    // The fix touches the declaration alone, never the uses of the name.
    d = first("fn f(q int, p int)\n    p = q + p\n\nfn main()\n    mut b := 2\n    f(1, mut b)\n");
    // In `p = q + p` the old `p` is read on the right, before the assignment, and nothing reads it
    // afterwards. Such a read doesn't stop the certain fix.
    ASSERT_EQ(d.fixes.size(), 1u);
    // One edit, although `p` appears three times in the source of `f`: the two uses in the body
    // must stay as they are.
    ASSERT_EQ(d.fixes[0].edits.size(), 1u);
    EXPECT_EQ(d.fixes[0].edits[0].kind, "exact");
    // In `fn f(q int, p int)` the second parameter starts at column 13, so the edit must find `p`
    // itself and not the start of the list, which is column 6.
    EXPECT_EQ(d.fixes[0].edits[0].pos, (ast::Pos{1, 13}));
    // The end equals the start, so the range is empty and the edit inserts text without replacing
    // any. The signature becomes `fn f(q int, mut p int)`.
    EXPECT_EQ(d.fixes[0].edits[0].end, (ast::Pos{1, 13}));
    EXPECT_EQ(d.fixes[0].edits[0].text, "mut ");
    // A new value that is read again works as a local elsewhere: `mut`
    // would change the caller's variable, so only the help is given.
    d = first("fn f(q int, p int)\n    p = q + p\n    print(p)\n\nfn main()\n    mut b := 2\n    f(1, mut b)\n");
    // The source differs from the previous one by `print(p)` after the assignment. That later read
    // is enough to turn the certain fix into the offered copy, even though the call passes `mut
    // b`.
    EXPECT_TRUE(only_copy(d));
    d = first("fn f(p int) int\n    p = 1\n    p\n\nfn main()\n    print(f(1))\n");
    // Here the later read is the body's last expression, which is the function's result. The
    // caller also passes a literal, so both reasons against a `mut` parameter apply at once.
    EXPECT_TRUE(only_copy(d));
    EXPECT_EQ(d.help, "write `mut p` in the signature (the caller sees the change), or copy it first: `mut c := p`");

    // An undeclared name assigned with `=` gets the suggested two-edit fix
    // when it changes afterwards, only the `:=` when it doesn't; with `+=` none.
    d = first("fn main()\n    n = 1\n    n += 2\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    // Suggested and not certain: the name might equally be a misspelling of another one, and then
    // declaring it would be wrong.
    EXPECT_FALSE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].edits.size(), 2u);
    d = first("fn main()\n    n = 1\n    print(n)\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_EQ(d.fixes[0].edits.size(), 1u);
    // `n += 1` needs an old value to add to, so turning it into a declaration would leave nothing
    // to start from. An empty list can't pass here by accident: `first` records a failure when the
    // program has no diagnostics, before it returns its default value.
    EXPECT_TRUE(first("fn main()\n    n += 1\n").fixes.empty());

    // Conditions: a plain name gets a fix, an operator expression only help.
    d = first("fn main()\n    n := 1\n    if n\n        print(n)\n");
    // The example in the help uses the name and type from the condition: `n` is an `int`, so the
    // comparison is with `0`.
    EXPECT_EQ(d.help, "compare explicitly, e.g. `n != 0`");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_EQ(d.fixes[0].title, "test `!= 0`");
    d = first("fn main()\n    n := 1\n    if n + 1\n        print(n)\n");
    // `n + 1` is an `int` just like `n`, so the condition is still refused; what goes away is the
    // automatic edit.
    EXPECT_TRUE(d.fixes.empty());

    // 300 is past the upper end, but the help gives both ends of the range: eight unsigned bits
    // run from 0 to 2^8 - 1 = 255.
    EXPECT_EQ(first("fn b(v u8) u8\n    v\n\nfn main()\n    print(b(300))\n").help, "`u8` holds 0 to 255");
    // The same help from the lower end and for a signed type: -3000000000 is below -2^31 =
    // -2147483648. The literal itself has to be read in a wider type than `i32` for this report to
    // be possible.
    EXPECT_EQ(first("fn b(v i32) i32\n    v\n\nfn main()\n    print(b(-3000000000))\n").help,
              "`i32` holds -2147483648 to 2147483647");
    // A diagnostic may come without help, and then the field is absent, not an empty string.
    // `break` outside a loop is such a case.
    EXPECT_EQ(first("fn main()\n    print(1)\n    break\n").help, std::nullopt);

    d = first("fn helper()\n    print(1)\n");
    // The help is several lines long, with the newlines and the indent as part of the text, so
    // that the missing function can be copied as it stands.
    EXPECT_EQ(d.help, "add:\n    fn main()\n        print(\"Hello, world!\")");

    // The near-miss suggestion replaces the name; with none, the locals are listed.
    d = first("fn main()\n    count := 1\n    print(cuont)\n");
    // `cuont` is `count` with two letters swapped, near enough to be suggested. `zzzzzz` below is
    // near nothing and gets the other form of help.
    EXPECT_EQ(d.help, "did you mean `count`?");
    ASSERT_EQ(d.fixes.size(), 1u);
    // A similar spelling is a guess about what was meant, so the replacement must not be marked
    // certain.
    EXPECT_FALSE(d.fixes[0].sure);
    // `b` is declared before `a`, while the help lists `a` first. The source is written this way
    // round so that a list in declaration order would fail.
    d = first("fn main()\n    b := 1\n    a := 2\n    print(zzzzzz)\n");
    EXPECT_EQ(d.help,
              "nothing named `zzzzzz` is in scope here; the locals here are `a` and `b`; a new one is declared with "
              "`zzzzzz := value`");

    // Conversions name the method to write.
    d = first("fn f() float\n    n := 1\n    return n\n\nfn main()\n    print(f())\n");
    // A literal `1` would be accepted as a `float` here, as a row of the table above shows. The
    // value goes through the local `n` because a variable that is already `int` isn't converted,
    // and the help can then name it in the call to write.
    EXPECT_EQ(d.help, "no implicit conversion: write `n.to_float()`");
    d = first("fn f() int\n    1.5\n\nfn main()\n    print(f())\n");
    // The value is a literal with no name, so the help writes `x` in its place. It also offers the
    // other repair, changing the declared type to `float`.
    EXPECT_EQ(d.help, "convert the value with `x.to_int()`, or declare the return type `float` instead");
    ASSERT_EQ(d.notes.size(), 1u);
    // Either the value or the declared type may be wrong, so the note points at the return type
    // while the diagnostic itself is at the body's last expression.
    EXPECT_EQ(d.notes[0].text, "the return type is declared here");
}

// Locals bound to `[]`, `{}` or `mut x := none` take their type from a later
// use; a use that needs it first, or a scope that ends first, is reported.
TEST(Checker, LateSettledLocals) {
    // The use decides what the brackets become. For `{}`, `add("a")` makes a set, `push("k", 1)` a
    // map from `str` to lists of `int`, and `get_or("k", 0)` a map from `str` to `int`. `keep[T](o
    // T?)` settles nothing because `T` is itself still open. A read that comes too early is
    // reported at the read, as at 3:11, but a scope that ends first is reported at the
    // initializer: 8:18 is the `[]` of `inner`. Inner scopes close first, so `outer` at 6:14 comes
    // last.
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
        {"an expected optional settles a `none` local; a generic callee's parameter doesn't",
         "fn take(o int?) int\n    1\n\nfn keep[T](o T?) int\n    2\n\nfn main()\n    mut a := none\n    print(take(a))\n    "
         "mut b := none\n    print(keep(b))\n",
         {"type.opt.9 11:16 the type of `b` isn't known yet"}},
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
    // Same comparison as in the table test, so a row with an empty list also proves that settling
    // a local late leaves no stray report behind.
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;

    // A later call shows the element type and gives the earlier report its
    // certain fix; the first fix wins.
    auto fixes_of = [](const std::string& src) {
        // Each entry holds the rule, the title, a `(sure)` mark and the text and position of the
        // first edit. Further edits of a fix aren't shown, and a fix without edits would break the
        // `edits[0]` access.
        std::vector<std::string> out;
        // This goes through the diagnostics of the whole program and not just the first, so a
        // single expected entry also says that no other diagnostic carries a fix.
        for (const auto& d : check::analyze_dump(parse(src), false).diags)
            for (const auto& f : d.fixes)
                out.push_back(d.rule + " " + f.title + (f.sure ? " (sure)" : "") + " " + f.edits[0].text + " at " +
                              std::to_string(f.edits[0].pos.line) + ":" + std::to_string(f.edits[0].pos.col));
        return out;
    };
    EXPECT_EQ(fixes_of("fn main()\n    mut xs := []\n    print(xs)\n    xs.push(\"a\")\n    xs.push(1)\n"),
              (std::vector<std::string>{"type.coll.13 declare `xs` with `List[str]()` (sure) List[str]() at 2:15"}));
    // No read comes before the call here. Unlike `push`, `extend` doesn't settle the local, yet
    // its argument `[1]` is a `List[int]` and so supplies the type for the fix.
    EXPECT_EQ(fixes_of("fn main()\n    mut xs := []\n    xs.extend([1])\n"),
              (std::vector<std::string>{"type.coll.13 declare `xs` with `List[int]()` (sure) List[int]() at 2:15"}));
    // A `push` with two arguments takes a key and an element, so the map's values are lists: `"k"`
    // and `1.5` give `Map[str, List[float]]`. The name is one letter shorter than `xs`, hence
    // column 14.
    EXPECT_EQ(fixes_of("fn main()\n    mut m := {}\n    print(m)\n    m.push(\"k\", 1.5)\n"),
              (std::vector<std::string>{
                  "type.coll.13 declare `m` with `Map[str, List[float]]()` (sure) Map[str, List[float]]() at 2:14"}));
    // `get` shows just the key type, `str`. The value type comes from the fallback after `else`,
    // where `0` gives `int`.
    EXPECT_EQ(fixes_of("fn main()\n    mut m := {}\n    v := m.get(\"k\") else 0\n"),
              (std::vector<std::string>{"type.coll.13 declare `m` with `Map[str, int]()` (sure) Map[str, int]() at 2:14"}));
    // A set of floats can't be written, so no fix is offered.
    EXPECT_TRUE(fixes_of("fn main()\n    mut s := {}\n    print(s)\n    s.add(1.5)\n").empty());
}

}  // namespace
}  // namespace checker_cases

// Pattern shapes and the usefulness matrices of `match`, and a `yield` call
// that a program built without the parser gives no value.
namespace {

using check::NCov;
using check::NRow;

// Shorthand for the tables below. The arguments are taken by value and moved on, and default to
// none, so `con("v1")` is a constructor without fields.
NCov con(const std::string& k, std::vector<NCov> args = {}) { return NCov::con(k, std::move(args)); }

// Flattens rows to text so that whole matrices can be compared at once. It prints the key of each
// column and drops nested arguments: a row of `v0(true)` and `x` would read `v0 x`. Check nested
// patterns after they have been opened into columns of their own.
std::vector<std::string> keys_of(const std::vector<NRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) {
        std::string s;
        // The space goes in front of every column but the first, which is recognised by `s` still
        // being empty. A wildcard is printed as `_`.
        for (const auto& c : r) s += (s.empty() ? "" : " ") + (c.kind == NCov::Kind::Wild ? std::string("_") : c.key);
        // A row without columns still adds an empty string, so the number of rows stays visible in
        // the result.
        out.push_back(s);
    }
    return out;
}


}  // namespace

// One matrix is put through the three steps that a usefulness check is built from. The second
// column, `x` to `w`, serves as a tag that shows which rows survive and in what order.
TEST(Patterns, SpecialisedAndDefaultRows) {
    // Rows of two columns: v0(true) x, _ y, v1 z, (v0 | v1) w.
    std::vector<NRow> rows{
        {con("v0", {con("true")}), con("x")},
        {NCov::wild(), con("y")},
        {con("v1"), con("z")},
        {NCov::alts({con("v0", {NCov::wild()}), con("v1")}), con("w")},
    };
    // Each constructor of the first column is listed once, in order of first appearance, though
    // `v0` and `v1` both occur twice. The wildcard adds nothing, and alternatives are looked into.
    EXPECT_EQ(check::heads(rows), (std::vector<std::string>{"v0", "v1"}));
    // The last argument is the number of fields of `v0`. Its one field replaces the first column:
    // row one gives `true x`, the wildcard row is widened to `_ y`, the `v1` row drops out, and
    // the alternatives contribute their `v0(_)` branch as `_ w`.
    EXPECT_EQ(keys_of(check::spec_rows(rows, "v0", 1)), (std::vector<std::string>{"true x", "_ y", "_ w"}));
    // `v1` has no fields, so the first column vanishes and nothing takes its place. The wildcard
    // row is kept here as well, since a wildcard matches either constructor.
    EXPECT_EQ(keys_of(check::spec_rows(rows, "v1", 0)), (std::vector<std::string>{"y", "z", "w"}));
    // Just the wildcard row is left, without its first column. The alternatives don't count as a
    // default even though they name both constructors in the matrix.
    EXPECT_EQ(keys_of(check::default_rows(rows)), (std::vector<std::string>{"y"}));
}

// A pattern is irrefutable when it matches every value. Structs and tuples have a single shape, so
// their fields decide; a variant can fail to match even without fields, because the value may be
// another variant.
TEST(Patterns, Irrefutable) {
    struct Case {
        const char* what;
        NCov shape;
        bool want;
    };
    // Alternatives pass when one of them is irrefutable on its own. `true | false` covers both
    // values of a `bool` together, but the answer is still no: combined coverage is a matter for
    // the matrices and not for this test.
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

// Parses a valid program, then edits the tree by hand to reach a form that source text can't
// produce. The checker must report it rather than rely on the argument being there.
TEST(Patterns, YieldWithoutValue) {
    // The parser never gives `yield` no argument; a program read from JSON can.
    ast::Program p = checker_cases::parse("struct Seq[T]\n    n int\n\nfn count() Seq[int]\n    yield(1)\n    yield(2)\n\nfn main()\n    print(1)\n");
    // A line at `PRELUDE_BASE` marks the declaration as the prelude's. It has to be set before the
    // analysis runs, or `Seq` would count as an ordinary struct of the program.
    p.structs[0].pos.line = ast::PRELUDE_BASE;  // `Seq` is the prelude's
    // `count` is the first function in the source, so it is `fns[0]`; moving `main` above it would
    // edit the wrong body. The reference points into `p`, so the change below reaches the
    // analysis.
    auto& body = *p.fns[0].body;
    // `std::get` throws when the variant holds something else. If the first statement stopped
    // being a plain call, the test would fail here and not go on with a tree of another form.
    auto& call = std::get<ast::Expr::Call>(std::get<ast::Stmt::Eval>(body[0].v).value.v);
    // Just the first `yield` loses its argument. The second keeps its `2` and acts as the control
    // that must stay unreported.
    call.args.clear();
    std::vector<std::string> rules;
    // Calls the analysis directly, since `found` takes source text and would parse a fresh,
    // unedited tree. Positions are left out of the rows here.
    for (const auto& d : check::analyze_dump(p, false).diags) rules.push_back(d.rule + " " + d.message);
    // Exactly one entry: the missing value is reported once, with no follow-up error about the
    // element type or the rest of `count`.
    EXPECT_EQ(rules, (std::vector<std::string>{
                         "expr.yield.2 `yield` hands on one element of the sequence, but no value is given"}));
}

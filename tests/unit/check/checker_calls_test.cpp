// The checker on calls and methods: signatures, built-in and associated
// functions, literals, error sets, bare names, other languages' words,
// operators and suggestions; the state that must not leak between inference
// passes; deep trees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "checker_cases.hpp"
#include "host/stack.hpp"

namespace checker_cases {
namespace {

// Calls matched to their signatures: counts, labels, defaults, `mut` marks,
// inferred type parameters; `print`, `unreachable` and the literals.
TEST(Checker, Calls) {
    const std::string decls =
        "fn g(a int, b int, c int = 3) int\n    a + b + c\n\nfn first[T](xs List[T]) T\n    xs[0]\n\nfn empty[T]() "
        "List[T]\n    List[T]()\n\nfn bump(mut n int)\n    n += 1\n\nfn none_()\n    print(1)\n\n";  // lines 1-15
    // A wanted entry is the rule, the `line:col` and the message. Statements with no entry are
    // checked too: `print(g(1, 2))` and `bump(mut k)` must pass in silence. An error can also hold
    // back a weaker one about the same call: `g(a: 1, bb: 2)` lacks `b` and `P(x: 1, y: "a", w:
    // 2)` lacks `z`, yet the wrong name is the one report. A repeated struct field doesn't do
    // that, so `P(x: 1, x: 2, y: "a")` gives two.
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
    // Whole lists are compared, so a surplus report fails a case just as a lost one does, and so
    // does a change of order: the repeated field at `13:18` is wanted before the missing one at
    // `13:10`. The loop goes on after a failure, and `what` tells which case it was.
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;

    // Helps and fixes.
    check::Diag d = first(decls + "fn main()\n    print(g(1))\n");
    // The signature in the help gives names and types but leaves out the default, so `c int = 3`
    // reads `c int`.
    EXPECT_EQ(d.help, "`g` is `g(a int, b int, c int)`; pass one value for each");
    d = first(decls + "fn main()\n    none_(1)\n");
    // With no parameters there is no signature worth showing, so the help spells out the right
    // call instead.
    EXPECT_EQ(d.help, "`none_` takes no arguments: write `none_()`");
    d = first(decls + "fn main()\n    print(g(a: 1, bb: 2))\n");
    // `bb` is one edit from `b`, but a two-character name gets no suggestion (see the `ab` row in
    // Suggestions), so the help falls back to the list of parameters.
    EXPECT_EQ(d.help, "its parameters are `a`, `b`, `c`; name one of them");
    // `hieght` is a swap of two neighbouring letters away from `height`, which counts as one edit
    // and is near enough for a suggestion.
    d = first("fn area(width int, height int) int\n    width * height\n\nfn main()\n    print(area(width: 1, hieght: 2))\n");
    EXPECT_EQ(d.help, "did you mean `height`?");
    ASSERT_EQ(d.fixes.size(), 1u);
    // A spelling suggestion is a guess at what was meant, so its fix must stay unsure.
    EXPECT_FALSE(d.fixes[0].sure);
    d = first(decls + "fn main()\n    print(g(a: 1, 2))\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    // `a` is taken by its label, so the bare `2` gets the label of the next parameter, turning the
    // call into `g(a: 1, b: 2)`.
    EXPECT_EQ(d.fixes[0].edits[0].text, "b: ");
    d = first(decls + "fn main()\n    mut k := 1\n    bump(k)\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    // `k` is declared `mut`, so the mark is the one thing lacking: with it the call is `bump(mut
    // k)`, which the table above accepts. That is why the fix may be sure.
    EXPECT_TRUE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].edits[0].text, "mut ");
    // The second fix settles only where a part holds a quoted string.
    d = first(decls + "fn main()\n    print(1, 2)\n");
    ASSERT_EQ(d.fixes.size(), 2u);
    // The edit text is compared as it stands in the diagnostic, with `$*` still in it. The second
    // fix is told by its kind instead, since its text isn't looked at here.
    EXPECT_EQ(d.fixes[0].edits[0].text, "print($*)");
    EXPECT_EQ(d.fixes[1].edits[0].kind, "print_parts");
    d = first(decls + "fn main()\n    unreachable()\n");
    ASSERT_EQ(d.fixes.size(), 1u);
    EXPECT_TRUE(d.fixes[0].sure);

    // The three fields cover the ways a field can be left out: `x` must have a value, `y` is
    // optional but has no default, and `z` has one. An optional type alone doesn't make a field
    // omissible, so `y` is reported as missing.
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
    // With `x` given, the missing `y` is the whole gap, and `none` fits its type. Nothing is left
    // to guess, so the same kind of fix is now sure.
    EXPECT_TRUE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].title, "give the optional fields `none`");
    // `$a` holds the place of the argument already written, `x: 1`, so the edit adds `y: none`
    // after it without spelling the argument again.
    EXPECT_EQ(d.fixes[0].edits[0].text, "P($a, y: none)");
    d = first(s + "    p := P(x: 1, yy: none)\n");
    // `y` is missing from this literal as well, but the unknown name is what must be reported
    // first.
    EXPECT_EQ(d.message, "`P` has no field `yy`");
    EXPECT_EQ(d.help, "`P` has the fields `x`, `y` and `z`; remove `yy:` and its value, or add the field to the struct");
    d = first("struct Q\n    a int\n    b int\n\nfn main()\n    q := Q(1, 2)\n");
    // Both fields are `int`, so swapped values would go unnoticed by type; the help therefore
    // shows the literal with labels.
    EXPECT_EQ(d.help, "name them: `Q(a: ..., b: ...)`");
    ASSERT_EQ(d.fixes.size(), 1u);
    // The kind is compared and not the text, so this holds the fix to the labelling edit without
    // fixing how that edit is written out.
    EXPECT_EQ(d.fixes[0].edits[0].kind, "call_named");
}

// Method calls: built-in methods by their table, a type's own methods and
// associated functions, and the help for a name that matches nothing.
TEST(Checker, Methods) {
    // `size` is a field with a name that could pass for a method, and `twice` is a free function.
    // They are here so that `p.size()` and `k.twice()` below can be told apart from names that
    // match nothing.
    const std::string decls =
        "struct P\n    x int\n    size int\n\nfn P.area(self) int\n    self.x * 2\n\nfn P.grow(mut self)\n    self.x += "
        "1\n\nfn P.origin() P\n    P(x: 0, size: 0)\n\nfn twice(n int) int\n    n * 2\n\n";  // lines 1-16
    // Several statements are there to prove a result type or a silence. `xs.len() + xs.first()`
    // fails as `int` against `int?`, which shows what both calls give, while `c.area() +
    // P.origin().area()` passes. In the last case `xs.map(...)` and the trait method `show` draw
    // no report, and `nope.frob()` is blamed for the unknown name and not for the method too.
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
        // The body is put under `fn main()`, so its lines carry their own four spaces of indent.
        std::string body;
        std::string help;
        std::string fix;  // the first edit's text, "" for none
    };
    // Some helps quote the receiver as it was written, such as `xs.first() else d` or `mut ys :=
    // names`, and others use a stock name, as `twice(x)` does for a receiver called `k`. The
    // wanted text has to follow whichever the help does, so renaming a variable in a body may mean
    // changing its help as well.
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
        {"    names := [\"a\"]\n    mut copy := names.clone()\n    copy.push(\"b\")\n",
         "values are copied on assignment: `mut ys := names` is a copy of its own, and changing it leaves `names` as "
         "it was",
         ""},
        {"    xs := [1]\n    n := xs.nth(0)\n",
         "a list has no `nth`: `xs[i]` reads element `i` and traps out of bounds; `xs.get(i)` gives a `T?` that is "
         "`none` there",
         ""},
    };
    for (const auto& h : helps) {
        // One diagnostic is looked at per body, so what follows from the unknown method, such as
        // `copy.push("b")` after `names.clone()`, plays no part in the result.
        check::Diag d = first(decls + "fn main()\n" + h.body);
        // A diagnostic without help reads as an empty string here. The rows all want a text, so a
        // lost help fails instead of slipping through.
        EXPECT_EQ(d.help.value_or(""), h.help) << h.body;
        // An empty `fix` means that fixes go unchecked, not that there must be none. The table in
        // WordsOfOtherLanguages is stricter about this.
        if (!h.fix.empty()) {
            // The check must end the test when it fails, because the next line reads the first fix
            // and would index an empty list.
            ASSERT_FALSE(d.fixes.empty()) << h.body;
            EXPECT_EQ(d.fixes[0].edits[0].text, h.fix) << h.body;
        }
    }
    // The receiver is a plain name here, where the table's `unwrap` row has a call before the dot,
    // so the name can be used in the title and in the message for the stop.
    check::Diag u = first(decls + "fn main()\n    xs := [1]\n    o := xs.first()\n    n := o.unwrap()\n");
    ASSERT_EQ(u.fixes.size(), 1u);
    EXPECT_EQ(u.fixes[0].title, "write `o else unreachable(...)`");
    ASSERT_EQ(u.fixes[0].edits.size(), 2u);
    // The last `)` closes the `(` that the table wants as the first edit, so `o.unwrap()` turns
    // into `(o else unreachable("o is none"))`. The parentheses keep the `else` from taking in
    // more when the call stands inside a larger expression.
    EXPECT_EQ(u.fixes[0].edits[1].text, " else unreachable(\"o is none\"))");
    u = first(decls + "fn main()\n    xs := [1]\n    o := xs.first()\n    n := o.unwrap_or(0)\n");
    ASSERT_EQ(u.fixes.size(), 1u);
    // The title leaves the fallback as `...`, though the call has a value, `0`, to put there.
    EXPECT_EQ(u.fixes[0].title, "write `o else ...`");
    // Only the first of a chain of conversions is reported, and the chain
    // keeps the list's type.
    EXPECT_EQ(found("fn main()\n    xs := [1]\n    n := xs.iter().collect().len() + 1\n"),
              (std::vector<std::string>{"expr.name.1 3:13 `List[int]` has no method `iter`"}));
}

// A method declared on a built-in type gets the certain rewrite into a free
// function only where that is safe.
TEST(Checker, MethodsOfBuiltInTypes) {
    // Gives each fix as one string: title, a mark when it is sure, then the kind and text of its
    // first edit. The declaration is followed by a `main` that is right in itself, so the report
    // is about the declaration.
    auto fixes = [](const std::string& decl) {
        check::Diag d = first(decl + "\n\nfn main()\n    print(1)\n");
        // Checked for the rejected forms as well. Without it, an empty list below could also come
        // from a program reported for some other reason.
        EXPECT_EQ(d.rule, "trait.method.5") << decl;
        std::vector<std::string> out;
        for (const auto& f : d.fixes) out.push_back(f.title + (f.sure ? " (sure) " : " ") + f.edits[0].kind + " " + f.edits[0].text);
        return out;
    };
    // The edit's text is just the type's name; the kind `method_decl` says what is to be done with
    // it.
    EXPECT_EQ(fixes("fn int.double(self) int\n    self * 2"),
              (std::vector<std::string>{"write a function and call it with the value (sure) method_decl int"}));
    EXPECT_EQ(fixes("fn str.shout(self) str\n    self"),
              (std::vector<std::string>{"write a function and call it with the value (sure) method_decl str"}));
    // Not for a collection, a built-in method's name, a generic method, a
    // method without `self`, or a name a function already has.
    EXPECT_TRUE(fixes("fn Map.size2(self) int\n    1").empty());
    EXPECT_TRUE(fixes("fn int.abs(self) int\n    self").empty());
    // A free function made from this would have to carry the type parameter `T` along, so no
    // rewrite is offered.
    EXPECT_TRUE(fixes("fn int.pick[T](self, x T) int\n    self").empty());
    // With no `self` there is no value to hand to the free function as its argument, and the
    // title's advice to call it with the value would make no sense.
    EXPECT_TRUE(fixes("fn int.zero() int\n    0").empty());
    // The rewrite would produce a second function named `half` beside the one declared first.
    EXPECT_TRUE(fixes("fn half(x int) int\n    x\n\nfn int.half(self) int\n    self").empty());
    // `type_words` turns a type name from another language into the one used here. A name that is
    // already right, like `int`, has no translation and gives nothing, so a caller can tell the
    // two apart.
    EXPECT_EQ(check::type_words("Integer"), "int");
    EXPECT_EQ(check::type_words("HashMap"), "Map");
    EXPECT_EQ(check::type_words("int"), std::nullopt);
}

// Associated functions of traits, through a bounded type parameter or a type
// with an impl of the trait.
TEST(Checker, AssociatedFunctions) {
    // `Make` has an impl for `P`, and `Other` is declared but has none and bounds nothing. That
    // lets a case ask for a function that exists in some trait, `other`, through a type parameter
    // whose bound is a different trait.
    const std::string decls =
        "trait Make\n    fn make() Self\n\ntrait Other\n    fn other() int\n\nstruct P\n    x int\n\nimpl Make for P\n    "
        "fn make() P\n        P(x: 1)\n\n";  // lines 1-13
    // `T.make()` is refused in `a[T]` and accepted in `build[T Make]`: what counts is the bound,
    // not that some trait declares the name. `q := p.x + 1` reads a field from the result of
    // `P.make()`, where the trait says `Self` and the impl says `P`.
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
    // No trait declares `nothing`, so the help can't name one to add. The two functions differ in
    // having a bound or not, which is what the two helps must reflect.
    std::string both = decls + "fn b[T Make]() int\n    T.nothing()\n\nfn c[T]() int\n    T.nothing()\n\nfn main()\n    print(1)\n";
    // Two diagnostics are needed from one program, so the full list is taken. The `false` turns
    // off the gap trace that the last test of this file is about.
    auto ds = check::analyze_dump(parse(both), false).diags;
    ASSERT_EQ(ds.size(), 2u);
    EXPECT_EQ(ds[0].help, "`T` is bound by `Make`; add a bound whose trait declares `fn nothing(...)` without `self`");
    EXPECT_EQ(ds[1].help, "add a bound whose trait declares `fn nothing(...)`: `[T Trait]`");
    // `make` is declared by a trait in the program, so here the help can name the bound to add.
    EXPECT_EQ(first(decls + "fn a[T]() T\n    T.make()\n\nfn main()\n    print(1)\n").help,
              "add the bound `Make` to `T`, whose trait declares `fn make`");
}

// List, map and set literals.
TEST(Checker, CollectionLiterals) {
    // `[1, 2.5]` fails as `a` but passes as an argument for `List[float]`, where the expected type
    // makes the `1` a `float`. Keys are compared by value and not by spelling: `-0` and `0` clash,
    // and the later one is reported. Three equal elements give two reports, one for each after the
    // first. A type that can't be hashed is reported once for the literal, at its `{`, even with
    // two elements.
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
    // The functions differ in what must happen to them: `f` fails with two errors and gives a
    // value, `g` fails and gives none, `h` can't fail, `k` is private, and `main` is public but
    // isn't reported.
    ast::Program p = parse(
        "error struct Oops\n    code int\n\nerror struct Bad\n    n int\n\npub fn f(x int) ! int\n    if x > 0\n        "
        "return Oops(code: 1)\n    if x < 0\n        return Bad(n: 1)\n    x\n\npub fn g() !\n    return Oops(code: "
        "2)\n\npub fn h() ! int\n    1\n\nfn k() ! int\n    1\n\npub fn main() !\n    print(1)\n");
    // As one file the program is accepted, inferred error sets and all.
    EXPECT_TRUE(check::analyze_dump(p, false).diags.empty());
    // The tree stays as it was and the list of files alone is changed, so the reports that follow
    // come from the program now having two files.
    p.files = {ast::SourceFile{"a.zyl", "", 0}, ast::SourceFile{"b/b.zyl", "b", ast::FILE_LINES}};
    auto ds = check::analyze_dump(p, false).diags;
    std::vector<std::string> got;
    for (const auto& d : ds) got.push_back(d.rule + " " + std::to_string(d.pos.line) + ":" + std::to_string(d.pos.col));
    ASSERT_EQ(got, (std::vector<std::string>{"err.type.3 7:17", "err.type.3 14:12", "err.type.3 17:12"}));
    EXPECT_EQ(ds[0].message, "`f` is public, so its return type must name the errors it can fail with");
    // `Oops` is both declared and returned before `Bad`, yet `Bad` is listed first: the set comes
    // in order of name, not of appearance.
    EXPECT_EQ(ds[0].help, "its body fails with `Bad | Oops`: write `T ! Bad | Oops` as the return type");
    ASSERT_EQ(ds[0].fixes.size(), 1u);
    EXPECT_TRUE(ds[0].fixes[0].sure);
    // `! int` has to become `int ! Bad | Oops`. The inferred form has its `!` before the value
    // type and the named form has it after, so adding text in one place isn't enough.
    ASSERT_EQ(ds[0].fixes[0].edits.size(), 2u);
    EXPECT_EQ(ds[0].fixes[0].edits[1].text, " ! Bad | Oops");
    EXPECT_EQ(ds[1].help, "its body fails with `Oops`: write `! Oops` as the return type");
    ASSERT_EQ(ds[1].fixes.size(), 1u);
    EXPECT_EQ(ds[1].fixes[0].edits[0].text, " Oops");
    // `g` has no value type, so its `!` can stay where it is. It stands at column 12, and the name
    // goes in right after it, at column 13.
    EXPECT_EQ(ds[1].fixes[0].edits[0].pos, (ast::Pos{14, 13}));
    // A body that can't fail keeps the plain report.
    EXPECT_EQ(ds[2].help, "write `T ! E` (or `! E`) with the error types, e.g. `int ! ParseError | IoError`");
    EXPECT_TRUE(ds[2].fixes.empty());
}

// Bare names: variants the context expects, and names that aren't values.
TEST(Checker, BareNames) {
    // `Dot` belongs to both `Shape` and `Light`, and `Red` to `Light` alone, which gives an
    // ambiguous bare name and a clear one. `area` supplies a place where a `Shape` is expected,
    // and `Box` has type arguments that a bare `Empty` says nothing about.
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
    // `area(Dot)` passes although two enums have a `Dot`, because the parameter's type picks one.
    // The same name bound with `:=` has nothing to pick by and is reported. `take(Empty)` passes
    // in the same way, while `Box.Empty` on its own leaves `T` open.
    for (const auto& c : cases) EXPECT_EQ(found(c.src), c.want) << c.what;
    check::Diag d = first(decls + "fn main()\n    a := Red\n");
    EXPECT_EQ(d.help, "write `Light.Red`");
    ASSERT_EQ(d.fixes.size(), 1u);
    // One enum in the program has a `Red`, so the full name is certain and the fix may be sure.
    EXPECT_TRUE(d.fixes[0].sure);
    EXPECT_EQ(d.fixes[0].edits[0].text, "Light.Red");
    d = first(decls + "fn main()\n    a := Dot\n");
    EXPECT_EQ(d.help, "write `Shape.Dot` or `Light.Dot`");
    // Two enums fit, so both are named in the help and no fix may choose between them.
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
        // Left at its default in the rows without a fix, where it isn't read.
        bool sure = false;
    };
    // Rows with the same title can differ in `sure`, which depends on where the word stands:
    // `range(2, 5)` bound to `r` wants false and as the bound of a `for` wants true. The fix for
    // `printf` is unsure because it writes an example text and not the caller's own.
    const std::vector<W> words{
        // `a := none` doesn't check: nothing later gives a plain binding's
        // `none` a type, as it does a `mut` one's.
        {"    a := null\n", "the absent value is `none`, and the type must say it can be absent: `int?`", "write `none`",
         false},
        {"    mut a := null\n    a = 3\n", "the absent value is `none`, and the type must say it can be absent: `int?`",
         "write `none`", true},
        {"    b := True\n", "booleans are `true` and `false`", "write `true`", true},
        {"    println(1)\n", "`print(value)` writes a value and a newline", "write `print`", true},
        {"    n := len([1])\n", "`len` is a method: write `xs.len()`", "write `xs.len()`", true},
        // A range is a value only as a loop's bound: bound to a name it is refused.
        {"    r := range(2, 5)\n", "a range is written `a..b` (excludes `b`) or `a..=b` (includes it)", "write `a..b`", false},
        {"    for i in range(2, 5)\n        print(i)\n", "a range is written `a..b` (excludes `b`) or `a..=b` (includes it)",
         "write `a..b`", true},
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
        // Words used as calls, such as `len([1])`, fall under the same rule as bare ones like
        // `True`: the name is unknown, whatever the arguments are.
        EXPECT_EQ(d.rule, "expr.name.1") << w.body;
        EXPECT_EQ(d.help.value_or(""), w.help) << w.body;
        // An empty title means that no fix may be offered at all. The `continue` is needed because
        // the checks below want exactly one.
        if (w.fix.empty()) {
            EXPECT_TRUE(d.fixes.empty()) << w.body;
            continue;
        }
        ASSERT_EQ(d.fixes.size(), 1u) << w.body;
        EXPECT_EQ(d.fixes[0].title, w.fix) << w.body;
        EXPECT_EQ(d.fixes[0].sure, w.sure) << w.body;
    }
    // `x` is a field of `P`, but `get` has no `self` to reach it through. The general report for
    // an unknown name would hide that, so the help has to name both the field and the missing
    // parameter.
    check::Diag d = first("struct P\n    x int\n\nfn P.get() int\n    x\n\nfn main()\n    print(1)\n");
    EXPECT_EQ(d.help, "this function has no `self`, so the field `x` isn't in scope; add `self` as its first parameter");
    ASSERT_EQ(d.fixes.size(), 1u);
    // The edit's text includes the opening bracket. `get` has no parameters, so no comma follows
    // `self`.
    EXPECT_EQ(d.fixes[0].edits[0].text, "(self");
}

// The advice for an operator that doesn't fit its operands. The rule tells the kind of failure,
// and the help depends on the types involved and on the operator.
TEST(Checker, OperatorHelps) {
    struct H {
        std::string body;
        std::string rule;
        std::string help;
    };
    // `x + 'a'` mixes two types (`trait.op.3`), while `c - c` has one type that lacks the operator
    // (`trait.op.1`). `k := 1` is bound before it is used because a bare `1` can pass as a `u8`,
    // as it does in `b(1)`, and the mix would be gone. In the last row the optional is the
    // right-hand operand.
    const std::vector<H> cases{
        {"    x := 1\n    y := x + 'a'\n", "trait.op.3",
         "a `char` is not a number: `c.code()` is its code, and `char.from_code(c.code() + n)` is the character `n` "
         "places on"},
        {"    c := 'a'\n    d := c - c\n", "trait.op.1", "subtract the codes: `a.code() - b.code()`"},
        {"    s := \"ab\"\n    t := s * 3\n", "trait.op.3", "repeat a string with `s.repeat(n)`"},
        {"    v := b(1)\n    k := 1\n    w := v + k\n", "trait.op.3",
         "`u8` and `int` don't mix: widen the sized value with `x.to_int()`"},
        {"    v := b(1)\n    w := -v\n", "type.num.14", "negate it as a signed value, after `.to_int()`, or wrap around with `(0).to_u8().wrapping_sub(...)`"},
        {"    n := [1].get(5)\n    k := 1\n    w := k + n\n", "trait.op.3",
         "the value can be `none`: take it first with a fallback, `v := x else 0`, or leave with `v := x else return`; a "
         "local that is not `mut` is its value inside `if x != none` (type.opt.12)"},
    };
    for (const auto& c : cases) {
        auto ds = check::analyze_dump(parse("fn b(v u8) u8\n    v\n\nfn main()\n" + c.body), false).diags;
        ASSERT_FALSE(ds.empty()) << c.body;
        // Just the first diagnostic counts; later ones in the same body are left open.
        EXPECT_EQ(ds[0].rule, c.rule) << c.body;
        if (!c.help.empty()) {
            EXPECT_EQ(ds[0].help.value_or(""), c.help) << c.body;
        }
    }
}

// How near a name must be to be suggested, how distance is counted, and how lists and counts are
// worded in messages.
TEST(Checker, Suggestions) {
    struct S {
        std::string name;
        std::vector<std::string> cands;
        std::optional<std::string> want;
    };
    // The allowance grows with the length of the name: none at two characters, one edit at three,
    // so `abx` can't reach `ayy` by two substitutions. `helo` is one substitution from both `hela`
    // and `Helo`; the capital sorts first, so `Helo` is taken although it is listed second.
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
    // A pair that has been swapped can't be edited again. Swapping `ca` to `ac` and then putting
    // `b` between the two would make 2, but that isn't allowed, and the distance is 3.
    EXPECT_EQ(check::edit_distance("ca", "abc"), 3);
    // Distance is counted in characters and not in bytes. In UTF-8 `ä` takes two bytes, so a count
    // by bytes would give 2 for this one replaced letter.
    EXPECT_EQ(check::edit_distance("länge", "lange"), 1);
    EXPECT_EQ(check::list_names({}), "");
    EXPECT_EQ(check::list_names({"a"}), "`a`");
    // The last name is joined by `and` with no comma before it.
    EXPECT_EQ(check::list_names({"a", "b", "c"}), "`a`, `b` and `c`");
    EXPECT_EQ(check::plural(1, "parameter"), "1 parameter");
    // The singular is for exactly 1; a negative count keeps its sign and takes the plural.
    EXPECT_EQ(check::plural(-3, "word"), "-3 words");
}

// A function with a bare `!` is checked more than once, so what a pass records must be dropped
// before the next. Kept over, a move or an error would be counted once per pass.
TEST(Checker, InferencePassesLeaveNothingBehind) {
    // `f` infers its errors, so it is checked in inference passes before the
    // final one; only the final pass's moves and diagnostics remain.
    const std::string src =
        "error struct Oops\n    code int\n\nfn take(move s str)\n    print(s)\n\nfn g() int ! Oops\n    1\n\n"
        "fn f() !\n    s := \"x\"\n    take(move s)\n    n := g()?\n    print(undefined_one)\n\nfn main()\n    f() else "
        "return\n";
    // This entry point returns the checker itself, so the test can read its tables of moves,
    // functions and inferred errors.
    check::Checker c = check::checked_fns(parse(src), false, {}, false);
    // The source passes one argument with `move`, `take(move s)`, so more than one site means that
    // an earlier pass left its own behind.
    EXPECT_EQ(c.move_sites.size(), 1u);
    // The reports are counted and not just searched for, since a repeat of the same report is what
    // would go wrong.
    int unknown = 0;
    for (const auto& d : c.diags) unknown += d.rule == "expr.name.1";
    EXPECT_EQ(unknown, 1);
    // The error that `g` passes on was inferred for `f`.
    int64_t f = *c.fns.find("f");
    // `Oops` must be there once: gathering it again in a later pass may not add it twice. The
    // check ends the test on failure, as the next line reads the first entry.
    ASSERT_EQ(c.inferred[size_t(f)].size(), 1u);
    EXPECT_EQ(c.ty_name(c.inferred[size_t(f)][0]), "Oops");
}

// A tree far deeper than the parser makes, as a program read from JSON may
// hold: the walk stops at its limit with a gap instead of overflowing.
TEST(Checker, DeepTreesEndInAGap) {
    ast::Program p = parse("fn main()\n    x := 1\n");
    // A reference into the tree, so the assignment after the loop changes `p` itself. The
    // statement is `x := 1`, the first one of `main`.
    auto& let = std::get<ast::Stmt::Let>((*p.fns[0].body)[0].v);
    ast::Expr e = let.value;
    // Fifty levels beyond the limit, so the walk has to meet it inside the expression. The tree is
    // built by hand because the parser doesn't make one this deep.
    for (int k = 0; k < int(check::WALK_DEPTH_LIMIT) + 50; ++k) {
        ast::Expr::Unary u;
        u.op = ast::UnOp::Neg;
        // The tree so far moves into the new node's operand, so each turn adds one level on the
        // outside. `e` is then made anew before it takes the node, since it was just moved from.
        u.operand = Box<ast::Expr>(std::move(e));
        u.pos = ast::Pos{2, 10};
        e = ast::Expr{};
        e.v = std::move(u);
    }
    let.value = std::move(e);
    // Commands run on a big stack; so does this walk.
    check::Checked c;
    // The lambda fills `c` by reference, so the result is still there for the check after the big
    // stack is gone.
    stack::run_big([&] {
        c = check::analyze_dump(p, false);
        return 0;
    });
    // Function 0 is `main`. Stopping early marks the function as one that was not fully checked,
    // so a clean list of diagnostics isn't mistaken for a full check.
    EXPECT_EQ(c.gapped_fns, (std::vector<int64_t>{0}));
}

// The gap trace follows the setting the command read at its start, not what
// the environment says by the time the check runs; the gap is marked either way.
TEST(Checker, GapTraceFollowsTheSettingNotTheEnvironment) {
    // `Meters` is another name for `int`, and calling `default` on it is a case the checker leaves
    // as a gap, which gives the trace something to say.
    ast::Program p = parse("type Meters = int\n\nfn main()\n    print(int(Meters.default()))\n");
    // This local type hides the `Case` that the tables of the other tests use.
    struct Case {
        bool setting;
        const char* env;  // null: unset
        const char* said;
    };
    // The setting and the environment disagree on purpose. With the setting off, the variable is
    // `1` and then empty, and nothing may be printed; with it on, the variable is unset and the
    // line must appear. A check that read the environment itself would fail the first or the last.
    for (const Case& c : {Case{false, "1", ""}, Case{false, "", ""}, Case{true, nullptr, "gap an associated function of an impl\n"}}) {
        if (c.env) ::setenv("ZYL_CHECK_GAPS", c.env, 1);
        else ::unsetenv("ZYL_CHECK_GAPS");
        ::testing::internal::CaptureStderr();
        // Capturing starts just before this call and ends just after it, so the compared text is
        // what the check wrote to stderr and nothing else.
        check::Checked got = check::analyze_dump(p, c.setting);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.setting << " " << (c.env ? c.env : "unset");
        // The trace is just a message; the function must be marked in all three runs, whether or
        // not anything was printed.
        EXPECT_EQ(got.gapped_fns, (std::vector<int64_t>{0}));
    }
    ::unsetenv("ZYL_CHECK_GAPS");
}

}  // namespace
}  // namespace checker_cases

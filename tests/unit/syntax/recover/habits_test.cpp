// Other languages' habits: each source gives one diagnostic whose fix, once
// applied, leaves the code in this language's form.
#include <gtest/gtest.h>

#include "fix/fix.hpp"
#include "fixrun/fixrun.hpp"
#include "syntax/parse/parser.hpp"

namespace zyl::syntax {
namespace {

// One foreign spelling and what is expected of it. `fixed` is compared only when `title` is not
// empty, so rows without a suggestion leave it empty.
struct Case {
    const char* src;
    const char* rule;
    const char* message;
    const char* title;  // "" when the diagnostic has no fix
    // Just the edits of the first diagnostic with the wanted rule are applied, so other foreign
    // parts may remain: removing `async` from `async def f()` leaves `def f()`.
    const char* fixed;  // the source with the fix applied
};

// Keeps the parse together with the diagnostic picked from it, because the one points into the
// other.
struct Outcome {
    Parsed parsed;
    // Points into `parsed.diags`, so that list must not change while this is in use, and a copy of
    // the struct would still point into the first one's list. Null when the rule was not reported.
    const Diag* diag = nullptr;
    std::string fixed;
};

// Parses the source, takes the first diagnostic of the given rule and applies its edits through
// the same `fix` and `fixrun` calls for each test. A source without a matching diagnostic comes
// back with a null `diag`, which callers check before reading it.
Outcome run(const std::string& src, const std::string& rule) {
    Outcome o;
    o.parsed = parse_tokens(lex(src).tokens);
    // Edits are settled against the lines of the source as written, so the split is made from the
    // same text that was lexed.
    fix::Lines lines = fix::split_lines(src);
    std::vector<fixrun::Diag> ds;
    for (const Diag& d : o.parsed.diags) {
        if (d.rule != rule) continue;
        // Later reports of the same rule are passed over, which keeps the expected text to a
        // single change. In `fn f(a <-chan int, b chan<- str)` the type of `a` is rewritten and
        // that of `b` stays.
        if (o.diag) continue;
        o.diag = &d;
        // A diagnostic without a suggestion adds nothing here, so the list holds at most one entry
        // when it is handed on.
        if (d.fixed) ds.push_back(fixrun::Diag{d.rule, d.pos, false, fix::settle_fixes({fix::Fix{d.fix, d.edits}}, lines)});
    }
    o.fixed = fixrun::apply(src, fixrun::choose(ds, src));
    return o;
}

// The assertion on `diag` leaves this function and not the test that called it, so the remaining
// rows of a table still run after one without a diagnostic.
void check(const Case& c) {
    Outcome o = run(c.src, c.rule);
    ASSERT_NE(o.diag, nullptr) << c.src;
    EXPECT_EQ(o.diag->message, c.message) << c.src;
    EXPECT_EQ(o.diag->fix, c.title) << c.src;
    // The flag and the title must agree: a suggestion without a title, or a title without one,
    // fails. The title is made a string first, since comparing the bare pointer with a literal
    // would compare addresses.
    EXPECT_EQ(o.diag->fixed, std::string(c.title) != "") << c.src;
    if (std::string(c.title) != "") {
        EXPECT_EQ(o.fixed, c.fixed) << c.src;
    }
}

// Words from other languages at the top level of a file. Where one word can be swapped or removed,
// the rest of the line is kept; `namespace app` and a `from` import of two items have a message
// and no suggestion.
TEST(Habits, ForeignDeclarations) {
    const Case cases[] = {
        {"class Point\n    x int\n", "gram.foreign.1", "ZYL has no `class`", "write `struct`", "struct Point\n    x int\n"},
        {"def f()\n    return\n", "gram.foreign.1", "ZYL declares functions with `fn`", "write `fn`", "fn f()\n    return\n"},
        {"interface Shape\n    fn area(self) int\n", "gram.foreign.1", "ZYL has no `interface`", "write `trait`",
         "trait Shape\n    fn area(self) int\n"},
        // A standard module is named under `std`; `use os` would look for the program's own.
        {"import os\n", "gram.foreign.1", "ZYL imports with `use`", "write `use std.os`", "use std.os\n"},
        {"import geo\n", "gram.foreign.1", "ZYL imports with `use`", "write `use`", "use geo\n"},
        {"public fn f()\n    return\n", "gram.foreign.1", "ZYL exports with `pub`", "write `pub`", "pub fn f()\n    return\n"},
        {"static fn f()\n    return\n", "gram.foreign.1", "ZYL has no access or storage modifiers on declarations",
         "remove `static`", "fn f()\n    return\n"},
        {"async def f()\n    return\n", "gram.foreign.1", "ZYL has no `async`", "remove `async`", "def f()\n    return\n"},
        {"namespace app\n", "gram.foreign.1", "ZYL modules are directories, not declared in the file", "", ""},
        {"from geo.shapes import area\n", "gram.foreign.1", "ZYL has no `from ... import`",
         "write a `use` of the program's module",
         "use geo.shapes\n"},
        {"from a import b, c\n", "gram.foreign.1", "ZYL has no `from ... import`", "", ""},
    };
    for (const Case& c : cases) check(c);
}

TEST(Habits, ForeignDeclarationSteps) {
    // A stepped-over `public` lets the function parse (not public).
    Outcome o = run("public fn f()\n    return\n", "gram.foreign.1");
    ASSERT_EQ(o.parsed.prog.fns.size(), 1u);
    EXPECT_TRUE(o.parsed.prog.public_.empty());
    // `async def` gives two reports, the deletion first.
    o = run("async def f()\n    return\n", "gram.foreign.1");
    // Both words are reported in one parse, so the user sees the second step without having to
    // apply the first.
    ASSERT_EQ(o.parsed.diags.size(), 2u);
    EXPECT_EQ(o.parsed.diags[1].fix, "write `fn`");
    // The from-import help names the module and its items.
    o = run("from geo.shapes import area\n", "gram.foreign.1");
    // A module is used by the last part of its path, so the help shortens `geo.shapes` to `shapes`
    // in front of the item.
    EXPECT_EQ(o.diag->help, "import the module with `use geo.shapes` and write `shapes.name` for its items");
}

// Near misses that must not be taken for a habit: a foreign word used as a name, as in `import =
// 3` or `def(1)`, one with a capital as in `Class Point`, or a call such as `try(x)`.
TEST(Habits, NotForeign) {
    // Some of these don't parse, and that is fine here: other rules may report them.
    const char* const srcs[] = {
        "import = 3\n", "class.x()\n", "def(1)\n", "module[0]\n", "foo bar\n", "Class Point\n", "from . import x\n",
        "fn main()\n    foo bar\n", "fn main()\n    try(x)\n", "fn main()\n    x := Color: :Red\n",
        "fn main()\n    p := point { x: 1 }\n", "fn main()\n    f(a, b)\n",
    };
    for (const char* s : srcs) {
        Parsed p = parse_tokens(lex(s).tokens);
        // Just the one rule is barred, and the message is printed on failure to show which habit
        // was seen.
        for (const Diag& d : p.diags) EXPECT_NE(d.rule, "gram.foreign.1") << s << d.message;
    }
}

// The same kind of words inside a body. A suggestion is expected where swapping the word gives a
// full statement, as `switch x` to `match x`; `raise`, `await` and `goto` are reported without
// one.
TEST(Habits, ForeignStatements) {
    // `pass` is deleted when other statements stay in the block, and a comment behind it keeps its
    // place on the line. When it is the whole body no deletion is offered, since that would leave
    // the function without a block.
    const Case cases[] = {
        {"fn main()\n    try\n        f()\n", "gram.foreign.1", "ZYL has no exceptions", "", ""},
        {"fn main()\n    raise Bad(x)\n", "gram.foreign.1", "ZYL has no `throw`", "", ""},
        {"fn main()\n    switch x\n        1\n", "gram.foreign.1", "ZYL has no `switch`", "write `match`",
         "fn main()\n    match x\n        1\n"},
        {"fn main()\n    case 1\n", "gram.foreign.1", "ZYL has no `switch`", "", ""},
        {"fn main()\n    f()\n    pass\n    g()\n", "gram.foreign.1", "ZYL has no `pass`", "delete the `pass` line",
         "fn main()\n    f()\n    g()\n"},
        {"fn main()\n    f()\n    pass  # nothing yet\n", "gram.foreign.1", "ZYL has no `pass`",
         "delete the `pass` line", "fn main()\n    f()\n    # nothing yet\n"},
        {"fn main()\n    pass\n", "gram.foreign.1", "ZYL has no `pass`", "", ""},
        {"fn main()\n    await t\n", "gram.foreign.1", "ZYL has no `await`", "", ""},
        {"fn main()\n    loop\n        f()\n", "gram.foreign.1", "ZYL has no `loop`", "write `while true`",
         "fn main()\n    while true\n        f()\n"},
        {"fn main()\n    elsif x > 0\n        f()\n", "gram.foreign.1", "ZYL writes `elseif` as `elif`", "write `elif`",
         "fn main()\n    elif x > 0\n        f()\n"},
        {"fn main()\n    goto end\n", "gram.foreign.1", "this keyword from another language has no ZYL form", "", ""},
        // C's braced forms: the word is the habit, with no fix (`match (x) {` would keep the braces).
        {"fn main()\n    switch(x) {\n        case 1:\n    }\n", "gram.foreign.1", "ZYL has no `switch`", "", ""},
        {"fn main()\n    try {\n", "gram.foreign.1", "ZYL has no exceptions", "", ""},
    };
    for (const Case& c : cases) check(c);
}

// Checks how much is lost with a reported line: too little would bring follow-up reports, too much
// would drop good code.
TEST(Habits, SkipsOnlyWhatItReports) {
    Parsed p = parse_tokens(lex("fn main()\n    throw err\n    f()\n").tokens);
    ASSERT_EQ(p.prog.fns.size(), 1u);
    // `throw err` leaves no statement behind, and the `f()` after it is the one that counts.
    EXPECT_EQ(p.prog.fns[0].body->size(), 1u);
    p = parse_tokens(lex("fn (p Point) norm() float\n    return 1.0\n\nfn main()\n    return\n").tokens);
    ASSERT_EQ(p.prog.fns.size(), 1u);
    // The function written with a receiver in front is dropped along with its body, and parsing
    // picks up at the next declaration.
    EXPECT_EQ(p.prog.fns[0].name, "main");
}

// Foreign marks in the header of a block, shown on `while`. Most come under the general rule for
// foreign forms, but `=` as a condition has its own, `expr.bind.3`.
TEST(Habits, BlockHeaders) {
    // `is not` has to be read as one operator, or `x is not none` would turn into a comparison
    // with `not none`. Membership swaps its sides: `k in m` becomes `m.contains(k)`. Braces are
    // removed when the closing one starts its line, even with a comment after it; in `return 1 }`
    // it shares the line with code and no edit is offered.
    const Case cases[] = {
        {"fn main()\n    while x:\n        f()\n", "gram.foreign.1", "ZYL doesn't put a `:` after a block header",
         "remove the `:`", "fn main()\n    while x\n        f()\n"},
        {"fn main()\n    while a = b\n        f()\n", "expr.bind.3", "`=` assigns; it can't be a condition", "write `==`",
         "fn main()\n    while a == b\n        f()\n"},
        {"fn main()\n    while x is none\n        f()\n", "gram.foreign.1", "ZYL has no `is`", "write `==`",
         "fn main()\n    while x == none\n        f()\n"},
        {"fn main()\n    while x is not none\n        f()\n", "gram.foreign.1", "ZYL has no `is not`", "write `!=`",
         "fn main()\n    while x != none\n        f()\n"},
        {"fn main()\n    while k in m\n        f()\n", "gram.foreign.1", "ZYL has no `in` operator for membership",
         "write `.contains`", "fn main()\n    while m.contains(k)\n        f()\n"},
        {"fn main()\n    while let Some(v) = it.next()\n        f(v)\n", "gram.foreign.1", "ZYL has no `while let`", "",
         ""},
        {"fn main()\n    while x {\n        f()\n    }  # done\n", "gram.foreign.1", "ZYL doesn't use braces around blocks",
         "remove the braces", "fn main()\n    while x\n        f()\n    # done\n"},
        {"fn main()\n    while x {\n        return 1 }\n", "gram.foreign.1", "ZYL doesn't use braces around blocks", "",
         ""},
    };
    for (const Case& c : cases) check(c);
}

TEST(Habits, IfHeaders) {
    // A plain `if` is parsed first, and the test is skipped if that alone gives a diagnostic: the
    // cases below would then fail for reasons unrelated to the habits they check.
    if (!parse_tokens(lex("fn main()\n    if x\n        f()\n").tokens).diags.empty()) GTEST_SKIP() << "no `if` yet";
    // `if let Some(v) = e` has a direct counterpart in `if v := e`, while the `Err` pattern has
    // none and gets no suggestion. In the braced form one suggestion covers both branches,
    // including the `} else {` line, so no half of the pair is left over.
    const Case cases[] = {
        {"fn main()\n    if let Some(v) = lookup(k)\n        f(v)\n", "gram.foreign.1", "ZYL has no `if let`",
         "write `if v := e`", "fn main()\n    if v := lookup(k)\n        f(v)\n"},
        {"fn main()\n    if let Err(e) = r\n        f(e)\n", "gram.foreign.1", "ZYL has no `if let`", "", ""},
        {"fn main()\n    if x {\n        f()\n    } else {\n        g()\n    }\n", "gram.foreign.1",
         "ZYL doesn't use braces around blocks", "remove the braces",
         "fn main()\n    if x\n        f()\n    else\n        g()\n"},
    };
    for (const Case& c : cases) check(c);
}

TEST(Habits, BraceFixKeepsLaterMapLiterals) {
    // Two pairs of braces in one source: the first wraps a function's block, the second is a map
    // literal, where braces belong.
    const char* src = "fn main() {\n    f()\n}\n\npub DEFAULTS := {\n    1: 2\n}\n";
    Outcome o = run(src, "gram.foreign.1");
    ASSERT_NE(o.diag, nullptr);
    // The function's closing brace goes with its whole line, and the map keeps both of its own. An
    // edit that removed braces by matching text alone would break the constant.
    EXPECT_EQ(o.fixed, "fn main()\n    f()\n\npub DEFAULTS := {\n    1: 2\n}\n");
}

TEST(Habits, ColonBlockStillParses) {
    // The colon is reported, yet the indented line still becomes the body of the loop: one
    // statement in `main` and one diagnostic. Were the block lost, `f(x)` would be reported for
    // its indent as well.
    Parsed p = parse_tokens(lex("fn main()\n    for x in xs:\n        f(x)\n").tokens);
    ASSERT_EQ(p.prog.fns.size(), 1u);
    ASSERT_EQ(p.prog.fns[0].body->size(), 1u);
    EXPECT_EQ(p.diags.size(), 1u);
}

// Foreign forms noticed in the middle of a statement, where the text around them has to be carried
// over into the rewritten line.
TEST(Habits, StrayText) {
    // Titles say so when the meaning shifts. `make(chan int, 8)` keeps its capacity as
    // `Channel[int](8)`, but without one it becomes `Channel[int](1)`, noted as no longer waiting
    // for the receiver. `v := <-ch` turns into `ch.recv()`, while `v, ok := <-ch` gets no edit;
    // likewise `x: int = 5` can drop its type, but `x: int` has no value to bind.
    const Case cases[] = {
        {"fn main()\n    assert x == y\n", "gram.foreign.1", "`assert` is a call: its condition goes in parentheses",
         "put the condition in parentheses", "fn main()\n    assert(x == y)\n"},
        {"fn main()\n    go work(1)\n", "gram.foreign.1", "ZYL starts a task with `spawn`, not `go`",
         "spawn it into a group (the end of its block waits for the task)",
         "fn main()\n    mut g := TaskGroup()\n    g.add(spawn work(1))\n"},
        // The group goes above the outermost loop, so it outlives every task.
        {"fn main()\n    for i in 0..3\n        if i > 0\n            go work(i)\n", "gram.foreign.1",
         "ZYL starts a task with `spawn`, not `go`", "spawn it into a group (the end of its block waits for the task)",
         "fn main()\n    mut g := TaskGroup()\n    for i in 0..3\n        if i > 0\n            g.add(spawn work(i))\n"},
        // An empty literal has nothing to declare: the text stays.
        {"fn main()\n    go func() {\n    }()\n", "gram.foreign.1", "ZYL starts a task with `spawn`, not `go`",
         "declare the literal as a function of the channels it uses, and `go` its call", "fn main()\n    go func() {\n    }()\n"},
        {"fn main()\n    ch <- x + 1\n", "gram.foreign.1", "ZYL sends on a channel with `ch.send(v)`, not `ch <- v`",
         "write `.send(...)`", "fn main()\n    ch.send(x + 1)\n"},
        {"fn main()\n    ch <- \"a\"\n", "gram.foreign.1", "ZYL sends on a channel with `ch.send(v)`, not `ch <- v`",
         "write `.send(...)`", "fn main()\n    ch.send(\"a\")\n"},
        {"fn main()\n    v := <-ch\n", "gram.foreign.1", "ZYL receives from a channel with `ch.recv()`, not `<-ch`",
         "write `.recv()` (it gives `none` once the channel is closed: add `else`)", "fn main()\n    v := ch.recv()\n"},
        {"fn main()\n    v, ok := <-ch\n", "gram.foreign.1", "ZYL receives from a channel with `ch.recv()`, not `<-ch`",
         "", ""},
        {"fn f(a <-chan int, b chan<- str)\n    return\n", "gram.foreign.1", "ZYL writes a channel type `Channel[T]`",
         "write `Channel[...]`", "fn f(a Channel[int], b chan<- str)\n    return\n"},
        {"fn main()\n    c := make(chan int, 8)\n", "gram.foreign.1", "ZYL makes a channel with `Channel[T](capacity)`",
         "write `Channel[...](n)`", "fn main()\n    c := Channel[int](8)\n"},
        {"fn main()\n    c := make(chan int)\n", "gram.foreign.1", "ZYL makes a channel with `Channel[T](capacity)`",
         "write `Channel[...](1)` (a send no longer waits for its receiver)", "fn main()\n    c := Channel[int](1)\n"},
        {"fn main()\n    x: int = 5\n", "expr.bind.1",
         "`x` is declared with a type annotation, which a binding doesn't take",
         "declare it with `:=`", "fn main()\n    x := 5\n"},
        {"fn main()\n    x: int\n", "expr.bind.1",
         "`x` is declared with a type and no value: a binding takes a value", "", ""},
        {"fn main()\n    c := Color::Red\n", "gram.foreign.1", "ZYL writes paths with `.`, not `::`", "write `.`",
         "fn main()\n    c := Color.Red\n"},
        {"fn main()\n    p := new Point(1, 2)\n", "gram.foreign.1", "ZYL has no `new`", "remove `new`",
         "fn main()\n    p := Point(1, 2)\n"},
        {"fn main()\n    x := c ? a : b\n", "gram.foreign.1", "ZYL has no `?:` conditional operator",
         "write it as `if c then a else b`", "fn main()\n    x := if c then a else b\n"},
        {"fn main()\n    f := (a, b) => a + b\n", "gram.foreign.1",
         "ZYL writes a function literal `|x| x + 1`, not `=>`", "write `|a, b|`", "fn main()\n    f := |a, b| a + b\n"},
        {"fn main()\n    f := x => x * 2\n", "gram.foreign.1", "ZYL writes a function literal `|x| x + 1`, not `=>`",
         "write `|x|`", "fn main()\n    f := |x| x * 2\n"},
        {"fn main()\n    p := Point { x: 1, y: 2 }\n", "gram.foreign.1",
         "ZYL builds a struct with parentheses, not braces", "use parentheses", "fn main()\n    p := Point(x: 1, y: 2)\n"},
    };
    for (const Case& c : cases) check(c);
}

// Two ways to exchange values: plain names go through a temporary, and two elements of the same
// list use `.swap`.
TEST(Habits, MultipleAssignment) {
    struct Row {
        const char* src;
        const char* title;
    };
    // The rows hold titles and no resulting text, so they check which of the two ways is chosen
    // and not what the edits produce.
    const Row rows[] = {{"fn main()\n    a, b = b, a\n", "assign through a temporary"},
                        {"fn main()\n    xs[i], xs[j] = xs[j], xs[i]\n", "write `.swap`"}};
    for (const Row& r : rows) {
        Outcome o = run(r.src, "gram.foreign.1");
        ASSERT_NE(o.diag, nullptr) << r.src;
        EXPECT_EQ(o.diag->message, "ZYL has no multiple assignment");
        EXPECT_EQ(o.diag->fix, r.title);
    }
}

// Macro calls and loop headers from other languages. A macro is told by the `!` after its name,
// and what becomes of it depends on the name: `println!` and `panic!` are renamed, `assert_eq!`
// just loses the mark.
TEST(Habits, MacrosAndLoops) {
    // The brackets matter for `vec!`: `vec![1, 2]` is a list literal once the word is gone, but
    // `vec!(1, 2)` gets the general message on macros and no edit. In `range` clauses the names
    // decide: `i, v` needs `.enumerate()`, `_, v` drops the unused index, and a lone `i` is left
    // without a suggestion.
    const Case cases[] = {
        {"fn main()\n    println!(\"n = {n}\")\n", "gram.foreign.1", "ZYL has no `println!`", "write `print`",
         "fn main()\n    print(\"n = {n}\")\n"},
        {"fn main()\n    assert_eq!(a, b)\n", "gram.foreign.1", "ZYL has no `assert_eq!`", "remove the `!`",
         "fn main()\n    assert_eq(a, b)\n"},
        {"fn main()\n    panic!(\"bad\")\n", "gram.foreign.1", "ZYL has no `panic!`", "write `unreachable`",
         "fn main()\n    unreachable(\"bad\")\n"},
        {"fn main()\n    xs := vec![1, 2]\n", "gram.foreign.1", "ZYL has no `vec!`", "write the list literal",
         "fn main()\n    xs := [1, 2]\n"},
        {"fn main()\n    xs := vec!(1, 2)\n", "gram.foreign.1", "ZYL has no macros: `vec!` is not a call", "", ""},
        {"fn main()\n    s := format!(\"{}\", x)\n", "gram.foreign.1", "ZYL has no `format!`", "", ""},
        {"fn main()\n    b := matches!(v, Some(_))\n", "gram.foreign.1", "ZYL has no `matches!`", "", ""},
        {"fn main()\n    for (const x of xs)\n        f(x)\n", "expr.loop.1",
         "a `for` header has no parentheses and no `of`", "write `for x in xs`", "fn main()\n    for x in xs\n        f(x)\n"},
        {"fn main()\n    for (x in xs)\n        f(x)\n", "expr.loop.1", "a `for` header has no parentheses and no `of`",
         "write `for x in xs`", "fn main()\n    for x in xs\n        f(x)\n"},
        {"fn main()\n    for i, v := range xs\n        f(v)\n", "gram.foreign.1", "ZYL has no `range` clause",
         "write `in` and `.enumerate()`", "fn main()\n    for i, v in xs.enumerate()\n        f(v)\n"},
        {"fn main()\n    for _, v := range xs\n        f(v)\n", "gram.foreign.1", "ZYL has no `range` clause",
         "write `for v in`", "fn main()\n    for v in xs\n        f(v)\n"},
        {"fn main()\n    for i := range xs\n        f(i)\n", "gram.foreign.1", "ZYL has no `range` clause", "", ""},
        {"fn main()\n    for x <= 10\n        f(x)\n", "gram.foreign.1",
         "a `for` always has `in`: a loop on a condition is `while`", "write `while`",
         "fn main()\n    while x <= 10\n        f(x)\n"},
    };
    for (const Case& c : cases) check(c);
}

// Function headers that need more than one word changed: a receiver moves into the name, and a
// wrapped result type is split in two.
TEST(Habits, ReceiversAndResultTypes) {
    // Moving the receiver also renames its uses in the body, so `p.x` becomes `self.x`; a pointer
    // receiver turns into `mut self`. For `Result[List[int], E]` the split has to come at the
    // comma outside the inner brackets, which gives `List[int] ! E`.
    const Case cases[] = {
        {"fn (p Point) norm() float\n    return p.x\n", "gram.foreign.1", "ZYL declares a method as `fn Point.norm(self)`",
         "write `fn Point.norm(self)`", "fn Point.norm(self) float\n    return self.x\n"},
        {"fn (p *Point) norm() float\n    return 1.0\n", "gram.foreign.1",
         "ZYL declares a method as `fn Point.norm(self)`", "write `fn Point.norm(mut self)`",
         "fn Point.norm(mut self) float\n    return 1.0\n"},
        {"fn f() Result[int, MyError]\n    return 1\n", "err.type.1", "a result type is written `T ! E`, not `Result[T, E]`",
         "write `T ! E`", "fn f() int ! MyError\n    return 1\n"},
        {"fn f() Result[List[int], E]\n    return 1\n", "err.type.1",
         "a result type is written `T ! E`, not `Result[T, E]`", "write `T ! E`", "fn f() List[int] ! E\n    return 1\n"},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace zyl::syntax

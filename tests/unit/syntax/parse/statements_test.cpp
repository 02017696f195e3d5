#include <gtest/gtest.h>

#include "fixture.hpp"

namespace statements_cases {

using namespace parser_test;

namespace {

// One row serves two tables: `want` is a compact tree in `Forms` and a list of `rule@line:col` in
// `Diagnostics`.
struct Case {
    // Lines without the function's own indent; a nested line carries just its extra blanks, since
    // `body_of` indents what it is given.
    const char* body;
    const char* want;
};

// Several forms have no node of their own and are expected as what they turn into. `x <<= 2` is an
// assignment from `x.shl(2)`, whereas `x -= 1` keeps an `op`; `while line := next()` is an endless
// loop whose binding breaks out when there is no value; `for a, b in pairs` binds a variable named
// `(a, b)` and takes it apart in the first statement of the body.
TEST(ParserStatements, Forms) {
    const Case cases[] = {
        {"return", "[Return()]"},
        {"return x", "[Return(value=x)]"},
        {"x = 1", "[Assign(target=x value=1)]"},
        {"x -= 1", "[Assign(target=x op=Sub value=1)]"},
        {"a.b[i] += 1", "[Assign(target=Index(recv=Member(recv=a name=b) index=i) op=Add value=1)]"},
        {"x <<= 2", "[Assign(target=x value=Method(recv=x name=shl args=[(value=2)]))]"},
        {"flags |= MASK", "[Assign(target=flags value=Method(recv=flags name=bit_or args=[(value=MASK)]))]"},
        {"mut x := 1", "[Let(name=x mutable=true value=1)]"},
        {"a, mut b := t", "[LetTuple(names=[(name=a) (name=b mutable=true)] value=t)]"},
        {"mut a, b := t", "[LetTuple(names=[(name=a mutable=true) (name=b)] value=t)]"},
        {"defer x.close()", "[Defer(stmt=Eval(value=Method(recv=x name=close)))]"},
        {"yield 3", "[Eval(value=Call(callee=yield args=[(value=3)]))]"},
        {"unsafe\n    f()", "[Unsafe(body=[Eval(value=Call(callee=f))])]"},
        {"f()\n\ng()", "[Eval(value=Call(callee=f)) Eval(value=Call(callee=g))]"},
        {"while n > 0\n    n -= 1",
         "[While(cond=Binary(op=Gt lhs=n rhs=0) body=[Assign(target=n op=Sub value=1)])]"},
        {"while line := next()\n    use_it(line)",
         "[While(cond=Bool(value=true) body=[Let(name=line value=Call(callee=next) otherwise=Leave(stmt=Break())) "
         "Eval(value=Call(callee=use_it args=[(value=line)]))])]"},
        {"for x in xs\n    f(x)", "[For(var=x iter=xs body=[Eval(value=Call(callee=f args=[(value=x)]))])]"},
        {"for mut x in 0..n\n    x = 1", "[For(var=x mutable=true iter=Range(lo=0 hi=n) body=[Assign(target=x value=1)])]"},
        {"for a, b in pairs\n    f(a)",
         "[For(var=(a, b) iter=pairs body=[LetTuple(names=[(name=a) (name=b)] value=(a, b)) "
         "Eval(value=Call(callee=f args=[(value=a)]))])]"},
        {"par for x in xs\n    f(x)",
         "[For(is_par=true var=x iter=xs body=[Eval(value=Call(callee=f args=[(value=x)]))])]"},
        {"for x in xs\n    continue", "[For(var=x iter=xs body=[Continue()])]"},
        {"x := f() else\n    g()",
         "[Let(name=x value=Call(callee=f) otherwise=Handler(body=[Eval(value=Call(callee=g))]))]"},
        {"x := f() else e\n    g(e)",
         "[Let(name=x value=Call(callee=f) otherwise=Handler(err=(name=e) body=[Eval(value=Call(callee=g "
         "args=[(value=e)]))]))]"},
        {"f() else return", "[Handle(value=Call(callee=f) otherwise=Leave(stmt=Return()))]"},
        {"f() else\n    g()", "[Handle(value=Call(callee=f) otherwise=Handler(body=[Eval(value=Call(callee=g))]))]"},
        // An assignment whose value has a handler block becomes a hidden
        // binding and the assignment from it.
        {"total += f() else\n    return",
         "[Let(name=(else 2:11) value=Call(callee=f) otherwise=Handler(body=[Return()])) "
         "Assign(target=total op=Add value=(else 2:11))]"},
    };
    for (const auto& c : cases) {
        std::string d;
        // The tree comes back even when the parser complained, so a matching tree alone proves too
        // little; the diagnostics are collected in `d` and must be empty too.
        EXPECT_EQ(body_of(c.body, &d), c.want) << c.body;
        EXPECT_EQ(d, "") << c.body;
    }
}

// A labelled break records the position of the loop it leaves.
TEST(ParserStatements, LabelsResolveToLoops) {
    // Three loops are nested so that the label has to reach past the two inner ones.
    auto p = parse("fn f()\n    outer: for x in xs\n        while y\n            for z in zs\n                break outer\n");
    ASSERT_EQ(diag_rules(p), "");
    auto j = p.prog.fns[0].to_json().to_text();
    EXPECT_NE(j.find(R"("kind":"Break","pos":{"line":5,"col":17},"target":{"line":2,"col":12})"), std::string::npos)
        << j;
}

// Positions count the added header and indent. In `x := 1 2` the stray `2` is the eighth
// character, so it is reported at 2:12. A missing block is reported where it should have begun:
// `while x` gives 3:1, the line after the header.
TEST(ParserStatements, Diagnostics) {
    const Case cases[] = {
        {"pub x := 1\ny := 2", "mod.vis.1@2:5"},
        {"x := 1 2", "lex.stmt.1@2:12"},
        {"else\n    f()", "expr.if.1@2:5"},
        {"return a, b", "lex.stmt.1@2:13"},
        {"mut x = 1", "expr.bind.2@2:11"},
        {"mut 5 := 1", "expr.bind.2@2:9"},
        {"let x = 1", "expr.bind.1@2:5"},
        {"var x = 1", "expr.bind.1@2:5"},
        {"let mut x = 1", "expr.bind.1@2:5"},
        {"a, b, := t", "lex.stmt.1@2:6"},  // not a tuple binding: `, :=` ends the names
        {"(a, b) := t", "expr.bind.1@2:12"},
        {"a[i] &= m", "expr.bit.5@2:10"},
        {"match := 1", "lex.kw.1@2:5"},
        {"a, match := t", "lex.kw.1@2:8"},
        {"while let x = f()\n    g()", "expr.loop.8@2:11"},
        {"for (i = 0; i < n; i++)\n    g()", "expr.loop.1@2:9"},
        {"for mut a, b in xs\n    g()", "type.tuple.5@2:14"},
        {"for x xs\n    g()", "expr.loop.1@2:11"},
        {"par while x\n    g()", "conc.par.5@2:9"},
        {"break outer", "expr.loop.5@2:11"},
        {"for x in xs\n    break outer", "expr.loop.10@3:15"},
        {"a: for x in xs\n    b: for y in ys\n        break c", "expr.loop.10@4:19"},
        {"outer: for x in xs\n    par for y in ys\n        break outer", "conc.par.2@4:19"},
        {"outer: for x in xs\n    outer: for y in ys\n        g()", "expr.loop.9@3:9"},
        {"while x", "expr.loop.1@3:1"},
        {"f()\nrequires x > 0", "contract.decl.1@3:5"},
        {"f()\n    x := 1", "lex.block.1@3:1"},
    };
    for (const auto& c : cases) {
        std::string d;
        // The returned tree is dropped on purpose: what remains of a broken body is the concern of
        // the recovery test below.
        body_of(c.body, &d);
        EXPECT_EQ(d, c.want)
            << c.body;
    }
}

// Checks the words a user reads and the edits offered with them, which the rule and position alone
// don't pin down.
TEST(ParserStatements, MessagesAndFixes) {
    // Unlike `body_of`, this indents just the first line, so a case with further lines must write
    // their full indent. The diagnostic is returned by value because the parse ends with the call,
    // and an empty one stands in when nothing was reported, so that a comparison fails instead of
    // an index running past the end.
    auto first = [](const std::string& body) {
        auto p = parse("fn f()\n    " + body + "\n");
        return p.diags.empty() ? syntax::Diag{} : p.diags[0];
    };
    auto d = first("var x = 1");
    EXPECT_EQ(d.message, "ZYL has no `var`; bindings are declared with `:=`");
    // Two edits, since both the keyword and the `=` change: the outcome is `mut x := 1`.
    ASSERT_EQ(d.edits.size(), 2u);
    EXPECT_EQ(d.edits[0].text, "mut");
    EXPECT_EQ(d.edits[1].text, ":=");
    // A typed `let` drops the type: certain only when the value shows it.
    struct Typed {
        const char* body;
        const char* title;
    };
    // The title turns on whether the value gives the same type once `let` and the annotation are
    // gone. `vec![1, 2]` shows integers, which suits `Vec<i64>` but not `Vec<f64>`, so there the
    // title says that the type will come from the value.
    const Typed typed[] = {
        {"let x: int = 1", "declare it with `:=`"},
        {"let v: Vec<i64> = vec![1, 2];", "declare it with `:=`"},
        {"let v: Vec<f64> = vec![1, 2]", "declare it with `:=` and let the value give the type"},
        {"let v: Vec<i64> = Vec::new()", "declare it with `:=`"},  // the value becomes `List[int]()`
    };
    for (const Typed& t : typed) {
        d = first(t.body);
        EXPECT_EQ(d.fix, t.title) << t.body;
        // A lower bound, because a value such as `vec![1, 2]` or `Vec::new()` may need edits of
        // its own besides those of the declaration.
        ASSERT_GE(d.edits.size(), 2u) << t.body;
        // The blank in front is part of the text: in `x: int` the colon touches the name, and the
        // result has to read `x :=`.
        EXPECT_EQ(d.edits[1].text, " :=") << t.body;
    }
    // An unknown label is worded in three ways: with no loop around it, with loops that carry no
    // label, and with labeled loops, whose names are then listed.
    d = first("break outer");
    EXPECT_EQ(d.message, "`break outer` is outside a loop");
    d = first("for x in xs\n        break outer");
    EXPECT_EQ(d.message, "`break outer` names no enclosing loop; no loop here is labeled");
    ASSERT_EQ(d.edits.size(), 1u);
    EXPECT_EQ(d.edits[0].text, "outer: ");
    // The label goes in right where `for` begins, at column 5 behind the four blanks of indent,
    // giving `outer: for x in xs`.
    EXPECT_EQ(d.edits[0].pos.col, 5);
    d = first("a: for x in xs\n        b: for y in ys\n            break c");
    EXPECT_EQ(d.message, "`break c` names no enclosing loop; the labeled loops here are a, b");
    // Both `a` and `b` enclose the break; the suggestion takes `b`, the inner one.
    EXPECT_EQ(d.fix, "write `break b`");
    d = first("return a, b");
    EXPECT_EQ(d.fix, "return a tuple");
    ASSERT_EQ(d.edits.size(), 2u);
    // A tuple needs a parenthesis at both ends of `a, b`; the second edit is of the kind that
    // belongs at the end of the line.
    EXPECT_EQ(d.edits[1].kind, "line_end");
    d = first("error := 3\n    print(error)");
    EXPECT_EQ(d.fix, "rename `error` to `err`");
    // One edit for the declaration and one for the use in `print(error)`; renaming just the first
    // would leave the use behind.
    EXPECT_EQ(d.edits.size(), 2u);
    d = first("return := 1");
    EXPECT_EQ(d.fix, "rename `return` to `return_` here");
}

// The later uses of a keyword declared as a name read as that name.
TEST(ParserStatements, KeywordNameReadsAsNameLater) {
    std::string d;
    // The declaration yields a diagnostic and no `Let`, yet `print(error)` reads as a plain call.
    // Without this, one bad name would bring a further report at its later use.
    EXPECT_EQ(body_of("error := 3\nprint(error)", &d), "[Eval(value=Call(callee=print args=[(value=error)]))]");
    EXPECT_EQ(d, "lex.kw.1@2:5");
}

// A broken line is skipped with its block; the lines after it still parse.
TEST(ParserStatements, RecoveryKeepsTheRest) {
    std::string d;
    // Two broken lines in a row show that recovery starts over after the first. The `g()` under
    // the bad `while` goes with its header rather than landing in the function's body.
    EXPECT_EQ(body_of("x := )\nwhile )\n    g()\ny := 2", &d), "[Let(name=y value=2)]");
    EXPECT_EQ(d, "gram.syntax.1@2:10 gram.syntax.1@3:11");
}

}  // namespace

// The lists the parser builds are exactly as long as their room, nested
// ones and those after a broken line too: spare room would stay in the tree.
TEST(ParserStatements, ListsHaveNoSpareRoom) {
    // Argument lists of different lengths are mixed with a broken line, nested calls and further
    // declarations, so that room left over from one list would show up in another.
    auto p = parse(
        "fn f()\n"
        "    a := g(1, 2, 3)\n"
        "    b := [1, 2, 3, h(4, 5, 6, 7, 8)]\n"
        "    x := )\n"
        "    for x in xs\n"
        "        k(1, 2, 3)\n"
        "        k(1, 2, 3, 4, 5)\n"
        "        k()\n"
        "    c := (1, 2, 3)\n"
        "    m := {1: 2, 3: 4, 5: 6}\n"
        "fn g()\n"
        "    h(1, 2, 3)\n"
        "enum E\n"
        "    A\n"
        "    B\n"
        "    C\n");
    ASSERT_GE(p.prog.fns.size(), 2u);
    const auto& body = *p.prog.fns[0].body;
    // Six statements are written and five remain, as `x := )` is dropped. The indices below rest
    // on this: 0 and 1 are `a` and `b`, 2 is the loop, 3 and 4 are `c` and `m`.
    ASSERT_EQ(body.size(), 5u);
    EXPECT_EQ(body.capacity(), body.size());
    // Gives a reference, as do the bindings below: a copied vector gets room of its own, so
    // measuring a copy could hide spare room in the tree. `std::get` throws if the statement is
    // not a `Let`.
    auto value = [&](size_t k) -> const ast::Expr& { return std::get<ast::Stmt::Let>(body[k].v).value; };
    const auto& call = std::get<ast::Expr::Call>(value(0).v);
    EXPECT_EQ(call.args.size(), 3u);
    EXPECT_EQ(call.args.capacity(), 3u);
    const auto& list = std::get<ast::Expr::ListLit>(value(1).v);
    EXPECT_EQ(list.items.capacity(), 4u);
    // The call nested as the fourth list item has five arguments, more than the list around it has
    // items, so its room can't be mistaken for the outer list's.
    const auto& inner = std::get<ast::Expr::Call>(list.items[3].v);
    EXPECT_EQ(inner.args.capacity(), 5u);
    const auto& loop = std::get<ast::Stmt::For>(body[2].v);
    ASSERT_EQ(loop.body.size(), 3u);
    EXPECT_EQ(loop.body.capacity(), 3u);
    // The argument counts of the three `k` calls in order; the call without arguments must not
    // have reserved room at all.
    size_t want[] = {3, 5, 0};
    for (size_t k = 0; k < 3; k++) {
        const auto& e = std::get<ast::Stmt::Eval>(loop.body[k].v).value;
        EXPECT_EQ(std::get<ast::Expr::Call>(e.v).args.capacity(), want[k]) << k;
    }
    EXPECT_EQ(std::get<ast::Expr::TupleLit>(value(3).v).items.capacity(), 3u);
    EXPECT_EQ(std::get<ast::Expr::MapLit>(value(4).v).entries.capacity(), 3u);
    // A function and an enum after the broken one are measured too, so the rule holds past the
    // body in which recovery took place.
    EXPECT_EQ(p.prog.fns[1].body->capacity(), 1u);
    ASSERT_EQ(p.prog.enums.size(), 1u);
    EXPECT_EQ(p.prog.enums[0].variants.capacity(), 3u);
}

}  // namespace statements_cases

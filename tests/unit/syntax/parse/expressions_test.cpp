/*
 * Checks how the parser reads expressions and what it reports when it refuses one. The first tests
 * compare printed trees, the next ones the position, wording and edits of the reports, and the
 * last one the limits on nesting and chaining. The `Case` tables hold bare expressions that a
 * helper places in a function body, so positions count from the wrapped source: behind `v := ` the
 * expression starts at 2:10.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "fix/fix.hpp"

namespace expressions_cases {

using namespace parser_test;

namespace {

// `want` is the printed tree in the first table and the diagnostics, as `rule@line:column`, in the
// second.
struct Case {
    const char* src;
    const char* want;
};

// `&`, `<<` and `~` have no node of their own: they become calls of `bit_and`, `shl` and
// `bit_not`. Parentheses leave no trace, so `((x))` prints as `x`. `-9223372036854775808` is one
// literal, not a `Neg` around a number; without the sign the same digits are refused in the table
// of reports below.
TEST(ParserExpressions, PrecedenceAndForms) {
    // `not` binds looser than `==` but tighter than `and`: `not a == b` negates the comparison,
    // `not a and b` only `a`. A trailing comma makes a tuple of an index, as in `xs[1,]`, but adds
    // nothing to a list, as in `[a,]`.
    const Case cases[] = {
        {"a or b and c", "Binary(op=Or lhs=a rhs=Binary(op=And lhs=b rhs=c))"},
        {"not a and b", "Binary(op=And lhs=Unary(op=Not operand=a) rhs=b)"},
        {"not a == b", "Unary(op=Not operand=Binary(op=Eq lhs=a rhs=b))"},
        {"a - b - c", "Binary(op=Sub lhs=Binary(op=Sub lhs=a rhs=b) rhs=c)"},
        {"a + b * c % d", "Binary(op=Add lhs=a rhs=Binary(op=Rem lhs=Binary(op=Mul lhs=b rhs=c) rhs=d))"},
        {"x..y", "Range(lo=x hi=y)"},
        {"x..=y", "Range(lo=x hi=y inclusive=true)"},
        {"..y", "Range(hi=y)"},
        {"xs[2..]", "Index(recv=xs index=Range(lo=2))"},
        {"xs[..]", "Index(recv=xs index=Range())"},
        {"xs[1, 2]", "Index(recv=xs index=TupleLit(items=[1 2]))"},
        {"xs[1,]", "Index(recv=xs index=TupleLit(items=[1]))"},
        {"a & b & c",
         "Method(recv=Method(recv=a name=bit_and args=[(value=b)]) name=bit_and args=[(value=c)])"},
        {"x << 2", "Method(recv=x name=shl args=[(value=2)])"},
        {"a & b and c", "Binary(op=And lhs=Method(recv=a name=bit_and args=[(value=b)]) rhs=c)"},
        {"(a & b) == 0", "Binary(op=Eq lhs=Method(recv=a name=bit_and args=[(value=b)]) rhs=0)"},
        {"-a & b", "Method(recv=Unary(op=Neg operand=a) name=bit_and args=[(value=b)])"},
        {"~x", "Method(recv=x name=bit_not)"},
        {"- -x", "Unary(op=Neg operand=Unary(op=Neg operand=x))"},
        {"ref -x", "NewRef(value=Unary(op=Neg operand=x))"},
        {"spawn worker(1)", "Unary(op=Spawn operand=Call(callee=worker args=[(value=1)]))"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"List[int]()", "Call(callee=TypeArgs(name=List args=[int]))"},
        {"t.0", "Member(recv=t name=0)"},
        {"x.match", "Member(recv=x name=match)"},
        {"x.len()", "Method(recv=x name=len)"},
        {"f()?.x", "Member(recv=Try(expr=Call(callee=f)) name=x)"},
        {"f()? \"reading\"", "Try(expr=Call(callee=f) context=\"reading\")"},
        {"x? ?", "Try(expr=Try(expr=x))"},
        {"(x)", "x"},
        {"((x))", "x"},
        {"(a, b,)", "TupleLit(items=[a b])"},
        {"[]", "ListLit()"},
        {"[a,]", "ListLit(items=[a])"},
        {"{}", "MapLit()"},
        {"{a}", "SetLit(items=[a])"},
        {"{a, b,}", "SetLit(items=[a b])"},
        {"{k: v,}", "MapLit(entries=[(key=k value=v)])"},
        {"true", "Bool(value=true)"},
        {"none", "NoneLit()"},
        {"todo", "Hole()"},
        {"self", "self"},
        {"'c'", "Char(value=c)"},
        {"f(x: 1, 2, y: 3)",
         "Call(callee=f args=[(label=(name=x) value=1) (value=2) (label=(name=y) value=3)])"},
        {"f(error: e)", "Call(callee=f args=[(label=(name=error) value=e)])"},
        {"f(mut xs, move h)", "Call(callee=f args=[(mutable=true value=xs) (moved=true value=h)])"},
        {"f(a, b,)", "Call(callee=f args=[(value=a) (value=b)])"},
    };
    for (const auto& c : cases) EXPECT_EQ(expr_of(c.src), c.want) << c.src;
}

// The same text gives two trees. In a program with `use m` and a generic `Stack` it is a type with
// arguments; on its own it indexes the member `Stack` of `m`.
TEST(ParserExpressions, ModuleQualifiedGenericType) {
    // After `use m`, `m.Stack[int]` names a generic type; a local `m` indexes.
    auto p = parse("use m\nstruct Stack[T]\n    x T\nfn f()\n    v := m.Stack[int]\n");
    ASSERT_EQ(diag_rules(p), "");
    EXPECT_EQ(compact(p.prog.fns[0].to_json().get("body")->items[0]),
              "Let(name=v value=TypeArgs(name=m.Stack args=[int]))");
    EXPECT_EQ(expr_of("m.Stack[int]"), "Index(recv=Member(recv=m name=Stack) index=int)");
}

// Reports of the expression levels: rule and position of each diagnostic.
TEST(ParserExpressions, Habits) {
    // Where two operators clash, the report points at the second. In `a < b < c` the `a` is at
    // column 10, the first `<` at 12 and the second at 16. `a & b == 0` is refused this way too,
    // while `(a & b) == 0` passes in the table above.
    const Case cases[] = {
        {"a || b", "expr.op.1@2:12"},          // reported, and parsing goes on
        {"!done", "expr.op.1@2:10"},
        {"a < b < c", "expr.prec.2@2:16"},
        {"a == b == c", "expr.prec.2@2:17"},
        {"a <> b", "gram.foreign.1@2:12"},
        {"List<int>()", "gram.foreign.1@2:14"},
        {"[...xs, x]", "gram.foreign.1@2:11"},
        {"a + b & c", "expr.bit.4@2:16"},
        {"a & b == 0", "expr.bit.4@2:16"},
        {"a & b ^ c", "expr.bit.4@2:16"},
        {"a << b << c", "expr.bit.4@2:17"},
        {"&x", "gram.foreign.1@2:10"},
        {"xs[a:b]", "type.coll.4@2:14"},
        {"x ?? d", "gram.foreign.1@2:12"},
        {"(a,)", "type.tuple.2@2:10"},
        {"()", "gram.syntax.1@2:11"},
        {"(x in xs)", "gram.foreign.1@2:13"},
        {"a === b", "gram.foreign.1@2:14"},
        {"<-ch", "gram.foreign.1@2:10"},
        {"1 + match y", "gram.syntax.1@2:14"},
        {"9223372036854775808", "lex.num.3@2:10"},
        {"f(x=1)", "expr.call.1@2:13"},
        {"f(a @ b)", "gram.foreign.1@2:14"},
        {"P(..base)", "gram.foreign.1@2:12"},
        {"[x y]", "type.coll.2@2:13"},
        {"{k: v, q}", "type.coll.2@2:18"},
        {"{a, b: c}", "type.coll.2@2:15"},
        {"n as float", "gram.foreign.1@2:12"},
    };
    for (const auto& c : cases) {
        std::string d;
        body_of(std::string("v := ") + c.src, &d);
        EXPECT_EQ(d, c.want) << c.src;
    }
}

TEST(ParserExpressions, HabitFixes) {
    auto first = [](const std::string& e) {
        auto p = parse("fn f()\n    v := " + e + "\n");
        return p.diags.empty() ? syntax::Diag{} : p.diags[0];
    };
    auto d = first("a || b");
    EXPECT_EQ(d.message, "ZYL writes `||` as `or`");
    ASSERT_EQ(d.edits.size(), 1u);
    EXPECT_EQ(d.edits[0].text, "or");
    // The blank is part of the edit: `!x` has none after the sign, and without it the result would
    // be the name `notx`.
    EXPECT_EQ(first("!x").edits[0].text, "not ");
    d = first("n as float");
    EXPECT_EQ(d.fix, "write `.to_float()`");
    // The edit starts right behind `n` and so takes the blanks and `as` along: columns 11 to 19
    // go, and `n.to_float()` is left.
    EXPECT_EQ(d.edits[0].text, ".to_float()");
    EXPECT_EQ(d.edits[0].pos.col, 11);  // the end of n
    EXPECT_EQ(d.edits[0].end.col, 20);  // the end of float
    // After a call or an index the conversion binds as `as` does; a sized
    // type has its own; a type of no conversion gets none.
    for (auto [e, fix] : std::vector<std::pair<std::string, std::string>>{
             {"f(n) as int", "write `.to_int()`"}, {"xs[0] as i32", std::string("write `.to_i32()`") + zyl::fix::AS_NARROW_UNSURE},
             {"n as u8", std::string("write `.to_u8()`") + zyl::fix::AS_NARROW_UNSURE}})
        EXPECT_EQ(first(e).fix, fix) << e;
    EXPECT_FALSE(first("n as Point").fixed);
    EXPECT_EQ(first("[x y]").message, "expected `]` or `,` in the list, found `y`");
    EXPECT_EQ(first("a < b < c").edits[0].kind, "chain");
    // Two different operators "can't meet" and one used twice "can't repeat". Both have the rule
    // `expr.bit.4`, so only the message tells them apart.
    EXPECT_EQ(first("a & b ^ c").message, "`&` and `^` can't meet without parentheses");
    EXPECT_EQ(first("a << b << c").message, "`<<` can't repeat without parentheses");
    // The help offers only readings that can check: a comparison or a range
    // gives no int, so it never stands as a bit operator's side.
    for (auto [e, help] : std::vector<std::pair<std::string, std::string>>{
             {"x >> 16 == hi", "put parentheses around the left side: `(x >> y) == z`"},
             {"0 < a & b", "put parentheses around the right side: `x < (y & z)`"},
             {"a & b .. c", "put parentheses around the left side: `(x & y) .. z`"},
             {"a + b & c", "put parentheses around one side: `(x + y) & z` or `x + (y & z)`"},
             {"a & b ^ c", "put parentheses around one side: `(x & y) ^ z` or `x & (y ^ z)`"}})
        EXPECT_EQ(first(e).help, help) << e;
}

// Hostile nesting ends in one diagnostic, never a crash.
TEST(ParserExpressions, DepthGuards) {
    // The sizes lie far past the limits: 3000 or 5000 levels against 200, and 50000 operations
    // against 4000. Prefix words such as `not`, `ref` and `defer` nest without any bracket, so
    // they have rows of their own.
    const struct {
        std::string src;
        const char* message;
    } cases[] = {
        {"fn f()\n    x := " + std::string(3000, '(') + "1" + std::string(3000, ')') + "\n",
         "this expression is nested more than 200 levels deep"},
        {"fn f()\n    x := " + text::repeat("- ", 5000) + "1\n", "this expression is nested more than 200 levels deep"},
        {"fn f()\n    x := " + text::repeat("not ", 5000) + "a\n",
         "this expression is nested more than 200 levels deep"},
        {"fn f()\n    x := " + text::repeat("a + ", 50000) + "b\n", "this expression chains more than 4000 operations"},
        {"fn f()\n    x := a" + text::repeat(".b", 50000) + "\n", "this expression chains more than 4000 operations"},
        {"fn f(x " + text::repeat("List[", 3000) + "int" + std::string(3000, ']') + ")\n    return\n",
         "this type is nested more than 200 levels deep"},
        {"fn f(x " + text::repeat("ref ", 5000) + "int)\n    return\n", "this type is nested more than 200 levels deep"},
        {"fn f()\n    " + text::repeat("defer ", 5000) + "x\n", "this statement is nested more than 200 levels deep"},
    };
    for (const auto& c : cases) {
        auto p = parse(c.src);
        // Levels that are already open when the limit is hit must not add reports of their own.
        // The failure text cuts the source to 40 characters because some rows run to 200000.
        ASSERT_EQ(p.diags.size(), 1u) << c.src.substr(0, 40) << " " << diag_rules(p);
        EXPECT_EQ(p.diags[0].message, c.message);
        // The rows share one rule, so the message is what tells which limit was hit.
        EXPECT_EQ(p.diags[0].rule, "gram.syntax.1");
    }
    std::string deep = "fn f()\n";
    // Each pass puts a `while` one level further in, 399 in all. The `y()` at level 400 gives the
    // innermost one its body, so no missing block is reported in place of the depth.
    for (int d = 1; d < 400; d++) deep += text::repeat("    ", d) + "while x\n";
    deep += text::repeat("    ", 400) + "y()\n";
    auto p = parse(deep);
    ASSERT_EQ(p.diags.size(), 1u);
    EXPECT_EQ(p.diags[0].message, "this block is nested more than 200 levels deep");
    // Just under the limits the tree is built and written.
    p = parse("fn f()\n    x := " + text::repeat("a + ", 3990) + "b\n");
    EXPECT_EQ(diag_rules(p), "");
    // The sum nests 3990 `Binary` nodes, so 100000 characters come to about 25 for each level, a
    // floor that a tree cut short would miss.
    EXPECT_GT(p.prog.to_json().to_text().size(), 100000u);
}

}  // namespace

}  // namespace expressions_cases

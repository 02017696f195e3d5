// Operator templates, text joins, loop headers, declarations, joins,
// numbers as text and printf formats.
#include "fix/resolvers.hpp"
#include "resolve_support.hpp"

using fixcase::Case;
using fixcase::run_cases;

namespace {
// Template for a text join of three or more operands. For "x" + n + "y" the parts are x, {n} and
// y: a literal gives its bare text, another operand becomes a hole, and $c adds what follows the
// second operand.
const std::string CHAIN = "\"$lp$rp$c\"";
// The same for exactly two operands, without the rest of the chain.
const std::string JOIN = "\"$lp$rp\"";
}  // namespace

// The edit is on the operator, and $l and $r take the whole operand on either side, calls and
// indexes included. The rewrite stops at looser operators, so == v stays after the joined text. An
// operand in parentheses, an unknown placeholder and a lone $ at the template's end give none.
TEST(ResolveOperands, Templates) {
    // The needle for some format rows is "% n", since a bare % would first be found inside the
    // literal and put the edit there. $f fills a literal format that has a single %d or %s.
    run_cases("operands", {
        {{"    s := \"x\" + n + \"y\""}, "+", "    s := \"x{n}y\"", "+", CHAIN},
        {{"    ok := s + t + u == v"}, "+", "    ok := \"{s}{t}{u}\" == v", "+", CHAIN},
        {{"    print(\"n: \" + n)"}, "+", "    print(\"n: {n}\")", "+", JOIN},
        {{"    x := if c then \"a\" + n else \"b\""}, "+", "    x := if c then \"a{n}\" else \"b\"", "+", JOIN},
        {{"    zs := xs + ys"}, "+", "    zs := xs.concat(ys)", "+", "$l.concat($r)"},
        {{"    return a.b(1) + f(c)[0]"}, "+", "    return a.b(1).concat(f(c)[0])", "+", "$l.concat($r)"},
        {{"    g(x, a - b)"}, "-", "    g(x, a.code() - b.code())", "-", "$l.code() - $r.code()"},
        {{"    s := \"ab\" * 3"}, "*", "    s := \"ab\".repeat(3)", "*", "$l.repeat($r)"},
        {{"    if x in xs and ok"}, "in", "    if xs.contains(x) and ok", "in", "$r.contains($l)"},
        {{"    r := a / b"}, "/", "    r := a.to_float() / b", "/", "$l.to_float() / $r"},
        {{"    s := \"%d items\" % n"}, "% n", "    s := \"{n} items\"", "%", "$f"},
        {{"    s := \"name: %s\" % user.name"}, "% user", "    s := \"name: {user.name}\"", "%", "$f"},
        // Not a whole expression: more follows, or a name stands before it.
        {{"    y := a + b * c"}, "+", std::nullopt, "+", "$l.concat($r)"},
        {{"    y := x a + b"}, "+", std::nullopt, "+", "$l.concat($r)"},
        // The anchor must stand at the column.
        {{"    y := a - b"}, "-", std::nullopt, "+", "$l.concat($r)"},
        // The chain stops at "+=", which ends no text join.
        {{"    s + t += u"}, "+", std::nullopt, "+", CHAIN},
        {{"    s := \"a\" + f(\"\\n\") + \"c\""}, "+", std::nullopt, "+", CHAIN},
        {{"    s := \"a{x}\" + b + \"c\""}, "+", std::nullopt, "+", CHAIN},
        {{"    s := \"%d of %d\" % n"}, "% n", std::nullopt, "%", "$f"},
        {{"    s := \"%x\" % n"}, "% n", std::nullopt, "%", "$f"},
        {{"    s := a % n"}, "%", std::nullopt, "%", "$f"},
        {{"    y := a + b"}, "+", std::nullopt, "+", "$q"},
        {{"    y := a + b"}, "+", std::nullopt, "+", "$l$"},
        {{"    y := a + (b)"}, "+", std::nullopt, "+", "$l.concat($r)"},
    });
}

// A < bound gives a range without its end and <= one with it. Counting down swaps the bounds: k
// from 9 while k > -3 last runs with -2, so the range is -2..=9, reversed. A literal bound is
// worked out, while a name keeps its + 1. The step must be one, run towards the bound, and use the
// same plain name in all three parts.
TEST(ResolveCFor, Headers) {
    run_cases("c_for", {
        {{"    for (i := 0; i < n; i++)"}, "(", "    for i in 0..n"},
        {{"for (i = 0; i <= n; i += 1)  "}, "(", "for i in 0..=n  "},
        {{"for (k = 1; k < xs.len(); k = k + 1)"}, "(", "for k in 1..xs.len()"},
        // The brace and its closing line have edits of their own.
        {{"for (i := 0; i < n; i++) {"}, "(", "for i in 0..n {"},
        {{"for (i := 0; i < n; i++):"}, "(", std::nullopt},
        // A count down is the range's list reversed, from one past a `>` bound.
        {{"for (i := 0; i > n; i--)"}, "(", "for i in [i for i in n + 1..=0].reversed()"},
        {{"for (k = n; k >= 0; --k)"}, "(", "for k in [k for k in 0..=n].reversed()"},
        {{"for (k = 9; k > -3; k -= 1)"}, "(", "for k in [k for k in -2..=9].reversed()"},
        {{"for (k = 9; k > 0; k -= 2)"}, "(", std::nullopt},
        {{"for (i := 0; i < n; i--)"}, "(", std::nullopt},
        {{"for (i := n; i > 0; i++)"}, "(", std::nullopt},
        {{"for (i := 0; i < n)"}, "(", std::nullopt},
        {{"for (i := 0; j < n; i++)"}, "(", std::nullopt},
        {{"for (x.y := 0; x.y < n; x.y++)"}, "(", std::nullopt},
        {{"for (i := 0; i < ; i++)"}, "(", std::nullopt},
    });
}

// The declared type becomes the constructor call, so the kind of brackets on the right does not
// matter: {} for a List still gives List[int](). Trailing blanks are kept, a trailing comment
// gives none.
TEST(ResolveEmptyDecl, Declarations) {
    run_cases("empty_decl", {
        {{"    xs: List[int] = []"}, "xs", "    xs := List[int]()"},
        {{"    m: Map[str, int] = {}  "}, "m", "    m := Map[str, int]()  "},
        {{"seen: Set[str] = {}"}, "seen", "seen := Set[str]()"},
        {{"xs: List[int] = {}"}, "xs", "xs := List[int]()"},
        {{"xs: List[int] = [] # none yet"}, "xs", std::nullopt},
        {{"xs: int = 0"}, "xs", std::nullopt},
        {{"xs: List[int] = [1]"}, "xs", std::nullopt},
        {{"xs List[int] = []"}, "xs", std::nullopt},
        {{"a.b: List[int] = []"}, "a", std::nullopt},
    });
}

// Separator and list change places, so there must be exactly one argument. The comma in [a, b] is
// inside brackets and does not split it.
TEST(ResolveJoinSwap, Joins) {
    run_cases("join_swap", {
        {{"    s := \", \".join(xs)"}, "join", "    s := xs.join(\", \")"},
        {{"s := sep.join([a, b])"}, "join", "s := [a, b].join(sep)"},
        {{"s := sep.join(parts(x))"}, "join", "s := parts(x).join(sep)"},
        {{"s := sep.join(a, b)"}, "join", std::nullopt},
        {{"s := sep.join()"}, "join", std::nullopt},
        {{"s := join(xs)"}, "join", std::nullopt},
    });
}

// The receiver is read backwards from the dot and put whole into a hole, so f(x)[0] stays
// together. With no receiver, or just an operator before the dot, there is nothing to wrap.
TEST(ResolveIntText, Receivers) {
    run_cases("int_text", {
        {{"    s := n.pad_left(4)"}, "pad_left", "    s := \"{n}\".pad_left(4)"},
        {{"s := f(x).pad_left(4)"}, "pad_left", "s := \"{f(x)}\".pad_left(4)"},
        {{"s := xs[0].pad_left(4)"}, "pad_left", "s := \"{xs[0]}\".pad_left(4)"},
        {{"s := a.b.pad_left(4)"}, "pad_left", "s := \"{a.b}\".pad_left(4)"},
        {{"s := f(x)[0].pad_left(4)"}, "pad_left", "s := \"{f(x)[0]}\".pad_left(4)"},
        {{"s := pad_left(4)"}, "pad_left", std::nullopt},
        {{"s := +.pad_left(4)"}, "pad_left", std::nullopt},
    });
}

// The first argument is the format as source text with its quotes, the rest are the values in
// order. In the first row %d takes n, %.2f takes x as {x:.2}, and the closing \n is dropped. A
// plain %f gets six places, and a literal passed to %s is pasted in without a hole. Too many or
// too few values, a width, a lone % or a brace in the format give none.
TEST(PrintfText, Formats) {
    struct Row {
        std::vector<std::string> args;
        std::optional<std::string> want;
    } rows[] = {
        {{"\"%d items %.2f\\n\"", "n", "x"}, "\"{n} items {x:.2}\""},
        {{"\"100%%\""}, "\"100%\""},
        {{"\"%s and %i\"", "name", "k"}, "\"{name} and {k}\""},
        {{"\"%f\"", "x"}, "\"{x:.6}\""},
        {{"\"%s\"", "\"a\""}, "\"a\""},
        {{"\"%d\"", "n", "m"}, std::nullopt},
        {{"\"%d %d\"", "n"}, std::nullopt},
        {{"\"%5d\"", "n"}, std::nullopt},
        {{"\"%5.1f\"", "x"}, std::nullopt},
        {{"\"%x\"", "n"}, std::nullopt},
        {{"\"50%\""}, std::nullopt},
        {{"\"{x}\""}, std::nullopt},
        {{"\"%f\"", "g(\"a\")"}, std::nullopt},
        {{"n"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(zyl::fix::printf_text(r.args), r.want) << zyl::text::join(r.args, ", ");
}

// Here $% hands all the call's arguments to the format rewrite. Where that gives nothing, as with
// two values for one %d, the whole edit fails.
TEST(PrintfText, ThroughACallTemplate) {
    run_cases("call", {
        {{"    printf(\"%d items %.2f\\n\", n, x)"}, "printf", "    print(\"{n} items {x:.2}\")", "printf", "print($%)"},
        {{"    printf(\"%d\", n, x)"}, "printf", std::nullopt, "printf", "print($%)"},
    });
}

// A chain edit needs two positions, the first operator at column 9 and the second at 13, and
// run_cases always sets end equal to pos. The text between them, b, is repeated after and.
TEST(ResolveChain, MiddleOperandRepeated) {
    EXPECT_EQ(fixcase::settle({"ok := a < b < c"}, zyl::fix::chain_fix({1, 9}, {1, 13})), "ok := a < b and b < c");
}

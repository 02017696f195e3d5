// Methods to functions, literals and ranges, brackets and parentheses.
#include "resolve_support.hpp"

using fixcase::Case;
using fixcase::lines;
using fixcase::run_cases;

// The edit stands on the type name, its anchor is the method's name and its text is the type given
// to the new first parameter. That parameter is called x unless the method already uses x, then v.
// With x, v and value all in use, as in the fifth row, there is no rewrite.
TEST(ResolveMethod, Declaration) {
    // Fixes the type, anchor and text to T and name, so these rows differ only in source and
    // result. That is why a method called other, or a header without the dot, comes out as none.
    auto decl = [](std::vector<std::string> src, std::optional<std::string> want) {
        return Case{std::move(src), "T", std::move(want), "name", "T"};
    };
    run_cases("method_decl", {
        {{"fn str.shout(self) str", "    return self.upper() + \"!\""}, "str",
         lines({"fn shout(x str) str", "    return x.upper() + \"!\""}), "shout", "str"},
        {{"fn int.clamp_to(self, hi int) int", "    if self > hi then hi else self"}, "int",
         lines({"fn clamp_to(x int, hi int) int", "    if x > hi then hi else x"}), "clamp_to", "int"},
        {{"fn int.f(self) int"}, "int", "fn f(x int) int", "f", "int"},
        decl({"fn T.name(self) T", "    x := 1", "    return self"},
             lines({"fn name(v T) T", "    x := 1", "    return v"})),
        decl({"fn T.name(self) T", "    x := v", "    return value"}, std::nullopt),
        // Only code is renamed: not string text, comments or longer words.
        decl({"fn T.name(self)", "    print(\"self {self}\") # self", "    selfish(my_self, self)"},
             lines({"fn name(x T)", "    print(\"self {x}\") # self", "    selfish(my_self, x)"})),
        decl({"fn T.name(self)", "    print(\"{f(\"a\")}\")"}, std::nullopt),
        decl({"fn T.name(self)", "    c := 'a' + '\\n'", "    self"},
             lines({"fn name(x T)", "    c := 'a' + '\\n'", "    x"})),
        decl({"fn T.name(self)", "    c := '{'"}, std::nullopt),
        // Blank lines inside the body come along; those after it and the next
        // declaration stay as they are.
        decl({"fn T.name(self)", "    a := self", "", "    return a", "", "fn g(self)", "    self"},
             lines({"fn name(x T)", "    a := x", "", "    return a", "", "fn g(self)", "    self"})),
        decl({"fn T.name(mut self)"}, std::nullopt),
        decl({"fn T.other(self)"}, std::nullopt),
        decl({"fn T name(self)"}, std::nullopt),
    });
}

// Resolves directly instead of through run_cases, because the text after the edit would look the
// same whether or not the span had swallowed and rewritten the blank line after the body.
TEST(ResolveMethod, DeclarationEndsWithTheBody) {
    zyl::fix::Lines ls = zyl::fix::split_lines("fn T.f(self)\n    self\n\nfn g()\n");
    auto r = zyl::fix::resolve(zyl::fix::method_decl_fix({1, 4}, "f", "T"), ls);
    ASSERT_TRUE(r);
    // The edit was given at column 4, on the type name, and has moved back to take in the fn
    // keyword.
    EXPECT_EQ(r->pos, (zyl::ast::Pos{1, 1}));
    EXPECT_EQ(r->end, (zyl::ast::Pos{2, 9}));
}

// The edit stands on the method name, so the receiver must be found by reading backwards over a
// whole chain: for a.b(1).f(2) it is a.b(1), which becomes the first argument. Blanks just inside
// the parentheses go, and an empty argument list adds no comma. An open call, a blank before the
// parenthesis, no receiver or a name other than the anchor gives none.
TEST(ResolveMethod, Call) {
    run_cases("method_call", {
        {{"    y := s.shout()"}, "shout", "    y := shout(s)", "shout"},
        {{"    p.dist(q, 2)"}, "dist", "    dist(p, q, 2)", "dist"},
        {{"    y := a.b(1).f(2)"}, "f(", "    y := f(a.b(1), 2)", "f"},
        {{"    y := xs[0].f( k )"}, "f(", "    y := f(xs[0], k)", "f"},
        {{"    s.f(1,"}, "f(", std::nullopt, "f"},
        {{"    s.f (1)"}, "f", std::nullopt, "f"},
        {{"    f(s)"}, "f", std::nullopt, "f"},
        {{"    s.g()"}, "g", std::nullopt, "f"},
    });
}

// The text must be one plain character or one of the escapes \n, \t and \\. Empty text, two
// characters, a brace, either kind of quote and \r are refused.
TEST(ResolveLiteral, CharLiteral) {
    run_cases("char_literal", {
        {{"    c == \"x\""}, "\"", "    c == 'x'"},
        {{"f(\"\\n\")"}, "\"", "f('\\n')"},
        {{"f(\"\\\\\")"}, "\"", "f('\\\\')"},
        {{"f(\"\\t\", 1)"}, "\"", "f('\\t', 1)"},
        {{"f(\"\")"}, "\"", std::nullopt},
        {{"f(\"ab\")"}, "\"", std::nullopt},
        {{"f(\"{\")"}, "\"", std::nullopt},
        {{"f(\"'\")"}, "\"", std::nullopt},
        {{"f(\"\\\"\")"}, "\"", std::nullopt},
        {{"f(\"\\r\")"}, "\"", std::nullopt},
        {{"f(x)"}, "x", std::nullopt},
    });
}

// The list's variable is i, then k, then x, taking the first one not in use. The check reaches
// past the range itself: in the for row i is the outer loop's name, so k is chosen. The edit's
// text repeats the method name, and a reversing one adds .reversed() after the list. The range
// must be in parentheses, hold no quotes, and the call must take no arguments.
TEST(ResolveLiteral, RangeList) {
    run_cases("range_list", {
        {{"    ys := (0..n).to_list()"}, "to_list", "    ys := [i for i in 0..n]"},
        {{"ys := (a..i).to_list()"}, "to_list", "ys := [k for k in a..i]"},
        {{"ys := ( i..k+n ).to_list()"}, "to_list", "ys := [x for x in i..k+n]"},
        {{"ys := (i..k+n*x).to_list()"}, "to_list", std::nullopt},
        {{"    for i in (0..n).reversed()"}, "reversed", "    for i in [k for k in 0..n].reversed()", "reversed"},
        {{"ys := (0..n).rev()"}, "rev", "ys := [i for i in 0..n].reversed()", "rev"},
        {{"ys := f((0..n).reverse())"}, "reverse", "ys := f([i for i in 0..n].reversed())", "reverse"},
        {{"ys := 0..n.to_list()"}, "to_list", std::nullopt},
        {{"ys := (xs).to_list()"}, "to_list", std::nullopt},
        {{"ys := (0..n).to_list(1)"}, "to_list", std::nullopt},
        {{"ys := (0..\"ab\".len()).to_list()"}, "to_list", std::nullopt},
        {{"ys := (0..n).to_list()"}, "to_list", std::nullopt, "rev"},
    });
}

// Brackets come off only where the list is a call's argument and holds a single element, so return
// [n] stays. In [g(a, b)] the comma belongs to the inner call and does not count as a second
// element.
TEST(ResolveBrackets, UnbracketOne) {
    run_cases("unbracket_one", {
        {{"    t := total([n])"}, "[", "    t := total(n)"},
        {{"f([n], 2)"}, "[", "f(n, 2)"},
        {{"f([g(a, b)])"}, "[", "f(g(a, b))"},
        {{"    return [n]"}, "[", std::nullopt},
        {{"f([a, b])"}, "[", std::nullopt},
        {{"f([])"}, "[", std::nullopt},
        {{"f([i for i in xs])"}, "[", std::nullopt},
        {{"f([n"}, "[", std::nullopt},
        {{"f(n)"}, "n", std::nullopt},
    });
}

// The first two rows put the edit at column 1 and the third inside the parentheses, with the same
// kind of result, so the column need not be that of the parenthesis. Spacing between the names and
// before := is kept. At least two plain names and a := are needed.
TEST(ResolveBrackets, Unparen) {
    run_cases("unparen", {
        {{"(a, b) := pair()"}, "", "a, b := pair()"},
        {{"    (a,b)   := t"}, "", "    a,b   := t"},
        {{"    (a, b) := t"}, "a", "    a, b := t"},
        {{"(a) := x"}, "", std::nullopt},
        {{"(a.b, c) := t"}, "", std::nullopt},
        {{"(a, b) = t"}, "", std::nullopt},
        {{"(a, b := t"}, "", std::nullopt},
        {{"a, b := t"}, "", std::nullopt},
    });
}

// From else the scan goes back to the opening bracket and on to the closing one, then wraps all
// between. In the third row the bracket inside the quoted key must not end the scan. A character
// literal, an escape in quoted text, unbalanced brackets or a call in place of an index gives
// none.
TEST(ResolveBrackets, ParenIndex) {
    run_cases("paren_index", {
        {{"    y := xs[i else 0]"}, "else", "    y := xs[(i else 0)]"},
        {{"xs[f(i) else 0]"}, "else", "xs[(f(i) else 0)]"},
        {{"m[\"a]\" else \"\"]"}, "else", "m[(\"a]\" else \"\")]"},
        {{"xs[(a) else 0]"}, "else", "xs[((a) else 0)]"},
        {{"f(xs[i else 0])"}, "else", "f(xs[(i else 0)])"},
        {{"xs['a' else 0]"}, "else", std::nullopt},
        {{"m[\"\\t\" else 0]"}, "else", std::nullopt},
        {{"xs[f(i else 0]"}, "else", std::nullopt},
        {{"f(i else 0)"}, "else", std::nullopt},
        {{"xs[i else 0"}, "else", std::nullopt},
    });
}

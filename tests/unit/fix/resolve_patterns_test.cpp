// Float guards, multiple assignments, spreads.
#include "resolve_support.hpp"

using fixcase::Case;
using fixcase::lines;
using fixcase::run_cases;

// One edit, placed on the first float of the pattern, replaces all its floats with names and tests
// them in a guard. Pt(1.5, 2.0) becomes Pt(fv, fv2) with both tests joined by and, so the same arm
// with the edit on 2.0 gives none. Whole numbers stay in the pattern, and the minus in 1.5e-3 is
// part of the literal. If the body already uses fv, the names become fv_ and fv2_.
TEST(ResolveFloatGuard, Arms) {
    run_cases("float_guard", {
        {{"    Lit(1.5) => a"}, "1.5", "    Lit(fv) if fv == 1.5 => a"},
        // A float as the whole pattern has no rewrite that checks.
        {{"    1.5 => a"}, "1.5", std::nullopt},
        {{"    Pt(1.5, 2.0) => go()"}, "1.5", "    Pt(fv, fv2) if fv == 1.5 and fv2 == 2.0 => go()"},
        {{"    (1, 2.5) => a"}, "2.5", "    (1, fv) if fv == 2.5 => a"},
        {{"    (1.5    , x) => a"}, "1.5", "    (fv    , x) if fv == 1.5 => a"},
        {{"    Lit(1.5e-3) => a"}, "1.5", "    Lit(fv) if fv == 1.5e-3 => a"},
        {{"    Lit(1_000.5) => a"}, "1_", "    Lit(fv) if fv == 1_000.5 => a"},
        {{"    Lit(1.5) => fv(1)"}, "1.5", "    Lit(fv_) if fv_ == 1.5 => fv(1)"},
        {{"    Pt(1.5, 2.0) => fv + fv2"}, "1.5", "    Pt(fv_, fv2_) if fv_ == 1.5 and fv2_ == 2.0 => fv + fv2"},
        // Quoted text is passed over by every scan of the arm.
        {{"    Lit(1.5, \"2.5=>\") => a"}, "1.5", "    Lit(fv, \"2.5=>\") if fv == 1.5 => a"},
        {{"    -1.5 => a"}, "1.5", std::nullopt},
        {{"    - 1.5 => a"}, "1.5", std::nullopt},
        {{"    1.5 | 2.5 => a"}, "1.5", std::nullopt},
        {{"    1.5 if ready => a"}, "1.5", std::nullopt},
        {{"    if 1.5 => a"}, "1.5", std::nullopt},
        {{"    Pt(1.5, 2.0) => go()"}, "2.0", std::nullopt},
        {{"1.5 => a"}, "1.5", std::nullopt},
        {{"    1.5"}, "1.5", std::nullopt},
        {{"    x => a"}, "x", std::nullopt},
    });
}

// The body is made of the deeper lines under the arm, and a blank line does not end it. A use of
// fv there would otherwise be captured by the new pattern name, so the name gains an underscore.
TEST(ResolveFloatGuard, NameIsFreeInTheWholeBody) {
    run_cases("float_guard", {
        {{"    Lit(1.5) =>", "        fv + 1"}, "1.5", lines({"    Lit(fv_) if fv_ == 1.5 =>", "        fv + 1"})},
        {{"    Lit(1.5) =>", "", "        g(fv)"}, "1.5", lines({"    Lit(fv_) if fv_ == 1.5 =>", "", "        g(fv)"})},
        // The next arm is not part of this arm's body.
        {{"    Lit(1.5) =>", "        a", "    fv => b"}, "1.5", lines({"    Lit(fv) if fv == 1.5 =>", "        a", "    fv => b"})},
    });
}

// Both targets must index the same list and the values must be the same two elements crossed over;
// only then does xs[i], xs[j] = xs[j], xs[i] become xs.swap(i, j). Blanks after the statement
// survive, but a comment there, a range index or fields in place of elements give none.
TEST(ResolveTuple, Swap) {
    run_cases("tuple_swap", {
        {{"    xs[i], xs[j] = xs[j], xs[i]"}, "xs", "    xs.swap(i, j)"},
        {{"    g.cells[k - 1], g.cells[k] = g.cells[k], g.cells[k - 1]"}, "g", "    g.cells.swap(k - 1, k)"},
        {{"    xs[i], xs[j] = xs[j], xs[i]  "}, "xs", "    xs.swap(i, j)  "},
        {{"    xs[i], ys[j] = ys[j], xs[i]"}, "xs", std::nullopt},
        {{"    xs[i..j], xs[k] = xs[k], xs[i..j]"}, "xs", std::nullopt},
        {{"    p.x, p.y = p.y, p.x"}, "p", std::nullopt},
        {{"    xs[i], xs[j] = xs[i], xs[j]"}, "xs", std::nullopt},
        {{"    xs[i], xs[j] = xs[j], xs[i] # swap"}, "xs", std::nullopt},
        {{"    xs[i], xs[j] == xs[j], xs[i]"}, "xs", std::nullopt},
        // A quoted index is a map's key (no `swap`); a called one would run once, not twice.
        {{"    m[\"a\"], m[\"b\"] = m[\"b\"], m[\"a\"]"}, "m", std::nullopt},
        {{"    m['a'], m[k] = m[k], m['a']"}, "m", std::nullopt},
        {{"    xs[at(0)], xs[j] = xs[j], xs[at(0)]"}, "xs", std::nullopt},
        {{"    xs[(i + 1)], xs[i] = xs[i], xs[(i + 1)]"}, "xs", "    xs.swap((i + 1), i)"},
    });
}

// The line number, the last value in most rows, goes into the temporary's name. In a, b = b, a the
// second value is saved first, since a = b would overwrite it: tmp_12 takes a, a takes b, then b
// takes tmp_12. When the first value is a call both are saved, so that f() still runs before g().
// Unequal counts, a repeated target, an empty value, a hole in quoted text or an edit off the
// first target give none.
TEST(ResolveTuple, Temporary) {
    run_cases("tuple_temp", {
        {{"    a, b = b, a"}, "a", "    tmp_12 := a\n    a = b\n    b = tmp_12", {}, "", 12},
        {{"    a, b = b, a + b"}, "a", "    tmp_12 := a + b\n    a = b\n    b = tmp_12", {}, "", 12},
        {{"    x, y = f(), g()"}, "x",
         "    tmp_12_a := f()\n    tmp_12_b := g()\n    x = tmp_12_a\n    y = tmp_12_b", {}, "", 12},
        {{"    a, p.x = p.x, a"}, "a", "    tmp_12 := a\n    a = p.x\n    p.x = tmp_12", {}, "", 12},
        {{"  a, b = \"x, y\", c"}, "a", "  tmp_3 := c\n  a = \"x, y\"\n  b = tmp_3", {}, "", 3},
        {{"a, b = f(1, 2), c"}, "a", "tmp_1_a := f(1, 2)\ntmp_1_b := c\na = tmp_1_a\nb = tmp_1_b"},
        {{"    a, b == c, d"}, "a", std::nullopt},
        {{"    a, b = c"}, "a", std::nullopt},
        {{"    a, b = b, a # swap"}, "a", std::nullopt},
        {{"    a, b = \"{x}\", a"}, "a", std::nullopt},
        {{"    a, a = 1, 2"}, "a", std::nullopt},
        {{"    a, b = b, a"}, "b", std::nullopt},
        {{"    a, b = , a"}, "a", std::nullopt},
    });
}

TEST(ResolveTuple, TemporaryNameIsNewToTheFile) {
    // tmp_123 holds tmp_12: the test is by substring, not by word.
    std::vector<std::string> src(12, "");
    src[0] = "tmp_123 := 0";
    src[11] = "a, b = b, a";
    zyl::fix::Edit e{{12, 1}, {12, 1}, std::nullopt, "tuple_temp", ""};
    // Calls settle itself, because run_cases leaves the lines above the statement empty and could
    // not place the clashing name there.
    auto got = fixcase::settle(src, e);
    ASSERT_TRUE(got);
    EXPECT_TRUE(zyl::text::ends_with(*got, "\ntmp2_12 := a\na = b\nb = tmp2_12")) << *got;
}

// Neighbouring plain items are gathered into one bracketed list, and the pieces are chained with
// concat in their order: [1, 2, ...xs, 3] gives [1, 2], then xs, then [3]. A lone spread is just
// its operand, and a trailing comma is dropped. Only the innermost list around the spread changes.
// An operand with an operator, such as a + b, is refused, as concat would bind to b alone.
TEST(ResolveSpread, Lists) {
    run_cases("spread_list", {
        {{"    ys := [...xs, x]"}, "...", "    ys := xs.concat([x])"},
        {{"ys := [x, ...xs]"}, "...", "ys := [x].concat(xs)"},
        {{"ys := [...a, ...b]"}, "...", "ys := a.concat(b)"},
        {{"ys := [1, 2, ...xs, 3]"}, "...", "ys := [1, 2].concat(xs).concat([3])"},
        {{"ys := [...xs]"}, "...", "ys := xs"},
        {{"ys := [...xs, x,]"}, "...", "ys := xs.concat([x])"},
        {{"ys := [f(a, b), ...xs]"}, "...", "ys := [f(a, b)].concat(xs)"},
        {{"ys := [[0], [...xs, 1]]"}, "...", "ys := [[0], xs.concat([1])]"},
        {{"ys := [...f(x), ...a.b[1]]"}, "...", "ys := f(x).concat(a.b[1])"},
        {{"ys := [...xs, , x]"}, "...", std::nullopt},
        {{"ys := [...a + b]"}, "...", std::nullopt},
        {{"ys := [..., x]"}, "...", std::nullopt},
        {{"f(...xs)"}, "...", std::nullopt},
        {{"print(\"a\", [...xs])"}, "...", std::nullopt},
        {{"ys := [...xs] # all"}, "...", std::nullopt},
        {{"ys := [...xs, x"}, "...", std::nullopt},
    });
}

// The edit's text names the loop variable. The header then loops over w0, and mut w := w0 becomes
// the first body line, before any blank line, so the body can go on assigning to w without
// touching the element. If w0 is already used the resolver gives up instead of trying another
// name.
TEST(ResolveLoopCopy, Headers) {
    // Its eight blanks make it a body under a header indented by four, and the copy line takes the
    // same indent.
    const std::string body = "        w = w.trim()";
    run_cases("loop_copy", {
        {{"    for w in xs  # all", "", body}, "w in", "    for w0 in xs  # all\n        mut w := w0\n\n" + body, {}, "w", 2},
        // Tabs are mended first; a body must follow; `for mut` changes the element.
        {{"    for w in xs", "\t\tw = w.trim()"}, "w in", std::nullopt, {}, "w", 2},
        {{"    for w in xs", "    w = 1"}, "w in", std::nullopt, {}, "w", 2},
        {{"    for mut w in xs", body}, "w in", std::nullopt, {}, "w", 2},
        {{"    for (w, i) in xs", body}, "w,", std::nullopt, {}, "w", 2},
        // The copy's loop name is taken in the function.
        {{"    for w in xs", body, "        print(w0)"}, "w in", std::nullopt, {}, "w", 2},
    });
}

// A comparison with a tie-break turns into one sort key made of two parts. A > between elements i
// and j means descending order, written as a negated key, so ps[i].n > ps[j].n gives -x.n, while <
// gives the plain key.
TEST(ResolveGoSort, SeveralLines) {
    // Fills in the tie condition, the comparison used when the first keys differ and the one used
    // when they are equal. The first row writes its condition with j before i, which makes no
    // difference to the result.
    auto src = [](const std::string& cond, const std::string& first, const std::string& second) {
        return std::vector<std::string>{"    sort.Slice(ps, func(i, j int) bool {", "\t\tif " + cond + " {",
                                        "\t\t\treturn " + first, "\t\t}", "\t\treturn " + second, "\t})",
                                        "struct P", "    name str", "    n int"};
    };
    // The struct must come out unchanged after the sort. It is also what tells the two keys apart:
    // n is an int and can be negated, name is a str and cannot.
    const std::string tail = "\nstruct P\n    name str\n    n int";
    run_cases("go_sort", {
        {src("ps[j].n != ps[i].n", "ps[i].n > ps[j].n", "ps[i].name < ps[j].name"), "sort",
         "    ps.sort(by: |x| (-x.n, x.name))" + tail, {}, "lines"},
        {src("ps[i].name != ps[j].name", "ps[i].name < ps[j].name", "ps[i].n > ps[j].n"), "sort",
         "    ps.sort(by: |x| (x.name, -x.n))" + tail, {}, "lines"},
        // A text key is not negated; the tie must be the first key's; both sides the same key.
        {src("ps[i].name != ps[j].name", "ps[i].name > ps[j].name", "ps[i].n < ps[j].n"), "sort", std::nullopt, {}, "lines"},
        {src("ps[i].n != ps[j].n", "ps[i].name < ps[j].name", "ps[i].n < ps[j].n"), "sort", std::nullopt, {}, "lines"},
        {src("ps[i].n != ps[j].n", "ps[i].n < ps[j].name", "ps[i].n < ps[j].n"), "sort", std::nullopt, {}, "lines"},
        {src("ps[i].n == ps[j].n", "ps[i].n < ps[j].n", "ps[i].name < ps[j].name"), "sort", std::nullopt, {}, "lines"},
    });
}

// The block is laid out afresh: arms four blanks deeper than select, bodies eight, whatever tabs
// the source used. A receive into v becomes v := ch.recv(), a send becomes out.send(f(1)), default
// becomes after 0, and the closing brace goes. The brace printed in the first row is quoted text
// and must not be taken for the closing one.
TEST(ResolveGoSelect, Arms) {
    run_cases("go_select", {
        {{"    select {", "\tcase v := <-ch:", "\t\tprint(v)", "\tdefault:", "\t\tprint(\"}\")", "\t}"}, "{",
         "    select\n        v := ch.recv() =>\n            print(v)\n        after 0 =>\n            print(\"}\")"},
        {{"select {", "case out <- f(1):", "    print(1)", "}"}, "{", "select\n    out.send(f(1)) =>\n        print(1)"},
        // A tab before `select`, a comment, a receive binding nothing, no closing brace.
        {{"\tselect {", "\tdefault:", "\t\tprint(1)", "\t}"}, "{", std::nullopt},
        {{"select {", "default:", "    print(1)  # one", "}"}, "{", std::nullopt},
        {{"select {", "case <-ch:", "    print(1)", "}"}, "{", std::nullopt},
        {{"select {", "default:", "    print(1)"}, "{", std::nullopt},
    });
}

// The binding line disappears and its name is replaced by the indexed element, so acc.n += 1
// becomes m[k].n += 1. The key is then evaluated again at each use, which is why k + 1 and a later
// k = 2 are refused. Under if, the binding becomes a contains test and the else branch stays as it
// is. The edit's text says whether the receiver is a map or a list.
TEST(ResolveGetMut, BoundElement) {
    const std::string bind = "    acc := m.get_mut(k).unwrap()";
    run_cases("get_mut", {
        // Each use, in a hole too, is the element; a field of that name stays.
        {{bind, "    acc.n += 1", "    print(\"{acc.n} {x.acc}\")"}, "get_mut",
         "    m[k].n += 1\n    print(\"{m[k].n} {x.acc}\")", {}, "map"},
        {{"    mut a := self.xs.get_mut(0).expect(\"none\")", "    bump(mut a)"}, "get_mut", "    bump(mut self.xs[0])", {}, "list"},
        // Only the rest of the block: a line further out is another name's.
        {{"        acc := m.get_mut(k).unwrap()", "        acc.n = 1", "    print(acc)"}, "get_mut",
         "        m[k].n = 1\n    print(acc)", {}, "map"},
        {{"    if acc := m.get_mut(\"a\")", "        acc.n = 2", "    else", "        print(0)"}, "get_mut",
         "    if m.contains(\"a\")\n        m[\"a\"].n = 2\n    else\n        print(0)", {}, "map"},
        // A key that may name another element later, a label, another tail, a list under `if`.
        {{"    acc := m.get_mut(k + 1).unwrap()", "    acc.n = 1"}, "get_mut", std::nullopt, {}, "map"},
        {{bind, "    k = 2", "    acc.n = 1"}, "get_mut", std::nullopt, {}, "map"},
        {{bind, "    f(acc: 1)"}, "get_mut", std::nullopt, {}, "map"},
        {{"    acc := m.get_mut(k).unwrap_or(d)", "    acc.n = 1"}, "get_mut", std::nullopt, {}, "map"},
        {{"    if a := xs.get_mut(0)", "        a.n = 1"}, "get_mut", std::nullopt, {}, "list"},
    });
}

// Refusals: what the lowering reports, where, for constructs outside the
// native subset, and which problems reach the report.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace lower_test {
namespace {

// Each source is lowered by itself and its whole report is compared with the expected text, so a
// case fixes the position, the rule, the wording and the number of problems: one extra line in the
// report fails it. A change to a message in the lowering needs the same change here.
TEST(LowerProblems, Refusals) {
    struct Case {
        // Columns count from 1 within this text. In `    x := 0..3` the `0` is column 10, so 2:11
        // is the `..` itself. Calls differ by cause: `g(1, 2)` with a wrong count is placed at its
        // parenthesis, 4:6, but the unknown `h(1)` at its name, 2:5.
        const char* src;
        // One line for each problem, as file, line, column, rule and message, joined by a newline
        // with none at the end. The word `lowered` stands for a source that gives no problem, as
        // in the case with nine floats.
        const char* problems;
    };
    // A problem is reported once, where it starts: after `x := nope` the later `x + 1` and
    // `print(y)` add no line, and the call `g(1)` adds none to the refused parameter `x Thing`.
    // Independent problems in one body are both reported, as the two `print` lines show. A body
    // that ends without the declared result is placed at the function's name, 1:4, while a
    // `return` of the wrong type is placed at the `return`, 2:5.
    const Case cases[] = {
        {"fn f()\n"
         "    x := 0..3\n"
         "",
         "main.zyl:2:11 native.subset.1 not in the native subset yet: a range outside `for`"},
        {"fn g()\n"
         "    return\n"
         "fn f()\n"
         "    x := g()\n"
         "",
         "main.zyl:4:11 native.subset.1 this expression has no value"},
        {"fn f()\n"
         "    x := nope\n"
         "    y := x + 1\n"
         "    print(y)\n"
         "",
         "main.zyl:2:10 native.subset.1 `nope` isn't in the native subset yet (only locals, parameters and constants)"},
        {"fn g(a int)\n"
         "    return\n"
         "fn f()\n"
         "    g(1, 2)\n"
         "",
         "main.zyl:4:6 native.subset.1 not in the native subset yet: this call"},
        {"fn f()\n"
         "    h(1)\n"
         "",
         "main.zyl:2:5 native.subset.1 not in the native subset yet: calling `h`"},
        {"fn f()\n"
         "    for i in ..3\n"
         "        print(i)\n"
         "",
         "main.zyl:2:14 native.subset.1 a `for` over an open range isn't in the native subset"},
        {"fn f(n int)\n"
         "    for i in n\n"
         "        print(i)\n"
         "",
         "main.zyl:2:14 native.subset.1 a `for` over a `int` isn't in the native subset yet"},
        {"fn f() int\n"
         "    x := 1\n"
         "",
         "main.zyl:1:4 native.subset.1 `f` must end with its result"},
        {"fn f(c bool) int\n"
         "    print(1)\n"
         "",
         "main.zyl:1:4 native.subset.1 expected `int`, found `unit`"},
        {"fn f(mut x never)\n"
         "    return\n"
         "",
         "main.zyl:1:10 native.subset.1 `mut` parameter `x` of type `unit` isn't in the native subset yet"},
        {"fn f(a float, b float, c float, d float, e float, f float, g float, h float)\n"
         "    return\n"
         "fn g(a float, b float, c float, d float, e float, f float, g float, h float, i float)\n"
         "    return\n"
         "",
         // Floats past the eighth travel on the stack.
         "lowered"},
        {"@weird\n"
         "fn f()\n"
         "    return\n"
         "",
         "main.zyl:1:2 native.subset.1 attribute `@weird` isn't in the native subset yet"},
        // Type arguments: a count that doesn't fit, and one nothing tells.
        {"struct P[T]\n"
         "    x T\n"
         "fn main()\n"
         "    p := P[int, str](x: 1)\n"
         "",
         "main.zyl:4:10 native.subset.1 expected 1 type arguments, found 2"},
        {"fn g[T]() int\n"
         "    return 1\n"
         "fn main()\n"
         "    print(g())\n"
         "",
         "main.zyl:4:11 native.subset.1 can't tell `T` of `g` here: give it, as in `g[T](...)`"},
        {"fn f() int\n"
         "    return \"s\"\n"
         "",
         "main.zyl:2:5 native.subset.1 expected `int`, found `str`"},
        {"fn g() int\n"
         "    return 1\n"
         "fn f()\n"
         "    g() = 2\n"
         "",
         "main.zyl:4:9 native.subset.1 this assignment target isn't in the native subset yet"},
        {"fn f(s str)\n"
         "    s[0] = 1\n"
         "",
         "main.zyl:2:7 native.subset.1 indexing a `str` isn't in the native subset yet"},
        {"fn f()\n"
         "    x := 1\n"
         "    print(1, 2)\n"
         "    print(none)\n"
         "",
         "main.zyl:3:10 native.subset.1 not in the native subset yet: this `print`\n"
         "main.zyl:4:10 native.subset.1 not in the native subset yet: printing a `none`"},
        {"fn f()\n"
         "    x := load64(0)\n"
         "",
         "main.zyl:2:10 native.subset.1 not in the native subset yet: calling `load64`"},
        {"fn f(x int) int\n"
         "    x.frob()\n"
         "",
         "main.zyl:2:7 native.subset.1 not in the native subset yet: `.frob()` on `int`"},
        {"fn g(x Thing)\n"
         "    return\n"
         "fn f()\n"
         "    g(1)\n"
         "",
         "main.zyl:1:6 native.subset.1 parameter `x`: its type isn't in the native subset yet"},

    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows each case that differs,
    // with its source.
    for (const Case& c : cases)
        EXPECT_EQ(problems_of(c.src), c.problems) << c.src;
}

}  // namespace
}  // namespace lower_test

// Strings: how interpolation builds its text, which entries str and char
// methods call, and the texts of the trap sites they hand to the runtime.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "mir/lower/core/ctx.hpp"

namespace lower_test {
namespace {

// The callees of main's calls, in order, without their arguments.
std::string calls_in(const std::string& body) {
    std::string mir = main_of("fn main()\n" + body);
    std::vector<std::string> out;
    for (const auto& line : text::lines(mir)) {
        size_t at = line.find("call ");
        if (at == std::string::npos) continue;
        size_t open = line.find('(', at);
        out.push_back(line.substr(at + 5, open - at - 5));
    }
    return text::join(out, " ");
}

struct CallCase {
    const char* body;
    const char* calls;
};

void expect_calls(const std::vector<CallCase>& cases) {
    for (const CallCase& c : cases)
        EXPECT_EQ(calls_in(c.body), c.calls) << c.body;
}

TEST(LowerStr, InterpolationPiecesChooseTheBuilderOrJoins) {
    expect_calls({
        // One str hole is the value itself.
        {"    s := \"x\"\n    t := \"{s}\"\n    print(t)\n", "rt.out_str rt.out_nl"},
        // An int alone is its digits in a string of its own; beside other
        // pieces an int, char or bool goes straight into the builder.
        {"    n := 4\n    t := \"{n}\"\n    print(t)\n", "rt.int_text rt.out_str rt.out_nl"},
        {"    n := 4\n    t := \"a{n}\"\n    print(t)\n", "rt.sb_begin rt.sb_str rt.put_int rt.sb_text rt.out_str rt.out_nl"},
        // A text and one char, either way round, is one string of its size;
        // a third piece takes the builder again.
        {"    t := \"a{'c'}\"\n    print(t)\n", "rt.str_cat_char rt.out_str rt.out_nl"},
        {"    s := \"a\"\n    t := \"{'c'}{s}\"\n    print(t)\n", "rt.char_cat_str rt.out_str rt.out_nl"},
        {"    t := \"a{'c'}b\"\n    print(t)\n", "rt.sb_begin rt.sb_str rt.sb_add_char rt.sb_str rt.sb_text rt.out_str rt.out_nl"},
        // A float's text is a piece of its own: no builder, no join.
        {"    f := 1.5\n    t := \"{f}\"\n    print(t)\n", "rt.fmt_float rt.out_str rt.out_nl"},
        // Adjacent string holes: one join, the empty text between adds nothing.
        {"    a := \"a\"\n    t := \"{a}{a}\"\n    print(t)\n", "rt.str_cat rt.out_str rt.out_nl"},
        // Six pieces in one join; seven chain a second; twelve take three.
        {"    a := \"a\"\n    t := \"{a}{a}{a}{a}{a}{a}\"\n    print(t)\n", "rt.str_cat6 rt.out_str rt.out_nl"},
        {"    a := \"a\"\n    t := \"{a}{a}{a}{a}{a}{a}{a}\"\n    print(t)\n", "rt.str_cat6 rt.str_cat rt.out_str rt.out_nl"},
        {"    a := \"a\"\n    t := \"{a}{a}{a}{a}{a}{a}{a}{a}{a}{a}{a}{a}\"\n    print(t)\n",
         "rt.str_cat6 rt.str_cat6 rt.str_cat rt.out_str rt.out_nl"},
        // A formatted int is text: no builder.
        {"    n := 4\n    t := \"{n:08}\"\n    print(t)\n", "rt.int_zero_text rt.out_str rt.out_nl"},
        // A float with a precision alone prints without a text.
        {"    f := 1.5\n    print(\"{f:.2}\")\n", "rt.out_float_fixed rt.out_nl"},
        {"    f := 1.5\n    print(\"{f:>8.2}\")\n", "rt.fmt_float_fixed rt.fmt_pad rt.out_str rt.out_nl"},
        {"    n := 4\n    print(\"{n:+,}\")\n", "rt.int_text rt.fmt_group rt.fmt_plus rt.out_str rt.out_nl"},
        {"    f := 1.5\n    print(\"{f:e}\")\n", "rt.fmt_exp rt.out_str rt.out_nl"},
        // eprint switches the output buffer around the whole line.
        {"    n := 4\n    io.eprint(\"n = {n}\")\n", "rt.err_begin rt.out_str rt.out_int rt.out_nl rt.err_end"},
    });
}

TEST(LowerStr, MethodsCallTheirEntries) {
    expect_calls({
        {"    s := \"abc\"\n    print(s.len())\n", "rt.str_len rt.out_int rt.out_nl"},
        {"    s := \"abc\"\n    print(s.to_str())\n", "rt.out_str rt.out_nl"},
        // A char argument becomes a one-character string first.
        {"    s := \"abc\"\n    print(s.contains('b'))\n", "rt.str_char rt.str_contains rt.out_bool rt.out_nl"},
        // slice with one argument ends at the character count.
        {"    s := \"abc\"\n    print(s.slice(1))\n", "rt.str_len rt.str_slice rt.out_str rt.out_nl"},
        {"    s := \"abc\"\n    print(s.is_empty())\n", "rt.str_byte_len rt.out_bool rt.out_nl"},
        {"    s := \"abc\"\n    print(s + s)\n", "rt.str_cat rt.out_str rt.out_nl"},
        {"    s := \"abc\"\n    print(s < s)\n", "rt.str_cmp rt.out_bool rt.out_nl"},
        {"    print('a'.is_alpha())\n", "rt.char_is_alpha rt.out_bool rt.out_nl"},
        {"    print('a'.to_upper())\n", "rt.char_upper rt.out_char rt.out_nl"},
        // code is the same word retyped.
        {"    print('A'.code())\n", "rt.out_int rt.out_nl"},
    });
}

TEST(LowerStr, TrapTextsNameTheCallSite) {
    // The head names the file, the method's position and the rule; the tail
    // holds the line, a caret under the column (tabs kept) and the frame.
    auto r = lower({source("fn cut(s str) str\n    s.slice(1, 2)\n"
                           "fn main()\n    print(cut(\"abc\"))\n")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    bool head = false, tail = false;
    for (const auto& s : r->strs) {
        head = head || s == "main.zyl:2:7: trap[type.str.13]: ";
        tail = tail || s == "  2 |     s.slice(1, 2)\n    |       ^\n  at 2:7 in cut(..)\n";
    }
    EXPECT_TRUE(head);
    EXPECT_TRUE(tail);
}

TEST(LowerStr, ArgumentsOfTheWrongTypeAreNamed) {
    EXPECT_EQ(problems_of("fn main()\n    s := \"a\"\n    print(s.slice(\"x\"))\n"),
              "main.zyl:3:13 native.subset.1 `.slice()` needs an `int`, found `str`");
    EXPECT_EQ(problems_of("fn main()\n    s := \"a\"\n    print(s.split(1))\n"),
              "main.zyl:3:13 native.subset.1 `.split()` needs a `str` or `char`, found `int`");
    EXPECT_EQ(problems_of("fn main()\n    print('a'.to_digit(\"x\"))\n"),
              "main.zyl:2:15 native.subset.1 `.to_digit()` needs an `int`, found `str`");
}

}  // namespace
}  // namespace lower_test

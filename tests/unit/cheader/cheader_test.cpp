// The C header reader: tokens, types, constant expressions, the module text
// of a worked header, and header names and lookup.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "cheader/cheader.hpp"
#include "cheader/module_name.hpp"
#include "temp_dir.hpp"

using namespace zyl;
using namespace zyl::cheader;

namespace {

// Puts single spaces between the tokens, so a mismatch prints the whole list as one readable
// string; an empty list gives "".
std::string joined(const Toks& t) {
    std::string out;
    for (const std::string& s : t) out += (out.empty() ? "" : " ") + s;
    return out;
}

}  // namespace

// A `#` that comes first on its line starts a directive, and only a define without parameters
// leaves tokens, closed by `#end` so its body has a clear end. A parenthesis touching the name
// makes a macro with parameters, which is dropped, while `F (x)` keeps `( x )` as the body.
// Conditionals aren't evaluated: the lines between `#ifdef` and `#endif` are read as they stand.
// In `0x1E+5` the E is a hex digit, so the plus stays a separate token even inside a define.
TEST(CHeaderTokens, DirectivesCommentsAndLiterals) {
    struct Case {
        const char* text;
        const char* tokens;
    } cases[] = {
        {"#define A 1", "#define A 1 #end"},
        {"  #  define A 1  ", "#define A 1 #end"},
        {"#define F(x) x", ""},
        {"#define F (x)", "#define F ( x ) #end"},
        {"#define EMPTY\nint x;", "#define EMPTY #end int x ;"},
        {"#define A 1 + \\\n 2\nx", "#define A 1 + 2 #end x"},
        {"#define A 1 /* one\n two */ + 2\nx", "#define A 1 + 2 #end x"},
        {"#include <stdio.h>\n#ifdef X\nint a;\n#endif\n", "int a ;"},
        {"extern \"C\" {", "extern {"},
        {"x = 1; # define B 2", "x = 1 ; # define B 2"},
        {"/* c */ #define A 1", "# define A 1"},
        {"1.5f 0x1Fu 1e+5", "1.5f 0x1Fu 1e + 5"},
        {"#define E 1e+5 0x1E+5", "#define E 1e+5 0x1E + 5 #end"},
        {"#define S \"a\\\"b\\\\\"", "#define S \"a\\\"b\\\\\" #end"},
        {"'x' \"never ends", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(joined(tokens(c.text)), c.tokens) << c.text;
    // The index returned is the one just past the matching close: the group opens at 1 and closes
    // at 6, so 7. Starting at 0, on the name before the group, gives the same, and a group that
    // never closes ends at the list's size.
    Toks g = {"f", "(", "a", "[", "1", "]", ")", ";"};
    EXPECT_EQ(after_group(g, 1), 7u);
    EXPECT_EQ(after_group(g, 0), 7u);
    EXPECT_EQ(after_group({"(", "a"}, 0), 2u);
    // An attribute goes together with its whole parenthesised group, nested parentheses included.
    EXPECT_EQ(joined(clean({"static", "inline", "int", "__attribute__", "(", "(", "x", ")", ")", "f"})), "int f");
}

TEST(CHeaderTypes, ScalarsAliasesPointersAndParameters) {
    Aliases a = scalar_name(false), w = scalar_name(true);
    // The brackets keep two answers apart: `void` is a type with empty text and shows as `[]`,
    // while text that is no type shows as `none`.
    auto type = [&](const std::string& text, bool windows = false) {
        auto t = parse_type(clean(tokens(text)), windows ? w : a, windows);
        return t ? "[" + *t + "]" : std::string("none");
    };
    // The two columns differ where C's sizes do: `long` has 64 bits on Unix and 32 on Windows, and
    // `wchar_t` and `off_t` change too. A struct or `FILE` has a type only behind a pointer, as
    // `*u8`; an enum is an `i32` by value. Plain `char` is `i8`, yet `char *` is `*u8`.
    struct Case {
        const char* c;
        const char* unix_type;
        const char* windows_type;
    } cases[] = {
        {"unsigned long", "[u64]", "[u32]"}, {"long long", "[i64]", "[i64]"},   {"unsigned", "[u32]", "[u32]"},
        {"short int", "[i16]", "[i16]"},     {"signed char", "[i8]", "[i8]"},   {"char", "[i8]", "[i8]"},
        {"const char *", "[*u8]", "[*u8]"},  {"long double", "none", "none"},   {"long long long", "none", "none"},
        {"double", "[float]", "[float]"},    {"float", "[f32]", "[f32]"},       {"void", "[]", "[]"},
        {"void **", "[**u8]", "[**u8]"},     {"const void *", "[*u8]", "[*u8]"}, {"struct timeval *", "[*u8]", "[*u8]"},
        {"struct timeval", "none", "none"},  {"enum color", "[i32]", "[i32]"},  {"enum color *", "[*i32]", "[*i32]"},
        {"FILE *", "[*u8]", "[*u8]"},        {"FILE", "none", "none"},          {"size_t", "[u64]", "[u64]"},
        {"wchar_t", "[i32]", "[u16]"},       {"int __x", "[i32]", "[i32]"},     {"long mytype", "none", "none"},
        {"_Bool", "[bool]", "[bool]"},       {"off_t", "[i64]", "[i32]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(type(c.c), c.unix_type) << c.c;
        EXPECT_EQ(type(c.c, true), c.windows_type) << c.c << " on Windows";
    }
    auto param = [&](const std::string& text) {
        auto t = param_type(clean(tokens(text)), a, false);
        return t ? *t : std::string("none");
    };
    // Function pointers become `*u8`, named or not, and an array becomes a pointer to its element
    // as in C. So `char buf[16]` gives `*i8`, from the element type, where `char *buf` gives
    // `*u8`.
    struct Param {
        const char* c;
        const char* type;
    } params[] = {{"int x", "i32"},         {"const char *fmt", "*u8"}, {"void (*cb)(int)", "*u8"},
                  {"int (*)(void)", "*u8"}, {"int a[10]", "*i32"},      {"char buf[16]", "*i8"},
                  {"char *buf", "*u8"},     {"void", "none"},           {"struct s v", "none"}};
    for (const Param& p : params) EXPECT_EQ(param(p.c), p.type) << p.c;
    // Only commas outside parentheses split, so the one inside `(int, int)` doesn't count. An
    // empty list still yields one part, so a count of one doesn't prove there is a parameter.
    EXPECT_EQ(split_params(tokens("int a, char * b")).size(), 2u);
    EXPECT_EQ(split_params(tokens("int (*f)(int, int)")).size(), 1u);
    EXPECT_EQ(split_params({}).size(), 1u);
}

TEST(CHeaderConstants, ExpressionsAndLiterals) {
    // No names are known here, so an expression that uses one has no value to look up.
    Ints none;
    // Read as a define body, as the translator reads one.
    auto ev = [&](const std::string& text) {
        Toks body = tokens("#define X " + text);
        // The tokens are `#define`, `X`, the body and `#end`; this cuts off the first two and the
        // last.
        body = Toks(body.begin() + 2, body.end() - 1);
        auto v = eval_int(body, none);
        return v ? std::to_string(*v) : std::string("none");
    };
    // The rows around the limits matter most. A shift by 60 works and one by 61 doesn't, and `1 <<
    // 59 + 2` is such a shift because `+` binds tighter. The literal limits fit a cap of 10^17 on
    // the digits before the last: 10^17 * 10 + 9 is the largest decimal taken, and 10^17 * 16 + 15
    // the largest hex one. Octal `010` is 8, so `08` has a bad digit.
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"10 - 4 - 3", "3"},
        {"1 << 4 | 1", "17"},
        {"0xFF & ~0x0F", "240"},
        {"-5 / 2", "none"},
        {"7 % 0", "none"},
        {"1 < 2", "none"},
        {"A && B", "none"},
        {"X ? 1 : 2", "none"},
        {"sizeof(int)", "none"},
        {"(int)5", "none"},
        {"1 << 60", "1152921504606846976"},
        {"2 << 60", "2305843009213693952"},
        {"4 << 60", "none"},
        {"1 << 61", "none"},
        {"1 << 59 + 2", "none"},
        {"0x7FFFFFFF * 2", "4294967294"},
        {"0x80000001 * 2", "none"},
        {"'A'", "65"},
        {"1000000000000000009", "1000000000000000009"},
        {"1000000000000000010", "none"},
        {"0x16345785D8A0000F", "1600000000000000015"},
        {"0x16345785D8A00010", "none"},
        {"0x2000000000000000", "none"},
        {"0xFFFFFFFFFFFFFFFF", "none"},
        {"010", "8"},
        {"0b101", "5"},
        {"08", "none"},
        {"0x", "none"},
        {"0b", "none"},
        {"0u", "0"},
        {"10ULL", "10"},
    };
    for (const Case& c : cases) EXPECT_EQ(ev(c.expr), c.value) << c.expr;
    // Deep nesting is no constant, and never exhausts the stack.
    std::string deep(100000, '(');
    deep += "1" + std::string(100000, ')');
    EXPECT_EQ(ev(deep), "none");
    // An even number of minus signs would cancel out to 1, so `none` here comes from the depth and
    // not from the arithmetic.
    std::string unary(100000, '-');
    EXPECT_EQ(ev(unary + "1"), "none");
    // Simple escapes have a value, hex escapes don't.
    EXPECT_EQ(char_value("'\\n'"), 10);
    EXPECT_EQ(char_value("'\\x41'"), std::nullopt);
    // The outer quotes go, the escapes stay as spelled, and a bare `{` gains a backslash. A string
    // with `\r` is refused whole.
    EXPECT_EQ(c_string("\"a\\tb{c\\\"\""), "a\\tb\\{c\\\"");
    EXPECT_EQ(c_string("\"a\\rb\""), std::nullopt);
    // The suffix is cut off, but digits must follow the point and an exponent is refused.
    EXPECT_EQ(float_text("1.5f"), "1.5");
    EXPECT_EQ(float_text("2.0L"), "2.0");
    EXPECT_EQ(float_text("1."), std::nullopt);
    EXPECT_EQ(float_text("1e3"), std::nullopt);
    // One pair around the whole body is removed; a doubled pair is left untouched.
    EXPECT_EQ(joined(unparen(tokens("(-1)"))), "- 1");
    EXPECT_EQ(joined(unparen(tokens("((x))"))), "( ( x ) )");
}

TEST(CHeaderModule, TheWorkedHeader) {
    // Several declarations are here to be left out: `TWICE` takes parameters, `widget_precise`
    // returns `long double`, and `widget_stats` returns a struct by value. `DEMO_H` has an empty
    // body and gives no line either. The functions sit inside `extern "C" {`, which is read
    // although `__cplusplus` isn't defined, so the reader must look within those braces.
    const char* header = R"(#ifndef DEMO_H
#define DEMO_H
#include <stddef.h>
#define VERSION "1.2"
#define MAX_LEN (256)
#define MASK (1u << 4 | 1)
#define PI 3.14159f
#define NEG -2
#define ALIAS MAX_LEN
#define TWICE(x) ((x) * 2)
typedef struct widget widget;
typedef int (*callback)(void *data, int code);
typedef enum { RED, GREEN = 5, BLUE } color;
#ifdef __cplusplus
extern "C" {
#endif
widget *widget_new(const char *name, size_t len);
void widget_free(widget *w);
int widget_run(widget *w, callback cb, color c);
double widget_scale(double f, float g);
int widget_log(const char *fmt, ...);
long double widget_precise(void);
struct stats widget_stats(widget *w);
#ifdef __cplusplus
}
#endif
#endif
)";
    // Comparing the complete text also fixes the order of the lines. `MASK` is 1 << 4 | 1 = 17,
    // `ALIAS` takes the value of `MAX_LEN`, and `BLUE` counts on from `GREEN` to 6.
    EXPECT_EQ(module_text(header, false),
              "pub VERSION := \"1.2\"\n"
              "pub MAX_LEN := 256\n"
              "pub MASK := 17\n"
              "pub PI := 3.14159\n"
              "pub NEG := -2\n"
              "pub ALIAS := 256\n"
              "pub RED := 0\n"
              "pub GREEN := 5\n"
              "pub BLUE := 6\n"
              "pub extern c fn widget_new(a0 *u8, a1 u64) *u8\n"
              "pub extern c fn widget_free(a0 *u8)\n"
              "pub extern c fn widget_run(a0 *u8, a1 *u8, a2 i32) i32\n"
              "pub extern c fn widget_scale(a0 float, a1 f32) float\n"
              "pub extern c fn widget_log(a0 *u8, ...) i32\n");
    // The first definition of a name wins. After `C = NOPE` the count is unknown, so `D` is lost
    // as well, until `E = 10` starts it again. Integer and float parameters are counted apart:
    // seven integers or nine doubles drop the function, but seven doubles with six integers pass,
    // though that makes thirteen.
    struct Case {
        const char* header;
        const char* text;
        bool windows;
    } cases[] = {
        {"#define A 1\n#define A 2\nint A(void);", "pub A := 1\n", false},
        {"int select(int x);\nint match(void);\n#define none 1\n#define __x 2\n", "", false},
        {"enum { A = 1 << 2, B, C = NOPE, D, E = 10, F };", "pub A := 4\npub B := 5\npub E := 10\npub F := 11\n", false},
        {"int f(int a, int b, int c, int d, int e, int f, int g);", "", false},
        {"double f(double, double, double, double, double, double, double, double, double);", "", false},
        {"int f(double, double, double, double, double, double, double, int, int, int, int, int, int);",
         "pub extern c fn f(a0 float, a1 float, a2 float, a3 float, a4 float, a5 float, a6 float, a7 i32, a8 i32, "
         "a9 i32, a10 i32, a11 i32, a12 i32) i32\n",
         false},
        {"int f();\nint g(void);\nint printf(...);", "pub extern c fn f() i32\npub extern c fn g() i32\n", false},
        {"static inline int twice(int x) { return 2 * x; }", "pub extern c fn twice(a0 i32) i32\n", false},
        {"extern int counter;\nstruct point { int x; int y; };", "", false},
        {"long f(unsigned long n);", "pub extern c fn f(a0 u32) i32\n", true},
        {"long f(unsigned long n);", "pub extern c fn f(a0 u64) i64\n", false},
        {"/* only a comment */\n#include <x.h>\n", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(module_text(c.header, c.windows), c.text) << c.header;
}

TEST(CHeaderNames, EscapeLookupAndSearch) {
    // Letters and digits stay, and other characters become `_` and two hex digits of the code
    // point: `.` is `_2e`. The underscore itself is `_5f`, which keeps the escapes unambiguous.
    // Larger code points are written `_u4e2d_`, with an underscore to close them.
    struct Case {
        const char* header;
        const char* module;
    } cases[] = {{"stdio.h", "__c_stdio_2eh"},       {"sys/types.h", "__c_sys_2ftypes_2eh"}, {"my_lib.h", "__c_my_5flib_2eh"},
                 {"a\tb", "__c_a_09b"},              {"\xc3\xa9.h", "__c__e9_2eh"},          {"\xe4\xb8\xad", "__c__u4e2d_"}};
    for (const Case& c : cases) {
        EXPECT_EQ(module_name(c.header), c.module) << c.header;
        // The name must lead back to the exact header, since the lookup starts from the module
        // name in a `use`.
        EXPECT_EQ(header_of(c.module), c.header) << c.module;
    }
    // Decoding takes more than encoding writes: `_u41_` is read as `A`, and a surrogate such as
    // `d800` is no character and vanishes.
    EXPECT_EQ(header_of("__c_a_u41_b"), "aAb");
    EXPECT_EQ(header_of("__c_a_ud800_b"), "ab");
    EXPECT_TRUE(is_use({"__c_stdio_2eh"}));
    EXPECT_FALSE(is_use({"__c_stdio_2eh", "x"}));
    EXPECT_FALSE(is_use({"std"}));
    EXPECT_EQ(dir_of("src/app/main.zyl"), "src/app");
    EXPECT_EQ(dir_of("main.zyl"), ".");
    EXPECT_EQ(dir_of("/main.zyl"), "");

    // A header beside the file wins over the system's; a missing one is none.
    std::string dir = zyl::test_support::make_temp_dir("zyl-ch");
    // With an empty `dir` the paths below would start at the file system's root, so the test stops
    // here.
    ASSERT_NE(dir, "");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(dir + "/stdio.h") << "#define MINE 7\n";
    EXPECT_EQ(module_for("stdio.h", dir), "pub MINE := 7\n");
    EXPECT_EQ(module_for(dir + "/stdio.h", "/nowhere"), "pub MINE := 7\n");
    EXPECT_EQ(module_for("no_such_header_here.h", dir), std::nullopt);
    mkdir((dir + "/sub.h").c_str(), 0700);
    EXPECT_EQ(module_for("sub.h", dir), std::nullopt) << "a directory is no header text";
    // `rmdir` removes only empty directories, so the contents go first.
    unlink((dir + "/stdio.h").c_str());
    rmdir((dir + "/sub.h").c_str());
    rmdir(dir.c_str());
}

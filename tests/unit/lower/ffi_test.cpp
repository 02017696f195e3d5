// Calls into C and C callbacks: which path a declaration takes, the numbered
// bindings, the signature codes of the struct path, how values from C are
// normalised, and the refusals a checked program can still reach.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.hpp"

namespace lower_test {
namespace {

const char* FFI_RT =
    "fn out_str(s str)\n    return\n"
    "fn out_int(n int)\n    return\n"
    "fn out_nl()\n    return\n"
    "fn obj_new(size int, kind int) int\n    size\n"
    "fn ffi_addr(k int, lib str, has_lib bool, name str) int\n    k + 1\n"
    "fn ffi_status() int\n    1\n"
    "fn ffi_load_msg(st int, lib str, has_lib bool, name str) str\n    name\n"
    "fn ffi_cs(addr int, code str, block int) int\n    addr\n"
    "fn ffi_f32_arg(x float) float\n    x\n"
    "fn ffi_f32_res(x float) float\n    x\n"
    "fn ffi_cb_ok() bool\n    true\n"
    "fn ffi_cb_msg() str\n    \"no\"\n"
    "fn ffi_cb_fail_msg() str\n    \"failed\"\n"
    "fn failed() bool\n    false\n"
    "fn ffi_strlen(p int) int\n    p\n";

std::string fn_text(const mir::Module& m, const std::string& name) {
    for (const auto& f : m.funcs)
        if (f.name == name) return mir::func_text(f);
    return "";
}

size_t count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

mir::Module lowered(const std::string& src) {
    auto r = lower({source(src)}, FFI_RT);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : problems(r.error()));
    return r.ok() ? *r : mir::Module{};
}

TEST(LowerFfi, PathOfEachDeclaration) {
    // A KNOWN_C signature calls its runtime entry; the same name with another
    // result type binds dynamically; a declaration with a struct goes through
    // the signature code.
    auto m = lowered(
        "struct P\n    x int\n    y float\n"
        "extern c fn strlen(s *u8) int\n"
        "extern c fn strlen2(s *u8) u64\n"
        "extern c fn take(p P, f float) i32\n"
        "fn main()\n    print(0)\n");
    std::string known = fn_text(m, "strlen");
    EXPECT_NE(known.find("rt.ffi_strlen"), std::string::npos) << known;
    EXPECT_EQ(known.find("rt.ffi_addr"), std::string::npos) << known;
    std::string dyn = fn_text(m, "strlen2");
    EXPECT_NE(dyn.find("rt.ffi_addr"), std::string::npos) << dyn;
    EXPECT_NE(dyn.find("icall"), std::string::npos) << dyn;
    EXPECT_EQ(count(dyn, "trap"), 2u) << dyn;
    std::string cs = fn_text(m, "take");
    EXPECT_NE(cs.find("rt.ffi_cs"), std::string::npos) << cs;
    EXPECT_NE(std::find(m.strs.begin(), m.strs.end(), "{qd}d:i"), m.strs.end()) << cs;
}

TEST(LowerFfi, SixIntegerAndEightFloatParametersFit) {
    auto m = lowered(
        "extern c fn wide(a int, b int, c int, d int, e int, f int, "
        "p float, q float, r float, s float, t float, u float, v float, w float) int\n"
        "fn main()\n    print(0)\n");
    EXPECT_NE(fn_text(m, "wide").find("icall"), std::string::npos);
}

TEST(LowerFfi, ResultsFromCAreNormalised) {
    // A bool keeps only its low byte; an i16 is sign-extended; an f32 comes
    // back through the runtime.
    auto m = lowered(
        "extern c fn ok(x int) bool\n"
        "extern c fn small(x int) i16\n"
        "extern c fn single(x f32) f32\n"
        "fn main()\n    print(0)\n");
    std::string b = fn_text(m, "ok");
    EXPECT_NE(b.find("band"), std::string::npos) << b;
    EXPECT_NE(b.find("255"), std::string::npos) << b;
    std::string h = fn_text(m, "small");
    EXPECT_NE(h.find("shl"), std::string::npos) << h;
    EXPECT_NE(h.find("48"), std::string::npos) << h;
    std::string f = fn_text(m, "single");
    EXPECT_NE(f.find("rt.ffi_f32_arg"), std::string::npos) << f;
    EXPECT_NE(f.find("rt.ffi_f32_res"), std::string::npos) << f;
}

TEST(LowerFfi, InlineCallsTakeABindingEach) {
    // Each variadic call site binds on its own; the body of the variadic
    // declaration binds nothing as nothing calls it by "call".
    auto m = lowered(
        "extern c fn printf(fmt *u8, ...) i32\n"
        "fn main()\n"
        "    unsafe\n"
        "        printf(mem.null(), 1, 2.5)\n"
        "        printf(mem.null())\n");
    std::string mainf = fn_text(m, "main");
    EXPECT_EQ(count(mainf, "rt.ffi_addr"), 2u) << mainf;
    EXPECT_EQ(count(mainf, "icall"), 2u) << mainf;
}

TEST(LowerFfi, OneCallbackFunctionPerTarget) {
    // Taking a function as a callback twice makes one "cb#" function; it
    // masks a bool argument and sign-extends an i16 before calling the target.
    auto m = lowered(
        "extern c fn each(f fn(bool, i16) int) int\n"
        "extern c fn keep(p *u8) int\n"
        "fn visit(b bool, h i16) int\n    0\n"
        "fn main()\n"
        "    unsafe\n"
        "        each(visit)\n"
        "        print(keep(mem.c_fn(visit)))\n");
    std::string mainf = fn_text(m, "main");
    EXPECT_NE(mainf.find("fnaddr cb#visit"), std::string::npos) << mainf;
    size_t cbs = 0;
    for (const auto& f : m.funcs)
        if (f.name.rfind("cb#", 0) == 0) ++cbs;
    EXPECT_EQ(cbs, 1u);
    std::string cb = fn_text(m, "cb#visit");
    EXPECT_NE(cb.find("rt.ffi_cb_ok"), std::string::npos) << cb;
    EXPECT_NE(cb.find("255"), std::string::npos) << cb;
    EXPECT_NE(cb.find("48"), std::string::npos) << cb;
    EXPECT_NE(cb.find("visit"), std::string::npos) << cb;
}

TEST(LowerFfi, AFailingCallbackTargetTraps) {
    // C can't receive an error: the callback tests the error state after the
    // call and traps with its own rule.
    auto m = lowered(
        "extern c fn each(f fn(int) int) int\n"
        "error struct Odd \"odd\"\n    n int\n"
        "fn visit(x int) int ! Odd\n    if x % 2 == 1\n        return Odd(n: x)\n    x\n"
        "fn main()\n"
        "    unsafe\n"
        "        each(visit)\n");
    std::string cb = fn_text(m, "cb#visit");
    EXPECT_NE(cb.find("rt.failed"), std::string::npos) << cb;
    EXPECT_NE(cb.find("rt.ffi_cb_fail_msg"), std::string::npos) << cb;
    size_t traps = 0;
    for (const auto& site : m.sites)
        if (site.rule == "ffi.cb.4") ++traps;
    EXPECT_EQ(traps, 2u);  // the entry gate and the failure
}

TEST(LowerFfi, Refusals) {
    struct Case {
        const char* src;
        const char* problems;
    };
    const Case cases[] = {
        {"extern c fn seven(a int, b int, c int, d int, e int, f int, g int) int\n",
         "main.zyl:1:13 native.subset.1 `extern c fn seven` takes more arguments than the C registers hold"},
        {"extern c fn text(s str, n int) P\n"
         "struct P\n    x int\n",
         "main.zyl:1:13 native.subset.1 not in the native subset yet: this C call"},
        {"extern c fn printf(fmt *u8, ...) i32\n"
         "fn main()\n"
         "    unsafe\n"
         "        printf(mem.null(), 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0)\n",
         "main.zyl:4:15 native.subset.1 not in the native subset yet: more than 8 float arguments in a C call"},
        {"extern c fn each(f fn(int) int) int\n"
         "fn main()\n"
         "    g := 1\n"
         "    unsafe\n"
         "        each(g)\n",
         "main.zyl:5:14 native.subset.1 not in the native subset yet: a C callback that isn't a declared function"},
        {"extern c fn each(f fn(int) int) int\n"
         "fn main()\n"
         "    unsafe\n"
         "        each(|x| x)\n",
         "main.zyl:4:14 native.subset.1 not in the native subset yet: a C callback that isn't the name of a declared "
         "function"},
        {"fn main()\n"
         "    unsafe\n"
         "        p := mem.c_fn(main.x)\n",
         "main.zyl:3:28 native.subset.1 not in the native subset yet: a C callback that isn't the name of a declared "
         "function"},
        {"fn main()\n"
         "    unsafe\n"
         "        p := mem.c_fn(nothing)\n",
         "main.zyl:3:23 native.subset.1 not in the native subset yet: a C callback that isn't a declared function"},
    };
    for (const auto& c : cases) {
        auto r = lower({source(c.src)}, FFI_RT);
        ASSERT_FALSE(r.ok()) << c.src;
        EXPECT_EQ(problems(r.error()), c.problems) << c.src;
    }
}

TEST(LowerFfi, BindingLimit) {
    // Binding 4095 is made; the next declaration is refused.
    std::string src;
    for (int k = 0; k < 4097; ++k) src += "extern c fn f" + std::to_string(k) + "(x int) int\n";
    auto r = lower({source(src)}, FFI_RT);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(problems(r.error()),
              "main.zyl:4097:13 native.subset.1 `extern c fn f4096`: more than 4096 C functions in one program");
}

}  // namespace
}  // namespace lower_test

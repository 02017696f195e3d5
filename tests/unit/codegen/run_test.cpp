// Hand-built MIR programs compiled to x86-64 executables and run.
#include <gtest/gtest.h>

#include "codegen/prep.hpp"
#include "codegen/regalloc.hpp"
#include "mir/ir/mir_read.hpp"
#include "run_support.hpp"
#include "x64/gen.hpp"

using namespace zyl;
using zyl::testing_codegen::build_and_run;
using zyl::testing_codegen::read;

namespace {

struct Case {
    std::string name;
    std::string funcs;  // main and helpers; main ends the program through rt.exit
    int status;
    std::string err;  // expected standard error
};

void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        mir::Module m = read(c.funcs);
        for (const auto& env : {std::vector<std::pair<std::string, std::string>>{},
                                {{"ZYL_OPT_OFF", "taildup,jumpline"}},
                                {{"ZYL_OPT_OFF", "selfuse,mul3,holdconst"}}}) {
            auto r = build_and_run(m, env);
            ASSERT_TRUE(r.built) << c.name << ": " << r.why;
            EXPECT_EQ(r.out.status, c.status) << c.name << (env.empty() ? "" : " (switches off)");
            EXPECT_EQ(r.out.err, c.err) << c.name;
        }
    }
}

// f(a, b) = a OP b with a trap site, exit status g(result).
std::string binop(const std::string& op, const std::string& a, const std::string& b, int64_t bias) {
    return "fn main() int\n"
           "  b0:\n"
           "    v0 int = const " + a + "\n"
           "    v1 int = const " + b + "\n"
           "    v2 int = call op(v0, v1)\n"
           "    v3 int = const " + std::to_string(bias) + "\n"
           "    v4 int = add v2, v3\n"
           "    v5 unit = call rt.exit(v4)\n"
           "    unreachable\n"
           "\n"
           "fn op(v0 int, v1 int) int\n"
           "  b0(v0 int, v1 int):\n"
           "    v2 int = " + op + " v0, v1 !s0\n"
           "    return v2\n";
}

const std::string HEAD = "main.zyl:1:1: trap[test.trap]: ";

}  // namespace

TEST(CodegenRun, CheckedArithmetic) {
    run_cases({
        {"add", binop("add", "40", "2", 0), 42, ""},
        {"sub", binop("sub", "40", "2", 0), 38, ""},
        {"mul", binop("mul", "6", "7", 0), 42, ""},
        {"div rounds toward zero", binop("div", "-7", "3", 10), 8, ""},
        {"rem takes the dividend's sign", binop("rem", "-7", "3", 10), 9, ""},
        {"div by minus one", binop("div", "-7", "-1", 0), 7, ""},
        {"rem by minus one", binop("rem", "-9223372036854775808", "-1", 3), 3, ""},
        {"add overflow reports the operands before the add", binop("add", "9223372036854775807", "1", 0), 1,
         HEAD + "+ a=9223372036854775807 b=1\n"},
        {"sub overflow", binop("sub", "-9223372036854775808", "1", 0), 1,
         HEAD + "- a=-9223372036854775808 b=1\n"},
        {"mul overflow", binop("mul", "4611686018427387904", "2", 0), 1, HEAD + "* a=4611686018427387904 b=2\n"},
        {"min over minus one", binop("div", "-9223372036854775808", "-1", 0), 1,
         HEAD + "/ a=-9223372036854775808 b=-1\n"},
        {"division by zero", binop("div", "5", "0", 0), 1, HEAD + "/ a=5 b=0\n"},
        {"remainder by zero", binop("rem", "5", "0", 0), 1, HEAD + "% a=5 b=0\n"},
    });
}

namespace {

// op(x) = x OP k with the constant divisor inline.
std::string by_const(const std::string& op, const std::string& x, const std::string& k, int64_t bias,
                     bool checked = true) {
    return "fn main() int\n"
           "  b0:\n"
           "    v0 int = const " + x + "\n"
           "    v2 int = call op(v0)\n"
           "    v3 int = const " + std::to_string(bias) + "\n"
           "    v4 int = add v2, v3\n"
           "    v5 unit = call rt.exit(v4)\n"
           "    unreachable\n"
           "\n"
           "fn op(v0 int) int\n"
           "  b0(v0 int):\n"
           "    v1 int = const " + k + "\n"
           "    v2 int = " + op + " v0, v1" + (checked ? " !s0" : "") + "\n"
           "    return v2\n";
}

}  // namespace

TEST(CodegenRun, ConstantOperands) {
    run_cases({
        {"magic div", by_const("div", "-7", "3", 10), 8, ""},
        {"magic rem", by_const("rem", "-7", "3", 10), 9, ""},
        {"magic div of a large dividend", by_const("div", "9223372036854775807", "2147483647", -4294967298 + 7),
         7, ""},
        {"shift div", by_const("div", "-7", "2", 10), 7, ""},
        {"shift rem", by_const("rem", "-7", "2", 10), 9, ""},
        {"shift div by 8", by_const("div", "-17", "8", 10), 8, ""},
        {"shift rem by 8", by_const("rem", "-17", "8", 10), 9, ""},
        {"div by one", by_const("div", "-7", "1", 10), 3, ""},
        {"rem by one", by_const("rem", "-7", "1", 10), 10, ""},
        {"div by minus one", by_const("div", "-7", "-1", 0), 7, ""},
        {"unchecked min over minus one wraps", by_const("div", "-9223372036854775808", "-1", 0, false), 0, ""},
        {"checked min over minus one", by_const("div", "-9223372036854775808", "-1", 0), 1,
         HEAD + "/ a=-9223372036854775808 b=-1\n"},
        {"constant zero divisor", by_const("div", "5", "0", 0), 1, HEAD + "/ a=5 b=0\n"},
        {"other negative divisor", by_const("div", "-70", "-7", 0), 10, ""},
        {"mul by 8", by_const("mul", "5", "8", 0, false), 40, ""},
        {"mul by 9", by_const("mul", "5", "9", 0, false), 45, ""},
        {"mul by 7", by_const("mul", "5", "7", 0, false), 35, ""},
        {"checked mul by constant", by_const("mul", "5", "7", 0), 35, ""},
        {"add constant overflow", by_const("add", "9223372036854775807", "1", 0), 1,
         HEAD + "+ a=9223372036854775807 b=1\n"},
        {"sub constant", by_const("sub", "50", "8", 0, false), 42, ""},
        {"shl", by_const("shl", "3", "4", 0), 48, ""},
        {"shr is arithmetic", by_const("shr", "-3", "1", 10), 8, ""},
        {"shift count out of range", by_const("shl", "3", "64", 0), 1, HEAD + " a=64 b=64\n"},
        {"band", by_const("band", "29", "12", 0, false), 12, ""},
        {"bor", by_const("bor", "17", "12", 0, false), 29, ""},
        {"bxor", by_const("bxor", "29", "12", 0, false), 17, ""},
    });
}

TEST(CodegenRun, BranchesLoopsSwitchSelect) {
    const std::string max_of = R"(fn main() int
  b0:
    v0 int = const 3
    v1 int = const 9
    v2 int = call max(v0, v1)
    v3 int = call max(v1, v0)
    v4 int = add v2, v3
    v5 unit = call rt.exit(v4)
    unreachable

fn max(v0 int, v1 int) int
  b0(v0 int, v1 int):
    v2 bool = lt v0, v1
    branch v2, b1(), b2()
  b1:
    return v1
  b2:
    return v0
)";
    const std::string sum_to = R"(fn main() int
  b0:
    v0 int = const 10
    v1 int = call sum(v0)
    v2 unit = call rt.exit(v1)
    unreachable

fn sum(v0 int) int
  b0(v0 int):
    v1 int = const 0
    v2 int = const 1
    jump b1(v2, v1)
  b1(v3 int, v4 int):
    v5 bool = le v3, v0
    branch v5, b2(), b3()
  b2:
    v6 int = add v4, v3 !s0
    v7 int = add v3, v2 !s1
    jump b1(v7, v6)
  b3:
    return v4
)";
    auto pick = [](const std::string& k) {
        return "fn main() int\n"
               "  b0:\n"
               "    v0 int = const " + k + "\n"
               "    v1 int = call pick(v0)\n"
               "    v2 unit = call rt.exit(v1)\n"
               "    unreachable\n"
               "\n"
               "fn pick(v0 int) int\n"
               "  b0(v0 int):\n"
               "    switch v0, [b1(), b2(), b3(), b4()]\n"
               "  b1:\n"
               "    v1 int = const 10\n"
               "    return v1\n"
               "  b2:\n"
               "    v2 int = const 20\n"
               "    return v2\n"
               "  b3:\n"
               "    v3 int = const 30\n"
               "    return v3\n"
               "  b4:\n"
               "    v4 int = const 99\n"
               "    return v4\n";
    };
    // select forms: plain, fused compare, +1 forms, the set form.
    auto sel = [](const std::string& a, const std::string& b, const std::string& form) {
        return "fn main() int\n"
               "  b0:\n"
               "    v0 int = const " + a + "\n"
               "    v1 int = const " + b + "\n"
               "    v2 int = call sel(v0, v1)\n"
               "    v3 unit = call rt.exit(v2)\n"
               "    unreachable\n"
               "\n"
               "fn sel(v0 int, v1 int) int\n"
               "  b0(v0 int, v1 int):\n"
               "    v2 bool = gt v0, v1\n"
               "    v3 int = select v2, v0, v1" + form + "\n"
               "    return v3\n";
    };
    const std::string sel_value = R"(fn main() int
  b0:
    v0 int = const 5
    v1 int = const 7
    v2 int = call sel(v0, v1)
    v3 unit = call rt.exit(v2)
    unreachable

fn sel(v0 int, v1 int) int
  b0(v0 int, v1 int):
    v2 bool = lt v0, v1
    v3 int = select v2, v0, v1
    v4 int = select v2, v1, v0
    v5 int = mul v3, v4
    branch v2, b1(v5), b2(v5)
  b1(v6 int):
    return v6
  b2(v7 int):
    v8 int = const 0
    return v8
)";
    const std::string band_test = R"(fn main() int
  b0:
    v0 int = const 12
    v1 int = call odd(v0)
    v2 int = const 7
    v3 int = call odd(v2)
    v4 int = const 10
    v5 int = mul v3, v4
    v6 int = add v1, v5
    v7 unit = call rt.exit(v6)
    unreachable

fn odd(v0 int) int
  b0(v0 int):
    v1 int = const 1
    v2 int = band v0, v1
    v3 int = const 0
    v4 bool = eq v2, v3
    branch v4, b1(), b2()
  b1:
    return v3
  b2:
    return v1
)";
    run_cases({
        {"branch both ways", max_of, 18, ""},
        {"loop", sum_to, 55, ""},
        {"switch first", pick("0"), 10, ""},
        {"switch middle", pick("2"), 30, ""},
        {"switch past the cases", pick("3"), 99, ""},
        {"switch negative", pick("-1"), 99, ""},
        {"select", sel("9", "4", ""), 9, ""},
        {"select else", sel("2", "4", ""), 4, ""},
        {"select plus one on else", sel("2", "4", " +1"), 5, ""},
        {"select plus one on then", sel("9", "4", " +2"), 10, ""},
        {"select value used twice", sel_value, 35, ""},
        {"bit test", band_test, 10, ""},
    });
}

TEST(CodegenRun, CallsWithStackArguments) {
    // f(a..h) = a + 2b + 3c + ... weighs every argument by its position.
    auto many = [](int n) {
        std::string params, args, consts, body;
        for (int k = 0; k < n; ++k) {
            params += (k ? ", " : "") + std::string("v") + std::to_string(k) + " int";
            consts += "    v" + std::to_string(k) + " int = const " + std::to_string(k + 1) + "\n";
            args += (k ? ", " : "") + std::string("v") + std::to_string(k);
        }
        // acc = sum (k+1) * arg_k
        int v = n;
        std::string acc = "v" + std::to_string(v);
        body += "    " + acc + " int = const 0\n";
        for (int k = 0; k < n; ++k) {
            std::string w = "v" + std::to_string(++v), m = "v" + std::to_string(++v), s = "v" + std::to_string(++v);
            body += "    " + w + " int = const " + std::to_string(k + 1) + "\n";
            body += "    " + m + " int = mul v" + std::to_string(k) + ", " + w + "\n";
            body += "    " + s + " int = add " + acc + ", " + m + "\n";
            acc = s;
        }
        return "fn main() int\n  b0:\n" + consts + "    v" + std::to_string(n) + " int = call f(" + args + ")\n" +
               "    v" + std::to_string(n + 1) + " unit = call rt.exit(v" + std::to_string(n) + ")\n" +
               "    unreachable\n\nfn f(" + params + ") int\n  b0(" + params + "):\n" + body + "    return " + acc +
               "\n";
    };
    // 1 + 4 + 9 + ... + n^2
    run_cases({
        {"six arguments", many(6), 91, ""},
        {"seven arguments", many(7), 140, ""},
        {"eight arguments", many(8), 204 - 256 + 256, ""},
    });
}

TEST(CodegenRun, FloatArithmetic) {
    // fop(x, y) computes a float result; main turns it into an integer status.
    auto fl = [](const std::string& x, const std::string& y, const std::string& body, const std::string& scale) {
        return "fn main() int\n"
               "  b0:\n"
               "    v0 float = fconst " + x + "\n"
               "    v1 float = fconst " + y + "\n"
               "    v2 float = call fop(v0, v1)\n"
               "    v3 float = fconst " + scale + "\n"
               "    v4 float = fmul v2, v3\n"
               "    v5 int = ftoi v4 !s0\n"
               "    v6 unit = call rt.exit(v5)\n"
               "    unreachable\n"
               "\n"
               "fn fop(v0 float, v1 float) float\n"
               "  b0(v0 float, v1 float):\n" + body;
    };
    auto cmp = [](const std::string& op, const std::string& x, const std::string& y) {
        return "fn main() int\n"
               "  b0:\n"
               "    v0 float = fconst " + x + "\n"
               "    v1 float = fconst " + y + "\n"
               "    v2 int = call fc(v0, v1)\n"
               "    v3 unit = call rt.exit(v2)\n"
               "    unreachable\n"
               "\n"
               "fn fc(v0 float, v1 float) int\n"
               "  b0(v0 float, v1 float):\n"
               "    v2 bool = " + op + " v0, v1\n"
               "    branch v2, b1(), b2()\n"
               "  b1:\n"
               "    v3 int = const 1\n"
               "    return v3\n"
               "  b2:\n"
               "    v4 int = const 0\n"
               "    return v4\n";
    };
    const std::string nan_value = R"(fn main() int
  b0:
    v0 float = fconst 0.0
    v1 float = fdiv v0, v0
    v2 bool = feq v1, v1
    v3 bool = fne v1, v1
    v6 int = call pack(v2, v3)
    v7 unit = call rt.exit(v6)
    unreachable

fn pack(v0 bool, v1 bool) int
  b0(v0 bool, v1 bool):
    v2 int = const 10
    v3 int = select v0, v2, v2 +1
    v4 int = const 20
    v5 int = const 0
    v6 int = select v1, v4, v5
    v7 int = add v3, v6
    return v7
)";
    const std::string float_loop = R"(fn main() int
  b0:
    v0 int = const 10
    v1 float = call halves(v0)
    v2 int = ftoi v1 !s0
    v3 unit = call rt.exit(v2)
    unreachable

fn halves(v0 int) float
  b0(v0 int):
    v1 float = fconst 0.0
    v2 int = const 0
    jump b1(v2, v1)
  b1(v3 int, v4 float):
    v5 bool = lt v3, v0
    branch v5, b2(), b3()
  b2:
    v6 float = fconst 1.5
    v7 float = fadd v4, v6
    v8 int = const 1
    v9 int = add v3, v8
    jump b1(v9, v7)
  b3:
    return v4
)";
    run_cases({
        {"fadd", fl("1.5", "2.25", "    v2 float = fadd v0, v1\n    return v2\n", "4.0"), 15, ""},
        {"fsub", fl("1.5", "2.25", "    v2 float = fsub v1, v0\n    return v2\n", "4.0"), 3, ""},
        {"fdiv", fl("1.5", "0.25", "    v2 float = fdiv v0, v1\n    return v2\n", "1.0"), 6, ""},
        {"sqrt", fl("2.0", "0.0", "    v2 float = sqrt v0\n    return v2\n", "100.0"), 141, ""},
        {"floor", fl("-0.5", "0.0", "    v2 float = floor v0\n    return v2\n", "-3.0"), 3, ""},
        {"ceil", fl("2.25", "0.0", "    v2 float = ceil v0\n    return v2\n", "1.0"), 3, ""},
        {"fneg", fl("2.5", "0.0", "    v2 float = fneg v0\n    return v2\n", "-2.0"), 5, ""},
        {"abs", fl("-2.5", "0.0", "    v2 float = abs v0\n    return v2\n", "2.0"), 5, ""},
        {"itof", fl("0.0", "0.0", "    v2 int = const 21\n    v3 float = itof v2\n    return v3\n", "2.0"), 42, ""},
        {"ftoi out of range traps", fl("1e30", "0.0", "    return v0\n", "1.0"), 1,
         HEAD + " a=5055640609639927018 b=0\n"},
        {"flt", cmp("flt", "1.0", "2.0"), 1, ""},
        {"flt false", cmp("flt", "2.0", "1.0"), 0, ""},
        {"fle equal", cmp("fle", "2.0", "2.0"), 1, ""},
        {"fgt", cmp("fgt", "3.0", "2.0"), 1, ""},
        {"fge", cmp("fge", "1.0", "2.0"), 0, ""},
        {"feq", cmp("feq", "2.0", "2.0"), 1, ""},
        {"fne", cmp("fne", "2.0", "2.0"), 0, ""},
        {"NaN is unequal to itself", nan_value, 31, ""},
        {"float loop", float_loop, 15, ""},
    });
}

namespace {

// main makes a list on its stack (header and a 4-element data area) with
// the given length and capacity, then calls body(list).
std::string with_list(int len, int cap, const std::string& body) {
    return "fn main() int\n"
           "  b0:\n"
           "    v0 int = salloc \n"
           "    v1 int = salloc \n"
           "    v2 int = const " + std::to_string(len) + "\n"
           "    v3 int = const " + std::to_string(cap) + "\n"
           "    store v0, v2 +0\n"
           "    store v0, v3 +8\n"
           "    store v0, v1 +16\n"
           "    v4 List[int] = prim list_at(v0)\n"
           "    v5 int = call body(v4)\n"
           "    v6 unit = call rt.exit(v5)\n"
           "    unreachable\n"
           "\n"
           "fn body(v0 List[int]) int\n" + body;
}

}  // namespace

TEST(CodegenRun, ListAccess) {
    const std::string set_get = R"(  b0(v0 List[int]):
    v1 int = const 0
    v2 int = const 1
    v3 int = const 2
    v4 int = const 5
    v5 int = const 7
    v6 int = const 9
    set v0, v1, v4 !s0
    set v0, v2, v5 !s0
    set v0, v3, v6 !s0
    v7 int = get v0, v1 !s0
    v8 int = get v0, v2 !s0
    v9 int = get v0, v3 !s0
    v10 int = add v7, v8
    v11 int = add v10, v9
    return v11
)";
    auto get_at = [](const std::string& k) {
        return "  b0(v0 List[int]):\n"
               "    v1 int = const " + k + "\n"
               "    v2 int = call at(v0, v1)\n"
               "    return v2\n"
               "\n"
               "fn at(v0 List[int], v1 int) int\n"
               "  b0(v0 List[int], v1 int):\n"
               "    v2 int = get v0, v1 !s0\n"
               "    return v2\n";
    };
    const std::string const_out = R"(  b0(v0 List[int]):
    v1 int = const 3
    v2 int = get v0, v1 !s0
    return v2
)";
    const std::string bounds = R"(  b0(v0 List[int]):
    v1 int = const 5
    v2 int = len v0
    bounds v1, v2 !s0
    return v2
)";
    run_cases({
        {"set then get", with_list(3, 4, set_get), 21, ""},
        {"index in range", with_list(3, 4, get_at("2")), 0, ""},
        {"index equal to the length", with_list(3, 4, get_at("3")), 1, HEAD + " a=3 b=3\n"},
        {"negative index", with_list(3, 4, get_at("-1")), 1, HEAD + " a=-1 b=3\n"},
        {"constant index out of range", with_list(3, 4, const_out), 1, HEAD + " a=3 b=3\n"},
        {"bounds check reports the length", with_list(2, 4, bounds), 1, HEAD + " a=5 b=2\n"},
    });
}

TEST(CodegenRun, InlinePushGrowsTheList) {
    // Pushes k*k for k < n, then sums the list; values live across the
    // pushes stay in caller-saved registers, which the slow path keeps.
    auto squares = [](int n) {
        return "  b0(v0 List[int]):\n"
               "    v1 int = const 0\n"
               "    v2 int = const 1\n"
               "    v3 int = const " + std::to_string(n) + "\n"
               "    jump b1(v1)\n"
               "  b1(v4 int):\n"
               "    v5 bool = lt v4, v3\n"
               "    branch v5, b2(), b3()\n"
               "  b2:\n"
               "    v6 int = mul v4, v4 !s0\n"
               "    v7 unit = call rt.list_push(v0, v6)\n"
               "    v8 int = add v4, v2 !s0\n"
               "    jump b1(v8)\n"
               "  b3:\n"
               "    jump b4(v1, v1)\n"
               "  b4(v9 int, v10 int):\n"
               "    v11 int = len v0\n"
               "    v12 bool = lt v9, v11\n"
               "    branch v12, b5(), b6()\n"
               "  b5:\n"
               "    v13 int = get v0, v9 !s0\n"
               "    v14 int = add v10, v13 !s0\n"
               "    v15 int = add v9, v2 !s0\n"
               "    jump b4(v15, v14)\n"
               "  b6:\n"
               "    v16 int = len v0\n"
               "    v17 int = const 1000\n"
               "    v18 int = mul v16, v17\n"
               "    v19 int = add v18, v10\n"
               "    v20 int = const 256\n"
               "    v21 int = rem v19, v20\n"
               "    return v21\n";
    };
    // 2 fit, then the list grows to 5, 11 and 23 elements.
    run_cases({
        {"two pushes fit", with_list(0, 2, squares(2)), (2000 + 1) % 256, ""},
        {"ten pushes grow the list", with_list(0, 2, squares(10)), (10000 + 285) % 256, ""},
        {"thirty pushes", with_list(0, 2, squares(30)), (30000 + 8555) % 256, ""},
    });
}

TEST(CodegenRun, RegisterPressure) {
    // n values made before a loop with a call in it and summed after it:
    // they take every callee-saved register and then stack slots.
    auto pressure = [](int n, bool call) {
        // x_k = v0 * (k + 1), a checked multiply by a constant
        std::string s;
        int v = 2;
        std::vector<std::string> xs;
        s = "fn main() int\n  b0:\n    v0 int = const 3\n    v1 int = call f(v0)\n"
            "    v2 unit = call rt.exit(v1)\n    unreachable\n\n"
            "fn id(v0 int) int\n  b0(v0 int):\n    return v0\n\n"
            "fn f(v0 int) int\n  b0(v0 int):\n    v1 int = const 1\n";
        for (int k = 0; k < n; ++k) {
            std::string c = "v" + std::to_string(v++), x = "v" + std::to_string(v++);
            s += "    " + c + " int = const " + std::to_string(k + 1) + "\n";
            s += "    " + x + " int = mul v0, " + c + " !s0\n";
            xs.push_back(x);
        }
        std::string zero = "v" + std::to_string(v++);
        s += "    " + zero + " int = const 0\n";
        s += "    jump b1(" + zero + ")\n";
        std::string i = "v" + std::to_string(v++);
        s += "  b1(" + i + " int):\n";
        std::string lim = "v" + std::to_string(v++), t = "v" + std::to_string(v++);
        s += "    " + lim + " int = const 5\n    " + t + " bool = lt " + i + ", " + lim + "\n";
        s += "    branch " + t + ", b2(), b3()\n  b2:\n";
        std::string j = "v" + std::to_string(v++), nx = "v" + std::to_string(v++);
        s += call ? "    " + j + " int = call id(" + i + ")\n" : "    " + j + " int = copy " + i + "\n";
        s += "    " + nx + " int = add " + j + ", v1 !s0\n    jump b1(" + nx + ")\n  b3:\n";
        std::string acc = i;
        for (const auto& x : xs) {
            std::string a = "v" + std::to_string(v++);
            s += "    " + a + " int = add " + acc + ", " + x + " !s0\n";
            acc = a;
        }
        std::string k256 = "v" + std::to_string(v++), r = "v" + std::to_string(v++);
        s += "    " + k256 + " int = const 256\n    " + r + " int = rem " + acc + ", " + k256 + "\n";
        s += "    return " + r + "\n";
        return s;
    };
    auto expect = [](int n) { return (5 + 3 * n * (n + 1) / 2) % 256; };
    run_cases({
        {"few values across calls", pressure(4, true), expect(4), ""},
        {"more values than registers across calls", pressure(12, true), expect(12), ""},
        {"more values than registers in a call-free loop", pressure(20, false), expect(20), ""},
        {"many values across calls", pressure(30, true), expect(30), ""},
    });
}

TEST(CodegenRun, ShrinkWrappedSaves) {
    // f saves RBX only on the path with the call; main keeps its own values
    // in callee-saved registers across both kinds of return.
    const std::string text = R"(fn main() int
  b0:
    v0 int = const 5
    v1 int = const 1
    v2 bool = eq v0, v1
    v3 bool = ne v0, v1
    v4 int = call f(v2, v0)
    v5 int = call f(v3, v0)
    v6 int = call f(v2, v4)
    v7 int = add v4, v5
    v8 int = add v7, v6
    v9 int = add v8, v0
    v10 unit = call rt.exit(v9)
    unreachable

fn g(v0 int) int
  b0(v0 int):
    v1 int = const 100
    v2 int = add v0, v1
    return v2

fn f(v0 bool, v1 int) int
  b0(v0 bool, v1 int):
    branch v0, b1(), b2()
  b1:
    v2 int = call g(v1)
    v3 int = add v2, v1
    return v3
  b2:
    return v1
)";
    mir::Module m = read(text);
    // main: 5 + 110 + 5 + 5 = 125
    run_cases({{"saves on one path only", text, 125, ""}});
    const mir::Func* f = nullptr;
    for (const auto& fn : m.funcs)
        if (fn.name == "f") f = &fn;
    ASSERT_NE(f, nullptr);
    mir::Func g = codegen::split_for_calls(codegen::split_edges(*f));
    codegen::Alloc al = codegen::allocate(g, x64::target());
    EXPECT_EQ(al.wrap, 1);
    ASSERT_EQ(al.region.size(), g.blocks.size());
    EXPECT_TRUE(al.region[1]);
    EXPECT_FALSE(al.region[2]);
    EXPECT_FALSE(al.saved.empty());
}

TEST(CodegenRun, TrapsAndStackDepth) {
    // A stack limit above every address makes the next checked call trap.
    std::string depth = R"(fn main() int
  b0:
    v0 int = const 15
    v1 int = prim global(v0)
    v2 int = const -1
    v3 int = prim store64(v1, v2)
    v4 int = const 3
    v5 int = call g(v4)
    v6 unit = call rt.exit(v5)
    unreachable

fn g(v0 int) int
  b0(v0 int):
    return v0
)";
    mir::Module m = read(depth);
    for (auto& fn : m.funcs)
        if (fn.name == "main") fn.blocks[0].insts[5].site = int64_t(m.sites.size());
    m.sites.push_back(mir::Site{"stack.depth", "call", "main.g", 2, 5, "main", 0, -1});
    auto r = build_and_run(m);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, 1);
    // Kind 11 passes no values: only the head and the callee are known.
    EXPECT_EQ(r.out.err.substr(0, 42), "main.zyl:2:5: trap[stack.depth]: main.g a=");
    // Without the site the call goes ahead.
    for (auto& fn : m.funcs)
        if (fn.name == "main") fn.blocks[0].insts[5].site = -1;
    r = build_and_run(m);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, 3);

    std::string trap = R"(fn main() int
  b0:
    v0 str = str #3
    v1 int = const 4
    trap v0, v1 !s0
    unreachable
)";
    mir::Module t = read(trap);
    t.strs.resize(4);
    t.strs[3] = "gone";
    t.funcs.back().blocks[0].insts[2].imm = 15;
    t.funcs.back().blocks[0].insts[2].name = "op";
    r = build_and_run(t);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, 1);
    EXPECT_EQ(r.out.err.substr(0, HEAD.size() + 5), HEAD + "op a=");
}

TEST(CodegenRun, SiteRuleChoosesTheTrapKind) {
    // This rt.trap exits with 100 + the kind the stub passed.
    auto kind_exit = mir::read_module(R"(# MIR (unstable) of main.zyl

fn rt.trap(v0 int, v1 int, v2 int, v3 str, v4 str, v5 str) unit
  b0(v0 int, v1 int, v2 int, v3 str, v4 str, v5 str):
    v6 int = const 100
    v7 int = add v0, v6
    v8 unit = call rt.exit(v7)
    unreachable
)");
    ASSERT_TRUE(kind_exit.ok()) << kind_exit.error();
    struct Row {
        const char* rule;
        int64_t kind;
        int status;
    } rows[] = {{"test.trap", 0, 100}, {"conc.atomic.5", 0, 116}, {"test.trap", 14, 114}, {"std.unreachable", 14, 117}};
    for (const Row& row : rows) {
        mir::Module m = read(R"(fn main() int
  b0:
    v0 int = const 1
    trap v0, v0 !s0
    unreachable
)");
        for (auto& f : m.funcs)
            if (f.name == "rt.trap") f = kind_exit->funcs[0];
        m.funcs.back().blocks[0].insts[1].imm = row.kind;
        m.sites[0].rule = row.rule;
        auto r = build_and_run(m);
        ASSERT_TRUE(r.built) << r.why;
        EXPECT_EQ(r.out.status, row.status) << row.rule << " " << row.kind;
    }
}

TEST(CodegenRun, CallRowsAndTraceTable) {
    std::string text = R"(fn main() int
  b0:
    v0 int = const 3
    v1 int = call g(v0)
    v2 unit = call rt.exit(v1)
    unreachable

fn g(v0 int) int
  b0(v0 int):
    return v0
)";
    mir::Module m = read(text);
    mir::Func& main = m.funcs.back().name == "main" ? m.funcs.back() : m.funcs[m.funcs.size() - 2];
    main.blocks[0].insts[1].imm = mir::pos_word(0, 4, 9);
    auto img = x64::generate(m);
    ASSERT_TRUE(img.ok()) << img.error().to_str();
    ASSERT_EQ(img->calls.size(), 1u);
    EXPECT_EQ(img->calls[0].pos, mir::pos_word(0, 4, 9));
    EXPECT_EQ(img->calls[0].func, "main");
    // The row's offset is just after a call instruction (E8 rel32).
    int64_t off = img->calls[0].off;
    EXPECT_EQ(img->code.at(off - 5), 0xE8);
    const int64_t* tab = img->funcs.find("trace.tab");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(*tab % 8, 0);
    EXPECT_EQ(img->code.at(*tab), 1);
    auto r = build_and_run(m);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, 3);
}

TEST(CodegenRun, DispatchLoop) {
    // An interpreter loop: the case blocks jump back to a compare-and-branch
    // header whose true target is the switch, so the dispatch is replayed at
    // every jump while the budget lasts.
    const std::string text = R"(fn main() int
  b0:
    v0 int = const 40
    v1 int = call run(v0)
    v2 unit = call rt.exit(v1)
    unreachable

fn run(v0 int) int
  b0(v0 int):
    v1 int = const 0
    v2 int = const 1
    v3 int = const 4
    jump b1(v1, v1)
  b1(v4 int, v5 int):
    v6 bool = lt v4, v0
    branch v6, b2(), b7()
  b2:
    v7 int = rem v4, v3
    switch v7, [b3(), b4(), b5(), b6()]
  b3:
    v8 int = add v5, v2
    v9 int = add v4, v2
    jump b1(v9, v8)
  b4:
    v10 int = const 2
    v11 int = mul v5, v10
    v12 int = add v4, v2
    jump b1(v12, v11)
  b5:
    v13 int = const 3
    v14 int = sub v5, v13
    v15 int = add v4, v2
    jump b1(v15, v14)
  b6:
    v16 int = add v4, v2
    jump b1(v16, v5)
  b7:
    v17 int = const 256
    v18 int = rem v5, v17
    return v18
)";
    // acc = 2 * (acc + 1) - 3 ten times from 0 is -1023; -1023 % 256 is
    // -255, whose low byte is the status 1.
    run_cases({{"dispatch replay", text, 1, ""}});
}

namespace {

// A main whose checks each print one value on its own line of stderr.
std::string printing(const std::string& body, const std::string& helpers = "") {
    return testing_codegen::number("fn main() int\n  b0:\n    %nl str = str #2\n" + body +
                                   "    %zero int = const 0\n    %end unit = call rt.exit(%zero)\n    unreachable\n" +
                                   helpers);
}

std::string show(const std::string& v) {
    return "    %show_" + v + " unit = call rt.write_int(%" + v + ")\n    %nl_" + v + " unit = call rt.write_text(%nl)\n";
}

}  // namespace

TEST(CodegenRun, PrimitivesAndMemory) {
    std::string body =
        "    %buf int = salloc \n"
        "    %c300 int = const 300\n"
        "    %s1 int = prim pstore8(%buf, %c300)\n"
        "    %byte int = prim pload8(%buf)\n" + show("byte") +
        "    %c8 int = const 8\n"
        "    %p8 int = add %buf, %c8\n"
        "    %ones int = const 4294967295\n"
        "    %s2 int = prim pstore32(%p8, %ones)\n"
        "    %word int = prim pload32(%p8)\n" + show("word") +
        "    %c16 int = const 16\n"
        "    %p16 int = add %buf, %c16\n"
        "    %big int = const -81985529216486896\n"
        "    %s3 int = prim pstore64(%p16, %big)\n"
        "    %q int = prim pload64(%p16)\n" + show("q") +
        "    %c2 int = const 2\n"
        "    %ix int = ldx %buf, %c2 *8\n" + show("ix") +
        "    %c1 int = const 1\n"
        "    stx %buf, %c1, %c300 *8 +1\n"
        "    %back int = load %buf +16\n" + show("back") +
        "    %h int = prim load64(%buf, %c1)\n" + show("h") +
        "    %g72 int = const 72\n"
        "    %glob int = prim global(%g72)\n"
        "    %c77 int = const 77\n"
        "    %s4 int = prim store64(%glob, %c77)\n"
        "    %gv int = prim load64(%glob)\n" + show("gv") +
        "    %old int = prim atomic_xchg(%p16, %c1)\n" + show("old") +
        "    %prev int = prim atomic_add(%p16, %c8)\n" + show("prev") +
        "    %now int = prim atomic_load(%p16)\n" + show("now") +
        "    %cas int = prim atomic_cas(%p16, %now, %c2)\n" + show("cas") +
        "    %after int = prim atomic_load(%p16)\n" + show("after") +
        "    %half float = fconst 0.1\n"
        "    %bits int = prim float_bits(%half)\n" + show("bits") +
        "    %fb float = prim bits_float(%bits)\n"
        "    %r32 float = prim f32_round(%fb)\n"
        "    %b32 int = prim float_bits(%r32)\n" + show("b32") +
        "    %tg int = prim target()\n" + show("tg") +
        "    %zero2 int = const 0\n"
        "    %nb bool = lt %c1, %c2\n"
        "    %nt bool = not %nb\n"
        "    %ni int = select %nt, %c1, %zero2\n";
    body += show("ni") +
            "    %m int = const -6\n"
            "    %bn int = bnot %m\n" + show("bn") +
            "    %ng int = neg %m !s0\n" + show("ng");
    // The stx of 300 at element 1 + 1 lands on the word at buf + 16; the
    // indexed load64 reads it back through [buf + 8 * 1 + 8].
    const std::string want =
        "44\n4294967295\n-81985529216486896\n-81985529216486896\n300\n300\n77\n300\n1\n9\n9\n2\n"
        "4591870180066957722\n4591870180174331904\n0\n0\n5\n6\n";
    mir::Module m = read(printing(body));
    for (auto& f : m.funcs)
        for (auto& b : f.blocks)
            for (auto& i : b.insts)
                if (i.op == "prim" && i.name == "load64" && i.n == 2) i.imm = 16 * 8 + 3;
    auto r = build_and_run(m);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, 0);
    EXPECT_EQ(r.out.err, want);
}

TEST(CodegenRun, ClosuresAndSizedElements) {
    std::string body =
        // an indirect call of a function address in the own convention
        "    %fa int = fnaddr twice()\n"
        "    %c21 int = const 21\n"
        "    %r int = icall %fa, %c21\n" + show("r") +
        // a byte list and a float list on the stack
        "    %hdr int = salloc \n"
        "    %data int = salloc \n"
        "    %c0 int = const 0\n"
        "    %c4 int = const 4\n"
        "    store %hdr, %c0 +0\n"
        "    store %hdr, %c4 +8\n"
        "    store %hdr, %data +16\n"
        "    %bl List[u8] = prim list_at(%hdr)\n"
        "    %c300 int = const 300\n"
        "    %p1 unit = call rt.list_pushb(%bl, %c300)\n"
        "    %c7 int = const 7\n"
        "    %p2 unit = call rt.list_pushb(%bl, %c7)\n"
        "    %c1 int = const 1\n"
        "    %e1 u8 = get %bl, %c1 !s0\n"
        "    %e1i int = copy %e1\n" + show("e1i") +
        "    %e0 u8 = get %bl, %c0 !s0\n"
        "    %e0i int = copy %e0\n" + show("e0i") +
        "    %blen int = len %bl\n" + show("blen") +
        "    %hdr2 int = salloc \n"
        "    %data2 int = salloc \n"
        "    store %hdr2, %c0 +0\n"
        "    store %hdr2, %c4 +8\n"
        "    store %hdr2, %data2 +16\n"
        "    %fl List[float] = prim list_at(%hdr2)\n"
        "    %x float = fconst 2.5\n"
        "    %p3 unit = call rt.list_pushf(%fl, %x)\n"
        "    %p4 unit = call rt.list_pushf(%fl, %x)\n"
        "    %y float = fconst 0.25\n"
        "    set %fl, %c1, %y !s0\n"
        "    %f0 float = get %fl, %c0 !s0\n"
        "    %f1 float = get %fl, %c1 !s0\n"
        "    %fs float = fadd %f0, %f1\n"
        "    %c4f float = fconst 4.0\n"
        "    %fm float = fmul %fs, %c4f\n"
        "    %fi int = ftoi %fm !s0\n" + show("fi") +
        // a negative displacement together with an index
        "    %c11 int = const 11\n"
        "    store %data, %c11 +0\n"
        "    %neg int = prim load64(%data, %c1)\n" + show("neg");
    std::string helpers = "\nfn twice(%a int) int\n  b0(%a int):\n    %t int = add %a, %a\n    return %t\n";
    mir::Module m = read(printing(body, helpers));
    for (auto& f : m.funcs) {
        // The text's u8 is the 8-byte char-like type; packed bytes are the sized u8.
        for (auto& t : f.vals) {
            if (t == mir::Ty::U8()) t = mir::Ty::Sized("u8");
            if (t == mir::Ty::List(mir::Ty::U8())) t = mir::Ty::List(mir::Ty::Sized("u8"));
        }
        for (auto& b : f.blocks)
            for (auto& i : b.insts) {
                if (i.op == "prim" && i.name == "load64" && i.n == 2) i.imm = 16 * -8 + 3;  // [data + 8 * 1 - 8]
                if (i.op == "call" && i.name == "rt.list_pushb") i.imm = 1;                // room is known
            }
    }
    auto r = build_and_run(m);
    ASSERT_TRUE(r.built) << r.why;
    EXPECT_EQ(r.out.status, 0);
    EXPECT_EQ(r.out.err, "42\n7\n44\n2\n11\n11\n");
}

TEST(CodegenRun, FloatsAcrossCalls) {
    // Sixteen floats live across a call that uses the caller-saved XMM
    // registers itself: six fit in XMM8..13, the rest go to stack slots.
    std::string f = "fn f(%p float) float\n  b0(%p float):\n";
    for (int k = 0; k < 16; ++k)
        f += "    %c" + std::to_string(k) + " float = fconst " + std::to_string(k + 1) + ".0\n" +
             "    %x" + std::to_string(k) + " float = fmul %p, %c" + std::to_string(k) + "\n";
    f += "    %h float = call h(%p)\n";
    std::string acc = "h";
    for (int k = 0; k < 16; ++k) {
        f += "    %s" + std::to_string(k) + " float = fadd %" + acc + ", %x" + std::to_string(k) + "\n";
        acc = "s" + std::to_string(k);
    }
    f += "    return %" + acc + "\n";
    std::string h = "fn h(%q float) float\n  b0(%q float):\n";
    std::string hacc = "q";
    for (int k = 0; k < 10; ++k) {
        h += "    %d" + std::to_string(k) + " float = fadd %" + hacc + ", %q\n";
        hacc = "d" + std::to_string(k);
    }
    for (int k = 0; k < 10; ++k) {
        h += "    %e" + std::to_string(k) + " float = fsub %" + hacc + ", %q\n";
        hacc = "e" + std::to_string(k);
    }
    h += "    return %" + hacc + "\n";
    std::string main =
        "fn main() int\n  b0:\n    %two float = fconst 2.0\n    %r float = call f(%two)\n"
        "    %i int = ftoi %r !s0\n    %z unit = call rt.exit(%i)\n    unreachable\n";
    // 2 * (1 + ... + 16) + h(2) = 272 + 2
    run_cases({{"floats across a call", testing_codegen::number(main + "\n" + f + "\n" + h), (272 + 2) % 256, ""}});
}

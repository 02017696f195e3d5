// Whole functions of straight-line code, joins and loops, compared with
// their MIR text after the per-function clean-up passes (trivial block
// parameters, dead blocks, folded constants and unused values gone).
#include <gtest/gtest.h>

#include <map>

#include "fixture.hpp"

namespace lower_test {
namespace {

struct Case {
    const char* src;
    const char* mir;
};

// Every non-runtime function of the program, in module order.
std::string program_fns(const std::string& src) {
    auto r = lower({source(src)});
    if (!r.ok()) return "problems:\n" + problems(r.error());
    std::vector<std::string> out;
    for (const auto& f : r->funcs)
        if (!text::starts_with(f.name, "rt.")) out.push_back(mir::func_text(f));
    return text::join(out, "\n");
}

TEST(LowerControl, Functions) {
    // A call, an `if` statement and expression, a binding `if`, `and`,
    // `while`, an endless loop, an inclusive range, `to_int() else` and the
    // copies made when a parameter is returned.
    const Case cases[] = {
        {"fn add(a int, b int) int\n"
         "    return a + b\n"
         "fn main()\n"
         "    x := add(1, 2)\n"
         "    print(x)\n"
         "",
         "fn add(v0:a int, v1:b int) int\n"
         "  b0(v0:a int, v1:b int):\n"
         "    v2 int = add v0:a, v1:b !s0\n"
         "    return v2\n"
         "fn main() unit\n"
         "  b0:\n"
         "    v0 int = const 1\n"
         "    v1 int = const 2\n"
         "    v2:x int = call add(v0, v1)\n"
         "    call rt.out_int(v2:x)\n"
         "    call rt.out_nl()\n"
         "    return"},
        {"fn f(c bool) int\n"
         "    mut x := 1\n"
         "    if c\n"
         "        x = 2\n"
         "    x\n"
         "",
         "fn f(v0:c bool) int\n"
         "  b0(v0:c bool):\n"
         "    v1:x int = const 1\n"
         "    branch v0:c, b2(), b3()\n"
         "  b1(v3:x int):\n"
         "    return v3:x\n"
         "  b2:\n"
         "    v2 int = const 2\n"
         "    jump b1(v2)\n"
         "  b3:\n"
         "    jump b1(v1:x)"},
        {"fn f(c bool) float\n"
         "    if c then 1.5 else 2.0\n"
         "",
         "fn f(v0:c bool) float\n"
         "  b0(v0:c bool):\n"
         "    branch v0:c, b2(), b3()\n"
         "  b1(v1 float):\n"
         "    return v1\n"
         "  b2:\n"
         "    v2 float = fconst 1.5\n"
         "    jump b1(v2)\n"
         "  b3:\n"
         "    v3 float = fconst 2.0\n"
         "    jump b1(v3)"},
        // A present int? is a box: a bare word could not tell 0 from none.
        {"fn f(x int?) int\n"
         "    if v := x\n"
         "        v\n"
         "    else\n"
         "        0\n"
         "",
         "fn f(v0:x int?) int\n"
         "  b0(v0:x int?):\n"
         "    v2 int = const 0\n"
         "    v3 bool = ne v0:x, v2\n"
         "    branch v3, b2(), b3()\n"
         "  b1(v1 int):\n"
         "    return v1\n"
         "  b2:\n"
         "    v4:v int = call rt.unbox(v0:x)\n"
         "    jump b1(v4:v)\n"
         "  b3:\n"
         "    jump b1(v2)"},
        {"fn f(a bool, b bool) bool\n"
         "    a and b\n"
         "",
         "fn f(v0:a bool, v1:b bool) bool\n"
         "  b0(v0:a bool, v1:b bool):\n"
         "    branch v0:a, b1(), b2(v0:a)\n"
         "  b1:\n"
         "    jump b2(v1:b)\n"
         "  b2(v2 bool):\n"
         "    return v2"},
        {"fn f(n int) int\n"
         "    mut i := 0\n"
         "    while i < n\n"
         "        i += 1\n"
         "    i\n"
         "",
         "fn f(v0:n int) int\n"
         "  b0(v0:n int):\n"
         "    v1:i int = const 0\n"
         "    jump b1(v1:i)\n"
         "  b1(v2:i int):\n"
         "    v4 bool = lt v2:i, v0:n\n"
         "    branch v4, b2(), b3()\n"
         "  b2:\n"
         "    v5 int = const 1\n"
         "    v6 int = add v2:i, v5\n"
         "    jump b1(v6)\n"
         "  b3:\n"
         "    return v2:i"},
        {"fn f()\n"
         "    while true\n"
         "        print(1)\n"
         "",
         "fn f() unit\n"
         "  b0:\n"
         "    jump b1()\n"
         "  b1:\n"
         "    v0 int = const 1\n"
         "    call rt.out_int(v0)\n"
         "    call rt.out_nl()\n"
         "    jump b1()"},
        // From a literal the end is one further, saturating at the
        // largest int, and the loop has one exit.
        {"fn f(n int) int\n"
         "    mut t := 0\n"
         "    for i in 0..=n\n"
         "        t += i\n"
         "    t\n"
         "",
         "fn f(v0:n int) int\n"
         "  b0(v0:n int):\n"
         "    v1:t int = const 0\n"
         "    v3 int = const 9223372036854775807\n"
         "    v4 bool = eq v0:n, v3\n"
         "    v5 int = const 1\n"
         "    v6 int = add v0:n, v5\n"
         "    v7 int = select v4, v3, v6\n"
         "    jump b1(v1:t, v1:t)\n"
         "  b1(v8:i int, v10:t int):\n"
         "    v9 bool = lt v8:i, v7\n"
         "    branch v9, b2(), b3()\n"
         "  b2:\n"
         "    v11 int = add v10:t, v8:i !s0\n"
         "    v13 int = add v8:i, v5\n"
         "    jump b1(v13, v11)\n"
         "  b3:\n"
         "    return v10:t"},
        // From any other start the end is tested before the step, so
        // that a range up to the largest int does not overflow.
        {"fn f(lo int, n int) int\n"
         "    mut t := 0\n"
         "    for i in lo..=n\n"
         "        t += i\n"
         "    t\n"
         "",
         "fn f(v0:lo int, v1:n int) int\n"
         "  b0(v0:lo int, v1:n int):\n"
         "    v2:t int = const 0\n"
         "    jump b1(v0:lo, v2:t)\n"
         "  b1(v3:i int, v5:t int):\n"
         "    v4 bool = le v3:i, v1:n\n"
         "    branch v4, b2(), b3(v5:t)\n"
         "  b2:\n"
         "    v6 int = add v5:t, v3:i !s0\n"
         "    v7 bool = eq v3:i, v1:n\n"
         "    branch v7, b3(v6), b4()\n"
         "  b3(v10:t int):\n"
         "    return v10:t\n"
         "  b4:\n"
         "    v8 int = const 1\n"
         "    v9 int = add v3:i, v8\n"
         "    jump b1(v9, v6)"},
        {"fn f(s str) int\n"
         "    n := s.to_int() else 0\n"
         "    n\n"
         "",
         "fn f(v0:s str) int\n"
         "  b0(v0:s str):\n"
         "    v1 int = call rt.str_to_int(v0:s)\n"
         "    v2 bool = call rt.parse_ok()\n"
         "    branch v2, b2(v1), b1()\n"
         "  b1:\n"
         "    v4 int = const 0\n"
         "    jump b2(v4)\n"
         "  b2(v3:n int):\n"
         "    return v3:n"},
        {"fn f(xs List[int], ys List[int]) List[int]\n"
         "    return xs\n"
         "fn g() List[List[int]]\n"
         "    zs := [[1], []]\n"
         "    return zs\n"
         "",
         "fn f(v0:xs List[int], v1:ys List[int]) List[int]\n"
         "  b0(v0:xs List[int], v1:ys List[int]):\n"
         "    v2 int = const 8\n"
         "    v3 List[int] = call rt.list_copy(v0:xs, v2)\n"
         "    return v3\n"
         "fn g() List[List[int]]\n"
         "  b0:\n"
         "    v0 int = const 2\n"
         "    v1 int = const 1\n"
         "    v3 List[int] = call rt.list_new_leaf(v1)\n"
         "    call rt.list_push(v3, v1)\n"
         "    v4 int = const 0\n"
         "    v5 List[int] = call rt.list_new_leaf(v4)\n"
         "    v6:zs List[List[int]] = call rt.list_new(v0)\n"
         "    call rt.list_push(v6:zs, v3)\n"
         "    call rt.list_push(v6:zs, v5)\n"
         "    return v6:zs"},

    };
    for (const Case& c : cases)
        EXPECT_EQ(program_fns(c.src), c.mir) << c.src;
}

TEST(LowerControl, Assignments) {
    // A compound element assignment reads and writes with a bounds site
    // each; binding a place that nothing can change shares it, assigning a
    // place copies it; when the right side may
    // change the assigned place, the indexes are evaluated first and the
    // place is reached after the right side ran; the first push settles the
    // element type of an empty list.
    const Case cases[] = {
        {"fn f(xs List[int], i int)\n"
         "    xs[i] += 2\n"
         "",
         "fn f(v0:xs List[int], v1:i int) unit\n"
         "  b0(v0:xs List[int], v1:i int):\n"
         "    v2 int = get v0:xs, v1:i !s0\n"
         "    v3 int = const 2\n"
         "    v4 int = add v2, v3 !s1\n"
         "    set v0:xs, v1:i, v4 !s2\n"
         "    return"},
        // Changed in place after, zs gets a copy; only rebound, it shares
        // (rebindshare).
        {"fn f(xs List[List[int]])\n"
         "    ys := xs[0]\n"
         "    mut zs := [1]\n"
         "    zs = ys\n"
         "    zs.push(2)\n"
         "",
         "fn f(v0:xs List[List[int]]) unit\n"
         "  b0(v0:xs List[List[int]]):\n"
         "    v1 int = const 0\n"
         "    v2:ys List[int] = get v0:xs, v1 !s0\n"
         "    v3 int = const 1\n"
         "    v5:zs List[int] = call rt.list_new_leaf(v3)\n"
         "    call rt.list_push(v5:zs, v3)\n"
         "    v6 int = const 8\n"
         "    v7 List[int] = call rt.list_copy(v2:ys, v6)\n"
         "    v8 int = const 2\n"
         "    call rt.list_push(v7, v8)\n"
         "    return"},
        {"fn f(xs List[List[int]])\n"
         "    ys := xs[0]\n"
         "    mut zs := [1]\n"
         "    zs = ys\n"
         "",
         "fn f(v0:xs List[List[int]]) unit\n"
         "  b0(v0:xs List[List[int]]):\n"
         "    v1 int = const 0\n"
         "    v2:ys List[int] = get v0:xs, v1 !s0\n"
         "    v3 int = const 1\n"
         "    v5:zs List[int] = call rt.list_new_leaf(v3)\n"
         "    call rt.list_push(v5:zs, v3)\n"
         "    return"},
        {"fn bump(mut a List[List[int]]) int\n"
         "    1\n"
         "fn f(a List[List[int]], i int, j int)\n"
         "    a[i][j] = bump(mut a)\n"
         "",
         "fn bump(v0:a List[List[int]]) int\n"
         "  b0(v0:a List[List[int]]):\n"
         "    v1 int = const 1\n"
         "    return v1\n"
         "fn f(v0:a List[List[int]], v1:i int, v2:j int) unit\n"
         "  b0(v0:a List[List[int]], v1:i int, v2:j int):\n"
         "    v3:~r5 int = call bump(v0:a)\n"
         "    v4 List[int] = get v0:a, v1:i !s1\n"
         "    set v4, v2:j, v3:~r5 !s2\n"
         "    return"},
        {"fn f()\n"
         "    mut xs := List[int]()\n"
         "    ys := []\n"
         "    ys.push(3)\n"
         "    xs.push(ys.len())\n"
         "",
         "fn f() unit\n"
         "  b0:\n"
         "    v0 int = const 0\n"
         "    v1:xs List[int] = call rt.list_new_leaf(v0)\n"
         "    v3:ys List[int] = call rt.list_new(v0)\n"
         "    v4 int = const 3\n"
         "    call rt.list_push(v3:ys, v4)\n"
         "    v5 int = const 1\n"
         "    call rt.list_push(v1:xs, v5)\n"
         "    return"},

    };
    for (const Case& c : cases)
        EXPECT_EQ(program_fns(c.src), c.mir) << c.src;
}

// The unwind stack calls and drops of a function, in block order; a pop
// shows how many entries it removes.
std::string unwind_steps(const std::string& src, const std::string& fn) {
    auto r = lower({source(src)});
    if (!r.ok()) return "problems:\n" + problems(r.error());
    std::vector<std::string> out;
    for (const auto& f : r->funcs) {
        if (f.name != fn) continue;
        std::map<int64_t, int64_t> consts;
        for (const auto& b : f.blocks)
            for (const auto& i : b.insts)
                if (i.opcode == mir::Opcode::Const) consts[i.dst] = i.imm;
        for (const auto& b : f.blocks)
            for (const auto& i : b.insts) {
                if (i.opcode != mir::Opcode::Call) continue;
                if (i.name == "rt.unwind_pop")
                    out.push_back("pop " + std::to_string(consts[i.a]));
                else if (text::starts_with(i.name, "rt.unwind_") || text::starts_with(i.name, "drop."))
                    out.push_back(i.name);
            }
    }
    return text::join(out, ", ");
}

TEST(LowerControl, OwnersJoinTheUnwindStack) {
    const std::string head =
        "unique struct Res\n    n int\n"
        "fn take(move r Res)\n    return\n";
    struct Steps {
        const char* body;
        const char* steps;
    };
    const Steps cases[] = {
        // Registered where owned; a return pops the entry, then releases.
        {"fn f(k int) int\n    r := Res(n: 1)\n    if k > 0\n        return 0\n    k\n",
         "rt.unwind_push, pop 1, drop.Res, pop 1, drop.Res"},
        // A move disarms the entry; every exit still pops it, and nothing
        // is left to drop.
        {"fn f()\n    r := Res(n: 1)\n    take(move r)\n", "rt.unwind_push, rt.unwind_disarm, pop 1"},
        // An overwrite disarms the old entry, drops the old value and
        // registers the new one.
        {"fn f()\n    mut r := Res(n: 1)\n    r = Res(n: 2)\n",
         "rt.unwind_push, rt.unwind_disarm, drop.Res, rt.unwind_push, pop 2, drop.Res"},
        // Two owners and a defer leave together at the block's end.
        {"fn f()\n    a := Res(n: 1)\n    defer print(1)\n    b := Res(n: 2)\n",
         "rt.unwind_push, rt.unwind_push, rt.unwind_push, pop 3, drop.Res, drop.Res"},
        // A program without unique values never touches the stack.
        {"fn f(k int) int\n    x := k + 1\n    x\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unwind_steps(head + c.body, "f"), c.steps) << c.body;
}

}  // namespace
}  // namespace lower_test

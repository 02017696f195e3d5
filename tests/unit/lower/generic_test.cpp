// Generic instances and contract checks as the lowering emits them: which
// functions exist, what they call, and what a build without contracts keeps.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture.hpp"

namespace lower_test {
namespace generic_cases {

std::vector<std::string> fn_names(const mir::Module& m) {
    std::vector<std::string> out;
    for (const auto& f : m.funcs)
        if (!text::starts_with(f.name, "rt.")) out.push_back(f.name);
    return out;
}

std::vector<std::string> callees(const mir::Module& m, const std::string& fn) {
    std::vector<std::string> out;
    for (const auto& f : m.funcs)
        if (f.name == fn)
            for (const auto& b : f.blocks)
                for (const auto& i : b.insts)
                    if (i.opcode == mir::Opcode::Call && !text::starts_with(i.name, "rt.")) out.push_back(i.name);
    return out;
}

const char* TRAP_RT =
    "fn out_str(s str)\n    return\n"
    "fn out_int(n int)\n    return\n"
    "fn out_nl()\n    return\n"
    "fn out_quoted(s str)\n    return\n"
    "fn trap_begin(h str)\n    return\n"
    "fn trap_end(t str)\n    return\n";

TEST(LowerGeneric, OneInstancePerTypeArgumentList) {
    // Two calls with int make one instance; str makes a second; the
    // generic itself has no function of its own.
    auto r = lower({source("fn id[T](x T) T\n"
                           "    x\n"
                           "struct Box[T]\n"
                           "    v T\n"
                           "fn Box.get(self) T\n"
                           "    self.v\n"
                           "fn main()\n"
                           "    print(id(1) + id(2))\n"
                           "    print(id(\"s\"))\n"
                           "    print(Box(v: 3).get() + Box[int](v: 4).get())\n")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    // Instances are lowered last queued first.
    EXPECT_EQ(text::join(fn_names(*r), " "), "main Box[int].get id[str] id[int]");
    EXPECT_EQ(text::join(callees(*r, "main"), " "), "id[int] id[int] id[str] Box[int].get Box[int].get");
}

TEST(LowerGeneric, Refusals) {
    const struct {
        const char* src;
        const char* problems;
    } cases[] = {
        // A label that names no parameter isn't dropped: refused in check's words.
        {"fn f[T](x T) T\n    x\nfn main()\n    print(f(y: 1))\n", "main.zyl:4:13 expr.call.3 `f` has no parameter `y`"},
        {"fn str.wrap[T](self, x T) str\n    self\n",
         "main.zyl:1:8 native.subset.1 `str.wrap`: generic methods aren't in the native subset yet"},
        {"struct P[A, B]\n    a A\n    b B\nfn main()\n    p := P(1)\n",
         "main.zyl:5:10 native.subset.1 not in the native subset yet: `P(...)` without every field"},
        {"enum O[T]\n    No\n    Yes(value T)\nfn main()\n    o := O.No\n",
         "main.zyl:5:12 native.subset.1 can't tell `T` of `O` here: give it, as in `O[T](...)`"},
        {"enum E[T]\n    A(v T)\nfn main()\n    e := E.Zed(1)\n",
         "main.zyl:4:12 native.subset.1 not in the native subset yet: `E` has no variant `Zed`"},
        // Instances that would ask for ever larger instances of themselves.
        {"fn grow[T](x T, n int) int\n    if n == 0\n        return 0\n    grow([x], n - 1)\n"
         "fn main()\n    print(grow(1, 3))\n",
         "main.zyl:1:4 native.subset.1 `grow` needs ever deeper type arguments of itself"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(problems_of(c.src), c.problems) << c.src;
}

TEST(LowerContracts, ConditionsCallUncheckedCopies) {
    // A clause's calls go to ".nc" copies, one per callee however often it
    // is named, and a clause that calls its own function ends.
    auto r = lower({source("fn g(n int) int\n"
                           "    n\n"
                           "fn f(n int) int\n"
                           "    requires g(n) > 0\n"
                           "    ensures f(n) == result\n"
                           "    n\n"
                           "fn main()\n"
                           "    print(f(1) + f(2))\n")},
                   TRAP_RT);
    ASSERT_TRUE(r.ok()) << problems(r.error());
    EXPECT_EQ(text::join(callees(*r, "main"), " "), "g.nc f g.nc f");
    EXPECT_EQ(text::join(callees(*r, "f"), " "), "f.nc");
    EXPECT_EQ(text::join(callees(*r, "f.nc"), " "), "");
    auto names = fn_names(*r);
    EXPECT_EQ(std::count(names.begin(), names.end(), "f.nc"), 1);
}

TEST(LowerContracts, NoContractsLeavesNoChecks) {
    const char* src =
        "struct R\n"
        "    lo int\n"
        "    invariant lo >= 0\n"
        "fn f(n int) int\n"
        "    requires n > 0\n"
        "    ensures result > 5\n"
        "    n + 1\n"
        "fn show(k int)\n"
        "    print(f(k))\n"
        "    print(R(lo: k).lo)\n";
    auto traps = [&] {
        auto r = lower({source(src)}, TRAP_RT);
        EXPECT_TRUE(r.ok());
        int64_t n = 0;
        for (const auto& f : r->funcs)
            for (const auto& b : f.name == "f" || f.name == "show" ? f.blocks : std::vector<mir::Block>{})
                for (const auto& i : b.insts)
                    n += i.opcode == mir::Opcode::Call && i.name == "rt.trap_begin";
        return n;
    };
    EXPECT_EQ(traps(), 3);
    setenv("ZYL_INSTRUMENT", "lines,nocontracts", 1);
    EXPECT_EQ(traps(), 0);
    unsetenv("ZYL_INSTRUMENT");
}

TEST(LowerCells, MutSizedParameterStoresThroughItsCell) {
    // A `mut` u8 is replaced whole by an assignment: without a cell the
    // caller's variable would never see the new value.
    auto r = lower({source("fn set(mut b u8, v u8)\n    b = v\n")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    EXPECT_EQ(fns(r, {"set"}),
              "fn set(v0 *(u8), v1:v u8) unit\n"
              "  b0(v0 *(u8), v1:v u8):\n"
              "    v2:b u8 = load v0 +0\n"
              "    store v0, v1:v +0\n"
              "    return");
}

}  // namespace
}  // namespace lower_test

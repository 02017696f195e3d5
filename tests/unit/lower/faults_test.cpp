// Faults that the lowering must not have: list walks read past the end of
// a shrinking list, problems out of order, runtime code left without the
// generated functions it asks for, and deep trees that overflow the stack.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "host/stack.hpp"

namespace lower_test {
namespace faults_cases {

const mir::Func* find_fn(const mir::Module& m, const std::string& name) {
    for (const auto& f : m.funcs)
        if (f.name == name) return &f;
    return nullptr;
}

int64_t count_ops(const mir::Func& f, mir::Opcode op, const std::string& name = "") {
    int64_t n = 0;
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts)
            if (i.opcode == op && (name.empty() || i.name == name)) n++;
    return n;
}

TEST(LowerFaults, ListWalkNeverReadsPastTheCurrentEnd) {
    // Without a checker, a call that gets the list may shrink it: unless the
    // body is proven to leave the length alone, the walk reads a private
    // copy or tests the index against the current length on every pass.
    struct Case {
        const char* body;
        int64_t copies;
        int64_t lens;  // 1: the length read before the loop only
    };
    const Case cases[] = {
        {"    for x in xs\n        t += x\n", 0, 1},
        {"    for x in xs\n        xs.push(x)\n", 1, 1},
        {"    for x in xs\n        shrink(mut xs)\n", 1, 1},
        {"    for x in xs\n        look(xs)\n", 0, 2},
        {"    for x in xs\n        print(x)\n", 0, 2},
        {"    for mut x in xs\n        shrink(mut xs)\n", 0, 2},
        {"    for mut x in xs\n        x += 1\n", 0, 1},
        {"    for i in 0..xs.len()\n        shrink(mut xs)\n", 0, 1},
    };
    for (const Case& c : cases) {
        std::string src =
            "fn shrink(mut xs List[int])\n    return\nfn look(xs List[int])\n    return\n"
            "fn f(xs List[int])\n    mut t := 0\n" +
            std::string(c.body);
        auto r = lower({source(src)});
        ASSERT_TRUE(r.ok()) << c.body << problems(r.error());
        const mir::Func* f = find_fn(*r, "f");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(count_ops(*f, mir::Opcode::Call, "rt.list_copy"), c.copies) << c.body;
        EXPECT_EQ(count_ops(*f, mir::Opcode::Len), c.lens) << c.body;
    }
}

TEST(LowerFaults, StructListWalkCopiesOnlyWhatACallMayChange) {
    // A call may change the list through storage it was given: a `mut`
    // argument or a method's receiver, or any call once the program has ref
    // cells. A plain call can't, nor can a function value (it captures by
    // value), so no copy is walked. Each row: the code of `f`, then the
    // copies it makes.
    const std::string head = "struct B\n    xs List[int]\nfn shrink(mut b B)\n    return\nfn B.touch(mut self)\n"
                             "    return\nfn look(x int) int\n    x\n";
    const std::string f = "fn f(b B, mut c B)\n    mut t := 0\n";
    const std::string walk = "    for x in b.xs\n        ";
    const std::pair<std::string, int64_t> rows[] = {
        {f + walk + "t += look(x)\n", 0},
        {f + walk + "shrink(mut c)\n", 1},
        {f + walk + "c.touch()\n", 1},
        {f + "    g := look\n" + walk + "t += g(x)\n", 0},
        {f + walk + "b.xs.push(x)\n", 1},
        {"fn keep(r ref B)\n    return\n" + f + walk + "t += look(x)\n", 1},
    };
    for (const auto& [code, copies] : rows) {
        auto r = lower({source(head + code)});
        ASSERT_TRUE(r.ok()) << code << problems(r.error());
        const mir::Func* fn = find_fn(*r, "f");
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(count_ops(*fn, mir::Opcode::Call, "rt.list_copy"), copies) << code;
    }
}

TEST(LowerFaults, ProblemsInFileLineColumnOrder) {
    // A packed key (line * 1000 + column) would put a problem at column 1015
    // of line 2 after one at column 10 of line 3.
    std::string wide = "fn f()\n    x := \"" + std::string(1000, 'a') + "\" + nope1\n    y := nope2\n";
    auto p = problems_of({source(wide)});
    EXPECT_EQ(p,
              "main.zyl:2:1015 native.subset.1 `nope1` isn't in the native subset yet (only locals, parameters "
              "and constants)\n"
              "main.zyl:3:10 native.subset.1 `nope2` isn't in the native subset yet (only locals, parameters and "
              "constants)");
    // Files first, then lines; equal positions keep the order of report.
    auto two = problems_of({source("fn main()\n    a := 1\n    b := nope\n"), source("fn g()\n    nope\n", "m"),
                            source("fn h()\n    x := [1 .. 2]\n", "n")});
    EXPECT_EQ(two,
              "main.zyl:3:10 native.subset.1 `nope` isn't in the native subset yet (only locals, parameters and "
              "constants)\n"
              "m/m.zyl:2:5 native.subset.1 `nope` isn't in the native subset yet (only locals, parameters and "
              "constants)\n"
              "n/m.zyl:2:13 native.subset.1 not in the native subset yet: a range outside `for`");
}

TEST(LowerFaults, RuntimeCodeGetsTheGeneratedFunctionsItAsksFor) {
    // Printing a nested list reaches rt.out_list_deep only after the program
    // and its generated functions are done; its binding asks for the copy
    // function of the list type, whose body calls another runtime entry.
    const char* rt =
        "fn out_nl()\n    return\n"
        "fn out_list_deep(xs List[List[int]], depth int, kind int)\n    mut ys := xs\n    return\n"
        "fn list_copy_deep(xs List[List[int]], depth int, size int) List[List[int]]\n"
        "    return List[List[int]]()\n";
    auto r = lower({source("fn main()\n    print([[1]])\n")}, rt);
    ASSERT_TRUE(r.ok()) << problems(r.error());
    const mir::Func* copy = find_fn(*r, "copy.List[List[int]]");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(mir::func_text(*copy),
              "fn copy.List[List[int]](v0 List[List[int]]) List[List[int]]\n"
              "  b0(v0 List[List[int]]):\n"
              "    v1 int = const 8\n"
              "    v2 int = const 1\n"
              "    v3 List[List[int]] = call rt.list_copy_deep(v0, v2, v1)\n"
              "    return v3");
    EXPECT_NE(find_fn(*r, "rt.list_copy_deep"), nullptr);
}

std::string rep(const std::string& s, int n) { return text::repeat(s, n); }

std::string nested_ifs(int n, const std::string& inner) {
    std::string src = "fn f(x bool, a int, b int)\n";
    for (int d = 1; d <= n; d++)
        src += rep("    ", d) + "if x\n";
    return src + rep("    ", n + 1) + inner + "\n";
}

TEST(LowerFaults, DeepestParsedTreesLowerAndDeeperOnesAreRefused) {
    // The deepest trees the parser accepts: long chains, nested `if`
    // expressions and blocks, and chains inside them.
    const std::string accepted[] = {
        "fn f(a int)\n    x := a" + rep(" + a", 3999) + "\n",
        "fn f(x bool, a int, b int)\n    y := " + rep("if x then ", 197) + "a" + rep(" else b", 197) + "\n",
        nested_ifs(197, "print(a)"),
        nested_ifs(100, "z := " + rep("if x then ", 90) + "a" + rep(" + a", 3999) + rep(" else b", 90)),
        nested_ifs(190, "z := a" + rep(" + a", 3999)),
    };
    for (const auto& src : accepted) {
        std::string out;
        stack::run_big([&] {
            out = problems_of({source(src)});
            return 0;
        });
        EXPECT_EQ(out, "lowered") << src.substr(0, 80);
    }
    // Only a tree built by hand goes past the bound; it is refused, not
    // walked to the end of the stack.
    ast::Expr e{ast::Expr::Name{"a", {2, 10}}};
    for (int k = 0; k < 7000; k++)
        e = ast::Expr{ast::Expr::Unary{ast::UnOp::Not, e, {2, 10}}};
    mir::Source s = source("fn f(a bool)\n    x := a\n");
    std::get<ast::Stmt::Let>((*s.prog.fns[0].body)[0].v).value = e;
    std::string out;
    stack::run_big([&] {
        out = problems_of({s});
        return 0;
    });
    EXPECT_EQ(out,
              "main.zyl:2:10 native.subset.1 not in the native subset yet: code nested more than 6400 levels deep");
}

}  // namespace
}  // namespace lower_test

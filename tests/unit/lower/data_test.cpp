// The data lowering: cells for `mut` arguments, struct literals and field
// defaults, module constants with their step-counted copies, enum values,
// and the generated equality, ordering and copy functions.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.hpp"
#include "mir/lower/core/consts.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "rules/rules.hpp"

namespace lower_test {
namespace data_cases {

// Pairs a whole source program with the exact text `problems_of` should give for it. A test body
// may declare its own `Case`, which then hides this one, as the first test below does.
struct Case {
    const char* src;
    const char* want;
};

// Searches by exact name, including generated names such as "init.consts", "eq.S" or "f#ct". The
// result points into `m.funcs`, so it holds only while the module lives and that vector isn't
// changed.
const mir::Func* find_fn(const mir::Module& m, const std::string& name) {
    for (const auto& f : m.funcs)
        if (f.name == name) return &f;
    // A missing function is an ordinary answer: the constants test uses it to show that no
    // initialiser was made. A test that dereferences the result directly relies on the name being
    // there.
    return nullptr;
}

// The instructions of a function that call `callee`.
std::vector<mir::Inst> calls_of(const mir::Func& f, const std::string& callee) {
    // The matches are copied out in block order and then instruction order, so a test may index or
    // count them freely. The count is of call instructions in the code, not of calls at run time:
    // a call inside a loop counts once.
    std::vector<mir::Inst> out;
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts)
            if (i.opcode == mir::Opcode::Call && i.name == callee) out.push_back(i);
    return out;
}

// The immediate of the "const" that defines value v.
std::optional<int64_t> const_of(const mir::Func& f, int64_t v) {
    // The first match is enough because a value is defined by one instruction. If v comes from
    // something other than a constant, the result is empty, and comparing it with a number fails
    // instead of matching by accident.
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts)
            if (i.dst == v && i.opcode == mir::Opcode::Const) return i.imm;
    return std::nullopt;
}

// Runs the same program twice, with no switch off and with `cellpass` off, and compares the full
// text of `twice` and `main`. Only `twice` may differ, since it is the function that passes on a
// parameter it received as `mut`.
TEST(LowerData, CellsCarryMutArguments) {
    // The caller fills a cell and the callee stores through it at each
    // assignment. A `mut` parameter passed on lends its own cell; with
    // cellpass off it travels in a fresh cell whose result is written
    // through to its own caller's cell.
    const std::string src = "fn bump(mut n int)\n"
                            "    n = n + 1\n"
                            "fn twice(mut n int)\n"
                            "    bump(mut n)\n"
                            "    bump(mut n)\n"
                            "fn main()\n"
                            "    mut k := 1\n"
                            "    twice(mut k)\n"
                            "    print(k)\n";
    // The same text is expected in both runs. `k` is a local with no cell of its own, so `main`
    // allocates one, stores 1 in it, lends it to `twice` and prints what it loads back. Printing
    // v0 instead would show the old 1.
    const std::string main_fn = "fn main() unit\n"
                                "  b0:\n"
                                "    v0:k int = const 1\n"
                                "    v1 int = const 8\n"
                                "    v2 int = const 4\n"
                                "    v3 int = call rt.alloc(v1, v2)\n"
                                "    store v3, v0:k +0\n"
                                "    call twice(v3)\n"
                                "    v4 int = load v3 +0\n"
                                "    call rt.out_int(v4)\n"
                                "    call rt.out_nl()\n"
                                "    return";
    // Hides the outer `Case`: here a row holds the switch names to turn off and the text of
    // `twice` they lead to.
    struct Case {
        const char* off;
        const char* twice;
    };
    // In the first row both calls to `bump` get v0, the caller's own cell. In the second each call
    // gets a new cell, v4 and then v8. The second cell starts from v5, what the first `bump` left,
    // and v0 is written after each call. If `k` is 1, v0 therefore holds 2 after the first call
    // and 3 after the second.
    for (const Case& c : {Case{"",
                               "fn twice(v0 *(int)) unit\n"
                               "  b0(v0 *(int)):\n"
                               "    v1:n int = load v0 +0\n"
                               "    call bump(v0)\n"
                               "    v2 int = load v0 +0\n"
                               "    store v0, v2 +0\n"
                               "    call bump(v0)\n"
                               "    v3 int = load v0 +0\n"
                               "    store v0, v3 +0\n"
                               "    return\n"},
                          Case{"cellpass",
                               "fn twice(v0 *(int)) unit\n"
                               "  b0(v0 *(int)):\n"
                               "    v1:n int = load v0 +0\n"
                               "    v2 int = const 8\n"
                               "    v3 int = const 4\n"
                               "    v4 int = call rt.alloc(v2, v3)\n"
                               "    store v4, v1:n +0\n"
                               "    call bump(v4)\n"
                               "    v5 int = load v4 +0\n"
                               "    store v0, v5 +0\n"
                               "    v8 int = call rt.alloc(v2, v3)\n"
                               "    store v8, v5 +0\n"
                               "    call bump(v8)\n"
                               "    v9 int = load v8 +0\n"
                               "    store v0, v9 +0\n"
                               "    return\n"}}) {
        // The switch string names what is turned off, so the empty one turns nothing off.
        // `c.twice` ends in a newline and `main_fn` does not, because the functions are joined by
        // newlines with none after the last.
        auto r = lower({source(src)}, PRINT_RT, mir::OptSwitches::parse(c.off));
        EXPECT_EQ(fns(r, {"twice", "main"}), std::string(c.twice) + main_fn) << c.off;
    }
}

// Passes a string and an enum with a payload variant as `mut`, then looks at the two constants
// given to each allocation. `B(v int)` matters here: an enum with only unit variants is a bare
// tag, not a pointer.
TEST(LowerData, CellsOfPointersAreScanned) {
    // A string, optional or enum in a cell is a pointer: a pointer-free
    // cell (kind 11) would let the collector free what the cell holds.
    auto r = lower({source("enum E\n"
                           "    A\n"
                           "    B(v int)\n"
                           "fn set(mut s str, mut e E)\n"
                           "    s = \"b\"\n"
                           "fn main()\n"
                           "    mut s := \"a\"\n"
                           "    mut e := A\n"
                           "    set(mut s, mut e)\n"
                           "    print(s)\n")});
    // A failed lowering ends the test here with its problems as the message. Going on would
    // dereference a result that has no module.
    ASSERT_TRUE(r.ok()) << problems(r.error());
    auto allocs = calls_of(*find_fn(*r, "main"), "rt.alloc");
    // One cell for `s` and one for `e`. The enum value `A` adds none, since a unit variant is
    // loaded from its shared slot.
    ASSERT_EQ(allocs.size(), 2u);
    // The arguments of `rt.alloc` are value numbers, so `const_of` follows each back to the
    // constant that defines it: 8 for the size, then the kind.
    for (const auto& a : allocs) {
        EXPECT_EQ(const_of(*find_fn(*r, "main"), a.arg(0)), 8);
        EXPECT_EQ(const_of(*find_fn(*r, "main"), a.arg(1)), mir::CELL_KIND);
    }
    // The loop above compares with `CELL_KIND` itself and would still pass if that constant became
    // the pointer-free kind. This line pins the constant down.
    EXPECT_NE(mir::CELL_KIND, 11);
}

// `self` is declared `mut` and the method replaces it as a whole, so the caller's variable `l` has
// to receive a new value, not just a changed field. The test follows the cell from the call to the
// load after it and on to the comparison.
TEST(LowerData, MutSelfOfAnEnumTravelsInACell) {
    auto r = lower({source("enum Light\n"
                           "    Off\n"
                           "    On(level int)\n"
                           "fn Light.toggle(mut self)\n"
                           "    self = On(level: 1)\n"
                           "fn main()\n"
                           "    mut l := Off\n"
                           "    l.toggle()\n"
                           "    print(l == Off)\n")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    const mir::Func* t = find_fn(*r, "Light.toggle");
    ASSERT_TRUE(t);
    // `params` holds value numbers and `vals` gives the type of each, so this reads the type of
    // the first parameter. It must be the cell type for `Light`, not `Light` itself.
    EXPECT_EQ(t->vals[t->params[0]], *mir::cell_of(mir::Ty::Enum("Light")));
    // The caller reads the cell back and compares what the method left.
    const mir::Func* m = find_fn(*r, "main");
    auto call = calls_of(*m, "Light.toggle");
    ASSERT_EQ(call.size(), 1u);
    // The number of the value passed as `self`. The search below recognises the read-back by this
    // number, so it finds only loads made through the same cell.
    int64_t cell = call[0].arg(0);
    // Stays at -1 if no load goes through the cell. The assertion after the loop then stops the
    // test before the number is used.
    int64_t back = -1;
    for (const auto& b : m->blocks)
        for (const auto& i : b.insts)
            if (i.opcode == mir::Opcode::Load && i.n == 1 && i.arg(0) == cell) back = i.dst;
    ASSERT_GE(back, 0);
    // Against the unit variant `Off`, the comparison reads the tag of what
    // came back instead of calling the equality function.
    bool tag_read = false;
    // Looks for a load at offset 0 from the value read back, which is where an enum object keeps
    // its tag. A tag read from the old value of `l` would have another base and would not count.
    for (const auto& b : m->blocks)
        for (const auto& i : b.insts)
            tag_read = tag_read || (i.opcode == mir::Opcode::Load && i.imm == 0 && i.arg(0) == back);
    EXPECT_TRUE(tag_read);
    // The tag load alone would not rule out a call to the equality function beside it, so its
    // absence is checked as well.
    EXPECT_TRUE(calls_of(*m, "eq.Light").empty());
}

// Each row is a program with one mistake and the complete report for it: position, rule and
// message. Columns count from one and point at the offending part. In `    bump(mut 3)` the
// literal stands in column 14, after four spaces and `bump(mut `.
TEST(LowerData, Refusals) {
    // The rows also fix which mistake is reported first. `E.B(v: 1, v: 2)` is refused at `B` when
    // the variant has one field, for not giving every field exactly. When it has two, the number
    // of labels fits and the repeated `v` is reported at column 20.
    const Case cases[] = {
        {"fn bump(mut n int)\n"
         "    n = n + 1\n"
         "fn main()\n"
         "    bump(mut 3)\n",
         "main.zyl:4:14 native.subset.1 this `mut` argument isn't a variable, field or element"},
        {"fn bump(mut n int)\n"
         "    n = n + 1\n"
         "fn main()\n"
         "    k := 1\n"
         "    bump(k)\n",
         "main.zyl:5:10 native.subset.1 an argument for a `mut` parameter without `mut`"},
        // A field named twice is refused at its second label, before any
        // object is built.
        {"struct P\n"
         "    x int\n"
         "    y int\n"
         "fn main()\n"
         "    p := P(x: 1, x: 2)\n",
         "main.zyl:5:18 native.subset.1 field `x` is given twice"},
        {"struct P\n"
         "    x int\n"
         "fn main()\n"
         "    p := P(x: 1, w: 2)\n",
         "main.zyl:4:18 native.subset.1 `P` has no field `w`"},
        {"struct P\n"
         "    x int\n"
         "    y int\n"
         "fn main()\n"
         "    p := P(y: 1)\n",
         "main.zyl:5:11 native.subset.1 field `x` of `P` is missing"},
        // A default of the wrong type is reported at the default.
        {"struct P\n"
         "    x int = \"s\"\n"
         "fn main()\n"
         "    p := P()\n",
         "main.zyl:2:13 native.subset.1 expected `int`, found `str`"},
        {"enum E\n"
         "    A\n"
         "    B(v int)\n"
         "fn main()\n"
         "    e := E.B(v: 1, v: 2)\n",
         "main.zyl:5:12 native.subset.1 not in the native subset yet: `B(...)` without every field"},
        {"enum E\n"
         "    A\n"
         "    B(v int, w int)\n"
         "fn main()\n"
         "    e := E.B(v: 1, v: 2)\n",
         "main.zyl:5:20 native.subset.1 field `v` of `B` is given twice"},
        {"enum E\n"
         "    A\n"
         "    B(v int)\n"
         "fn main()\n"
         "    e := E.C\n",
         "main.zyl:5:12 native.subset.1 not in the native subset yet: `E` has no variant `C`"},
        {"fn f(a f32, b f32) f32\n"
         "    a % b\n",
         "main.zyl:2:7 native.subset.1 `%` on `f32`"},
        {"fn f(a f32, b f32) f32\n"
         "    a.hypot(b.to_float())\n",
         "main.zyl:2:7 native.subset.1 not in the native subset yet: `.hypot()` on `f32`"},
        {"fn f(a bytes, b bytes) bytes\n"
         "    a * b\n",
         "main.zyl:2:7 native.subset.1 `*` on `bytes` isn't in the native subset yet"},
        {"fn f(a bytes) str\n"
         "    a.upper()\n",
         "main.zyl:2:7 native.subset.1 not in the native subset yet: `.upper()` on `bytes`"},
        // Field assignment names the field the struct lacks, or the type
        // that has no fields to assign.
        {"struct P\n"
         "    x int\n"
         "fn main()\n"
         "    mut p := P(x: 1)\n"
         "    p.z += 1\n",
         "main.zyl:5:7 native.subset.1 `P` has no field `z`"},
        {"fn main()\n"
         "    mut n := 1\n"
         "    n.x = 2\n",
         "main.zyl:3:7 native.subset.1 assigning `.x` on `int` isn't in the native subset yet"},
        // `<` on records that hold something without an order.
        {"struct P\n"
         "    f int?\n"
         "fn f(a P, b P) bool\n"
         "    a < b\n",
         "main.zyl:4:7 native.subset.1 not in the native subset yet: ordering values of `P`"},
    };
    // The source is added to a failure message because the rows have no names. The comparison
    // isn't fatal, so one changed message doesn't hide the rows after it.
    for (const Case& c : cases)
        EXPECT_EQ(problems_of(c.src), c.want) << c.src;
}

// `P(x: f())` gives only the first field, so `y` and `z` come from their defaults. Both defaults
// have to be evaluated at the place where the record is made, and the empty list is a new one
// there.
TEST(LowerData, FieldDefaultsFollowTheGivenFields) {
    auto r = lower({source("struct P\n"
                           "    x int\n"
                           "    y List[int] = []\n"
                           "    z int = f()\n"
                           "fn f() int\n"
                           "    1\n"
                           "fn main()\n"
                           "    p := P(x: f())\n")});
    // The order of the calls is the point: `f` for the given `x`, then the new list for `y`, then
    // `f` again for the default of `z`. Sharing one call of `f` between `x` and `z`, or moving a
    // default ahead of `x`, would change this text.
    EXPECT_EQ(fns(r, {"main"}),
              "fn main() unit\n"
              "  b0:\n"
              "    v0 int = call f()\n"
              "    v1 int = const 0\n"
              "    v2 List[int] = call rt.list_new_leaf(v1)\n"
              "    v3 int = call f()\n"
              // p is never read: its values are made, in field order, and
              // the record itself is not.
              "    return");
}

// `C` is declared before `B` but needs its value. The test reads the order of calls in the
// initialiser, then checks that the counted copies are kept apart from the functions the program
// itself calls.
TEST(LowerData, ConstantsInDependencyOrder) {
    // C names B, so B is computed first whatever the declaration order;
    // `main` starts with the initialiser, and functions a constant calls
    // run as counted "#ct" copies while `main` keeps calling the plain one.
    auto r = lower({source("fn f() int\n"
                           "    1\n"
                           "fn g(x int) int\n"
                           "    x + 1\n"
                           "C := g(B)\n"
                           "B := f()\n"
                           "fn main()\n"
                           "    print(C + f())\n")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    // The name is fixed by the lowering. The function exists only if some constant has to be
    // computed at start, which the second program below shows from the other side.
    const mir::Func* init = find_fn(*r, "init.consts");
    ASSERT_TRUE(init);
    // Only the entry block is searched, so this also expects the calls to stand there one after
    // the other, with no branch between them.
    std::vector<std::string> order;
    for (const auto& i : init->blocks[0].insts)
        if (i.opcode == mir::Opcode::Call) order.push_back(i.name);
    // `f#ct` computes `B` and `g#ct` then computes `C` from it. In the other order `g` would be
    // given the slot of `B` before anything was stored in it.
    EXPECT_EQ(order, (std::vector<std::string>{"f#ct", "g#ct"}));
    // The initialiser must be the very first instruction of `main`, ahead of the load of `C` that
    // the print needs.
    EXPECT_EQ(find_fn(*r, "main")->blocks[0].insts[0].name, "init.consts");
    // This is the `f()` written inside `print`. It calls the plain function, since counting steps
    // is only for code that runs to compute a constant.
    EXPECT_EQ(calls_of(*find_fn(*r, "main"), "f").size(), 1u);
    // `f` has a single statement and its copy counts one step. In the next test `spin#ct` shows
    // two step calls before its loop and one inside it.
    EXPECT_EQ(calls_of(*find_fn(*r, "f#ct"), "rt.ctsteps_step").size(), 1u);
    EXPECT_TRUE(calls_of(*find_fn(*r, "f"), "rt.ctsteps_step").empty());

    // Constant expressions need no initialiser at all.
    auto plain = lower({source("K := 3\n"
                               "fn main()\n"
                               "    print(K)\n")});
    ASSERT_TRUE(plain.ok());
    // The value 3 can be used where `K` is named, so there is nothing to compute or store when the
    // program starts.
    EXPECT_FALSE(find_fn(*plain, "init.consts"));
}

// `spin` never leaves its loop, so the program can only end if something inside the loop stops it.
// The expected text shows what the initialiser sets up and where the copy uses it.
TEST(LowerData, EndlessConstantStopsAtTheStepLimit) {
    // The initialiser sets the limit before each call, and the loop body of
    // the copy counts a step per iteration, so the loop cannot run forever.
    auto r = lower({source("fn spin() int\n"
                           "    mut i := 0\n"
                           "    while true\n"
                           "        i += 1\n"
                           "    i\n"
                           "K := spin()\n"
                           "fn main()\n"
                           "    print(K)\n")});
    // Before calling the copy, the initialiser stores 0 through global 84, the limit 10000000
    // through global 85 and a string through global 86. Each step call passes the first two as
    // addresses and the third as a loaded string. The result goes through global 87. In b1 the
    // step call comes before the addition, and b1 jumps only to itself, so every round passes
    // through it.
    EXPECT_EQ(fns(r, {"init.consts", "spin#ct"}),
              "fn init.consts() unit\n"
              "  b0:\n"
              "    v0 int = const 0\n"
              "    v1 int = const 84\n"
              "    v2 int = prim global(v1)\n"
              "    store v2, v0 +0\n"
              "    v3 int = const 10000000\n"
              "    v4 int = const 85\n"
              "    v5 int = prim global(v4)\n"
              "    store v5, v3 +0\n"
              "    v6 str = str #0\n"
              "    v7 int = const 86\n"
              "    v8 int = prim global(v7)\n"
              "    store v8, v6 +0\n"
              "    v9 int = call spin#ct()\n"
              "    v10 int = const 87\n"
              "    v11 int = prim global(v10)\n"
              "    store v11, v9 +0\n"
              "    return\n"
              "fn spin#ct() int\n"
              "  b0:\n"
              "    v0 int = const 84\n"
              "    v1 int = prim global(v0)\n"
              "    v2 int = const 85\n"
              "    v3 int = prim global(v2)\n"
              "    v4 int = const 86\n"
              "    v5 int = prim global(v4)\n"
              "    v6 str = load v5 +0\n"
              "    v7 str = str #1\n"
              "    v8 int = const 2\n"
              "    v9 int = const 9\n"
              "    call rt.ctsteps_step(v1, v3, v6, v7, v8, v9)\n"
              "    v10:i int = const 0\n"
              "    v12 int = prim global(v0)\n"
              "    v14 int = prim global(v2)\n"
              "    v16 int = prim global(v4)\n"
              "    v17 str = load v16 +0\n"
              "    v19 int = const 3\n"
              "    v20 int = const 5\n"
              "    call rt.ctsteps_step(v12, v14, v17, v7, v19, v20)\n"
              "    jump b1(v10:i)\n"
              "  b1(v31:i int):\n"
              "    v22 int = prim global(v0)\n"
              "    v24 int = prim global(v2)\n"
              "    v26 int = prim global(v4)\n"
              "    v27 str = load v26 +0\n"
              "    v29 int = const 4\n"
              "    v30 int = const 11\n"
              "    call rt.ctsteps_step(v22, v24, v27, v7, v29, v30)\n"
              "    v32 int = const 1\n"
              "    v33 int = add v31:i, v32 !s2\n"
              "    jump b1(v33)");
}

// Covers the three forms an enum value takes: `d` of an enum with only unit variants, `x` and `y`
// naming the same unit variant in two ways, and `z` with a constant payload.
TEST(LowerData, EnumValues) {
    // A flat enum is its tag; a unit variant of any other enum is one
    // shared object, loaded from its global slot at every use, and so is a
    // variant whose fields are constants.
    auto r = lower({source("enum Dir\n"
                           "    Up\n"
                           "    Down\n"
                           "enum E\n"
                           "    A\n"
                           "    B(v int)\n"
                           "fn main()\n"
                           "    d := Down\n"
                           "    x := A\n"
                           "    y := E.A\n"
                           "    z := B(v: 2)\n"
                           "    print(x == y)\n")});
    // `d` is never read and leaves nothing in `main`. `x` and `y` both load from global 84 and so
    // hold the same object; `z` has its own slot, 85. The initialiser makes `A` with 16 bytes
    // although it has no field, since `B` needs 8 for the tag and 8 for `v`. The unused word at +8
    // is set to 0. `B(v: 2)` gets tag 1 at +0 and 2 at +8.
    EXPECT_EQ(fns(r, {"main", "init.enums"}),
              "fn main() unit\n"
              "  b0:\n"
              "    call init.enums()\n"
              "    v1 int = const 84\n"
              "    v2 int = prim global(v1)\n"
              "    v3:x E = load v2 +0\n"
              "    v5 int = prim global(v1)\n"
              "    v6:y E = load v5 +0\n"
              "    v7 int = const 85\n"
              "    v8 int = prim global(v7)\n"
              "    v9:z E = load v8 +0\n"
              // Against a unit variant, `==` is a test of the tag.
              "    v10 int = load v3:x +0\n"
              "    v11 int = const 0\n"
              "    v12 bool = eq v10, v11\n"
              "    call rt.out_bool(v12)\n"
              "    call rt.out_nl()\n"
              "    return\n"
              "fn init.enums() unit\n"
              "  b0:\n"
              "    v0 int = const 8\n"
              "    v1 int = const 5\n"
              // Every value of an enum passed as words has its largest
              // variant's size, so a reader may load all of them.
              "    v13 int = const 16\n"
              "    v14 int = const 5\n"
              "    v2 E = call rt.obj_new(v13, v14)\n"
              "    v15 int = const 0\n"
              "    store v2, v15 +8\n"
              "    v3 int = const 0\n"
              "    store v2, v3 +0\n"
              "    v4 int = const 84\n"
              "    v5 int = prim global(v4)\n"
              "    store v5, v2 +0\n"
              "    v6 int = const 16\n"
              "    v16 int = const 16\n"
              "    v17 int = const 5\n"
              "    v8 E = call rt.obj_new(v16, v17)\n"
              "    v9 int = const 1\n"
              "    store v8, v9 +0\n"
              "    v10 int = const 2\n"
              "    store v8, v10 +8\n"
              "    v11 int = const 85\n"
              "    v12 int = prim global(v11)\n"
              "    store v12, v8 +0\n"
              "    return");
}

// Two functions are set side by side: `g` compares with a variant written in the expression, `f`
// compares two parameters. Only `f` may need the general function for `E`.
TEST(LowerData, ComparingWithABuiltVariantTestsOnlyItsFields) {
    // Written on either side, the variant built in place is tested by tag
    // and fields inline; two unknown values call the equality function.
    for (const char* cmp : {"x == B(v: 2, w: 3)", "B(v: 2, w: 3) != x"}) {
        // The comparison is pasted into the body of `g`, so one program text serves both operand
        // orders and both `==` and `!=`.
        auto r = lower({source(std::string("enum E\n    A\n    B(v int, w int)\nfn f(x E, y E) bool\n    y == x\n"
                                           "fn g(x E) bool\n    ") +
                               cmp + "\nfn main()\n    print(g(A))\n    print(f(A, A))\n")});
        ASSERT_TRUE(r.ok()) << problems(r.error());
        const mir::Func* g = find_fn(*r, "g");
        // An empty list here means the whole comparison was written out in `g`. `cmp` is printed
        // on failure to tell the two rounds apart.
        EXPECT_TRUE(calls_of(*g, "eq.E").empty()) << cmp;
        // Counts loads at offsets 8 and 16, the places of `v` and `w` behind the tag at 0. Loads
        // of the tag and of global slots are at offset 0 and do not add to it.
        int64_t field_loads = 0;
        for (const auto& b : g->blocks)
            for (const auto& i : b.insts)
                field_loads += i.opcode == mir::Opcode::Load && (i.imm == 8 || i.imm == 16);
        // The count is exact, not a lower bound, so a field test that is dropped and one that is
        // made twice both show up. It must be the same for either operand order.
        EXPECT_EQ(field_loads, 4) << cmp;
        // The counterpart to `g`: neither operand of `y == x` has a known variant, so one call to
        // the general function is expected.
        EXPECT_EQ(calls_of(*find_fn(*r, "f"), "eq.E").size(), 1u);
    }
}

TEST(LowerData, LateSingletonIsStillMade) {
    // Code lowered after the generators ran (runtime functions and what
    // they reach) may name a unit variant: the initialiser is made again
    // with it, in place, and `main` still calls it once.
    mir::Lower lw;
    // The payload of `B` is needed for the test. Without it `E` would be a flat enum whose values
    // are bare tags, and `A` and `C` would need no shared objects.
    lw.enums.set("E", {mir::Case{"A", {}}, mir::Case{"B", {mir::Slot{"v", mir::Ty::Int()}}}, mir::Case{"C", {}}});
    lw.sigs.set("main", mir::Sig{});
    // `main` is the first function begun, which puts it at `lw.funcs[0]`. The last check of this
    // test depends on that position.
    lw.begin_fn("main", mir::Ty::Unit(), {});
    // Variants are named by their index, so this asks for `A` while `main` is still open. The
    // request is what makes the initialiser necessary.
    singleton(lw, mir::VariantRef{"E", 0});
    // The -1 stands for no returned value, as `main` returns unit. The block has to be finished
    // before `end_fn` closes the function.
    lw.finish(mir::return_of(-1));
    lw.end_fn("main", {1, 1});
    // First round of the generators: the initialiser now makes only `A`, and `call_inits` puts the
    // call to it into `main`.
    gen_init_enums(lw);
    call_inits(lw);
    // Index 2 is `C`. `main` is already closed and the initialiser already written, so this is the
    // late request the test is about.
    singleton(lw, mir::VariantRef{"E", 2});
    // The second round has to replace the old initialiser, not add another, and `call_inits` must
    // notice that `main` already calls it.
    gen_init_enums(lw);
    call_inits(lw);
    // Walks all functions without stopping at the first match, so that a second "init.enums" would
    // be counted. `find_fn` would hide it.
    int inits = 0;
    const mir::Func* init = nullptr;
    for (const auto& f : lw.funcs)
        if (f.name == "init.enums") {
            inits++;
            init = &f;
        }
    ASSERT_EQ(inits, 1);
    // One object each for `A` and `C`. A count of 1 would mean the late variant was missed; 3
    // would mean `A` was made twice in the rebuilt function.
    EXPECT_EQ(calls_of(*init, "rt.obj_new").size(), 2u);
    EXPECT_EQ(calls_of(lw.funcs[0], "init.enums").size(), 1u);
}

// The program compares `s` and `e` each with itself, the one case where a test for the same object
// would answer true. By IEEE rules 0.0 / 0.0 is a NaN, which is unequal even to itself, so both
// comparisons have to reach the float inside.
TEST(LowerData, NanInGeneratedEqualityAndOrdering) {
    // Floats inside compare with the float operators: no identity
    // shortcut makes a value holding a NaN equal to itself, and `cmp` of
    // floats never orders their bits as integers.
    auto r = lower({source("struct S\n"
                           "    x float\n"
                           "enum E\n"
                           "    A\n"
                           "    B(f float)\n"
                           "fn main()\n"
                           "    s := S(x: 0.0 / 0.0)\n"
                           "    e := B(f: 0.0 / 0.0)\n"
                           "    print(s == s)\n"
                           "    print(e == e)\n"
                           "    print(s.x.cmp(1.0) == Less)\n")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    for (const char* name : {"eq.S", "eq.E"}) {
        const mir::Func* f = find_fn(*r, name);
        ASSERT_TRUE(f) << name;
        // Set by any float comparison in the function. Together with the check in the loop it
        // demands the right operator as well as the absence of the wrong one.
        bool feq = false;
        for (const auto& b : f->blocks)
            for (const auto& i : b.insts) {
                if (i.opcode == mir::Opcode::Feq) feq = true;
                // An integer `Eq` whose operands are the two parameters themselves compares object
                // addresses. Other uses of `Eq` stay allowed, such as comparing the loaded tags of
                // two enum values.
                bool on_params = i.n == 2 && i.arg(0) == f->params[0] && i.arg(1) == f->params[1];
                EXPECT_FALSE(i.opcode == mir::Opcode::Eq && on_params) << name << " compares its values by identity";
            }
        EXPECT_TRUE(feq) << name;
    }
    const mir::Func* m = find_fn(*r, "main");
    // `s.x.cmp(1.0)` has to be built from float comparisons in place. Ordering floats by their
    // bits goes wrong for two negative numbers, whose bit patterns sort the opposite way.
    EXPECT_TRUE(calls_of(*m, "rt.int_cmp").empty());
    std::string text = mir::func_text(*m);
    // Searches the printed function for both float comparisons, and prints the whole text if one
    // is missing.
    EXPECT_TRUE(text::contains(text, "flt") && text::contains(text, "fgt")) << text;
}

TEST(LowerData, DeepValuesTrapInsteadOfOverflowing) {
    // A recursive type is copied and compared as deep as its value: the
    // generated functions of the cycle call each other with the stack check
    // of a recursive program call. In-place records copy their nested list
    // inline, so the list copy is the cycle; boxed records go through the
    // record's copy. The program changes `kids`, so a copy copies it.
    const char* src = "struct Node\n"
                      "    v int\n"
                      "    kids List[Node]\n"
                      "fn main()\n"
                      "    a := Node(v: 1, kids: [])\n"
                      "    mut b := a\n"
                      "    b.kids = []\n"
                      "    print(a == b)\n";
    using Steps = std::vector<std::pair<const char*, const char*>>;
    // Each row gives the switches to turn off and the calls that must link the generated functions
    // into a cycle. Only the copy side depends on the layout: with in-place lists
    // `copy.List[Node]` calls itself, with boxed records it goes through `copy.Node` and back.
    // Equality takes the same two steps in both.
    const struct {
        const char* opt_off;
        Steps steps;
    } layouts[] = {
        {"", {{"copy.List[Node]", "copy.List[Node]"}, {"eq.Node", "eq.List[Node]"}, {"eq.List[Node]", "eq.Node"}}},
        {"flat",
         {{"copy.Node", "copy.List[Node]"},
          {"copy.List[Node]", "copy.Node"},
          {"eq.Node", "eq.List[Node]"},
          {"eq.List[Node]", "eq.Node"}}},
    };
    for (const auto& l : layouts) {
        auto r = lower({source(src)}, PRINT_RT, mir::OptSwitches::parse(l.opt_off));
        ASSERT_TRUE(r.ok()) << problems(r.error());
        // `from` and `to` are one link of the cycle. Checking every link matters, because one call
        // without a stack check is a gap each round of the recursion passes through.
        for (const auto& [from, to] : l.steps) {
            const mir::Func* f = find_fn(*r, from);
            ASSERT_TRUE(f) << from;
            auto cs = calls_of(*f, to);
            // Exactly one call, as the next lines look only at the first. A second call to the
            // same function would otherwise go unchecked.
            ASSERT_EQ(cs.size(), 1u) << from << " -> " << to;
            // A negative site would mean that the call carries no check. This must be fatal, since
            // the next line uses the number as an index into `sites`.
            ASSERT_GE(cs[0].site, 0) << from << " -> " << to;
            EXPECT_EQ(r->sites[cs[0].site].rule, rules::code(Rule::err_trap_1));
        }
    }
}

TEST(LowerData, FlatEnumNamesAndVariants) {
    auto r = lower({source("enum Dir\n"
                           "    Up\n"
                           "    Down\n"
                           "fn name_of(d Dir) str\n"
                           "    d.name\n"
                           "fn all() List[Dir]\n"
                           "    Dir.variants()\n")});
    // `name_of` tests the tags in declaration order: `Up` is 0 and yields string 0 from b2, `Down`
    // is 1 and yields string 1 from b4. Block b5 is reached only if neither tag matches, and it
    // still passes a string, as b1 needs one from every way in. `variants()` makes a new list and
    // pushes 0 and then 1.
    EXPECT_EQ(fns(r, {"name_of", "all"}),
              "fn name_of(v0:d Dir) str\n"
              "  b0(v0:d Dir):\n"
              "    v2 Dir = const 0\n"
              "    v3 bool = eq v0:d, v2\n"
              "    branch v3, b2(), b3()\n"
              "  b1(v1 str):\n"
              "    return v1\n"
              "  b2:\n"
              "    v4 str = str #0\n"
              "    jump b1(v4)\n"
              "  b3:\n"
              "    v5 Dir = const 1\n"
              "    v6 bool = eq v0:d, v5\n"
              "    branch v6, b4(), b5()\n"
              "  b4:\n"
              "    v7 str = str #1\n"
              "    jump b1(v7)\n"
              "  b5:\n"
              "    v8 str = str #2\n"
              "    jump b1(v8)\n"
              "fn all() List[Dir]\n"
              "  b0:\n"
              "    v0 int = const 2\n"
              "    v1 List[Dir] = call rt.list_new(v0)\n"
              "    v2 Dir = const 0\n"
              "    call rt.list_push(v1, v2)\n"
              "    v3 Dir = const 1\n"
              "    call rt.list_push(v1, v3)\n"
              "    return v1");
}

TEST(LowerData, ComprehensionsBecomeLoops) {
    // The filter of a clause is tested inside its loop; the outer clause
    // stays outermost; the first push settles the element type.
    auto r = lower({source("fn f(xs List[int]) List[int]\n"
                           "    [x * 2 for x in xs if x > 0]\n"
                           "fn g(xs List[int], ys List[str]) List[str]\n"
                           "    [y for x in xs for y in ys]\n")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    // Keeps only three kinds of instruction, in block order: the filter's comparison, the
    // multiplication and the push. Loop counters and bounds would only make the list harder to
    // read.
    std::vector<std::string> f_ops;
    for (const auto& b : find_fn(*r, "f")->blocks)
        for (const auto& i : b.insts)
            if (i.opcode == mir::Opcode::Gt || i.opcode == mir::Opcode::Mul || (i.opcode == mir::Opcode::Call && i.name == "rt.list_push")) f_ops.push_back(std::string(mir::op_text(i.opcode)));
    // The comparison must come first, so that an element the filter rejects is neither computed
    // nor pushed. For [3, -1] only 3 is doubled, and the result is [6].
    EXPECT_EQ(f_ops, (std::vector<std::string>{"gt", "mul", "call"}));
    // The result takes its type from `y`, which comes from the inner clause. The outer `x` is an
    // int and only repeats the walk over `ys`.
    EXPECT_EQ(find_fn(*r, "g")->ret, mir::Ty::List(mir::Ty::Str()));
    // Either push entry is accepted. Adding the two counts demands one push in all, without fixing
    // which of them the lowering picks for strings.
    EXPECT_EQ(calls_of(*find_fn(*r, "g"), "rt.list_push_str").size() + calls_of(*find_fn(*r, "g"), "rt.list_push").size(),
              1u);
    // "lowered" is the answer of `problems_of` for a program without a problem. Braces make a set
    // here: one of ints is accepted, while the map elements in the next check are refused at the
    // opening brace.
    EXPECT_EQ(problems_of("fn f()\n"
                          "    ys := {x for x in [1]}\n"),
              "lowered");
    EXPECT_EQ(problems_of("fn f()\n"
                          "    ys := {{1: x} for x in [1]}\n"),
              "main.zyl:2:11 native.subset.1 not in the native subset yet: a set of `Map[int, int]`");
}

TEST(LowerData, EnumerateWalksTheListWithACounter) {
    // The index is the counter read before it is raised, so `continue`
    // cannot skip the raise. The twin counters stay apart here, as the
    // lowering makes them.
    auto r = lower({source("fn f(xs List[str]) int\n"
                           "    mut t := 0\n"
                           "    for i, x in xs.enumerate()\n"
                           "        if x == \"a\"\n"
                           "            continue\n"
                           "        t += i\n"
                           "    t\n")},
                     PRINT_RT, mir::OptSwitches::parse("twins"));
    // b1 carries the position v5, the index v8 and the total v13. The index is raised to v10 in
    // b2, before the test of `x`, and b4 hands v10 on whichever way it was reached. With ["a",
    // "b"] the first round goes through b5 to b4 and on to b1(1, 1, 0). The second adds v8, which
    // is 1, and the result is 1. If b5 jumped straight to b1, the position would never move.
    EXPECT_EQ(fns(r, {"f"}),
              "fn f(v0:xs List[str]) int\n"
              "  b0(v0:xs List[str]):\n"
              "    v1:t int = const 0\n"
              "    v4 int = len v0:xs\n"
              "    v20 int = data v0:xs\n"
              "    jump b1(v1:t, v1:t, v1:t)\n"
              "  b1(v5 int, v8:#en3 int, v13:t int):\n"
              "    v6 bool = lt v5, v4\n"
              "    branch v6, b2(), b3()\n"
              "  b2:\n"
              "    v7:x str = ldx v20, v5 *8\n"
              "    v9 int = const 1\n"
              "    v10 int = add v8:#en3, v9 !s0\n"
              "    v11 str = str #0\n"
              "    v12 bool = call rt.str_eq(v7:x, v11)\n"
              "    branch v12, b5(), b6()\n"
              "  b3:\n"
              "    return v13:t\n"
              "  b4(v19:t int):\n"
              "    v17 int = add v5, v9\n"
              "    jump b1(v17, v10, v19:t)\n"
              "  b5:\n"
              "    jump b4(v13:t)\n"
              "  b6:\n"
              "    v14 int = add v13:t, v8:#en3 !s1\n"
              "    jump b4(v14)");
}

TEST(LowerData, ByteWalkReadsInPlace) {
    // `continue` goes to the counter's raise, not past it; `to_int` is a
    // copy typed `int`, whose stores take a word.
    auto r = lower({source("fn total(b bytes) int\n"
                           "    mut t := 0\n"
                           "    for x in b\n"
                           "        if x.to_int() == 0\n"
                           "            continue\n"
                           "        t += x.to_int()\n"
                           "    t\n")});
    // The first byte lies 8 past the address of `b`, so v5 is worked out once and byte v7 is read
    // at v5 + v7. For the bytes 3, 0, 4 the zero goes through b5 with the total unchanged at 3,
    // the raise in b4 moves on, and the result is 7. The test against zero uses v1, as that value
    // is the constant 0 which also starts the total. Only the addition to the total carries a trap
    // site.
    EXPECT_EQ(fns(r, {"total"}),
              "fn total(v0:b bytes) int\n"
              "  b0(v0:b bytes):\n"
              "    v1:t int = const 0\n"
              "    v2 int = len v0:b\n"
              "    v3 int = prim str_addr(v0:b)\n"
              "    v4 int = const 8\n"
              "    v5 int = add v3, v4\n"
              "    jump b1(v1:t, v1:t)\n"
              "  b1(v7 int, v14:t int):\n"
              "    v8 bool = lt v7, v2\n"
              "    branch v8, b2(), b3()\n"
              "  b2:\n"
              "    v9 int = add v5, v7\n"
              "    v10:x u8 = prim load8(v9)\n"
              "    v11 int = copy v10:x\n"
              "    v13 bool = eq v11, v1:t\n"
              "    branch v13, b5(), b6()\n"
              "  b3:\n"
              "    return v14:t\n"
              "  b4(v20:t int):\n"
              "    v18 int = const 1\n"
              "    v19 int = add v7, v18\n"
              "    jump b1(v19, v20:t)\n"
              "  b5:\n"
              "    jump b4(v14:t)\n"
              "  b6:\n"
              "    v16 int = add v14:t, v11 !s0\n"
              "    jump b4(v16)");
}

TEST(LowerData, DropsRunTheOwnDropThenTheLastPartFirst) {
    mir::Lower lw;
    using mir::Ty;
    // `Res` has no fields and no drop method of its own. It needs a drop only because it is added
    // to `uniq_types` below.
    lw.structs.set("Res", {});
    // The three fields are chosen for their order: one that needs a drop, one that doesn't, and a
    // list whose elements do. At 8 bytes each they lie at +0, +8 and +16.
    lw.structs.set("R", {{"a", Ty::Struct("Res")}, {"n", Ty::Int()}, {"c", Ty::List(Ty::Struct("Res"))}});
    lw.uniq_types.add("Res");
    lw.uniq_types.add("R");
    // Declaring this signature is how `R` gets a drop of its own; no body is needed, because the
    // test looks only at the call to it.
    lw.sigs.set("R.drop", mir::Sig{{Ty::Struct("R")}, Ty::Unit(), false});
    auto ps = lw.begin_fn("f", Ty::Unit(), {Ty::Struct("R")});
    // The same drop is asked for twice to show that the request is remembered by type. `f` is only
    // there to hold the two calls and is not a sensible program.
    drop_call(lw, ps[0], Ty::Struct("R"));
    drop_call(lw, ps[0], Ty::Struct("R"));
    lw.finish(mir::return_of(-1));
    lw.end_fn("f", {1, 1});
    // Starts from the one type `f` asked for and goes on to the types reached from it: `drop.R`
    // needs `drop.List[Res]`, which needs `drop.Res`, though nothing named these two directly.
    gen_drops(lw);
    EXPECT_TRUE(lw.problems.empty());
    std::vector<std::string> names;
    for (const auto& f : lw.funcs)
        names.push_back(f.name);
    // One function per type, generated once however often it is called.
    EXPECT_EQ(names, (std::vector<std::string>{"f", "drop.R", "drop.List[Res]", "drop.Res"}));
    // Reduces the body of `drop.R` to loads and calls, written as text. `lw.funcs[1]` is that
    // function by the order of names just checked.
    std::vector<std::string> steps;
    for (const auto& b : lw.funcs[1].blocks)
        for (const auto& i : b.insts) {
            if (i.opcode == mir::Opcode::Load) steps.push_back("load +" + std::to_string(i.imm));
            if (i.opcode == mir::Opcode::Call) steps.push_back(i.name);
        }
    // The method runs first, while all the fields are still whole. Then come the list at +16 and
    // the field at +0, the reverse of their declaration. The int at +8 is not even loaded, as
    // there is nothing to drop in it.
    EXPECT_EQ(steps, (std::vector<std::string>{"R.drop", "load +16", "drop.List[Res]", "load +0", "drop.Res"}));
}

TEST(LowerData, OrderingOperatorsUseTheTypesOwnCmp) {
    // `<` is "cmp gives Less", `>=` is "cmp does not give Less".
    auto r = lower({source("struct V\n"
                           "    n int\n"
                           "fn V.cmp(self, o V) Ordering\n"
                           "    self.n.cmp(o.n)\n"
                           "fn lt(a V, b V) bool\n"
                           "    a < b\n"
                           "fn ge(a V, b V) bool\n"
                           "    a >= b\n")});
    // The constant 0 is the tag of `Less`. If `V.cmp` gives `Less`, v4 is true in `lt` and false
    // in `ge`. Both functions make one call with the operands in the order written; only `eq` and
    // `ne` differ, so `>=` needs no second call and no swap.
    EXPECT_EQ(fns(r, {"lt", "ge"}),
              "fn lt(v0:a V, v1:b V) bool\n"
              "  b0(v0:a V, v1:b V):\n"
              "    v2 Ordering = call V.cmp(v0:a, v1:b)\n"
              "    v3 int = const 0\n"
              "    v4 bool = eq v2, v3\n"
              "    return v4\n"
              "fn ge(v0:a V, v1:b V) bool\n"
              "  b0(v0:a V, v1:b V):\n"
              "    v2 Ordering = call V.cmp(v0:a, v1:b)\n"
              "    v3 int = const 0\n"
              "    v4 bool = ne v2, v3\n"
              "    return v4");
}

TEST(LowerData, F32RoundsEachInexactOperation) {
    // A literal is the nearest single-precision value; each sum rounds
    // once; sqrt rounds, floor and comparisons do not.
    auto r = lower({source("fn f(a f32, b f32) f32\n"
                           "    a + b + 0.1\n"
                           "fn g(x f32) bool\n"
                           "    x.sqrt() > x.floor()\n")});
    // Two sums give two roundings: a + b is rounded to v3 before the literal is added. An
    // unrounded sum has the type `float` and becomes `f32` only through `f32_round`. Leaving out
    // the first rounding could change the last digit of the result. `floor` gives an `f32` at
    // once, as the whole number below a single-precision value is itself exact in that format.
    EXPECT_EQ(fns(r, {"f", "g"}),
              "fn f(v0:a f32, v1:b f32) f32\n"
              "  b0(v0:a f32, v1:b f32):\n"
              "    v2 float = fadd v0:a, v1:b\n"
              "    v3 f32 = prim f32_round(v2)\n"
              "    v4 f32 = fconst 0.10000000149011612\n"
              "    v5 float = fadd v3, v4\n"
              "    v6 f32 = prim f32_round(v5)\n"
              "    return v6\n"
              "fn g(v0:x f32) bool\n"
              "  b0(v0:x f32):\n"
              "    v1 float = sqrt v0:x\n"
              "    v2 f32 = prim f32_round(v1)\n"
              "    v3 f32 = floor v0:x\n"
              "    v4 bool = fgt v2, v3\n"
              "    return v4");
}

TEST(LowerData, SlicesCheckTheirBounds) {
    // The length is read before the bounds; an inclusive end is tested
    // against the largest integer before one is added to it.
    auto r = lower({source("fn f(xs List[int], a int, b int) List[int]\n"
                           "    xs[a..=b]\n"
                           "fn g(b bytes, i int) int\n"
                           "    c := b[i..]\n"
                           "    c[0].to_int()\n")});
    ASSERT_TRUE(r.ok()) << problems(r.error());
    // Gathers the length read and the comparisons of `f` in block order. This shows the sequence
    // of the checks without fixing the rest of the code.
    std::vector<std::string> cmps;
    for (const auto& b : find_fn(*r, "f")->blocks)
        for (const auto& i : b.insts)
            if (i.opcode == mir::Opcode::Len || i.opcode == mir::Opcode::Le || i.opcode == mir::Opcode::Ne) cmps.push_back(std::string(mir::op_text(i.opcode)));
    // `len` has to be first. The `ne` comes before the last two `le`, so the end is known not to
    // be the largest integer before it is raised. Without that test, adding one to the largest end
    // would overflow.
    EXPECT_EQ(cmps, (std::vector<std::string>{"len", "le", "ne", "le", "le"}));
    // Collects a line for each trap of both functions: its code, then the rule, kind and operator
    // of its site. `f` comes first, so its trap heads the list.
    std::vector<std::string> traps;
    for (const char* fn : {"f", "g"})
        for (const auto& b : find_fn(*r, fn)->blocks)
            for (const auto& i : b.insts)
                if (i.opcode == mir::Opcode::Trap) {
                    // A trap instruction holds only the number of its site. The rule and the
                    // wording are kept in the module's table and looked up here.
                    const auto& s = r->sites[i.site];
                    traps.push_back(std::to_string(i.imm) + " " + s.rule + " " + std::string(mir::site_kind_text(s.kind)) + " " + s.op);
                }
    // The list slice and the bytes slice have different codes and rules. The third line is the
    // index `c[0]`, whose site has no operator, which is why the text ends in a space.
    EXPECT_EQ(traps, (std::vector<std::string>{"7 type.coll.4 slice ..=", "13 type.bytes.4 slice ..",
                                               "12 type.bytes.3 bounds "}));
}

// The in-place list entries the lowering calls, each doing nothing.
std::string flat_rt() {
    // The lowering calls these as `rt.` and the name, so the names and parameters must stay in
    // step with it. The bodies only have to be valid, because the tests read the lowered code and
    // never run it. Callers keep the string in a variable, since they hand on a pointer into it.
    return std::string(PRINT_RT) +
           "fn flat_new(n int, eb int) List[int]\n    list_at(0)\n"
           "fn flat_new_refs(n int, eb int) List[int]\n    list_at(0)\n"
           "fn flat_lit_refs(n int, eb int) List[int]\n    list_at(0)\n"
           "fn flat_empty() List[int]\n    list_at(0)\n"
           "fn flat_push(l List[int], eb int) int\n    0\n"
           "fn flat_push_refs(l List[int], eb int) int\n    0\n"
           "fn flat_copy(l List[int], eb int) List[int]\n    l\n"
           "fn flat_copy_refs(l List[int], eb int) List[int]\n    l\n"
           "fn list_new(n int) List[int]\n    list_at(0)\n"
           "fn list_push(l List[int], v int)\n    return\n"
           "fn list_copy(l List[int], w int) List[int]\n    l\n"
           "fn list_extend(l List[int], m List[int], w int)\n    return\n"
           "fn list_slice(l List[int], lo int, hi int, w int) List[int]\n    l\n"
           "fn flat_slice(l List[int], lo int, hi int, eb int) List[int]\n    l\n"
           "fn list_flatten(l List[int], w int) List[int]\n    l\n"
           "fn obj_new(size int, kind int) int\n    0\n";
}

int64_t count_op(const mir::Func& f, mir::Opcode opc) {
    // Adds each comparison as 0 or 1. Like `calls_of`, it counts instructions in the code, not how
    // often they run.
    int64_t n = 0;
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts)
            n += i.opcode == opc;
    return n;
}

TEST(LowerFlat, StructsUpToSixteenFieldsLiveInTheList) {
    // Each struct is built into a list literal; the entry that makes the
    // list says whether its records live in it. Records that do are stored
    // in place, with no call that appends.
    auto fields = [](int n, const char* ty) {
        // Builds the program in two strings side by side. For two ints they become the declaration
        // of `f0` and `f1` and the literal `S(f0: 1, f1: 1)`.
        std::string decl = "struct S\n", lit = "S(";
        for (int k = 0; k < n; k++) {
            decl += "    f" + std::to_string(k) + " " + ty + "\n";
            // The comma goes before every field except the first. The value has to fit the field
            // type: "a" for `str`, 1.5 for `f32`, and 1 otherwise.
            lit += std::string(k ? ", " : "") + "f" + std::to_string(k) + ": " + (std::string(ty) == "str" ? "\"a\"" : std::string(ty) == "f32" ? "1.5" : "1");
        }
        return decl + "fn main()\n    xs := [" + lit + ")]\n    print(xs.len())\n";
    };
    // The first two rows stand on either side of the limit: 16 fields are kept in place, 17 are
    // not. A string field keeps the record in place but needs the entry for references. A single
    // `f32` is enough to make the records objects.
    const struct {
        std::string src;
        const char* make;
        const char* push;
        size_t pushes;
    } cases[] = {
        {fields(16, "int"), "rt.flat_new", "rt.flat_push", 0},
        {fields(17, "int"), "rt.list_new", "rt.list_push", 1},
        {fields(1, "str"), "rt.flat_lit_refs", "rt.flat_push_refs", 0},
        {fields(1, "f32"), "rt.list_new", "rt.list_push", 1},
    };
    std::string rt = flat_rt();
    for (const auto& c : cases) {
        auto r = lower({source(c.src)}, rt.c_str());
        ASSERT_TRUE(r.ok()) << problems(r.error());
        const mir::Func& f = *find_fn(*r, "main");
        // Exactly one list is made, and by the entry named in the row. This is what tells the two
        // layouts apart.
        EXPECT_EQ(calls_of(f, c.make).size(), 1u) << c.src;
        // A boxed record is appended by one call. For a record in place the count is 0, as its
        // fields are written straight into the list.
        EXPECT_EQ(calls_of(f, c.push).size(), c.pushes) << c.src;
    }
}

TEST(LowerFlat, TwoFieldsOfOneElementShareTheirBoundsCheck) {
    // Has to outlive the calls to `lower` below, which are given a pointer into it.
    std::string rt = flat_rt();
    const char* head = "struct P\n    a int\n    b int\nfn f(x int) int\n    x\n";
    // Both reads name the same element in one expression, and nothing between them can change `xs`
    // or `i`. One check therefore covers both fields.
    auto one = lower({source(std::string(head) + "fn main()\n    xs := [P(a: 1, b: 2)]\n    i := 0\n"
                                                  "    print(xs[i].a + xs[i].b)\n")},
                     rt.c_str());
    ASSERT_TRUE(one.ok()) << problems(one.error());
    // 2 would mean that each field read checks the index again.
    EXPECT_EQ(count_op(*find_fn(*one, "main"), mir::Opcode::Bounds), 1);
    // A call between the two reads may change the list: check again.
    auto two = lower({source(std::string(head) + "fn main()\n    xs := [P(a: 1, b: 2)]\n    i := 0\n"
                                                  "    print(f(xs[i].a) + xs[i].b)\n")},
                     rt.c_str());
    ASSERT_TRUE(two.ok()) << problems(two.error());
    // The call to `f` stands between the two reads. Reusing the first check here would read a
    // field of an element that is no longer known to exist.
    EXPECT_EQ(count_op(*find_fn(*two, "main"), mir::Opcode::Bounds), 2);
}

TEST(LowerFlat, CopiesPickTheEntryByWhatTheRecordsHold) {
    // Numbers can be copied as they lie, and strings need the entry that knows about references. A
    // list inside the record has to be copied itself, which no plain runtime entry does, so a
    // function is generated for the type.
    const struct {
        const char* field;
        const char* entry;
    } cases[] = {
        {"int", "rt.flat_copy"},
        {"str", "rt.flat_copy_refs"},
        {"List[int]", "copy.List[S]"},
    };
    std::string rt = flat_rt();
    // `keep` returns its parameter, and that return is where the copy is made. The search below
    // therefore looks in `keep` and not in `main`.
    for (const auto& c : cases) {
        // `touch` changes the field, so a copy can't share what it holds.
        std::string src = std::string("struct S\n    v ") + c.field + "\nfn keep(xs List[S]) List[S]\n    xs\n"
                          "fn touch(mut s S)\n    s.v = s.v\n"
                          "fn main()\n    print(keep([]).len())\n";
        auto r = lower({source(src)}, rt.c_str());
        ASSERT_TRUE(r.ok()) << problems(r.error());
        EXPECT_EQ(calls_of(*find_fn(*r, "keep"), c.entry).size(), 1u) << c.field;
    }
    // The generated copy makes a new record per element after copying the
    // element's list.
    auto r = lower({source("struct S\n    v List[int]\nfn main()\n    xs := [S(v: [1])]\n    mut ys := xs\n"
                           "    ys[0].v.push(2)\n    print(ys.len())\n")},
                   rt.c_str());
    // The program changes the inner list through `ys[0].v`. If the copy shared that list with
    // `xs`, the pushed 2 would show up in both.
    ASSERT_TRUE(r.ok()) << problems(r.error());
    const mir::Func* copy = find_fn(*r, "copy.List[S]");
    // Fatal, as the checks below dereference the pointer.
    ASSERT_NE(copy, nullptr);
    // One new list, one push and one copy of the inner list. The last two belong to the work done
    // for each element, but each stands in the code once, so the counts don't depend on the
    // length.
    EXPECT_EQ(calls_of(*copy, "rt.flat_new_refs").size(), 1u);
    EXPECT_EQ(calls_of(*copy, "rt.flat_push_refs").size(), 1u);
    EXPECT_EQ(calls_of(*copy, "rt.list_copy").size(), 1u);
}

TEST(LowerFlat, WhichUsesBoxTheStructForTheNextRound) {
    // A concatenation without its in-place form hands such lists to the
    // runtime's copy: the next round keeps the records as objects, so the
    // literal pushes pointers. A slice,
    // and the push of the sliced list into a list of lists, keep them in the
    // list: no record is pushed as an object.
    const struct {
        // The expected counts tell what was pushed. In the first row the two pushes are the two
        // records of the literal. In the second the single push is `ys` going into `zs`, so none
        // is left over for a record.
        const char* body;
        size_t list_pushes, flat_slices;
        const char* off;
    } cases[] = {
        {"    ys := xs.concat(xs)\n    print(ys.len())\n", 2, 0, "flatconcat"},
        {"    ys := xs[1..]\n    zs := [ys]\n    print(zs.len())\n", 1, 1, ""},
    };
    std::string rt = flat_rt();
    for (const auto& c : cases) {
        // The literal with two records is the same in both rows, and only the statements after it
        // differ. Any change in how it is built comes from how the list is used later.
        auto r = lower({source(std::string("struct P\n    a int\nfn main()\n    xs := [P(a: 1), P(a: 2)]\n") + c.body)},
                       rt.c_str(), mir::OptSwitches::parse(c.off));
        ASSERT_TRUE(r.ok()) << problems(r.error());
        const auto& main = *find_fn(*r, "main");
        // Must be 0 in both rows, for different reasons: in the first the records are objects, in
        // the second the literal stores them in place without a call.
        EXPECT_EQ(calls_of(main, "rt.flat_push").size(), 0u) << c.body;
        EXPECT_EQ(calls_of(main, "rt.list_push").size(), c.list_pushes) << c.body;
        EXPECT_EQ(calls_of(main, "rt.flat_slice").size(), c.flat_slices) << c.body;
        // With 0 here and the count of `rt.flat_slice` above, the second row shows that the slice
        // knows its elements lie in the list. The entry for pointers would take the wrong element
        // size.
        EXPECT_EQ(calls_of(main, "rt.list_slice").size(), 0u) << c.body;
    }
}

TEST(LowerFlat, ExplanationsSayWhyEachListKindIsKeptSo) {
    // `P` holds only a number and `T` a string, so each remark can be traced to its own type and
    // reason.
    const char* src = "struct P\n    a int\nstruct T\n    s str\n"
                      "fn main()\n    xs := [P(a: 1)]\n    ts := [T(s: \"x\")]\n    print(xs.len() + ts.len())\n";
    std::string rt = flat_rt();
    // Lowers the program with the given setting and returns the remarks as one text. A null
    // `explain` leaves the variable unset, which is a different case from an empty value.
    auto remarks = [&](const char* explain, const char* off) {
        if (explain) setenv("ZYL_PERF_EXPLAIN", explain, 1);
        auto r = lower({source(src)}, rt.c_str(), mir::OptSwitches::parse(off ? off : ""));
        // The environment belongs to the whole process. Without this, later tests in the same run
        // would collect remarks as well.
        unsetenv("ZYL_PERF_EXPLAIN");
        // An `ASSERT` can't be used here, since it returns without a value and this lambda returns
        // a string. The next line gives an empty string on failure instead.
        EXPECT_TRUE(r.ok());
        return r.ok() ? text::join(r->remarks, "\n") : std::string();
    };
    // Without the variable no remarks are collected, not even about lists that are kept in place.
    EXPECT_EQ(remarks(nullptr, nullptr), "");
    EXPECT_EQ(remarks("1", nullptr),
              "perf\tmain.zyl\t0\tfunc\tlists of `P` keep their elements in place (native.flat.1)\n"
              "perf\tmain.zyl\t0\tfunc\tlists of `T` keep their elements in place (native.flat.2)");
    // Only the line for `T` changes, because `P` has no field that this switch concerns. The
    // remark names the switch and the field `s`, so a reader can see what decided it.
    EXPECT_EQ(remarks("1", "flatref"),
              "perf\tmain.zyl\t0\tfunc\tlists of `P` keep their elements in place (native.flat.1)\n"
              "perf\tmain.zyl\t0\tfunc\tlists of `T` hold one object per element: `ZYL_OPT_OFF=flatref` keeps "
              "structs with a field that is not a number as objects (`s`) (native.flat.1)");
    // With `flat` off the reason is the switch itself and not a field. Only the start of the
    // sentence for `P` is searched for, which leaves the rest of the wording free.
    std::string off = remarks("1", "flat");
    EXPECT_NE(off.find("lists of `P` hold one object per element: in-place lists are off"), std::string::npos) << off;
}

TEST(LowerImage, ShapesDescribeTheLayoutOfEachType) {
    mir::Lower lw;
    // `Node` refers to itself through an optional field. Its shape has to stay finite, so the
    // inner mention must become a reference back.
    lw.structs.set("Node", {{"value", mir::Ty::Int()}, {"next", mir::Ty::Opt(mir::Ty::Struct("Node"))}});
    lw.structs.set("P", {{"x", mir::Ty::Int()}, {"y", mir::Ty::Float()}});
    lw.structs.set("Pair", {{"a", mir::Ty::Struct("P")}, {"b", mir::Ty::Struct("P")}});
    // Kept in a variable because `Branch` names the type twice while it is being declared, and the
    // table of cases uses it again.
    mir::Ty tree = mir::Ty::Enum("Tree");
    lw.enums.set("Tree", {mir::Case{"Leaf", {}},
                          mir::Case{"Branch", {{"left", tree}, {"right", tree}, {"weight", mir::Ty::Int()}}}});
    lw.enums.set("Dir", {mir::Case{"Up", {}}, mir::Case{"Down", {}}});
    // Take `Node`: S2; opens a struct of two fields, i is the int, O the optional, and @0; refers
    // back to the `Node` the shape began with. A flat enum such as `Dir` has the shape of an int,
    // since it is only a tag. One part that can't be imaged empties the whole shape, as the list
    // of `f32` shows.
    const struct {
        mir::Ty ty;
        const char* shape;
    } cases[] = {
        {mir::Ty::Struct("Node"), "S2;iO@0;"},
        {tree, "E2;V0;V3;@0;@0;i"},
        {mir::Ty::List(mir::Ty::Int()), "Li"},
        {mir::Ty::List(mir::Ty::List(mir::Ty::Str())), "LLs"},
        {mir::Ty::Tuple({mir::Ty::Int(), mir::Ty::Str(), mir::Ty::Opt(mir::Ty::Bool())}), "S3;isOb"},
        {mir::Ty::Enum("Dir"), "i"},
        // Side by side, a struct is written out twice; in a list it lies in place.
        {mir::Ty::Struct("Pair"), "S2;S2;ifS2;if"},
        {mir::Ty::List(mir::Ty::Struct("P")), "LV2;if"},
        // Types the runtime can't image.
        {mir::Ty::F32(), ""},
        {mir::Ty::Map(mir::Ty::Str(), mir::Ty::Int()), ""},
        {mir::Ty::List(mir::Ty::F32()), ""},
    };
    // The same `lw` serves all rows, so asking for one shape must not leave anything behind that
    // changes the next. The type's name is printed to identify the row.
    for (const auto& c : cases)
        EXPECT_EQ(image_shape(lw, c.ty), c.shape) << c.ty.name();
}

TEST(LowerImage, ConstantsLoadFromTheImageOrAreComputed) {
    // Adds the list entries and the two image entries to the printing ones. As in the tests above,
    // the bodies are never run.
    std::string rt = std::string(PRINT_RT) +
                     "fn list_new(n int) List[int]\n    list_at(0)\n"
                     "fn list_push(l List[int], v int)\n    return\n"
                     "fn image_load(n int) int\n    0\n"
                     "fn image_dump(words List[int], shapes List[str])\n    return\n";
    // `A` is an int, `B` a list that depends on it and `C` an `f32`, which has no shape. This
    // gives one package with constants that can be loaded and one that can't.
    auto r = mir::lower_package_par(
        {source("fn third() f32\n    0.5\nfn five() int\n    5\nA := five()\nB := [A, 2]\nC := third()\n"
                "fn main()\n    print(A)\n")},
        parse(rt), 1, {"<const-image>"}, plain());
    ASSERT_TRUE(r.ok()) << problems(r.error());
    EXPECT_TRUE(r->image_dump);
    const mir::Func* init = find_fn(*r, "init.consts");
    ASSERT_NE(init, nullptr);
    auto loads = calls_of(*init, "rt.image_load");
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(const_of(*init, loads[0].arg(0)), 2);  // A and B; the f32 is computed at every start
    // On the load path only C's initialiser runs; the compute path runs all
    // three and offers the values to the dump.
    EXPECT_EQ(calls_of(*init, "init.consts.2").size(), 2u);
    // The initialiser of `A` belongs to the compute path only. A second call would mean that it
    // also runs after a successful load, which would throw away what the image saved.
    EXPECT_EQ(calls_of(*init, "init.consts.0").size(), 1u);
    // The dump is called from one of the two paths only. After a load there would be nothing new
    // to write.
    EXPECT_EQ(calls_of(*init, "init.image.dump").size(), 1u);
    const mir::Func* dump = find_fn(*r, "init.image.dump");
    ASSERT_NE(dump, nullptr);
    // All the values go to the runtime in one call, in keeping with `image_dump`, which takes a
    // list of words and a list of shapes.
    EXPECT_EQ(calls_of(*dump, "rt.image_dump").size(), 1u);
    // "Li" is the shape of `B`, a list of ints. Finding it among the module's strings shows that
    // the shape is there for the dump to pass on.
    EXPECT_NE(std::find(r->strs.begin(), r->strs.end(), "Li"), r->strs.end());
}

}  // namespace
}  // namespace lower_test

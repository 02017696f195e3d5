/*
 * Checks the exact text that module_text, inst_text and term_text give for MIR built by hand.
 * Small helpers fill a function's table of values and an instruction's immediate, and the tests
 * then set further fields directly. Whole strings are compared, so a change of spacing, order or
 * suffix in the printer has to be made here too. The instruction and terminator tests print
 * against a function without blocks, which serves to give the operands their names.
 */
#include <gtest/gtest.h>

#include "mir/ir/text.hpp"

using namespace zyl::mir;

namespace {

// A function whose value i has type tys[i] and name names[i].
Func func(const std::string& name, std::vector<Ty> tys, std::vector<std::string> names = {}) {
    Func f;
    f.name = name;
    // Pads the names with empty strings, so a caller may leave them out; an unnamed value prints
    // as v1, a named one as v0:n. This has to come before the move below, which gives up tys and
    // its size.
    names.resize(tys.size());
    f.vals = std::move(tys);
    f.names = std::move(names);
    return f;
}

// Works on a copy, so a base instruction can be reused: sel1 gets offset 1 while sel still prints
// none.
Inst with_imm(Inst i, int64_t imm) {
    i.imm = imm;
    return i;
}

}  // namespace

TEST(MirText, EmptyModuleIsTheHeaderAlone) {
    Module m;
    m.path = "app/main.zyl";
    EXPECT_EQ(module_text(m), "# MIR (unstable) of app/main.zyl");
}

TEST(MirText, Module) {
    // sum(n): a counting loop with a checked add and a call.
    Func sum = func("main.sum", {Ty::Int(), Ty::Int(), Ty::Int(), Ty::Bool(), Ty::Int(), Ty::Int()},
                    {"n", "", "total", "", "", "i"});
    sum.params = {0};
    sum.ret = Ty::Int();
    sum.blocks.resize(3);
    sum.blocks[0].params = {0};
    sum.blocks[0].insts = {with_imm(inst(1, Opcode::Const, {}), -1)};
    // Passes v1 for both parameters of b1, so total and i each start at -1.
    sum.blocks[0].term = jump_to(1, {1, 1});
    sum.blocks[1].params = {2, 5};
    sum.blocks[1].insts = {inst(3, Opcode::Lt, {5, 0})};
    sum.blocks[1].term = branch_on(3, 2, 1);
    // Argument lists run parallel to the targets: index 1 is the second target, b1, and b2 at
    // index 0 gets nothing.
    sum.blocks[1].term.args[1] = {2, 5};
    Inst add = inst(4, Opcode::Add, {2, 5});
    add.site = 4;
    // The result -1 means no value, so the line has no "v =" part. The position word doesn't show
    // in the text.
    Inst call = packed(-1, Opcode::Call, {4}, pos_word(0, 3, 5), 0, "rt.out_int", 4);
    sum.blocks[2].insts = {add, call};
    sum.blocks[2].term = return_of(4);

    Func empty = func("init.enums", {});
    empty.blocks.resize(1);
    empty.blocks[0].term = return_of(-1);

    Module m;
    m.path = "main.zyl";
    m.funcs = {sum, empty};
    EXPECT_EQ(module_text(m),
              "# MIR (unstable) of main.zyl\n"
              "\n"
              "fn main.sum(v0:n int) int\n"
              "  b0(v0:n int):\n"
              "    v1 int = const -1\n"
              "    jump b1(v1, v1)\n"
              "  b1(v2:total int, v5:i int):\n"
              "    v3 bool = lt v5:i, v0:n\n"
              "    branch v3, b2(), b1(v2:total, v5:i)\n"
              "  b2:\n"
              "    v4 int = add v2:total, v5:i !s4\n"
              "    call rt.out_int(v4)\n"
              "    return v4\n"
              "\n"
              "fn init.enums() unit\n"
              "  b0:\n"
              "    return");
}

TEST(MirText, Instructions) {
    Func f = func("f", {Ty::Int(), Ty::Int(), Ty::Float(), Ty::Bool()}, {"xs", "", "", ""});
    Inst ldx = inst(2, Opcode::Ldx, {0, 1});
    ldx.imm = 8;
    Inst ldx_off = ldx;
    // The indexed forms keep their scale in imm and their offset in fimm. A zero offset is left
    // out here, while load and store print theirs even as +0.
    ldx_off.fimm = 2;
    Inst get = inst(2, Opcode::Get, {0, 1});
    get.site = 4;
    Inst call = packed(-1, Opcode::Call, {0}, 0, 0, "g", 4);
    Inst prim = packed(1, Opcode::Prim, {}, 0, 0, "global", -1);
    Inst fconst = inst(2, Opcode::Fconst, {});
    fconst.fimm = 1.5;
    Inst str = with_imm(inst(1, Opcode::Str, {}), 3);
    Inst load = with_imm(inst(1, Opcode::Load, {0}), 16);
    Inst store = with_imm(inst(-1, Opcode::Store, {0, 1}), 0);
    Inst sel = inst(1, Opcode::Select, {3, 0, 1});
    Inst sel1 = with_imm(sel, 1);
    Inst vend = inst(-1, Opcode::Vend, {});
    Inst stx = with_imm(inst(-1, Opcode::Vstx, {0, 1, 2}), 1);
    // The plus sign is fixed text, so a negative offset prints as +-1.
    stx.fimm = -1;
    struct Case {
        Inst i;
        const char* want;
    };
    const Case cases[] = {
        {ldx, "ldx v0:xs, v1 *8"},
        {ldx_off, "ldx v0:xs, v1 *8 +2"},
        {stx, "vstx v0:xs, v1, v2 *1 +-1"},
        {get, "get v0:xs, v1 !s4"},
        {call, "call g(v0:xs)"},
        {prim, "prim global()"},
        {fconst, "fconst 1.5"},
        {str, "str #3"},
        {load, "load v0:xs +16"},
        {store, "store v0:xs, v1 +0"},
        {sel, "select v3, v0:xs, v1"},
        {sel1, "select v3, v0:xs, v1 +1"},
        {vend, "vend "},
        {with_imm(inst(1, Opcode::Const, {}), -1), "const -1"},
    };
    for (const Case& c : cases) EXPECT_EQ(inst_text(f, c.i), c.want);
}

TEST(MirText, Terminators) {
    Func f = func("f", {Ty::Int(), Ty::Int(), Ty::Bool()}, {"", "", "ok"});
    // The target given last, b3, also ends the printed list.
    Term sw = switch_on(0, {1, 2}, 3);
    sw.args[1] = {1};
    Term br = branch_on(2, 1, 2);
    struct Case {
        Term t;
        const char* want;
    };
    const Case cases[] = {
        {jump_to(2, {0, 1}), "jump b2(v0, v1)"},
        {jump_to(2, {}), "jump b2()"},
        {br, "branch v2:ok, b1(), b2()"},
        {sw, "switch v0, [b1(), b2(v1), b3()]"},
        {return_of(-1), "return"},
        {return_of(1), "return v1"},
        {unreachable_term(), "unreachable"},
    };
    for (const Case& c : cases) EXPECT_EQ(term_text(f, c.t), c.want);
}

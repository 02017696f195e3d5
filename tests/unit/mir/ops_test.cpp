// The opcode table (ops.def) and the instructions built from it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "mir/ir/mir.hpp"
#include "mir/ir/ops.hpp"

using namespace zyl::mir;

namespace {

// The MIR's purity rule, which names every opcode known today: the
// pure ones, the checkable ones (pure without a site) and the impure ones
// ("yield" never reaches this code and has no row).
const std::set<std::string> PURE = {
    "const", "fconst", "str",    "fnaddr", "fadd",  "fsub",  "fmul",  "fdiv",  "eq",    "ne",   "lt",
    "le",    "gt",     "ge",     "feq",    "fne",   "flt",   "fle",   "fgt",   "fge",   "fneg", "not",
    "itof",  "sqrt",   "abs",    "floor",  "ceil",  "len",   "cap",   "copy",  "band",  "bor",  "bxor",
    "bnot",  "select", "vfadd",  "vfsub",  "vfmul", "vfdiv", "vsplat", "vpack", "vlane", "vhadd",
    "viadd", "visub",  "vand",   "vor",    "vxor",  "vsign"};
const std::set<std::string> CHECKABLE = {"add", "sub", "mul", "neg", "shl", "shr", "div", "rem"};
const std::set<std::string> IMPURE = {"call", "icall", "prim", "load",   "store", "ldx",  "stx",  "get",  "set",
                                      "data", "bounds", "trap", "utrap", "salloc", "ftoi", "vldx", "vstx", "vend"};

// The opcodes of today with the fact; rows added later are not held to
// these lists.
std::set<std::string> texts_where(bool (*has)(Opcode)) {
    std::set<std::string> out;
    for (const auto* list : {&PURE, &CHECKABLE, &IMPURE})
        for (const std::string& t : *list)
            if (has(opcode_of(t))) out.insert(t);
    return out;
}

}  // namespace

TEST(MirOps, TextsRoundTrip) {
    for (size_t k = 0; k < OPCODE_COUNT; ++k) {
        Opcode op = Opcode(k);
        EXPECT_EQ(opcode_of(op_text(op)), op) << op_text(op);
    }
    // Every opcode of the purity rule has its row.
    for (const auto* list : {&PURE, &CHECKABLE, &IMPURE})
        for (const std::string& t : *list) EXPECT_NE(opcode_of(t), Opcode::Invalid) << t;
    EXPECT_EQ(opcode_of("frob"), Opcode::Invalid);
    EXPECT_EQ(opcode_of(""), Opcode::Invalid);
    EXPECT_EQ(opcode_of("Add"), Opcode::Invalid);
    EXPECT_EQ(opcode_of("yield"), Opcode::Invalid);
    EXPECT_EQ(op_text(Opcode::Invalid), "");
}

// The facts the allocator and the passes read, as the code held them in
// string lists before the table.
TEST(MirOps, AllocatorFacts) {
    EXPECT_EQ(texts_where(is_remat), (std::set<std::string>{"const", "fconst", "str", "fnaddr"}));
    EXPECT_EQ(texts_where(is_two_address), (std::set<std::string>{"add", "sub", "band", "bor", "bxor"}));
    EXPECT_EQ(texts_where(commutes), (std::set<std::string>{"add", "mul", "band", "bor", "bxor", "eq", "ne"}));
    EXPECT_EQ(texts_where(is_compare), (std::set<std::string>{"eq", "ne", "lt", "le", "gt", "ge", "feq", "fne",
                                                               "flt", "fle", "fgt", "fge"}));
    // Shared by common subexpressions: pure or checked, but never a list's
    // size, which changes under it.
    std::set<std::string> shared = CHECKABLE;
    for (const std::string& t : PURE)
        if (t != "len" && t != "cap") shared.insert(t);
    shared.insert("ftoi");
    EXPECT_EQ(texts_where(is_shared), shared);
    EXPECT_EQ(int_rel(Opcode::Ge), Rel::Ge);
    EXPECT_EQ(int_rel(Opcode::Eq), Rel::Eq);
    EXPECT_EQ(int_rel(Opcode::Fge), Rel::None);
    EXPECT_EQ(int_rel(Opcode::Add), Rel::None);
    EXPECT_EQ(op_info(Opcode::Flt).cmp, Rel::Lt);
    EXPECT_EQ(op_info(Opcode::Flt).operands, Want::Float);
    EXPECT_EQ(op_info(Opcode::Ldx).imm, Imm::Scale);
    EXPECT_EQ(op_info(Opcode::Salloc).imm, Imm::Bytes);
    EXPECT_EQ(op_info(Opcode::Call).form, Form::Named);
    EXPECT_EQ(op_info(Opcode::Icall).form, Form::Plain);
}

TEST(MirOps, PurityMatchesTheRule) {
    for (const auto* list : {&PURE, &CHECKABLE, &IMPURE})
        for (const std::string& t : *list) {
            Inst plain = inst(0, opcode_of(t), {});
            Inst sited = plain;
            sited.site = 0;
            EXPECT_EQ(is_pure_inst(plain), list != &IMPURE) << t;
            EXPECT_EQ(is_pure_inst(sited), list == &PURE) << t << " with a site";
            EXPECT_EQ(op_info(plain.opcode).trap == Trap::Checks, list == &CHECKABLE) << t;
        }
}

TEST(MirOps, InstructionsCarryTheirOpcode) {
    EXPECT_EQ(inst(1, Opcode::Add, {2, 3}).opcode, Opcode::Add);
    Inst i = packed(1, Opcode::Ldx, {2, 3}, 8, 1, "", -1);
    EXPECT_EQ(i.opcode, Opcode::Ldx);
    EXPECT_EQ(i.with_args({4, 5, 6}).opcode, Opcode::Ldx);
    EXPECT_EQ(i.with_arg(0, 9).opcode, Opcode::Ldx);
    EXPECT_EQ(Inst{}.opcode, Opcode::Invalid);
}

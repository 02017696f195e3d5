#include <gtest/gtest.h>

#include "mir/genframe/genframe.hpp"
#include "mir/ir/mir_read.hpp"
#include "mir/ir/text.hpp"
#include "mir/ir/verify.hpp"

using namespace zyl::mir;

namespace {

int64_t count_op(const Func& f, Opcode op) {
    int64_t n = 0;
    for (const auto& b : f.blocks)
        for (const auto& i : b.insts) n += i.opcode == op;
    return n;
}

}  // namespace

// Only what is read after a resume gets a slot; each value is read back
// once per block that its definition no longer dominates.
TEST(GenFrame, Slots) {
    struct Case {
        const char* what;
        const char* text;
        int64_t slots, loads, stores;  // loads and stores of values, the state word's excluded
    };
    const Case cases[] = {
        // i lives across the yield; n is read in the loop header, which
        // the resume reaches without the body's start; the yielded i is
        // neither stored again nor read back before it is returned.
        {"loop",
         "fn g(v0:n int) unit\n"
         "  b0(v0:n int):\n"
         "    v1:i int = const 0\n"
         "    jump b1(v1:i)\n"
         "  b1(v2:i int):\n"
         "    v3 bool = lt v2:i, v0:n\n"
         "    branch v3, b2(), b3()\n"
         "  b2:\n"
         "    call #yield(v2:i)\n"
         "    v4 int = const 1\n"
         "    v5 int = add v2:i, v4\n"
         "    jump b1(v5)\n"
         "  b3:\n"
         "    return\n",
         1, 2, 1},
        // v1 and v2 live between two yields only; the argument is read at
        // the start and again after the first resume.
        {"between",
         "fn g(v0:x int) unit\n"
         "  b0(v0:x int):\n"
         "    call #yield(v0:x)\n"
         "    v1 int = add v0:x, v0:x\n"
         "    v2 int = mul v1, v1\n"
         "    call #yield(v2)\n"
         "    return\n",
         0, 2, 0},
        // v0 is read after two yields, v1 after one, v2 after none.
        {"across",
         "fn g() unit\n"
         "  b0:\n"
         "    v0 int = const 5\n"
         "    v1 int = const 6\n"
         "    call #yield(v0)\n"
         "    call #yield(v1)\n"
         "    v2 int = add v0, v1\n"
         "    call #yield(v2)\n"
         "    return\n",
         2, 3, 2},
        // A use in an unreachable block keeps nothing alive; the argument
        // it reads is loaded there alone.
        {"unreachable",
         "fn g(v0:x int) unit\n"
         "  b0(v0:x int):\n"
         "    v1 int = const 1\n"
         "    call #yield(v1)\n"
         "    return\n"
         "  b1:\n"
         "    v2 int = add v1, v0:x\n"
         "    return\n",
         0, 1, 0},
        {"no yield",
         "fn g(v0:x int) unit\n"
         "  b0(v0:x int):\n"
         "    v1 int = add v0:x, v0:x\n"
         "    return\n",
         0, 1, 0},
    };
    for (const auto& c : cases) {
        auto body = read_func(c.text);
        ASSERT_TRUE(body.ok()) << c.what << ": " << body.error();
        GenFrame g = gen_frame(*body, Ty::Int());
        std::string text = func_text(g.step);
        EXPECT_EQ(verify(g.step), std::vector<std::string>{}) << c.what << "\n" << text;
        EXPECT_EQ(g.slots, c.slots) << c.what << "\n" << text;
        // One load of the state; one store of it at each yield and return.
        int64_t exits = 0;
        for (const auto& b : g.step.blocks) exits += b.term.kind == TermKind::Return;
        EXPECT_EQ(count_op(g.step, Opcode::Load) - 1, c.loads) << c.what << "\n" << text;
        EXPECT_EQ(count_op(g.step, Opcode::Store) - (exits - 1), c.stores) << c.what << "\n" << text;
    }
}

// The dispatch sends state 0 to the body's start, k to the block after the
// k-th yield and anything else to the block that gives the ended value.
TEST(GenFrame, Dispatch) {
    auto body = read_func(
        "fn g() unit\n"
        "  b0:\n"
        "    v0 float = fconst 1.5\n"
        "    call #yield(v0)\n"
        "    call #yield(v0)\n"
        "    return\n");
    ASSERT_TRUE(body.ok()) << body.error();
    GenFrame g = gen_frame(*body, Ty::Float());
    const Term& sw = g.step.blocks[0].term;
    ASSERT_EQ(sw.kind, TermKind::Switch);
    ASSERT_EQ(sw.targets.size(), 4u);  // three cases and the default
    for (int64_t k = 0; k < 3; k++) {
        const Block& b = g.step.blocks[(size_t)sw.targets[(size_t)k]];
        ASSERT_EQ(b.term.kind, TermKind::Return);
        // The state stored before returning: k + 1 after the k-th yield, -1 at the end.
        const Inst& state = b.insts[b.insts.size() - (k == 2 ? 3 : 2)];
        EXPECT_EQ(state.opcode, Opcode::Const);
        EXPECT_EQ(state.imm, k == 2 ? -1 : k + 1);
    }
    // The ended value of a float step is a float zero.
    const Block& ended = g.step.blocks[(size_t)sw.targets.back()];
    ASSERT_EQ(ended.insts.size(), 1u);
    EXPECT_EQ(ended.insts[0].opcode, Opcode::Fconst);
    EXPECT_EQ(ended.term.kind, TermKind::Return);
    EXPECT_EQ(verify(g.step), std::vector<std::string>{}) << func_text(g.step);
}

// Which empty blocks a jump may go straight past: those that only pass
// their values on where they already are.
#include <gtest/gtest.h>

#include "codegen/layout.hpp"
#include "mir/ir/mir_read.hpp"

using namespace zyl;

namespace {

// b1 and b2 only jump on; b1 passes v0 to b3's parameter v2, b2 jumps to
// b4, which has no parameters, and b5 jumps to itself.
const char* FUNC =
    "fn f(v0 int) int\n  b0(v0 int):\n    v1 bool = lt v0, v0\n    branch v1, b1(), b2()\n"
    "  b1:\n    jump b3(v0)\n  b2:\n    jump b4()\n  b3(v2 int):\n    return v2\n  b4:\n    jump b5()\n"
    "  b5:\n    jump b5()\n";

}  // namespace

TEST(JumpPast, EmptyBlocks) {
    auto f = mir::read_func(FUNC);
    ASSERT_TRUE(f.ok()) << f.error();
    mir::Ids wraps;
    std::vector<codegen::SpillMove> spills;
    std::vector<int64_t> uses(f->vals.size(), 1);
    std::vector<mir::Inst> remat(f->vals.size());
    codegen::Blocks bs{*f, wraps, spills, uses};
    auto none = [](int64_t) { return false; };
    struct Case {
        const char* what;
        int64_t loc_v2, from, want;
        bool busy_b4;
    };
    for (const Case& c : std::vector<Case>{
             {"the value already sits where the parameter lives", 3, 1, 3, false},
             {"a value that has to move keeps the block", 4, 1, 1, false},
             {"a chain of empty blocks, up to one that jumps to itself", 3, 2, 5, false},
             {"a block that does more as it starts ends the chain", 3, 2, 4, true},
             {"a block with instructions is where the jump goes", 3, 0, 0, false},
         }) {
        SCOPED_TRACE(c.what);
        std::vector<int64_t> loc(f->vals.size(), -1);
        loc[0] = 3;
        loc[2] = c.loc_v2;
        auto busy = [&](int64_t b) { return c.busy_b4 && b == 4; };
        EXPECT_EQ(codegen::jump_past(bs, loc, remat, c.from, true, c.busy_b4 ? std::function<bool(int64_t)>(busy) : none),
                  c.want);
    }
    // A constant is made at each jump, so its block stays.
    std::vector<int64_t> loc(f->vals.size(), 3);
    remat[0].opcode = mir::Opcode::Const;
    EXPECT_EQ(codegen::jump_past(bs, loc, remat, 1, true, none), 1);
}

TEST(JumpPast, HeaderWithCheckRotates) {
    // A search loop's header: its index checked, the element read and tested.
    auto f = mir::read_func(
        "fn h(v0 List[char], v1 int) int\n  b0(v0 List[char], v1 int):\n    v2 int = len v0\n    v3 int = data v0\n"
        "    jump b1(v1)\n  b1(v4 int):\n    bounds v4, v2 !s1\n    v5 char = ldx v3, v4 *4\n    v6 char = const 34\n"
        "    v7 bool = ne v5, v6\n    branch v7, b2(), b3()\n  b2:\n    v8 int = const 1\n    v9 int = add v4, v8\n"
        "    jump b1(v9)\n  b3:\n    return v4\n");
    ASSERT_TRUE(f.ok()) << f.error();
    mir::Ids wraps;
    std::vector<codegen::SpillMove> spills;
    std::vector<int64_t> uses(f->vals.size(), 1);
    std::vector<std::vector<codegen::DeadClear>> clears(f->blocks.size());
    std::vector<bool> open(f->blocks.size(), false), covered(f->blocks.size(), false);
    covered[1] = true;
    struct Case {
        const char* what;
        const std::vector<std::vector<codegen::DeadClear>>* reads;
        const std::vector<bool>* checks;
        bool want;
    };
    for (const Case& c : std::vector<Case>{
             {"no replayed reads: the header stays", nullptr, nullptr, false},
             {"reads but no checks replay: the check keeps it in place", &clears, nullptr, false},
             {"checks replay too", &clears, &open, true},
             {"an earlier test covers the check: it stays", &clears, &covered, false},
         }) {
        SCOPED_TRACE(c.what);
        codegen::Blocks bs{*f, wraps, spills, uses, c.reads, nullptr, c.checks};
        EXPECT_EQ(codegen::rotates(bs, 1, true), c.want);
    }
}

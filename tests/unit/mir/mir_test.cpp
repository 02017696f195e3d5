/*
 * Checks the small building blocks of the MIR without running a pass: how instructions pack
 * operands and are copied with changes, which values a terminator reads, and which instructions
 * count as pure. The rest covers helpers over plain data: names of push entries, packed source
 * positions, source excerpts with a caret, and hints picked from the text of an error message.
 */
#include <gtest/gtest.h>

#include "mir/ir/mir.hpp"
#include "mir/lower/core/subset_hint.hpp"

using namespace zyl::mir;

TEST(MirInst, OperandPacking) {
    Inst none = inst(-1, Opcode::Vend, {});
    EXPECT_EQ(none.n, 0);
    EXPECT_EQ(none.a, -1);
    EXPECT_EQ(none.c, -1);
    EXPECT_FALSE(none.rest.has_value());
    EXPECT_TRUE(none.operands().empty());

    // Three operands still fit in the instruction's own fields, so the overflow list is not
    // created.
    Inst three = inst(9, Opcode::Stx, {1, 2, 3});
    EXPECT_FALSE(three.rest.has_value());
    EXPECT_EQ(three.operands(), (Ids{1, 2, 3}));

    // From the fourth operand on they go to `rest`, which holds the overflow alone: arg(3) is its
    // first entry, while argc and operands count both parts.
    Inst four = inst(9, Opcode::Call, {1, 2, 3, 4});
    ASSERT_TRUE(four.rest.has_value());
    EXPECT_EQ(*four.rest, (Ids{4}));
    EXPECT_EQ(four.arg(3), 4);
    EXPECT_EQ(four.argc(), 4);
}

TEST(MirInst, ChangedCopies) {
    Inst i = packed(5, Opcode::Call, {1, 2, 3}, 77, 1.5, "f", 2);
    // Position 4 is past the three operands, so the copy comes back equal; with_arg replaces an
    // operand and does not add one.
    EXPECT_EQ(i.with_arg(4, 9), i);
    EXPECT_EQ(i.with_arg(1, 9).operands(), (Ids{1, 9, 3}));
    Inst five = packed(5, Opcode::Call, {1, 2, 3, 4, 5}, 0, 0, "f", -1);
    // Position 4 is the second entry of the overflow list {4, 5}. The copy must have its own list,
    // or the write would show in `five` as well.
    EXPECT_EQ(five.with_arg(4, 0).operands(), (Ids{1, 2, 3, 4, 0}));
    EXPECT_EQ(five.operands(), (Ids{1, 2, 3, 4, 5}));  // the original is unchanged

    // Going from three operands to four has to fill the overflow list and update n, while the
    // result, immediates, name and site carry over.
    Inst longer = i.with_args({4, 5, 6, 7});
    EXPECT_EQ(longer.n, 4);
    EXPECT_EQ(longer.operands(), (Ids{4, 5, 6, 7}));
    EXPECT_EQ(longer.imm, 77);
    EXPECT_EQ(longer.fimm, 1.5);
    EXPECT_EQ(longer.name, "f");
    EXPECT_EQ(longer.site, 2);
    EXPECT_EQ(longer.dst, 5);
}

TEST(MirTerm, BuildersAndUses) {
    Term br = branch_on(3, 1, 2);
    // One argument list per target. The uses come as the condition 3, then the lists in target
    // order, with repeats kept: value 1 is passed to both targets and is listed twice.
    br.args = {{1}, {2, 1}};
    EXPECT_EQ(br.uses(), (Ids{3, 1, 2, 1}));
    // -1 means that no value is returned, so it must not appear as a use.
    EXPECT_TRUE(return_of(-1).uses().empty());
    EXPECT_EQ(return_of(4).uses(), (Ids{4}));
    EXPECT_EQ(jump_to(2, {5, 6}).uses(), (Ids{5, 6}));

    Term sw = switch_on(7, {4, 5}, 6);
    // The default target goes after the cases, and each target gets an argument list, empty at
    // first.
    EXPECT_EQ(sw.targets, (Ids{4, 5, 6}));
    EXPECT_EQ(sw.args.size(), 3u);
    EXPECT_EQ(sw.cond, 7);
    EXPECT_EQ(unreachable_term().kind, TermKind::Unreachable);
    EXPECT_EQ(Block{}.term.kind, TermKind::Unreachable);
}

TEST(MirInst, Purity) {
    struct Case {
        const char* op;
        int64_t site;
        bool pure;
    };
    // Site -1 means none. A site makes `add` and `shr` impure, `ftoi` is impure even without one,
    // and a name that is no opcode counts as impure.
    const Case cases[] = {
        {"add", -1, true},  {"add", 0, false},  {"div", -1, true},   {"shr", 3, false},
        {"ftoi", -1, false}, {"call", -1, false}, {"const", -1, true}, {"select", -1, true},
        {"vsign", -1, true}, {"load", -1, false}, {"frob", -1, false},
    };
    for (const Case& c : cases) {
        Inst i = inst(0, opcode_of(c.op), {});
        i.site = c.site;
        EXPECT_EQ(is_pure_inst(i), c.pure) << c.op << " site " << c.site;
    }
}

TEST(Mir, PushEntriesAndPositionWord) {
    EXPECT_TRUE(is_push("rt.list_pushw"));
    EXPECT_TRUE(is_push("rt.list_pushf"));
    EXPECT_FALSE(is_push("rt.list_pop"));
    EXPECT_EQ(push_bytes("rt.list_pushd"), 4);
    EXPECT_EQ(push_bytes("rt.list_push"), 8);

    int64_t w = pos_word(3, 16777215, 1048575);
    EXPECT_EQ(pos_file(w), 3);
    EXPECT_EQ(pos_line(w), 16777215);
    EXPECT_EQ(pos_col(w), 1048575);
    EXPECT_EQ(pos_word(0, 1, 2), (1 << 20) + 2);
}

TEST(Mir, Excerpt) {
    // Columns count from 1, so column 3 puts two spaces before the caret. The blank margin of the
    // second line grows with the width of the line number.
    EXPECT_EQ(excerpt("x := 1", 12, 3), "  12 | x := 1\n     | " "  ^\n");
    EXPECT_EQ(excerpt("x", 7, 1), "  7 | x\n    | ^\n");
    // Tabs before the column are kept so the caret lines up.
    EXPECT_EQ(excerpt("\t\tx", 1, 3), "  1 | \t\tx\n    | \t\t^\n");
    // Columns past the end of the line pad with spaces.
    EXPECT_EQ(excerpt("ab", 1, 4), "  1 | ab\n    |    ^\n");
}

TEST(Mir, SubsetHints) {
    struct Case {
        const char* message;
        const char* starts;
    };
    // `starts` is only the beginning of the expected hint; an empty one means that no hint is
    // given. Some messages share words but need different answers: a misplaced `spawn` has its own
    // hint, and `+` on `str` has one where `-` has none.
    const Case cases[] = {
        {"a comprehension whose element type isn't known over maps", "give the list its type"},
        {"printing a `Map[int, str]` value", "maps are native"},
        {"printing a `Point` value", "print the fields you need"},
        {"this `else` must leave the block", "write `else return`"},
        {"`for mut` over a list", "loop by index instead"},
        {"`path` isn't in the native subset yet", "a module-level value"},
        {"reading `g` isn't in the native subset yet (only locals, parameters and constants)",
         "a module-level value"},
        {"bitmaps", "maps are native"},
        {"not in the native subset yet: a range outside `for`", "a range is native only as the bounds of a `for`"},
        {"not in the native subset yet: `+` on `str`", "build text with interpolation"},
        {"not in the native subset yet: `-` on `str`", ""},
        {"`str` has no `op=` for a missing key", "change the entry through a local"},
        {"not in the native subset yet: `par for`", "write a plain `for`"},
        {"not in the native subset yet: calling `Mutex`", "tasks, mutexes and atomics live in the runtime"},
        {"not in the native subset yet: `spawn`", "tasks, mutexes and atomics live in the runtime"},
        {"not in the native subset yet: a `spawn` outside a `let`, an `add`, a `wait` or a list comprehension",
         "bind the task to a name"},
        {"not in the native subset yet: the standard module `std.ui`", "the checker knows the module's functions"},
        {"", ""},
        {"something else", ""},
    };
    for (const Case& c : cases) {
        std::string hint = subset_hint(c.message);
        EXPECT_EQ(hint.substr(0, std::string(c.starts).size()), c.starts) << c.message;
        // An empty prefix matches every hint, so the comparison above proves nothing for these
        // cases.
        if (std::string(c.starts).empty()) {
            EXPECT_EQ(hint, "");
        }
    }
    EXPECT_EQ(subset_hint("a key of type float"),
              "maps are native with `int`, `bool`, `char` or `str` keys (ADR 0568); `get` and "
              "`remove` need `else`; other keys aren't built");
}

// Labels, jump relaxation and the 32-byte window rule.
#include <gtest/gtest.h>

#include "x64/asm.hpp"

using namespace zyl;
using namespace zyl::x64;

namespace {

void fill(Asm& a, int n) {
    for (int i = 0; i < n; i++) a.byte(0xCC);
}

std::vector<uint8_t> slice(const Asm& a, int64_t from, int64_t to) {
    return std::vector<uint8_t>(a.code.begin() + from, a.code.begin() + to);
}

using B = std::vector<uint8_t>;

}  // namespace

TEST(Window, BranchesAreMovedToTheNextBoundary) {
    struct Case {
        const char* what;
        int before;
        void (*emit)(Asm&);
        B expect;  // bytes from `before` on
    } cases[] = {
        {"call ending on the boundary", 27, [](Asm& a) { a.call_sym("f"); },
         {0x0F, 0x1F, 0x44, 0x00, 0x00, 0xE8, 0, 0, 0, 0}},
        {"call inside the window", 26, [](Asm& a) { a.call_sym("f"); }, {0xE8, 0, 0, 0, 0}},
        {"call crossing", 30, [](Asm& a) { a.call_sym("f"); }, {0x66, 0x90, 0xE8, 0, 0, 0, 0}},
        {"ret on the last byte", 31, [](Asm& a) { a.ret(); }, {0x90, 0xC3}},
        {"ret before it", 30, [](Asm& a) { a.ret(); }, {0xC3}},
        {"jmp r11 crossing", 31, [](Asm& a) { a.jmp_r(R11); }, {0x90, 0x41, 0xFF, 0xE3}},
        {"call rax at a boundary", 32, [](Asm& a) { a.call_r(RAX); }, {0xFF, 0xD0}},
    };
    for (const Case& c : cases) {
        Asm a = new_asm();
        a.window = 32;
        fill(a, c.before);
        c.emit(a);
        EXPECT_EQ(slice(a, c.before, a.len()), c.expect) << c.what;
    }
}

TEST(Window, CallFixupMovesWithTheCall) {
    Asm a = new_asm();
    a.window = 32;
    fill(a, 30);
    a.call_sym("f");
    ASSERT_EQ(a.fixups.size(), 1u);
    EXPECT_EQ(a.fixups[0].at, 33);
}

TEST(Window, NoWindowNoPadding) {
    Asm a = new_asm();
    fill(a, 27);
    a.call_sym("f");
    EXPECT_EQ(a.len(), 32);
}

TEST(Window, InstructionStartingOnABoundaryStays) {
    Asm a = new_asm();
    a.window = 32;
    fill(a, 32);
    fill(a, 40);
    a.keep_in_window(32);
    EXPECT_EQ(a.len(), 72);
}

TEST(Window, ThirteenBytesOfPaddingAreTwoNops) {
    Asm a = new_asm();
    a.nops(13);
    EXPECT_EQ(a.code, (B{0x0F, 0x1F, 0x84, 0, 0, 0, 0, 0, 0x0F, 0x1F, 0x44, 0, 0}));
}

TEST(Fusion, CompareMovesWithAShortJcc) {
    Asm a = new_asm();
    a.window = 32;
    auto top = a.new_label();
    a.bind(top);
    fill(a, 26);
    a.alu_ri(Alu::cmp, RAX, 5);
    a.jcc(CC_L, top);
    // 6 bytes of padding, then the compare at 32 and the jump at 36.
    EXPECT_EQ(slice(a, 26, a.len()), (B{0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00, 0x48, 0x83, 0xF8, 0x05, 0x7C, 0xDA}));
    EXPECT_TRUE(a.resolve_labels().ok());
}

TEST(Fusion, CompareAndNearJccGetExactlyThirteenBytes) {
    Asm a = new_asm();
    a.window = 32;
    auto out = a.new_label();
    fill(a, 19);
    a.alu_ri(Alu::cmp, RBX, 1000);
    a.jcc(CC_NE, out);
    EXPECT_EQ(a.len(), 19 + 13 + 13);
    EXPECT_EQ(slice(a, 19, 32), (B{0x0F, 0x1F, 0x84, 0, 0, 0, 0, 0, 0x0F, 0x1F, 0x44, 0, 0}));
    EXPECT_EQ(a.code[32], 0x48);
    ASSERT_EQ(a.fixups.size(), 1u);
    EXPECT_EQ(a.fixups[0].at, 41);
    a.bind(out);
    ASSERT_TRUE(a.resolve_labels().ok());
    EXPECT_EQ(slice(a, 41, 45), (B{0, 0, 0, 0}));
}

TEST(Fusion, SymbolAndLabelFixupsBothShift) {
    Asm a = new_asm();
    a.window = 32;
    auto out = a.new_label();
    a.call_sym("before");  // an earlier fix-up that must stay put
    fill(a, 15);
    a.alu_rm(Alu::cmp, RAX, at_sym("globals", 8));  // 7 bytes at 20
    a.jcc(CC_E, out);                            // 6 bytes, would end at 33
    ASSERT_EQ(a.fixups.size(), 3u);
    EXPECT_EQ(a.fixups[0].at, 1);
    EXPECT_EQ(a.fixups[1].at, 20 + 12 + 3);
    EXPECT_EQ(a.fixups[1].sym, "globals");
    EXPECT_EQ(a.fixups[2].at, 20 + 12 + 9);
    EXPECT_EQ(a.fixups[2].label, out);
}

TEST(Fusion, LabelBetweenCompareAndJumpSplitsThem) {
    Asm a = new_asm();
    a.window = 32;
    auto l = a.new_label();
    fill(a, 26);
    a.alu_ri(Alu::cmp, RAX, 5);  // 26..29
    a.bind(l);
    a.jcc(CC_E, l);  // short, 30..31 ends on the boundary: moved alone
    EXPECT_EQ(slice(a, 26, 30), (B{0x48, 0x83, 0xF8, 0x05}));
    EXPECT_EQ(slice(a, 30, 34), (B{0x66, 0x90, 0x74, 0xFC}));
}

TEST(Fusion, UnmarkedInstructionsDoNotFuse) {
    Asm a = new_asm();
    a.window = 32;
    auto l = a.new_label();
    fill(a, 27);
    a.shift_ri(Shift::shl, RAX, 1);  // 27..30, leaves the mark alone
    a.jcc(CC_E, l);             // 31..36: moved alone to 32
    EXPECT_EQ(slice(a, 27, 33), (B{0x48, 0xC1, 0xE0, 0x01, 0x90, 0x0F}));
}

TEST(Relax, BackwardJumpForms) {
    struct Case {
        int64_t window;
        int distance;  // bytes from the label to the jump's first byte
        uint8_t opcode;
        B tail;
    } cases[] = {
        {32, 100, 0xE9, {0x97, 0xFF, 0xFF, 0xFF}},  // short would reach, but not after padding
        {0, 100, 0xEB, {0x9A}},
        {0, 126, 0xEB, {0x80}},
        {0, 127, 0xE9, {0x7C, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        Asm a = new_asm();
        a.window = c.window;
        auto l = a.new_label();
        a.bind(l);
        fill(a, c.distance);
        a.jmp(l);
        ASSERT_TRUE(a.resolve_labels().ok());
        EXPECT_EQ(a.code[size_t(c.distance)], c.opcode) << c.distance;
        EXPECT_EQ(slice(a, c.distance + 1, a.len()), c.tail) << c.distance;
    }
}

TEST(Relax, ForwardJumpsAreNear) {
    Asm a = new_asm();
    auto l = a.new_label();
    a.jmp(l);
    fill(a, 3);
    a.bind(l);
    auto k = a.new_label();
    a.jcc(CC_G, k);
    a.bind(k);
    ASSERT_TRUE(a.resolve_labels().ok());
    EXPECT_EQ(slice(a, 0, 5), (B{0xE9, 3, 0, 0, 0}));
    EXPECT_EQ(slice(a, 8, 14), (B{0x0F, 0x8F, 0, 0, 0, 0}));
    EXPECT_TRUE(a.fixups.empty());
}

TEST(Relax, ShortJumpDisplacementIsTakenAfterTheMove) {
    Asm a = new_asm();
    a.window = 32;
    auto l = a.new_label();
    fill(a, 10);
    a.bind(l);
    fill(a, 21);
    a.jmp(l);  // at 31, moved to 32: displacement 10 - 34
    EXPECT_EQ(slice(a, 31, a.len()), (B{0x90, 0xEB, uint8_t(-24)}));
}

// A label bound where a moved instruction began keeps its place, which now
// holds the padding in front of the instruction.
TEST(Labels, LabelAtAMovedInstructionPointsAtThePadding) {
    Asm a = new_asm();
    a.window = 32;
    auto l = a.new_label();
    fill(a, 27);
    a.bind(l);
    a.call_sym("f");
    EXPECT_EQ(a.labels[l], 27);
    a.jmp(l);
    ASSERT_TRUE(a.resolve_labels().ok());
    EXPECT_EQ(a.code[37], 0xEB);
    EXPECT_EQ(a.code[38], uint8_t(27 - 39));
}

TEST(Labels, TableEntriesAreRelativeToTheTable) {
    Asm a = new_asm();
    auto before = a.new_label(), after = a.new_label();
    a.bind(before);
    fill(a, 8);
    int64_t start = a.len();
    a.table_entry(start, after);
    a.table_entry(start, before);
    fill(a, 4);
    a.bind(after);
    ASSERT_TRUE(a.resolve_labels().ok());
    EXPECT_EQ(slice(a, 8, 16), (B{12, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF}));
}

TEST(Labels, LeaLabelIsRipRelative) {
    Asm a = new_asm();
    auto l = a.new_label();
    a.lea_label(R9, l);
    fill(a, 2);
    a.bind(l);
    ASSERT_TRUE(a.resolve_labels().ok());
    EXPECT_EQ(a.code, (B{0x4C, 0x8D, 0x0D, 2, 0, 0, 0, 0xCC, 0xCC}));
}

TEST(Labels, OnlySymbolFixupsRemainInOrder) {
    Asm a = new_asm();
    auto l = a.new_label();
    a.call_sym("a");
    a.jmp(l);
    a.mov_rm(RAX, at_sym("d:s0", 0));
    a.bind(l);
    ASSERT_TRUE(a.resolve_labels().ok());
    ASSERT_EQ(a.fixups.size(), 2u);
    EXPECT_EQ(a.fixups[0].sym, "a");
    EXPECT_EQ(a.fixups[1].sym, "d:s0");
}

TEST(Labels, UnplacedLabelIsAFault) {
    Asm a = new_asm();
    for (int i = 0; i < 8; i++) a.new_label();
    a.jmp(7);
    auto r = a.resolve_labels();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "label 7 was never placed");
    EXPECT_EQ(r.error().to_str(), "internal error: label 7 was never placed");
}

TEST(Labels, UnknownLabelIsAFault) {
    Asm a = new_asm();
    a.bind(3);
    EXPECT_FALSE(a.reaches_back(-1));
    auto r = a.resolve_labels();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "label 3 does not exist");
}

TEST(Window, PaddingGoesToPrefixesAndBehindTheLastBranch) {
    // A jump ends at 20, a loop label is bound there, two loads follow and
    // a compare with a near jcc at 27 crosses 32: the 5 bytes of padding.
    struct Case {
        const char* what;
        bool early, prefix;
        B expect;  // bytes from 20 to the compare
        int64_t label;
    } cases[] = {
        {"in front of the compare", false, false,
         {0x48, 0x8B, 0x07, 0x48, 0x8B, 0x0F, 0x90, 0x0F, 0x1F, 0x44, 0x00, 0x00}, 20},
        {"where the jump ended", true, false,
         {0x0F, 0x1F, 0x44, 0x00, 0x00, 0x48, 0x8B, 0x07, 0x48, 0x8B, 0x0F, 0x90}, 25},
        {"prefixes, the last load first", true, true,
         {0x2E, 0x2E, 0x48, 0x8B, 0x07, 0x2E, 0x2E, 0x2E, 0x48, 0x8B, 0x0F, 0x90}, 20},
        {"prefixes without the early nops", false, true,
         {0x2E, 0x2E, 0x48, 0x8B, 0x07, 0x2E, 0x2E, 0x2E, 0x48, 0x8B, 0x0F, 0x90}, 20},
    };
    for (const Case& c : cases) {
        Asm a = new_asm();
        a.window = 32;
        a.pad_early = c.early;
        a.pad_prefix = c.prefix;
        int64_t top = a.new_label(), out = a.new_label();
        fill(a, 15);
        a.jmp(out);  // 15..20
        a.bind(top);
        a.mov_rm(RAX, at(RDI, 0));
        a.mov_rm(RCX, at(RDI, 0));
        a.byte(0x90);  // raw bytes count with the load before them
        a.alu_ri(Alu::cmp, RAX, 1);
        a.jcc(CC_E, out);
        a.bind(out);
        EXPECT_EQ(slice(a, 20, 32), c.expect) << c.what;
        EXPECT_EQ(slice(a, 32, 36), (B{0x48, 0x83, 0xF8, 0x01})) << c.what;
        EXPECT_EQ(a.labels[top], c.label) << c.what;
        ASSERT_TRUE(a.resolve_labels().ok());
        EXPECT_EQ(a.code[16], 42 - 20) << c.what;  // the jump still reaches `out`
    }
}

TEST(Window, LongNopsAreOneInstruction) {
    Asm a = new_asm();
    a.long_nops = true;
    a.nops(11);
    a.nops(13);
    EXPECT_EQ(slice(a, 0, 11), (B{0x66, 0x66, 0x66, 0x0F, 0x1F, 0x84, 0, 0, 0, 0, 0}));
    EXPECT_EQ(slice(a, 11, 24), (B{0x66, 0x66, 0x66, 0x0F, 0x1F, 0x84, 0, 0, 0, 0, 0, 0x66, 0x90}));
}

TEST(Labels, AJumpToTheNextInstructionGoes) {
    for (bool drop : {false, true}) {
        Asm a = new_asm();
        a.drop_next_jumps = drop;
        int64_t l = a.new_label(), e = a.new_label(), m = a.new_label();
        fill(a, 3);
        a.jmp(l);
        a.bind(e);  // an empty block between the jump and its label
        a.bind(l);
        a.jmp(m);  // followed by something else first: it stays
        a.ret();
        a.bind(m);
        EXPECT_EQ(a.labels[l], drop ? 3 : 8);
        EXPECT_EQ(a.labels[e], a.labels[l]);
        EXPECT_EQ(a.len(), drop ? 9 : 14);
        ASSERT_TRUE(a.resolve_labels().ok());
        EXPECT_EQ(a.code[size_t(a.labels[l])], 0xE9);
    }
}

// Marked jumps take the 2-byte form in either direction, settled when the
// labels resolve; the near jumps that would fit are listed for the next
// layout, and a marked jump that does not fit fails the resolution.
TEST(Relax, MarkedJumpsAreShortAndCheckedAtTheEnd) {
    struct Case {
        const char* what;
        int gap;        // bytes between the jump and its label
        bool backward;  // the label comes first
        bool jcc;
        bool marked;
        B bytes;        // the jump as resolved; empty when it must fail
        bool listed;    // offered as short for the next layout
    } cases[] = {
        {"forward jmp, marked", 127, false, false, true, {0xEB, 0x7F}, false},
        {"forward jcc, marked", 10, false, true, true, {0x74, 0x0A}, false},
        {"forward jmp past reach", 128, false, false, true, {}, false},
        {"forward near jmp that fits", 127, false, false, false, {0xE9, 0x7F, 0, 0, 0}, true},
        {"forward near jmp that does not", 128, false, false, false, {0xE9, 0x80, 0, 0, 0}, false},
        // Backward, the label `gap` bytes before the jump: with the window
        // at 32 these are near unless marked.
        {"backward jmp, marked", 126, true, false, true, {0xEB, 0x80}, false},
        {"backward jcc past reach", 127, true, true, true, {}, false},
        {"backward near jmp whose short form fits", 126, true, false, false, {0xE9, 0x7D, 0xFF, 0xFF, 0xFF}, true},
        {"backward near jcc whose short form fits", 126, true, true, false, {0x0F, 0x84, 0x7C, 0xFF, 0xFF, 0xFF}, true},
        {"backward near jmp whose short form does not", 127, true, false, false, {0xE9, 0x7C, 0xFF, 0xFF, 0xFF}, false},
    };
    for (const Case& c : cases) {
        Asm a = new_asm();
        a.window = 32;
        a.short_jumps = {0, uint8_t(c.marked)};
        int64_t l = a.new_label(), other = a.new_label();
        a.bind(other);
        a.jmp(other);  // jump 0, short by reach: not counted in the lists
        int64_t at = a.len();
        if (c.backward) {
            a.bind(l);
            fill(a, c.gap);
            at = a.len();
        }
        c.jcc ? a.jcc(CC_E, l) : a.jmp(l);
        int64_t end = a.len();
        if (!c.backward) {
            fill(a, c.gap);
            a.bind(l);
        }
        auto r = a.resolve_labels();
        if (c.bytes.empty()) {
            EXPECT_FALSE(r.ok()) << c.what;
            EXPECT_EQ(a.too_far, (std::vector<int64_t>{1})) << c.what;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.what;
        EXPECT_EQ(slice(a, at, end), c.bytes) << c.what;
        EXPECT_EQ(a.could_short, c.listed ? std::vector<int64_t>{1} : std::vector<int64_t>{}) << c.what;
    }
}

// A short jump to the label that follows it goes too, and the window rule
// moves a short jump's field with it.
TEST(Relax, MarkedJumpsMoveAndGo) {
    Asm a = new_asm();
    a.window = 32;
    a.drop_next_jumps = true;
    a.short_jumps = {1, 1, 1};
    int64_t l = a.new_label(), m = a.new_label();
    fill(a, 3);
    a.jmp(l);
    a.bind(l);
    EXPECT_EQ(a.len(), 3);
    fill(a, 27);
    a.jcc(CC_NE, m);  // 30..32 ends on the boundary: moved to 32
    fill(a, 5);
    a.bind(m);
    ASSERT_TRUE(a.resolve_labels().ok());
    EXPECT_EQ(slice(a, 30, 34), (B{0x66, 0x90, 0x75, 0x05}));
}

// With `pad_back` the prefixes also go in front of instructions before the
// last jump, as long as that jump keeps its window; what is left stays
// nops where the last jump ended.
TEST(Window, PaddingReachesBackOverAJump) {
    struct Case {
        const char* what;
        bool back;
        int before, after;  // raw bytes before the loads, and between the jumps
        B loads;            // the loads as placed
        B at_since;         // the bytes where the first jump ended
        int64_t second;     // where the second compare lands
        int64_t mid;        // the label in front of the second load
    } cases[] = {
        {"both loads take the padding", true, 8, 3,
         {0x2E, 0x2E, 0x48, 0x8B, 0x07, 0x2E, 0x2E, 0x2E, 0x48, 0x8B, 0x0F}, {0xCC}, 32, 13},
        {"without pad_back: nops", false, 8, 3, {0x48, 0x8B, 0x07, 0x48, 0x8B, 0x0F}, {0x0F, 0x1F, 0x44, 0x00, 0x00}, 32,
         11},
        // Three prefixes would end the first jump on its window's last byte.
        {"the first jump keeps its window", true, 13, 31, {0x48, 0x8B, 0x07, 0x48, 0x8B, 0x0F}, {0x0F, 0x1F, 0x40, 0x00},
         64, 16},
        {"as many as it allows", true, 12, 31, {0x48, 0x8B, 0x07, 0x2E, 0x2E, 0x2E, 0x48, 0x8B, 0x0F}, {0x66, 0x90}, 64, 15},
    };
    for (const Case& c : cases) {
        Asm a = new_asm();
        a.window = 32;
        a.pad_early = a.pad_prefix = true;
        a.pad_back = c.back;
        int64_t out = a.new_label(), mid = a.new_label();
        fill(a, c.before);
        a.mov_rm(RAX, at(RDI, 0));
        a.bind(mid);
        a.mov_rm(RCX, at(RDI, 0));
        a.alu_ri(Alu::cmp, RAX, 1);
        a.jcc(CC_E, out);
        int64_t since = a.len();
        fill(a, c.after);
        a.alu_ri(Alu::cmp, RCX, 2);
        a.jcc(CC_NE, out);
        a.bind(out);
        int64_t grew = int64_t(c.loads.size()) - 6;
        EXPECT_EQ(slice(a, c.before, c.before + int64_t(c.loads.size())), c.loads) << c.what;
        EXPECT_EQ(slice(a, since + grew, since + grew + int64_t(c.at_since.size())), c.at_since) << c.what;
        EXPECT_EQ(slice(a, c.second, c.second + 4), (B{0x48, 0x83, 0xF9, 0x02})) << c.what;
        // The label between the loads points at the second load's prefixes.
        EXPECT_EQ(a.labels[mid], c.mid) << c.what;
        ASSERT_TRUE(a.resolve_labels().ok()) << c.what;
        // Both jumps still reach `out`.
        EXPECT_EQ(a.code[size_t(since + grew - 4)], a.labels[out] - (since + grew)) << c.what;
    }
}

// With `pad_cold` the nops left over go in front of a label further back
// when less falls into it than runs behind the last branch (a loop's head
// entered from outside, a label behind a jump), if every jump between keeps
// its window with no more nops than behind the branch.
TEST(Window, NopsGoWhereTheyRunLeast) {
    struct Case {
        const char* what;
        bool cold, dead;
        int mid, gap;    // raw bytes after the label, and between the jumps
        int64_t head;    // where the label lands
        int64_t nop_at;  // where the nops go
        B nops;
    } cases[] = {
        {"off: behind the last branch", false, false, 9, 3, 5, 24, {0x0F, 0x1F, 0x44, 0x00, 0x00}},
        {"in front of the loop's head", true, false, 9, 3, 10, 5, {0x0F, 0x1F, 0x44, 0x00, 0x00}},
        {"behind a jump, where nothing falls in", true, true, 9, 3, 10, 5, {0x0F, 0x1F, 0x44, 0x00, 0x00}},
        // Two bytes in front of the head would end the first jump on its
        // window's last byte, and eleven more take a second nop.
        {"the first jump keeps its window", true, false, 15, 0, 5, 30, {0x66, 0x90}},
    };
    for (const Case& c : cases) {
        Asm a = new_asm();
        a.window = 32;
        a.pad_early = a.pad_prefix = a.pad_back = a.long_nops = true;
        a.pad_cold = c.cold;
        int64_t head = a.new_label(), out = a.new_label();
        // The loop runs 8 times for each entry; behind a jump, as often as
        // what comes before it.
        a.weight = c.dead ? 8 : 1;
        if (c.dead) {
            a.jmp(out);  // 0..5
        } else {
            fill(a, 5);
        }
        a.bind(head);
        a.weight = 8;
        fill(a, c.mid);
        a.alu_ri(Alu::cmp, RAX, 1);
        a.jcc(CC_E, out);
        fill(a, c.gap);
        a.alu_ri(Alu::cmp, RCX, 2);
        a.jcc(CC_NE, out);  // crosses 32 as placed
        a.bind(out);
        EXPECT_EQ(a.labels[head], c.head) << c.what;
        EXPECT_EQ(slice(a, c.nop_at, c.nop_at + int64_t(c.nops.size())), c.nops) << c.what;
        EXPECT_EQ(slice(a, 32, 36), (B{0x48, 0x83, 0xF9, 0x02})) << c.what;
        ASSERT_TRUE(a.resolve_labels().ok()) << c.what;
        // The first jump still reaches `out`, right behind the second.
        int64_t first = a.labels[head] + c.mid + 4;
        EXPECT_EQ(slice(a, first, first + 2), (B{0x0F, 0x84})) << c.what;
        EXPECT_EQ(a.code[size_t(first + 2)], a.labels[out] - (first + 6)) << c.what;
        EXPECT_EQ(a.labels[out], 42) << c.what;
    }
}

TEST(StoreLoad, LoadRightAfterTheStoreCopiesTheRegister) {
    struct Case {
        const char* what;
        bool on;
        void (*between)(Asm&);  // after the store of rax to [rbp-8]
        Reg dst;
        int64_t disp;
        bool copies;  // the load is a copy of rax (nothing for rax itself)
    } cases[] = {
        {"right after", true, [](Asm&) {}, RCX, -8, true},
        {"into the stored register", true, [](Asm&) {}, RAX, -8, true},
        {"switched off", false, [](Asm&) {}, RCX, -8, false},
        {"another word", true, [](Asm&) {}, RCX, -16, false},
        {"a label between", true, [](Asm& a) { a.bind(a.new_label()); }, RCX, -8, false},
        {"an instruction between", true, [](Asm& a) { a.mov_rr(RDX, RSI); }, RCX, -8, false},
        {"a narrower store between", true, [](Asm& a) { a.mov_mr32(at(RBP, -8), RDX); }, RCX, -8, false},
    };
    for (const Case& c : cases) {
        Asm a = new_asm(), want = new_asm();
        a.reuse_stored = c.on;
        for (Asm* x : {&a, &want}) {
            x->mov_mr(at(RBP, -8), RAX);
            c.between(*x);
        }
        a.mov_rm(c.dst, at(RBP, c.disp));
        if (!c.copies) {
            want.mov_rm(c.dst, at(RBP, c.disp));
        } else if (c.dst != RAX) {
            want.mov_rr(c.dst, RAX);
        }
        EXPECT_EQ(a.code, want.code) << c.what;
    }
}

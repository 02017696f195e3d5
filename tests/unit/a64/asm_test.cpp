// The assembler's buffer, fix-ups and encoders, on fixed words and the
// internal errors they stop with.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "a64/asm.hpp"

using namespace zyl;
using namespace zyl::a64;

namespace {

// Reads the code bytes back as 32-bit words, lowest byte first: C0 03 5F D6 gives 0xD65F03C0. One
// to three bytes left over at the end are dropped, so this view suits whole words only.
std::vector<uint32_t> words(const Asm& a) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 4 <= a.code.size(); i += 4) {
        uint32_t w = 0;
        for (int k = 0; k < 4; k++) w |= uint32_t(a.code[i + size_t(k)]) << (8 * k);
        out.push_back(w);
    }
    return out;
}

using W = std::vector<uint32_t>;

// One encoder case: `emit` runs on a fresh buffer and must leave exactly the words of `expect`. An
// empty `expect` says that nothing may be emitted.
struct Emit {
    const char* what;
    std::function<void(Asm&)> emit;
    W expect;
};

void expect_words(const std::vector<Emit>& cases) {
    for (const Emit& c : cases) {
        Asm a = new_asm();
        c.emit(a);
        // The message is streamed only when the check fails, so `a.fault` is dereferenced only
        // when it is set.
        EXPECT_FALSE(a.fault) << c.what << ": " << a.fault->message;
        EXPECT_EQ(words(a), c.expect) << c.what;
    }
}

// One refusal case: `message` is the bare fault text, without the "internal error: " prefix that
// to_str() puts before it.
struct Stops {
    const char* what;
    std::function<void(Asm&)> emit;
    std::string message;
};

// An encoder call hands nothing back here; it records its error in `a.fault`. Each case checks
// that record, then that resolve_labels() returns the same error although no label is involved, so
// a caller that checks only the resolve still learns of it.
void expect_faults(const std::vector<Stops>& cases) {
    for (const Stops& c : cases) {
        Asm a = new_asm();
        c.emit(a);
        // ASSERT rather than EXPECT, because the next line dereferences the fault. It leaves this
        // helper at once, so the cases after a failing one don't run.
        ASSERT_TRUE(a.fault) << c.what;
        EXPECT_EQ(a.fault->message, c.message) << c.what;
        auto r = a.resolve_labels();
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().to_str(), "internal error: " + c.message) << c.what;
    }
}

// Copies the bytes of the double, since fmov_imm8 takes the bit pattern and a cast would convert
// the value: 1.0 gives 0x3FF0000000000000, not 1.
uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

}  // namespace

TEST(A64Buffer, WordsAndPoolEntriesAreLittleEndian) {
    Asm a = new_asm();
    a.word(0xD65F03C0);
    EXPECT_EQ(a.code, (std::vector<uint8_t>{0xC0, 0x03, 0x5F, 0xD6}));
    a = new_asm();
    // A pool entry is eight bytes wide, so -2 is sign-extended over all of them.
    a.pool_entry(-2);
    EXPECT_EQ(a.code, (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// Branches and literal loads store the distance in words, adr and table entries in bytes. "b
// backward" sits at byte 16 and aims at 0: -16 / 4 = -4, which is 0x3FFFFFC in 26 bits. "table
// entry" sits at 100 and aims at 40: -60, or 0xFFFFFFC4. "adr to an odd byte" splits 6 into its
// low two bits (2, at bit 29) and the rest (1, at bit 5).
TEST(A64Labels, FixupsResolveToTheirDisplacements) {
    struct Case {
        const char* what;
        int before;  // words before the referring one
        int target;  // byte offset the label is bound at
        std::function<void(Asm&, int64_t)> refer;
        uint32_t expect;
    } cases[] = {
        {"b forward", 0, 8, [](Asm& a, int64_t l) { a.b(l); }, 0x14000002},
        {"b backward", 4, 0, [](Asm& a, int64_t l) { a.b(l); }, 0x17FFFFFC},
        {"b.ne backward", 4, 0, [](Asm& a, int64_t l) { a.b_cond(NE, l); }, 0x54FFFF81},
        {"cbz backward", 3, 4, [](Asm& a, int64_t l) { a.cbz(9, l); }, 0xB4FFFFC9},
        {"adr forward", 0, 20, [](Asm& a, int64_t l) { a.adr_label(17, l); }, 0x100000B1},
        {"adr to an odd byte", 0, 6, [](Asm& a, int64_t l) { a.adr_label(1, l); }, 0x50000021},
        {"table entry", 25, 40, [](Asm& a, int64_t l) { a.table_entry(l); }, 0xFFFFFFC4},
        {"literal load", 0, 16, [](Asm& a, int64_t l) { a.ldr_lit(3, l); }, 0x58000083},
    };
    for (const Case& c : cases) {
        Asm a = new_asm();
        int64_t l = a.new_label();
        // The buffer has to cover both the referring word and the target. "b forward" needs max(4,
        // 8) = 8 bytes; "b backward" needs max(20, 0) = 20.
        int64_t end = std::max<int64_t>(c.before * 4 + 4, c.target);
        for (int i = 0; i < c.before; i++) a.word(0xD503201F);
        c.refer(a, l);
        while (a.len() < end) a.word(0xD503201F);
        // The position is written straight into the label table instead of through bind(), so that
        // one loop can place a label behind the code already emitted or at a byte such as 6 that
        // no word starts at.
        a.labels[size_t(l)] = c.target;
        ASSERT_TRUE(a.resolve_labels()) << c.what;
        EXPECT_EQ(words(a)[size_t(c.before)], c.expect) << c.what;
        // A label's fix-up is used up once it is patched; only those against symbols may remain,
        // as the next test shows.
        EXPECT_TRUE(a.fixups.empty()) << c.what;
    }
}

// The branch to `l` lies between symbol references, so resolving must take its fix-up out of the
// middle of the list without disturbing the others. It sits at byte 4 and `l` is bound at 20, so
// its field is 16 / 4 = 4. The symbol words keep zero address fields.
TEST(A64Labels, SymbolFixupsStayInOrderAndASecondResolveChangesNothing) {
    Asm a = new_asm();
    int64_t l = a.new_label();
    a.new_label();  // never bound, never used: no error
    a.bl("f");
    a.b(l);
    a.adr_sym(2, "globals");
    // "s:0" takes two words, adrp and add, each with its own fix-up, while "globals" above takes
    // the adrp alone. That is why the list below has four entries for three symbols.
    a.adr_sym(3, "s:0");
    a.bind(l);
    ASSERT_TRUE(a.resolve_labels());
    std::vector<std::pair<int64_t, std::string>> kept;
    for (const Fixup& f : a.fixups) kept.push_back({f.at, f.kind + " " + f.sym});
    EXPECT_EQ(kept, (std::vector<std::pair<int64_t, std::string>>{
                        {0, "b26 f"}, {8, "adrp globals"}, {12, "adrp s:0"}, {16, "add12 s:0"}}));
    EXPECT_EQ(words(a), (W{0x94000000, 0x14000004, 0x90000002, 0x90000003, 0x91000063}));
    std::vector<uint8_t> code = a.code;
    // With no label fix-ups left, a second pass has to leave the bytes and the symbol fix-ups as
    // they are.
    ASSERT_TRUE(a.resolve_labels());
    EXPECT_EQ(a.code, code);
    EXPECT_EQ(a.fixups.size(), 4u);
}

TEST(A64Labels, UnplacedAndOutOfReachLabelsStop) {
    Asm a = new_asm();
    // Labels are numbered from 0, so these three take 0 to 2 and the one used below is 3, the
    // number in the message. Unbound labels are an error only when something refers to them.
    a.new_label();
    a.new_label();
    a.new_label();
    int64_t l = a.new_label();
    a.b(l);
    auto r = a.resolve_labels();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "label 3 was never placed");

    // Each kind is tried at the edges of its signed field. b26 counts words, so it reaches from
    // -2^27 to 2^27 - 4 bytes; b19 likewise from -2^20 to 2^20 - 4. adr counts single bytes and
    // reaches 2^20 - 1, and w32 reaches 2^31 - 1.
    struct Case {
        const char* kind;
        int64_t distance;
        bool fits;
    } cases[] = {
        {"b26", (int64_t(1) << 27) - 4, true}, {"b26", int64_t(1) << 27, false}, {"b26", -(int64_t(1) << 27), true},
        {"b26", -(int64_t(1) << 27) - 4, false}, {"b19", (int64_t(1) << 20) - 4, true}, {"b19", int64_t(1) << 20, false},
        {"b19", -(int64_t(1) << 20), true},     {"adr", (int64_t(1) << 20) - 1, true}, {"adr", int64_t(1) << 20, false},
        {"adr", -(int64_t(1) << 20) - 1, false}, {"w32", (int64_t(1) << 31) - 1, true}, {"w32", int64_t(1) << 31, false},
    };
    for (const Case& c : cases) {
        // patch() is given the distance directly, so a reach of 128 MiB is tested with a four-byte
        // buffer.
        std::vector<uint8_t> code(4, 0);
        Fixup f{0, c.kind, 7, ""};
        auto p = patch(code, f, 0, c.distance);
        EXPECT_EQ(bool(p), c.fits) << c.kind << " " << c.distance;
        // Only a refused patch has an error to read.
        if (c.fits) continue;
        EXPECT_EQ(p.error().message, "a64: label 7 is " + std::to_string(c.distance) +
                                             " bytes away, out of reach of its " +
                                             (std::string(c.kind) == "b26"   ? "26-bit branch"
                                              : std::string(c.kind) == "b19" ? "19-bit branch"
                                              : std::string(c.kind) == "adr" ? "adr"
                                                                              : "32-bit table entry") +
                                             " field");
    }
}

// The cases sit where an encoder changes form. 4097 is split into 1 * 4096 + 1: the first word
// adds 4096 to x2, the second adds 1 to x1. A load offset that is a non-negative multiple of 8 up
// to 4095 * 8 = 32760 is scaled; others from -256 to 255, such as 12, use ldur. Moving to sp takes
// an add, since register 31 means zero in orr.
TEST(A64Integer, Words) {
    expect_words({
        {"mov to itself", [](Asm& a) { a.mov_rr(3, 3); }, {}},
        {"mov sp, x29", [](Asm& a) { a.mov_rr(SP, 29); }, {0x910003BF}},
        {"mov x0, x1", [](Asm& a) { a.mov_rr(0, 1); }, {0xAA0103E0}},
        {"add #4096", [](Asm& a) { a.alu_ri(AddSub::add, 1, 2, 4096); }, {0x91400441}},
        {"add #4097 adds the low part to the destination", [](Asm& a) { a.alu_ri(AddSub::add, 1, 2, 4097); },
         {0x91400441, 0x91000421}},
        {"add the largest", [](Asm& a) { a.alu_ri(AddSub::add, 1, 2, 16777215); }, {0x917FFC41, 0x913FFC21}},
        {"cmp #4095", [](Asm& a) { a.cmp_ri(2, 4095); }, {0xF13FFC5F}},
        {"ldr #0", [](Asm& a) { a.ldr(1, 2, 0); }, {0xF9400041}},
        {"prfm pldl1keep", [](Asm& a) { a.prfm(2); }, {0xF9800040}},
        {"ldr #8", [](Asm& a) { a.ldr(1, 2, 8); }, {0xF9400441}},
        {"ldr #32760", [](Asm& a) { a.ldr(1, 2, 32760); }, {0xF97FFC41}},
        {"ldur #-8", [](Asm& a) { a.ldr(1, 2, -8); }, {0xF85F8041}},
        {"ldur #12", [](Asm& a) { a.ldr(1, 2, 12); }, {0xF840C041}},
        {"ldur #-256", [](Asm& a) { a.ldr(1, 2, -256); }, {0xF8500041}},
        {"ldr s #4 scaled", [](Asm& a) { a.ldr_s(1, 2, 4); }, {0xBD400441}},
        {"lsl #5", [](Asm& a) { a.shift_ri(Shift::lsl, 1, 2, 5); }, {0xD37BE841}},
        {"lsr #5", [](Asm& a) { a.shift_ri(Shift::lsr, 1, 2, 5); }, {0xD345FC41}},
        {"asr #5", [](Asm& a) { a.shift_ri(Shift::asr, 1, 2, 5); }, {0x9345FC41}},
        {"lsl #0 copies", [](Asm& a) { a.shift_ri(Shift::lsl, 1, 2, 0); }, {0xD340FC41}},
        {"ror x #5 (extr)", [](Asm& a) { a.ror_ri(1, 2, 5, true); }, {0x93C21441}},
        {"ror w #5 (extr)", [](Asm& a) { a.ror_ri(1, 2, 5, false); }, {0x13821441}},
        {"rorv x", [](Asm& a) { a.ror_rr(1, 2, 3, true); }, {0x9AC32C41}},
        {"rorv w", [](Asm& a) { a.ror_rr(1, 2, 3, false); }, {0x1AC32C41}},
        {"cset eq writes ne", [](Asm& a) { a.cset(1, EQ); }, {0x9A9F17E1}},
        {"ret", [](Asm& a) { a.ret(); }, {0xD65F03C0}},
    });
}

// Values just past those edges. 260 is neither a multiple of 8 nor within ldur's 255, and 32768
// would need a scaled field of 4096. cmp_ri doesn't split, so it stops at 4096 where add goes on;
// ldr_q has no fallback to ldur, so 24 stops.
TEST(A64Integer, Stops) {
    expect_faults({
        {"add past 24 bits", [](Asm& a) { a.alu_ri(AddSub::add, 1, 2, 16777216); },
         "a64: the add/sub immediate 16777216 does not fit in 24 bits"},
        {"add of a negative", [](Asm& a) { a.alu_ri(AddSub::add, 1, 2, -1); },
         "a64: the add/sub immediate -1 does not fit in 24 bits"},
        {"cmp #4096", [](Asm& a) { a.cmp_ri(2, 4096); }, "a64: the subs immediate 4096 does not fit in 12 bits"},
        {"ldr #32768", [](Asm& a) { a.ldr(1, 2, 32768); }, "a64: offset 32768 out of range"},
        {"ldr #260", [](Asm& a) { a.ldr(1, 2, 260); }, "a64: offset 260 out of range"},
        {"ldr #-257", [](Asm& a) { a.ldr(1, 2, -257); }, "a64: offset -257 out of range"},
        {"ldr s #16384", [](Asm& a) { a.ldr_s(1, 2, 16384); }, "a64: offset 16384 out of range"},
        {"logical 0x1234", [](Asm& a) { a.logic_ri(Logic::and_, 1, 2, 0x1234); }, "a64: 4660 is not a logical immediate"},
        {"ldr q not a multiple of 16", [](Asm& a) { a.ldr_q(1, 2, 24); }, "a64: offset 24 out of range"},
        {"field past 12 bits", [](Asm& a) { a.ldrb_off(1, 2, 4096); },
         "a64: field 4096 of ldrb_off is outside 0 to 4095"},
    });
}

// The sequence starts from all zeros (movz) or all ones (movn), whichever leaves fewer halfwords
// to patch with movk. 0xFFFFFFFF00001234 starts from ones: movn with 0xEDCB, the complement of
// 0x1234, then movk 0 into the second halfword. On a tie, as in 0xFFFF0000FFFF0000, zeros win.
TEST(A64Constants, WideMoves) {
    struct Case {
        int64_t v;
        W expect;
    } cases[] = {
        {0, {0xD2800001}},
        {-1, {0x92800001}},
        {0x12340000, {0xD2A24681}},
        {-2, {0x92800021}},
        {int64_t(0xFFFF0000FFFF0000ULL), {0xD2BFFFE1, 0xF2FFFFE1}},
        {int64_t(0xFFFFFFFF00001234ULL), {0x929DB961, 0xF2A00001}},
        {0x123456789ABCDEF0, {0xD29BDE01, 0xF2B35781, 0xF2CACF01, 0xF2E24681}},
    };
    for (const Case& c : cases) {
        Asm a = new_asm();
        a.mov_ri(1, c.v);
        EXPECT_EQ(words(a), c.expect) << c.v;
        // mov_cost() must give the number of words mov_ri() emits, so a change to one needs the
        // same change in the other.
        EXPECT_EQ(mov_cost(c.v), int(c.expect.size())) << c.v;
    }
    EXPECT_TRUE(fits_u12(4095));
    EXPECT_FALSE(fits_u12(4096));
    EXPECT_FALSE(fits_u12(-1));
}

TEST(A64Constants, LogicalAndFloatImmediates) {
    // The code is the 13-bit N:immr:imms field, or -1 where none exists, as for 0 and all ones.
    // 0x8000000000000001 is two ones rotated right by one: N = 1, immr = 1, imms = 2 - 1, giving
    // 0x1041.
    struct Logical {
        uint64_t v;
        int64_t code;
    } logical[] = {
        {0xFF, 0x1007},           {0x5555555555555555, 0x3C},  {0x8000000000000001, 0x1041},
        {0x00FF00FF00FF00FF, 0x27}, {0xFFFFFFFFFFFFFF00, 0x1E37}, {0x7FFFFFFFFFFFFFFF, 0x103E},
        {0x1234, -1},             {0, -1},                     {~uint64_t(0), -1},
    };
    for (const Logical& c : logical) EXPECT_EQ(logical_imm(int64_t(c.v)), c.code) << std::hex << c.v;
    Asm a = new_asm();
    a.logic_ri(Logic::and_, 1, 2, 255);
    EXPECT_EQ(words(a), W{0x92401C41});

    // An 8-bit float has a sign, a 3-bit exponent and four fraction bits, so it covers 16/16 to
    // 31/16 times 2^-3 to 2^4. 0.125 and 31.0 are the ends of that range; 0.0 lies outside it and
    // 0.1 needs more fraction bits.
    struct Float {
        double d;
        int code;
    } floats[] = {{1.0, 0x70}, {2.0, 0x00}, {-0.5, 0xE0}, {0.0, -1}, {0.1, -1}, {31.0, 0x3F}, {0.125, 0x40}};
    for (const Float& c : floats) EXPECT_EQ(fmov_imm8(bits_of(c.d)), c.code) << c.d;
}

// Every operation of the integer families, d1 n2 m3 (or #3, or #255 for the
// bitmask form): the register, immediate, bitmask and shift words.
TEST(A64Integer, EveryFamilyOperation) {
    // With these registers each word ends in 0x41 (2 << 5 | 1) and holds 3 << 16, so the rows
    // differ only in the operation's own bits.
    const std::pair<Alu, uint32_t> rr[] = {
        {Alu::add, 0x8B030041},  {Alu::sub, 0xCB030041}, {Alu::adds, 0xAB030041}, {Alu::subs, 0xEB030041},
        {Alu::and_, 0x8A030041}, {Alu::orr, 0xAA030041}, {Alu::ands, 0xEA030041}, {Alu::eor, 0xCA030041},
    };
    for (const auto& [op, w] : rr) {
        Asm a;
        a.alu_rr(op, 1, 2, 3);
        EXPECT_EQ(words(a), W{w}) << std::hex << w;
    }
    const std::pair<AddSub, uint32_t> ri[] = {
        {AddSub::add, 0x91000C41}, {AddSub::sub, 0xD1000C41}, {AddSub::adds, 0xB1000C41}, {AddSub::subs, 0xF1000C41}};
    for (const auto& [op, w] : ri) {
        Asm a;
        a.alu_ri(op, 1, 2, 3);
        EXPECT_EQ(words(a), W{w}) << std::hex << w;
    }
    // 255 has the bitmask code 0x1007, which shifted to bit 10 gives the 0x401C00 seen in each
    // word.
    const std::pair<Logic, uint32_t> li[] = {
        {Logic::and_, 0x92401C41}, {Logic::orr, 0xB2401C41}, {Logic::eor, 0xD2401C41}, {Logic::ands, 0xF2401C41}};
    for (const auto& [op, w] : li) {
        Asm a;
        a.logic_ri(op, 1, 2, 255);
        EXPECT_EQ(words(a), W{w}) << std::hex << w;
    }
    const std::pair<Shift, uint32_t> sr[] = {{Shift::lsl, 0x9AC32041}, {Shift::lsr, 0x9AC32441}, {Shift::asr, 0x9AC32841}};
    for (const auto& [op, w] : sr) {
        Asm a;
        a.shift_rr(op, 1, 2, 3);
        EXPECT_EQ(words(a), W{w}) << std::hex << w;
    }
}

// Every operation of the float and vector families, d1 n2 m3: the words
// of the double, single, .2d and .4s forms.
TEST(A64Float, EveryFamilyOperation) {
    const struct {
        Fop op;
        uint32_t d, s, v2, v4;
    } twos[] = {
        {Fop::fadd, 0x1E632841, 0x1E232841, 0x4E63D441, 0x4E23D441},
        {Fop::fsub, 0x1E633841, 0x1E233841, 0x4EE3D441, 0x4EA3D441},
        {Fop::fmul, 0x1E630841, 0x1E230841, 0x6E63DC41, 0x6E23DC41},
        {Fop::fdiv, 0x1E631841, 0x1E231841, 0x6E63FC41, 0x6E23FC41},
    };
    // All four forms go into one buffer, so the order of the calls must match the order of the
    // columns.
    for (const auto& c : twos) {
        Asm a;
        a.fop(c.op, 1, 2, 3);
        a.fop_s(c.op, 1, 2, 3);
        a.vop(c.op, 1, 2, 3);
        a.vop4(c.op, 1, 2, 3);
        EXPECT_EQ(words(a), (std::vector<uint32_t>{c.d, c.s, c.v2, c.v4})) << c.d;
    }
    // These take one source register. In the fcvt names the destination comes first: fcvt_sd
    // narrows a double to a single, fcvt_ds widens.
    const struct {
        Fop1 op;
        uint32_t word;
    } ones[] = {
        {Fop1::fsqrt, 0x1E61C041},  {Fop1::fneg, 0x1E614041},    {Fop1::fabs, 0x1E60C041},
        {Fop1::frintm, 0x1E654041}, {Fop1::frintp, 0x1E64C041},  {Fop1::frintz, 0x1E65C041},
        {Fop1::fcvt_sd, 0x1E624041}, {Fop1::fcvt_ds, 0x1E22C041}, {Fop1::fmov, 0x1E604041},
    };
    for (const auto& c : ones) {
        Asm a;
        a.fop1(c.op, 1, 2);
        EXPECT_EQ(words(a), std::vector<uint32_t>{c.word}) << c.word;
    }
    const struct {
        Vint op;
        uint32_t word;
    } ints[] = {{Vint::viadd, 0x4EE38441}, {Vint::visub, 0x6EE38441}, {Vint::vand, 0x4E231C41},
                {Vint::vor, 0x4EA31C41},   {Vint::vxor, 0x6E231C41}};
    for (const auto& c : ints) {
        Asm a;
        a.vint(c.op, 1, 2, 3);
        EXPECT_EQ(words(a), std::vector<uint32_t>{c.word}) << c.word;
    }
}

// Vector shifts on 32-bit lanes store the count with an offset: shl #3 holds 32 + 3 = 0x23, ushr
// #3 holds 64 - 3 = 0x3D, and ushr #32, the largest, holds 0x20. Unlike mov_rr, vmov to the same
// register still emits its word.
TEST(A64Float, Words) {
    expect_words({
        {"fdiv", [](Asm& a) { a.fop(Fop::fdiv, 1, 2, 3); }, {0x1E631841}},
        {"fmov", [](Asm& a) { a.fop1(Fop1::fmov, 1, 2); }, {0x1E604041}},
        {"ldr q #32", [](Asm& a) { a.ldr_q(1, 2, 32); }, {0x3DC00841}},
        {"ldur q #-16", [](Asm& a) { a.ldur_q(1, 2, -16); }, {0x3CDF0041}},
        {"shl #3", [](Asm& a) { a.vshl4(1, 2, 3); }, {0x4F235441}},
        {"ushr #3", [](Asm& a) { a.vushr4(1, 2, 3); }, {0x6F3D0441}},
        {"ushr #32", [](Asm& a) { a.vushr4(1, 2, 32); }, {0x6F200441}},
        {"ext #8", [](Asm& a) { a.vext(1, 2, 3, 8); }, {0x6E034041}},
        {"fcmp", [](Asm& a) { a.fcmp(2, 3); }, {0x1E632040}},
        {"vmov to itself", [](Asm& a) { a.vmov(4, 4); }, {0x4EA41C84}},
        {"viadd is add .2d", [](Asm& a) {
             // Two entry points to the same instruction, so both must give the same word.
             a.vint(Vint::viadd, 1, 2, 3);
             a.vadd2d(1, 2, 3);
         },
         {0x4EE38441, 0x4EE38441}},
    });
}

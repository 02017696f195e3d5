// Integer, memory, branch-register, system and atomic encoders.
#include "a64/asm.hpp"

namespace zyl::a64 {

namespace {

// Converts modulo 2^32, so a negative field value must be masked before it is packed, as mem does
// with off & 511.
uint32_t u(int64_t v) { return uint32_t(uint64_t(v)); }

// The base word of each operation; a switch without `default:` per family.
uint32_t alu_rr_base(Alu op) {
    switch (op) {
        case Alu::add: return 0x8B000000;
        case Alu::sub: return 0xCB000000;
        case Alu::adds: return 0xAB000000;
        case Alu::subs: return 0xEB000000;
        case Alu::and_: return 0x8A000000;
        case Alu::orr: return 0xAA000000;
        case Alu::ands: return 0xEA000000;
        case Alu::eor: return 0xCA000000;
    }
    return 0;
}

uint32_t alu_ri_base(AddSub op) {
    switch (op) {
        case AddSub::add: return 0x91000000;
        case AddSub::sub: return 0xD1000000;
        case AddSub::adds: return 0xB1000000;
        case AddSub::subs: return 0xF1000000;
    }
    return 0;
}

const char* add_sub_name(AddSub op) {
    switch (op) {
        case AddSub::add: return "add";
        case AddSub::sub: return "sub";
        case AddSub::adds: return "adds";
        case AddSub::subs: return "subs";
    }
    return "";
}

}  // namespace

// May emit nothing, so a caller cannot count on a word being there. Number 31 means the stack
// pointer on either side here, never the zero register.
void Asm::mov_rr(int d, int m) {
    if (d == m) return;
    // Register 31 reads as the stack pointer only in the add form.
    if (d == 31 || m == 31)
        word(0x91000000u + u(m) * 32 + u(d));
    else
        word(0xAA0003E0u + u(m) * 65536 + u(d));
}

// In these register forms number 31 is the zero register, which cmp_rr, tst_rr, neg and negs rely
// on; a stack pointer operand needs another form, as in cmp_sp.
void Asm::alu_rr(Alu op, int d, int n, int m) { word(rrr(alu_rr_base(op), d, n, m)); }

void Asm::alu_ri(AddSub op, int d, int n, int64_t imm) {
    uint32_t base = alu_ri_base(op);
    if (imm < 0 || imm > 0xFFFFFF)
        return fail("a64: the add/sub immediate " + std::to_string(imm) + " does not fit in 24 bits");
    if (imm > 4095) {
        // A split would leave the flags of the second, low addition alone, losing a carry out of
        // the first, so the flag-setting forms stop at 12 bits.
        if (op != AddSub::add && op != AddSub::sub)
            return fail(std::string("a64: the ") + add_sub_name(op) + " immediate " + std::to_string(imm) + " does not fit in 12 bits");
        // Adding 0x400000 makes the field count units of 4096. An immediate of 0x12345 becomes
        // 0x12 shifted plus 0x345, two words; 0x2000 needs just this one.
        word(base + 0x400000u + u(imm >> 12) * 1024 + u(n) * 32 + u(d));
        // The low part adds to the destination, which now holds the high part.
        if (imm & 0xFFF) word(base + u(imm & 0xFFF) * 1024 + u(d) * 32 + u(d));
        return;
    }
    word(base + u(imm) * 1024 + u(n) * 32 + u(d));
}

void Asm::cmp_rr(int n, int m) { alu_rr(Alu::subs, XZR, n, m); }
void Asm::tst_rr(int n, int m) { alu_rr(Alu::ands, XZR, n, m); }
void Asm::neg(int d, int m) { alu_rr(Alu::sub, d, XZR, m); }
void Asm::negs(int d, int m) { alu_rr(Alu::subs, d, XZR, m); }
// A negative immediate fails in alu_ri; a comparison with -5 has to be written as cmn_ri with 5.
void Asm::cmp_ri(int n, int64_t imm) { alu_ri(AddSub::subs, XZR, n, imm); }
void Asm::cmn_ri(int n, int64_t imm) { alu_ri(AddSub::adds, XZR, n, imm); }
// Uses the extended-register form, since the shifted one that alu_rr emits would read register 31
// as zero.
void Asm::cmp_sp(int m) { word(0xEB2063FFu + u(m) * 65536); }
// Compares n with m shifted right arithmetically by 63, so equal means n is the sign extension of
// m. With smulh in n and mul in m, that says the signed product fits in 64 bits.
void Asm::cmp_sign(int n, int m) { word(0xEB80FC1Fu + u(m) * 65536 + u(n) * 32); }
// The immediate is logical_imm(1) = 4096, already shifted into place; it flips the lowest bit and
// so turns a 0 or 1 into the other.
void Asm::eor1(int d, int n) { word(0xD2400000u + u(n) * 32 + u(d)); }
void Asm::mvn(int d, int m) { word(0xAA2003E0u + u(m) * 65536 + u(d)); }

void Asm::add_lsl(int d, int n, int m, int k) {
    if (k < 0 || k > 63) return fail("a64: shift " + std::to_string(k) + " is outside 0 to 63");
    word(0x8B000000u + u(m) * 65536 + u(k) * 1024 + u(n) * 32 + u(d));
}

// This is madd with the zero register as the addend.
void Asm::mul(int d, int n, int m) { word(rrr(0x9B007C00, d, n, m)); }
void Asm::smulh(int d, int n, int m) { word(rrr(0x9B407C00, d, n, m)); }
void Asm::umulh(int d, int n, int m) { word(rrr(0x9BC07C00, d, n, m)); }
void Asm::rbit(int d, int n) { word(0xDAC00000u + u(n) * 32 + u(d)); }
void Asm::clz(int d, int n) { word(0xDAC01000u + u(n) * 32 + u(d)); }
void Asm::madd(int d, int n, int m, int a) { word(rrr(0x9B000000, d, n, m) + u(a) * 1024); }
// Computes a - n * m, which gives a remainder when n is the quotient, m the divisor and a the
// dividend.
void Asm::msub(int d, int n, int m, int a) { word(rrr(0x9B008000, d, n, m) + u(a) * 1024); }
// The instruction does not trap: dividing by zero gives 0, and the smallest integer divided by -1
// gives itself. A program that must stop in these cases needs a test beforehand.
void Asm::sdiv(int d, int n, int m) { word(rrr(0x9AC00C00, d, n, m)); }

// The machine takes the amount in m modulo 64, so a shift by 64 leaves the value as it was rather
// than clearing it.
void Asm::shift_rr(Shift op, int d, int n, int m) {
    switch (op) {
        case Shift::lsl: return word(rrr(0x9AC02000, d, n, m));
        case Shift::lsr: return word(rrr(0x9AC02400, d, n, m));
        case Shift::asr: return word(rrr(0x9AC02800, d, n, m));
    }
}

void Asm::ror_ri(int d, int n, int k, bool wide) {
    if (k < 0 || k > (wide ? 63 : 31)) return fail("a64: rotation " + std::to_string(k) + " is outside the word");
    // The rotation is an extract from a register pair with n as both halves, hence n in two
    // fields. The 32-bit form clears the upper half of d.
    word((wide ? 0x93C00000u : 0x13800000u) + u(n) * 65536 + u(k) * 1024 + u(n) * 32 + u(d));
}

void Asm::ror_rr(int d, int n, int m, bool wide) { word(rrr(wide ? 0x9AC02C00 : 0x1AC02C00, d, n, m)); }

void Asm::shift_ri(Shift op, int d, int n, int k) {
    if (k < 0 || k > 63) return fail("a64: shift " + std::to_string(k) + " is outside 0 to 63");
    uint32_t rd = u(n) * 32 + u(d);
    switch (op) {
        // A left shift is a bitfield move: for k = 3 the fields are 61 and 60. The remainder keeps
        // k = 0 from giving 64, which would carry into the bit above the six-bit field.
        case Shift::lsl: return word(0xD3400000u + u((64 - k) % 64) * 65536 + u(63 - k) * 1024 + rd);
        case Shift::lsr: return word(0xD3400000u + u(k) * 65536 + 63u * 1024 + rd);
        case Shift::asr: return word(0x93400000u + u(k) * 65536 + 63u * 1024 + rd);
    }
}

// Built as csinc of two zero registers, which gives 1 when its condition fails; the condition is
// therefore inverted.
void Asm::cset(int d, int cond) { word(0x9A9F07E0u + u(invert(cond)) * 4096 + u(d)); }
void Asm::csel(int d, int n, int m, int cond) { word(rrr(0x9A800000, d, n, m) + u(cond) * 4096); }
void Asm::csinc(int d, int n, int m, int cond) { word(rrr(0x9A800400, d, n, m) + u(cond) * 4096); }
void Asm::adc(int d, int n, int m) { word(rrr(0x9A000000, d, n, m)); }
// The carry chain lives in the flags, so nothing that sets flags may come between the linked
// words. For sbcs a set carry means no borrow.
void Asm::adcs(int d, int n, int m) { word(rrr(0xBA000000, d, n, m)); }
void Asm::sbcs(int d, int n, int m) { word(rrr(0xFA000000, d, n, m)); }

// Offset forms: the scaled unsigned field when the offset is a non-negative
// multiple of the size below 4096 units, else the unscaled 9-bit field.
void Asm::mem(uint32_t scaled, uint32_t unscaled, int t, int n, int64_t off) {
    // The field holds off / 8, so 32760 is the last offset it reaches. An offset of 12 is no
    // multiple of 8 and takes the unscaled form, as does -8, stored as 504; 260 fits neither and
    // fails.
    if (off >= 0 && off % 8 == 0 && off < 4096 * 8) return word(scaled + u(off / 8) * 1024 + u(n) * 32 + u(t));
    if (off >= -256 && off <= 255) return word(unscaled + u(off & 511) * 4096 + u(n) * 32 + u(t));
    fail("a64: offset " + std::to_string(off) + " out of range");
}

void Asm::mem4(uint32_t scaled, uint32_t unscaled, int t, int n, int64_t off) {
    if (off >= 0 && off % 4 == 0 && off < 4096 * 4) return word(scaled + u(off / 4) * 1024 + u(n) * 32 + u(t));
    if (off >= -256 && off <= 255) return word(unscaled + u(off & 511) * 4096 + u(n) * 32 + u(t));
    fail("a64: offset " + std::to_string(off) + " out of range");
}

void Asm::ldr(int t, int n, int64_t off) {
    // Reloading the slot just stored becomes a register move, or no word at all if t already holds
    // the value. Because stored_end must equal len(), any word emitted in between ends the reuse,
    // including one that overwrites stored_reg or the slot. Target 31 is left out because mov_rr
    // would take it as the stack pointer, not as the zero register.
    if (reuse_stored && n == SP && stored_end == len() && bound_at != len() && off == stored_off && t != 31)
        return mov_rr(t, stored_reg);
    mem(0xF9400000, 0xF8400000, t, n, off);
}
void Asm::prfm(int n) { word(0xF9800000 + u(n) * 32); }
void Asm::str(int t, int n, int64_t off) {
    mem(0xF9000000, 0xF8000000, t, n, off);
    // Recorded after mem has emitted the store, so that stored_end marks the position right behind
    // it. Register 31 stores zero here but would mean the stack pointer to mov_rr, so it is not
    // recorded.
    if (n == SP && t != 31) {
        stored_end = len();
        stored_off = off;
        stored_reg = t;
    }
}
void Asm::ldr_d(int t, int n, int64_t off) { mem(0xFD400000, 0xFC400000, t, n, off); }
void Asm::str_d(int t, int n, int64_t off) { mem(0xFD000000, 0xFC000000, t, n, off); }
void Asm::ldr_s(int t, int n, int64_t off) { mem4(0xBD400000, 0xBC400000, t, n, off); }
void Asm::str_s(int t, int n, int64_t off) { mem4(0xBD000000, 0xBC000000, t, n, off); }

namespace {

// The base is the scaled form with offset zero. Register 31 as n is the stack pointer, as t the
// zero register.
uint32_t plain(uint32_t base, int t, int n) { return base + u(n) * 32 + u(t); }

}  // namespace

void Asm::ldrb(int t, int n) { word(plain(0x39400000, t, n)); }
void Asm::strb(int t, int n) { word(plain(0x39000000, t, n)); }
void Asm::ldrh(int t, int n) { word(plain(0x79400000, t, n)); }
void Asm::strh(int t, int n) { word(plain(0x79000000, t, n)); }
void Asm::ldr_w(int t, int n) { word(plain(0xB9400000, t, n)); }
void Asm::str_w(int t, int n) { word(plain(0xB9000000, t, n)); }
// Sign-extends the 32-bit word to 64 bits, where ldr_w clears the upper half.
void Asm::ldrsw(int t, int n) { word(plain(0xB9800000, t, n)); }

// The 12-bit field counts access-size units; a value outside it would spill
// into the opcode.
#define FIELD_FORM(name, base)                                                          \
    void Asm::name(int t, int n, int64_t k) {                                           \
        if (k < 0 || k > 4095) return fail("a64: field " + std::to_string(k) + " of " #name " is outside 0 to 4095"); \
        word(plain(base, t, n) + u(k) * 1024);                                          \
    }
// k is not a byte offset: k = 3 addresses byte 3 in ldrb_off, byte 6 in ldrh_off and byte 12 in
// ldr_w_off.
FIELD_FORM(ldrb_off, 0x39400000)
FIELD_FORM(strb_off, 0x39000000)
FIELD_FORM(ldrh_off, 0x79400000)
FIELD_FORM(strh_off, 0x79000000)
FIELD_FORM(ldr_w_off, 0xB9400000)
FIELD_FORM(str_w_off, 0xB9000000)
#undef FIELD_FORM

void Asm::ldr_idx(int t, int n, int m) { word(rrr(0xF8607800, t, n, m)); }
// The index counts elements: the hardware multiplies m by the access size, here 8.
void Asm::str_idx(int t, int n, int m) { word(rrr(0xF8207800, t, n, m)); }
void Asm::ldr_d_idx(int t, int n, int m) { word(rrr(0xFC607800, t, n, m)); }
void Asm::str_d_idx(int t, int n, int m) { word(rrr(0xFC207800, t, n, m)); }
// For bytes the index is added unshifted, hence 0x6800 where the wider forms have 0x7800.
void Asm::ldrb_idx(int t, int n, int m) { word(rrr(0x38606800, t, n, m)); }
void Asm::strb_idx(int t, int n, int m) { word(rrr(0x38206800, t, n, m)); }
void Asm::ldrh_idx(int t, int n, int m) { word(rrr(0x78607800, t, n, m)); }
void Asm::strh_idx(int t, int n, int m) { word(rrr(0x78207800, t, n, m)); }
void Asm::ldr_w_idx(int t, int n, int m) { word(rrr(0xB8607800, t, n, m)); }
void Asm::str_w_idx(int t, int n, int m) { word(rrr(0xB8207800, t, n, m)); }

// Lowers the stack pointer by 16 and puts a at the lower address; 16 bytes at a time keep the
// alignment the machine may demand. pop_pair with the same order of arguments undoes it.
void Asm::push_pair(int a, int b) { word(0xA9BF03E0u + u(b) * 1024 + u(a)); }
void Asm::pop_pair(int a, int b) { word(0xA8C103E0u + u(b) * 1024 + u(a)); }

void Asm::stp_off(int a, int b, int n, int64_t off) {
    // The seven-bit field is signed, so non-negative offsets end at 63 * 8 = 504.
    if (off < 0 || off > 504 || off % 8) return fail("a64: pair offset " + std::to_string(off) + " out of range");
    word(0xA9000000u + u(off / 8) * 32768 + u(b) * 1024 + u(n) * 32 + u(a));
}

void Asm::ldp_off(int a, int b, int n, int64_t off) {
    if (off < 0 || off > 504 || off % 8) return fail("a64: pair offset " + std::to_string(off) + " out of range");
    word(0xA9400000u + u(off / 8) * 32768 + u(b) * 1024 + u(n) * 32 + u(a));
}

void Asm::br(int n) { word(0xD61F0000u + u(n) * 32); }
// Overwrites x30 with the return address, which ret later jumps to, so a function that calls must
// keep its own x30 first.
void Asm::blr(int r) { word(0xD63F0000u + u(r) * 32); }
void Asm::ret() { word(0xD65F03C0u); }

void Asm::svc(int64_t imm) {
    if (imm < 0 || imm > 65535) return fail("a64: svc #" + std::to_string(imm) + " is outside 0 to 65535");
    word(0xD4000001u + u(imm) * 32);
}

void Asm::brk() { word(0xD4200000u); }
// Orders memory accesses within the inner shareable domain; dsb also waits for them to complete,
// and covers the full system.
void Asm::dmb() { word(0xD5033BBFu); }
void Asm::dsb() { word(0xD5033F9Fu); }
void Asm::thread_data_mac(int d) {
    word(0xD53BD060u + u(d));                 // mrs xd, tpidrro_el0
    // The immediate is logical_imm(-8) = 8060 in place; it clears the low three bits, leaving an
    // address aligned to 8.
    word(0x927DF000u + u(d) * 32 + u(d));     // and xd, xd, #~7
}

// In swpal and ldaddal, s is the operand and t receives the old memory value, with s in the field
// rrr calls m. Both acquire and release.
void Asm::swpal(int s, int t, int n) { word(rrr(0xF8E08000, t, n, s)); }
void Asm::ldaddal(int s, int t, int n) { word(rrr(0xF8E00000, t, n, s)); }
// Here s holds the expected value and is overwritten with what memory held, while t is the new
// value. To learn whether the swap happened, compare s with a copy of the expected value made
// beforehand.
void Asm::casal(int s, int t, int n) { word(rrr(0xC8E0FC00, t, n, s)); }
void Asm::ldar(int t, int n) { word(plain(0xC8DFFC00, t, n)); }
void Asm::stlr(int t, int n) { word(plain(0xC89FFC00, t, n)); }

}  // namespace zyl::a64

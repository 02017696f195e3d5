// Integer encoders: moves, loads, stores, ALU, multiply, divide, shifts.
#include "x64/asm.hpp"

namespace zyl::x64 {

// Turns integer operations into bytes: legacy prefix, REX or VEX, opcode, ModRM with displacement,
// then the immediate, through the assembler's field helpers. Many flag-setting encoders record
// their start with mark_flags, and the 64-bit ones that leave a result in a register also name it
// with mark_result. A store to a frame word leaves its end, displacement and register in shared
// state, from which a load right after it may be turned into a copy.
int alu_digit(Alu op) {
    switch (op) {
        case Alu::add: return 0;
        case Alu::or_: return 1;
        case Alu::and_: return 4;
        case Alu::sub: return 5;
        case Alu::xor_: return 6;
        case Alu::cmp: return 7;
    }
    return 0;
}

int shift_digit(Shift op) {
    switch (op) {
        case Shift::shl: return 4;
        case Shift::shr: return 5;
        case Shift::sar: return 7;
        case Shift::rol: return 0;
    }
    return 0;
}

// Without a REX prefix, byte-register numbers 4 to 7 mean ah, ch, dh and bh; any REX makes them
// spl, bpl, sil and dil. Encoders with byte operands force one for these.
static bool byte_reg(Reg r) { return r >= 4 && r <= 7; }

void Asm::mov_rr(Reg dst, Reg src) {
    Note note(*this);
    // A move to itself emits nothing here; mov_rr32 emits even then, since it still clears the
    // high half.
    if (dst != src) op_rr(false, 0x8B, dst, src);
}

void Asm::mov_rr32(Reg dst, Reg src) {
    Note note(*this);
    rex(0, dst, 0, src, false);
    byte(0x8B);
    modrm_reg(dst, src);
}

// Chooses a form by range: zero is a 32-bit xor, which changes the flags; up to 2^32-1 a 32-bit
// move, which the processor zero-extends; down to -2^31 a sign-extended 4-byte immediate; the rest
// take all 8 bytes. So 0x80000000 uses the second form and -1 the third.
void Asm::mov_ri(Reg r, int64_t v) {
    Note note(*this);
    if (v == 0) {
        rex(0, r, 0, r, false);
        byte(0x31);
        // Both ModRM fields name r: 0xC0 + 8 * low + low. For r10, low is 2 and the byte is 210,
        // or 0xD2.
        byte(192 + 9 * low(r));
    } else if (v >= 1 && v <= 4294967295LL) {
        rex(0, 0, 0, r, false);
        byte(0xB8 + low(r));
        imm32(v);
    } else if (v >= -2147483648LL && v <= -1) {
        rex(1, 0, 0, r, false);
        byte(0xC7);
        modrm_reg(0, r);
        imm32(v);
    } else {
        rex(1, 0, 0, r, false);
        byte(0xB8 + low(r));
        imm64(v);
    }
}

void Asm::mov_ri_keep_flags(Reg r, int64_t v) {
    Note note(*this);
    // The nonzero forms of mov_ri are plain moves and leave the flags alone; only its xor for zero
    // must be avoided.
    if (v != 0) return mov_ri(r, v);
    rex(0, 0, 0, r, false);
    byte(0xB8 + low(r));
    imm32(0);
}

namespace {

bool frame_word(const Mem& m) { return m.base == RBP && m.index < 0 && m.sym.empty(); }

}  // namespace

void Asm::mov_rm(Reg dst, const Mem& m) {
    // The copy holds only if nothing was emitted since the store and no label sits here, because a
    // jump to that label would arrive without having run the store. After rax is stored to
    // [rbp-16], a load of [rbp-16] into rcx becomes mov rcx, rax; into rax it emits nothing.
    if (reuse_stored && stored_end == len() && bind_at != len() && frame_word(m) && m.disp == stored_disp) {
        if (dst != stored_reg) mov_rr(dst, stored_reg);
        return;
    }
    Note note(*this);
    op_rm(false, 0x8B, dst, m);
}

void Asm::mov_mr(const Mem& m, Reg src) {
    {
        Note note(*this);
        op_rm(false, 0x89, src, m);
    }
    if (frame_word(m)) {
        // Taken once the store is complete. Any byte appended later moves len() past this
        // position, so the record expires without being cleared.
        stored_end = len();
        stored_disp = m.disp;
        stored_reg = src;
    }
}

void Asm::mov_mi32(const Mem& m, int64_t v) {
    Note note(*this);
    rex(1, 0, index_or_zero(m), base_or_zero(m), false);
    byte(0xC7);
    // The 4 counts the immediate bytes after the displacement: a RIP-relative displacement is
    // measured from the instruction's end, so this must match the immediate's width.
    modrm_mem(0, m, 4);
    simm32(v);
}

void Asm::mov_mi8(const Mem& m, int64_t v) {
    Note note(*this);
    rex(0, 0, index_or_zero(m), base_or_zero(m), false);
    byte(0xC6);
    modrm_mem(0, m, 1);
    imm8(v);
}

// A 32-bit or narrower form: REX only when a register is 8 to 15.
static void narrow_rm(Asm& a, bool esc, int op, Reg reg, const Mem& m, bool force = false) {
    a.rex(0, reg, index_or_zero(m), base_or_zero(m), force);
    if (esc) a.byte(0x0F);
    a.byte(op);
    a.modrm_mem(reg, m, 0);
}

void Asm::movzx_rm8(Reg dst, const Mem& m) { Note note(*this); narrow_rm(*this, true, 0xB6, dst, m); }
// RCX is no operand here: its number 1 is the opcode digit that selects prefetcht0.
void Asm::prefetch(const Mem& m) { Note note(*this); narrow_rm(*this, true, 0x18, RCX, m); }
void Asm::movzx_rm16(Reg dst, const Mem& m) { Note note(*this); narrow_rm(*this, true, 0xB7, dst, m); }
void Asm::mov_rm32(Reg dst, const Mem& m) { Note note(*this); narrow_rm(*this, false, 0x8B, dst, m); }
void Asm::movsxd_rm(Reg dst, const Mem& m) { Note note(*this); op_rm(false, 0x63, dst, m); }
void Asm::mov_mr8(const Mem& m, Reg src) { Note note(*this); narrow_rm(*this, false, 0x88, src, m, byte_reg(src)); }

void Asm::mov_mr16(const Mem& m, Reg src) {
    Note note(*this);
    // The 66 prefix has to come before REX, which the processor honours only directly in front of
    // the opcode.
    byte(0x66);
    narrow_rm(*this, false, 0x89, src, m);
}

void Asm::mov_mr32(const Mem& m, Reg src) { Note note(*this); narrow_rm(*this, false, 0x89, src, m); }

void Asm::movzx_rr8(Reg dst, Reg src) {
    Note note(*this);
    rex(0, dst, 0, src, byte_reg(src));
    byte(0x0F);
    byte(0xB6);
    modrm_reg(dst, src);
}

void Asm::lea(Reg dst, const Mem& m) { Note note(*this); op_rm(false, 0x8D, dst, m); }

void Asm::lea_label(Reg r, int64_t l) {
    Note note(*this);
    rex(1, r, 0, 0, false);
    byte(0x8D);
    // Mod 0 with rm 5 means RIP-relative, the 4-byte distance following; r9 gives 8 * 1 + 5 =
    // 0x0D.
    byte(8 * low(r) + 5);
    rel32_label(l);
}

void Asm::cmov_rr(Cond cc, Reg dst, Reg src) { Note note(*this); op_rr(true, 0x40 + cc, dst, src); }
void Asm::cmov_rm(Cond cc, Reg dst, const Mem& m) { Note note(*this); op_rm(true, 0x40 + cc, dst, m); }
void Asm::xchg_rr(Reg a, Reg b) { Note note(*this); op_rr(false, 0x87, a, b); }
void Asm::xchg_mr(const Mem& m, Reg r) { Note note(*this, false); op_rm(false, 0x87, r, m); }

void Asm::lock_cmpxchg(const Mem& m, Reg r) {
    Note note(*this, false);
    byte(0xF0);
    op_rm(true, 0xB1, r, m);
}

void Asm::lock_xadd(const Mem& m, Reg r) {
    Note note(*this, false);
    byte(0xF0);
    op_rm(true, 0xC1, r, m);
}

void Asm::push(Reg r) {
    Note note(*this);
    rex(0, 0, 0, r, false);
    byte(0x50 + low(r));
}

void Asm::pop(Reg r) {
    Note note(*this);
    rex(0, 0, 0, r, false);
    byte(0x58 + low(r));
}

void Asm::rep_stosb() {
    Note note(*this, false);
    byte(0xF3);
    byte(0xAA);
}

void Asm::rep_movsb() {
    Note note(*this, false);
    byte(0xF3);
    byte(0xA4);
}

void Asm::rep_stosq() {
    Note note(*this, false);
    byte(0xF3);
    byte(0x48);
    byte(0xAB);
}

void Asm::mfence() {
    Note note(*this, false);
    byte(0x0F);
    byte(0xAE);
    byte(0xF0);
}

// The opcode comes from the digit: 8 * digit + 3 is the form with the destination in the reg
// field, so sub (5) gives 0x2B and cmp (7) gives 0x3B.
void Asm::alu_rr(Alu op, Reg dst, Reg src) {
    Note note(*this);
    int64_t start = len();
    op_rr(false, 8 * alu_digit(op) + 3, dst, src);
    mark_flags(start);
    mark_result(op, dst);
}

void Asm::alu_rm(Alu op, Reg dst, const Mem& m) {
    Note note(*this);
    int64_t start = len();
    op_rm(false, 8 * alu_digit(op) + 3, dst, m);
    mark_flags(start);
    mark_result(op, dst);
}

// Marks the flags but no result register: SF here is bit 31, while a 64-bit test reads bit 63. A
// result of 0x80000000 sets SF here but not in test r, r.
void Asm::alu_rr32(Alu op, Reg dst, Reg src) {
    Note note(*this);
    int64_t start = len();
    rex(0, dst, 0, src, false);
    byte(8 * alu_digit(op) + 3);
    modrm_reg(dst, src);
    mark_flags(start);
}

void Asm::alu_rm32(Alu op, Reg dst, const Mem& m) {
    Note note(*this);
    int64_t start = len();
    rex(0, dst, index_or_zero(m), base_or_zero(m), false);
    byte(8 * alu_digit(op) + 3);
    modrm_mem(dst, m, 0);
    mark_flags(start);
}

void Asm::alu_ri32(Alu op, Reg r, int64_t v) {
    Note note(*this);
    int64_t start = len();
    rex(0, 0, 0, r, false);
    byte(0x81);
    modrm_reg(alu_digit(op), r);
    imm32(v);
    mark_flags(start);
}

void Asm::shift_ri32(Shift op, Reg r, int64_t n) {
    Note note(*this);
    rex(0, 0, 0, r, false);
    byte(0xC1);
    modrm_reg(shift_digit(op), r);
    if (n < 0 || n > 31) fail("shift count " + std::to_string(n) + " is outside 0..31");
    byte(n);
}

void Asm::not32(Reg r) {
    Note note(*this);
    rex(0, 0, 0, r, false);
    byte(0xF7);
    modrm_reg(2, r);
}

void Asm::cmp_rsp_gs(int32_t disp) {
    Note note(*this, false);
    int64_t start = len();
    for (int64_t b : {0x65, 0x48, 0x3B, 0x24, 0x25}) byte(b);
    imm32(disp);
    mark_flags(start);
}

void Asm::mov_r_gs(Reg r, int32_t disp) {
    Note note(*this, false);
    byte(0x65);
    // r sits in the reg field, so r8 to r15 need REX.R, the 4 bit: r9 gives 0x4C and then ModRM
    // 0x0C.
    byte(0x48 | (r >= 8 ? 4 : 0));
    byte(0x8B);
    byte(0x04 | ((r & 7) << 3));
    byte(0x25);
    imm32(disp);
}

void Asm::mov_gs_zero(int32_t disp) {
    Note note(*this, false);
    for (int64_t b : {0x65, 0x48, 0xC7, 0x04, 0x25}) byte(b);
    imm32(disp);
    imm32(0);
}

void Asm::alu_ri(Alu op, Reg r, int64_t v) {
    Note note(*this);
    int64_t start = len();
    alu_ri_in(op, r, v);
    mark_flags(start);
    mark_result(op, r);
}

void Asm::alu_ri_in(Alu op, Reg r, int64_t v) {
    Note note(*this);
    int digit = alu_digit(op);
    rex(1, 0, 0, r, false);
    // The processor sign-extends the one-byte immediate, so 127 takes the short form and 128 the
    // long one; 0x80 in a byte would mean -128.
    if (fits_i8(v)) {
        byte(0x83);
        modrm_reg(digit, r);
        byte(v);
    } else {
        byte(0x81);
        modrm_reg(digit, r);
        simm32(v);
    }
}

void Asm::alu_mi(Alu op, const Mem& m, int64_t v) {
    Note note(*this);
    int digit = alu_digit(op);
    rex(1, 0, index_or_zero(m), base_or_zero(m), false);
    if (fits_i8(v)) {
        byte(0x83);
        modrm_mem(digit, m, 1);
        byte(v);
    } else {
        byte(0x81);
        modrm_mem(digit, m, 4);
        simm32(v);
    }
}

void Asm::cmp_mi8(const Mem& m, int64_t v) {
    Note note(*this);
    int64_t start = len();
    rex(0, 0, index_or_zero(m), base_or_zero(m), false);
    byte(0x80);
    modrm_mem(7, m, 1);
    imm8(v);
    mark_flags(start);
}

void Asm::test_rr(Reg a, Reg b) {
    Note note(*this);
    int64_t start = len();
    op_rr(false, 0x85, b, a);
    mark_flags(start);
}

void Asm::test_ri(Reg r, int64_t v) {
    Note note(*this);
    rex(1, 0, 0, r, false);
    byte(0xF7);
    modrm_reg(0, r);
    simm32(v);
    // REX, F7, ModRM and a 4-byte immediate make 7 bytes; test has no sign-extended one-byte form,
    // so the length is fixed.
    mark_flags(len() - 7);
}

void Asm::imul_rr(Reg dst, Reg src) { Note note(*this); op_rr(true, 0xAF, dst, src); }

void Asm::bitcount_rr(int op, Reg dst, Reg src) {
    Note note(*this);
    byte(0xF3);
    op_rr(true, op, dst, src);
}
void Asm::imul_rm(Reg dst, const Mem& m) { Note note(*this); op_rm(true, 0xAF, dst, m); }

void Asm::imul_rri(Reg dst, Reg src, int64_t v) {
    Note note(*this);
    rex(1, dst, 0, src, false);
    if (fits_i8(v)) {
        byte(0x6B);
        modrm_reg(dst, src);
        byte(v);
    } else {
        byte(0x69);
        modrm_reg(dst, src);
        simm32(v);
    }
}

// The F7 group: one register operand, the digit in the reg field.
static void group3(Asm& a, int digit, Reg r) {
    a.rex(1, 0, 0, r, false);
    a.byte(0xF7);
    a.modrm_reg(digit, r);
}

void Asm::neg(Reg r) { Note note(*this); group3(*this, 3, r); }
void Asm::bit_not(Reg r) { Note note(*this); group3(*this, 2, r); }
void Asm::mul_wide(Reg r) { Note note(*this); group3(*this, 4, r); }
void Asm::imul_wide(Reg r) { Note note(*this); group3(*this, 5, r); }
// Divides rdx:rax, so cqo must first spread the sign of rax into rdx for a 64-bit dividend. A zero
// divisor, or a quotient that does not fit as in -2^63 / -1, raises a processor exception.
void Asm::idiv(Reg r) { Note note(*this); group3(*this, 7, r); }

void Asm::cqo() {
    Note note(*this);
    byte(0x48);
    byte(0x99);
}

void Asm::shift_ri(Shift op, Reg r, int64_t n) {
    Note note(*this);
    int digit = shift_digit(op);
    rex(1, 0, 0, r, false);
    byte(0xC1);
    modrm_reg(digit, r);
    // The processor masks the count to 6 bits; a larger one means a bug.
    if (n < 0 || n > 63) fail("shift count " + std::to_string(n) + " is outside 0..63");
    byte(n);
}

// These three differ only in pp. The count goes in vvvv, so it need not be in cl, and the flags
// stay as they are.
void Asm::shlx(Reg dst, Reg src, Reg cnt) { Note note(*this); vex_rr(1, 2, 1, 0xF7, dst, cnt, src); }
void Asm::sarx(Reg dst, Reg src, Reg cnt) { Note note(*this); vex_rr(2, 2, 1, 0xF7, dst, cnt, src); }
void Asm::shrx(Reg dst, Reg src, Reg cnt) { Note note(*this); vex_rr(3, 2, 1, 0xF7, dst, cnt, src); }

void Asm::rorx(Reg dst, Reg src, int64_t n, bool wide) {
    Note note(*this);
    if (n < 0 || n > (wide ? 63 : 31)) fail("rotation count " + std::to_string(n) + " is outside the word");
    vex_rr(3, 3, wide ? 1 : 0, 0xF0, dst, 0, src);
    imm8(n);
}

void Asm::ror_cl(Reg r, bool wide) {
    Note note(*this);
    rex(wide ? 1 : 0, 0, 0, r, false);
    byte(0xD3);
    modrm_reg(1, r);
}

void Asm::mul_wide_m(const Mem& m) {
    Note note(*this);
    rex(1, 0, index_or_zero(m), base_or_zero(m), false);
    byte(0xF7);
    modrm_mem(4, m, 0);
}

// Adds 0 plus the carry, so nothing that changes CF may come between the carry's source and this;
// mov_ri of 0 would, through its xor.
void Asm::adc_zero(Reg r) {
    Note note(*this);
    rex(1, 0, 0, r, false);
    byte(0x83);
    modrm_reg(2, r);
    byte(0);
}

void Asm::alu_mr(Alu op, const Mem& m, Reg src) {
    Note note(*this);
    int64_t start = len();
    op_rm(false, 8 * alu_digit(op) + 1, src, m);
    mark_flags(start);
}

// Digits 2 (adc) and 3 (sbb) are not in Alu, so the opcodes are written out: 8 * 2 + 1 = 0x11
// stores, 8 * 3 + 3 = 0x1B loads.
void Asm::adc_mr(const Mem& m, Reg src) { Note note(*this); op_rm(false, 0x11, src, m); }
void Asm::sbb_mr(const Mem& m, Reg src) { Note note(*this); op_rm(false, 0x19, src, m); }
void Asm::adc_rm(Reg dst, const Mem& m) { Note note(*this); op_rm(false, 0x13, dst, m); }
void Asm::sbb_rm(Reg dst, const Mem& m) { Note note(*this); op_rm(false, 0x1B, dst, m); }

void Asm::inc(Reg r) {
    Note note(*this);
    rex(1, 0, 0, r, false);
    byte(0xFF);
    modrm_reg(0, r);
}

// rdx is an implicit source. If hi and lo are the same register, it ends up with the high half.
void Asm::mulx_rm(Reg hi, Reg lo, const Mem& m) { Note note(*this); vex_rm(3, 2, 1, 0xF6, hi, lo, m, 0); }

// 66 (adcx) or F3 (adox), REX.W, 0F 38 F6, then the register or memory
// operand.
static void adx_rr(Asm& a, int prefix, Reg dst, Reg src) {
    a.byte(prefix);
    a.rex(1, dst, 0, src, false);
    for (int b : {0x0F, 0x38, 0xF6}) a.byte(b);
    a.modrm_reg(dst, src);
}

static void adx_rm(Asm& a, int prefix, Reg dst, const Mem& m) {
    a.byte(prefix);
    a.rex(1, dst, index_or_zero(m), base_or_zero(m), false);
    for (int b : {0x0F, 0x38, 0xF6}) a.byte(b);
    a.modrm_mem(dst, m, 0);
}

void Asm::adcx_rr(Reg dst, Reg src) { Note note(*this); adx_rr(*this, 0x66, dst, src); }
void Asm::adcx_rm(Reg dst, const Mem& m) { Note note(*this); adx_rm(*this, 0x66, dst, m); }
void Asm::adox_rr(Reg dst, Reg src) { Note note(*this); adx_rr(*this, 0xF3, dst, src); }
void Asm::adox_rm(Reg dst, const Mem& m) { Note note(*this); adx_rm(*this, 0xF3, dst, m); }

void Asm::stc() { Note note(*this); byte(0xF9); }
void Asm::cmc() { Note note(*this); byte(0xF5); }

// Writes only the low byte; the other 56 bits of r keep their old value, so a full-width 0 or 1
// needs r cleared beforehand or a movzx_rr8 after. Clearing between the compare and this must not
// use the xor of mov_ri.
void Asm::setcc(Cond cc, Reg r) {
    Note note(*this);
    rex(0, 0, 0, r, byte_reg(r));
    byte(0x0F);
    byte(0x90 + cc);
    modrm_reg(0, r);
}

}  // namespace zyl::x64

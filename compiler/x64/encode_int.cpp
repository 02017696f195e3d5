// Integer encoders: moves, loads, stores, ALU, multiply, divide, shifts.
#include "x64/asm.hpp"

namespace zyl::x64 {

Result<int, Fault> alu_digit(const std::string& op) {
    static const std::vector<std::pair<std::string, int>> table = {
        {"add", 0}, {"or", 1}, {"and", 4}, {"sub", 5}, {"xor", 6}, {"cmp", 7},
    };
    for (const auto& [name, digit] : table)
        if (name == op) return digit;
    return err(Fault{"not an ALU operation: " + op});
}

int shift_digit(const std::string& op) { return op == "shl" ? 4 : op == "shr" ? 5 : 7; }

int Asm::alu(const std::string& op) {
    auto d = alu_digit(op);
    if (!d.ok()) {
        fail(d.error().message);
        return 0;
    }
    return *d;
}

static bool byte_reg(int r) { return r >= 4 && r <= 7; }

void Asm::mov_rr(int dst, int src) {
    if (dst != src) op_rr(false, 0x8B, dst, src);
}

void Asm::mov_ri(int r, int64_t v) {
    if (v == 0) {
        rex(0, r, 0, r, false);
        byte(0x31);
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

void Asm::mov_ri_keep_flags(int r, int64_t v) {
    if (v != 0) return mov_ri(r, v);
    rex(0, 0, 0, r, false);
    byte(0xB8 + low(r));
    imm32(0);
}

void Asm::mov_rm(int dst, const Mem& m) { op_rm(false, 0x8B, dst, m); }
void Asm::mov_mr(const Mem& m, int src) { op_rm(false, 0x89, src, m); }

void Asm::mov_mi32(const Mem& m, int64_t v) {
    rex(1, 0, index_or_zero(m), base_or_zero(m), false);
    byte(0xC7);
    modrm_mem(0, m, 4);
    simm32(v);
}

void Asm::mov_mi8(const Mem& m, int64_t v) {
    rex(0, 0, index_or_zero(m), base_or_zero(m), false);
    byte(0xC6);
    modrm_mem(0, m, 1);
    imm8(v);
}

// A 32-bit or narrower form: REX only when a register is 8 to 15.
static void narrow_rm(Asm& a, bool esc, int op, int reg, const Mem& m, bool force = false) {
    a.rex(0, reg, index_or_zero(m), base_or_zero(m), force);
    if (esc) a.byte(0x0F);
    a.byte(op);
    a.modrm_mem(reg, m, 0);
}

void Asm::movzx_rm8(int dst, const Mem& m) { narrow_rm(*this, true, 0xB6, dst, m); }
void Asm::movzx_rm16(int dst, const Mem& m) { narrow_rm(*this, true, 0xB7, dst, m); }
void Asm::mov_rm32(int dst, const Mem& m) { narrow_rm(*this, false, 0x8B, dst, m); }
void Asm::movsxd_rm(int dst, const Mem& m) { op_rm(false, 0x63, dst, m); }
void Asm::mov_mr8(const Mem& m, int src) { narrow_rm(*this, false, 0x88, src, m, byte_reg(src)); }

void Asm::mov_mr16(const Mem& m, int src) {
    byte(0x66);
    narrow_rm(*this, false, 0x89, src, m);
}

void Asm::mov_mr32(const Mem& m, int src) { narrow_rm(*this, false, 0x89, src, m); }

void Asm::movzx_rr8(int dst, int src) {
    rex(0, dst, 0, src, byte_reg(src));
    byte(0x0F);
    byte(0xB6);
    modrm_reg(dst, src);
}

void Asm::lea(int dst, const Mem& m) { op_rm(false, 0x8D, dst, m); }

void Asm::lea_label(int r, int64_t l) {
    rex(1, r, 0, 0, false);
    byte(0x8D);
    byte(8 * low(r) + 5);
    rel32_label(l);
}

void Asm::cmov_rr(int cc, int dst, int src) { op_rr(true, 0x40 + cc, dst, src); }
void Asm::cmov_rm(int cc, int dst, const Mem& m) { op_rm(true, 0x40 + cc, dst, m); }
void Asm::xchg_mr(const Mem& m, int r) { op_rm(false, 0x87, r, m); }

void Asm::lock_cmpxchg(const Mem& m, int r) {
    byte(0xF0);
    op_rm(true, 0xB1, r, m);
}

void Asm::lock_xadd(const Mem& m, int r) {
    byte(0xF0);
    op_rm(true, 0xC1, r, m);
}

void Asm::push(int r) {
    rex(0, 0, 0, r, false);
    byte(0x50 + low(r));
}

void Asm::pop(int r) {
    rex(0, 0, 0, r, false);
    byte(0x58 + low(r));
}

void Asm::rep_stosb() {
    byte(0xF3);
    byte(0xAA);
}

void Asm::rep_stosq() {
    byte(0xF3);
    byte(0x48);
    byte(0xAB);
}

void Asm::mfence() {
    byte(0x0F);
    byte(0xAE);
    byte(0xF0);
}

void Asm::alu_rr(const std::string& op, int dst, int src) {
    int64_t start = len();
    op_rr(false, 8 * alu(op) + 3, dst, src);
    mark_flags(start);
}

void Asm::alu_rm(const std::string& op, int dst, const Mem& m) {
    int64_t start = len();
    op_rm(false, 8 * alu(op) + 3, dst, m);
    mark_flags(start);
}

void Asm::alu_ri(const std::string& op, int r, int64_t v) {
    int64_t start = len();
    alu_ri_in(op, r, v);
    mark_flags(start);
}

void Asm::alu_ri_in(const std::string& op, int r, int64_t v) {
    int digit = alu(op);
    rex(1, 0, 0, r, false);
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

void Asm::alu_mi(const std::string& op, const Mem& m, int64_t v) {
    int digit = alu(op);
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

void Asm::test_rr(int a, int b) {
    int64_t start = len();
    op_rr(false, 0x85, b, a);
    mark_flags(start);
}

void Asm::test_ri(int r, int64_t v) {
    rex(1, 0, 0, r, false);
    byte(0xF7);
    modrm_reg(0, r);
    simm32(v);
    mark_flags(len() - 7);
}

void Asm::imul_rr(int dst, int src) { op_rr(true, 0xAF, dst, src); }
void Asm::imul_rm(int dst, const Mem& m) { op_rm(true, 0xAF, dst, m); }

void Asm::imul_rri(int dst, int src, int64_t v) {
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
static void group3(Asm& a, int digit, int r) {
    a.rex(1, 0, 0, r, false);
    a.byte(0xF7);
    a.modrm_reg(digit, r);
}

void Asm::neg(int r) { group3(*this, 3, r); }
void Asm::bit_not(int r) { group3(*this, 2, r); }
void Asm::mul_wide(int r) { group3(*this, 4, r); }
void Asm::imul_wide(int r) { group3(*this, 5, r); }
void Asm::idiv(int r) { group3(*this, 7, r); }

void Asm::cqo() {
    byte(0x48);
    byte(0x99);
}

void Asm::shift_ri(const std::string& op, int r, int64_t n) {
    rex(1, 0, 0, r, false);
    byte(0xC1);
    modrm_reg(shift_digit(op), r);
    // The processor masks the count to 6 bits; a larger one means a bug.
    if (n < 0 || n > 63) fail("shift count " + std::to_string(n) + " is outside 0..63");
    byte(n);
}

void Asm::shlx(int dst, int src, int cnt) { vex_rr(1, 2, 1, 0xF7, dst, cnt, src); }
void Asm::sarx(int dst, int src, int cnt) { vex_rr(2, 2, 1, 0xF7, dst, cnt, src); }

void Asm::setcc(int cc, int r) {
    rex(0, 0, 0, r, byte_reg(r));
    byte(0x0F);
    byte(0x90 + cc);
    modrm_reg(0, r);
}

}  // namespace zyl::x64

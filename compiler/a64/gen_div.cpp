// Division, remainder, multiplication by constants and shifts. Division by
// a positive constant never traps, so its shift and magic forms are the
// same checked or not; only the hardware form carries the checks.
#include "a64/gen.hpp"
#include "codegen/const_arith.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::a64 {

void Gen::divide(const mir::Inst& i) {
    if (auto k = imm(i.b)) {
        int64_t s = *k >= 2 ? power_of_two(*k) : -1;
        if (s >= 0) return shift_divide(i, s);
        if (*k > 2 && *k < (int64_t(1) << 31)) return magic_divide(i, *k);
    }
    bool checked = i.site >= 0;
    bool is_div = i.opcode == mir::Opcode::Div;
    int xa = gpr(i.a, 16);
    int xb = gpr(i.b, S1);
    int r = out_checked(i.dst, i);
    if (checked) a.cbz(xb, stub(1, i.a, i.b, i.site, is_div ? "/" : "%"));
    if (!is_div) {
        // The smallest integer by -1 wraps in sdiv, and the remainder
        // comes out 0: nothing to trap.
        a.sdiv(S2, xa, xb);
        a.msub(r, S2, xb, xa);
    } else if (!checked) {
        a.sdiv(r, xa, xb);
    } else {
        int64_t other = a.new_label(), done = a.new_label();
        a.cmn_ri(xb, 1);
        a.b_cond(NE, other);
        a.negs(r, xa);
        a.b_cond(VS, stub(0, i.a, i.b, i.site, "/"));
        a.b(done);
        a.bind(other);
        a.sdiv(r, xa, xb);
        a.bind(done);
    }
    put_gpr(i.dst, r);
}

// A remainder, held in a register, and the quotient after it of the same
// operands: one sdiv and the msub. The remainder's test of a zero divisor
// comes first, as it did; the quotient's of the smallest int by -1 then.
void Gen::rem_div(const mir::Inst& r, const mir::Inst& q) {
    int xa = gpr(r.a, 16);
    int xb = gpr(r.b, S1);
    const mir::Inst& z = r.site >= 0 ? r : q;
    if (z.site >= 0) a.cbz(xb, stub(1, r.a, r.b, z.site, z.opcode == mir::Opcode::Rem ? "%" : "/"));
    if (q.site >= 0) {
        int64_t other = a.new_label();
        a.cmn_ri(xb, 1);
        a.b_cond(NE, other);
        a.negs(S2, xa);
        a.b_cond(VS, stub(0, r.a, r.b, q.site, "/"));
        a.bind(other);
    }
    // The quotient may take an operand's register; the remainder, read
    // later, takes neither.
    a.sdiv(S2, xa, xb);
    a.msub(int(loc.at(r.dst)), S2, xb, xa);
    put_gpr(q.dst, S2);
}

void Gen::shift_divide(const mir::Inst& i, int64_t s) {
    int xa = gpr(i.a, 16);
    int r = out_gpr(i.dst, S1);
    // x8 = 2^s - 1 for a negative dividend, so the shift rounds toward zero.
    if (s == 1) {
        a.shift_ri(Shift::lsr, S2, xa, 63);
    } else {
        a.shift_ri(Shift::asr, S2, xa, 63);
        a.shift_ri(Shift::lsr, S2, S2, int(64 - s));
    }
    a.alu_rr(Alu::add, S2, xa, S2);
    if (i.opcode == mir::Opcode::Div) {
        a.shift_ri(Shift::asr, r, S2, int(s));
    } else {
        a.shift_ri(Shift::asr, S2, S2, int(s));
        a.shift_ri(Shift::lsl, S2, S2, int(s));
        a.alu_rr(Alu::sub, r, xa, S2);
    }
    put_gpr(i.dst, r);
}

void Gen::magic_divide(const mir::Inst& i, int64_t k) {
    auto [m, s] = codegen::div_magic(k);
    int xa = gpr(i.a, 16);
    int r = out_gpr(i.dst, S1);
    load_const(S1, m);
    if (i.name == "nnm") {
        a.umulh(S2, xa, S1);
        if (s > 0) a.shift_ri(Shift::lsr, S2, S2, int(s));
    } else {
        // m has its top bit set, so smulh took it as m - 2^64: add a back.
        a.smulh(S2, xa, S1);
        a.alu_rr(Alu::add, S2, S2, xa);
        if (s > 0) a.shift_ri(Shift::asr, S2, S2, int(s));
        a.shift_ri(Shift::lsr, S1, xa, 63);
        a.alu_rr(Alu::add, S2, S2, S1);
    }
    if (i.opcode == mir::Opcode::Div) {
        a.mov_rr(r, S2);
    } else {
        a.mov_ri(S1, k);
        a.msub(r, S2, S1, xa);
    }
    put_gpr(i.dst, r);
}

bool Gen::mul_by_power(const mir::Inst& i) {
    int64_t n = 0, v = -1;
    if (auto k = imm(i.b)) {
        n = *k;
        v = i.a;
    } else if (auto k2 = imm(i.a)) {
        n = *k2;
        v = i.b;
    } else {
        return false;
    }
    int t = n == 3 ? 1 : n == 5 ? 2 : n == 9 ? 3 : 0;
    if (t > 0 && !opts.off("mul3")) {
        int xv = gpr(v, 16);
        int r = out_gpr(i.dst, S1);
        a.add_lsl(r, xv, xv, t);
        put_gpr(i.dst, r);
        return true;
    }
    int64_t p = n >= 2 ? power_of_two(n) : -1;
    if (p < 0) return false;
    int xv = gpr(v, 16);
    int r = out_gpr(i.dst, S1);
    a.shift_ri(Shift::lsl, r, xv, int(p));
    put_gpr(i.dst, r);
    return true;
}

void Gen::rotate(const mir::Inst& i) {
    bool wide = i.opcode == mir::Opcode::Rotr64;
    int xa = gpr(i.a, 16);
    if (auto k = imm(i.b)) {
        int r = out_gpr(i.dst, S1);
        a.ror_ri(r, xa, int(*k & (wide ? 63 : 31)), wide);
        return put_gpr(i.dst, r);
    }
    int c = gpr(i.b, S1);
    int r = out_gpr(i.dst, S1);
    a.ror_rr(r, xa, c, wide);
    put_gpr(i.dst, r);
}

void Gen::shift(const mir::Inst& i) {
    bool left = i.opcode == mir::Opcode::Shl;
    bool zeros = i.opcode == mir::Opcode::Ushr;
    Shift op = left ? Shift::lsl : zeros ? Shift::lsr : Shift::asr;
    auto k = imm(i.b);
    if (k && ((*k >= 0 && *k <= 63) || zeros)) {
        int xa = gpr(i.a, 16);
        int r = out_gpr(i.dst, S1);
        a.shift_ri(op, r, xa, int(*k & 63));
        return put_gpr(i.dst, r);
    }
    // A constant count outside 0..63 comes here too, in x17, so a checked
    // one traps when reached.
    int c = gpr(i.b, S1);
    if (i.site >= 0) {
        a.cmp_ri(c, 63);
        a.b_cond(HI, stub(6, i.b, i.b, i.site, ""));
    }
    int xa = gpr(i.a, 16);
    int r = out_gpr(i.dst, S1);
    a.shift_rr(op, r, xa, c);
    put_gpr(i.dst, r);
}

}  // namespace zyl::a64

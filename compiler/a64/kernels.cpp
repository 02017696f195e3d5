// The vector-loop kernels: multiply-add, element-wise, conversions, partial
// sums, escape-time counts and matrix rows. Two-lane doubles and four-lane
// singles in q registers; no fused multiply-add anywhere.
#include <functional>
#include <optional>

#include "a64/kernels.hpp"

namespace zyl::a64 {

namespace {

struct Emitter {
    const char* name;
    void (*emit)(Asm&);
};

const Emitter EMITTERS[] = {
    {"rt.vec_axpy", kernel_axpy},
    {"rt.vec_axpyi", kernel_axpyi},
    {"rt.vec_axpyf", kernel_axpyf},
    {"rt.vec_escape", kernel_escape},
    {"rt.vec_zip", kernel_zip},
    {"rt.vec_mm", kernel_mm},
    {"rt.vec_zip32", kernel_zip32},
    {"rt.vec_scal32", kernel_scal32},
    {"rt.vec_mm32", kernel_mm32},
    {"rt.vec_widen", kernel_widen},
    {"rt.vec_narrow", kernel_narrow},
    {"rt.vec_sum16", [](Asm& a) { kernel_sum16(a, false); }},
    {"rt.vec_sum16_32", [](Asm& a) { kernel_sum16(a, true); }},
    {"rt.aes_hw_blocks", kernel_aes_blocks},
    {"rt.aes_hw_ghash", kernel_aes_ghash},
    {"rt.vec_scal", kernel_scal},
    {"rt.ffi_ccall", kernel_ffi_ccall},
    {"rt.ffi_ccall_win", kernel_ffi_ccall},
    {"rt.limb_hw_row", kernel_limb_row},
};

const int X8 = 8, X9 = 9, X10 = 10, X11 = 11;

void split(Asm& a, int n, int s) {
    a.shift_ri(Shift::lsr, X8, n, s);
    a.shift_ri(Shift::lsl, X9, X8, s);
    a.alu_rr(Alu::sub, X9, n, X9);
}

void select(Asm& a, int r, int value, int64_t next) {
    a.cmp_ri(r, value);
    a.b_cond(NE, next);
}

}  // namespace

const std::vector<std::string>& KERNEL_NAMES() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> v;
        for (const Emitter& e : EMITTERS) v.push_back(e.name);
        return v;
    }();
    return t;
}

bool has_kernel(const std::string& name) {
    for (const Emitter& e : EMITTERS)
        if (name == e.name) return true;
    return false;
}

void gen_kernel(Asm& a, const std::string& name) {
    for (const Emitter& e : EMITTERS)
        if (name == e.name) return e.emit(a);
    a.fail("a64: unknown kernel " + name);
}

Fop fop_of(int code) {
    switch (code) {
        case 0: return Fop::fadd;
        case 1: return Fop::fsub;
        case 2: return Fop::fmul;
        default: return Fop::fdiv;
    }
}

void round_q(Asm& a, int flag, int r) {
    int64_t skip = a.new_label();
    a.cbz(flag, skip);
    a.vcvtn(3, r);
    a.vcvtl(r, 3);
    a.bind(skip);
}

void round_d(Asm& a, int flag, int r) {
    int64_t skip = a.new_label();
    a.cbz(flag, skip);
    a.fop1(Fop1::fcvt_sd, 3, r);
    a.fop1(Fop1::fcvt_ds, r, 3);
    a.bind(skip);
}

void split_by_2(Asm& a, int n) { split(a, n, 1); }
void split_by_4(Asm& a, int n) { split(a, n, 2); }

// y (x0) += x (x1) * a (d0), n (x2) doubles; x3 set rounds the product and
// the sum to single precision.
void kernel_axpy(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.vdup(5, 0);
    split_by_2(a, 2);
    a.bind(loop);
    a.cbz(X8, tail);
    a.ldr_q_post(1, 1);
    a.vop(Fop::fmul, 1, 1, 5);
    round_q(a, 3, 1);
    // Loaded with a post-increment and stepped back, so the store below
    // writes the same 16 bytes.
    a.ldr_q_post(2, 0);
    a.alu_ri(AddSub::sub, 0, 0, 16);
    a.vop(Fop::fadd, 2, 2, 1);
    round_q(a, 3, 2);
    a.str_q_post(2, 0);
    a.alu_ri(AddSub::sub, X8, X8, 1);
    a.b(loop);
    a.bind(tail);
    a.cbz(X9, done);
    a.ldr_d(1, 1, 0);
    a.fop(Fop::fmul, 1, 1, 0);
    round_d(a, 3, 1);
    a.ldr_d(2, 0, 0);
    a.fop(Fop::fadd, 2, 2, 1);
    round_d(a, 3, 2);
    a.str_d(2, 0, 0);
    a.bind(done);
    a.ret();
}

// y (x0) += a (d0) * x (x1), n (x2) doubles, four at a time.
void kernel_axpyf(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.vdup(5, 0);
    split_by_4(a, 2);
    a.bind(loop);
    a.cbz(X8, tail);
    a.ldr_q_post(1, 1);
    a.ldr_q_post(2, 1);
    a.vop(Fop::fmul, 1, 5, 1);
    a.vop(Fop::fmul, 2, 5, 2);
    a.ldr_q(3, 0, 0);
    a.ldr_q(4, 0, 16);
    a.vop(Fop::fadd, 3, 3, 1);
    a.vop(Fop::fadd, 4, 4, 2);
    a.str_q_post(3, 0);
    a.str_q_post(4, 0);
    a.alu_ri(AddSub::sub, X8, X8, 1);
    a.b(loop);
    a.bind(tail);
    a.cbz(X9, done);
    a.ldr_d(1, 1, 0);
    a.fop(Fop::fmul, 1, 0, 1);
    a.ldr_d(2, 0, 0);
    a.fop(Fop::fadd, 2, 2, 1);
    a.str_d(2, 0, 0);
    a.alu_ri(AddSub::add, 0, 0, 8);
    a.alu_ri(AddSub::add, 1, 1, 8);
    a.alu_ri(AddSub::sub, X9, X9, 1);
    a.b(tail);
    a.bind(done);
    a.ret();
}

// y (x0) += x (x1) * a (x3), n (x2) ints. The vector part multiplies the low
// 32 bits of each side as signed numbers; callers keep them in that range.
void kernel_axpyi(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.vdup4w(0, 3);
    split_by_4(a, 2);
    a.bind(loop);
    a.cbz(X8, tail);
    a.ldr_q_post(1, 1);
    a.ldr_q_post(2, 1);
    a.vxtn(1, 1);
    a.vxtn2(1, 2);
    a.vsmull(3, 1, 0);
    a.vsmull2(4, 1, 0);
    a.ldr_q(1, 0, 0);
    a.ldr_q(2, 0, 16);
    a.vadd2d(1, 1, 3);
    a.vadd2d(2, 2, 4);
    a.str_q_post(1, 0);
    a.str_q_post(2, 0);
    a.alu_ri(AddSub::sub, X8, X8, 1);
    a.b(loop);
    a.bind(tail);
    a.cbz(X9, done);
    a.ldr(X10, 1, 0);
    a.mul(X10, X10, 3);
    a.ldr(X11, 0, 0);
    a.alu_rr(Alu::add, X11, X11, X10);
    a.str(X11, 0, 0);
    a.alu_ri(AddSub::add, 0, 0, 8);
    a.alu_ri(AddSub::add, 1, 1, 8);
    a.alu_ri(AddSub::sub, X9, X9, 1);
    a.b(tail);
    a.bind(done);
    a.ret();
}

// out (x1) = a (x2) op b (x3), n (x4) doubles, rounded when x5 is set.
void zip_loop(Asm& a, int code) {
    Fop op = fop_of(code);
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    split_by_2(a, 4);
    a.bind(loop);
    a.cbz(X8, tail);
    a.ldr_q_post(1, 2);
    a.ldr_q_post(2, 3);
    a.vop(op, 1, 1, 2);
    round_q(a, 5, 1);
    a.str_q_post(1, 1);
    a.alu_ri(AddSub::sub, X8, X8, 1);
    a.b(loop);
    a.bind(tail);
    a.cbz(X9, done);
    a.ldr_d(1, 2, 0);
    a.ldr_d(2, 3, 0);
    a.fop(op, 1, 1, 2);
    round_d(a, 5, 1);
    a.str_d(1, 1, 0);
    a.bind(done);
    a.ret();
}

// The same on singles, without rounding.
void zip32_loop(Asm& a, int code) {
    Fop op = fop_of(code);
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    split_by_4(a, 4);
    a.bind(loop);
    a.cbz(X8, tail);
    a.ldr_q_post(1, 2);
    a.ldr_q_post(2, 3);
    a.vop4(op, 1, 1, 2);
    a.str_q_post(1, 1);
    a.alu_ri(AddSub::sub, X8, X8, 1);
    a.b(loop);
    a.bind(tail);
    a.cbz(X9, done);
    a.ldr_s(1, 2, 0);
    a.ldr_s(2, 3, 0);
    a.fop_s(op, 1, 1, 2);
    a.str_s(1, 1, 0);
    a.alu_ri(AddSub::add, 1, 1, 4);
    a.alu_ri(AddSub::add, 2, 2, 4);
    a.alu_ri(AddSub::add, 3, 3, 4);
    a.alu_ri(AddSub::sub, X9, X9, 1);
    a.b(tail);
    a.bind(done);
    a.ret();
}

// out (x1) = x (x2) op s (d0), or s op x for order 1; n (x3) doubles,
// rounded when x4 is set.
void scal_loop(Asm& a, int code, int order) {
    Fop op = fop_of(code);
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.vdup(5, 0);
    split_by_2(a, 3);
    a.bind(loop);
    a.cbz(X8, tail);
    a.ldr_q_post(1, 2);
    if (order == 0) {
        a.vop(op, 1, 1, 5);
    } else {
        a.vop(op, 1, 5, 1);
    }
    round_q(a, 4, 1);
    a.str_q_post(1, 1);
    a.alu_ri(AddSub::sub, X8, X8, 1);
    a.b(loop);
    a.bind(tail);
    a.cbz(X9, done);
    a.ldr_d(1, 2, 0);
    if (order == 0) {
        a.fop(op, 1, 1, 0);
    } else {
        a.fop(op, 1, 0, 1);
    }
    round_d(a, 4, 1);
    a.str_d(1, 1, 0);
    a.bind(done);
    a.ret();
}

// The same on singles: the scalar is rounded once, the order is in x4.
void scal32_loop(Asm& a, int code, int order) {
    Fop op = fop_of(code);
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.fop1(Fop1::fcvt_sd, 0, 0);
    a.vdup4(5, 0);
    split_by_4(a, 3);
    a.bind(loop);
    a.cbz(X8, tail);
    a.ldr_q_post(1, 2);
    if (order == 0) {
        a.vop4(op, 1, 1, 5);
    } else {
        a.vop4(op, 1, 5, 1);
    }
    a.str_q_post(1, 1);
    a.alu_ri(AddSub::sub, X8, X8, 1);
    a.b(loop);
    a.bind(tail);
    a.cbz(X9, done);
    a.ldr_s(1, 2, 0);
    if (order == 0) {
        a.fop_s(op, 1, 1, 0);
    } else {
        a.fop_s(op, 1, 0, 1);
    }
    a.str_s(1, 1, 0);
    a.alu_ri(AddSub::add, 1, 1, 4);
    a.alu_ri(AddSub::add, 2, 2, 4);
    a.alu_ri(AddSub::sub, X9, X9, 1);
    a.b(tail);
    a.bind(done);
    a.ret();
}

namespace {

// One copy of the loop per operation code, and per operand order when
// `order` names the order's register, each behind the compares that select
// it; a selection no copy matches reaches the invalid instruction.
void variants(Asm& a, std::optional<int> order, const std::function<void(int, int)>& loop) {
    for (int code = 0; code < 4; code++)
        for (int o = 0; o < (order ? 2 : 1); o++) {
            int64_t next = a.new_label();
            select(a, 0, code, next);
            if (order) select(a, *order, o, next);
            loop(code, o);
            a.bind(next);
        }
    a.brk();
}

}  // namespace

void kernel_zip(Asm& a) {
    variants(a, std::nullopt, [&](int code, int) { zip_loop(a, code); });
}

void kernel_zip32(Asm& a) {
    variants(a, std::nullopt, [&](int code, int) { zip32_loop(a, code); });
}

void kernel_scal(Asm& a) {
    variants(a, 5, [&](int code, int order) { scal_loop(a, code, order); });
}

void kernel_scal32(Asm& a) {
    variants(a, 4, [&](int code, int order) { scal32_loop(a, code, order); });
}

// out (x0) doubles from x (x1) singles, n (x2).
void kernel_widen(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    split_by_4(a, 2);
    a.bind(loop);
    a.cbz(X8, tail);
    a.ldr_q_post(1, 1);
    a.vcvtl(2, 1);
    a.vcvtl2(3, 1);
    a.str_q_post(2, 0);
    a.str_q_post(3, 0);
    a.alu_ri(AddSub::sub, X8, X8, 1);
    a.b(loop);
    a.bind(tail);
    a.cbz(X9, done);
    a.ldr_s(1, 1, 0);
    a.fop1(Fop1::fcvt_ds, 1, 1);
    a.str_d(1, 0, 0);
    a.alu_ri(AddSub::add, 1, 1, 4);
    a.alu_ri(AddSub::add, 0, 0, 8);
    a.alu_ri(AddSub::sub, X9, X9, 1);
    a.b(tail);
    a.bind(done);
    a.ret();
}

// out (x0) singles from x (x1) doubles, n (x2), rounded to nearest.
void kernel_narrow(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    split_by_4(a, 2);
    a.bind(loop);
    a.cbz(X8, tail);
    a.ldr_q_post(1, 1);
    a.ldr_q_post(2, 1);
    a.vcvtn(3, 1);
    a.vcvtn2(3, 2);
    a.str_q_post(3, 0);
    a.alu_ri(AddSub::sub, X8, X8, 1);
    a.b(loop);
    a.bind(tail);
    a.cbz(X9, done);
    a.ldr_d(1, 1, 0);
    a.fop1(Fop1::fcvt_sd, 1, 1);
    a.str_s(1, 0, 0);
    a.alu_ri(AddSub::add, 1, 1, 8);
    a.alu_ri(AddSub::add, 0, 0, 4);
    a.alu_ri(AddSub::sub, X9, X9, 1);
    a.b(tail);
    a.bind(done);
    a.ret();
}

namespace {

// out = ((s0 + s4) + (s2 + s6)), ((s1 + s5) + (s3 + s7)): the same order of
// additions as the x86-64 kernel's four lanes of four sums.
void sum_done(Asm& a, int out) {
    for (int g = 0; g < 4; g++) a.vop(Fop::fadd, g, g, g + 4);
    a.vop(Fop::fadd, 0, 0, 2);
    a.vop(Fop::fadd, 1, 1, 3);
    a.str_q(0, out, 0);
    a.str_q(1, out, 16);
    a.ret();
}

}  // namespace

// Four partial sums of x (x0), of x[i] * y[i] when y (x1) is not 0, over
// n (x2, a multiple of 16) doubles, stored at out (x3); with f32 the singles
// x (x0), n (x1), out (x2).
void kernel_sum16(Asm& a, bool f32) {
    int64_t done = a.new_label();
    if (f32) {
        int64_t loop = a.new_label();
        a.mov_rr(3, 2);
        a.mov_rr(2, 1);
        for (int g = 0; g < 8; g++) a.vzero(g);
        a.bind(loop);
        a.cbz(2, done);
        for (int h = 0; h < 4; h++) {
            a.ldr_q_post(16, 0);
            a.vcvtl(17, 16);
            a.vcvtl2(18, 16);
            a.vop(Fop::fadd, 2 * h, 2 * h, 17);
            a.vop(Fop::fadd, 2 * h + 1, 2 * h + 1, 18);
        }
        a.alu_ri(AddSub::sub, 2, 2, 16);
        a.b(loop);
        a.bind(done);
        sum_done(a, 3);
        return;
    }
    int64_t dot = a.new_label(), sum = a.new_label();
    for (int g = 0; g < 8; g++) a.vzero(g);
    a.cbz(1, sum);
    a.bind(dot);
    a.cbz(2, done);
    for (int g = 0; g < 8; g++) {
        a.ldr_q_post(16, 0);
        a.ldr_q_post(17, 1);
        a.vop(Fop::fmul, 16, 16, 17);
        a.vop(Fop::fadd, g, g, 16);
    }
    a.alu_ri(AddSub::sub, 2, 2, 16);
    a.b(dot);
    a.bind(sum);
    a.cbz(2, done);
    for (int g = 0; g < 8; g++) {
        a.ldr_q_post(16, 0);
        a.vop(Fop::fadd, g, g, 16);
    }
    a.alu_ri(AddSub::sub, 2, 2, 16);
    a.b(sum);
    a.bind(done);
    sum_done(a, 3);
}

// Escape-time counts of eight points per block in four groups of two lanes:
// c real parts (x0), counts out (x1), n (x2), limit (x3), c's imaginary part
// (d0) and the threshold (d1).
void kernel_escape(Asm& a) {
    const int ZRS[] = {0, 20, 23, 26};
    const int CI = 16, LIMIT = 17, TWO = 18, ONE = 19, ALL = 29;
    int64_t outer = a.new_label(), inner = a.new_label(), store = a.new_label(), done = a.new_label();
    a.vdup(CI, 0);
    a.vdup(LIMIT, 1);
    a.mov_ri(X9, 0x4000000000000000);
    a.fmov_dx(TWO, X9);
    a.vdup(TWO, TWO);
    a.mov_ri(X9, 0x3FF0000000000000);
    a.fmov_dx(ONE, X9);
    a.vdup(ONE, ONE);
    a.bind(outer);
    a.cmp_ri(2, 0);
    a.b_cond(LE, done);
    for (int g = 0; g < 4; g++)
        for (int k = 0; k < 3; k++) a.veor(ZRS[g] + k, ZRS[g] + k, ZRS[g] + k);
    a.mov_rr(X9, 3);
    a.bind(inner);
    a.cmp_ri(X9, 0);
    a.b_cond(LE, store);
    for (int g = 0; g < 4; g++) {
        int zr = ZRS[g], zi = zr + 1, kk = zr + 2;
        a.vop(Fop::fmul, 4, zr, zr);
        a.vop(Fop::fmul, 5, zi, zi);
        a.vop(Fop::fadd, 6, 4, 5);
        a.vfcmgt(6, 6, LIMIT);
        a.vop(Fop::fsub, 4, 4, 5);
        a.ldr_q(5, 0, 16 * g);
        a.vop(Fop::fadd, 4, 4, 5);
        a.vop(Fop::fmul, 5, TWO, zr);
        a.vop(Fop::fmul, 5, 5, zi);
        a.vop(Fop::fadd, 5, 5, CI);
        // Escaped lanes keep their values and their counts.
        a.vbif(zr, 4, 6);
        a.vbif(zi, 5, 6);
        a.vbic(7, ONE, 6);
        a.vop(Fop::fadd, kk, kk, 7);
        if (g == 0) {
            a.vmov(ALL, 6);
        } else {
            a.vint(Vint::vand, ALL, ALL, 6);
        }
    }
    // Both lanes all ones: every point escaped.
    a.vaddp_d(7, ALL);
    a.fmov_xd(X10, 7);
    a.cmn_ri(X10, 2);
    a.b_cond(EQ, store);
    a.alu_ri(AddSub::sub, X9, X9, 1);
    a.b(inner);
    a.bind(store);
    for (int g = 0; g < 4; g++) {
        a.vfcvtzs2d(4, ZRS[g] + 2);
        a.str_q(4, 1, 16 * g);
    }
    a.alu_ri(AddSub::add, 0, 0, 64);
    a.alu_ri(AddSub::add, 1, 1, 64);
    a.alu_ri(AddSub::sub, 2, 2, 8);
    a.b(outer);
    a.bind(done);
    a.ret();
}

// The column loops of one mode of rt.vec_mm: blocks of eight columns, then
// one at a time; in single mode every operand and sum is a single.
void mm_body(Asm& a, bool single) {
    const int OUT = 7, COLS = 6, COL = 10, AP = 8, ROWS = 9, BP = 11, STRIDE = 12, A = 16;
    int64_t block = a.new_label(), p = a.new_label(), store = a.new_label(), one = a.new_label(), p1 = a.new_label(),
            st1 = a.new_label(), done = a.new_label();
    a.bind(block);
    a.cmp_ri(COLS, 8);
    a.b_cond(LT, one);
    a.mov_rr(AP, 1);
    a.mov_rr(ROWS, 4);
    a.mov_rr(BP, COL);
    for (int r = 0; r < 4; r++) a.vzero(r);
    a.bind(p);
    a.cbz(ROWS, store);
    a.ldr_d(A, AP, 0);
    a.alu_ri(AddSub::add, AP, AP, 8);
    for (int r = 0; r < 4; r++) a.ldr_q(4 + r, BP, 16 * r);
    if (single) {
        a.fop1(Fop1::fcvt_sd, A, A);
        a.vdup4(A, A);
        a.vcvtn(4, 4);
        a.vcvtn2(4, 5);
        a.vcvtn(6, 6);
        a.vcvtn2(6, 7);
        a.vop4(Fop::fmul, 4, 4, A);
        a.vop4(Fop::fmul, 6, 6, A);
        a.vop4(Fop::fadd, 0, 0, 4);
        a.vop4(Fop::fadd, 1, 1, 6);
    } else {
        a.vdup(A, A);
        for (int r = 0; r < 4; r++) a.vop(Fop::fmul, 4 + r, 4 + r, A);
        for (int r = 0; r < 4; r++) a.vop(Fop::fadd, r, r, 4 + r);
    }
    a.alu_rr(Alu::add, BP, BP, STRIDE);
    a.alu_ri(AddSub::sub, ROWS, ROWS, 1);
    a.b(p);
    a.bind(store);
    if (single) {
        a.vcvtl(4, 0);
        a.vcvtl2(5, 0);
        a.vcvtl(6, 1);
        a.vcvtl2(7, 1);
        for (int r = 0; r < 4; r++) a.str_q(4 + r, OUT, 16 * r);
    } else {
        for (int r = 0; r < 4; r++) a.str_q(r, OUT, 16 * r);
    }
    a.alu_ri(AddSub::add, OUT, OUT, 64);
    a.alu_ri(AddSub::add, COL, COL, 64);
    a.alu_ri(AddSub::sub, COLS, COLS, 8);
    a.b(block);
    a.bind(one);
    a.cbz(COLS, done);
    a.mov_rr(AP, 1);
    a.mov_rr(ROWS, 4);
    a.mov_rr(BP, COL);
    a.vzero(0);
    a.bind(p1);
    a.cbz(ROWS, st1);
    a.ldr_d(1, AP, 0);
    a.alu_ri(AddSub::add, AP, AP, 8);
    a.ldr_d(2, BP, 0);
    if (single) {
        a.fop1(Fop1::fcvt_sd, 1, 1);
        a.fop1(Fop1::fcvt_sd, 2, 2);
        a.fop_s(Fop::fmul, 1, 1, 2);
        a.fop_s(Fop::fadd, 0, 0, 1);
    } else {
        a.fop(Fop::fmul, 1, 1, 2);
        a.fop(Fop::fadd, 0, 0, 1);
    }
    a.alu_rr(Alu::add, BP, BP, STRIDE);
    a.alu_ri(AddSub::sub, ROWS, ROWS, 1);
    a.b(p1);
    a.bind(st1);
    if (single) a.fop1(Fop1::fcvt_ds, 0, 0);
    a.str_d(0, OUT, 0);
    a.alu_ri(AddSub::add, OUT, OUT, 8);
    a.alu_ri(AddSub::add, COL, COL, 8);
    a.alu_ri(AddSub::sub, COLS, COLS, 1);
    a.b(one);
    a.bind(done);
    a.ret();
}

// out (x0)[j] = sum over p of a (x1)[p] * B (x2)[p][j]; n (x3) columns,
// k (x4) rows; x5 set computes in single precision.
void kernel_mm(Asm& a) {
    a.shift_ri(Shift::lsl, 12, 3, 3);
    a.mov_rr(7, 0);
    a.mov_rr(6, 3);
    a.mov_rr(10, 2);
    int64_t dbl = a.new_label();
    a.cbz(5, dbl);
    mm_body(a, true);
    a.bind(dbl);
    mm_body(a, false);
}

// The same on singles: blocks of 16, then 4, then one column.
void kernel_mm32(Asm& a) {
    const int OUT = 7, COLS = 6, COL = 10, AP = 8, ROWS = 9, BP = 11, STRIDE = 12, A = 16;
    a.shift_ri(Shift::lsl, STRIDE, 3, 2);
    a.mov_rr(OUT, 0);
    a.mov_rr(COLS, 3);
    a.mov_rr(COL, 2);
    int64_t one = a.new_label(), done = a.new_label();
    // Blocks of 16 and of 4 columns share one shape.
    for (int width : {16, 4}) {
        int regs = width / 4;
        int64_t block = a.new_label(), p = a.new_label(), store = a.new_label(), next = a.new_label();
        a.bind(block);
        a.cmp_ri(COLS, width);
        a.b_cond(LT, next);
        a.mov_rr(AP, 1);
        a.mov_rr(ROWS, 4);
        a.mov_rr(BP, COL);
        for (int r = 0; r < (width == 16 ? 4 : 1); r++) a.vzero(r);
        a.bind(p);
        a.cbz(ROWS, store);
        a.ldr_s(A, AP, 0);
        a.vdup4(A, A);
        a.alu_ri(AddSub::add, AP, AP, 4);
        for (int r = 0; r < regs; r++) a.ldr_q(4 + r, BP, 16 * r);
        for (int r = 0; r < regs; r++) a.vop4(Fop::fmul, 4 + r, 4 + r, A);
        for (int r = 0; r < regs; r++) a.vop4(Fop::fadd, r, r, 4 + r);
        a.alu_rr(Alu::add, BP, BP, STRIDE);
        a.alu_ri(AddSub::sub, ROWS, ROWS, 1);
        a.b(p);
        a.bind(store);
        for (int r = 0; r < regs; r++) a.str_q(r, OUT, 16 * r);
        a.alu_ri(AddSub::add, OUT, OUT, 4 * width);
        a.alu_ri(AddSub::add, COL, COL, 4 * width);
        a.alu_ri(AddSub::sub, COLS, COLS, width);
        a.b(block);
        a.bind(next);
    }
    int64_t p1 = a.new_label(), st1 = a.new_label();
    a.bind(one);
    a.cbz(COLS, done);
    a.mov_rr(AP, 1);
    a.mov_rr(ROWS, 4);
    a.mov_rr(BP, COL);
    a.vzero(0);
    a.bind(p1);
    a.cbz(ROWS, st1);
    a.ldr_s(1, AP, 0);
    a.alu_ri(AddSub::add, AP, AP, 4);
    a.ldr_s(2, BP, 0);
    a.fop_s(Fop::fmul, 1, 1, 2);
    a.fop_s(Fop::fadd, 0, 0, 1);
    a.alu_rr(Alu::add, BP, BP, STRIDE);
    a.alu_ri(AddSub::sub, ROWS, ROWS, 1);
    a.b(p1);
    a.bind(st1);
    a.str_s(0, OUT, 0);
    a.alu_ri(AddSub::add, OUT, OUT, 4);
    a.alu_ri(AddSub::add, COL, COL, 4);
    a.alu_ri(AddSub::sub, COLS, COLS, 1);
    a.b(one);
    a.bind(done);
    a.ret();
}

}  // namespace zyl::a64

// The element-wise kernels: two arrays (zip), an array and a scalar (scale)
// and the conversions between singles and doubles. The zip and scale kernels
// hold one whole loop per operation (and operand order), picked by compares
// at the top; an unknown code reaches ud2.
#include <functional>
#include <optional>

#include "x64/kernels.hpp"

namespace zyl::x64 {

Fop fop_of_code(int code) {
    switch (code) {
        case 0: return Fop::fadd;
        case 1: return Fop::fsub;
        case 2: return Fop::fmul;
        default: return Fop::fdiv;
    }
}

void round_pd(Asm& a, Xmm r) {
    a.vcvtpd2ps256(XMM3, r);
    a.vcvtps2pd256(r, XMM3);
}

void round_sd(Asm& a, Xmm r) {
    a.vcvtsd2ss(XMM3, XMM3, r);
    a.vcvtss2sd(r, XMM3, XMM3);
}

// test flag, flag; je over the conversion pair.
void maybe_round(Asm& a, Reg flag, bool packed, Xmm r) {
    int64_t skip = a.new_label();
    a.test_rr(flag, flag);
    a.jcc(CC_E, skip);
    if (packed) {
        round_pd(a, r);
    } else {
        round_sd(a, r);
    }
    a.bind(skip);
}

namespace {

void split(Asm& a, Reg count, Reg n, int64_t step) {
    a.mov_rr(count, n);
    a.alu_ri(Alu::and_, count, -step);
    a.mov_rr(R11, n);
    a.alu_ri(Alu::and_, R11, step - 1);
}

void when_zero(Asm& a, Reg r, int64_t to) {
    a.alu_ri(Alu::cmp, r, 0);
    a.jcc(CC_E, to);
}

void select(Asm& a, Reg r, int64_t value, int64_t next) {
    a.alu_ri(Alu::cmp, r, value);
    a.jcc(CC_NE, next);
}

void advance(Asm& a, std::initializer_list<std::pair<Reg, int64_t>> steps, Reg counter, int64_t count, int64_t top) {
    for (const auto& [r, bytes] : steps) a.alu_ri(Alu::add, r, bytes);
    a.alu_ri(Alu::sub, counter, count);
    a.jmp(top);
}

void finish(Asm& a, int64_t done) {
    a.bind(done);
    a.vzeroupper();
    a.ret();
}

}  // namespace

// out (rsi) = a (rdx) op b (rcx), n (r8) doubles, rounded when r9 is set.
void zip_loop(Asm& a, int code) {
    Fop op = fop_of_code(code);
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    split(a, RAX, R8, 4);
    a.bind(loop);
    when_zero(a, RAX, tail);
    a.vmovupd_rm(XMM1, at(RDX, 0));
    a.vmovupd_rm(XMM2, at(RCX, 0));
    a.vpd256_rrr(op, XMM1, XMM1, XMM2);
    maybe_round(a, R9, true, XMM1);
    a.vmovupd_mr(at(RSI, 0), XMM1);
    advance(a, {{RDX, 32}, {RCX, 32}, {RSI, 32}}, RAX, 4, loop);
    a.bind(tail);
    when_zero(a, R11, done);
    a.vmovsd_rm(XMM1, at(RDX, 0));
    a.vmovsd_rm(XMM2, at(RCX, 0));
    a.vsd_rrr(op, XMM1, XMM1, XMM2);
    maybe_round(a, R9, false, XMM1);
    a.vmovsd_mr(at(RSI, 0), XMM1);
    advance(a, {{RDX, 8}, {RCX, 8}, {RSI, 8}}, R11, 1, tail);
    finish(a, done);
}

// The same on singles, without rounding.
void zip32_loop(Asm& a, int code) {
    Fop op = fop_of_code(code);
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    split(a, RAX, R8, 8);
    a.bind(loop);
    when_zero(a, RAX, tail);
    a.vmovups256_rm(XMM1, at(RDX, 0));
    a.vmovups256_rm(XMM2, at(RCX, 0));
    a.vps256_rrr(op, XMM1, XMM1, XMM2);
    a.vmovups256_mr(at(RSI, 0), XMM1);
    advance(a, {{RDX, 32}, {RCX, 32}, {RSI, 32}}, RAX, 8, loop);
    a.bind(tail);
    when_zero(a, R11, done);
    a.vmovss_rm(XMM1, at(RDX, 0));
    a.vmovss_rm(XMM2, at(RCX, 0));
    a.vss_rrr(op, XMM1, XMM1, XMM2);
    a.vmovss_mr(at(RSI, 0), XMM1);
    advance(a, {{RDX, 4}, {RCX, 4}, {RSI, 4}}, R11, 1, tail);
    finish(a, done);
}

// out (rsi) = x (rdx) op s (xmm0), or s op x for order 1; n (rcx) doubles,
// rounded when r8 is set.
void scal_loop(Asm& a, int code, int order) {
    Fop op = fop_of_code(code);
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.vbroadcastsd(XMM4, XMM0);
    split(a, RAX, RCX, 4);
    a.bind(loop);
    when_zero(a, RAX, tail);
    a.vmovupd_rm(XMM1, at(RDX, 0));
    if (order == 0) {
        a.vpd256_rrr(op, XMM1, XMM1, XMM4);
    } else {
        a.vpd256_rrr(op, XMM1, XMM4, XMM1);
    }
    maybe_round(a, R8, true, XMM1);
    a.vmovupd_mr(at(RSI, 0), XMM1);
    advance(a, {{RDX, 32}, {RSI, 32}}, RAX, 4, loop);
    a.bind(tail);
    when_zero(a, R11, done);
    a.vmovsd_rm(XMM1, at(RDX, 0));
    if (order == 0) {
        a.vsd_rrr(op, XMM1, XMM1, XMM0);
    } else {
        a.vsd_rrr(op, XMM1, XMM0, XMM1);
    }
    maybe_round(a, R8, false, XMM1);
    a.vmovsd_mr(at(RSI, 0), XMM1);
    advance(a, {{RDX, 8}, {RSI, 8}}, R11, 1, tail);
    finish(a, done);
}

// The same on singles: the scalar is rounded once, the order is in r8.
void scal32_loop(Asm& a, int code, int order) {
    Fop op = fop_of_code(code);
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.vcvtsd2ss(XMM0, XMM0, XMM0);
    a.vbroadcastss(XMM4, XMM0);
    split(a, RAX, RCX, 8);
    a.bind(loop);
    when_zero(a, RAX, tail);
    a.vmovups256_rm(XMM1, at(RDX, 0));
    if (order == 0) {
        a.vps256_rrr(op, XMM1, XMM1, XMM4);
    } else {
        a.vps256_rrr(op, XMM1, XMM4, XMM1);
    }
    a.vmovups256_mr(at(RSI, 0), XMM1);
    advance(a, {{RDX, 32}, {RSI, 32}}, RAX, 8, loop);
    a.bind(tail);
    when_zero(a, R11, done);
    a.vmovss_rm(XMM1, at(RDX, 0));
    if (order == 0) {
        a.vss_rrr(op, XMM1, XMM1, XMM0);
    } else {
        a.vss_rrr(op, XMM1, XMM0, XMM1);
    }
    a.vmovss_mr(at(RSI, 0), XMM1);
    advance(a, {{RDX, 4}, {RSI, 4}}, R11, 1, tail);
    finish(a, done);
}

namespace {

// One copy of the loop per operation code, and per operand order when
// `order` names the order's register, each behind the compares that select
// it; a selection no copy matches reaches the invalid instruction.
void variants(Asm& a, std::optional<Reg> order, const std::function<void(int, int)>& loop) {
    for (int code = 0; code < 4; code++)
        for (int o = 0; o < (order ? 2 : 1); o++) {
            int64_t next = a.new_label();
            select(a, RDI, code, next);
            if (order) select(a, *order, o, next);
            loop(code, o);
            a.bind(next);
        }
    a.ud2();
}

}  // namespace

void kernel_zip(Asm& a) {
    variants(a, std::nullopt, [&](int code, int) { zip_loop(a, code); });
}

void kernel_zip32(Asm& a) {
    variants(a, std::nullopt, [&](int code, int) { zip32_loop(a, code); });
}

void kernel_scal(Asm& a) {
    variants(a, R9, [&](int code, int order) { scal_loop(a, code, order); });
}

void kernel_scal32(Asm& a) {
    variants(a, R8, [&](int code, int order) { scal32_loop(a, code, order); });
}

// out (rdi) doubles from x (rsi) singles, n (rdx).
void kernel_widen(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    split(a, R10, RDX, 4);
    a.bind(loop);
    when_zero(a, R10, tail);
    a.vcvtps2pd_rm(XMM1, at(RSI, 0));
    a.vmovupd_mr(at(RDI, 0), XMM1);
    advance(a, {{RSI, 16}, {RDI, 32}}, R10, 4, loop);
    a.bind(tail);
    when_zero(a, R11, done);
    a.vmovss_rm(XMM1, at(RSI, 0));
    a.vcvtss2sd(XMM1, XMM1, XMM1);
    a.vmovsd_mr(at(RDI, 0), XMM1);
    advance(a, {{RSI, 4}, {RDI, 8}}, R11, 1, tail);
    finish(a, done);
}

// out (rdi) singles from x (rsi) doubles, n (rdx), rounded to nearest.
void kernel_narrow(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    split(a, R10, RDX, 4);
    a.bind(loop);
    when_zero(a, R10, tail);
    a.vmovupd_rm(XMM1, at(RSI, 0));
    a.vcvtpd2ps256(XMM2, XMM1);
    a.vmovups_mr(at(RDI, 0), XMM2);
    advance(a, {{RSI, 32}, {RDI, 16}}, R10, 4, loop);
    a.bind(tail);
    when_zero(a, R11, done);
    a.vmovsd_rm(XMM1, at(RSI, 0));
    a.vcvtsd2ss(XMM1, XMM1, XMM1);
    a.vmovss_mr(at(RDI, 0), XMM1);
    advance(a, {{RSI, 8}, {RDI, 4}}, R11, 1, tail);
    finish(a, done);
}

}  // namespace zyl::x64

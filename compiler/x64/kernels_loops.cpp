// The multiply-add and escape-time kernels: fixed AVX/AVX2 loops that stand
// in for runtime functions of reserved names. No fused multiply-add: every
// product is rounded before it is added, as the runtime's own loops do.
#include "x64/kernels.hpp"

namespace zyl::x64 {

namespace {

// mov r10, n; and r10, -step; mov r11, n; and r11, step - 1.
void split_kernels_loops(Asm& a, Reg n, int64_t step) {
    a.mov_rr(R10, n);
    a.alu_ri(Alu::and_, R10, -step);
    a.mov_rr(R11, n);
    a.alu_ri(Alu::and_, R11, step - 1);
}

// cmp r, 0; je to.
void when_zero_kernels_loops(Asm& a, Reg r, int64_t to) {
    a.alu_ri(Alu::cmp, r, 0);
    a.jcc(CC_E, to);
}

void step_back(Asm& a, int64_t bytes, Reg counter, int64_t count, int64_t top) {
    a.alu_ri(Alu::add, RSI, bytes);
    a.alu_ri(Alu::add, RDI, bytes);
    a.alu_ri(Alu::sub, counter, count);
    a.jmp(top);
}

void end(Asm& a, int64_t l) {
    a.bind(l);
    a.vzeroupper();
    a.ret();
}

}  // namespace

// y (rdi) += x (rsi) * a (xmm0), n (rdx) doubles; a non-zero rcx rounds the
// product and the sum to single precision.
void kernel_axpy(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.vbroadcastsd(XMM0, XMM0);
    split_kernels_loops(a, RDX, 4);
    a.bind(loop);
    when_zero_kernels_loops(a, R10, tail);
    a.vmovupd_rm(XMM1, at(RSI, 0));
    a.vpd256_rrr(Fop::fmul, XMM1, XMM1, XMM0);
    maybe_round(a, RCX, true, XMM1);
    a.vmovupd_rm(XMM2, at(RDI, 0));
    a.vpd256_rrr(Fop::fadd, XMM2, XMM2, XMM1);
    maybe_round(a, RCX, true, XMM2);
    a.vmovupd_mr(at(RDI, 0), XMM2);
    step_back(a, 32, R10, 4, loop);
    a.bind(tail);
    when_zero_kernels_loops(a, R11, done);
    a.vmovsd_rm(XMM1, at(RSI, 0));
    a.vsd_rrr(Fop::fmul, XMM1, XMM1, XMM0);
    maybe_round(a, RCX, false, XMM1);
    a.vmovsd_rm(XMM2, at(RDI, 0));
    a.vsd_rrr(Fop::fadd, XMM2, XMM2, XMM1);
    maybe_round(a, RCX, false, XMM2);
    a.vmovsd_mr(at(RDI, 0), XMM2);
    step_back(a, 8, R11, 1, tail);
    end(a, done);
}

// y (rdi) += a (xmm0) * x (rsi), n (rdx) doubles, eight at a time.
void kernel_axpyf(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.vbroadcastsd(XMM0, XMM0);
    split_kernels_loops(a, RDX, 8);
    a.bind(loop);
    when_zero_kernels_loops(a, R10, tail);
    a.vpd256_rrm(Fop::fmul, XMM1, XMM0, at(RSI, 0));
    a.vpd256_rrm(Fop::fmul, XMM2, XMM0, at(RSI, 32));
    a.vmovupd_rm(XMM3, at(RDI, 0));
    a.vmovupd_rm(XMM4, at(RDI, 32));
    a.vpd256_rrr(Fop::fadd, XMM3, XMM3, XMM1);
    a.vpd256_rrr(Fop::fadd, XMM4, XMM4, XMM2);
    a.vmovupd_mr(at(RDI, 0), XMM3);
    a.vmovupd_mr(at(RDI, 32), XMM4);
    step_back(a, 64, R10, 8, loop);
    a.bind(tail);
    when_zero_kernels_loops(a, R11, done);
    a.vmovsd_rm(XMM1, at(RSI, 0));
    a.vsd_rrr(Fop::fmul, XMM1, XMM0, XMM1);
    a.vmovsd_rm(XMM2, at(RDI, 0));
    a.vsd_rrr(Fop::fadd, XMM2, XMM2, XMM1);
    a.vmovsd_mr(at(RDI, 0), XMM2);
    step_back(a, 8, R11, 1, tail);
    end(a, done);
}

// y (rdi) += x (rsi) * a (rcx), n (rdx) ints. The vector part multiplies the
// low 32 bits of each side as signed numbers; callers keep x and a in that
// range.
void kernel_axpyi(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.vmovq_xr(XMM0, RCX);
    a.vpbroadcastq256(XMM0, XMM0);
    split_kernels_loops(a, RDX, 8);
    a.bind(loop);
    when_zero_kernels_loops(a, R10, tail);
    a.vmovupd_rm(XMM1, at(RSI, 0));
    a.vmovupd_rm(XMM2, at(RSI, 32));
    a.vpmuldq256(XMM1, XMM1, XMM0);
    a.vpmuldq256(XMM2, XMM2, XMM0);
    a.vpaddq256_rm(XMM1, XMM1, at(RDI, 0));
    a.vpaddq256_rm(XMM2, XMM2, at(RDI, 32));
    a.vmovupd_mr(at(RDI, 0), XMM1);
    a.vmovupd_mr(at(RDI, 32), XMM2);
    step_back(a, 64, R10, 8, loop);
    a.bind(tail);
    when_zero_kernels_loops(a, R11, done);
    a.mov_rm(RAX, at(RSI, 0));
    a.imul_rr(RAX, RCX);
    a.alu_rm(Alu::add, RAX, at(RDI, 0));
    a.mov_mr(at(RDI, 0), RAX);
    step_back(a, 8, R11, 1, tail);
    end(a, done);
}

// y (rdi) += x (rsi) * a (xmm0, a double rounded once), n (rdx) singles.
void kernel_axpy32(Asm& a) {
    int64_t loop = a.new_label(), tail = a.new_label(), done = a.new_label();
    a.vcvtsd2ss(XMM0, XMM0, XMM0);
    a.vbroadcastss(XMM3, XMM0);
    split_kernels_loops(a, RDX, 8);
    a.bind(loop);
    when_zero_kernels_loops(a, R10, tail);
    a.vmovups256_rm(XMM1, at(RSI, 0));
    a.vps256_rrr(Fop::fmul, XMM1, XMM1, XMM3);
    a.vmovups256_rm(XMM2, at(RDI, 0));
    a.vps256_rrr(Fop::fadd, XMM2, XMM2, XMM1);
    a.vmovups256_mr(at(RDI, 0), XMM2);
    step_back(a, 32, R10, 8, loop);
    a.bind(tail);
    when_zero_kernels_loops(a, R11, done);
    a.vmovss_rm(XMM1, at(RSI, 0));
    a.vss_rrr(Fop::fmul, XMM1, XMM1, XMM0);
    a.vmovss_rm(XMM2, at(RDI, 0));
    a.vss_rrr(Fop::fadd, XMM2, XMM2, XMM1);
    a.vmovss_mr(at(RDI, 0), XMM2);
    step_back(a, 4, R11, 1, tail);
    end(a, done);
}

namespace {

// Four copies of one 64-bit word at [rsp + off].
void splat_slot(Asm& a, int64_t off, int64_t bits) {
    a.mov_ri(RAX, bits);
    for (int j = 0; j < 4; j++) a.mov_mr(at(RSP, off + 8 * j), RAX);
}

constexpr int64_t BITS_TWO = 0x4000000000000000;
constexpr int64_t BITS_ONE = 0x3FF0000000000000;

}  // namespace

// Escape-time counts of eight points per block: c real parts (rdi), counts
// out (rsi), n (rdx, rounded up to 8 by the caller), limit (rcx), c's
// imaginary part (xmm0) and the threshold (xmm1).
void kernel_escape(Asm& a) {
    const int64_t CI = 0, LIMIT = 0x20, TWO = 0x40, ONE = 0x60, SAVE = 0x80, FRAME = 0xd0;
    int64_t outer = a.new_label(), inner = a.new_label(), store = a.new_label(), done = a.new_label();
    a.alu_ri(Alu::sub, RSP, FRAME);
    for (int k = 0; k < 4; k++) a.vmovups_mr(at(RSP, SAVE + 16 * k), Xmm(6 + k));
    a.vbroadcastsd(XMM2, XMM0);
    a.vmovupd_mr(at(RSP, CI), XMM2);
    a.vbroadcastsd(XMM2, XMM1);
    a.vmovupd_mr(at(RSP, LIMIT), XMM2);
    splat_slot(a, TWO, BITS_TWO);
    splat_slot(a, ONE, BITS_ONE);
    a.bind(outer);
    a.alu_ri(Alu::cmp, RDX, 0);
    a.jcc(CC_LE, done);
    for (int r = 0; r < 6; r++) a.vop_rrr(Vop::xorpd, Xmm(r), Xmm(r), Xmm(r));
    a.mov_rr(R9, RCX);
    a.bind(inner);
    a.alu_ri(Alu::cmp, R9, 0);
    a.jcc(CC_LE, store);
    for (int g = 0; g < 2; g++) {
        Xmm zr = Xmm(3 * g), zi = Xmm(3 * g + 1), count = Xmm(3 * g + 2);
        a.vpd256_rrr(Fop::fmul, XMM6, zr, zr);
        a.vpd256_rrr(Fop::fmul, XMM7, zi, zi);
        a.vpd256_rrr(Fop::fadd, XMM8, XMM6, XMM7);
        a.vcmppd256_rm(XMM8, XMM8, at(RSP, LIMIT), 0x1e);
        a.vpd256_rrr(Fop::fsub, XMM6, XMM6, XMM7);
        a.vpd256_rrm(Fop::fadd, XMM6, XMM6, at(RDI, 32 * g));
        a.vpd256_rrm(Fop::fmul, XMM7, zr, at(RSP, TWO));
        a.vpd256_rrr(Fop::fmul, XMM7, XMM7, zi);
        a.vpd256_rrm(Fop::fadd, XMM7, XMM7, at(RSP, CI));
        // Escaped lanes keep their values and their counts.
        a.vblendvpd(zr, XMM6, zr, XMM8);
        a.vblendvpd(zi, XMM7, zi, XMM8);
        a.vop256_rm(Vop::andnpd, XMM9, XMM8, at(RSP, ONE));
        a.vpd256_rrr(Fop::fadd, count, count, XMM9);
        a.vmovmskpd256(g == 0 ? R10 : R11, XMM8);
    }
    a.alu_rr(Alu::and_, R10, R11);
    a.alu_ri(Alu::cmp, R10, 15);
    a.jcc(CC_E, store);
    a.alu_ri(Alu::sub, R9, 1);
    a.jmp(inner);
    a.bind(store);
    for (int g = 0; g < 2; g++) {
        a.vcvtpd2dq(XMM6, Xmm(3 * g + 2));
        a.vpmovsxdq(XMM6, XMM6);
        a.vmovupd_mr(at(RSI, 32 * g), XMM6);
    }
    a.alu_ri(Alu::add, RDI, 64);
    a.alu_ri(Alu::add, RSI, 64);
    a.alu_ri(Alu::sub, RDX, 8);
    a.jmp(outer);
    a.bind(done);
    for (int k = 0; k < 4; k++) a.vmovups_rm(Xmm(6 + k), at(RSP, SAVE + 16 * k));
    a.alu_ri(Alu::add, RSP, FRAME);
    a.vzeroupper();
    a.ret();
}

}  // namespace zyl::x64

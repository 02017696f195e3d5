// The sum and exponential kernels.
#include "x64/kernels.hpp"

namespace zyl::x64 {

namespace {

void clear_ymm(Asm& a, int count) {
    for (int r = 0; r < count; r++) a.vop_rrr(Vop::xorpd, Xmm(r), Xmm(r), Xmm(r));
}

// out (r) = ((s0 + s2) + (s1 + s3)), lane by lane.
void combine(Asm& a, Reg out) {
    a.vpd256_rrr(Fop::fadd, XMM0, XMM0, XMM2);
    a.vpd256_rrr(Fop::fadd, XMM1, XMM1, XMM3);
    a.vpd256_rrr(Fop::fadd, XMM0, XMM0, XMM1);
    a.vmovupd_mr(at(out, 0), XMM0);
    a.vzeroupper();
    a.ret();
}

}  // namespace

// Four partial sums of x (rdi), of x[i] * y[i] when y (rsi) is not 0, over
// n (rdx, a multiple of 16) doubles, stored at out (rcx); with f32 the
// singles x (rdi), n (rsi), out (rdx) widened to doubles.
void kernel_sum16(Asm& a, bool f32) {
    int64_t done = a.new_label();
    if (f32) {
        int64_t loop = a.new_label();
        a.mov_rr(RCX, RDX);
        a.mov_rr(RDX, RSI);
        clear_ymm(a, 4);
        a.bind(loop);
        a.alu_ri(Alu::cmp, RDX, 0);
        a.jcc(CC_E, done);
        for (int g = 0; g < 4; g++) {
            a.vcvtps2pd_rm(XMM4, at(RDI, 16 * g));
            a.vpd256_rrr(Fop::fadd, Xmm(g), Xmm(g), XMM4);
        }
        a.alu_ri(Alu::add, RDI, 64);
        a.alu_ri(Alu::sub, RDX, 16);
        a.jmp(loop);
        a.bind(done);
        combine(a, RCX);
        return;
    }
    int64_t dot = a.new_label(), sum = a.new_label();
    clear_ymm(a, 4);
    a.alu_ri(Alu::cmp, RSI, 0);
    a.jcc(CC_E, sum);
    a.bind(dot);
    a.alu_ri(Alu::cmp, RDX, 0);
    a.jcc(CC_E, done);
    for (int g = 0; g < 4; g++) {
        a.vmovupd_rm(XMM4, at(RDI, 32 * g));
        a.vpd256_rrm(Fop::fmul, XMM4, XMM4, at(RSI, 32 * g));
        a.vpd256_rrr(Fop::fadd, Xmm(g), Xmm(g), XMM4);
    }
    a.alu_ri(Alu::add, RDI, 128);
    a.alu_ri(Alu::add, RSI, 128);
    a.alu_ri(Alu::sub, RDX, 16);
    a.jmp(dot);
    a.bind(sum);
    a.alu_ri(Alu::cmp, RDX, 0);
    a.jcc(CC_E, done);
    for (int g = 0; g < 4; g++) a.vpd256_rrm(Fop::fadd, Xmm(g), Xmm(g), at(RDI, 32 * g));
    a.alu_ri(Alu::add, RDI, 128);
    a.alu_ri(Alu::sub, RDX, 16);
    a.jmp(sum);
    a.bind(done);
    combine(a, RCX);
}

// The exponential's constants: a mask, doubles, and the exponent bias.
const std::vector<uint64_t>& VX_CONSTS() {
    static const std::vector<uint64_t> t = {
        0x7fffffffffffffff, 0x4085e00000000000, 0x3e30000000000000, 0x3fd62e42fefa39ef, 0x3ff0a2b23f3bab73,
        0x3ff0000000000000, 0x4000000000000000, 0x3fe0000000000000, 0x3ff71547652b82fe, 0x3fe62e42fee00000,
        0x3dea39ef35793c76, 0x3fc555555555553e, 0xbf66c16c16bebd93, 0x3f11566aaf25de2c, 0xbebbbd41c5d26bf1,
        0x3e66376972bea4d0, 0xbff0000000000000, 1023,
    };
    return t;
}

// out (rdi) = e^x of in (rsi), four at a time while every |x| of a block is
// below 700; rax gets the count done (n in rdx). The caller finishes the rest.
void kernel_exp(Asm& a) {
    enum { ABS, LIMIT, TINY, HALF_LN2, THREE_HALVES_LN2, ONE, TWO, HALF, INV_LN2, LN2_HI, LN2_LO,
           P1, P2, P3, P4, P5, MINUS_ONE, BIAS };
    auto k = [](int i) { return at(RSP, 32 * i); };
    const int64_t FRAME = 0x260, SAVE6 = 0x240, SAVE7 = 0x250;
    int64_t loop = a.new_label(), body = a.new_label(), done = a.new_label();
    a.alu_ri(Alu::sub, RSP, FRAME);
    a.vmovups_mr(at(RSP, SAVE6), XMM6);
    a.vmovups_mr(at(RSP, SAVE7), XMM7);
    const auto& consts = VX_CONSTS();
    for (size_t i = 0; i < consts.size(); i++) {
        a.mov_ri(RAX, int64_t(consts[i]));
        for (int j = 0; j < 4; j++) a.mov_mr(at(RSP, int64_t(32 * i + 8 * j)), RAX);
    }
    a.mov_ri(RCX, 0);
    a.bind(loop);
    a.alu_ri(Alu::cmp, RDX, 4);
    a.jcc(CC_B, done);
    a.vmovupd_rm(XMM0, at(RSI, 0));
    a.vop256_rm(Vop::andpd, XMM1, XMM0, k(ABS));
    a.vcmppd256_rm(XMM2, XMM1, k(LIMIT), 0x11);
    a.vmovmskpd256(R8, XMM2);
    a.alu_ri(Alu::cmp, R8, 15);
    a.jcc(CC_E, body);
    a.jmp(done);
    a.bind(body);
    // s = x > 0 ? 1 : -1.
    a.vop_rrr(Vop::xorpd, XMM3, XMM3, XMM3);
    a.vcmppd256(XMM2, XMM0, XMM3, 0x1e);
    a.vmovupd_rm(XMM5, k(MINUS_ONE));
    a.vmovupd_rm(XMM6, k(ONE));
    a.vblendvpd(XMM5, XMM5, XMM6, XMM2);
    // k = x > 0 ? floor(x / ln 2 + 0.5) : ceil(x / ln 2 - 0.5).
    a.vpd256_rrm(Fop::fmul, XMM3, XMM0, k(INV_LN2));
    a.vpd256_rrm(Fop::fadd, XMM4, XMM3, k(HALF));
    a.vroundpd256(XMM4, XMM4, 9);
    a.vpd256_rrm(Fop::fsub, XMM3, XMM3, k(HALF));
    a.vroundpd256(XMM3, XMM3, 10);
    a.vblendvpd(XMM2, XMM3, XMM4, XMM2);
    // k = s below 1.5 ln 2, and 0 at or below 0.5 ln 2.
    a.vcmppd256_rm(XMM3, XMM1, k(THREE_HALVES_LN2), 0x11);
    a.vblendvpd(XMM3, XMM2, XMM5, XMM3);
    a.vcmppd256_rm(XMM4, XMM1, k(HALF_LN2), 0x12);
    a.vop256_rrr(Vop::andnpd, XMM3, XMM4, XMM3);
    // hi = x - k ln2hi, lo = k ln2lo, r = hi - lo, t = r r.
    a.vpd256_rrm(Fop::fmul, XMM4, XMM3, k(LN2_HI));
    a.vpd256_rrr(Fop::fsub, XMM4, XMM0, XMM4);
    a.vpd256_rrm(Fop::fmul, XMM5, XMM3, k(LN2_LO));
    a.vpd256_rrr(Fop::fsub, XMM6, XMM4, XMM5);
    a.vpd256_rrr(Fop::fmul, XMM7, XMM6, XMM6);
    // c = r - t (P1 + t (P2 + t (P3 + t (P4 + t P5)))).
    a.vpd256_rrm(Fop::fmul, XMM1, XMM7, k(P5));
    for (int p = P4; p >= P1; p--) {
        a.vpd256_rrm(Fop::fadd, XMM1, XMM1, k(p));
        a.vpd256_rrr(Fop::fmul, XMM1, XMM1, XMM7);
    }
    a.vpd256_rrr(Fop::fsub, XMM1, XMM6, XMM1);
    // y = 1 - ((lo - (r c) / (2 - c)) - hi).
    a.vpd256_rrr(Fop::fmul, XMM2, XMM6, XMM1);
    a.vmovupd_rm(XMM7, k(TWO));
    a.vpd256_rrr(Fop::fsub, XMM7, XMM7, XMM1);
    a.vpd256_rrr(Fop::fdiv, XMM2, XMM2, XMM7);
    a.vpd256_rrr(Fop::fsub, XMM2, XMM5, XMM2);
    a.vpd256_rrr(Fop::fsub, XMM2, XMM2, XMM4);
    a.vmovupd_rm(XMM7, k(ONE));
    a.vpd256_rrr(Fop::fsub, XMM2, XMM7, XMM2);
    // Times 2^k.
    a.vcvtpd2dq(XMM4, XMM3);
    a.vpmovsxdq(XMM4, XMM4);
    a.vpaddq256_rm(XMM4, XMM4, k(BIAS));
    a.vpsllq256(XMM4, XMM4, 52);
    a.vpd256_rrr(Fop::fmul, XMM2, XMM2, XMM4);
    // 1 + x below 2^-28.
    a.vop256_rm(Vop::andpd, XMM1, XMM0, k(ABS));
    a.vcmppd256_rm(XMM3, XMM1, k(TINY), 0x11);
    a.vpd256_rrm(Fop::fadd, XMM5, XMM0, k(ONE));
    a.vblendvpd(XMM3, XMM2, XMM5, XMM3);
    a.vmovupd_mr(at(RDI, 0), XMM3);
    a.alu_ri(Alu::add, RDI, 32);
    a.alu_ri(Alu::add, RSI, 32);
    a.alu_ri(Alu::add, RCX, 4);
    a.alu_ri(Alu::sub, RDX, 4);
    a.jmp(loop);
    a.bind(done);
    a.mov_rr(RAX, RCX);
    a.vmovups_rm(XMM6, at(RSP, SAVE6));
    a.vmovups_rm(XMM7, at(RSP, SAVE7));
    a.alu_ri(Alu::add, RSP, FRAME);
    a.vzeroupper();
    a.ret();
}

}  // namespace zyl::x64

// The AES-GCM kernels: a feature test, block encryption with AES-NI and
// GHASH with carry-less multiplication. Legacy SSE encodings only, so no
// vzeroupper.
#include "x64/kernels.hpp"

namespace zyl::x64 {

// rax = 1 when the processor has AVX2 with VAES and VPCLMULQDQ (cpuid leaf
// 7 ebx bit 5, ecx bits 9 and 10) and the system saves the ymm registers
// (leaf 1 ecx bits 27 and 28, xgetbv bits 1 and 2), so that kernel_aes_gcm
// may take two blocks per instruction.
void kernel_aes_wide_ok(Asm& a) {
    int64_t no = a.new_label();
    feature_avx2(a, no);
    a.alu_ri(Alu::and_, RCX, 0x600);
    a.alu_ri(Alu::cmp, RCX, 0x600);
    a.jcc(CC_NE, no);
    feature_answer(a, no);
}

// rax = 1 when cpuid leaf 1 reports AES, SSSE3 and PCLMULQDQ.
void kernel_aes_ok(Asm& a) {
    const int64_t FEATURES = 0x2000202;
    a.push(RBX);
    a.mov_ri(RAX, 1);
    a.cpuid();
    a.alu_ri(Alu::and_, RCX, FEATURES);
    a.alu_ri(Alu::cmp, RCX, FEATURES);
    a.setcc(CC_E, RAX);
    a.movzx_rr8(RAX, RAX);
    a.pop(RBX);
    a.ret();
}

// count (rcx) blocks from rdx encrypted into r8 with the round keys at rdi,
// rounds in rsi.
void kernel_aes_blocks(Asm& a) {
    int64_t block = a.new_label(), round = a.new_label(), done = a.new_label();
    a.test_rr(RCX, RCX);
    a.jcc(CC_E, done);
    a.bind(block);
    a.movdqu_rm(XMM0, at(RDX, 0));
    a.movdqu_rm(XMM1, at(RDI, 0));
    a.pxor(XMM0, XMM1);
    a.lea(R10, at(RDI, 16));
    a.mov_rr(R11, RSI);
    a.alu_ri(Alu::sub, R11, 1);
    a.bind(round);
    a.movdqu_rm(XMM1, at(R10, 0));
    a.aesenc(XMM0, XMM1);
    a.alu_ri(Alu::add, R10, 16);
    a.alu_ri(Alu::sub, R11, 1);
    a.jcc(CC_NE, round);
    a.movdqu_rm(XMM1, at(R10, 0));
    a.aesenclast(XMM0, XMM1);
    a.movdqu_mr(at(R8, 0), XMM0);
    a.alu_ri(Alu::add, RDX, 16);
    a.alu_ri(Alu::add, R8, 16);
    a.alu_ri(Alu::sub, RCX, 1);
    a.jcc(CC_NE, block);
    a.bind(done);
    a.ret();
}

namespace {

void copy(Asm& a, Xmm d, Xmm s) { a.movdqa_rr(d, s); }

}  // namespace

// Y (rsi) = (... ((Y ^ B0) H ^ B1) H ...) H over count (rcx) blocks at rdx,
// H at rdi, in GF(2^128) on byte-reversed operands.
void kernel_aes_ghash(Asm& a) {
    int64_t block = a.new_label(), done = a.new_label();
    a.test_rr(RCX, RCX);
    a.jcc(CC_E, done);
    a.alu_ri(Alu::sub, RSP, 16);
    a.mov_ri(R10, 0x08090a0b0c0d0e0f);
    a.mov_mr(at(RSP, 0), R10);
    a.mov_ri(R10, 0x0001020304050607);
    a.mov_mr(at(RSP, 8), R10);
    a.movdqu_rm(XMM7, at(RSP, 0));
    a.movdqu_rm(XMM1, at(RDI, 0));
    a.pshufb(XMM1, XMM7);
    a.movdqu_rm(XMM6, at(RSI, 0));
    a.pshufb(XMM6, XMM7);
    a.bind(block);
    a.movdqu_rm(XMM0, at(RDX, 0));
    a.movdqu_rm(XMM7, at(RSP, 0));
    a.pshufb(XMM0, XMM7);
    a.pxor(XMM0, XMM6);
    // The 256-bit carry-less product in xmm6:xmm3.
    copy(a, XMM3, XMM0);
    a.pclmulqdq(XMM3, XMM1, 0x00);
    copy(a, XMM4, XMM0);
    a.pclmulqdq(XMM4, XMM1, 0x10);
    copy(a, XMM5, XMM0);
    a.pclmulqdq(XMM5, XMM1, 0x01);
    copy(a, XMM6, XMM0);
    a.pclmulqdq(XMM6, XMM1, 0x11);
    a.pxor(XMM4, XMM5);
    copy(a, XMM5, XMM4);
    a.sse_shift_ri(SseShift::psrldq, XMM4, 8);
    a.sse_shift_ri(SseShift::pslldq, XMM5, 8);
    a.pxor(XMM3, XMM5);
    a.pxor(XMM6, XMM4);
    // Shifted left by one bit, for the reflected operands.
    copy(a, XMM7, XMM3);
    copy(a, XMM0, XMM6);
    a.sse_shift_ri(SseShift::pslld, XMM3, 1);
    a.sse_shift_ri(SseShift::pslld, XMM6, 1);
    a.sse_shift_ri(SseShift::psrld, XMM7, 31);
    a.sse_shift_ri(SseShift::psrld, XMM0, 31);
    copy(a, XMM2, XMM7);
    a.sse_shift_ri(SseShift::pslldq, XMM0, 4);
    a.sse_shift_ri(SseShift::pslldq, XMM7, 4);
    a.sse_shift_ri(SseShift::psrldq, XMM2, 12);
    a.por(XMM3, XMM7);
    a.por(XMM6, XMM0);
    a.por(XMM6, XMM2);
    // The reduction, in two phases.
    copy(a, XMM7, XMM3);
    copy(a, XMM0, XMM3);
    copy(a, XMM2, XMM3);
    a.sse_shift_ri(SseShift::pslld, XMM7, 31);
    a.sse_shift_ri(SseShift::pslld, XMM0, 30);
    a.sse_shift_ri(SseShift::pslld, XMM2, 25);
    a.pxor(XMM7, XMM0);
    a.pxor(XMM7, XMM2);
    copy(a, XMM0, XMM7);
    a.sse_shift_ri(SseShift::pslldq, XMM7, 12);
    a.sse_shift_ri(SseShift::psrldq, XMM0, 4);
    a.pxor(XMM3, XMM7);
    copy(a, XMM2, XMM3);
    copy(a, XMM4, XMM3);
    copy(a, XMM5, XMM3);
    a.sse_shift_ri(SseShift::psrld, XMM2, 1);
    a.sse_shift_ri(SseShift::psrld, XMM4, 2);
    a.sse_shift_ri(SseShift::psrld, XMM5, 7);
    a.pxor(XMM2, XMM4);
    a.pxor(XMM2, XMM5);
    a.pxor(XMM2, XMM0);
    a.pxor(XMM3, XMM2);
    a.pxor(XMM6, XMM3);
    a.alu_ri(Alu::add, RDX, 16);
    a.alu_ri(Alu::sub, RCX, 1);
    a.jcc(CC_NE, block);
    a.movdqu_rm(XMM7, at(RSP, 0));
    a.pshufb(XMM6, XMM7);
    a.movdqu_mr(at(RSI, 0), XMM6);
    a.alu_ri(Alu::add, RSP, 16);
    a.bind(done);
    a.ret();
}

namespace {

void add_dwords(Asm& a, Xmm d, Xmm s) { a.sse_rr(0x66, 0, 0xFE, d, s); }

void pclmul_m(Asm& a, Xmm d, const Mem& m, int64_t imm) {
    a.sse_rm(0x66, 2, 0x44, d, m);
    a.imm8(imm);
}

// Puts the byte-reversal mask in x through the 16 bytes at [rsp].
void reverse_mask(Asm& a, Xmm x) {
    a.mov_ri(R10, 0x08090a0b0c0d0e0f);
    a.mov_mr(at(RSP, 0), R10);
    a.mov_ri(R10, 0x0001020304050607);
    a.mov_mr(at(RSP, 8), R10);
    a.movdqu_rm(x, at(RSP, 0));
}

}  // namespace

// Counter mode with eight blocks in flight: count (r8) blocks at rcx XORed
// with the encrypted counter blocks into r9, round keys at rdi, rounds in
// rsi. rdx holds the counter block (nonce, then a 32-bit big-endian
// counter); it is advanced by count, modulo 2^32 in its last word as GCM
// does. The counter travels byte-reversed in xmm9, so its word is the low
// lane and paddd steps it. xmm8 to xmm12 are saved on the stack.
void kernel_aes_ctr(Asm& a) {
    const Xmm KEY = XMM8, CTR = XMM9, REV = XMM10, ONE = XMM11, TMP = XMM12;
    const int64_t SAVE = 16, FRAME = SAVE + 80;
    int64_t done = a.new_label();
    a.test_rr(R8, R8);
    a.jcc(CC_E, done);
    a.alu_ri(Alu::sub, RSP, FRAME);
    for (int k = 0; k < 5; ++k) a.movdqu_mr(at(RSP, SAVE + 16 * k), Xmm(XMM8 + k));
    reverse_mask(a, REV);
    a.mov_ri(R10, 1);
    a.mov_mr(at(RSP, 0), R10);
    a.mov_ri(R10, 0);
    a.mov_mr(at(RSP, 8), R10);
    a.movdqu_rm(ONE, at(RSP, 0));
    a.movdqu_rm(CTR, at(RDX, 0));
    a.pshufb(CTR, REV);
    // One loop of width blocks, run while at least width remain.
    auto lanes = [&](int width, int64_t next) {
        int64_t top = a.new_label(), round = a.new_label();
        a.bind(top);
        a.alu_ri(Alu::cmp, R8, width);
        a.jcc(CC_B, next);
        for (int i = 0; i < width; ++i) {
            a.movdqa_rr(Xmm(i), CTR);
            a.pshufb(Xmm(i), REV);
            add_dwords(a, CTR, ONE);
        }
        a.movdqu_rm(KEY, at(RDI, 0));
        for (int i = 0; i < width; ++i) a.pxor(Xmm(i), KEY);
        a.lea(R10, at(RDI, 16));
        a.mov_rr(R11, RSI);
        a.alu_ri(Alu::sub, R11, 1);
        a.bind(round);
        a.movdqu_rm(KEY, at(R10, 0));
        for (int i = 0; i < width; ++i) a.aesenc(Xmm(i), KEY);
        a.alu_ri(Alu::add, R10, 16);
        a.alu_ri(Alu::sub, R11, 1);
        a.jcc(CC_NE, round);
        a.movdqu_rm(KEY, at(R10, 0));
        for (int i = 0; i < width; ++i) a.aesenclast(Xmm(i), KEY);
        for (int i = 0; i < width; ++i) {
            a.movdqu_rm(TMP, at(RCX, 16 * i));
            a.pxor(Xmm(i), TMP);
            a.movdqu_mr(at(R9, 16 * i), Xmm(i));
        }
        a.alu_ri(Alu::add, RCX, 16 * width);
        a.alu_ri(Alu::add, R9, 16 * width);
        a.alu_ri(Alu::sub, R8, width);
        a.jmp(top);
    };
    int64_t ones = a.new_label(), out = a.new_label();
    lanes(8, ones);
    a.bind(ones);
    lanes(1, out);
    a.bind(out);
    a.pshufb(CTR, REV);
    a.movdqu_mr(at(RDX, 0), CTR);
    for (int k = 0; k < 5; ++k) a.movdqu_rm(Xmm(XMM8 + k), at(RSP, SAVE + 16 * k));
    a.alu_ri(Alu::add, RSP, FRAME);
    a.bind(done);
    a.ret();
}

namespace {

// lo, mid, hi (xmm3, xmm4, xmm6) gain the three parts of the carry-less
// product of x with the 16 bytes at h; xmm2 is scratch.
void clmul_acc(Asm& a, Xmm x, const Mem& h, bool first) {
    const Xmm T = XMM2;
    struct Part {
        Xmm acc;
        int64_t imm;
        bool fresh;
    };
    const Part parts[4] = {{XMM3, 0x00, first}, {XMM6, 0x11, first}, {XMM4, 0x10, first}, {XMM4, 0x01, false}};
    for (const Part& p : parts) {
        if (p.fresh) {
            a.movdqa_rr(p.acc, x);
            pclmul_m(a, p.acc, h, p.imm);
        } else {
            a.movdqa_rr(T, x);
            pclmul_m(a, T, h, p.imm);
            a.pxor(p.acc, T);
        }
    }
}

// Two-operand forms of the reduction's operations, as legacy SSE or, with
// vex, as VEX.128 (d := d op s), which a kernel that has used ymm
// registers needs to avoid the penalty of mixing the two.
struct Ops {
    Asm& a;
    bool vex;
    void copy(Xmm d, Xmm s) {
        if (vex) {
            a.vex_rr(1, 1, 0, 0x6F, d, 0, s);
        } else {
            a.movdqa_rr(d, s);
        }
    }
    void pxor(Xmm d, Xmm s) {
        if (vex) {
            a.vex_rr(1, 1, 0, 0xEF, d, d, s);
        } else {
            a.pxor(d, s);
        }
    }
    void por(Xmm d, Xmm s) {
        if (vex) {
            a.vex_rr(1, 1, 0, 0xEB, d, d, s);
        } else {
            a.por(d, s);
        }
    }
    void shift(SseShift op, Xmm r, int64_t n) {
        if (!vex) {
            a.sse_shift_ri(op, r, n);
            return;
        }
        const int op_ext[4][2] = {{0x72, 6}, {0x72, 2}, {0x73, 7}, {0x73, 3}};
        const int* e = op_ext[int(op)];
        a.vex_rr(1, 1, 0, e[0], e[1], r, r);
        a.imm8(n);
    }
};

// The 256-bit product in lo, mid, hi shifted left by one bit and reduced
// modulo the GCM polynomial into hi; s0, s2, s5 and s7 are scratch.
void reduce_parts(Ops o, Xmm lo, Xmm mid, Xmm hi, Xmm s0, Xmm s2, Xmm s5, Xmm s7) {
    using S = SseShift;
    o.copy(s5, mid);
    o.shift(S::psrldq, mid, 8);
    o.shift(S::pslldq, s5, 8);
    o.pxor(lo, s5);
    o.pxor(hi, mid);
    o.copy(s7, lo);
    o.copy(s0, hi);
    o.shift(S::pslld, lo, 1);
    o.shift(S::pslld, hi, 1);
    o.shift(S::psrld, s7, 31);
    o.shift(S::psrld, s0, 31);
    o.copy(s2, s7);
    o.shift(S::pslldq, s0, 4);
    o.shift(S::pslldq, s7, 4);
    o.shift(S::psrldq, s2, 12);
    o.por(lo, s7);
    o.por(hi, s0);
    o.por(hi, s2);
    o.copy(s7, lo);
    o.copy(s0, lo);
    o.copy(s2, lo);
    o.shift(S::pslld, s7, 31);
    o.shift(S::pslld, s0, 30);
    o.shift(S::pslld, s2, 25);
    o.pxor(s7, s0);
    o.pxor(s7, s2);
    o.copy(s0, s7);
    o.shift(S::pslldq, s7, 12);
    o.shift(S::psrldq, s0, 4);
    o.pxor(lo, s7);
    o.copy(s2, lo);
    o.copy(mid, lo);
    o.copy(s5, lo);
    o.shift(S::psrld, s2, 1);
    o.shift(S::psrld, mid, 2);
    o.shift(S::psrld, s5, 7);
    o.pxor(s2, mid);
    o.pxor(s2, s5);
    o.pxor(s2, s0);
    o.pxor(lo, s2);
    o.pxor(hi, lo);
}

// reduce_parts on lo, mid, hi in xmm3, xmm4, xmm6 into xmm6, as the
// one-block kernel does; xmm0, xmm2, xmm5 and xmm7 are scratch.
void clmul_reduce(Asm& a) { reduce_parts(Ops{a, false}, XMM3, XMM4, XMM6, XMM0, XMM2, XMM5, XMM7); }

}  // namespace

// GHASH of count (rcx) blocks at rdx into the state at rsi with the key at
// rdi, as the one-block kernel computes it, but eight blocks per reduction:
// Y' = (Y + X0) H^8 + X1 H^7 + ... + X7 H, with the powers of H made on the
// stack first (byte-reversed, as the products want them). Fewer than eight
// blocks left go one at a time. The mask stays in xmm15, which the internal
// convention never allocates.
void kernel_aes_ghash8(Asm& a) {
    const Xmm REV = XMM15, X = XMM1, Y = XMM6;
    const int64_t POW = 16, FRAME = POW + 128;
    auto power = [&](int k) { return at(RSP, POW + 16 * (k - 1)); };
    int64_t done = a.new_label(), eights = a.new_label(), ones = a.new_label(), out = a.new_label();
    a.test_rr(RCX, RCX);
    a.jcc(CC_E, done);
    // The powers are memory operands of legacy SSE forms, which must be
    // 16-byte aligned: the frame is aligned and rsp kept in r11.
    a.mov_rr(R11, RSP);
    a.alu_ri(Alu::sub, RSP, FRAME);
    a.alu_ri(Alu::and_, RSP, -16);
    reverse_mask(a, REV);
    a.movdqu_rm(X, at(RDI, 0));
    a.pshufb(X, REV);
    a.movdqu_mr(power(1), X);
    for (int k = 2; k <= 8; ++k) {
        a.movdqu_rm(X, power(k - 1));
        clmul_acc(a, X, power(1), true);
        clmul_reduce(a);
        a.movdqu_mr(power(k), Y);
    }
    a.movdqu_rm(Y, at(RSI, 0));
    a.pshufb(Y, REV);
    a.bind(eights);
    a.alu_ri(Alu::cmp, RCX, 8);
    a.jcc(CC_B, ones);
    for (int i = 0; i < 8; ++i) {
        a.movdqu_rm(X, at(RDX, 16 * i));
        a.pshufb(X, REV);
        if (i == 0) a.pxor(X, Y);
        clmul_acc(a, X, power(8 - i), i == 0);
    }
    clmul_reduce(a);
    a.alu_ri(Alu::add, RDX, 128);
    a.alu_ri(Alu::sub, RCX, 8);
    a.jmp(eights);
    a.bind(ones);
    a.test_rr(RCX, RCX);
    a.jcc(CC_E, out);
    a.movdqu_rm(X, at(RDX, 0));
    a.pshufb(X, REV);
    a.pxor(X, Y);
    clmul_acc(a, X, power(1), true);
    clmul_reduce(a);
    a.alu_ri(Alu::add, RDX, 16);
    a.alu_ri(Alu::sub, RCX, 1);
    a.jmp(ones);
    a.bind(out);
    a.pshufb(Y, REV);
    a.movdqu_mr(at(RSI, 0), Y);
    a.mov_rr(RSP, R11);
    a.bind(done);
    a.ret();
}

namespace {

// lo, mid, hi gain the parts of the carry-less product of x with the 16
// aligned bytes at h, through t; fresh starts them.
void clmul_parts(Asm& a, Xmm x, const Mem& h, Xmm lo, Xmm mid, Xmm hi, Xmm t, bool fresh) {
    struct Part {
        Xmm acc;
        int64_t imm;
        bool fresh;
    };
    const Part parts[4] = {{lo, 0x00, fresh}, {hi, 0x11, fresh}, {mid, 0x10, fresh}, {mid, 0x01, false}};
    for (const Part& p : parts) {
        if (p.fresh) {
            a.movdqa_rr(p.acc, x);
            pclmul_m(a, p.acc, h, p.imm);
        } else {
            a.movdqa_rr(t, x);
            pclmul_m(a, t, h, p.imm);
            a.pxor(p.acc, t);
        }
    }
}

}  // namespace

// A named namespace: the ChaCha20 kernels' file has helpers of the same
// names, and the two may be compiled in one batch.
namespace gcm_vex {

// VEX.256 forms for the wide loop: d := x op y.
void vaesenc(Asm& a, Xmm d, Xmm x, Xmm y) { a.vex256_rr(1, 2, 0xDC, d, x, y); }
void vaesenclast(Asm& a, Xmm d, Xmm x, Xmm y) { a.vex256_rr(1, 2, 0xDD, d, x, y); }
void vpxor(Asm& a, Xmm d, Xmm x, Xmm y) { a.vex256_rr(1, 1, 0xEF, d, x, y); }
void vpxor_m(Asm& a, Xmm d, Xmm x, const Mem& m) { a.vex256_rm(1, 1, 0xEF, d, x, m, 0); }
void vpaddd_m(Asm& a, Xmm d, Xmm x, const Mem& m) { a.vex256_rm(1, 1, 0xFE, d, x, m, 0); }
void vpshufb(Asm& a, Xmm d, Xmm x, Xmm y) { a.vex256_rr(1, 2, 0x00, d, x, y); }
void vmovdqu_load(Asm& a, Xmm d, const Mem& m) { a.vex256_rm(2, 1, 0x6F, d, 0, m, 0); }
void vmovdqu_store(Asm& a, const Mem& m, Xmm s) { a.vex256_rm(2, 1, 0x7F, s, 0, m, 0); }
void vbroadcasti128(Asm& a, Xmm d, const Mem& m) { a.vex256_rm(1, 2, 0x5A, d, 0, m, 0); }

void vpclmul_m(Asm& a, Xmm d, Xmm x, const Mem& m, int64_t imm) {
    a.vex256_rm(1, 3, 0x44, d, x, m, 1);
    a.imm8(imm);
}

// The frame offsets of kernel_aes_gcm that its wide loop shares.
struct GcmFrame {
    int64_t pow, one, y, pairs, steps;
};

// The eight-block loop of kernel_aes_gcm with VAES and VPCLMULQDQ: two
// blocks per ymm register, so that each instruction does the work of two.
// Entered with at least eight blocks and the registers and frame of the
// kernel (the counter in xmm14, the mask in xmm15, the state at y); leaves
// with fewer than eight, the state reduced and the upper halves cleared.
// The blocks are in ymm0 to ymm3, the round key in ymm4, the product parts
// in ymm6 to ymm8, the data in ymm9, scratch ymm10 to ymm13, the counters
// (the next two) in ymm14 and the mask in both halves of ymm15. Pair p of
// the eight blocks before is multiplied by H^(8 - 2p) and H^(7 - 2p) in its
// two halves, pair 0 with the state and last; the halves of the sum are
// added and reduced in 128-bit VEX forms.
void gcm_wide(Asm& a, const GcmFrame& f) {
    const Xmm KEY = XMM4, LO = XMM6, MID = XMM7, HI = XMM8, X = XMM9, T = XMM10, CTR = XMM14, REV = XMM15;
    const Reg RK = RDI, LAST = R10, KP = RAX;
    auto pair = [&](int p) { return at(RSP, f.pairs + 32 * p); };
    auto stepv = [&](int k) { return at(RSP, f.steps + 32 * k); };
    // The powers in pairs, the mask in both halves, the counter steps
    // (0, 1), (2, 2), (4, 4), (6, 6), (8, 8) and the first two counters.
    for (int p = 0; p < 4; ++p) {
        a.movdqu_rm(XMM0, at(RSP, f.pow + 16 * (7 - 2 * p)));
        a.movdqu_mr(at(RSP, f.pairs + 32 * p), XMM0);
        a.movdqu_rm(XMM0, at(RSP, f.pow + 16 * (6 - 2 * p)));
        a.movdqu_mr(at(RSP, f.pairs + 32 * p + 16), XMM0);
    }
    const int64_t lanes[5][2] = {{0, 1}, {2, 2}, {4, 4}, {6, 6}, {8, 8}};
    for (int k = 0; k < 5; ++k) {
        a.mov_ri(RAX, lanes[k][0]);
        a.mov_mr(at(RSP, f.steps + 32 * k), RAX);
        a.mov_ri(RAX, lanes[k][1]);
        a.mov_mr(at(RSP, f.steps + 32 * k + 16), RAX);
        a.mov_ri(RAX, 0);
        a.mov_mr(at(RSP, f.steps + 32 * k + 8), RAX);
        a.mov_mr(at(RSP, f.steps + 32 * k + 24), RAX);
    }
    vbroadcasti128(a, REV, at(RSP, 0));
    a.movdqu_mr(at(RSP, 0), CTR);  // the mask's slot is free now
    vbroadcasti128(a, CTR, at(RSP, 0));
    vpaddd_m(a, CTR, CTR, stepv(0));
    Ops o{a, true};
    // Pair p of the eight blocks at [r9 - 128] into the parts.
    auto hash_pair = [&](int p, bool fresh) {
        vmovdqu_load(a, X, at(R9, 32 * p - 128));
        vpshufb(a, X, X, REV);
        if (p == 0) vpxor_m(a, X, X, at(RSP, f.y));
        struct Part {
            Xmm acc;
            int64_t imm;
        };
        const Part parts[4] = {{LO, 0x00}, {HI, 0x11}, {MID, 0x10}, {MID, 0x01}};
        for (int k = 0; k < 4; ++k) {
            if (fresh && k < 3) {
                vpclmul_m(a, parts[k].acc, X, pair(p), parts[k].imm);
            } else {
                vpclmul_m(a, T, X, pair(p), parts[k].imm);
                vpxor(a, parts[k].acc, parts[k].acc, T);
            }
        }
    };
    // The halves added, reduced, and the state stored (its upper half
    // stays zero).
    auto reduce = [&] {
        for (Xmm part : {LO, MID, HI}) {
            a.vex256_rr(1, 3, 0x39, part, 0, T);  // vextracti128 xmm10, part, 1
            a.imm8(1);
            o.pxor(part, T);
        }
        reduce_parts(o, LO, MID, HI, XMM9, XMM10, XMM11, XMM12);
        a.vex_rm(2, 1, 0, 0x7F, HI, 0, at(RSP, f.y), 0);  // vmovdqu
    };
    auto eight = [&](bool hash) {
        vpshufb(a, XMM0, CTR, REV);
        for (int i = 1; i < 4; ++i) {
            vpaddd_m(a, Xmm(i), CTR, stepv(i));
            vpshufb(a, Xmm(i), Xmm(i), REV);
        }
        vpaddd_m(a, CTR, CTR, stepv(4));
        vbroadcasti128(a, KEY, at(RK, 0));
        for (int i = 0; i < 4; ++i) vpxor(a, Xmm(i), Xmm(i), KEY);
        for (int r = 1; r <= 8; ++r) {
            vbroadcasti128(a, KEY, at(RK, 16 * r));
            for (int i = 0; i < 4; ++i) vaesenc(a, Xmm(i), Xmm(i), KEY);
            if (hash && r <= 4) hash_pair(4 - r, r == 1);
            if (hash && r == 5) reduce();
        }
        int64_t round = a.new_label();
        a.lea(KP, at(RK, 16 * 9));
        a.bind(round);
        vbroadcasti128(a, KEY, at(KP, 0));
        for (int i = 0; i < 4; ++i) vaesenc(a, Xmm(i), Xmm(i), KEY);
        a.alu_ri(Alu::add, KP, 16);
        a.alu_rr(Alu::cmp, KP, LAST);
        a.jcc(CC_NE, round);
        vbroadcasti128(a, KEY, at(LAST, 0));
        for (int i = 0; i < 4; ++i) vaesenclast(a, Xmm(i), Xmm(i), KEY);
        for (int i = 0; i < 4; ++i) {
            vpxor_m(a, Xmm(i), Xmm(i), at(RCX, 32 * i));
            vmovdqu_store(a, at(R9, 32 * i), Xmm(i));
        }
        a.alu_ri(Alu::add, RCX, 128);
        a.alu_ri(Alu::add, R9, 128);
        a.alu_ri(Alu::sub, R8, 8);
    };
    int64_t loop = a.new_label(), drain = a.new_label();
    eight(false);
    a.bind(loop);
    a.alu_ri(Alu::cmp, R8, 8);
    a.jcc(CC_B, drain);
    eight(true);
    a.jmp(loop);
    a.bind(drain);
    for (int p = 3; p >= 0; --p) hash_pair(p, p == 3);
    reduce();
    a.vzeroupper();
}

}  // namespace gcm_vex

// AES-GCM's counter mode and GHASH in one pass: count (r8) blocks at rcx
// encrypted into r9 under the key record at rdi (rounds at 0, 10 or more;
// round keys as bytes at 984; H at 1224), the counter block at rsi
// advanced by count (the word after it not 0 lets the eights go to
// gcm_wide), and the ciphertext folded into the GHASH state at rdx
// (16 bytes in GCM's order). Eight blocks are encrypted at a time while
// the eight written before them are multiplied by H^8 ... H, one round of
// AES beside each block's four products, so that the AES and the
// carry-less units work side by side; the sum is reduced once per eight.
// The first eight only encrypt and the last eight are hashed after the
// loop; fewer than eight left go one at a time. Registers: the blocks in
// xmm0 to xmm7, the round key in xmm8, the product parts in xmm9 to
// xmm11, scratch xmm12, the data block xmm13, the counter (byte-reversed,
// so that paddd steps its word) xmm14 and the byte-reversal mask xmm15;
// xmm8 to xmm13 are saved. The frame is 16-byte aligned, for the powers of
// H, the step and the state as memory operands, with rsp kept in r11.
void kernel_aes_gcm(Asm& a) {
    const Xmm KEY = XMM8, LO = XMM9, MID = XMM10, HI = XMM11, TMP = XMM12, X = XMM13, CTR = XMM14, REV = XMM15;
    const int64_t POW = 16, ONE = POW + 128, Y = ONE + 16, SAVE = Y + 32, PAIRS = SAVE + 96, STEPS = PAIRS + 128,
                  FRAME = STEPS + 160 + 16;
    const Reg RK = RDI, LAST = R10, KP = RAX;
    auto power = [&](int k) { return at(RSP, POW + 16 * (k - 1)); };
    auto paddd_m = [&](Xmm d, const Mem& m) { a.sse_rm(0x66, 0, 0xFE, d, m); };
    auto pxor_m = [&](Xmm d, const Mem& m) { a.sse_rm(0x66, 0, 0xEF, d, m); };
    int64_t done = a.new_label();
    a.test_rr(R8, R8);
    a.jcc(CC_E, done);
    a.mov_rr(R11, RSP);
    a.alu_ri(Alu::sub, RSP, FRAME);
    a.alu_ri(Alu::and_, RSP, -16);
    for (int k = 0; k < 6; ++k) a.movdqu_mr(at(RSP, SAVE + 16 * k), Xmm(XMM8 + k));
    reverse_mask(a, REV);
    a.mov_ri(R10, 1);
    a.mov_mr(at(RSP, ONE), R10);
    a.mov_ri(R10, 0);
    a.mov_mr(at(RSP, ONE + 8), R10);
    // The powers of H, through the one-block product's registers.
    a.movdqu_rm(XMM1, at(RDI, 1224));
    a.pshufb(XMM1, REV);
    a.movdqu_mr(power(1), XMM1);
    for (int k = 2; k <= 8; ++k) {
        a.movdqu_rm(XMM1, power(k - 1));
        clmul_acc(a, XMM1, power(1), true);
        clmul_reduce(a);
        a.movdqu_mr(power(k), XMM6);
    }
    a.movdqu_rm(XMM6, at(RDX, 0));
    a.pshufb(XMM6, REV);
    a.movdqu_mr(at(RSP, Y), XMM6);
    a.mov_mr(at(RSP, Y + 16), R10);  // r10 is 0 from the step
    a.mov_mr(at(RSP, Y + 24), R10);
    a.movdqu_rm(CTR, at(RSI, 0));
    a.pshufb(CTR, REV);
    // Round keys from rdi on; r10 the last one.
    a.mov_rm(LAST, at(RDI, 0));
    a.shift_ri(Shift::shl, LAST, 4);
    a.alu_ri(Alu::add, RK, 984);
    a.alu_rr(Alu::add, LAST, RK);
    // Y := the reduced sum of the parts.
    auto reduce = [&] {
        a.movdqa_rr(XMM3, LO);
        a.movdqa_rr(XMM4, MID);
        a.movdqa_rr(XMM6, HI);
        clmul_reduce(a);
        a.movdqu_mr(at(RSP, Y), XMM6);
    };
    // Block j of the eight at [r9 - 128] into the parts, times H^(8 - j);
    // block 0 carries the state and goes last.
    auto hash_block = [&](int j, bool fresh) {
        a.movdqu_rm(X, at(R9, 16 * j - 128));
        a.pshufb(X, REV);
        if (j == 0) pxor_m(X, at(RSP, Y));
        clmul_parts(a, X, power(8 - j), LO, MID, HI, TMP, fresh);
    };
    // Eight blocks of counter mode; with hash, the eight before them are
    // folded in rounds 1 to 8.
    auto eight = [&](bool hash) {
        for (int i = 0; i < 8; ++i) {
            a.movdqa_rr(Xmm(i), CTR);
            a.pshufb(Xmm(i), REV);
            paddd_m(CTR, at(RSP, ONE));
        }
        a.movdqu_rm(KEY, at(RK, 0));
        for (int i = 0; i < 8; ++i) a.pxor(Xmm(i), KEY);
        for (int r = 1; r <= 8; ++r) {
            a.movdqu_rm(KEY, at(RK, 16 * r));
            for (int i = 0; i < 8; ++i) a.aesenc(Xmm(i), KEY);
            if (hash) hash_block(8 - r, r == 1);
        }
        int64_t round = a.new_label();
        a.lea(KP, at(RK, 16 * 9));
        a.bind(round);
        a.movdqu_rm(KEY, at(KP, 0));
        for (int i = 0; i < 8; ++i) a.aesenc(Xmm(i), KEY);
        a.alu_ri(Alu::add, KP, 16);
        a.alu_rr(Alu::cmp, KP, LAST);
        a.jcc(CC_NE, round);
        a.movdqu_rm(KEY, at(LAST, 0));
        for (int i = 0; i < 8; ++i) a.aesenclast(Xmm(i), KEY);
        for (int i = 0; i < 8; ++i) {
            a.movdqu_rm(X, at(RCX, 16 * i));
            a.pxor(Xmm(i), X);
            a.movdqu_mr(at(R9, 16 * i), Xmm(i));
        }
        if (hash) reduce();
        a.alu_ri(Alu::add, RCX, 128);
        a.alu_ri(Alu::add, R9, 128);
        a.alu_ri(Alu::sub, R8, 8);
    };
    int64_t loop = a.new_label(), drain = a.new_label(), ones = a.new_label(), out = a.new_label(), narrow = a.new_label();
    a.alu_ri(Alu::cmp, R8, 8);
    a.jcc(CC_B, ones);
    a.mov_rm(RAX, at(RSI, 16));
    a.test_rr(RAX, RAX);
    a.jcc(CC_E, narrow);
    gcm_vex::gcm_wide(a, {POW, ONE, Y, PAIRS, STEPS});
    a.jmp(ones);
    a.bind(narrow);
    eight(false);
    a.bind(loop);
    a.alu_ri(Alu::cmp, R8, 8);
    a.jcc(CC_B, drain);
    eight(true);
    a.jmp(loop);
    a.bind(drain);
    for (int j = 7; j >= 0; --j) hash_block(j, j == 7);
    reduce();
    // One block at a time: encrypt, then fold.
    a.bind(ones);
    a.test_rr(R8, R8);
    a.jcc(CC_E, out);
    int64_t round = a.new_label();
    a.movdqa_rr(XMM0, CTR);
    a.pshufb(XMM0, REV);
    paddd_m(CTR, at(RSP, ONE));
    a.movdqu_rm(KEY, at(RK, 0));
    a.pxor(XMM0, KEY);
    a.lea(KP, at(RK, 16));
    a.bind(round);
    a.movdqu_rm(KEY, at(KP, 0));
    a.aesenc(XMM0, KEY);
    a.alu_ri(Alu::add, KP, 16);
    a.alu_rr(Alu::cmp, KP, LAST);
    a.jcc(CC_NE, round);
    a.movdqu_rm(KEY, at(LAST, 0));
    a.aesenclast(XMM0, KEY);
    a.movdqu_rm(X, at(RCX, 0));
    a.pxor(XMM0, X);
    a.movdqu_mr(at(R9, 0), XMM0);
    a.pshufb(XMM0, REV);
    pxor_m(XMM0, at(RSP, Y));
    clmul_parts(a, XMM0, power(1), LO, MID, HI, TMP, true);
    reduce();
    a.alu_ri(Alu::add, RCX, 16);
    a.alu_ri(Alu::add, R9, 16);
    a.alu_ri(Alu::sub, R8, 1);
    a.jmp(ones);
    a.bind(out);
    a.pshufb(CTR, REV);
    a.movdqu_mr(at(RSI, 0), CTR);
    a.movdqu_rm(XMM6, at(RSP, Y));
    a.pshufb(XMM6, REV);
    a.movdqu_mr(at(RDX, 0), XMM6);
    for (int k = 0; k < 6; ++k) a.movdqu_rm(Xmm(XMM8 + k), at(RSP, SAVE + 16 * k));
    a.mov_rr(RSP, R11);
    a.bind(done);
    a.ret();
}

}  // namespace zyl::x64

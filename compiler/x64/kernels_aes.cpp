// The AES-GCM kernels: a feature test, block encryption with AES-NI and
// GHASH with carry-less multiplication. Legacy SSE encodings only, so no
// vzeroupper.
#include "x64/kernels.hpp"

namespace zyl::x64 {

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

void paddd(Asm& a, Xmm d, Xmm s) { a.sse_rr(0x66, 0, 0xFE, d, s); }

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
            paddd(a, CTR, ONE);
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

// The 256-bit product in lo, mid, hi shifted left by one bit and reduced
// modulo the GCM polynomial into xmm6, as the one-block kernel does;
// xmm0, xmm2, xmm5 and xmm7 are scratch.
void clmul_reduce(Asm& a) {
    auto copy = [&](Xmm d, Xmm s) { a.movdqa_rr(d, s); };
    copy(XMM5, XMM4);
    a.sse_shift_ri(SseShift::psrldq, XMM4, 8);
    a.sse_shift_ri(SseShift::pslldq, XMM5, 8);
    a.pxor(XMM3, XMM5);
    a.pxor(XMM6, XMM4);
    copy(XMM7, XMM3);
    copy(XMM0, XMM6);
    a.sse_shift_ri(SseShift::pslld, XMM3, 1);
    a.sse_shift_ri(SseShift::pslld, XMM6, 1);
    a.sse_shift_ri(SseShift::psrld, XMM7, 31);
    a.sse_shift_ri(SseShift::psrld, XMM0, 31);
    copy(XMM2, XMM7);
    a.sse_shift_ri(SseShift::pslldq, XMM0, 4);
    a.sse_shift_ri(SseShift::pslldq, XMM7, 4);
    a.sse_shift_ri(SseShift::psrldq, XMM2, 12);
    a.por(XMM3, XMM7);
    a.por(XMM6, XMM0);
    a.por(XMM6, XMM2);
    copy(XMM7, XMM3);
    copy(XMM0, XMM3);
    copy(XMM2, XMM3);
    a.sse_shift_ri(SseShift::pslld, XMM7, 31);
    a.sse_shift_ri(SseShift::pslld, XMM0, 30);
    a.sse_shift_ri(SseShift::pslld, XMM2, 25);
    a.pxor(XMM7, XMM0);
    a.pxor(XMM7, XMM2);
    copy(XMM0, XMM7);
    a.sse_shift_ri(SseShift::pslldq, XMM7, 12);
    a.sse_shift_ri(SseShift::psrldq, XMM0, 4);
    a.pxor(XMM3, XMM7);
    copy(XMM2, XMM3);
    copy(XMM4, XMM3);
    copy(XMM5, XMM3);
    a.sse_shift_ri(SseShift::psrld, XMM2, 1);
    a.sse_shift_ri(SseShift::psrld, XMM4, 2);
    a.sse_shift_ri(SseShift::psrld, XMM5, 7);
    a.pxor(XMM2, XMM4);
    a.pxor(XMM2, XMM5);
    a.pxor(XMM2, XMM0);
    a.pxor(XMM3, XMM2);
    a.pxor(XMM6, XMM3);
}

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

}  // namespace zyl::x64

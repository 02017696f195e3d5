// The ChaCha20 kernel: one block at a time with the state's four rows in
// xmm0 to xmm3, the diagonal rounds reached by rotating the rows' lanes.
// SSE2 only, which every x86-64 processor has, so there is no feature test.
#include "x64/kernels.hpp"

namespace zyl::x64 {

namespace {

void paddd(Asm& a, Xmm d, Xmm s) { a.sse_rr(0x66, 0, 0xFE, d, s); }

void pshufd(Asm& a, Xmm d, Xmm s, int64_t imm) {
    a.sse_rr(0x66, 0, 0x70, d, s);
    a.imm8(imm);
}

// x rotated left by n in each 32-bit lane, through the scratch t.
void rotl(Asm& a, Xmm x, int n, Xmm t) {
    a.movdqa_rr(t, x);
    a.sse_shift_ri("pslld", x, n);
    a.sse_shift_ri("psrld", t, 32 - n);
    a.por(x, t);
}

// The four quarter rounds of the rows a, b, c, d at once.
void quarter(Asm& a, Xmm ra, Xmm rb, Xmm rc, Xmm rd, Xmm t) {
    paddd(a, ra, rb);
    a.pxor(rd, ra);
    rotl(a, rd, 16, t);
    paddd(a, rc, rd);
    a.pxor(rb, rc);
    rotl(a, rb, 12, t);
    paddd(a, ra, rb);
    a.pxor(rd, ra);
    rotl(a, rd, 8, t);
    paddd(a, rc, rd);
    a.pxor(rb, rc);
    rotl(a, rb, 7, t);
}

}  // namespace

// count (rcx) 64-byte blocks at rsi XORed with the key stream of the state
// at rdi (16 little-endian 32-bit words) into rdx; the block counter, word
// 12, advances by one per block and is written back. xmm4 to xmm7 hold the
// input rows, xmm14 is scratch and xmm15 the counter step; the internal
// convention allocates neither of the last two.
void kernel_chacha_blocks(Asm& a) {
    const Xmm A = XMM0, B = XMM1, C = XMM2, D = XMM3, T = XMM14, ONE = XMM15;
    const Xmm IN[4] = {XMM4, XMM5, XMM6, XMM7};
    int64_t block = a.new_label(), round = a.new_label(), done = a.new_label();
    a.test_rr(RCX, RCX);
    a.jcc(CC_E, done);
    for (int r = 0; r < 4; ++r) a.movdqu_rm(IN[r], at(RDI, 16 * r));
    a.alu_ri("sub", RSP, 16);
    a.mov_ri(R10, 1);
    a.mov_mr(at(RSP, 0), R10);
    a.mov_ri(R10, 0);
    a.mov_mr(at(RSP, 8), R10);
    a.movdqu_rm(ONE, at(RSP, 0));
    a.alu_ri("add", RSP, 16);
    a.bind(block);
    a.movdqa_rr(A, IN[0]);
    a.movdqa_rr(B, IN[1]);
    a.movdqa_rr(C, IN[2]);
    a.movdqa_rr(D, IN[3]);
    a.mov_ri(R10, 10);
    a.bind(round);
    quarter(a, A, B, C, D, T);
    pshufd(a, B, B, 0x39);
    pshufd(a, C, C, 0x4E);
    pshufd(a, D, D, 0x93);
    quarter(a, A, B, C, D, T);
    pshufd(a, B, B, 0x93);
    pshufd(a, C, C, 0x4E);
    pshufd(a, D, D, 0x39);
    a.alu_ri("sub", R10, 1);
    a.jcc(CC_NE, round);
    const Xmm ROW[4] = {A, B, C, D};
    for (int r = 0; r < 4; ++r) {
        paddd(a, ROW[r], IN[r]);
        a.movdqu_rm(T, at(RSI, 16 * r));
        a.pxor(ROW[r], T);
        a.movdqu_mr(at(RDX, 16 * r), ROW[r]);
    }
    paddd(a, IN[3], ONE);
    a.alu_ri("add", RSI, 64);
    a.alu_ri("add", RDX, 64);
    a.alu_ri("sub", RCX, 1);
    a.jcc(CC_NE, block);
    a.movdqu_mr(at(RDI, 48), IN[3]);
    a.bind(done);
    a.ret();
}

}  // namespace zyl::x64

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
    a.alu_ri("and", RCX, FEATURES);
    a.alu_ri("cmp", RCX, FEATURES);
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
    a.alu_ri("sub", R11, 1);
    a.bind(round);
    a.movdqu_rm(XMM1, at(R10, 0));
    a.aesenc(XMM0, XMM1);
    a.alu_ri("add", R10, 16);
    a.alu_ri("sub", R11, 1);
    a.jcc(CC_NE, round);
    a.movdqu_rm(XMM1, at(R10, 0));
    a.aesenclast(XMM0, XMM1);
    a.movdqu_mr(at(R8, 0), XMM0);
    a.alu_ri("add", RDX, 16);
    a.alu_ri("add", R8, 16);
    a.alu_ri("sub", RCX, 1);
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
    a.alu_ri("sub", RSP, 16);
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
    a.sse_shift_ri("psrldq", XMM4, 8);
    a.sse_shift_ri("pslldq", XMM5, 8);
    a.pxor(XMM3, XMM5);
    a.pxor(XMM6, XMM4);
    // Shifted left by one bit, for the reflected operands.
    copy(a, XMM7, XMM3);
    copy(a, XMM0, XMM6);
    a.sse_shift_ri("pslld", XMM3, 1);
    a.sse_shift_ri("pslld", XMM6, 1);
    a.sse_shift_ri("psrld", XMM7, 31);
    a.sse_shift_ri("psrld", XMM0, 31);
    copy(a, XMM2, XMM7);
    a.sse_shift_ri("pslldq", XMM0, 4);
    a.sse_shift_ri("pslldq", XMM7, 4);
    a.sse_shift_ri("psrldq", XMM2, 12);
    a.por(XMM3, XMM7);
    a.por(XMM6, XMM0);
    a.por(XMM6, XMM2);
    // The reduction, in two phases.
    copy(a, XMM7, XMM3);
    copy(a, XMM0, XMM3);
    copy(a, XMM2, XMM3);
    a.sse_shift_ri("pslld", XMM7, 31);
    a.sse_shift_ri("pslld", XMM0, 30);
    a.sse_shift_ri("pslld", XMM2, 25);
    a.pxor(XMM7, XMM0);
    a.pxor(XMM7, XMM2);
    copy(a, XMM0, XMM7);
    a.sse_shift_ri("pslldq", XMM7, 12);
    a.sse_shift_ri("psrldq", XMM0, 4);
    a.pxor(XMM3, XMM7);
    copy(a, XMM2, XMM3);
    copy(a, XMM4, XMM3);
    copy(a, XMM5, XMM3);
    a.sse_shift_ri("psrld", XMM2, 1);
    a.sse_shift_ri("psrld", XMM4, 2);
    a.sse_shift_ri("psrld", XMM5, 7);
    a.pxor(XMM2, XMM4);
    a.pxor(XMM2, XMM5);
    a.pxor(XMM2, XMM0);
    a.pxor(XMM3, XMM2);
    a.pxor(XMM6, XMM3);
    a.alu_ri("add", RDX, 16);
    a.alu_ri("sub", RCX, 1);
    a.jcc(CC_NE, block);
    a.movdqu_rm(XMM7, at(RSP, 0));
    a.pshufb(XMM6, XMM7);
    a.movdqu_mr(at(RSI, 0), XMM6);
    a.alu_ri("add", RSP, 16);
    a.bind(done);
    a.ret();
}

}  // namespace zyl::x64

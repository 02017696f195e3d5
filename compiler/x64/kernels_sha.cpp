// The SHA-256 kernels: a feature test and the compression of whole blocks
// with the SHA extensions. Legacy SSE encodings in xmm0 to xmm7 only (xmm0
// is the round instruction's implicit operand), so no vzeroupper.
#include "x64/kernels.hpp"

namespace zyl::x64 {

namespace {

void sha256rnds2(Asm& a, Xmm d, Xmm s) { a.sse_rr(0, 1, 0xCB, d, s); }
void sha256msg1(Asm& a, Xmm d, Xmm s) { a.sse_rr(0, 1, 0xCC, d, s); }
void sha256msg2(Asm& a, Xmm d, Xmm s) { a.sse_rr(0, 1, 0xCD, d, s); }
void paddd_kernels_sha(Asm& a, Xmm d, Xmm s) { a.sse_rr(0x66, 0, 0xFE, d, s); }

void pshufd_kernels_sha(Asm& a, Xmm d, Xmm s, int64_t imm) {
    a.sse_rr(0x66, 0, 0x70, d, s);
    a.imm8(imm);
}

void palignr(Asm& a, Xmm d, Xmm s, int64_t imm) {
    a.sse_rr(0x66, 2, 0x0F, d, s);
    a.imm8(imm);
}

void pblendw(Asm& a, Xmm d, Xmm s, int64_t imm) {
    a.sse_rr(0x66, 2, 0x0E, d, s);
    a.imm8(imm);
}

}  // namespace

// rax = 1 when cpuid reports the SHA extensions (leaf 7, ebx bit 29),
// SSSE3 and SSE4.1 (leaf 1, ecx bits 9 and 19).
void kernel_sha_ok(Asm& a) {
    int64_t no = a.new_label();
    a.push(RBX);
    a.mov_ri(RAX, 0);
    a.cpuid();
    a.mov_rr(R11, RAX);
    a.mov_ri(RAX, 1);
    a.cpuid();
    a.mov_rr(R10, RCX);
    a.alu_ri("cmp", R11, 7);
    a.jcc(CC_B, no);
    a.mov_ri(RAX, 7);
    a.mov_ri(RCX, 0);
    a.cpuid();
    a.alu_ri("and", RBX, 1 << 29);
    a.alu_ri("cmp", RBX, 1 << 29);
    a.jcc(CC_NE, no);
    a.alu_ri("and", R10, 0x80200);
    a.alu_ri("cmp", R10, 0x80200);
    a.setcc(CC_E, RAX);
    a.movzx_rr8(RAX, RAX);
    a.pop(RBX);
    a.ret();
    a.bind(no);
    a.mov_ri(RAX, 0);
    a.pop(RBX);
    a.ret();
}

// The eight state words at rdi (32-bit, a to h) updated by count (rdx)
// 64-byte blocks at rsi; rcx holds the 64 round constants as 32-bit words.
// The state travels as ABEF in xmm1 and CDGH in xmm2; the four message
// quarters live in xmm3 to xmm6, and the stack holds the byte-swap mask and
// the state before each block. Memory is read with movdqu only, since
// nothing here is known to be 16-byte aligned.
void kernel_sha_blocks(Asm& a) {
    const Xmm MSG = XMM0, S0 = XMM1, S1 = XMM2, TMP = XMM7;
    const Xmm T[4] = {XMM3, XMM4, XMM5, XMM6};
    int64_t block = a.new_label(), done = a.new_label();
    a.test_rr(RDX, RDX);
    a.jcc(CC_E, done);
    a.alu_ri("sub", RSP, 48);
    a.mov_ri(R10, 0x0405060700010203);
    a.mov_mr(at(RSP, 0), R10);
    a.mov_ri(R10, 0x0c0d0e0f08090a0b);
    a.mov_mr(at(RSP, 8), R10);
    // DCBA and HGFE to ABEF and CDGH.
    a.movdqu_rm(S0, at(RDI, 0));
    a.movdqu_rm(S1, at(RDI, 16));
    pshufd_kernels_sha(a, S0, S0, 0xB1);
    pshufd_kernels_sha(a, S1, S1, 0x1B);
    a.movdqa_rr(TMP, S0);
    palignr(a, S0, S1, 8);
    pblendw(a, S1, TMP, 0xF0);
    a.bind(block);
    a.movdqu_mr(at(RSP, 16), S0);
    a.movdqu_mr(at(RSP, 32), S1);
    for (int g = 0; g < 16; ++g) {
        Xmm cur = T[g % 4];
        if (g < 4) {
            a.movdqu_rm(cur, at(RSI, g * 16));
            a.movdqu_rm(TMP, at(RSP, 0));
            a.pshufb(cur, TMP);
        }
        a.movdqu_rm(MSG, at(RCX, g * 16));
        paddd_kernels_sha(a, MSG, cur);
        sha256rnds2(a, S1, S0);
        if (g >= 3 && g <= 14) {
            Xmm nxt = T[(g + 1) % 4];
            a.movdqa_rr(TMP, cur);
            palignr(a, TMP, T[(g + 3) % 4], 4);
            paddd_kernels_sha(a, nxt, TMP);
            sha256msg2(a, nxt, cur);
        }
        pshufd_kernels_sha(a, MSG, MSG, 0x0E);
        sha256rnds2(a, S0, S1);
        if (g >= 1 && g <= 12) sha256msg1(a, T[(g + 3) % 4], cur);
    }
    a.movdqu_rm(TMP, at(RSP, 16));
    paddd_kernels_sha(a, S0, TMP);
    a.movdqu_rm(TMP, at(RSP, 32));
    paddd_kernels_sha(a, S1, TMP);
    a.alu_ri("add", RSI, 64);
    a.alu_ri("sub", RDX, 1);
    a.jcc(CC_NE, block);
    // Back to DCBA and HGFE.
    pshufd_kernels_sha(a, S0, S0, 0x1B);
    pshufd_kernels_sha(a, S1, S1, 0xB1);
    a.movdqa_rr(TMP, S0);
    pblendw(a, S0, S1, 0xF0);
    palignr(a, S1, TMP, 8);
    a.movdqu_mr(at(RDI, 0), S0);
    a.movdqu_mr(at(RDI, 16), S1);
    a.alu_ri("add", RSP, 48);
    a.bind(done);
    a.ret();
}

}  // namespace zyl::x64

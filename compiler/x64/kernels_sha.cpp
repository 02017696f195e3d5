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

// r rotated right by n (REX.W C1 /1 ib).
void ror(Asm& a, Reg r, int64_t n) {
    a.rex(1, 0, 0, r, false);
    a.byte(0xC1);
    a.modrm_reg(1, r);
    a.byte(n);
}

// The bytes of r reversed (REX.W 0F C8+r).
void bswap(Asm& a, Reg r) {
    a.rex(1, 0, 0, r, false);
    a.byte(0x0F);
    a.byte(0xC8 + (r & 7));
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
    a.alu_ri(Alu::cmp, R11, 7);
    a.jcc(CC_B, no);
    a.mov_ri(RAX, 7);
    a.mov_ri(RCX, 0);
    a.cpuid();
    a.alu_ri(Alu::and_, RBX, 1 << 29);
    a.alu_ri(Alu::cmp, RBX, 1 << 29);
    a.jcc(CC_NE, no);
    a.alu_ri(Alu::and_, R10, 0x80200);
    a.alu_ri(Alu::cmp, R10, 0x80200);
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
    a.alu_ri(Alu::sub, RSP, 48);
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
    a.alu_ri(Alu::add, RSI, 64);
    a.alu_ri(Alu::sub, RDX, 1);
    a.jcc(CC_NE, block);
    // Back to DCBA and HGFE.
    pshufd_kernels_sha(a, S0, S0, 0x1B);
    pshufd_kernels_sha(a, S1, S1, 0xB1);
    a.movdqa_rr(TMP, S0);
    pblendw(a, S0, S1, 0xF0);
    palignr(a, S1, TMP, 8);
    a.movdqu_mr(at(RDI, 0), S0);
    a.movdqu_mr(at(RDI, 16), S1);
    a.alu_ri(Alu::add, RSP, 48);
    a.bind(done);
    a.ret();
}

namespace {

// d = s rotated right by n, s untouched (BMI2 rorx).
void rorx(Asm& a, Reg d, Reg s, int64_t n) {
    a.vex_rr(3, 3, 1, 0xF0, d, 0, s);
    a.imm8(n);
}

void rorx_m(Asm& a, Reg d, const Mem& m, int64_t n) {
    a.vex_rm(3, 3, 1, 0xF0, d, 0, m, 0);
    a.imm8(n);
}

// 80 unrolled rounds over the block at rsi into the state registers; with
// bmi the rotations are rorx, which leaves its source alone and so saves
// the copies.
void sha512_rounds(Asm& a, const Reg* ST, bool bmi) {
    const Reg T1 = R13, T2 = R14, T3 = R15;
    auto w = [](int t) { return at(RSP, 8 * t); };
    for (int t = 0; t < 80; ++t) {
        // Letter j sits in ST[(j - t) mod 8] in round t.
        auto R = [&](int j) { return ST[((j - t) % 8 + 8) % 8]; };
        Reg ra = R(0), rb = R(1), rc = R(2), rd = R(3), re = R(4), rf = R(5), rg = R(6), rh = R(7);
        if (t < 16) {
            a.mov_rm(T1, at(RSI, 8 * t));
            bswap(a, T1);
            a.mov_mr(w(t), T1);
        } else if (bmi) {
            // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16].
            rorx_m(a, T1, w(t - 15), 1);
            rorx_m(a, T2, w(t - 15), 8);
            a.alu_rr(Alu::xor_, T1, T2);
            a.mov_rm(T3, w(t - 15));
            a.shift_ri(Shift::shr, T3, 7);
            a.alu_rr(Alu::xor_, T1, T3);
            a.alu_rm(Alu::add, T1, w(t - 16));
            a.alu_rm(Alu::add, T1, w(t - 7));
            rorx_m(a, T2, w(t - 2), 19);
            rorx_m(a, T3, w(t - 2), 61);
            a.alu_rr(Alu::xor_, T2, T3);
            a.mov_rm(T3, w(t - 2));
            a.shift_ri(Shift::shr, T3, 6);
            a.alu_rr(Alu::xor_, T2, T3);
            a.alu_rr(Alu::add, T1, T2);
            a.mov_mr(w(t), T1);
        } else {
            a.mov_rm(T1, w(t - 15));
            a.mov_rr(T2, T1);
            ror(a, T1, 1);
            a.mov_rr(T3, T2);
            ror(a, T2, 8);
            a.alu_rr(Alu::xor_, T1, T2);
            a.shift_ri(Shift::shr, T3, 7);
            a.alu_rr(Alu::xor_, T1, T3);
            a.alu_rm(Alu::add, T1, w(t - 16));
            a.alu_rm(Alu::add, T1, w(t - 7));
            a.mov_rm(T2, w(t - 2));
            a.mov_rr(T3, T2);
            ror(a, T2, 19);
            ror(a, T3, 61);
            a.alu_rr(Alu::xor_, T2, T3);
            a.mov_rm(T3, w(t - 2));
            a.shift_ri(Shift::shr, T3, 6);
            a.alu_rr(Alu::xor_, T2, T3);
            a.alu_rr(Alu::add, T1, T2);
            a.mov_mr(w(t), T1);
        }
        // h += S1(e) + ch(e, f, g) + K[t] + W[t]; d += h.
        a.alu_rm(Alu::add, rh, w(t));
        a.alu_rm(Alu::add, rh, at(RDI, 64 + 8 * t));
        if (bmi) {
            rorx(a, T1, re, 14);
            rorx(a, T2, re, 18);
            a.alu_rr(Alu::xor_, T1, T2);
            rorx(a, T2, re, 41);
        } else {
            a.mov_rr(T1, re);
            ror(a, T1, 14);
            a.mov_rr(T2, re);
            ror(a, T2, 18);
            a.alu_rr(Alu::xor_, T1, T2);
            ror(a, T2, 23);
        }
        a.alu_rr(Alu::xor_, T1, T2);
        a.mov_rr(T3, rf);
        a.alu_rr(Alu::xor_, T3, rg);
        a.alu_rr(Alu::and_, T3, re);
        a.alu_rr(Alu::xor_, T3, rg);
        a.alu_rr(Alu::add, rh, T1);
        a.alu_rr(Alu::add, rh, T3);
        a.alu_rr(Alu::add, rd, rh);
        // h += S0(a) + maj(a, b, c): h becomes the next a.
        if (bmi) {
            rorx(a, T1, ra, 28);
            rorx(a, T2, ra, 34);
            a.alu_rr(Alu::xor_, T1, T2);
            rorx(a, T2, ra, 39);
        } else {
            a.mov_rr(T1, ra);
            ror(a, T1, 28);
            a.mov_rr(T2, ra);
            ror(a, T2, 34);
            a.alu_rr(Alu::xor_, T1, T2);
            ror(a, T2, 5);
        }
        a.alu_rr(Alu::xor_, T1, T2);
        a.mov_rr(T2, ra);
        a.alu_rr(Alu::or_, T2, rb);
        a.alu_rr(Alu::and_, T2, rc);
        a.mov_rr(T3, ra);
        a.alu_rr(Alu::and_, T3, rb);
        a.alu_rr(Alu::or_, T2, T3);
        a.alu_rr(Alu::add, rh, T1);
        a.alu_rr(Alu::add, rh, T2);
    }
}

}  // namespace

// rax = 1 when cpuid leaf 7 reports BMI2 (ebx bit 8).
void kernel_bmi2_ok(Asm& a) {
    int64_t no = a.new_label();
    feature_leaf7(a, no);
    a.mov_ri(RAX, 7);
    a.mov_ri(RCX, 0);
    a.cpuid();
    a.alu_ri(Alu::and_, RBX, 256);
    a.alu_ri(Alu::cmp, RBX, 256);
    a.setcc(CC_E, RAX);
    a.movzx_rr8(RAX, RAX);
    a.pop(RBX);
    a.ret();
    a.bind(no);
    a.mov_ri(RAX, 0);
    a.pop(RBX);
    a.ret();
}

// The eight 64-bit state words at rdi (a to h) updated by count (rdx)
// 128-byte blocks at rsi; the 80 round constants follow the state; rcx not
// 0 asks for the rounds with BMI2's rorx. Otherwise plain x86-64 integer
// instructions, so every processor runs it. The state lives in eight
// registers whose roles rotate through the unrolled rounds, the schedule
// of a block in 640 bytes of stack; r13 to r15 are scratch.
void kernel_sha512_blocks(Asm& a) {
    const Reg SAVED[6] = {RBX, RBP, R12, R13, R14, R15};
    const Reg ST[8] = {RAX, RBX, RBP, R8, R9, R10, R11, R12};
    int64_t done = a.new_label(), fin = a.new_label();
    a.test_rr(RDX, RDX);
    a.jcc(CC_E, done);
    for (Reg r : SAVED) a.push(r);
    a.alu_ri(Alu::sub, RSP, 640);
    for (int i = 0; i < 8; ++i) a.mov_rm(ST[i], at(RDI, 8 * i));
    int64_t plain = a.new_label();
    a.test_rr(RCX, RCX);
    a.jcc(CC_E, plain);
    for (bool bmi : {true, false}) {
        if (!bmi) a.bind(plain);
        int64_t block = a.new_label();
        a.bind(block);
        sha512_rounds(a, ST, bmi);
        // 80 rounds are ten turns of the roles, so a is back in ST[0].
        for (int i = 0; i < 8; ++i) {
            a.alu_rm(Alu::add, ST[i], at(RDI, 8 * i));
            a.mov_mr(at(RDI, 8 * i), ST[i]);
        }
        a.alu_ri(Alu::add, RSI, 128);
        a.alu_ri(Alu::sub, RDX, 1);
        a.jcc(CC_NE, block);
        if (bmi) a.jmp(fin);
    }
    a.bind(fin);
    a.alu_ri(Alu::add, RSP, 640);
    for (int i = 5; i >= 0; --i) a.pop(SAVED[i]);
    a.bind(done);
    a.ret();
}

}  // namespace zyl::x64

// The SHA kernels: a feature test and the compression of whole blocks of
// SHA-256 and SHA-1 with the SHA extensions. Legacy SSE encodings in xmm0
// to xmm7 only (xmm0 is the round instruction's implicit operand), so no
// vzeroupper.
#include <functional>
#include <vector>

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

// The start of a kernel over count (rdx) blocks: straight to done when there
// are none, else 48 bytes of stack whose first 16 hold the pshufb mask of
// the two words lo and hi.
void blocks_enter(Asm& a, int64_t done, int64_t lo, int64_t hi) {
    a.test_rr(RDX, RDX);
    a.jcc(CC_E, done);
    a.alu_ri(Alu::sub, RSP, 48);
    a.mov_ri(R10, lo);
    a.mov_mr(at(RSP, 0), R10);
    a.mov_ri(R10, hi);
    a.mov_mr(at(RSP, 8), R10);
}

// On to the next 64-byte block while count (rdx) lasts.
void blocks_next(Asm& a, int64_t block) {
    a.alu_ri(Alu::add, RSI, 64);
    a.alu_ri(Alu::sub, RDX, 1);
    a.jcc(CC_NE, block);
}

// The end of a kernel that blocks_enter began.
void blocks_leave(Asm& a, int64_t done) {
    a.alu_ri(Alu::add, RSP, 48);
    a.bind(done);
    a.ret();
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
    blocks_enter(a, done, 0x0405060700010203, 0x0c0d0e0f08090a0b);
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
    blocks_next(a, block);
    // Back to DCBA and HGFE.
    pshufd_kernels_sha(a, S0, S0, 0x1B);
    pshufd_kernels_sha(a, S1, S1, 0xB1);
    a.movdqa_rr(TMP, S0);
    pblendw(a, S0, S1, 0xF0);
    palignr(a, S1, TMP, 8);
    a.movdqu_mr(at(RDI, 0), S0);
    a.movdqu_mr(at(RDI, 16), S1);
    blocks_leave(a, done);
}

namespace {

void sha1rnds4(Asm& a, Xmm d, Xmm s, int64_t f) {
    a.sse_rr(0, 2, 0xCC, d, s);
    a.imm8(f);
}
void sha1nexte(Asm& a, Xmm d, Xmm s) { a.sse_rr(0, 1, 0xC8, d, s); }
void sha1msg1(Asm& a, Xmm d, Xmm s) { a.sse_rr(0, 1, 0xC9, d, s); }
void sha1msg2(Asm& a, Xmm d, Xmm s) { a.sse_rr(0, 1, 0xCA, d, s); }
void pxor_kernels_sha(Asm& a, Xmm d, Xmm s) { a.sse_rr(0x66, 0, 0xEF, d, s); }

}  // namespace

// The SHA-1 state at rdi updated by count (rdx) 64-byte blocks at rsi. The
// state is a to d as four 32-bit words, then e as the top word of a second
// 16 bytes whose lower three words are zero (and stay so).
// Twenty groups of four rounds: each group's message quarter is in one of
// xmm4 to xmm7, and the schedule of the quarters three groups on is built
// beside the rounds.
void kernel_sha1_blocks(Asm& a) {
    const Xmm ABCD = XMM1, TMP = XMM0;
    const Xmm E[2] = {XMM2, XMM3};
    const Xmm M[4] = {XMM4, XMM5, XMM6, XMM7};
    int64_t block = a.new_label(), done = a.new_label();
    // All sixteen bytes reversed: the first word big-endian in the top lane.
    blocks_enter(a, done, 0x08090a0b0c0d0e0f, 0x0001020304050607);
    a.movdqu_rm(ABCD, at(RDI, 0));
    pshufd_kernels_sha(a, ABCD, ABCD, 0x1B);
    a.movdqu_rm(E[0], at(RDI, 16));
    a.bind(block);
    a.movdqu_mr(at(RSP, 16), ABCD);
    a.movdqu_mr(at(RSP, 32), E[0]);
    for (int g = 0; g < 20; ++g) {
        Xmm cur = M[g % 4], e = E[g % 2], other = E[(g + 1) % 2];
        if (g < 4) {
            a.movdqu_rm(cur, at(RSI, g * 16));
            a.movdqu_rm(TMP, at(RSP, 0));
            a.pshufb(cur, TMP);
        }
        if (g == 0)
            paddd_kernels_sha(a, e, cur);
        else
            sha1nexte(a, e, cur);
        a.movdqa_rr(other, ABCD);
        if (g >= 3 && g <= 18) sha1msg2(a, M[(g + 1) % 4], cur);
        sha1rnds4(a, ABCD, e, g / 5);
        if (g >= 1 && g <= 16) sha1msg1(a, M[(g + 3) % 4], cur);
        if (g >= 2 && g <= 17) pxor_kernels_sha(a, M[(g + 2) % 4], cur);
    }
    // After group 19 the next block's e waits in E[0], still to be rotated.
    a.movdqu_rm(TMP, at(RSP, 32));
    sha1nexte(a, E[0], TMP);
    a.movdqu_rm(TMP, at(RSP, 16));
    paddd_kernels_sha(a, ABCD, TMP);
    blocks_next(a, block);
    pshufd_kernels_sha(a, ABCD, ABCD, 0x1B);
    a.movdqu_mr(at(RDI, 0), ABCD);
    a.movdqu_mr(at(RDI, 16), E[0]);
    blocks_leave(a, done);
}

namespace {

// d = s rotated right by n, s untouched (BMI2 rorx).
void rorx(Asm& a, Reg d, Reg s, int64_t n) { a.rorx(d, s, n, true); }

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

// A named namespace: the other kernels' files have helpers of the same
// names, and they may be compiled in one batch.
namespace sha512_vec {

// The AVX2 forms of the vector message schedule, d := x op y.
void vpaddq(Asm& a, Xmm d, Xmm x, Xmm y) { a.vex256_rr(1, 1, 0xD4, d, x, y); }
void vpaddq_m(Asm& a, Xmm d, Xmm x, const Mem& m) { a.vex256_rm(1, 1, 0xD4, d, x, m, 0); }
void vpxor(Asm& a, Xmm d, Xmm x, Xmm y) { a.vex256_rr(1, 1, 0xEF, d, x, y); }
void vpshufb(Asm& a, Xmm d, Xmm x, Xmm y) { a.vex256_rr(1, 2, 0x00, d, x, y); }
void vmovdqu_load(Asm& a, Xmm d, const Mem& m) { a.vex256_rm(2, 1, 0x6F, d, 0, m, 0); }
void vmovdqu_store(Asm& a, const Mem& m, Xmm s) { a.vex256_rm(2, 1, 0x7F, s, 0, m, 0); }

// d = x shifted right (ext 2) or left (ext 6) by n in each 64-bit lane.
void vpshiftq(Asm& a, int ext, Xmm d, Xmm x, int64_t n) {
    a.vex256_rr(1, 1, 0x73, ext, d, x);
    a.imm8(n);
}

// The lanes chosen by imm from the 128-bit halves of x and y.
void vperm2i128(Asm& a, Xmm d, Xmm x, Xmm y, int64_t imm) {
    a.vex256_rr(1, 3, 0x46, d, x, y);
    a.imm8(imm);
}

// Per 128-bit half, hi:lo shifted right by n bytes.
void vpalignr(Asm& a, Xmm d, Xmm hi, Xmm lo, int64_t n) {
    a.vex256_rr(1, 3, 0x0F, d, hi, lo);
    a.imm8(n);
}

// The dwords of y where imm has a bit, of x elsewhere.
void vpblendd(Asm& a, Xmm d, Xmm x, Xmm y, int64_t imm) {
    a.vex256_rr(1, 3, 0x02, d, x, y);
    a.imm8(imm);
}

// Appends to d, lane by lane, x rotated right by each of r1 and r2 and
// shifted right by sh, all XORed: SHA-512's small sigmas. t is scratch.
void small_sigma(std::vector<std::function<void()>>& q, Asm& a, Xmm d, Xmm x, int r1, int r2, int sh, Xmm t) {
    q.push_back([&a, d, x, sh] { vpshiftq(a, 2, d, x, sh); });
    for (int r : {r1, r2}) {
        q.push_back([&a, t, x, r] { vpshiftq(a, 2, t, x, r); });
        q.push_back([&a, d, t] { vpxor(a, d, d, t); });
        q.push_back([&a, t, x, r] { vpshiftq(a, 6, t, x, 64 - r); });
        q.push_back([&a, d, t] { vpxor(a, d, d, t); });
    }
}

// The instructions that make W[4j..4j+3] from the sixteen words before
// them in the four registers W (group j - 4 in W[j % 4], which receives
// the result), and store them plus their round constants at the stack's
// WK[4j..4j+3]. A list, so that the rounds can take them a few at a time.
std::vector<std::function<void()>> sha512_schedule(Asm& a, const Xmm* W, int j) {
    const Xmm Y0 = W[j % 4], Y1 = W[(j + 1) % 4], Y2 = W[(j + 2) % 4], Y3 = W[(j + 3) % 4];
    const Xmm T0 = XMM4, T1 = XMM5, T2 = XMM6, T3 = XMM7, T4 = XMM14;
    std::vector<std::function<void()>> q;
    // W[t-15..t-12] and its s0.
    q.push_back([&a, Y0, Y1, T0] { vperm2i128(a, T0, Y0, Y1, 0x21); });
    q.push_back([&a, Y0, T0] { vpalignr(a, T0, T0, Y0, 8); });
    small_sigma(q, a, T1, T0, 1, 8, 7, T2);
    // + W[t-7..t-4] + W[t-16].
    q.push_back([&a, Y2, Y3, T0] { vperm2i128(a, T0, Y2, Y3, 0x21); });
    q.push_back([&a, Y2, T0] { vpalignr(a, T0, T0, Y2, 8); });
    q.push_back([&a, Y0, T0] { vpaddq(a, T0, T0, Y0); });
    q.push_back([&a, T0, T1] { vpaddq(a, T1, T1, T0); });
    // The low two words take s1 of W[t-2] and W[t-1]...
    q.push_back([&a, Y3, T0] { vperm2i128(a, T0, Y3, Y3, 0x11); });
    small_sigma(q, a, T2, T0, 19, 61, 6, T3);
    q.push_back([&a, T1, T2] { vpaddq(a, T2, T1, T2); });
    // ... the high two s1 of the low two just made.
    q.push_back([&a, T2, T0] { vperm2i128(a, T0, T2, T2, 0x00); });
    small_sigma(q, a, T3, T0, 19, 61, 6, T4);
    q.push_back([&a, T1, T3] { vpaddq(a, T3, T1, T3); });
    q.push_back([&a, Y0, T2, T3] { vpblendd(a, Y0, T2, T3, 0xF0); });
    q.push_back([&a, Y0, T0, j] { vpaddq_m(a, T0, Y0, at(RDI, 64 + 32 * j)); });
    q.push_back([&a, T0, j] { vmovdqu_store(a, at(RSP, 32 * j), T0); });
    return q;
}

// 80 rounds over the block whose W + K the stack holds, with rorx and the
// majority from the a XOR b of the round before (kept in X[0] and X[1] by
// turns, b XOR c on entry); the schedule of the words four groups ahead is
// taken in between, a few instructions at a time, as the vector units are
// otherwise idle.
void sha512_rounds_avx2(Asm& a, const Reg* ST, const Reg* X, const Xmm* W) {
    const Reg T1 = R13, T2 = R14, T3 = R15;
    std::vector<std::function<void()>> q;
    size_t next = 0;
    auto take = [&](size_t n) {
        for (; n > 0 && next < q.size(); --n) q[next++]();
    };
    for (int t = 0; t < 80; ++t) {
        if (t % 4 == 0) {
            take(q.size());
            q = t / 4 + 4 < 20 ? sha512_schedule(a, W, t / 4 + 4) : std::vector<std::function<void()>>{};
            next = 0;
        }
        const size_t share = (q.size() + 3) / 4, step = (share + 3) / 4;
        auto R = [&](int j) { return ST[((j - t) % 8 + 8) % 8]; };
        Reg ra = R(0), rb = R(1), re = R(4), rf = R(5), rg = R(6), rh = R(7), rd = R(3);
        Reg x = X[t % 2], y = X[(t + 1) % 2];
        a.alu_rm(Alu::add, rh, at(RSP, 8 * t));
        a.mov_rr(T3, rf);
        a.alu_rr(Alu::xor_, T3, rg);
        rorx(a, T1, re, 14);
        rorx(a, T2, re, 18);
        take(step);
        a.alu_rr(Alu::and_, T3, re);
        a.alu_rr(Alu::xor_, T1, T2);
        rorx(a, T2, re, 41);
        a.alu_rr(Alu::xor_, T3, rg);
        a.alu_rr(Alu::xor_, T1, T2);
        take(step);
        a.alu_rr(Alu::add, rh, T3);
        a.alu_rr(Alu::add, rh, T1);
        a.mov_rr(y, ra);
        rorx(a, T1, ra, 28);
        a.alu_rr(Alu::xor_, y, rb);
        rorx(a, T2, ra, 34);
        take(step);
        a.alu_rr(Alu::and_, x, y);
        a.alu_rr(Alu::xor_, T1, T2);
        rorx(a, T2, ra, 39);
        a.alu_rr(Alu::xor_, x, rb);
        a.alu_rr(Alu::xor_, T1, T2);
        a.alu_rr(Alu::add, rd, rh);
        a.alu_rr(Alu::add, rh, x);
        a.alu_rr(Alu::add, rh, T1);
        take(step);
    }
    take(q.size());
}

}  // namespace sha512_vec

// rax = 1 when cpuid leaf 7 reports BMI2 (ebx bit 8); 2 when it also
// reports AVX2 (ebx bit 5) and the system saves the ymm registers.
void kernel_bmi2_ok(Asm& a) {
    int64_t no = a.new_label(), one = a.new_label();
    feature_leaf7(a, no);
    a.mov_ri(RAX, 7);
    a.mov_ri(RCX, 0);
    a.cpuid();
    a.mov_rr(R10, RBX);
    a.alu_ri(Alu::and_, RBX, 256);
    a.alu_ri(Alu::cmp, RBX, 256);
    a.jcc(CC_NE, no);
    a.alu_ri(Alu::and_, R10, 32);
    a.alu_ri(Alu::cmp, R10, 32);
    a.jcc(CC_NE, one);
    feature_ymm(a, one, false);
    a.mov_ri(RAX, 2);
    a.pop(RBX);
    a.ret();
    a.bind(one);
    a.mov_ri(RAX, 1);
    a.pop(RBX);
    a.ret();
    a.bind(no);
    a.mov_ri(RAX, 0);
    a.pop(RBX);
    a.ret();
}

// The eight 64-bit state words at rdi (a to h) updated by count (rdx)
// 128-byte blocks at rsi; the 80 round constants follow the state. rcx
// picks the rounds: 0 plain x86-64 integer instructions, which every
// processor runs; 1 BMI2's rorx for the rotations; 2 (with vec) rorx and
// the message schedule in AVX2 registers, four words at a time beside the
// rounds. The state lives in eight registers whose roles rotate through
// the unrolled rounds, the schedule of a block (W + K with AVX2) in 640
// bytes of stack; r13 to r15 are scratch. Without vec a 2 runs as 1.
void kernel_sha512_blocks(Asm& a, bool vec) {
    const Reg SAVED[6] = {RBX, RBP, R12, R13, R14, R15};
    const Reg ST[8] = {RAX, RBX, RBP, R8, R9, R10, R11, R12};
    const int64_t COUNT = 640, MASK = 672, FRAME = 704;
    int64_t done = a.new_label(), fin = a.new_label();
    a.test_rr(RDX, RDX);
    a.jcc(CC_E, done);
    for (Reg r : SAVED) a.push(r);
    a.alu_ri(Alu::sub, RSP, FRAME);
    for (int i = 0; i < 8; ++i) a.mov_rm(ST[i], at(RDI, 8 * i));
    int64_t plain = a.new_label(), bmi = a.new_label();
    a.test_rr(RCX, RCX);
    a.jcc(CC_E, plain);
    if (vec) {
        a.alu_ri(Alu::cmp, RCX, 2);
        a.jcc(CC_NE, bmi);
        // Bytes of each word reversed, for the message's big-endian words.
        const Xmm W[4] = {XMM0, XMM1, XMM2, XMM3}, M = XMM15, T = XMM4;
        const Reg X[2] = {RCX, RDX};
        a.mov_mr(at(RSP, COUNT), RDX);
        for (int h = 0; h < 4; ++h) {
            a.mov_ri(R13, h % 2 == 0 ? 0x0001020304050607 : 0x08090a0b0c0d0e0f);
            a.mov_mr(at(RSP, MASK + 8 * h), R13);
        }
        sha512_vec::vmovdqu_load(a, M, at(RSP, MASK));
        int64_t block = a.new_label();
        a.bind(block);
        for (int j = 0; j < 4; ++j) {
            sha512_vec::vmovdqu_load(a, W[j], at(RSI, 32 * j));
            sha512_vec::vpshufb(a, W[j], W[j], M);
            sha512_vec::vpaddq_m(a, T, W[j], at(RDI, 64 + 32 * j));
            sha512_vec::vmovdqu_store(a, at(RSP, 32 * j), T);
        }
        a.mov_rr(X[0], ST[1]);
        a.alu_rr(Alu::xor_, X[0], ST[2]);
        sha512_vec::sha512_rounds_avx2(a, ST, X, W);
        for (int i = 0; i < 8; ++i) {
            a.alu_rm(Alu::add, ST[i], at(RDI, 8 * i));
            a.mov_mr(at(RDI, 8 * i), ST[i]);
        }
        a.alu_ri(Alu::add, RSI, 128);
        a.alu_mi(Alu::sub, at(RSP, COUNT), 1);
        a.jcc(CC_NE, block);
        a.vzeroupper();
        a.jmp(fin);
    }
    a.bind(bmi);
    for (bool use_bmi : {true, false}) {
        if (!use_bmi) a.bind(plain);
        int64_t block = a.new_label();
        a.bind(block);
        sha512_rounds(a, ST, use_bmi);
        // 80 rounds are ten turns of the roles, so a is back in ST[0].
        for (int i = 0; i < 8; ++i) {
            a.alu_rm(Alu::add, ST[i], at(RDI, 8 * i));
            a.mov_mr(at(RDI, 8 * i), ST[i]);
        }
        a.alu_ri(Alu::add, RSI, 128);
        a.alu_ri(Alu::sub, RDX, 1);
        a.jcc(CC_NE, block);
        if (use_bmi) a.jmp(fin);
    }
    a.bind(fin);
    a.alu_ri(Alu::add, RSP, FRAME);
    for (int i = 5; i >= 0; --i) a.pop(SAVED[i]);
    a.bind(done);
    a.ret();
}

void kernel_sha512_blocks(Asm& a) { kernel_sha512_blocks(a, true); }

}  // namespace zyl::x64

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
    a.sse_shift_ri(SseShift::pslld, x, n);
    a.sse_shift_ri(SseShift::psrld, t, 32 - n);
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

// VEX.256 forms, three operands d := x op y, for the wide kernel.
void vpaddd(Asm& a, Xmm d, Xmm x, Xmm y) { a.vex256_rr(1, 1, 0xFE, d, x, y); }
void vpxor(Asm& a, Xmm d, Xmm x, Xmm y) { a.vex256_rr(1, 1, 0xEF, d, x, y); }
void vpor(Asm& a, Xmm d, Xmm x, Xmm y) { a.vex256_rr(1, 1, 0xEB, d, x, y); }
void vpshufb_m(Asm& a, Xmm d, Xmm x, const Mem& m) { a.vex256_rm(1, 2, 0x00, d, x, m, 0); }
void vpaddd_m(Asm& a, Xmm d, Xmm x, const Mem& m) { a.vex256_rm(1, 1, 0xFE, d, x, m, 0); }
void vpxor_m(Asm& a, Xmm d, Xmm x, const Mem& m) { a.vex256_rm(1, 1, 0xEF, d, x, m, 0); }
void vmovdqu_load(Asm& a, Xmm d, const Mem& m) { a.vex256_rm(2, 1, 0x6F, d, 0, m, 0); }
void vmovdqu_store(Asm& a, const Mem& m, Xmm s) { a.vex256_rm(2, 1, 0x7F, s, 0, m, 0); }
void vbroadcasti128(Asm& a, Xmm d, const Mem& m) { a.vex256_rm(1, 2, 0x5A, d, 0, m, 0); }

void vpshufd(Asm& a, Xmm d, Xmm s, int64_t imm) {
    a.vex256_rr(1, 1, 0x70, d, 0, s);
    a.imm8(imm);
}

void vperm2i128(Asm& a, Xmm d, Xmm x, Xmm y, int64_t imm) {
    a.vex256_rr(1, 3, 0x46, d, x, y);
    a.imm8(imm);
}

// x rotated left by n (12 or 7) in each lane, through t.
void vrotl(Asm& a, Xmm x, int n, Xmm t) {
    a.vex256_rr(1, 1, 0x72, 2, t, x);  // vpsrld t, x, 32 - n
    a.imm8(32 - n);
    a.vex256_rr(1, 1, 0x72, 6, x, x);  // vpslld x, x, n
    a.imm8(n);
    vpor(a, x, x, t);
}

// x rotated left by n in each lane with AVX-512VL's vprold (EVEX.256.66.0F
// 72 /1 ib, the destination in vvvv), for x in ymm0 to ymm15.
void vprold(Asm& a, Xmm x, int n) {
    int r = int(x);
    a.byte(0x62);
    a.byte(0xD1 | (r < 8 ? 0x20 : 0));
    a.byte(((~r & 15) << 3) | 0x05);
    a.byte(0x28);
    a.byte(0x72);
    a.modrm_reg(1, r);
    a.imm8(n);
}

}  // namespace

// rax = 1 when the processor has AVX2 and the system saves the ymm
// registers (cpuid leaf 1 ecx bits 27 and 28, xgetbv bits 1 and 2, leaf 7
// ebx bit 5); 2 when it also has AVX-512F and VL (leaf 7 ebx bits 16 and
// 31) and the system saves their state too (xgetbv bits 5 to 7), 3 then
// with eight (not six) blocks a step where BMI2 is there too, unless eight
// is false.
void kernel_avx2_ok(Asm& a, bool eight) {
    int64_t no = a.new_label(), two = a.new_label();
    feature_leaf7(a, no);
    feature_ymm(a, no, true);
    a.mov_ri(RAX, 7);
    a.mov_ri(RCX, 0);
    a.cpuid();
    a.mov_rr(R10, RBX);
    a.alu_ri(Alu::and_, R10, 32);
    a.alu_ri(Alu::cmp, R10, 32);
    a.jcc(CC_NE, no);
    a.mov_ri(RAX, 1);
    a.mov_rr(R10, RBX);
    a.shift_ri(Shift::shr, R10, 31);
    a.mov_rr(R9, RBX);
    a.shift_ri(Shift::shr, R9, 16);
    a.alu_rr(Alu::and_, R9, R10);
    a.alu_ri(Alu::and_, R9, 1);
    a.alu_ri(Alu::and_, R11, 0xE6);
    a.alu_ri(Alu::cmp, R11, 0xE6);
    a.jcc(CC_NE, two);
    a.alu_rr(Alu::add, RAX, R9);
    if (eight) {
        // The eight-block seal multiplies with BMI2's mulx (ebx bit 8).
        a.mov_rr(R10, RBX);
        a.shift_ri(Shift::shr, R10, 8);
        a.alu_rr(Alu::and_, R10, R9);
        a.alu_rr(Alu::add, RAX, R10);
    }
    a.bind(two);
    a.pop(RBX);
    a.ret();
    a.bind(no);
    a.mov_ri(RAX, 0);
    a.pop(RBX);
    a.ret();
}

namespace {

void adc_ri(Asm& a, Reg r, int64_t v) {
    a.rex(1, 0, 0, r, false);
    a.byte(0x83);
    a.modrm_reg(2, r);
    a.byte(v);
}

void adc_rr(Asm& a, Reg d, Reg s) { a.op_rr(false, 0x13, d, s); }

// The Poly1305 registers: h in PH0..PH2, scratch PT0..PT3 with rax and rdx for
// the products; r lives in memory (r0, r1), so that the wide kernel keeps
// its registers for the blocks.
const Reg PH0 = R8, PH1 = R9, PH2 = RBX, PT0 = R12, PT1 = R13, PT2 = R14, PT3 = R15;
const Reg PSAVED[5] = {RBX, R12, R13, R14, R15};

// One block at m folded into h with the 2^128 bit: h += m, h *= r with
// 64 x 64 -> 128 products, then the bits above 2^130 folded back as 5
// times themselves (4x from the masked word, 1x shifted), leaving h below
// 2^131.
void poly_block(Asm& a, const Mem& m, const Mem& r0, const Mem& r1) {
    a.alu_rm(Alu::add, PH0, m);
    a.op_rm(false, 0x13, PH1, Mem{m.base, m.index, m.scale, m.disp + 8, ""});  // adc
    adc_ri(a, PH2, 1);
    a.mov_rm(RAX, r0);
    a.mul_wide(PH0);
    a.mov_rr(PT0, RAX);
    a.mov_rr(PT1, RDX);
    a.mov_rm(RAX, r0);
    a.mul_wide(PH1);
    a.alu_rr(Alu::add, PT1, RAX);
    adc_ri(a, RDX, 0);
    a.mov_rr(PT2, PH2);
    a.imul_rm(PT2, r0);
    a.alu_rr(Alu::add, PT2, RDX);
    a.mov_rm(RAX, r1);
    a.mul_wide(PH0);
    a.alu_rr(Alu::add, PT1, RAX);
    adc_ri(a, RDX, 0);
    a.mov_rr(PH0, RDX);
    a.mov_rr(PT3, PH2);
    a.imul_rm(PT3, r1);
    a.mov_rm(RAX, r1);
    a.mul_wide(PH1);
    a.alu_rr(Alu::add, PT2, RAX);
    adc_rr(a, PT3, RDX);
    a.alu_rr(Alu::add, PT2, PH0);
    adc_ri(a, PT3, 0);
    a.mov_rr(PH0, PT0);
    a.mov_rr(PH1, PT1);
    a.mov_rr(PH2, PT2);
    a.alu_ri(Alu::and_, PH2, 3);
    a.alu_ri(Alu::and_, PT2, -4);
    a.alu_rr(Alu::add, PH0, PT2);
    adc_rr(a, PH1, PT3);
    adc_ri(a, PH2, 0);
    a.op_rr(true, 0xAC, PT3, PT2);  // shrd t2, t3, 2
    a.byte(2);
    a.shift_ri(Shift::shr, PT3, 2);
    a.alu_rr(Alu::add, PH0, PT2);
    adc_rr(a, PH1, PT3);
    adc_ri(a, PH2, 0);
}

// hi:lo = rdx * s (BMI2 mulx, flags untouched).
void mulx(Asm& a, Reg hi, Reg lo, Reg s) { a.vex_rr(3, 2, 1, 0xF6, hi, lo, s); }

// poly_block with BMI2's mulx, which needs no moves through rax and rdx:
// fewer instructions beside the vector rounds.
void poly_block_mulx(Asm& a, const Mem& m, const Mem& r0, const Mem& r1) {
    a.alu_rm(Alu::add, PH0, m);
    a.op_rm(false, 0x13, PH1, Mem{m.base, m.index, m.scale, m.disp + 8, ""});  // adc
    adc_ri(a, PH2, 1);
    // d0..d3 = h * r in PT0, PT1, PT2, PH0.
    a.mov_rm(RDX, r0);
    mulx(a, PT1, PT0, PH0);
    mulx(a, PT2, RAX, PH1);
    a.mov_rr(PT3, RDX);
    a.imul_rr(PT3, PH2);
    a.alu_rr(Alu::add, PT1, RAX);
    adc_rr(a, PT2, PT3);
    a.mov_rm(RDX, r1);
    mulx(a, PT3, RAX, PH0);
    a.imul_rr(PH2, RDX);
    mulx(a, PH0, PH1, PH1);
    a.alu_rr(Alu::add, PT1, RAX);
    adc_rr(a, PT2, PT3);
    adc_rr(a, PH0, PH2);
    a.alu_rr(Alu::add, PT2, PH1);
    adc_ri(a, PH0, 0);
    // h = d mod 2^130 + 5 (d >> 130), as in poly_block.
    a.mov_rr(PT3, PH0);
    a.mov_rr(PH2, PT2);
    a.alu_ri(Alu::and_, PH2, 3);
    a.alu_ri(Alu::and_, PT2, -4);
    a.mov_rr(PH0, PT0);
    a.mov_rr(PH1, PT1);
    a.alu_rr(Alu::add, PH0, PT2);
    adc_rr(a, PH1, PT3);
    adc_ri(a, PH2, 0);
    a.op_rr(true, 0xAC, PT3, PT2);  // shrd t2, t3, 2
    a.byte(2);
    a.shift_ri(Shift::shr, PT3, 2);
    a.alu_rr(Alu::add, PH0, PT2);
    adc_rr(a, PH1, PT3);
    adc_ri(a, PH2, 0);
}

// Folds the last group of output (group bytes before rsi + rdi) into the
// MAC, stores h back through the accumulator pointer kept at keep + 24 and
// takes the state pointer back from keep + 16 into rdi; r and r' are kept
// at keep and keep + 8.
void poly_last_group(Asm& a, int group, int64_t keep, bool use_mulx) {
    const Mem R0m = at(RSP, keep), R1m = at(RSP, keep + 8), STm = at(RSP, keep + 16), ACCm = at(RSP, keep + 24);
    int64_t tail = a.new_label();
    a.lea(R11, at_index(RSI, RDI, 1, -group));
    a.mov_ri(R10, group / 16);
    a.bind(tail);
    if (use_mulx) poly_block_mulx(a, at(R11, 0), R0m, R1m);
    else poly_block(a, at(R11, 0), R0m, R1m);
    a.alu_ri(Alu::add, R11, 16);
    a.alu_ri(Alu::sub, R10, 1);
    a.jcc(CC_NE, tail);
    a.mov_rm(R10, ACCm);
    a.mov_mr(at(R10, 0), PH0);
    a.mov_mr(at(R10, 8), PH1);
    a.mov_mr(at(R10, 16), PH2);
    a.mov_rm(RDI, STm);
}

// The wide kernels: count (rcx, a multiple of 2 * SETS) blocks with AVX2;
// evex (r8) not 0 lets the rotations by 12 and 7 be AVX-512VL's single
// vprold. Each ymm holds one row of two blocks, a block per 128-bit lane;
// SETS such groups of four rows run side by side so that their dependency
// chains overlap. The stack holds the two byte-rotation masks, the input
// rows (row 3 per set, with its counters) and the saved xmm8 to xmm13,
// which the internal convention keeps across calls.
//
// With poly, the output's Poly1305 is folded in on the way (h and r at
// r9, as the scalar kernel keeps them): while a group's key stream is
// computed, the scalar units fold the group written before it, 3 of its
// 16-byte blocks in each of the first 8 double rounds; the last group is
// folded after the loop. The output is then addressed from the input
// pointer by their distance, in rdi.
void chacha_wide(Asm& a, bool poly) {
    const int SETS = 3, GROUP = 128 * SETS;
    const Xmm T = XMM15;
    const int64_t M16 = 0, M8 = 32, ROWS = 64, STEP = ROWS + 32 * (3 + SETS), SAVE = STEP + 32, KEEP = SAVE + 96,
                  FRAME = KEEP + 32;
    const Mem R0m = at(RSP, KEEP), R1m = at(RSP, KEEP + 8), STm = at(RSP, KEEP + 16), ACCm = at(RSP, KEEP + 24);
    auto row = [](int set, int r) { return Xmm(4 * set + r); };
    auto out_at = [&](int64_t disp) { return poly ? at_index(RSI, RDI, 1, disp) : at(RDX, disp); };
    int64_t done = a.new_label();
    a.test_rr(RCX, RCX);
    a.jcc(CC_E, done);
    if (poly)
        for (Reg r : PSAVED) a.push(r);
    a.alu_ri(Alu::sub, RSP, FRAME);
    for (int k = 0; k < 6; ++k) a.movdqu_mr(at(RSP, SAVE + 16 * k), Xmm(XMM8 + k));
    // Masks: bytes of each dword rotated left by 16 and by 8.
    const int64_t m16[2] = {0x0504070601000302, 0x0d0c0f0e09080b0a}, m8[2] = {0x0605040702010003, 0x0e0d0c0f0a09080b};
    for (int h = 0; h < 4; ++h) {
        a.mov_ri(R10, m16[h % 2]);
        a.mov_mr(at(RSP, M16 + 8 * h), R10);
        a.mov_ri(R10, m8[h % 2]);
        a.mov_mr(at(RSP, M8 + 8 * h), R10);
    }
    // Rows 0 to 2 in both lanes; row 3 with counters c and c + 1 in the
    // two lanes of set 0, two more per set after it.
    for (int r = 0; r < 3; ++r) {
        vbroadcasti128(a, T, at(RDI, 16 * r));
        vmovdqu_store(a, at(RSP, ROWS + 32 * r), T);
    }
    // The step vector: counter words (low, high lane) of (0, 1), then of
    // (2, 2) per set.
    auto step = [&](int64_t lo, int64_t hi) {
        a.mov_ri(R10, lo);
        a.mov_mr(at(RSP, STEP), R10);
        a.mov_ri(R10, hi);
        a.mov_mr(at(RSP, STEP + 16), R10);
    };
    a.mov_ri(R10, 0);
    a.mov_mr(at(RSP, STEP + 8), R10);
    a.mov_mr(at(RSP, STEP + 24), R10);
    step(0, 1);
    vbroadcasti128(a, T, at(RDI, 48));
    vpaddd_m(a, T, T, at(RSP, STEP));
    step(2, 2);
    for (int s = 0; s < SETS; ++s) {
        vmovdqu_store(a, at(RSP, ROWS + 32 * (3 + s)), T);
        vpaddd_m(a, T, T, at(RSP, STEP));
    }
    // From here on the step moves every set's counters by 2 * SETS.
    step(2 * SETS, 2 * SETS);
    if (poly) {
        a.mov_mr(STm, RDI);
        a.mov_mr(ACCm, R9);
        a.mov_rr(R10, R8);
        a.mov_rm(R11, at(R9, 24));
        a.mov_mr(R0m, R11);
        a.mov_rm(R11, at(R9, 32));
        a.mov_mr(R1m, R11);
        a.mov_rm(PH0, at(R9, 0));
        a.mov_rm(PH2, at(R9, 16));
        a.mov_rm(PH1, at(R9, 8));  // r9 last: it is h1
        a.mov_rr(RDI, RDX);
        a.alu_rr(Alu::sub, RDI, RSI);
        a.test_rr(R10, R10);
    } else {
        a.test_rr(R8, R8);
    }
    int64_t plain = a.new_label(), after = a.new_label();
    a.jcc(CC_E, plain);
    // One copy of the group loop per kind of rotation.
    for (bool evex : {true, false}) {
        if (!evex) a.bind(plain);
        auto rot = [&](Xmm x, int n) {
            if (evex) {
                vprold(a, x, n);
            } else {
                vrotl(a, x, n, T);
            }
        };
        auto load_rows = [&] {
            for (int s = 0; s < SETS; ++s) {
                for (int r = 0; r < 3; ++r) vmovdqu_load(a, row(s, r), at(RSP, ROWS + 32 * r));
                vmovdqu_load(a, row(s, 3), at(RSP, ROWS + 32 * (3 + s)));
            }
        };
        // The double rounds while r10 counts down, with 3 blocks of
        // Poly1305 at r11 each when folding.
        auto rounds = [&](bool folding) {
            int64_t round = a.new_label();
            a.bind(round);
            int at_step = 0, folded = 0;
            auto each = [&](auto f) {
                for (int s = 0; s < SETS; ++s) f(row(s, 0), row(s, 1), row(s, 2), row(s, 3));
                if (folding && (at_step == 1 || at_step == 4 || at_step == 7)) {
                    poly_block(a, at(R11, 16 * folded), R0m, R1m);
                    ++folded;
                }
                ++at_step;
            };
            for (int diag = 0; diag < 2; ++diag) {
                each([&](Xmm A, Xmm B, Xmm, Xmm D) { vpaddd(a, A, A, B); vpxor(a, D, D, A); vpshufb_m(a, D, D, at(RSP, M16)); });
                each([&](Xmm, Xmm B, Xmm C, Xmm D) { vpaddd(a, C, C, D); vpxor(a, B, B, C); rot(B, 12); });
                each([&](Xmm A, Xmm B, Xmm, Xmm D) { vpaddd(a, A, A, B); vpxor(a, D, D, A); vpshufb_m(a, D, D, at(RSP, M8)); });
                each([&](Xmm, Xmm B, Xmm C, Xmm D) { vpaddd(a, C, C, D); vpxor(a, B, B, C); rot(B, 7); });
                each([&](Xmm, Xmm B, Xmm C, Xmm D) {
                    vpshufd(a, B, B, diag == 0 ? 0x39 : 0x93);
                    vpshufd(a, C, C, 0x4E);
                    vpshufd(a, D, D, diag == 0 ? 0x93 : 0x39);
                });
            }
            if (folding) a.alu_ri(Alu::add, R11, 48);
            a.alu_ri(Alu::sub, R10, 1);
            a.jcc(CC_NE, round);
        };
        int64_t first = a.new_label(), plain_rounds = a.new_label(), block = a.new_label();
        if (poly) {
            // The first group has nothing written before it to fold.
            a.jmp(first);
            a.bind(block);
            load_rows();
            a.lea(R11, at_index(RSI, RDI, 1, -GROUP));
            a.mov_ri(R10, 8);
            rounds(true);
            a.mov_ri(R10, 2);
            a.jmp(plain_rounds);
            a.bind(first);
            load_rows();
            a.mov_ri(R10, 10);
        } else {
            a.bind(block);
            load_rows();
            a.mov_ri(R10, 10);
        }
        a.bind(plain_rounds);
        rounds(false);
        for (int s = 0; s < SETS; ++s) {
            for (int r = 0; r < 3; ++r) vpaddd_m(a, row(s, r), row(s, r), at(RSP, ROWS + 32 * r));
            vpaddd_m(a, row(s, 3), row(s, 3), at(RSP, ROWS + 32 * (3 + s)));
            // Block 2s: the low lanes of rows 0, 1 then 2, 3; block 2s + 1 the high.
            const int64_t base = 128 * s;
            vperm2i128(a, T, row(s, 0), row(s, 1), 0x20);
            vpxor_m(a, T, T, at(RSI, base));
            vmovdqu_store(a, out_at(base), T);
            vperm2i128(a, T, row(s, 2), row(s, 3), 0x20);
            vpxor_m(a, T, T, at(RSI, base + 32));
            vmovdqu_store(a, out_at(base + 32), T);
            vperm2i128(a, T, row(s, 0), row(s, 1), 0x31);
            vpxor_m(a, T, T, at(RSI, base + 64));
            vmovdqu_store(a, out_at(base + 64), T);
            vperm2i128(a, T, row(s, 2), row(s, 3), 0x31);
            vpxor_m(a, T, T, at(RSI, base + 96));
            vmovdqu_store(a, out_at(base + 96), T);
            vmovdqu_load(a, T, at(RSP, ROWS + 32 * (3 + s)));
            vpaddd_m(a, T, T, at(RSP, STEP));
            vmovdqu_store(a, at(RSP, ROWS + 32 * (3 + s)), T);
        }
        a.alu_ri(Alu::add, RSI, GROUP);
        if (!poly) a.alu_ri(Alu::add, RDX, GROUP);
        a.alu_ri(Alu::sub, RCX, 2 * SETS);
        a.jcc(CC_NE, block);
        if (evex) a.jmp(after);
    }
    a.bind(after);
    // The last group, then h back.
    if (poly) poly_last_group(a, GROUP, KEEP, false);
    // The next counter: set 0's low lane.
    a.mov_rm32(R10, at(RSP, ROWS + 32 * 3));
    a.mov_mr32(at(RDI, 48), R10);
    for (int k = 0; k < 6; ++k) a.movdqu_rm(Xmm(XMM8 + k), at(RSP, SAVE + 16 * k));
    a.alu_ri(Alu::add, RSP, FRAME);
    if (poly)
        for (int i = 4; i >= 0; --i) a.pop(PSAVED[i]);
    a.vzeroupper();
    a.bind(done);
    a.ret();
}

// EVEX.256 register forms, which reach ymm16 to ymm31: d := x op y (x in
// vvvv, y in r/m; an opcode extension goes in d).
void evex256(Asm& a, int pp, int map, int w, int op, int d, int x, int y) {
    a.byte(0x62);
    a.byte((((~d >> 3) & 1) << 7) | (((~y >> 4) & 1) << 6) | (((~y >> 3) & 1) << 5) | (((~d >> 4) & 1) << 4) | map);
    a.byte((w << 7) | ((~x & 15) << 3) | 4 | pp);
    a.byte(0x20 | (((~x >> 4) & 1) << 3));
    a.byte(op);
    a.byte(0xC0 | ((d & 7) << 3) | (y & 7));
}

void zadd(Asm& a, int d, int x, int y) { evex256(a, 1, 1, 0, 0xFE, d, x, y); }
void zxor(Asm& a, int d, int x, int y) { evex256(a, 1, 1, 0, 0xEF, d, x, y); }
void zmov(Asm& a, int d, int s) { evex256(a, 1, 1, 0, 0x6F, d, 0, s); }
void zrol(Asm& a, int d, int s, int n) {
    evex256(a, 1, 1, 0, 0x72, 1, d, s);
    a.imm8(n);
}
// Per 128-bit half: the low or high dwords (qwords) of x and y interleaved.
void zunpack(Asm& a, bool high, bool qwords, int d, int x, int y) {
    evex256(a, 1, 1, qwords ? 1 : 0, qwords ? (high ? 0x6D : 0x6C) : (high ? 0x6A : 0x62), d, x, y);
}
// The 128-bit half imm bit 0 picks of x, then the one bit 1 picks of y.
void zhalves(Asm& a, int d, int x, int y, int imm) {
    evex256(a, 1, 3, 0, 0x23, d, x, y);
    a.imm8(imm);
}
void vpbroadcastd_m(Asm& a, Xmm d, const Mem& m) { a.vex256_rm(1, 2, 0x58, d, 0, m, 0); }

// The eight-block kernels, where the processor has AVX-512F and VL: the
// state of eight blocks in ymm16 to ymm31, word j of block b in lane b of
// ymm16 + j, so that every quarter round of a double round runs on its own
// registers with no lanes to rotate, and every rotation is one vprold;
// ymm0 to ymm7 are scratch and carry what goes to or from memory. The
// stack holds each input word broadcast (word 12 with the eight counters)
// and the step of 8 for the counters. With poly the output's Poly1305 is
// folded in on the way as in chacha_wide: 4 blocks of the step written
// before in each of the first 8 double rounds, the last step after the
// loop.
void chacha_vert(Asm& a, bool poly) {
    const int GROUP = 512;
    const int64_t ROWS = 0, EIGHT = 512, LANES = 544, KEEP = 576, FRAME = KEEP + 32;
    const Mem R0m = at(RSP, KEEP), R1m = at(RSP, KEEP + 8), STm = at(RSP, KEEP + 16), ACCm = at(RSP, KEEP + 24);
    auto X = [](int j) { return 16 + j; };
    auto out_at = [&](int64_t disp) { return poly ? at_index(RSI, RDI, 1, disp) : at(RDX, disp); };
    int64_t done = a.new_label();
    a.test_rr(RCX, RCX);
    a.jcc(CC_E, done);
    if (poly)
        for (Reg r : PSAVED) a.push(r);
    a.alu_ri(Alu::sub, RSP, FRAME);
    for (int h = 0; h < 4; ++h) {
        a.mov_ri(R10, 0x0000000800000008);
        a.mov_mr(at(RSP, EIGHT + 8 * h), R10);
        a.mov_ri(R10, (int64_t(2 * h + 1) << 32) | (2 * h));
        a.mov_mr(at(RSP, LANES + 8 * h), R10);
    }
    for (int j = 0; j < 16; ++j) {
        vpbroadcastd_m(a, XMM0, at(RDI, 4 * j));
        if (j == 12) vpaddd_m(a, XMM0, XMM0, at(RSP, LANES));
        vmovdqu_store(a, at(RSP, ROWS + 32 * j), XMM0);
    }
    if (poly) {
        a.mov_mr(STm, RDI);
        a.mov_mr(ACCm, R8);
        a.mov_rm(R11, at(R8, 24));
        a.mov_mr(R0m, R11);
        a.mov_rm(R11, at(R8, 32));
        a.mov_mr(R1m, R11);
        a.mov_rm(PH1, at(R8, 8));
        a.mov_rm(PH2, at(R8, 16));
        a.mov_rm(PH0, at(R8, 0));  // r8 last: it is h0
        a.mov_rr(RDI, RDX);
        a.alu_rr(Alu::sub, RDI, RSI);
    }
    auto load_rows = [&] {
        for (int j = 0; j < 16; ++j) {
            Xmm t = Xmm(XMM0 + j % 8);
            vmovdqu_load(a, t, at(RSP, ROWS + 32 * j));
            zmov(a, X(j), t);
        }
    };
    // The double rounds while r10 counts down, with per blocks of Poly1305
    // at r11 in each, spread over its eight quarter-round steps.
    auto rounds = [&](int per) {
        int64_t round = a.new_label();
        a.bind(round);
        int folded = 0;
        const int QR[8][4] = {{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15},
                              {0, 5, 10, 15}, {1, 6, 11, 12}, {2, 7, 8, 13}, {3, 4, 9, 14}};
        for (int half = 0; half < 2; ++half)
            for (int step = 0; step < 4; ++step) {
                const int src = step % 2 == 0 ? 1 : 3, dst = step % 2 == 0 ? 3 : 1;
                static const int ROT[4] = {16, 12, 8, 7};
                const int sum = step % 2 == 0 ? 0 : 2, n = ROT[step];
                // a += b, d ^= a, d <<<= 16; c += d, b ^= c, b <<<= 12; ...
                for (int q = 0; q < 4; ++q) {
                    const int* w = QR[4 * half + q];
                    zadd(a, X(w[sum]), X(w[sum]), X(w[src]));
                }
                for (int q = 0; q < 4; ++q) {
                    const int* w = QR[4 * half + q];
                    zxor(a, X(w[dst]), X(w[dst]), X(w[sum]));
                }
                for (int q = 0; q < 4; ++q) {
                    const int* w = QR[4 * half + q];
                    zrol(a, X(w[dst]), X(w[dst]), n);
                }
                // Block k of per after step 8 (k + 1) / per - 1.
                const int at_step = 4 * half + step;
                if (folded < per && at_step == 8 * (folded + 1) / per - 1) {
                    poly_block_mulx(a, at(R11, 16 * folded), R0m, R1m);
                    ++folded;
                }
            }
        if (per > 0) a.alu_ri(Alu::add, R11, 16 * per);
        a.alu_ri(Alu::sub, R10, 1);
        a.jcc(CC_NE, round);
    };
    int64_t first = a.new_label(), rounds_done = a.new_label(), block = a.new_label();
    if (poly) {
        // The first step has nothing written before it to fold; each later
        // one folds the 32 blocks of the step before over all ten double
        // rounds, 4 in the first two and 3 in the others, so that the
        // MAC's chain of multiplications never waits for the rounds.
        a.jmp(first);
        a.bind(block);
        load_rows();
        a.lea(R11, at_index(RSI, RDI, 1, -GROUP));
        a.mov_ri(R10, 2);
        rounds(4);
        a.mov_ri(R10, 8);
        rounds(3);
        a.jmp(rounds_done);
        a.bind(first);
        load_rows();
        a.mov_ri(R10, 10);
        rounds(0);
    } else {
        a.bind(block);
        load_rows();
        a.mov_ri(R10, 10);
        rounds(0);
    }
    a.bind(rounds_done);
    for (int j = 0; j < 16; ++j) {
        Xmm t = Xmm(XMM0 + j % 8);
        vmovdqu_load(a, t, at(RSP, ROWS + 32 * j));
        zadd(a, X(j), X(j), t);
    }
    // Words 8h to 8h + 7 of the eight blocks to the blocks' halves h: the
    // dwords of word pairs, then qwords of pair pairs (block b | b + 4 per
    // register), then the 128-bit halves.
    for (int h = 0; h < 2; ++h) {
        const int b0 = 8 * h;
        for (int k = 0; k < 4; ++k) {
            zunpack(a, false, false, XMM0 + 2 * k, X(b0 + 2 * k), X(b0 + 2 * k + 1));
            zunpack(a, true, false, XMM0 + 2 * k + 1, X(b0 + 2 * k), X(b0 + 2 * k + 1));
        }
        // u0..u3 from t0..t3 (words 0-3), u4..u7 from t4..t7, into X(b0..b0+7).
        for (int g = 0; g < 2; ++g) {
            const int t = XMM0 + 4 * g, u = X(b0 + 4 * g);
            zunpack(a, false, true, u + 0, t + 0, t + 2);
            zunpack(a, true, true, u + 1, t + 0, t + 2);
            zunpack(a, false, true, u + 2, t + 1, t + 3);
            zunpack(a, true, true, u + 3, t + 1, t + 3);
        }
        for (int b = 0; b < 4; ++b) {
            zhalves(a, XMM0 + b, X(b0 + b), X(b0 + b + 4), 0);
            zhalves(a, XMM4 + b, X(b0 + b), X(b0 + b + 4), 3);
        }
        for (int b = 0; b < 8; ++b) {
            const Xmm t = Xmm(XMM0 + (b < 4 ? b : 4 + (b - 4)));
            const int64_t off = 64 * b + 32 * h;
            vpxor_m(a, t, t, at(RSI, off));
            vmovdqu_store(a, out_at(off), t);
        }
    }
    vmovdqu_load(a, XMM0, at(RSP, ROWS + 32 * 12));
    vpaddd_m(a, XMM0, XMM0, at(RSP, EIGHT));
    vmovdqu_store(a, at(RSP, ROWS + 32 * 12), XMM0);
    a.alu_ri(Alu::add, RSI, GROUP);
    if (!poly) a.alu_ri(Alu::add, RDX, GROUP);
    a.alu_ri(Alu::sub, RCX, 8);
    a.jcc(CC_NE, block);
    if (poly) poly_last_group(a, GROUP, KEEP, true);
    // The next counter: block 0's lane.
    a.mov_rm32(R10, at(RSP, ROWS + 32 * 12));
    a.mov_mr32(at(RDI, 48), R10);
    a.alu_ri(Alu::add, RSP, FRAME);
    if (poly)
        for (int i = 4; i >= 0; --i) a.pop(PSAVED[i]);
    a.vzeroupper();
    a.bind(done);
    a.ret();
}

}  // namespace

void kernel_avx2_ok(Asm& a) { kernel_avx2_ok(a, true); }

void kernel_chacha_blocks_wide(Asm& a) { chacha_wide(a, false); }

// count (rcx, a multiple of 8) blocks from st (rdi), inp (rsi) into out
// (rdx), eight a step with AVX-512VL.
void kernel_chacha_blocks8(Asm& a) { chacha_vert(a, false); }

// The same with the Poly1305 of the output folded into the accumulator at
// r8 (h as three 64-bit words, then r as two).
void kernel_chapoly_seal8(Asm& a) { chacha_vert(a, true); }

// The wide kernel over count (rcx) blocks from st (rdi), inp (rsi) into out
// (rdx), evex in r8, with the Poly1305 of the whole output folded into the
// accumulator at r9: h as three 64-bit words, then r as two.
void kernel_chapoly_seal(Asm& a) { chacha_wide(a, true); }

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
    a.alu_ri(Alu::sub, RSP, 16);
    a.mov_ri(R10, 1);
    a.mov_mr(at(RSP, 0), R10);
    a.mov_ri(R10, 0);
    a.mov_mr(at(RSP, 8), R10);
    a.movdqu_rm(ONE, at(RSP, 0));
    a.alu_ri(Alu::add, RSP, 16);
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
    a.alu_ri(Alu::sub, R10, 1);
    a.jcc(CC_NE, round);
    const Xmm ROW[4] = {A, B, C, D};
    for (int r = 0; r < 4; ++r) {
        paddd(a, ROW[r], IN[r]);
        a.movdqu_rm(T, at(RSI, 16 * r));
        a.pxor(ROW[r], T);
        a.movdqu_mr(at(RDX, 16 * r), ROW[r]);
    }
    paddd(a, IN[3], ONE);
    a.alu_ri(Alu::add, RSI, 64);
    a.alu_ri(Alu::add, RDX, 64);
    a.alu_ri(Alu::sub, RCX, 1);
    a.jcc(CC_NE, block);
    a.movdqu_mr(at(RDI, 48), IN[3]);
    a.bind(done);
    a.ret();
}

// Poly1305 over count (rcx) whole 16-byte blocks at rdx, each with the
// 2^128 bit: h (rdi) holds the accumulator as three 64-bit words, r (rsi)
// the clamped key part as two. Each block is added with carries, multiplied
// by r with 64 x 64 -> 128 products, and reduced by folding the bits above
// 2^130 back as 5 times themselves (4x from the masked word, 1x shifted),
// leaving h below 2^131 for the next block.
void kernel_poly_blocks(Asm& a) {
    const Reg H0 = R8, H1 = R9, H2 = R10, R0 = R11, R1 = RBX, T0 = R12, T1 = R13, T2 = R14, T3 = R15;
    const Reg SAVED[5] = {RBX, R12, R13, R14, R15};
    int64_t block = a.new_label(), done = a.new_label();
    a.test_rr(RCX, RCX);
    a.jcc(CC_E, done);
    for (Reg r : SAVED) a.push(r);
    a.mov_rm(R0, at(RSI, 0));
    a.mov_rm(R1, at(RSI, 8));
    a.mov_rr(RSI, RDX);
    a.mov_rm(H0, at(RDI, 0));
    a.mov_rm(H1, at(RDI, 8));
    a.mov_rm(H2, at(RDI, 16));
    a.bind(block);
    a.alu_rm(Alu::add, H0, at(RSI, 0));
    a.op_rm(false, 0x13, H1, at(RSI, 8));  // adc
    adc_ri(a, H2, 1);
    // t = h * r.
    a.mov_rr(RAX, R0);
    a.mul_wide(H0);
    a.mov_rr(T0, RAX);
    a.mov_rr(T1, RDX);
    a.mov_rr(RAX, R0);
    a.mul_wide(H1);
    a.alu_rr(Alu::add, T1, RAX);
    adc_ri(a, RDX, 0);
    a.mov_rr(T2, R0);
    a.imul_rr(T2, H2);
    a.alu_rr(Alu::add, T2, RDX);
    a.mov_rr(RAX, R1);
    a.mul_wide(H0);
    a.alu_rr(Alu::add, T1, RAX);
    adc_ri(a, RDX, 0);
    a.mov_rr(H0, RDX);
    a.mov_rr(T3, R1);
    a.imul_rr(T3, H2);
    a.mov_rr(RAX, R1);
    a.mul_wide(H1);
    a.alu_rr(Alu::add, T2, RAX);
    a.op_rr(false, 0x13, T3, RDX);  // adc
    a.alu_rr(Alu::add, T2, H0);
    adc_ri(a, T3, 0);
    // h = t mod 2^130 + 5 (t >> 130).
    a.mov_rr(H0, T0);
    a.mov_rr(H1, T1);
    a.mov_rr(H2, T2);
    a.alu_ri(Alu::and_, H2, 3);
    a.alu_ri(Alu::and_, T2, -4);
    a.alu_rr(Alu::add, H0, T2);
    a.op_rr(false, 0x13, H1, T3);
    adc_ri(a, H2, 0);
    a.op_rr(true, 0xAC, T3, T2);  // shrd t2, t3, 2
    a.byte(2);
    a.shift_ri(Shift::shr, T3, 2);
    a.alu_rr(Alu::add, H0, T2);
    a.op_rr(false, 0x13, H1, T3);
    adc_ri(a, H2, 0);
    a.alu_ri(Alu::add, RSI, 16);
    a.alu_ri(Alu::sub, RCX, 1);
    a.jcc(CC_NE, block);
    a.mov_mr(at(RDI, 0), H0);
    a.mov_mr(at(RDI, 8), H1);
    a.mov_mr(at(RDI, 16), H2);
    for (int i = 4; i >= 0; --i) a.pop(SAVED[i]);
    a.bind(done);
    a.ret();
}

}  // namespace zyl::x64

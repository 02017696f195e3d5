// The AES-GCM kernels: block encryption with aese/aesmc and GHASH with
// pmull, step for step the x86-64 sequence, so both give the same bits.
#include "a64/kernels.hpp"

namespace zyl::a64 {

// count (x3) blocks from x2 encrypted into x4 with the round keys at x0,
// rounds in x1.
void kernel_aes_blocks(Asm& a) {
    int64_t block = a.new_label(), round = a.new_label(), done = a.new_label();
    a.cbz(3, done);
    a.bind(block);
    a.ldr_q_post(0, 2);
    a.mov_rr(5, 0);
    a.alu_ri(AddSub::sub, 6, 1, 1);
    a.bind(round);
    a.ldr_q_post(1, 5);
    a.aese(0, 1);
    a.aesmc(0, 0);
    a.alu_ri(AddSub::subs, 6, 6, 1);
    a.b_cond(NE, round);
    a.ldr_q_post(1, 5);
    a.aese(0, 1);
    a.ldr_q(1, 5, 0);
    a.veor(0, 0, 1);
    a.str_q_post(0, 4);
    a.alu_ri(AddSub::subs, 3, 3, 1);
    a.b_cond(NE, block);
    a.bind(done);
    a.ret();
}

namespace {

const int ZERO = 16;

void reverse(Asm& a, int r) {
    a.vrev64(r, r);
    a.vext(r, r, r, 8);
}

// Byte shifts of a whole register through the zero register.
void shift_right_bytes(Asm& a, int d, int n, int s) { a.vext(d, n, ZERO, s); }
void shift_left_bytes(Asm& a, int d, int n, int s) { a.vext(d, ZERO, n, 16 - s); }

}  // namespace

// Y (x1) = (... ((Y ^ B0) H ^ B1) H ...) H over count (x3) blocks at x2,
// H at x0, in GF(2^128) on byte-reversed operands.
void kernel_aes_ghash(Asm& a) {
    int64_t block = a.new_label(), done = a.new_label();
    a.cbz(3, done);
    a.vzero(ZERO);
    a.ldr_q(1, 0, 0);
    reverse(a, 1);
    a.vext(17, 1, 1, 8);
    a.ldr_q(6, 1, 0);
    reverse(a, 6);
    a.bind(block);
    a.ldr_q_post(0, 2);
    reverse(a, 0);
    a.veor(0, 0, 6);
    // The 256-bit carry-less product in v6:v3.
    a.pmull(3, 0, 1);
    a.pmull(4, 0, 17);
    a.pmull2(5, 0, 17);
    a.pmull2(6, 0, 1);
    a.veor(4, 4, 5);
    a.vmov(5, 4);
    shift_right_bytes(a, 4, 4, 8);
    shift_left_bytes(a, 5, 5, 8);
    a.veor(3, 3, 5);
    a.veor(6, 6, 4);
    // Shifted left by one bit, for the reflected operands.
    a.vmov(7, 3);
    a.vmov(0, 6);
    a.vshl4(3, 3, 1);
    a.vshl4(6, 6, 1);
    a.vushr4(7, 7, 31);
    a.vushr4(0, 0, 31);
    a.vmov(2, 7);
    shift_left_bytes(a, 0, 0, 4);
    shift_left_bytes(a, 7, 7, 4);
    shift_right_bytes(a, 2, 2, 12);
    a.vorr(3, 3, 7);
    a.vorr(6, 6, 0);
    a.vorr(6, 6, 2);
    // The reduction, in two phases.
    a.vmov(7, 3);
    a.vmov(0, 3);
    a.vmov(2, 3);
    a.vshl4(7, 7, 31);
    a.vshl4(0, 0, 30);
    a.vshl4(2, 2, 25);
    a.veor(7, 7, 0);
    a.veor(7, 7, 2);
    a.vmov(0, 7);
    shift_left_bytes(a, 7, 7, 12);
    shift_right_bytes(a, 0, 0, 4);
    a.veor(3, 3, 7);
    a.vmov(2, 3);
    a.vmov(4, 3);
    a.vmov(5, 3);
    a.vushr4(2, 2, 1);
    a.vushr4(4, 4, 2);
    a.vushr4(5, 5, 7);
    a.veor(2, 2, 4);
    a.veor(2, 2, 5);
    a.veor(2, 2, 0);
    a.veor(3, 3, 2);
    a.veor(6, 6, 3);
    a.alu_ri(AddSub::subs, 3, 3, 1);
    a.b_cond(NE, block);
    reverse(a, 6);
    a.str_q(6, 1, 0);
    a.bind(done);
    a.ret();
}

}  // namespace zyl::a64

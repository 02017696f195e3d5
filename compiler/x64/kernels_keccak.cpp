// Keccak-f[1600] with rotate instructions: the column parities and their
// mixes in ten registers, then each row of the new state made in registers
// from the five lanes of the old that move there.
#include "x64/kernels.hpp"

namespace zyl::x64 {

namespace {

// Where lane k goes (y + 5 * ((2x + 3y) mod 5) for lane x + 5y) and by how
// many bits it turns on the way.
const int PI[25] = {0, 10, 20, 5, 15, 16, 1, 11, 21, 6, 7, 17, 2, 12, 22, 23, 8, 18, 3, 13, 14, 24, 9, 19, 4};
const int RHO[25] = {0, 1, 62, 28, 27, 36, 44, 6, 55, 20, 3, 10, 43, 25, 39, 41, 45, 15, 21, 8, 18, 2, 61, 56, 14};

// One round from the 25 lanes at src to those at dst, the round constant
// at rsi + 8 * half: each row of the new state is five lanes of the old,
// mixed and rotated into registers, then crossed.
void keccak_round(Asm& a, Reg src, Reg dst, int half) {
    const Reg C[5] = {R8, R9, R10, R11, R12};
    const Reg D[5] = {RAX, RBX, RCX, RDX, R13};
    for (int x = 0; x < 5; ++x) {
        a.mov_rm(C[x], at(src, 8 * x));
        for (int y = 1; y < 5; ++y) a.alu_rm(Alu::xor_, C[x], at(src, 8 * (x + 5 * y)));
    }
    for (int x = 0; x < 5; ++x) {
        a.mov_rr(D[x], C[(x + 1) % 5]);
        a.shift_ri(Shift::rol, D[x], 1);
        a.alu_rr(Alu::xor_, D[x], C[(x + 4) % 5]);
    }
    int from[25];
    for (int k = 0; k < 25; ++k) from[PI[k]] = k;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            int k = from[5 * y + x];
            a.mov_rm(C[x], at(src, 8 * k));
            a.alu_rr(Alu::xor_, C[x], D[k % 5]);
            if (RHO[k] != 0) a.shift_ri(Shift::rol, C[x], RHO[k]);
        }
        for (int x = 0; x < 5; ++x) {
            a.mov_rr(R14, C[(x + 1) % 5]);
            a.bit_not(R14);
            a.alu_rr(Alu::and_, R14, C[(x + 2) % 5]);
            a.alu_rr(Alu::xor_, R14, C[x]);
            if (y == 0 && x == 0) a.alu_rm(Alu::xor_, R14, at(RSI, 8 * half));
            a.mov_mr(at(dst, 8 * (5 * y + x)), R14);
        }
    }
}

}  // namespace

// The 24 rounds on the 25 lanes at rdi, the round constants at rsi: two a
// turn, through 25 lanes in the frame and back.
void kernel_keccak(Asm& a) {
    const Reg SAVED[5] = {RBX, R12, R13, R14, R15};
    for (Reg r : SAVED) a.push(r);
    a.alu_ri(Alu::sub, RSP, 200);
    a.lea(R15, at(RSI, 192));
    int64_t turn = a.new_label();
    a.bind(turn);
    keccak_round(a, RDI, RSP, 0);
    keccak_round(a, RSP, RDI, 1);
    a.alu_ri(Alu::add, RSI, 16);
    a.alu_rr(Alu::cmp, RSI, R15);
    a.jcc(CC_NE, turn);
    a.alu_ri(Alu::add, RSP, 200);
    for (int i = 4; i >= 0; --i) a.pop(SAVED[i]);
    a.ret();
}

}  // namespace zyl::x64

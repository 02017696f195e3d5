// CRC-32 (ISO-HDLC, reflected) by carry-less multiplication: sixteen-byte
// pieces folded four at a time and then one at a time into a remainder of
// 128 bits that keeps the CRC of all of them, which the runtime finishes
// with its table. The constants are x^(d+63) and x^(d-1) mod P, bit
// reversed, for a fold over d bits: reversed operands leave their product
// one place up, which the lower power takes back.
#include "x64/kernels.hpp"

namespace zyl::x64 {

namespace {

const int64_t FOLD512_LO = 0x653d982200000000, FOLD512_HI = static_cast<int64_t>(0xcad38e8f00000000);
const int64_t FOLD128_LO = 0x65673b4600000000, FOLD128_HI = static_cast<int64_t>(0x9ba54c6f00000000);

// Two constants into k through the 16 bytes at rsp.
void constants(Asm& a, Xmm k, int64_t lo, int64_t hi) {
    a.mov_ri(R10, lo);
    a.mov_mr(at(RSP, 0), R10);
    a.mov_ri(R10, hi);
    a.mov_mr(at(RSP, 8), R10);
    a.movdqu_rm(k, at(RSP, 0));
}

// acc = lo(acc) * lo(k) ^ hi(acc) * hi(k) ^ next.
void fold(Asm& a, Xmm acc, Xmm k, Xmm next) {
    a.movdqa_rr(XMM5, acc);
    a.pclmulqdq(XMM5, k, 0x00);
    a.pclmulqdq(acc, k, 0x11);
    a.pxor(acc, XMM5);
    a.pxor(acc, next);
}

}  // namespace

// 1 when cpuid's leaf 1 has PCLMULQDQ (ecx bit 1), else 0.
void kernel_crc_ok(Asm& a) {
    a.push(RBX);
    a.mov_ri(RAX, 1);
    a.cpuid();
    a.alu_ri(Alu::and_, RCX, 2);
    a.mov_rr(RAX, RCX);
    a.shift_ri(Shift::shr, RAX, 1);
    a.pop(RBX);
    a.ret();
}

// count (rdx, at least 4) pieces of 16 bytes at rsi, the first XORed with
// the 16 bytes at rdi, folded into the 16 bytes at rdi.
void kernel_crc_fold(Asm& a) {
    int64_t four = a.new_label(), one = a.new_label(), done = a.new_label();
    const Xmm ACC[4] = {XMM0, XMM1, XMM2, XMM3};
    a.alu_ri(Alu::sub, RSP, 16);
    constants(a, XMM4, FOLD512_LO, FOLD512_HI);
    constants(a, XMM7, FOLD128_LO, FOLD128_HI);
    a.alu_ri(Alu::add, RSP, 16);
    for (int q = 0; q < 4; ++q) a.movdqu_rm(ACC[q], at(RSI, 16 * q));
    a.movdqu_rm(XMM5, at(RDI, 0));
    a.pxor(XMM0, XMM5);
    a.alu_ri(Alu::add, RSI, 64);
    a.alu_ri(Alu::sub, RDX, 4);
    a.bind(four);
    a.alu_ri(Alu::cmp, RDX, 4);
    a.jcc(CC_B, one);
    for (int q = 0; q < 4; ++q) {
        a.movdqu_rm(XMM6, at(RSI, 16 * q));
        fold(a, ACC[q], XMM4, XMM6);
    }
    a.alu_ri(Alu::add, RSI, 64);
    a.alu_ri(Alu::sub, RDX, 4);
    a.jmp(four);
    a.bind(one);
    for (int q = 1; q < 4; ++q) fold(a, XMM0, XMM7, ACC[q]);
    int64_t step = a.new_label();
    a.bind(step);
    a.test_rr(RDX, RDX);
    a.jcc(CC_E, done);
    a.movdqu_rm(XMM6, at(RSI, 0));
    fold(a, XMM0, XMM7, XMM6);
    a.alu_ri(Alu::add, RSI, 16);
    a.alu_ri(Alu::sub, RDX, 1);
    a.jmp(step);
    a.bind(done);
    a.movdqu_mr(at(RDI, 0), XMM0);
    a.ret();
}

}  // namespace zyl::x64

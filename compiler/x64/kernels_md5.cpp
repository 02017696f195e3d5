// MD5's 64 steps on each 64-byte block in 32-bit registers, the four state
// words renamed from step to step instead of moved.
#include "x64/kernels.hpp"

namespace zyl::x64 {

namespace {

const int64_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
    0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340,
    0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
    0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
    0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const int SHIFT[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// eax = z ^ (x & (y ^ z)): y where x has ones, z elsewhere.
void choose(Asm& a, Reg x, Reg y, Reg z) {
    a.mov_rr32(RAX, z);
    a.alu_rr32(Alu::xor_, RAX, y);
    a.alu_rr32(Alu::and_, RAX, x);
    a.alu_rr32(Alu::xor_, RAX, z);
}

// The step's function of b, c and d into eax.
void mix(Asm& a, int round, Reg b, Reg c, Reg d) {
    switch (round) {
        case 0: choose(a, b, c, d); break;
        case 1: choose(a, d, b, c); break;
        case 2:
            a.mov_rr32(RAX, b);
            a.alu_rr32(Alu::xor_, RAX, c);
            a.alu_rr32(Alu::xor_, RAX, d);
            break;
        default:
            a.mov_rr32(RAX, d);
            a.not32(RAX);
            a.alu_rr32(Alu::or_, RAX, b);
            a.alu_rr32(Alu::xor_, RAX, c);
            break;
    }
}

int word(int i) {
    switch (i / 16) {
        case 0: return i;
        case 1: return (5 * i + 1) % 16;
        case 2: return (3 * i + 5) % 16;
        default: return (7 * i) % 16;
    }
}

}  // namespace

// count (rdx) blocks at rsi folded into the four state words at rdi, one
// to each 8-byte slot.
void kernel_md5_blocks(Asm& a) {
    const Reg SAVED[4] = {R12, R13, R14, R15};
    int64_t block = a.new_label(), done = a.new_label();
    for (Reg r : SAVED) a.push(r);
    for (int j = 0; j < 4; ++j) a.mov_rm32(SAVED[j], at(RDI, 8 * j));
    a.test_rr(RDX, RDX);
    a.jcc(CC_E, done);
    a.bind(block);
    Reg v[4] = {R8, R9, R10, R11};
    for (int j = 0; j < 4; ++j) a.mov_rr32(v[j], SAVED[j]);
    for (int i = 0; i < 64; ++i) {
        mix(a, i / 16, v[1], v[2], v[3]);
        a.alu_ri32(Alu::add, v[0], K[i]);
        a.alu_rm32(Alu::add, v[0], at(RSI, 4 * word(i)));
        a.alu_rr32(Alu::add, v[0], RAX);
        a.shift_ri32(Shift::rol, v[0], SHIFT[i / 16][i % 4]);
        a.alu_rr32(Alu::add, v[0], v[1]);
        Reg t = v[3];
        v[3] = v[2];
        v[2] = v[1];
        v[1] = v[0];
        v[0] = t;
    }
    for (int j = 0; j < 4; ++j) a.alu_rr32(Alu::add, SAVED[j], v[j]);
    a.alu_ri(Alu::add, RSI, 64);
    a.alu_ri(Alu::sub, RDX, 1);
    a.jcc(CC_NE, block);
    a.bind(done);
    for (int j = 0; j < 4; ++j) a.mov_mr(at(RDI, 8 * j), SAVED[j]);
    for (int j = 3; j >= 0; --j) a.pop(SAVED[j]);
    a.ret();
}

}  // namespace zyl::x64

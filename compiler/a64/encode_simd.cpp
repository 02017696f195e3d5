// Scalar float, 128-bit memory, vector and crypto encoders.
#include "a64/asm.hpp"

namespace zyl::a64 {

namespace {

uint32_t u_encode_simd(int64_t v) { return uint32_t(uint64_t(v)); }
// Packs the two-register forms. Whether d and n name general or vector registers depends on the
// base word alone.
uint32_t dn(uint32_t base, int d, int n) { return base + u_encode_simd(n) * 32 + u_encode_simd(d); }

// The base words of each family; a switch without `default:` per family.
uint32_t fop_base(Fop op) {
    switch (op) {
        case Fop::fadd: return 0x1E602800;
        case Fop::fsub: return 0x1E603800;
        case Fop::fmul: return 0x1E600800;
        case Fop::fdiv: return 0x1E601800;
    }
    return 0;
}

// The single forms sit 0x400000 below the double ones.
uint32_t fop_s_base(Fop op) { return fop_base(op) - 0x400000; }

uint32_t fop1_base(Fop1 op) {
    switch (op) {
        case Fop1::fsqrt: return 0x1E61C000;
        case Fop1::fneg: return 0x1E614000;
        case Fop1::fabs: return 0x1E60C000;
        case Fop1::frintm: return 0x1E654000;
        case Fop1::frintp: return 0x1E64C000;
        case Fop1::frintz: return 0x1E65C000;
        // The destination comes first in the name: fcvt_sd narrows a double to a single, fcvt_ds
        // widens a single to a double.
        case Fop1::fcvt_sd: return 0x1E624000;
        case Fop1::fcvt_ds: return 0x1E22C000;
        case Fop1::fmov: return 0x1E604000;
    }
    return 0;
}

uint32_t vop_base(Fop op) {
    switch (op) {
        case Fop::fadd: return 0x4E60D400;
        case Fop::fsub: return 0x4EE0D400;
        case Fop::fmul: return 0x6E60DC00;
        case Fop::fdiv: return 0x6E60FC00;
    }
    return 0;
}

// The .4s forms clear the size bit of the .2d ones.
uint32_t vop4_base(Fop op) { return vop_base(op) - 0x400000; }

uint32_t vint_base(Vint op) {
    switch (op) {
        case Vint::viadd: return 0x4EE08400;
        case Vint::visub: return 0x6EE08400;
        // The three bitwise operations have no lane width, so they serve any vector layout; viadd
        // and visub work on two 64-bit lanes.
        case Vint::vand: return 0x4E201C00;
        case Vint::vor: return 0x4EA01C00;
        case Vint::vxor: return 0x6E201C00;
    }
    return 0;
}

}  // namespace

void Asm::fop(Fop op, int d, int n, int m) { word(rrr(fop_base(op), d, n, m)); }

void Asm::fop_s(Fop op, int d, int n, int m) { word(rrr(fop_s_base(op), d, n, m)); }

void Asm::fop1(Fop1 op, int d, int n) { word(dn(fop1_base(op), d, n)); }

// If either operand is a NaN the result is unordered, with carry and overflow set, so the
// condition tested afterwards decides how a NaN counts.
void Asm::fcmp(int n, int m) { word(0x1E602000u + u_encode_simd(m) * 65536 + u_encode_simd(n) * 32); }
void Asm::scvtf(int d, int n) { word(dn(0x9E620000, d, n)); }
// Rounds toward zero and does not trap: values out of range saturate and a NaN gives 0, so a range
// check has to be separate.
void Asm::fcvtzs(int d, int n) { word(dn(0x9E780000, d, n)); }
// Copies the raw bits without conversion, here from float register n to general register d;
// fmov_dx goes the other way.
void Asm::fmov_xd(int d, int n) { word(dn(0x9E660000, d, n)); }
void Asm::fmov_dx(int d, int n) { word(dn(0x9E670000, d, n)); }
// Counts the set bits of each of the low 8 bytes, which addv8 then sums. For 0xFF01 the counts are
// 8 and 1, and the sum is 9.
void Asm::cnt8(int d, int n) { word(dn(0x0E205800, d, n)); }
void Asm::addv8(int d, int n) { word(dn(0x0E31B800, d, n)); }

// The scaled form takes multiples of 16 up to 65520, the unscaled one -256
// to 255; anything else would land in the wrong bits.
void Asm::ldr_q(int t, int n, int64_t off) {
    if (off < 0 || off > 65520 || off % 16) return fail("a64: offset " + std::to_string(off) + " out of range");
    word(dn(0x3DC00000, t, n) + u_encode_simd(off / 16) * 1024);
}

void Asm::str_q(int t, int n, int64_t off) {
    if (off < 0 || off > 65520 || off % 16) return fail("a64: offset " + std::to_string(off) + " out of range");
    word(dn(0x3D800000, t, n) + u_encode_simd(off / 16) * 1024);
}

void Asm::ldur_q(int t, int n, int64_t off) {
    if (off < -256 || off > 255) return fail("a64: offset " + std::to_string(off) + " out of range");
    // The mask keeps the nine-bit two's complement form, so -16 is stored as 496 and no sign bits
    // reach the opcode.
    word(dn(0x3CC00000, t, n) + u_encode_simd(off & 511) * 4096);
}

void Asm::stur_q(int t, int n, int64_t off) {
    if (off < -256 || off > 255) return fail("a64: offset " + std::to_string(off) + " out of range");
    word(dn(0x3C800000, t, n) + u_encode_simd(off & 511) * 4096);
}

// Advances n by 16 after the access, so the caller loses the original address; str_q_post does the
// same.
void Asm::ldr_q_post(int t, int n) { word(dn(0x3CC10400, t, n)); }
void Asm::str_q_post(int t, int n) { word(dn(0x3C810400, t, n)); }
// m is a byte offset here, not a count of 16-byte units, unlike the index in ldr_idx.
void Asm::ldr_q_reg(int t, int n, int m) { word(rrr(0x3CE06800, t, n, m)); }
void Asm::str_q_reg(int t, int n, int m) { word(rrr(0x3CA06800, t, n, m)); }

void Asm::vop(Fop op, int d, int n, int m) { word(rrr(vop_base(op), d, n, m)); }

void Asm::vop4(Fop op, int d, int n, int m) { word(rrr(vop4_base(op), d, n, m)); }

void Asm::vint(Vint op, int d, int n, int m) { word(rrr(vint_base(op), d, n, m)); }

// Copies lane 0 of vector n into both 64-bit lanes, and vdup4 into four 32-bit ones. vdup_x and
// vdup4w take n as a general register instead.
void Asm::vdup(int d, int n) { word(dn(0x4E080400, d, n)); }
void Asm::vdup4(int d, int n) { word(dn(0x4E040400, d, n)); }
void Asm::vdup_x(int d, int n) { word(dn(0x4E080C00, d, n)); }
void Asm::vdup4w(int d, int n) { word(dn(0x4E040C00, d, n)); }
// Writes the low lane of n into the high lane of d and keeps the low lane of d, which must
// therefore be set first.
void Asm::vins_hi(int d, int n) { word(dn(0x6E180400, d, n)); }
void Asm::vlane_hi(int d, int n) { word(dn(0x5E180400, d, n)); }
void Asm::umov_hi(int d, int n) { word(dn(0x4E183C00, d, n)); }
// Narrows two doubles into the low half of d and clears the high half. vcvtn2 fills the high half
// and keeps the low one, so it has to come second; vxtn and vxtn2 pair up the same way.
void Asm::vcvtn(int d, int n) { word(dn(0x0E616800, d, n)); }
void Asm::vcvtn2(int d, int n) { word(dn(0x4E616800, d, n)); }
void Asm::vcvtl(int d, int n) { word(dn(0x0E617800, d, n)); }
void Asm::vcvtl2(int d, int n) { word(dn(0x4E617800, d, n)); }
void Asm::vfcvtzs2d(int d, int n) { word(dn(0x4EE1B800, d, n)); }
// Keeps the low 32 bits of each lane without a range check, so 2^32 + 5 becomes 5.
void Asm::vxtn(int d, int n) { word(dn(0x0EA12800, d, n)); }
void Asm::vxtn2(int d, int n) { word(dn(0x4EA12800, d, n)); }
// Multiplies the low two signed 32-bit lanes into 64-bit products, which cannot overflow; vsmull2
// takes the high two.
void Asm::vsmull(int d, int n, int m) { word(rrr(0x0EA0C000, d, n, m)); }
void Asm::vsmull2(int d, int n, int m) { word(rrr(0x4EA0C000, d, n, m)); }
void Asm::vadd2d(int d, int n, int m) { word(rrr(0x4EE08400, d, n, m)); }
// Adds the two lanes of n into one scalar, for doubles; vaddp_d does it for 64-bit integers.
void Asm::vfaddp_d(int d, int n) { word(dn(0x7E70D800, d, n)); }
void Asm::vaddp_d(int d, int n) { word(dn(0x5EF1B800, d, n)); }
void Asm::vzero(int d) { word(0x6F00E400u + u_encode_simd(d)); }
void Asm::veor(int d, int n, int m) { word(rrr(0x6E201C00, d, n, m)); }
void Asm::vorr(int d, int n, int m) { word(rrr(0x4EA01C00, d, n, m)); }
// Unlike mov_rr, a move to itself is still emitted.
void Asm::vmov(int d, int n) { word(rrr(0x4EA01C00, d, n, n)); }
// Copies bits of n into d where m is 0 and keeps d where m is 1, so d is an input too. With a
// vfcmgt mask in m this selects lane by lane.
void Asm::vbif(int d, int n, int m) { word(rrr(0x6EE01C00, d, n, m)); }
void Asm::vbic(int d, int n, int m) { word(rrr(0x4E601C00, d, n, m)); }
// Each lane becomes all ones where n is greater and zero otherwise, a NaN counting as not greater.
void Asm::vfcmgt(int d, int n, int m) { word(rrr(0x6EE0E400, d, n, m)); }

void Asm::vext(int d, int n, int m, int k) {
    if (k < 0 || k > 15) return fail("a64: ext #" + std::to_string(k) + " is outside 0 to 15");
    // Takes 16 bytes starting at byte k of n followed by m: with k = 8 the high half of n becomes
    // the low half of d, and the low half of m the high half.
    word(rrr(0x6E000000, d, n, m) + u_encode_simd(k) * 2048);
}

void Asm::vshl4(int d, int n, int k) {
    if (k < 0 || k > 31) return fail("a64: shl #" + std::to_string(k) + " is outside 0 to 31");
    // The field holds the lane size plus the shift, 37 for k = 5. A k of 32 would give 64, which
    // stands for 64-bit lanes.
    word(dn(0x4F005400, d, n) + u_encode_simd(32 + k) * 65536);
}

void Asm::vushr4(int d, int n, int k) {
    if (k < 1 || k > 32) return fail("a64: ushr #" + std::to_string(k) + " is outside 1 to 32");
    // Right shifts count down from 64: k = 7 gives 57, and k = 32 gives 32 and clears the lanes. A
    // k of 0 would reach 64 and change the lane size.
    word(dn(0x6F000400, d, n) + u_encode_simd(64 - k) * 65536);
}

// Reverses the bytes within each 64-bit half; to reverse all 16, the halves must also be swapped,
// for instance by vext with k = 8.
void Asm::vrev64(int d, int n) { word(dn(0x4E200800, d, n)); }

// Mixes the round key n into d before the substitution, so d is both input and output. The column
// mixing is left to aesmc, which the last AES round omits.
void Asm::aese(int d, int n) { word(dn(0x4E284800, d, n)); }
void Asm::aesmc(int d, int n) { word(dn(0x4E286800, d, n)); }
// Carry-less product of the low 64-bit halves, up to 127 bits wide; pmull2 multiplies the high
// halves.
void Asm::pmull(int d, int n, int m) { word(rrr(0x0EE0E000, d, n, m)); }
void Asm::pmull2(int d, int n, int m) { word(rrr(0x4EE0E000, d, n, m)); }

}  // namespace zyl::a64

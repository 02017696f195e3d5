// VEX-encoded scalar, 128-bit and 256-bit forms. Three-operand forms compute
// dst := a op b with a in VEX.vvvv and b in ModRM r/m.
#include "x64/asm.hpp"

namespace zyl::x64 {

// One opcode byte serves scalar and packed forms alike; pp tells them apart. 0x58 is addps with pp
// 0, addpd with 1, addss with 2 and addsd with 3. Packed sqrt has a single source, b, and faults
// unless vvvv is unused, so its callers must pass register 0 as a.
int fop_opcode(Fop op) {
    switch (op) {
        case Fop::fadd: return 0x58;
        case Fop::fmul: return 0x59;
        case Fop::fsub: return 0x5C;
        case Fop::fdiv: return 0x5E;
        case Fop::sqrt: return 0x51;
    }
    return 0;
}

// These opcodes are all used with pp 1 (66) in map 1. Operand order matters for two of them:
// andnpd gives ~a & b, psubq gives a - b.
int vop_opcode(Vop op) {
    switch (op) {
        case Vop::andpd: return 0x54;
        case Vop::andnpd: return 0x55;
        case Vop::xorpd: return 0x57;
        case Vop::paddq: return 0xD4;
        case Vop::psubq: return 0xFB;
        case Vop::pand: return 0xDB;
        case Vop::por: return 0xEB;
        case Vop::pxor: return 0xEF;
    }
    return 0;
}

// VEX stores the register extension bits and vvvv inverted. For vaddsd xmm1, xmm2, xmm3, t is 8 *
// 13 + 3 = 107 and rn is 1, which gives C5 EB before the opcode.
void Asm::vex_prefix_l(int pp, int map, int w, int r, int x, int b, int vvvv, int l) {
    Note note(*this);
    int rn = 1 - ext(r), xn = 1 - ext(x), bn = 1 - ext(b);
    // An unused vvvv must read 1111, which is what passing 0 gives. l is 1 for 256-bit forms.
    int t = 8 * (15 - vvvv) + 4 * l + pp;
    // The two-byte form has no room for X, B, W or the map and implies map 1 with the rest clear.
    // So an r/m register from 8 up needs C4, while such a reg operand does not.
    if (map == 1 && w == 0 && xn == 1 && bn == 1) {
        byte(0xC5);
        byte(128 * rn + t);
    } else {
        byte(0xC4);
        byte(128 * rn + 64 * xn + 32 * bn + map);
        byte(128 * w + t);
    }
}

void Asm::vex_prefix(int pp, int map, int w, int r, int x, int b, int vvvv) { Note note(*this); vex_prefix_l(pp, map, w, r, x, b, vvvv, 0); }

void Asm::vex_rr(int pp, int map, int w, int op, int reg, int vvvv, int rm) {
    Note note(*this);
    vex_prefix(pp, map, w, reg, 0, rm, vvvv);
    byte(op);
    modrm_reg(reg, rm);
}

// tail is the number of bytes that follow the memory operand, an immediate for instance. A
// RIP-relative displacement counts from the end of the instruction, so it has to include them.
void Asm::vex_rm(int pp, int map, int w, int op, int reg, int vvvv, const Mem& m, int64_t tail) {
    Note note(*this);
    vex_prefix(pp, map, w, reg, index_or_zero(m), base_or_zero(m), vvvv);
    byte(op);
    modrm_mem(reg, m, tail);
}

void Asm::vex256_rr(int pp, int map, int op, int reg, int vvvv, int rm) {
    Note note(*this);
    vex_prefix_l(pp, map, 0, reg, 0, rm, vvvv, 1);
    byte(op);
    modrm_reg(reg, rm);
}

void Asm::vex256_rm(int pp, int map, int op, int reg, int vvvv, const Mem& m, int64_t tail) {
    Note note(*this);
    vex_prefix_l(pp, map, 0, reg, index_or_zero(m), base_or_zero(m), vvvv, 1);
    byte(op);
    modrm_mem(reg, m, tail);
}

void Asm::vmovsd_rm(Xmm dst, const Mem& m) { Note note(*this); vex_rm(3, 1, 0, 0x10, dst, 0, m, 0); }
void Asm::vmovsd_mr(const Mem& m, Xmm src) { Note note(*this); vex_rm(3, 1, 0, 0x11, src, 0, m, 0); }
void Asm::vmovss_rm(Xmm dst, const Mem& m) { Note note(*this); vex_rm(2, 1, 0, 0x10, dst, 0, m, 0); }
void Asm::vmovss_mr(const Mem& m, Xmm src) { Note note(*this); vex_rm(2, 1, 0, 0x11, src, 0, m, 0); }

// Copies the whole 128 bits and clears the upper half of dst. With dst equal to src nothing is
// emitted, so that upper half then stays as it was.
void Asm::vmov_rr(Xmm dst, Xmm src) {
    Note note(*this);
    if (dst != src) vex_rr(1, 1, 0, 0x28, dst, 0, src);
}

// The scalar forms compute the low lane only; the rest of the low 128 bits of dst comes from a.
void Asm::vsd_rrr(Fop op, Xmm dst, Xmm a, Xmm b) { Note note(*this); vex_rr(3, 1, 0, fop_opcode(op), dst, a, b); }
void Asm::vsd_rrm(Fop op, Xmm dst, Xmm a, const Mem& m) { Note note(*this); vex_rm(3, 1, 0, fop_opcode(op), dst, a, m, 0); }
void Asm::vss_rrr(Fop op, Xmm dst, Xmm a, Xmm b) { Note note(*this); vex_rr(2, 1, 0, fop_opcode(op), dst, a, b); }
void Asm::vop_rrr(Vop op, Xmm dst, Xmm a, Xmm b) { Note note(*this); vex_rr(1, 1, 0, vop_opcode(op), dst, a, b); }
void Asm::vpd_op(Fop op, Xmm dst, Xmm a, Xmm b) { Note note(*this); vex_rr(1, 1, 0, fop_opcode(op), dst, a, b); }
void Asm::vunpcklpd(Xmm dst, Xmm a, Xmm b) { Note note(*this); vex_rr(1, 1, 0, 0x14, dst, a, b); }
void Asm::vunpckhpd(Xmm dst, Xmm a, Xmm b) { Note note(*this); vex_rr(1, 1, 0, 0x15, dst, a, b); }
void Asm::vmovupd128_rm(Xmm dst, const Mem& m) { Note note(*this); vex_rm(1, 1, 0, 0x10, dst, 0, m, 0); }
void Asm::vmovupd128_mr(const Mem& m, Xmm src) { Note note(*this); vex_rm(1, 1, 0, 0x11, src, 0, m, 0); }
void Asm::vmovups_rm(Xmm dst, const Mem& m) { Note note(*this); vex_rm(0, 1, 0, 0x10, dst, 0, m, 0); }
void Asm::vmovups_mr(const Mem& m, Xmm src) { Note note(*this); vex_rm(0, 1, 0, 0x11, src, 0, m, 0); }

// With bit 2 of mode clear, the low two bits choose the rounding: 0 nearest even, 1 down, 2 up, 3
// toward zero.
void Asm::vroundsd(Xmm dst, Xmm a, Xmm b, int64_t mode) {
    Note note(*this);
    vex_rr(1, 3, 0, 0x0B, dst, a, b);
    imm8(mode);
}

void Asm::vucomisd(Xmm a, Xmm b) { Note note(*this); vex_rr(1, 1, 0, 0x2E, a, 0, b); }
void Asm::vucomisd_rm(Xmm a, const Mem& m) { Note note(*this); vex_rm(1, 1, 0, 0x2E, a, 0, m, 0); }
void Asm::vcvtsd2ss(Xmm dst, Xmm a, Xmm b) { Note note(*this); vex_rr(3, 1, 0, 0x5A, dst, a, b); }
void Asm::vcvtss2sd(Xmm dst, Xmm a, Xmm b) { Note note(*this); vex_rr(2, 1, 0, 0x5A, dst, a, b); }
// dst is also the first source, since the instruction takes its upper lane from there; the result
// thus depends on the old dst. W is 1 for a 64-bit integer, which forces the three-byte prefix.
void Asm::vcvtsi2sd(Xmm dst, Reg src) { Note note(*this); vex_rr(3, 1, 1, 0x2A, dst, dst, src); }
// Truncates toward zero. A NaN or a value out of range gives 0x8000000000000000.
void Asm::vcvttsd2si(Reg dst, Xmm src) { Note note(*this); vex_rr(3, 1, 1, 0x2C, dst, 0, src); }
void Asm::vmovq_xr(Xmm dst, Reg src) { Note note(*this); vex_rr(1, 1, 1, 0x6E, dst, 0, src); }
// The vector register sits in the reg field even as the source, so the operands go in the other
// way round from vmovq_xr.
void Asm::vmovq_rx(Reg dst, Xmm src) { Note note(*this); vex_rr(1, 1, 1, 0x7E, src, 0, dst); }
void Asm::vmovmskpd(Reg dst, Xmm src) { Note note(*this); vex_rr(1, 1, 0, 0x50, dst, 0, src); }

// Clears the upper halves of all sixteen registers, so no 256-bit value may be live across it. F8
// is the two-byte prefix's payload with vvvv unused and l and pp 0.
void Asm::vzeroupper() {
    Note note(*this);
    byte(0xC5);
    byte(0xF8);
    byte(0x77);
}

void Asm::vmovupd_rm(Xmm dst, const Mem& m) { Note note(*this); vex256_rm(1, 1, 0x10, dst, 0, m, 0); }
void Asm::vmovupd_mr(const Mem& m, Xmm src) { Note note(*this); vex256_rm(1, 1, 0x11, src, 0, m, 0); }

void Asm::vmov_rr256(Xmm dst, Xmm src) {
    Note note(*this);
    if (dst != src) vex256_rr(1, 1, 0x28, dst, 0, src);
}

void Asm::vmovups256_rm(Xmm dst, const Mem& m) { Note note(*this); vex256_rm(0, 1, 0x10, dst, 0, m, 0); }
void Asm::vmovups256_mr(const Mem& m, Xmm src) { Note note(*this); vex256_rm(0, 1, 0x11, src, 0, m, 0); }
void Asm::vpd256_rrr(Fop op, Xmm dst, Xmm a, Xmm b) { Note note(*this); vex256_rr(1, 1, fop_opcode(op), dst, a, b); }
void Asm::vpd256_rrm(Fop op, Xmm dst, Xmm a, const Mem& m) { Note note(*this); vex256_rm(1, 1, fop_opcode(op), dst, a, m, 0); }
void Asm::vop256_rrr(Vop op, Xmm dst, Xmm a, Xmm b) { Note note(*this); vex256_rr(1, 1, vop_opcode(op), dst, a, b); }
void Asm::vop256_rm(Vop op, Xmm dst, Xmm a, const Mem& m) { Note note(*this); vex256_rm(1, 1, vop_opcode(op), dst, a, m, 0); }
void Asm::vps256_rrr(Fop op, Xmm dst, Xmm a, Xmm b) { Note note(*this); vex256_rr(0, 1, fop_opcode(op), dst, a, b); }

void Asm::vcmppd256(Xmm dst, Xmm a, Xmm b, int64_t pred) {
    Note note(*this);
    vex256_rr(1, 1, 0xC2, dst, a, b);
    imm8(pred);
}

void Asm::vcmppd256_rm(Xmm dst, Xmm a, const Mem& m, int64_t pred) {
    Note note(*this);
    // The tail of 1 is the predicate byte emitted next.
    vex256_rm(1, 1, 0xC2, dst, a, m, 1);
    imm8(pred);
}

void Asm::vroundpd256(Xmm dst, Xmm src, int64_t mode) {
    Note note(*this);
    vex256_rr(1, 3, 0x09, dst, 0, src);
    imm8(mode);
}

// Each lane takes b where the sign bit of the mask's lane is set, else a; a vcmppd256 result
// serves as such a mask.
void Asm::vblendvpd(Xmm dst, Xmm a, Xmm b, Xmm mask) {
    Note note(*this);
    vex256_rr(1, 3, 0x4B, dst, a, b);
    // The fourth register travels in the top four bits of a trailing byte: mask 3 gives 0x30.
    byte(16 * mask);
}

// Rounds by the current MXCSR mode; the truncating conversion has the same opcode with pp 1. The
// four dwords land in the low half of dst.
void Asm::vcvtpd2dq(Xmm dst, Xmm src) { Note note(*this); vex256_rr(3, 1, 0xE6, dst, 0, src); }
void Asm::vcvtpd2ps256(Xmm dst, Xmm src) { Note note(*this); vex256_rr(1, 1, 0x5A, dst, 0, src); }
void Asm::vcvtps2pd256(Xmm dst, Xmm src) { Note note(*this); vex256_rr(0, 1, 0x5A, dst, 0, src); }
void Asm::vcvtps2pd_rm(Xmm dst, const Mem& m) { Note note(*this); vex256_rm(0, 1, 0x5A, dst, 0, m, 0); }
void Asm::vpmovsxdq(Xmm dst, Xmm src) { Note note(*this); vex256_rr(1, 2, 0x25, dst, 0, src); }
// Multiplies only the signed low dwords of each quadword lane, giving full 64-bit products.
void Asm::vpmuldq256(Xmm dst, Xmm a, Xmm b) { Note note(*this); vex256_rr(1, 2, 0x28, dst, a, b); }
void Asm::vpbroadcastq256(Xmm dst, Xmm src) { Note note(*this); vex256_rr(1, 2, 0x59, dst, 0, src); }
void Asm::vbroadcastss(Xmm dst, Xmm src) { Note note(*this); vex256_rr(1, 2, 0x18, dst, 0, src); }
void Asm::vbroadcastsd(Xmm dst, Xmm src) { Note note(*this); vex256_rr(1, 2, 0x19, dst, 0, src); }
void Asm::vpaddq256_rm(Xmm dst, Xmm a, const Mem& m) { Note note(*this); vex256_rm(1, 1, 0xD4, dst, a, m, 0); }

// Here vvvv names the destination and reg holds the opcode digit 6, unlike the three-operand
// forms. A count above 63 clears the lanes.
void Asm::vpsllq256(Xmm dst, Xmm src, int64_t n) {
    Note note(*this);
    vex256_rr(1, 1, 0x73, 6, dst, src);
    imm8(n);
}

void Asm::vmovmskpd256(Reg dst, Xmm src) { Note note(*this); vex256_rr(1, 1, 0x50, dst, 0, src); }

}  // namespace zyl::x64

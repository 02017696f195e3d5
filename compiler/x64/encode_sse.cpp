// Legacy SSE forms, AES rounds and carry-less multiply. The mandatory prefix
// always precedes REX.
#include "x64/asm.hpp"

namespace zyl::x64 {

// A REX counts only directly before the opcode bytes: ahead of 66 or F3 it would be ignored, and
// registers 8 to 15 would lose their top bit. x is the index register of a memory operand, 0 where
// there is none.
void Asm::sse_head(int prefix, int esc, int op, int reg, int x, int b) {
    Note note(*this);
    if (prefix != 0) byte(prefix);
    rex(0, reg, x, b, false);
    byte(0x0F);
    // esc picks the opcode map: 0 is plain 0F, 1 is 0F 38, 2 is 0F 3A, so aesenc comes out as 66
    // 0F 38 DC.
    if (esc == 1) byte(0x38);
    if (esc == 2) byte(0x3A);
    byte(op);
}

void Asm::sse_rr(int prefix, int esc, int op, int reg, int rm) {
    Note note(*this);
    sse_head(prefix, esc, op, reg, 0, rm);
    modrm_reg(reg, rm);
}

void Asm::sse_rm(int prefix, int esc, int op, int reg, const Mem& m) {
    Note note(*this);
    sse_head(prefix, esc, op, reg, index_or_zero(m), base_or_zero(m));
    modrm_mem(reg, m, 0);
}

void Asm::movdqu_rm(Xmm dst, const Mem& m) { Note note(*this); sse_rm(0xF3, 0, 0x6F, dst, m); }
void Asm::movdqu_mr(const Mem& m, Xmm src) { Note note(*this); sse_rm(0xF3, 0, 0x7F, src, m); }
void Asm::movdqa_rr(Xmm dst, Xmm src) { Note note(*this); sse_rr(0x66, 0, 0x6F, dst, src); }
void Asm::pxor(Xmm dst, Xmm src) { Note note(*this); sse_rr(0x66, 0, 0xEF, dst, src); }
void Asm::por(Xmm dst, Xmm src) { Note note(*this); sse_rr(0x66, 0, 0xEB, dst, src); }
void Asm::pshufb(Xmm dst, Xmm src) { Note note(*this); sse_rr(0x66, 1, 0x00, dst, src); }
void Asm::aesenc(Xmm dst, Xmm src) { Note note(*this); sse_rr(0x66, 1, 0xDC, dst, src); }
void Asm::aesenclast(Xmm dst, Xmm src) { Note note(*this); sse_rr(0x66, 1, 0xDD, dst, src); }

// Bit 0 of imm picks the quadword of dst and bit 4 that of src: 0x11 multiplies the two high
// halves. The product overwrites dst.
void Asm::pclmulqdq(Xmm dst, Xmm src, int64_t imm) {
    Note note(*this);
    sse_rr(0x66, 2, 0x44, dst, src);
    imm8(imm);
}

void Asm::sse_shift_ri(SseShift op, Xmm r, int64_t n) {
    Note note(*this);
    // 66 0F 72 /6 and /2 shift dwords, 66 0F 73 /7 and /3 the whole register by bytes.
    switch (op) {
        // The ModRM reg field holds the opcode digit here, so r is both source and result.
        case SseShift::pslld: sse_rr(0x66, 0, 0x72, 6, r); break;
        case SseShift::psrld: sse_rr(0x66, 0, 0x72, 2, r); break;
        case SseShift::pslldq: sse_rr(0x66, 0, 0x73, 7, r); break;
        case SseShift::psrldq: sse_rr(0x66, 0, 0x73, 3, r); break;
    }
    imm8(n);
}

}  // namespace zyl::x64

// The C call kernel: calls the C function of a call frame (rdi) by the
// System V convention. The frame's argument words go to the registers and
// the stack, its result words take rax, rdx, xmm0 and xmm1. XMM8..13, which
// generated code keeps across calls and C does not, are saved around the call.
#include "x64/kernels.hpp"

namespace zyl::x64 {

void kernel_ffi_ccall(Asm& a) {
    a.push(RBP);
    a.mov_rr(RBP, RSP);
    a.push(RBX);
    a.push(R12);
    a.alu_ri(Alu::sub, RSP, 0x30);
    for (int i = 0; i < 6; ++i) a.vmovsd_mr(at(RSP, 8 * i), Xmm(8 + i));
    a.mov_rr(RBX, RDI);
    // k stack words, rounded up to 16 bytes.
    a.mov_rm(RCX, at(RBX, 144));
    a.mov_rr(RAX, RCX);
    a.shift_ri(Shift::shl, RAX, 3);
    a.alu_ri(Alu::add, RAX, 15);
    a.alu_ri(Alu::and_, RAX, -16);
    a.alu_rr(Alu::sub, RSP, RAX);
    int64_t loop = a.new_label(), done = a.new_label();
    a.alu_rr(Alu::xor_, R11, R11);
    a.bind(loop);
    a.alu_rr(Alu::cmp, R11, RCX);
    a.jcc(CC_GE, done);
    a.mov_rm(RAX, at_index(RBX, R11, 8, 208));
    a.mov_mr(at_index(RSP, R11, 8, 0), RAX);
    a.alu_ri(Alu::add, R11, 1);
    a.jmp(loop);
    a.bind(done);
    for (int i = 0; i < 8; ++i) a.vmovsd_rm(Xmm(i), at(RBX, 72 + 8 * i));
    static const Reg INTS[] = {RDI, RSI, RDX, RCX, R8, R9};
    for (int i = 0; i < 6; ++i) a.mov_rm(INTS[i], at(RBX, 8 + 8 * i));
    a.mov_rm(RAX, at(RBX, 200));
    a.mov_rm(R10, at(RBX, 0));
    a.call_r(R10);
    a.mov_mr(at(RBX, 152), RAX);
    a.mov_mr(at(RBX, 160), RDX);
    a.vmovsd_mr(at(RBX, 168), XMM0);
    a.vmovsd_mr(at(RBX, 176), XMM1);
    a.lea(RSP, at(RBP, -0x40));
    for (int i = 0; i < 6; ++i) a.vmovsd_rm(Xmm(8 + i), at(RSP, 8 * i));
    a.alu_ri(Alu::add, RSP, 0x30);
    a.pop(R12);
    a.pop(RBX);
    a.pop(RBP);
    a.ret();
}

}  // namespace zyl::x64

namespace zyl::x64 {

// The Windows x64 C call kernel: four register words of each kind, by
// position, over a 32-byte shadow area. A Windows C function preserves rsi,
// rdi and xmm6..15 itself, so no float register is saved here.
void kernel_ffi_ccall_win(Asm& a) {
    a.push(RBP);
    a.mov_rr(RBP, RSP);
    a.push(RBX);
    a.push(R12);
    a.mov_rr(RBX, RDI);
    // The shadow area and k stack words, rounded up to 16 bytes.
    a.mov_rm(RCX, at(RBX, 144));
    a.mov_rr(RAX, RCX);
    a.shift_ri(Shift::shl, RAX, 3);
    a.alu_ri(Alu::add, RAX, 47);
    a.alu_ri(Alu::and_, RAX, -16);
    a.alu_rr(Alu::sub, RSP, RAX);
    int64_t loop = a.new_label(), done = a.new_label();
    a.alu_rr(Alu::xor_, R11, R11);
    a.bind(loop);
    a.alu_rr(Alu::cmp, R11, RCX);
    a.jcc(CC_GE, done);
    a.mov_rm(RAX, at_index(RBX, R11, 8, 208));
    a.mov_mr(at_index(RSP, R11, 8, 32), RAX);
    a.alu_ri(Alu::add, R11, 1);
    a.jmp(loop);
    a.bind(done);
    for (int i = 0; i < 4; ++i) a.vmovsd_rm(Xmm(i), at(RBX, 72 + 8 * i));
    static const Reg INTS[] = {RCX, RDX, R8, R9};
    for (int i = 0; i < 4; ++i) a.mov_rm(INTS[i], at(RBX, 8 + 8 * i));
    a.mov_rm(R10, at(RBX, 0));
    a.call_r(R10);
    a.mov_mr(at(RBX, 152), RAX);
    a.mov_mr(at(RBX, 160), RDX);
    a.vmovsd_mr(at(RBX, 168), XMM0);
    a.vmovsd_mr(at(RBX, 176), XMM1);
    a.lea(RSP, at(RBP, -0x10));
    a.pop(R12);
    a.pop(RBX);
    a.pop(RBP);
    a.ret();
}

void kernel_ffi_ccall(Asm& a, bool win) {
    if (win) return kernel_ffi_ccall_win(a);
    kernel_ffi_ccall(a);
}

}  // namespace zyl::x64

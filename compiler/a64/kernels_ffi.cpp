// The AArch64 C call kernel, used for both C call names: a frame's words go
// to x0-x7, d0-d7, x8 and the stack, the function is called through x16,
// and x0, x1 and d0-d3 come back into the frame. And the Windows-on-Arm entry
// stub, which ends through the imported ExitProcess.
#include "a64/kernels.hpp"

#include "a64/gen.hpp"

namespace zyl::a64 {

void kernel_ffi_ccall(Asm& a) {
    a.push_pair(29, 30);
    a.push_pair(19, 20);
    a.mov_rr(29, SP);
    a.mov_rr(19, 0);
    // x18 holds the thread's call-depth word, which C code may use as a
    // scratch register: x20, saved above, keeps it across the call.
    a.mov_rr(20, 18);
    a.ldr(9, 19, 144);
    a.alu_ri(AddSub::add, 10, 9, 1);
    a.shift_ri(Shift::lsr, 10, 10, 1);
    a.shift_ri(Shift::lsl, 10, 10, 4);
    a.mov_rr(11, SP);
    a.alu_rr(Alu::sub, 11, 11, 10);
    a.mov_rr(SP, 11);
    a.mov_ri(11, 0);
    a.alu_ri(AddSub::add, 12, 19, 208);
    int64_t loop = a.new_label(), done = a.new_label();
    a.bind(loop);
    a.cmp_rr(11, 9);
    a.b_cond(GE, done);
    a.ldr_idx(13, 12, 11);
    a.str_idx(13, SP, 11);
    a.alu_ri(AddSub::add, 11, 11, 1);
    a.b(loop);
    a.bind(done);
    for (int k = 0; k < 8; ++k) a.ldr_d(k, 19, 72 + 8 * k);
    a.ldr(8, 19, 136);
    a.ldr(16, 19, 0);
    for (int k = 0; k < 8; ++k) a.ldr(k, 19, 8 + 8 * k);
    a.blr(16);
    a.str(0, 19, 152);
    a.str(1, 19, 160);
    for (int k = 0; k < 4; ++k) a.str_d(k, 19, 168 + 8 * k);
    a.mov_rr(18, 20);
    a.mov_rr(SP, 29);
    a.pop_pair(19, 20);
    a.pop_pair(29, 30);
    a.ret();
}

void windows_entry(Asm& a) {
    // Two zero words: the empty argument vector; rt.init reads the command
    // line from Windows itself.
    a.alu_ri(AddSub::sub, SP, SP, 16);
    a.mov_ri(16, 0);
    // No call-depth limit until rt.init sets one.
    a.str(16, DEPTH, WIN_TEB_LIMIT);
    a.str(16, SP, 0);
    a.str(16, SP, 8);
    a.mov_ri(0, 0);
    a.mov_rr(1, SP);
    a.bl("rt.init");
    a.bl("main");
    // rt.exit flushes the output and writes the reports before it ends the
    // process; ExitProcess only if it ever returns.
    a.mov_ri(0, 0);
    a.bl("rt.exit");
    a.adr_sym(16, "imp:ExitProcess");
    a.ldr(16, 16, 0);
    a.blr(16);
    a.brk();
}

}  // namespace zyl::a64

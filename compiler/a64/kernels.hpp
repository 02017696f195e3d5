#pragma once
// The AArch64 machine-code kernels: fixed routines assembled in place of the
// bodies of runtime functions with reserved names. Each emitter appends the
// whole kernel, its return included; kernels use label fix-ups only.
#include <string>
#include <vector>

#include "a64/asm.hpp"

namespace zyl::a64 {

// The reserved names that have an AArch64 kernel, in the order the
// generator tests them.
const std::vector<std::string>& KERNEL_NAMES();
bool has_kernel(const std::string& name);
// Emits the kernel of name into a; any other name is an internal error.
void gen_kernel(Asm& a, const std::string& name);

void kernel_axpy(Asm& a);
void kernel_axpyf(Asm& a);
void kernel_axpyi(Asm& a);
void kernel_escape(Asm& a);
void kernel_zip(Asm& a);
void kernel_zip32(Asm& a);
void kernel_scal(Asm& a);
void kernel_scal32(Asm& a);
void kernel_widen(Asm& a);
void kernel_narrow(Asm& a);
void kernel_sum16(Asm& a, bool f32);
void kernel_mm(Asm& a);
void kernel_limb_row(Asm& a);
void kernel_mm32(Asm& a);
void kernel_aes_blocks(Asm& a);
void kernel_aes_ghash(Asm& a);
// The C call kernel of "rt.ffi_ccall" and "rt.ffi_ccall_win" alike.
void kernel_ffi_ccall(Asm& a);
// Appends the Windows-on-Arm entry stub after the entry's mov x29, #0.
void windows_entry(Asm& a);

// One variant of the zip and scale kernels.
void zip_loop(Asm& a, int code);
void zip32_loop(Asm& a, int code);
void scal_loop(Asm& a, int code, int order);
void scal32_loop(Asm& a, int code, int order);
void mm_body(Asm& a, bool single);

// The operation of a code: 0 fadd, 1 fsub, 2 fmul, 3 fdiv.
Fop fop_of(int code);
// cbz flag over the pair that rounds r to single precision and back.
void round_q(Asm& a, int flag, int r);
void round_d(Asm& a, int flag, int r);
// x8 = n >> s steps, x9 = the n - (x8 << s) elements left.
void split_by_2(Asm& a, int n);
void split_by_4(Asm& a, int n);

}  // namespace zyl::a64

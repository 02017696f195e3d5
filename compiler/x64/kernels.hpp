#pragma once
// The emitters of the machine-code kernels, one per reserved runtime name;
// each appends the whole kernel, its return included.
#include "x64/asm.hpp"

namespace zyl::x64 {

void kernel_fill(Asm& a);
void kernel_axpy(Asm& a);
void kernel_axpyf(Asm& a);
void kernel_axpyi(Asm& a);
void kernel_axpy32(Asm& a);
void kernel_escape(Asm& a);
void kernel_zip(Asm& a);
void kernel_zip32(Asm& a);
void kernel_scal(Asm& a);
void kernel_scal32(Asm& a);
void kernel_widen(Asm& a);
void kernel_narrow(Asm& a);
void kernel_sum16(Asm& a, bool f32);
void kernel_exp(Asm& a);
void kernel_aes_ok(Asm& a);
void kernel_aes_blocks(Asm& a);
void kernel_aes_ghash(Asm& a);
void kernel_aes_ctr(Asm& a);
void kernel_aes_ghash8(Asm& a);
void kernel_aes_gcm(Asm& a);
void kernel_aes_wide_ok(Asm& a);
void kernel_sha_ok(Asm& a);
void kernel_sha_blocks(Asm& a);
void kernel_sha1_blocks(Asm& a);
void kernel_sha512_blocks(Asm& a);
// With vec false, the rounds of level 2 run as level 1.
void kernel_sha512_blocks(Asm& a, bool vec);
void kernel_bmi2_ok(Asm& a);
void kernel_chacha_blocks(Asm& a);
void kernel_chacha_blocks_wide(Asm& a);
void kernel_chapoly_seal(Asm& a);
void kernel_avx2_ok(Asm& a);
// With eight false the answer stops at 2 (the six-block kernels).
void kernel_avx2_ok(Asm& a, bool eight);
void kernel_chacha_blocks8(Asm& a);
void kernel_chapoly_seal8(Asm& a);
void kernel_poly_blocks(Asm& a);
void kernel_limb_row(Asm& a);
void kernel_limb_adx_ok(Asm& a);
void kernel_crc_ok(Asm& a);
void kernel_crc_fold(Asm& a);
void kernel_keccak(Asm& a);
void kernel_md5_blocks(Asm& a);
void kernel_cpu_ok(Asm& a);
// The C call kernels: System V, or the Windows x64 convention when win.
void kernel_ffi_ccall(Asm& a, bool win);
void kernel_ffi_ccall(Asm& a);
void kernel_ffi_ccall_win(Asm& a);

// One variant of the zip and scale kernels.
void zip_loop(Asm& a, int code);
void zip32_loop(Asm& a, int code);
void scal_loop(Asm& a, int code, int order);
void scal32_loop(Asm& a, int code, int order);

// The start the processor tests share: rbx saved (cpuid writes it) and a
// jump to `no` unless cpuid has leaf 7.
void feature_leaf7(Asm& a, int64_t no);
// Then a jump to `no` unless the system saves the ymm registers (leaf 1 ecx
// bits 27 and 28, xgetbv bits 1 and 2); with `keep_xcr0`, xgetbv's low word
// is left in r11 for tests of further state.
void feature_ymm(Asm& a, int64_t no, bool keep_xcr0);
// feature_leaf7 and feature_ymm, then a jump to `no` unless leaf 7 has AVX2
// (ebx bit 5); leaf 7's ecx is left in rcx.
void feature_avx2(Asm& a, int64_t no);
// A whole kernel: rax 1 when cpuid's leaf 7 sets every bit of `bits` in
// ebx, else 0.
void feature_leaf7_ebx(Asm& a, int64_t bits);
// The end of a feature test: rax 1, rbx restored and a return, then at `no`
// the same with 0.
void feature_answer(Asm& a, int64_t no);

// The operation of a code: 0 add, 1 subtract, 2 multiply, 3 divide.
Fop fop_of_code(int code);
// Rounds the doubles of r to single precision and back when flag is set.
void maybe_round(Asm& a, Reg flag, bool packed, Xmm r);
void round_pd(Asm& a, Xmm r);
void round_sd(Asm& a, Xmm r);

}  // namespace zyl::x64

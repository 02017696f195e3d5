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

}  // namespace zyl::x64

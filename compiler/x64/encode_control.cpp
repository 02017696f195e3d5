// Control-flow and system encoders. Branches and calls keep to the window.
#include "x64/asm.hpp"

namespace zyl::x64 {

void Asm::jmp_r(Reg r) {
    int64_t start = len();
    rex(0, 0, 0, r, false);
    byte(0xFF);
    byte(0xE0 + low(r));
    keep_in_window(start);
}

void Asm::call_r(Reg r) {
    int64_t start = len();
    rex(0, 0, 0, r, false);
    byte(0xFF);
    byte(0xD0 + low(r));
    keep_in_window(start);
}

void Asm::call_sym(const std::string& name) {
    byte(0xE8);
    fixups.push_back(Fixup{len(), -1, name, 0});
    imm32(0);
    keep_in_window(len() - 5);
}

void Asm::call_import(const std::string& name) {
    byte(0xFF);
    byte(0x15);
    fixups.push_back(Fixup{len(), -1, "imp:" + name, 0});
    imm32(0);
}

void Asm::ret() {
    byte(0xC3);
    keep_in_window(len() - 1);
}

void Asm::syscall() {
    byte(0x0F);
    byte(0x05);
}

void Asm::ud2() {
    byte(0x0F);
    byte(0x0B);
}

void Asm::cpuid() {
    byte(0x0F);
    byte(0xA2);
}

}  // namespace zyl::x64

// Control-flow and system encoders. Branches and calls keep to the window.
#include "x64/asm.hpp"

namespace zyl::x64 {

// Emits jumps, calls, returns and a few system instructions. Direct and register branches are
// written first and then passed to keep_in_window with their start, while call_import and syscall
// end in a barrier. Code that cannot fall through also records its end as dead, by dead_end or in
// dead_at.
void Asm::jmp_r(Reg r) {
    Note note(*this);
    int64_t start = len();
    rex(0, 0, 0, r, false);
    byte(0xFF);
    byte(0xE0 + low(r));
    keep_in_window(start);
    dead_end();
}

void Asm::call_r(Reg r) {
    Note note(*this);
    int64_t start = len();
    rex(0, 0, 0, r, false);
    byte(0xFF);
    byte(0xD0 + low(r));
    keep_in_window(start);
}

void Asm::call_sym(const std::string& name) {
    Note note(*this);
    byte(0xE8);
    // Recorded before the zero placeholder, so len() is the field's own offset.
    fixups.push_back(Fixup{len(), -1, name, 0});
    imm32(0);
    keep_in_window(len() - 5);
}

void Asm::call_import(const std::string& name) {
    Note note(*this, false);
    byte(0xFF);
    byte(0x15);
    fixups.push_back(Fixup{len(), -1, "imp:" + name, 0});
    imm32(0);
    barrier();
}

void Asm::ret() {
    Note note(*this);
    byte(0xC3);
    keep_in_window(len() - 1);
    dead_end();
}

void Asm::syscall() {
    Note note(*this, false);
    byte(0x0F);
    byte(0x05);
    barrier();
}

void Asm::ud2() {
    Note note(*this, false);
    byte(0x0F);
    byte(0x0B);
    dead_at = len();
}

void Asm::cpuid() {
    Note note(*this, false);
    byte(0x0F);
    byte(0xA2);
}

}  // namespace zyl::x64

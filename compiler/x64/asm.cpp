// Operand encoding, labels, jump relaxation and the 32-byte window rule.
#include "x64/asm.hpp"

namespace zyl::x64 {

Mem at(Reg base, int64_t disp) { return Mem{base, -1, 1, disp, ""}; }
Mem at_index(Reg base, Reg index, int scale, int64_t disp) { return Mem{base, index, scale, disp, ""}; }
Mem at_sym(const std::string& sym, int64_t disp) { return Mem{-1, -1, 1, disp, sym}; }

bool fits_i8(int64_t v) { return v >= -128 && v <= 127; }
bool fits_i32(int64_t v) { return v >= -2147483648LL && v <= 2147483647LL; }
int ext(int r) { return r >= 8 ? 1 : 0; }
int low(int r) { return r & 7; }
int index_or_zero(const Mem& m) { return m.index == -1 ? 0 : m.index; }
int base_or_zero(const Mem& m) { return m.base == -1 ? 0 : m.base; }

Cond invert(Cond cc) { return Cond(cc ^ 1); }

Cond swap_cc(Cond cc) {
    switch (cc) {
        case CC_L: return CC_G;
        case CC_G: return CC_L;
        case CC_LE: return CC_GE;
        case CC_GE: return CC_LE;
        case CC_B: return CC_A;
        case CC_A: return CC_B;
        case CC_BE: return CC_AE;
        case CC_AE: return CC_BE;
        // Equality, sign, overflow and parity do not depend on the order.
        case CC_O: case CC_NO: case CC_E: case CC_NE: case CC_S: case CC_NS: case CC_P: case CC_NP: return cc;
    }
    return cc;
}

Asm new_asm() { return Asm{}; }

void Asm::fail(const std::string& message) {
    if (!fault) fault = Fault{message};
}

void Asm::byte(int64_t v) { code.push_back(uint8_t(v & 255)); }

void Asm::imm8(int64_t v) {
    if (v < -128 || v > 255) fail("immediate " + std::to_string(v) + " does not fit 8 bits");
    byte(v);
}

void Asm::imm32(int64_t v) {
    if (v < -2147483648LL || v > 4294967295LL) fail("immediate " + std::to_string(v) + " does not fit 32 bits");
    for (int i = 0; i < 4; i++) byte(int64_t(uint64_t(v) >> (8 * i)));
}

void Asm::simm32(int64_t v) {
    if (!fits_i32(v)) fail("immediate " + std::to_string(v) + " does not fit a signed 32-bit field");
    imm32(v);
}

void Asm::imm64(int64_t v) {
    for (int i = 0; i < 8; i++) byte(int64_t(uint64_t(v) >> (8 * i)));
}

void Asm::rex(int w, int r, int x, int b, bool force) {
    int v = 64 + 8 * w + 4 * ext(r) + 2 * ext(x) + ext(b);
    if (v != 64 || force) byte(v);
}

void Asm::modrm_reg(int reg, int rm) { byte(192 + 8 * low(reg) + low(rm)); }

void Asm::modrm_mem(int reg, const Mem& m, int64_t tail) {
    if (m.base < 0) {
        byte(8 * low(reg) + 5);
        fixups.push_back(Fixup{len(), -1, m.sym, tail});
        simm32(m.disp);
        return;
    }
    bool sib = m.index >= 0 || low(m.base) == 4;
    int rm = sib ? 4 : low(m.base);
    int mod = (m.disp == 0 && low(m.base) != 5) ? 0 : fits_i8(m.disp) ? 1 : 2;
    byte(64 * mod + 8 * low(reg) + rm);
    if (sib) {
        // Index field 4 without REX.X means "no index": RSP cannot be one.
        if (m.index == RSP) fail("rsp cannot be an index register");
        int i = m.index < 0 ? 4 : low(m.index);
        int ss = 0;
        if (m.index >= 0) {
            if (m.scale == 1) {
                ss = 0;
            } else if (m.scale == 2) {
                ss = 1;
            } else if (m.scale == 4) {
                ss = 2;
            } else if (m.scale == 8) {
                ss = 3;
            } else {
                fail("scale " + std::to_string(m.scale) + " is not 1, 2, 4 or 8");
            }
        }
        byte(64 * ss + 8 * i + low(m.base));
    }
    if (mod == 1) byte(m.disp);
    if (mod == 2) simm32(m.disp);
}

void Asm::op_rr(bool esc, int op, Reg reg, Reg rm) {
    rex(1, reg, 0, rm, false);
    if (esc) byte(0x0F);
    byte(op);
    modrm_reg(reg, rm);
}

void Asm::op_rm(bool esc, int op, Reg reg, const Mem& m) {
    rex(1, reg, index_or_zero(m), base_or_zero(m), false);
    if (esc) byte(0x0F);
    byte(op);
    modrm_mem(reg, m, 0);
}

bool Asm::label_ok(int64_t l) {
    if (l >= 0 && l < int64_t(labels.size())) return true;
    fail("label " + std::to_string(l) + " does not exist");
    return false;
}

int64_t Asm::new_label() {
    labels.push_back(-1);
    return int64_t(labels.size()) - 1;
}

void Asm::bind(int64_t l) {
    if (label_ok(l)) labels[l] = len();
    flag_end = -1;
}

void Asm::mark_flags(int64_t start) {
    flag_start = start;
    flag_end = len();
}

void Asm::rel32_label(int64_t l) {
    fixups.push_back(Fixup{len(), l, "", 0});
    imm32(0);
}

void Asm::table_entry(int64_t start, int64_t l) {
    fixups.push_back(Fixup{len(), l, "", start - (len() + 4)});
    imm32(0);
}

bool Asm::reaches_back(int64_t l) {
    if (!label_ok(l)) return false;
    int64_t to = labels[l];
    // The window term covers the largest padding that may land in front of
    // the 2-byte jump.
    return to >= 0 && to - (len() + 2 + window) >= -128;
}

void Asm::close_short(int64_t l) {
    if (!label_ok(l) || code.empty()) return;
    int64_t rel = labels[l] - len();
    if (!fits_i8(rel)) fail("short jump of " + std::to_string(rel) + " bytes");
    code.back() = uint8_t(rel & 255);
}

void Asm::jmp(int64_t l) {
    int64_t start = len();
    if (reaches_back(l)) {
        byte(0xEB);
        byte(0);
        keep_in_window(start);
        close_short(l);
    } else {
        byte(0xE9);
        rel32_label(l);
        keep_in_window(start);
    }
}

void Asm::jcc(Cond cc, int64_t l) {
    // A compare just before the jump moves with it as one fused unit.
    int64_t start = flag_end == len() ? flag_start : len();
    if (reaches_back(l)) {
        byte(0x70 + cc);
        byte(0);
        keep_in_window(start);
        close_short(l);
    } else {
        byte(0x0F);
        byte(0x80 + cc);
        rel32_label(l);
        keep_in_window(start);
    }
}

void Asm::keep_in_window(int64_t start) {
    int64_t end = len(), w = window;
    if (w == 0 || start % w == 0) return;
    if (start / w == (end - 1) / w && end % w != 0) return;
    std::vector<uint8_t> saved(code.begin() + start, code.end());
    code.resize(size_t(start));
    int64_t pad = w - start % w;
    nops(pad);
    code.insert(code.end(), saved.begin(), saved.end());
    for (size_t i = fixups.size(); i > 0 && fixups[i - 1].at >= start; i--) fixups[i - 1].at += pad;
}

void Asm::nops(int64_t n) {
    static const std::vector<std::vector<uint8_t>> forms = {
        {0x90},
        {0x66, 0x90},
        {0x0F, 0x1F, 0x00},
        {0x0F, 0x1F, 0x40, 0x00},
        {0x0F, 0x1F, 0x44, 0x00, 0x00},
        {0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00},
        {0x0F, 0x1F, 0x80, 0x00, 0x00, 0x00, 0x00},
        {0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00},
    };
    while (n > 0) {
        int64_t k = n < 8 ? n : 8;
        const auto& f = forms[size_t(k - 1)];
        code.insert(code.end(), f.begin(), f.end());
        n -= k;
    }
}

Result<Unit, Fault> Asm::resolve_labels() {
    if (fault) return err(*fault);
    std::vector<Fixup> rest;
    for (const Fixup& f : fixups) {
        if (f.label < 0) {
            rest.push_back(f);
            continue;
        }
        if (f.label >= int64_t(labels.size())) return err(Fault{"label " + std::to_string(f.label) + " does not exist"});
        int64_t to = labels[f.label];
        if (to < 0) return err(Fault{"label " + std::to_string(f.label) + " was never placed"});
        int64_t rel = to - (f.at + 4 + f.tail);
        if (!fits_i32(rel)) return err(Fault{"label " + std::to_string(f.label) + " is out of 32-bit reach"});
        for (int i = 0; i < 4; i++) code[size_t(f.at + i)] = uint8_t((uint64_t(rel) >> (8 * i)) & 255);
    }
    fixups = std::move(rest);
    return Unit{};
}

}  // namespace zyl::x64

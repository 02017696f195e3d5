// Constants: wide moves, bitmask immediates and fmov's float immediates.
#include "a64/asm.hpp"

namespace zyl::a64 {

namespace {

// The shift works on the unsigned value, so a negative v drags in no sign bits: part(-2, 0) is
// 0xFFFE and part(-2, 3) is 0xFFFF. k must stay in 0 to 3.
int part(int64_t v, int k) { return int((uint64_t(v) >> (16 * k)) & 0xFFFF); }

void count_parts(int64_t v, int& zeros, int& ones) {
    zeros = ones = 0;
    for (int k = 0; k < 4; k++) {
        if (part(v, k) == 0) zeros++;
        if (part(v, k) == 0xFFFF) ones++;
    }
}

uint32_t wide(uint32_t base, int hw, int imm16, int d) {
    return base + uint32_t(hw) * (1u << 21) + uint32_t(imm16) * 32 + uint32_t(d);
}

}  // namespace

void Asm::mov_ri(int d, int64_t v) {
    int zeros, ones;
    count_parts(v, zeros, ones);
    // Parts equal to the filler cost no word, so the commoner filler wins and a tie goes to movz.
    // For -2 the counts are 3 ones and 0 zeros, and a single movn of 1 does.
    if (ones > zeros) {
        // movn sets every other part to 0xFFFF; movk mends the rest.
        int first = 0;
        while (first < 4 && part(v, first) == 0xFFFF) first++;
        if (first == 4) return word(0x92800000u + uint32_t(d));
        word(wide(0x92800000, first, part(v, first) ^ 0xFFFF, d));
        for (int k = first + 1; k < 4; k++)
            if (part(v, k) != 0xFFFF) word(wide(0xF2800000, k, part(v, k), d));
        return;
    }
    int first = 0;
    while (first < 4 && part(v, first) == 0) first++;
    if (first == 4) return word(0xD2800000u + uint32_t(d));
    word(wide(0xD2800000, first, part(v, first), d));
    for (int k = first + 1; k < 4; k++)
        if (part(v, k) != 0) word(wide(0xF2800000, k, part(v, k), d));
}

// Must stay in step with mov_ri: one word per part that differs from the filler, and still one for
// 0 and -1, where none differs.
int mov_cost(int64_t v) {
    int zeros, ones;
    count_parts(v, zeros, ones);
    int n = ones > zeros ? 4 - ones : 4 - zeros;
    return n < 1 ? 1 : n;
}

bool fits_u12(int64_t v) { return v >= 0 && v <= 4095; }

int64_t logical_run(uint64_t p, int e) {
    uint64_t mask = e == 64 ? ~uint64_t(0) : (uint64_t(1) << e) - 1;
    p &= mask;
    if (p == 0 || p == mask) return -1;
    // A run that holds the top bit may wrap round to bit 0, so the scan uses the complement, where
    // the zeros form one block. For p = 0x81 and e = 8, w is 0x7E, s is 1 and n is 6: 2 ones
    // rotated right by 1, returned as 2 * 64 + 1 = 129.
    bool top = (p >> (e - 1)) & 1;
    uint64_t w = top ? p ^ mask : p;
    int s = __builtin_ctzll(w);
    int n = 0;
    while (s + n < 64 && ((w >> (s + n)) & 1)) n++;
    if (s + n < 64 && (w >> (s + n)) != 0) return -1;
    if (top) return int64_t(e - n) * 64 + (e - (s + n)) % e;
    return int64_t(n) * 64 + (e - s) % e;
}

int64_t logical_imm(int64_t v) {
    if (v == 0 || v == -1) return -1;
    uint64_t uv = uint64_t(v);
    int e = 2;
    for (; e < 64; e *= 2) {
        uint64_t m = (uint64_t(1) << e) - 1;
        bool repeats = true;
        for (int k = 1; k < 64 / e && repeats; k++) repeats = ((uv >> (k * e)) & m) == (uv & m);
        if (repeats) break;
    }
    uint64_t pattern = e == 64 ? uv : uv & ((uint64_t(1) << e) - 1);
    int64_t r = logical_run(pattern, e);
    if (r < 0) return -1;
    int64_t ones = r >> 6, rotation = r & 63;
    // The high bits of imms tell the element size, the low ones the run length less one. For 0x0F
    // repeated in each byte, e is 8 and the run is 4, giving 48 | 3 = 51.
    int64_t imms = ((-2 * e) & 63) | (ones - 1);
    int64_t n = e == 64 ? 1 : 0;
    return n * 4096 + rotation * 64 + imms;
}

void Asm::logic_ri(Logic op, int d, int n, int64_t v) {
    uint32_t base = 0;
    switch (op) {
        case Logic::and_: base = 0x92000000; break;
        case Logic::orr: base = 0xB2000000; break;
        case Logic::eor: base = 0xD2000000; break;
        case Logic::ands: base = 0xF2000000; break;
    }
    int64_t code = logical_imm(v);
    if (code < 0) return fail("a64: " + std::to_string(v) + " is not a logical immediate");
    word(base + uint32_t(code) * 1024 + uint32_t(n) * 32 + uint32_t(d));
}

void Asm::tst_ri(int n, int64_t v) { logic_ri(Logic::ands, XZR, n, v); }

int fmov_imm8(uint64_t bits) {
    if (bits & ((uint64_t(1) << 48) - 1)) return -1;
    uint64_t r = (bits >> 54) & 0xFF;
    uint64_t h = (bits >> 62) & 1;
    // Bits 54 to 61 must all be the opposite of bit 62. 1.0 passes and gives 64 + 48 = 112; 0.0
    // has both clear and gives -1.
    if (!((r == 0 && h == 1) || (r == 0xFF && h == 0))) return -1;
    return int((bits >> 63) * 128 + (1 - h) * 64 + ((bits >> 48) & 63));
}

void Asm::fmov_imm(int d, int imm8) {
    if (imm8 < 0 || imm8 > 255) return fail("a64: " + std::to_string(imm8) + " is not an fmov immediate code");
    word(0x1E601000u + uint32_t(imm8) * 8192 + uint32_t(d));
}

}  // namespace zyl::a64

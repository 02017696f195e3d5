// Scalar float, 128-bit memory, vector and crypto encoders.
#include "a64/asm.hpp"

namespace zyl::a64 {

namespace {

uint32_t u(int64_t v) { return uint32_t(uint64_t(v)); }
uint32_t dn(uint32_t base, int d, int n) { return base + u(n) * 32 + u(d); }

struct Named {
    const char* name;
    uint32_t base;
};

// The base word of op in a family's table, or 0.
template <size_t N>
uint32_t lookup(const Named (&table)[N], const std::string& op) {
    for (const Named& row : table)
        if (op == row.name) return row.base;
    return 0;
}

const Named FOP[] = {{"fadd", 0x1E602800}, {"fsub", 0x1E603800}, {"fmul", 0x1E600800}, {"fdiv", 0x1E601800}};
const Named FOP_S[] = {{"fadd", 0x1E202800}, {"fsub", 0x1E203800}, {"fmul", 0x1E200800}, {"fdiv", 0x1E201800}};
const Named FOP1[] = {{"fsqrt", 0x1E61C000},  {"fneg", 0x1E614000},    {"fabs", 0x1E60C000},
                      {"frintm", 0x1E654000}, {"frintp", 0x1E64C000},  {"frintz", 0x1E65C000},
                      {"fcvt_sd", 0x1E624000}, {"fcvt_ds", 0x1E22C000}, {"fmov", 0x1E604000}};
const Named VOP[] = {{"fadd", 0x4E60D400}, {"fsub", 0x4EE0D400}, {"fmul", 0x6E60DC00}, {"fdiv", 0x6E60FC00}};
const Named VOP4[] = {{"fadd", 0x4E20D400}, {"fsub", 0x4EA0D400}, {"fmul", 0x6E20DC00}, {"fdiv", 0x6E20FC00}};
const Named VINT[] = {{"viadd", 0x4EE08400}, {"visub", 0x6EE08400}, {"vand", 0x4E201C00},
                      {"vor", 0x4EA01C00},   {"vxor", 0x6E201C00}};

}  // namespace

void Asm::fop(const std::string& op, int d, int n, int m) {
    uint32_t base = lookup(FOP, op);
    if (!base) return fail("a64: unknown float operation `" + op + "`");
    word(rrr(base, d, n, m));
}

void Asm::fop_s(const std::string& op, int d, int n, int m) {
    uint32_t base = lookup(FOP_S, op);
    if (!base) return fail("a64: unknown single-float operation `" + op + "`");
    word(rrr(base, d, n, m));
}

void Asm::fop1(const std::string& op, int d, int n) {
    uint32_t base = lookup(FOP1, op);
    if (!base) return fail("a64: unknown one-source float operation `" + op + "`");
    word(dn(base, d, n));
}

void Asm::fcmp(int n, int m) { word(0x1E602000u + u(m) * 65536 + u(n) * 32); }
void Asm::scvtf(int d, int n) { word(dn(0x9E620000, d, n)); }
void Asm::fcvtzs(int d, int n) { word(dn(0x9E780000, d, n)); }
void Asm::fmov_xd(int d, int n) { word(dn(0x9E660000, d, n)); }
void Asm::fmov_dx(int d, int n) { word(dn(0x9E670000, d, n)); }

// The scaled form takes multiples of 16 up to 65520, the unscaled one -256
// to 255; anything else would land in the wrong bits.
void Asm::ldr_q(int t, int n, int64_t off) {
    if (off < 0 || off > 65520 || off % 16) return fail("a64: offset " + std::to_string(off) + " out of range");
    word(dn(0x3DC00000, t, n) + u(off / 16) * 1024);
}

void Asm::str_q(int t, int n, int64_t off) {
    if (off < 0 || off > 65520 || off % 16) return fail("a64: offset " + std::to_string(off) + " out of range");
    word(dn(0x3D800000, t, n) + u(off / 16) * 1024);
}

void Asm::ldur_q(int t, int n, int64_t off) {
    if (off < -256 || off > 255) return fail("a64: offset " + std::to_string(off) + " out of range");
    word(dn(0x3CC00000, t, n) + u(off & 511) * 4096);
}

void Asm::stur_q(int t, int n, int64_t off) {
    if (off < -256 || off > 255) return fail("a64: offset " + std::to_string(off) + " out of range");
    word(dn(0x3C800000, t, n) + u(off & 511) * 4096);
}

void Asm::ldr_q_post(int t, int n) { word(dn(0x3CC10400, t, n)); }
void Asm::str_q_post(int t, int n) { word(dn(0x3C810400, t, n)); }
void Asm::ldr_q_reg(int t, int n, int m) { word(rrr(0x3CE06800, t, n, m)); }
void Asm::str_q_reg(int t, int n, int m) { word(rrr(0x3CA06800, t, n, m)); }

void Asm::vop(const std::string& op, int d, int n, int m) {
    uint32_t base = lookup(VOP, op);
    if (!base) return fail("a64: unknown two-lane float operation `" + op + "`");
    word(rrr(base, d, n, m));
}

void Asm::vop4(const std::string& op, int d, int n, int m) {
    uint32_t base = lookup(VOP4, op);
    if (!base) return fail("a64: unknown four-lane float operation `" + op + "`");
    word(rrr(base, d, n, m));
}

void Asm::vint(const std::string& op, int d, int n, int m) {
    uint32_t base = lookup(VINT, op);
    if (!base) return fail("a64: unknown vector integer operation `" + op + "`");
    word(rrr(base, d, n, m));
}

void Asm::vdup(int d, int n) { word(dn(0x4E080400, d, n)); }
void Asm::vdup4(int d, int n) { word(dn(0x4E040400, d, n)); }
void Asm::vdup_x(int d, int n) { word(dn(0x4E080C00, d, n)); }
void Asm::vdup4w(int d, int n) { word(dn(0x4E040C00, d, n)); }
void Asm::vins_hi(int d, int n) { word(dn(0x6E180400, d, n)); }
void Asm::vlane_hi(int d, int n) { word(dn(0x5E180400, d, n)); }
void Asm::umov_hi(int d, int n) { word(dn(0x4E183C00, d, n)); }
void Asm::vcvtn(int d, int n) { word(dn(0x0E616800, d, n)); }
void Asm::vcvtn2(int d, int n) { word(dn(0x4E616800, d, n)); }
void Asm::vcvtl(int d, int n) { word(dn(0x0E617800, d, n)); }
void Asm::vcvtl2(int d, int n) { word(dn(0x4E617800, d, n)); }
void Asm::vfcvtzs2d(int d, int n) { word(dn(0x4EE1B800, d, n)); }
void Asm::vxtn(int d, int n) { word(dn(0x0EA12800, d, n)); }
void Asm::vxtn2(int d, int n) { word(dn(0x4EA12800, d, n)); }
void Asm::vsmull(int d, int n, int m) { word(rrr(0x0EA0C000, d, n, m)); }
void Asm::vsmull2(int d, int n, int m) { word(rrr(0x4EA0C000, d, n, m)); }
void Asm::vadd2d(int d, int n, int m) { word(rrr(0x4EE08400, d, n, m)); }
void Asm::vfaddp_d(int d, int n) { word(dn(0x7E70D800, d, n)); }
void Asm::vaddp_d(int d, int n) { word(dn(0x5EF1B800, d, n)); }
void Asm::vzero(int d) { word(0x6F00E400u + u(d)); }
void Asm::veor(int d, int n, int m) { word(rrr(0x6E201C00, d, n, m)); }
void Asm::vorr(int d, int n, int m) { word(rrr(0x4EA01C00, d, n, m)); }
// Unlike mov_rr, a move to itself is still emitted.
void Asm::vmov(int d, int n) { word(rrr(0x4EA01C00, d, n, n)); }
void Asm::vbif(int d, int n, int m) { word(rrr(0x6EE01C00, d, n, m)); }
void Asm::vbic(int d, int n, int m) { word(rrr(0x4E601C00, d, n, m)); }
void Asm::vfcmgt(int d, int n, int m) { word(rrr(0x6EE0E400, d, n, m)); }

void Asm::vext(int d, int n, int m, int k) {
    if (k < 0 || k > 15) return fail("a64: ext #" + std::to_string(k) + " is outside 0 to 15");
    word(rrr(0x6E000000, d, n, m) + u(k) * 2048);
}

void Asm::vshl4(int d, int n, int k) {
    if (k < 0 || k > 31) return fail("a64: shl #" + std::to_string(k) + " is outside 0 to 31");
    word(dn(0x4F005400, d, n) + u(32 + k) * 65536);
}

void Asm::vushr4(int d, int n, int k) {
    if (k < 1 || k > 32) return fail("a64: ushr #" + std::to_string(k) + " is outside 1 to 32");
    word(dn(0x6F000400, d, n) + u(64 - k) * 65536);
}

void Asm::vrev64(int d, int n) { word(dn(0x4E200800, d, n)); }

void Asm::aese(int d, int n) { word(dn(0x4E284800, d, n)); }
void Asm::aesmc(int d, int n) { word(dn(0x4E286800, d, n)); }
void Asm::pmull(int d, int n, int m) { word(rrr(0x0EE0E000, d, n, m)); }
void Asm::pmull2(int d, int n, int m) { word(rrr(0x4EE0E000, d, n, m)); }

}  // namespace zyl::a64

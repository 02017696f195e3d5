#pragma once
// The AArch64 assembler: the machine code of one unit (a function, the entry
// code or a kernel), its labels and its pending fields. Every encoder appends
// exactly the words the code generator asks for; nothing is reordered.
//
// Registers are plain numbers: x0..x30 are 0..30, 31 is the stack pointer or
// the zero register as the instruction form reads it; v0..v31 are 0..31.
// A broken operand (an immediate or offset outside every form, a label out
// of its field's reach) is never cut to fit: the first such fault is kept
// in `fault`, and `resolve_labels` returns it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codegen/fault.hpp"
#include "host/result.hpp"

namespace zyl::a64 {

using codegen::Fault;

constexpr int SP = 31;
constexpr int XZR = 31;

// The architecture's 4-bit condition numbers.
enum Cond : int { EQ = 0, NE, HS, LO, MI, PL, VS, VC, HI, LS, GE, LT, GT, LE };

// The operations of the float and vector families, named as written in
// assembly: a family's encoder switches over them, so an operation it
// lacks is a compile error, not a failed build of a program.
enum class Fop : uint8_t { fadd, fsub, fmul, fdiv };
enum class Fop1 : uint8_t { fsqrt, fneg, fabs, frintm, frintp, frintz, fcvt_sd, fcvt_ds, fmov };
enum class Vint : uint8_t { viadd, visub, vand, vor, vxor };
// The integer families the same way (`and_` for `and`, a C++ word): the
// register form takes every Alu operation, the 12-bit immediate form the
// add/sub ones, the bitmask immediate form the logical ones.
enum class Alu : uint8_t { add, sub, adds, subs, and_, orr, ands, eor };
enum class AddSub : uint8_t { add, sub, adds, subs };
enum class Logic : uint8_t { and_, orr, eor, ands };
enum class Shift : uint8_t { lsl, lsr, asr };

// The opposite condition.
int invert(int cond);

// base + m << 16 + n << 5 + d: every three-register form.
uint32_t rrr(uint32_t base, int d, int n, int m);

// A pending field. Label fix-ups ("b26", "b19", "adr", "w32") are completed
// by `resolve_labels`; symbol fix-ups ("b26", "adrp", "add12") are left for
// the image builder.
struct Fixup {
    int64_t at = 0;      // offset of the word to complete
    std::string kind;
    int64_t label = -1;  // -1 for a symbol fix-up
    std::string sym;     // empty for a label fix-up
};

struct Asm {
    std::vector<uint8_t> code;
    std::vector<int64_t> labels;  // position per label, -1 while unplaced
    std::vector<Fixup> fixups;    // in the order they were recorded
    std::optional<Fault> fault;   // first broken invariant
    // With `reuse_stored` a load of the stack word that the instruction
    // right before stored, no label between, copies the stored register
    // instead: no wait on the store.
    bool reuse_stored = false;
    int64_t stored_end = -1, stored_off = 0, bound_at = -1;
    int stored_reg = 0;

    void fail(const std::string& message);

    // Buffer and labels.
    void word(uint64_t w);
    int64_t len() const { return int64_t(code.size()); }
    int64_t new_label();
    void bind(int64_t l);
    // Patches every label fix-up and drops it; only symbol fix-ups remain.
    // Returns the first fault of the assembler's life, if any.
    Result<Unit, Fault> resolve_labels();

    // Operations that record a fix-up.
    void b(int64_t l);
    void b_cond(int cond, int64_t l);
    void cbz(int n, int64_t l);
    void cbnz(int n, int64_t l);
    void ldr_lit(int d, int64_t l);
    void adr_label(int d, int64_t l);
    void table_entry(int64_t l);
    void bl(const std::string& sym);
    void adr_sym(int d, const std::string& sym);
    void pool_entry(int64_t v);

    // Moves, arithmetic and logic on X registers.
    void mov_rr(int d, int m);
    void alu_rr(Alu op, int d, int n, int m);
    void alu_ri(AddSub op, int d, int n, int64_t imm);
    void cmp_rr(int n, int m);
    void tst_rr(int n, int m);
    void neg(int d, int m);
    void negs(int d, int m);
    void cmp_ri(int n, int64_t imm);
    void cmn_ri(int n, int64_t imm);
    void cmp_sp(int m);
    void cmp_sign(int n, int m);
    void eor1(int d, int n);
    void mvn(int d, int m);
    void add_lsl(int d, int n, int m, int k);
    void mul(int d, int n, int m);
    void smulh(int d, int n, int m);
    void umulh(int d, int n, int m);
    void rbit(int d, int n);
    void clz(int d, int n);
    void madd(int d, int n, int m, int a);
    void msub(int d, int n, int m, int a);
    void sdiv(int d, int n, int m);
    // d = n rotated right (extr n, n / rorv); the 32-bit forms turn the low
    // half and clear the high one.
    void ror_ri(int d, int n, int k, bool wide);
    void ror_rr(int d, int n, int m, bool wide);
    void shift_rr(Shift op, int d, int n, int m);
    void shift_ri(Shift op, int d, int n, int k);
    void cset(int d, int cond);
    void csel(int d, int n, int m, int cond);
    void csinc(int d, int n, int m, int cond);
    // Add and subtract with the carry flag, the last two setting the flags.
    void adc(int d, int n, int m);
    void adcs(int d, int n, int m);
    void sbcs(int d, int n, int m);

    // Loads and stores with a byte offset: the scaled form when it fits,
    // else the unscaled 9-bit one.
    void mem(uint32_t scaled, uint32_t unscaled, int t, int n, int64_t off);
    void mem4(uint32_t scaled, uint32_t unscaled, int t, int n, int64_t off);
    void ldr(int t, int n, int64_t off);
    // prfm pldl1keep, [xn]: the line at xn toward the cache.
    void prfm(int n);
    void str(int t, int n, int64_t off);
    void ldr_d(int t, int n, int64_t off);
    void str_d(int t, int n, int64_t off);
    void ldr_s(int t, int n, int64_t off);
    void str_s(int t, int n, int64_t off);
    // Fixed forms: no offset, a field in units of the access size, or a
    // register index scaled by it.
    void ldrb(int t, int n);
    void strb(int t, int n);
    void ldrh(int t, int n);
    void strh(int t, int n);
    void ldr_w(int t, int n);
    void str_w(int t, int n);
    void ldrsw(int t, int n);
    void ldrb_off(int t, int n, int64_t k);
    void strb_off(int t, int n, int64_t k);
    void ldrh_off(int t, int n, int64_t k);
    void strh_off(int t, int n, int64_t k);
    void ldr_w_off(int t, int n, int64_t k);
    void str_w_off(int t, int n, int64_t k);
    void ldr_idx(int t, int n, int m);
    void str_idx(int t, int n, int m);
    void ldr_d_idx(int t, int n, int m);
    void str_d_idx(int t, int n, int m);
    void ldrb_idx(int t, int n, int m);
    void strb_idx(int t, int n, int m);
    void ldrh_idx(int t, int n, int m);
    void strh_idx(int t, int n, int m);
    void ldr_w_idx(int t, int n, int m);
    void str_w_idx(int t, int n, int m);
    // Register pairs, a at the lower address.
    void push_pair(int a, int b);
    void pop_pair(int a, int b);
    void stp_off(int a, int b, int n, int64_t off);
    void ldp_off(int a, int b, int n, int64_t off);

    // Branch-register, system and barriers.
    void br(int n);
    void blr(int r);
    void ret();
    void svc(int64_t imm);
    void brk();
    void dmb();
    void dsb();
    // The calling thread's data block on macOS: tpidrro_el0 with its low
    // three bits, which older systems filled with the processor number, clear.
    void thread_data_mac(int d);

    // Atomic and ordered 64-bit accesses.
    void swpal(int s, int t, int n);
    void ldaddal(int s, int t, int n);
    void casal(int s, int t, int n);
    void ldar(int t, int n);
    void stlr(int t, int n);

    // Constants.
    void mov_ri(int d, int64_t v);
    void logic_ri(Logic op, int d, int n, int64_t v);
    void tst_ri(int n, int64_t v);
    void fmov_imm(int d, int imm8);

    // Scalar floating point.
    void fop(Fop op, int d, int n, int m);    // doubles
    void fop_s(Fop op, int d, int n, int m);  // the same on singles
    void fop1(Fop1 op, int d, int n);
    void fcmp(int n, int m);
    void scvtf(int d, int n);
    void fcvtzs(int d, int n);
    void fmov_xd(int d, int n);
    void fmov_dx(int d, int n);

    // 128-bit loads and stores.
    void ldr_q(int t, int n, int64_t off);
    void str_q(int t, int n, int64_t off);
    void ldur_q(int t, int n, int64_t off);
    void stur_q(int t, int n, int64_t off);
    void ldr_q_post(int t, int n);
    void str_q_post(int t, int n);
    void ldr_q_reg(int t, int n, int m);
    void str_q_reg(int t, int n, int m);

    // Vector arithmetic.
    void vop(Fop op, int d, int n, int m);   // .2d
    void vop4(Fop op, int d, int n, int m);  // .4s
    void vint(Vint op, int d, int n, int m);

    // Lanes, conversions and the rest.
    void vdup(int d, int n);
    void vdup4(int d, int n);
    void vdup_x(int d, int n);
    void vdup4w(int d, int n);
    void vins_hi(int d, int n);
    void vlane_hi(int d, int n);
    void umov_hi(int d, int n);
    // cnt d.8b, n.8b; addv d (a byte), n.8b: a word's one bits by bytes.
    void cnt8(int d, int n);
    void addv8(int d, int n);
    void vcvtn(int d, int n);
    void vcvtn2(int d, int n);
    void vcvtl(int d, int n);
    void vcvtl2(int d, int n);
    void vfcvtzs2d(int d, int n);
    void vxtn(int d, int n);
    void vxtn2(int d, int n);
    void vsmull(int d, int n, int m);
    void vsmull2(int d, int n, int m);
    void vadd2d(int d, int n, int m);
    void vfaddp_d(int d, int n);
    void vaddp_d(int d, int n);
    void vzero(int d);
    void veor(int d, int n, int m);
    void vorr(int d, int n, int m);
    void vmov(int d, int n);
    void vbif(int d, int n, int m);
    void vbic(int d, int n, int m);    // bic Vd.16b, Vn.16b, Vm.16b
    void vfcmgt(int d, int n, int m);  // fcmgt Vd.2d, Vn.2d, Vm.2d
    void vext(int d, int n, int m, int k);
    void vshl4(int d, int n, int k);
    void vushr4(int d, int n, int k);
    void vrev64(int d, int n);

    // Cryptography.
    void aese(int d, int n);
    void aesmc(int d, int n);
    void pmull(int d, int n, int m);
    void pmull2(int d, int n, int m);
};

Asm new_asm();

// Completes the word at f.at for a label fix-up, the referring instruction
// at pc and the target at to; a displacement outside the field's reach is a
// fault.
Result<Unit, Fault> patch(std::vector<uint8_t>& code, const Fixup& f, int64_t pc, int64_t to);

// Constants: the words of a wide move, the 12-bit add/sub test, bitmask
// immediates (N:immr:imms, or -1) and fmov's 8-bit float codes (or -1).
int mov_cost(int64_t v);
bool fits_u12(int64_t v);
int64_t logical_run(uint64_t p, int e);
int64_t logical_imm(int64_t v);
int fmov_imm8(uint64_t bits);

}  // namespace zyl::a64

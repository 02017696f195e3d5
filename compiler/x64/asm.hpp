#pragma once
// The x86-64 assembler: machine code of one function body or routine, with
// labels, pending displacement fields and the 32-byte window rule that keeps
// every branch inside one aligned block. Each encoder appends one
// instruction.
//
// A value that does not fit its field (an immediate, a displacement, a
// label distance) is never truncated: the first such fault is kept in
// `fault` and `resolve_labels` returns it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codegen/fault.hpp"
#include "host/members.hpp"
#include "host/result.hpp"

namespace zyl::x64 {

using codegen::Fault;

// Registers and conditions are enums whose values are the hardware
// encodings; the encoders take them and never a bare number, so an operand
// cannot land in the wrong place. (They convert to int for the encoding.)
// General registers: 0 rax, 1 rcx, 2 rdx, 3 rbx, 4 rsp, 5 rbp, 6 rsi,
// 7 rdi, 8..15 r8..r15.
enum Reg : int { RAX = 0, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8, R9, R10, R11, R12, R13, R14, R15 };

// Vector registers: xmm0..15, the same numbers naming ymm0..15 in the
// 256-bit forms.
enum Xmm : int {
    XMM0 = 0, XMM1, XMM2, XMM3, XMM4, XMM5, XMM6, XMM7,
    XMM8, XMM9, XMM10, XMM11, XMM12, XMM13, XMM14, XMM15
};

// Condition codes: the low nibble of the Jcc opcode.
enum Cond : int { CC_O = 0, CC_NO, CC_B, CC_AE, CC_E, CC_NE, CC_BE, CC_A, CC_S, CC_NS, CC_P, CC_NP, CC_L, CC_GE, CC_LE, CC_G };

// The opposite condition, and the one that holds with the operands swapped.
Cond invert(Cond cc);
Cond swap_cc(Cond cc);

// A memory operand; base -1 is a RIP-relative symbol operand whose disp is
// the addend stored in the field. base and index hold a Reg (index -1 for
// none); the scale is 1, 2, 4 or 8, and any other is a fault of the
// encoder that reads it.
struct Mem {
    int base = -1;
    int index = -1;
    int scale = 1;
    int64_t disp = 0;
    std::string sym;
};

Mem at(Reg base, int64_t disp);
Mem at_index(Reg base, Reg index, int scale, int64_t disp);
Mem at_sym(const std::string& sym, int64_t disp);

// A pending 4-byte little-endian displacement field.
struct Fixup {
    int64_t at = 0;
    int64_t label = -1;  // -1 for a symbol fix-up
    std::string sym;     // empty for a label fix-up
    int64_t tail = 0;    // bytes after the field; negative for jump-table entries
    int64_t jump = -1;   // the number of the jmp or jcc that owns the field
    bool short_form = false;  // a 1-byte field of a 2-byte jump
};

bool fits_i8(int64_t v);
bool fits_i32(int64_t v);
int ext(int r);
int low(int r);
int index_or_zero(const Mem& m);
int base_or_zero(const Mem& m);

// The operations of the ALU, shift, float, SSE shift and packed families: each
// family's encoder switches over its enumeration, so a misspelt or missing
// operation is a compile error. (`or_`, `and_`, `xor_`: C++ words.)
enum class Alu : uint8_t { add, or_, and_, sub, xor_, cmp };
enum class Shift : uint8_t { shl, shr, sar, rol };
// The float family's scalar, packed and 256-bit forms share one opcode per
// operation.
enum class Fop : uint8_t { fadd, fmul, fsub, fdiv, sqrt };
enum class SseShift : uint8_t { pslld, psrld, pslldq, psrldq };
// The packed operations of the 66 0F map the vector code and the kernels
// use, in their 128-bit and 256-bit forms.
enum class Vop : uint8_t { andpd, andnpd, xorpd, paddq, psubq, pand, por, pxor };

int alu_digit(Alu op);
int shift_digit(Shift op);
int fop_opcode(Fop op);
int vop_opcode(Vop op);

struct Asm {
    std::vector<uint8_t> code;
    std::vector<int64_t> labels;  // position per label, -1 while unplaced
    std::vector<Fixup> fixups;    // in code order
    int64_t window = 0;           // 32, or 0 for no window rule
    int64_t flag_start = -1;      // last instruction marked as setting the flags
    int64_t flag_end = -1;
    // The register the last instruction wrote with flags of its result, as
    // `test r, r` sets them: all of them after an and, or or xor (OF and CF
    // cleared), ZF and SF only after an add or a sub. None past a label.
    int64_t result_end = -1;
    Reg result_reg{};
    bool result_logic = false;
    std::optional<Fault> fault;   // first broken invariant
    // Where the window rule may put its padding other than right before
    // the moved branch. With `pad_early` the nop bytes go to the end of the
    // last branch (a jump's target then skips them); with `pad_prefix` the
    // instructions since that branch first take ignored segment prefixes,
    // so no nop is left to execute. Off unless the function generator
    // turns them on.
    bool pad_early = false;
    bool pad_prefix = false;
    // With `pad_back` the prefixes may also go to the instructions before
    // the last few jumps (back to the last call, return or data), as long
    // as each of those jumps stays inside its window and every short jump
    // back still reaches: fewer nops are left over to run after a
    // conditional jump.
    bool pad_back = false;
    bool long_nops = false;       // NOPs of up to 11 bytes, not 8
    // With `pad_cold` the nops left over may go in front of a label further
    // back (to `far`, a few jumps before `region`), or after the last
    // branch as before, wherever they run least: in front of a label that
    // only jumps reach they never run, in front of a loop's head only as
    // the loop is entered. `weight` is how often the code being emitted
    // runs, as the generator estimates it per block; each label keeps the
    // weight of what falls into it (`label_cost`, 0 after a jump or a
    // return), the end of the last branch its own (`since_cost`).
    bool pad_cold = false;
    int64_t weight = 1;
    std::vector<int64_t> label_cost;
    int64_t since_cost = 1;
    int64_t dead_at = -1;         // the end of the last jump or return
    int64_t bind_at = -1, bind_cost = 0;
    int64_t nop_cost = 0;         // the nops placed in windows, each by its weight
    int64_t cold_moves = 0;       // nops `pad_cold` placed elsewhere than behind the branch
    // With `drop_next_jumps` a near jump that its label turns out to follow
    // right away goes again as the label is bound.
    bool drop_next_jumps = false;
    int64_t jump_at = -1, jump_label = -1, jump_len = 5;
    // With `reuse_stored` a load of the frame word that the instruction
    // right before stored, no label between, copies the stored register
    // instead: no wait on the store.
    bool reuse_stored = false;
    int64_t stored_end = -1, stored_disp = 0;
    Reg stored_reg = RAX;
    std::vector<int64_t> after_jump;  // labels bound right after that jump
    // Shortened jumps, for a caller that lays the code out more than once:
    // every jmp and jcc gets a number in the order emitted, and those that
    // `short_jumps` marks take the 2-byte form whatever their direction,
    // their displacement settled by `resolve_labels`. It lists the near
    // jumps whose displacement would fit 8 bits (`could_short`) and the
    // marked jumps whose displacement did not (`too_far`, which are then
    // left unpatched for the caller to lay out again).
    std::vector<uint8_t> short_jumps;
    int64_t jumps = 0;
    std::vector<int64_t> could_short, too_far;
    int64_t depth = 0;            // encoders running, for `Note`
    int64_t since = 0;            // the end of the last branch
    struct Start {
        int64_t at;
        bool prefixable;
        int64_t prefixes = 0;     // ignored prefixes it took already
    };
    std::vector<Start> starts;    // instructions since `region`
    std::vector<int64_t> bound;   // labels bound since `region`
    // The jumps since `region` (first and last byte + 1) and the short
    // jumps back among them (their displacement byte and label).
    struct Span {
        int64_t from, to;
    };
    struct Back {
        int64_t at, label;
    };
    std::vector<Span> spans;
    std::vector<Back> backs;
    int64_t region = 0;           // what may still move under `pad_back`
    int64_t far = 0;              // what nops may still move under `pad_cold`

    // Bytes and operands. The field-level helpers take field numbers (a
    // register's number or an opcode digit); every encoder after them takes
    // Reg, Xmm and Cond.
    void fail(const std::string& message);
    void byte(int64_t v);
    void imm8(int64_t v);   // an 8-bit immediate: -128..255
    void imm32(int64_t v);  // low 32 bits: -2^31..2^32-1
    void simm32(int64_t v); // a field the processor sign-extends
    void imm64(int64_t v);
    int64_t len() const { return int64_t(code.size()); }
    void rex(int w, int r, int x, int b, bool force);
    void modrm_reg(int reg, int rm);
    void modrm_mem(int reg, const Mem& m, int64_t tail);
    void op_rr(bool esc, int op, Reg reg, Reg rm);
    void op_rm(bool esc, int op, Reg reg, const Mem& m);

    // Labels, jumps and the window.
    int64_t new_label();
    void bind(int64_t l);
    void mark_flags(int64_t start);
    void mark_result(Alu op, Reg r);
    // Whether the flags already hold `test r, r`'s for a jump on cc.
    bool flags_test(Reg r, Cond cc) const;
    void rel32_label(int64_t l);
    void rel8_label(int64_t l, int64_t jump);
    bool marked_short(int64_t jump) const;
    void table_entry(int64_t start, int64_t l);
    bool reaches_back(int64_t l);
    void close_short(int64_t l);
    void jmp(int64_t l);
    void jcc(Cond cc, int64_t l);
    // back: the label of a short jump back being placed, whose reach the
    // padding must keep (-1 for none).
    void keep_in_window(int64_t start, bool jump = false, int64_t back = -1);
    // Under `pad_cold`, where `left` nop bytes cost least, with the
    // prefixes `puts` (place, count) in front of the jump at [start, end):
    // the place and the bytes, which may be more than `left` to keep the
    // jumps between in their windows.
    struct NopPlace {
        int64_t at, n, cost;
    };
    NopPlace cold_nops(int64_t start, int64_t end, int64_t back, int64_t left,
                       const std::vector<std::pair<int64_t, int64_t>>& puts);
    int64_t nop_count(int64_t n) const;
    // An unconditional jump or return ends here: nothing falls through.
    void dead_end();
    void nops(int64_t n);
    // Nothing before this point moves any more: the end of a branch, a call
    // whose return address is recorded, data inside the code.
    void barrier();
    // The end of a jump placed at start: a barrier, or under `pad_back`
    // one more span of the region.
    void end_jump(int64_t start, bool jump);
    // An encoder's first step: records where its instruction starts (the
    // outermost encoder only) and whether prefixes may go in front of it.
    struct Note {
        Asm& a;
        Note(Asm& a, bool prefixable = true);
        ~Note() { a.depth--; }
    };
    // Patches every label fix-up and drops it; only symbol fix-ups remain.
    // Returns the first fault of the assembler's life, if any.
    Result<Unit, Fault> resolve_labels();

    // Integer moves, loads and stores.
    void mov_rr(Reg dst, Reg src);
    // mov r32, r32: the low half, the high half cleared.
    void mov_rr32(Reg dst, Reg src);
    void mov_ri(Reg r, int64_t v);
    void mov_ri_keep_flags(Reg r, int64_t v);
    void mov_rm(Reg dst, const Mem& m);
    void mov_mr(const Mem& m, Reg src);
    void mov_mi32(const Mem& m, int64_t v);
    void mov_mi8(const Mem& m, int64_t v);
    void movzx_rm8(Reg dst, const Mem& m);
    // prefetcht0: the line of m toward the cache, nothing waits for it.
    void prefetch(const Mem& m);
    void movzx_rm16(Reg dst, const Mem& m);
    void mov_rm32(Reg dst, const Mem& m);
    void movsxd_rm(Reg dst, const Mem& m);
    void mov_mr8(const Mem& m, Reg src);
    void mov_mr16(const Mem& m, Reg src);
    void mov_mr32(const Mem& m, Reg src);
    void movzx_rr8(Reg dst, Reg src);
    void lea(Reg dst, const Mem& m);
    void lea_label(Reg r, int64_t l);
    void cmov_rr(Cond cc, Reg dst, Reg src);
    void cmov_rm(Cond cc, Reg dst, const Mem& m);
    void xchg_rr(Reg a, Reg b);
    void xchg_mr(const Mem& m, Reg r);
    void lock_cmpxchg(const Mem& m, Reg r);
    void lock_xadd(const Mem& m, Reg r);
    void push(Reg r);
    void pop(Reg r);
    void rep_stosb();
    void rep_movsb();
    void rep_stosq();
    void mfence();

    // ALU, multiply, divide and shifts (64-bit).
    void alu_rr(Alu op, Reg dst, Reg src);
    void alu_rm(Alu op, Reg dst, const Mem& m);
    // The 32-bit forms: the result's high half cleared.
    void alu_rr32(Alu op, Reg dst, Reg src);
    void alu_rm32(Alu op, Reg dst, const Mem& m);
    void alu_ri32(Alu op, Reg r, int64_t v);
    void shift_ri32(Shift op, Reg r, int64_t n);
    void not32(Reg r);
    // cmp rsp, qword gs:[disp]: the calling thread's call-depth limit (gs
    // is the limit word itself on Linux, the thread block on Windows).
    void cmp_rsp_gs(int32_t disp);
    // mov r, qword gs:[disp] and mov qword gs:[disp], 0.
    void mov_r_gs(Reg r, int32_t disp);
    void mov_gs_zero(int32_t disp);
    void alu_ri(Alu op, Reg r, int64_t v);
    void alu_ri_in(Alu op, Reg r, int64_t v);
    void alu_mi(Alu op, const Mem& m, int64_t v);
    // cmp byte [m], v
    void cmp_mi8(const Mem& m, int64_t v);
    void test_rr(Reg a, Reg b);
    void test_ri(Reg r, int64_t v);
    void imul_rr(Reg dst, Reg src);
    // popcnt, tzcnt, lzcnt (F3 0F B8, BC, BD) of 64 bits.
    void bitcount_rr(int op, Reg dst, Reg src);
    void imul_rm(Reg dst, const Mem& m);
    void imul_rri(Reg dst, Reg src, int64_t v);
    void neg(Reg r);
    void bit_not(Reg r);
    void mul_wide(Reg r);
    void mul_wide_m(const Mem& m);
    void imul_wide(Reg r);
    void idiv(Reg r);
    void cqo();
    void shift_ri(Shift op, Reg r, int64_t n);
    void shlx(Reg dst, Reg src, Reg cnt);
    void sarx(Reg dst, Reg src, Reg cnt);
    void shrx(Reg dst, Reg src, Reg cnt);
    // dst = src rotated right by n (BMI2, flags untouched); the 32-bit form
    // turns the low half and clears the high one.
    void rorx(Reg dst, Reg src, int64_t n, bool wide);
    // r rotated right by cl.
    void ror_cl(Reg r, bool wide);
    void setcc(Cond cc, Reg r);
    // r += the carry flag.
    void adc_zero(Reg r);
    // [m] op= src: add or sub into memory; adc and sbb with the carry flag.
    void alu_mr(Alu op, const Mem& m, Reg src);
    void adc_mr(const Mem& m, Reg src);
    void sbb_mr(const Mem& m, Reg src);
    // dst op= [m] with the carry flag.
    void adc_rm(Reg dst, const Mem& m);
    void sbb_rm(Reg dst, const Mem& m);
    // r += 1, the carry flag kept.
    void inc(Reg r);
    // The carries of big-number rows: mulx hi:lo = rdx * [m] (BMI2, no
    // flags); adcx and adox add with the carry or the overflow flag as the
    // carry, touching only that flag (ADX); stc and cmc set and flip it.
    void mulx_rm(Reg hi, Reg lo, const Mem& m);
    void adcx_rr(Reg dst, Reg src);
    void adcx_rm(Reg dst, const Mem& m);
    void adox_rr(Reg dst, Reg src);
    void adox_rm(Reg dst, const Mem& m);
    void stc();
    void cmc();

    // Control flow and system.
    void jmp_r(Reg r);
    void call_r(Reg r);
    void call_sym(const std::string& name);
    // call [rip + "imp:" name]: through the import slot the PE writer fills.
    void call_import(const std::string& name);
    void ret();
    void syscall();
    void ud2();
    void cpuid();

    // VEX prefixes: pp 0 none, 1 66, 2 F3, 3 F2; map 1 0F, 2 0F38, 3 0F3A.
    // Field numbers, as the other field-level helpers.
    void vex_prefix_l(int pp, int map, int w, int r, int x, int b, int vvvv, int l);
    void vex_prefix(int pp, int map, int w, int r, int x, int b, int vvvv);
    void vex_rr(int pp, int map, int w, int op, int reg, int vvvv, int rm);
    void vex_rm(int pp, int map, int w, int op, int reg, int vvvv, const Mem& m, int64_t tail);
    void vex256_rr(int pp, int map, int op, int reg, int vvvv, int rm);
    void vex256_rm(int pp, int map, int op, int reg, int vvvv, const Mem& m, int64_t tail);

    // Scalar and 128-bit vector forms.
    void vmovsd_rm(Xmm dst, const Mem& m);
    void vmovsd_mr(const Mem& m, Xmm src);
    void vmovss_rm(Xmm dst, const Mem& m);
    void vmovss_mr(const Mem& m, Xmm src);
    void vmov_rr(Xmm dst, Xmm src);
    void vsd_rrr(Fop op, Xmm dst, Xmm a, Xmm b);
    void vsd_rrm(Fop op, Xmm dst, Xmm a, const Mem& m);
    void vss_rrr(Fop op, Xmm dst, Xmm a, Xmm b);
    void vop_rrr(Vop op, Xmm dst, Xmm a, Xmm b);
    void vpd_op(Fop op, Xmm dst, Xmm a, Xmm b);
    void vunpcklpd(Xmm dst, Xmm a, Xmm b);
    void vunpckhpd(Xmm dst, Xmm a, Xmm b);
    void vmovupd128_rm(Xmm dst, const Mem& m);
    void vmovupd128_mr(const Mem& m, Xmm src);
    void vmovups_rm(Xmm dst, const Mem& m);
    void vmovups_mr(const Mem& m, Xmm src);
    void vroundsd(Xmm dst, Xmm a, Xmm b, int64_t mode);
    void vucomisd(Xmm a, Xmm b);
    void vucomisd_rm(Xmm a, const Mem& m);
    void vcvtsd2ss(Xmm dst, Xmm a, Xmm b);
    void vcvtss2sd(Xmm dst, Xmm a, Xmm b);
    void vcvtsi2sd(Xmm dst, Reg src);
    void vcvttsd2si(Reg dst, Xmm src);
    void vmovq_xr(Xmm dst, Reg src);
    void vmovq_rx(Reg dst, Xmm src);
    void vmovmskpd(Reg dst, Xmm src);
    void vzeroupper();

    // 256-bit forms.
    void vmovupd_rm(Xmm dst, const Mem& m);
    void vmovupd_mr(const Mem& m, Xmm src);
    void vmov_rr256(Xmm dst, Xmm src);
    void vmovups256_rm(Xmm dst, const Mem& m);
    void vmovups256_mr(const Mem& m, Xmm src);
    void vpd256_rrr(Fop op, Xmm dst, Xmm a, Xmm b);
    void vpd256_rrm(Fop op, Xmm dst, Xmm a, const Mem& m);
    void vop256_rrr(Vop op, Xmm dst, Xmm a, Xmm b);
    void vop256_rm(Vop op, Xmm dst, Xmm a, const Mem& m);
    void vps256_rrr(Fop op, Xmm dst, Xmm a, Xmm b);
    void vcmppd256(Xmm dst, Xmm a, Xmm b, int64_t pred);
    void vcmppd256_rm(Xmm dst, Xmm a, const Mem& m, int64_t pred);
    void vroundpd256(Xmm dst, Xmm src, int64_t mode);
    void vblendvpd(Xmm dst, Xmm a, Xmm b, Xmm mask);
    void vcvtpd2dq(Xmm dst, Xmm src);
    void vcvtpd2ps256(Xmm dst, Xmm src);
    void vcvtps2pd256(Xmm dst, Xmm src);
    void vcvtps2pd_rm(Xmm dst, const Mem& m);
    void vpmovsxdq(Xmm dst, Xmm src);
    void vpmuldq256(Xmm dst, Xmm a, Xmm b);
    void vpbroadcastq256(Xmm dst, Xmm src);
    void vbroadcastss(Xmm dst, Xmm src);
    void vbroadcastsd(Xmm dst, Xmm src);
    void vpaddq256_rm(Xmm dst, Xmm a, const Mem& m);
    void vpsllq256(Xmm dst, Xmm src, int64_t n);
    void vmovmskpd256(Reg dst, Xmm src);

    // Legacy SSE, AES and carry-less multiply. esc 1 is 0F38, 2 is 0F3A.
    void sse_head(int prefix, int esc, int op, int reg, int x, int b);
    void sse_rr(int prefix, int esc, int op, int reg, int rm);
    void sse_rm(int prefix, int esc, int op, int reg, const Mem& m);
    void movdqu_rm(Xmm dst, const Mem& m);
    void movdqu_mr(const Mem& m, Xmm src);
    void movdqa_rr(Xmm dst, Xmm src);
    void pxor(Xmm dst, Xmm src);
    void por(Xmm dst, Xmm src);
    void pshufb(Xmm dst, Xmm src);
    void aesenc(Xmm dst, Xmm src);
    void aesenclast(Xmm dst, Xmm src);
    void pclmulqdq(Xmm dst, Xmm src, int64_t imm);
    void sse_shift_ri(SseShift op, Xmm r, int64_t n);

    // Out of line (asm.cpp), as the generator's are: both are large records.
    ZYL_COPY_MEMBERS(Asm)

private:
    bool label_ok(int64_t l);
};

Asm new_asm();

}  // namespace zyl::x64

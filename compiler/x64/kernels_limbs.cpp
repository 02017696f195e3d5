// The row kernel of big numbers: the n words at z by the n words at a times
// one word, stored, added or taken away, with the word carried out; or the
// n words at a added to or taken from those at z (or the sum or difference
// of a and a third row stored at z), with the carry or borrow. With BMI2
// and ADX the products come from mulx and the carries run in two chains,
// the carry flag's (adcx) and the overflow flag's (adox), four words a
// step; without them from mul and add with carry, a word a step.
#include "x64/gen.hpp"
#include "x64/kernels.hpp"

namespace zyl::x64 {

namespace {

// The rows, as limb_hw_row numbers them: three of products, then the sum
// and the difference in place and of two rows into a third.
enum RowOp : int { Store = 0, Add = 1, Take = 2, Sum = 3, Diff = 4, Sum3 = 5, Diff3 = 6 };

// m words of the mulx form from [rsi] and [rdi]: the carry word comes in and
// leaves in r10, the flags clear at the start and folded into it at the
// end. The high words alternate between r10 and r9 and the low ones
// between rax and r8, so each step waits only on its own chain.
void adx_words(Asm& a, RowOp op, int m) {
    a.alu_rr(Alu::xor_, RAX, RAX);  // CF and OF clear
    // For taking away, z + ~t + CF with CF set: CF clear means a borrow.
    if (op == Take) a.stc();
    Reg hi_in = R10;
    for (int k = 0; k < m; ++k) {
        Reg lo = k % 2 == 0 ? RAX : R8;
        Reg hi_out = hi_in == R10 ? R9 : R10;
        a.mulx_rm(hi_out, lo, at(RSI, 8 * k));
        if (op == Store) {
            a.adcx_rr(lo, hi_in);
        } else {
            a.adox_rr(lo, hi_in);
            if (op == Take) a.bit_not(lo);
            a.adcx_rm(lo, at(RDI, 8 * k));
        }
        a.mov_mr(at(RDI, 8 * k), lo);
        hi_in = hi_out;
    }
    // The carry word, at most 2^64 - 2, takes both flags without passing
    // 2^64: what the row carries out fits a word.
    if (hi_in != R10) a.mov_rr(R10, hi_in);
    a.mov_ri_keep_flags(R8, 0);
    if (op != Store) a.adox_rr(R10, R8);
    if (op == Take) a.cmc();
    a.adcx_rr(R10, R8);
}

// The mulx rows: rdx y, rcx the steps of four words, r11 the words left.
void adx_rows(Asm& a, RowOp op, int64_t done) {
    int64_t tail = a.new_label();
    // Steps of `words` words while `count` is not 0.
    auto steps = [&](Reg count, int words, int64_t after) {
        int64_t step = a.new_label();
        a.test_rr(count, count);
        a.jcc(CC_E, after);
        a.bind(step);
        adx_words(a, op, words);
        a.alu_ri(Alu::add, RSI, 8 * words);
        a.alu_ri(Alu::add, RDI, 8 * words);
        a.alu_ri(Alu::sub, count, 1);
        a.jcc(CC_NE, step);
    };
    steps(RCX, 4, tail);
    a.bind(tail);
    steps(R11, 1, done);
    a.jmp(done);
}

// The mul rows, a word a step: rcx y, r11 the words, r10 the carry word.
void plain_rows(Asm& a, RowOp op, int64_t done) {
    int64_t step = a.new_label();
    a.test_rr(R11, R11);
    a.jcc(CC_E, done);
    a.bind(step);
    a.mov_rm(RAX, at(RSI, 0));
    a.mul_wide(RCX);
    a.alu_rr(Alu::add, RAX, R10);
    a.adc_zero(RDX);
    if (op == Store) {
        a.mov_mr(at(RDI, 0), RAX);
    } else {
        // A carry out of the add, or a borrow out of the sub, is one more
        // for the next word.
        a.alu_mr(op == Add ? Alu::add : Alu::sub, at(RDI, 0), RAX);
        a.adc_zero(RDX);
    }
    a.mov_rr(R10, RDX);
    a.alu_ri(Alu::add, RSI, 8);
    a.alu_ri(Alu::add, RDI, 8);
    a.alu_ri(Alu::sub, R11, 1);
    a.jcc(CC_NE, step);
    a.jmp(done);
}

// The three rows of one form, chosen by op (r8).
void by_op(Asm& a, void (*rows)(Asm&, RowOp, int64_t), int64_t done) {
    int64_t store = a.new_label(), add = a.new_label();
    a.alu_ri(Alu::cmp, R8, Add);
    a.jcc(CC_E, add);
    a.alu_ri(Alu::cmp, R8, Store);
    a.jcc(CC_E, store);
    rows(a, Take, done);
    a.bind(store);
    rows(a, Store, done);
    a.bind(add);
    rows(a, Add, done);
}

// z (rdi) += or -= a (rsi), n (rdx) words, or z = a + or - the words at y
// (rcx): adc or sbb a word a step, the index counting up to 0 by inc,
// which keeps the carry flag; the carry or borrow (0 or 1) in rax.
void sum_rows(Asm& a) {
    int64_t diff = a.new_label(), sum3 = a.new_label(), diff3 = a.new_label(), zero = a.new_label();
    a.mov_ri(RAX, 0);
    a.test_rr(RDX, RDX);
    a.jcc(CC_E, zero);
    a.lea(RDI, at_index(RDI, RDX, 8, 0));
    a.lea(RSI, at_index(RSI, RDX, 8, 0));
    a.lea(R9, at_index(RCX, RDX, 8, 0));
    a.mov_rr(RCX, RDX);
    a.neg(RCX);
    a.alu_ri(Alu::cmp, R8, Diff);
    a.jcc(CC_E, diff);
    a.alu_ri(Alu::cmp, R8, Sum3);
    a.jcc(CC_E, sum3);
    a.alu_ri(Alu::cmp, R8, Diff3);
    a.jcc(CC_E, diff3);
    for (RowOp op : {Sum, Diff, Sum3, Diff3}) {
        int64_t step = a.new_label();
        if (op == Diff) a.bind(diff);
        if (op == Sum3) a.bind(sum3);
        if (op == Diff3) a.bind(diff3);
        a.alu_rr(Alu::xor_, R10, R10);  // the carry flag clear
        a.bind(step);
        a.mov_rm(R11, at_index(RSI, RCX, 8, 0));
        if (op == Sum) {
            a.adc_mr(at_index(RDI, RCX, 8, 0), R11);
        } else if (op == Diff) {
            a.sbb_mr(at_index(RDI, RCX, 8, 0), R11);
        } else {
            if (op == Sum3) {
                a.adc_rm(R11, at_index(R9, RCX, 8, 0));
            } else {
                a.sbb_rm(R11, at_index(R9, RCX, 8, 0));
            }
            a.mov_mr(at_index(RDI, RCX, 8, 0), R11);
        }
        a.inc(RCX);
        a.jcc(CC_NE, step);
        a.adc_zero(RAX);
        a.ret();
    }
    a.bind(zero);
    a.ret();
}

}  // namespace

// z (rdi), a (rsi), n (rdx), y (rcx), op (r8), adx (r9); the carry word in
// rax.
void kernel_limb_row(Asm& a) {
    int64_t done = a.new_label(), plain = a.new_label(), sums = a.new_label();
    a.alu_ri(Alu::cmp, R8, Sum);
    a.jcc(CC_AE, sums);
    a.mov_rr(R11, RDX);
    a.mov_ri(R10, 0);
    a.test_rr(R9, R9);
    a.jcc(CC_E, plain);
    a.mov_rr(RDX, RCX);
    a.mov_rr(RCX, R11);
    a.shift_ri(Shift::shr, RCX, 2);
    a.alu_ri(Alu::and_, R11, 3);
    by_op(a, adx_rows, done);
    a.bind(plain);
    by_op(a, plain_rows, done);
    a.bind(done);
    a.mov_rr(RAX, R10);
    a.ret();
    a.bind(sums);
    sum_rows(a);
}

// 1 when cpuid's leaf 7 has BMI2 (ebx bit 8) and ADX (bit 19), else 0.
void kernel_limb_adx_ok(Asm& a) { feature_leaf7_ebx(a, 0x80100); }

}  // namespace zyl::x64

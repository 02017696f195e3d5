// The row kernel of big numbers: the n words at z by the n words at a times
// one word, stored, added or taken away, with the word carried out; or the
// n words at a added to or taken from those at z (or the sum or difference
// of a and a third row stored at z), with the carry or borrow.
// Two words a step: mul and umulh for each product, the product's words
// joined by adds and adcs, then added (adds, adcs) or taken away (subs,
// sbcs) at z; a last word alone.
#include "a64/kernels.hpp"

namespace zyl::a64 {

namespace {

enum RowOp : int { Store = 0, Add = 1, Take = 2, Sum = 3, Diff = 4, Sum3 = 5, Diff3 = 6 };

// z (x0), a (x1), y (x3), the carry word in x10; x8 the pairs, x2 the word
// left (0 or 1).
void rows(Asm& a, RowOp op, int64_t done) {
    int64_t pair = a.new_label(), last = a.new_label();
    a.cbz(8, last);
    a.bind(pair);
    a.ldp_off(11, 12, 1, 0);
    a.mul(13, 11, 3);
    a.umulh(15, 11, 3);
    a.mul(14, 12, 3);
    a.umulh(6, 12, 3);
    a.alu_rr(Alu::adds, 13, 13, 10);
    a.adcs(14, 14, 15);
    a.adc(10, 6, XZR);
    if (op == Store) {
        a.stp_off(13, 14, 0, 0);
    } else {
        a.ldp_off(7, 9, 0, 0);
        if (op == Add) {
            a.alu_rr(Alu::adds, 7, 7, 13);
            a.adcs(9, 9, 14);
            a.adc(10, 10, XZR);
        } else {
            a.alu_rr(Alu::subs, 7, 7, 13);
            a.sbcs(9, 9, 14);
            // A borrow (carry clear) is one more for the next word.
            a.csinc(10, 10, 10, HS);
        }
        a.stp_off(7, 9, 0, 0);
    }
    a.alu_ri(AddSub::add, 0, 0, 16);
    a.alu_ri(AddSub::add, 1, 1, 16);
    a.alu_ri(AddSub::sub, 8, 8, 1);
    a.cbnz(8, pair);
    a.bind(last);
    a.cbz(2, done);
    a.ldr(11, 1, 0);
    a.mul(13, 11, 3);
    a.umulh(15, 11, 3);
    a.alu_rr(Alu::adds, 13, 13, 10);
    a.adc(10, 15, XZR);
    if (op == Store) {
        a.str(13, 0, 0);
    } else {
        a.ldr(7, 0, 0);
        if (op == Add) {
            a.alu_rr(Alu::adds, 7, 7, 13);
            a.adc(10, 10, XZR);
        } else {
            a.alu_rr(Alu::subs, 7, 7, 13);
            a.csinc(10, 10, 10, HS);
        }
        a.str(7, 0, 0);
    }
    a.b(done);
}

// z (x0) += or -= a (x1), n (x2) words, or z = a + or - the words at y
// (x3): adcs or sbcs a word a step, the loop's own steps leaving the flags
// alone; the carry or borrow in x0.
void sum_rows(Asm& a) {
    int64_t diff = a.new_label(), sum3 = a.new_label(), diff3 = a.new_label();
    a.cmp_ri(4, Diff);
    a.b_cond(EQ, diff);
    a.cmp_ri(4, Sum3);
    a.b_cond(EQ, sum3);
    a.cmp_ri(4, Diff3);
    a.b_cond(EQ, diff3);
    for (RowOp op : {Sum, Diff, Sum3, Diff3}) {
        int64_t step = a.new_label(), end = a.new_label();
        bool three = op == Sum3 || op == Diff3;
        bool sum = op == Sum || op == Sum3;
        if (op == Diff) a.bind(diff);
        if (op == Sum3) a.bind(sum3);
        if (op == Diff3) a.bind(diff3);
        // The carry flag clear for a sum, set (no borrow) for a difference.
        a.alu_rr(sum ? Alu::adds : Alu::subs, XZR, XZR, XZR);
        a.bind(step);
        a.cbz(2, end);
        a.ldr(11, 1, 0);
        if (three) {
            a.ldr(12, 3, 0);
            if (sum) {
                a.adcs(12, 11, 12);
            } else {
                a.sbcs(12, 11, 12);
            }
            a.alu_ri(AddSub::add, 3, 3, 8);
        } else {
            a.ldr(12, 0, 0);
            if (sum) {
                a.adcs(12, 12, 11);
            } else {
                a.sbcs(12, 12, 11);
            }
        }
        a.str(12, 0, 0);
        a.alu_ri(AddSub::add, 0, 0, 8);
        a.alu_ri(AddSub::add, 1, 1, 8);
        a.alu_ri(AddSub::sub, 2, 2, 1);
        a.b(step);
        a.bind(end);
        a.cset(0, sum ? HS : LO);
        a.ret();
    }
}

}  // namespace

// z (x0), a (x1), n (x2), y (x3), op (x4; x5, the x86-64 form's choice, is
// not read); the carry word in x0.
void kernel_limb_row(Asm& a) {
    int64_t done = a.new_label(), store = a.new_label(), add = a.new_label(), sums = a.new_label();
    a.cmp_ri(4, Sum);
    a.b_cond(HS, sums);
    a.mov_ri(10, 0);
    a.shift_ri(Shift::lsr, 8, 2, 1);
    a.logic_ri(Logic::and_, 2, 2, 1);
    a.cmp_ri(4, Add);
    a.b_cond(EQ, add);
    a.cmp_ri(4, Store);
    a.b_cond(EQ, store);
    rows(a, Take, done);
    a.bind(store);
    rows(a, Store, done);
    a.bind(add);
    rows(a, Add, done);
    a.bind(done);
    a.mov_rr(0, 10);
    a.ret();
    a.bind(sums);
    sum_rows(a);
}

}  // namespace zyl::a64

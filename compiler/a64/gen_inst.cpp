// Instruction selection: one MIR instruction at a time, straight into words.
#include "a64/gen.hpp"
#include "codegen/regalloc.hpp"

namespace zyl::a64 {

using mir::Opcode;

// Picks the words for one instruction by its opcode, either here or in a method named for the
// group. The recurring pattern is gpr for the operands, out_gpr for a destination register, the
// instruction, then put_gpr with the register that out_gpr gave. x16, S1 and S2 are scratch, so
// two operands read together need different ones: the first is asked for in 16, the second in S1.
void Gen::gen_inst(const mir::Inst& i) {
    switch (i.opcode) {
        // Rematerialised where they are used.
        case Opcode::Const: case Opcode::Fconst: case Opcode::Str: case Opcode::Fnaddr: return;
        case Opcode::Add: case Opcode::Sub: return add_sub(i);
        case Opcode::Mul: return multiply(i);
        case Opcode::Div: case Opcode::Rem: return divide(i);
        case Opcode::Band: case Opcode::Bor: case Opcode::Bxor: return bitwise(i);
        case Opcode::Bnot: {
            int x = gpr(i.a, 16);
            int r = out_gpr(i.dst, S1);
            a.mvn(r, x);
            return put_gpr(i.dst, r);
        }
        case Opcode::Shl: case Opcode::Shr: case Opcode::Ushr: return shift(i);
        case Opcode::Rotr32: case Opcode::Rotr64: return rotate(i);
        case Opcode::Neg: return negate(i);
        case Opcode::Not: {
            int x = gpr(i.a, 16);
            int r = out_gpr(i.dst, S1);
            // Flips bit 0 alone, so the operand must be 0 or 1. The mvn of Bnot would turn 1 into
            // -2.
            a.eor1(r, x);
            return put_gpr(i.dst, r);
        }
        case Opcode::Eq: case Opcode::Ne: case Opcode::Lt: case Opcode::Le: case Opcode::Gt: case Opcode::Ge:
        case Opcode::Ult: case Opcode::Ule:
        case Opcode::Feq: case Opcode::Fne: case Opcode::Flt: case Opcode::Fle: case Opcode::Fgt: case Opcode::Fge: {
            // compare leaves its answer in the flags and returns the condition to read. Nothing
            // that sets flags may come between it and the cset.
            int cc = compare(i);
            int r = out_gpr(i.dst, S1);
            a.cset(r, cc);
            return put_gpr(i.dst, r);
        }
        case Opcode::Fadd: case Opcode::Fsub: case Opcode::Fmul: case Opcode::Fdiv: case Opcode::Fneg:
        case Opcode::Abs: case Opcode::Sqrt: case Opcode::Floor: case Opcode::Ceil:
            return float_op(i);
        case Opcode::Itof: {
            int x = gpr(i.a, 16);
            int r = out_fpr(i.dst, X0);
            a.scvtf(r, x);
            return put_fpr(i.dst, r);
        }
        case Opcode::Ftoi: return ftoi(i);
        case Opcode::Call: return gen_call(i);
        case Opcode::Icall: return call_out(i);
        case Opcode::Prim:
            // This primitive needs no call: its third argument becomes the DEPTH register itself.
            // A result, if one is wanted, is 0.
            if (is_depth_word(i)) {
                a.mov_rr(DEPTH, gpr(i.arg(2), 16));
                if (i.dst >= 0) {
                    a.mov_ri(S1, 0);
                    put_gpr(i.dst, S1);
                }
                return;
            }
            return prim(i);
        // A copy is a parallel move of one, so it shares the mover that works from locations, be
        // they registers or stack slots.
        case Opcode::Copy: return parallel({move_of(loc.at(i.dst), i.a)});
        case Opcode::Select: return pick_value(i, i, i, 0);
        case Opcode::Load: return load_word(i);
        case Opcode::Store: return store_word(i);
        case Opcode::Ldx: return indexed_load(i);
        case Opcode::Stx: return indexed_store(i);
        case Opcode::Get: return list_get(i);
        case Opcode::Set: return list_set(i);
        case Opcode::Bounds: return bounds(i);
        case Opcode::Len: case Opcode::Cap: case Opcode::Data: {
            // The header words of a list: length at 0, capacity at 8, data address at 16.
            // list_index reads the words at 0 and 16 by the same layout, so the two must change
            // together.
            int64_t off = i.opcode == Opcode::Len ? 0 : i.opcode == Opcode::Cap ? 8 : 16;
            int x = gpr(i.a, 16);
            int r = out_gpr(i.dst, S1);
            // A bytes value's length is the low half of its counts word.
            if (i.opcode == Opcode::Len && f.vals.at(size_t(i.a)).tag == mir::TyTag::Bytes)
                a.ldr_w(r, x);
            else
                a.ldr(r, x, off);
            return put_gpr(i.dst, r);
        }
        // The branch is unconditional. b is passed on only when the instruction has a second
        // operand; -1 stands for none.
        case Opcode::Trap: return a.b(stub(i.imm, i.a, i.n > 1 ? i.b : -1, i.site, i.name));
        case Opcode::Utrap: return a.b(stub(14, i.a, i.a, i.site, ""));
        case Opcode::Salloc: return stack_area(i);
        case Opcode::Vldx: case Opcode::Vstx: case Opcode::Vfadd: case Opcode::Vfsub: case Opcode::Vfmul:
        case Opcode::Vfdiv: case Opcode::Vsplat: case Opcode::Vpack: case Opcode::Vlane: case Opcode::Vhadd:
        case Opcode::Viadd: case Opcode::Visub: case Opcode::Vand: case Opcode::Vor: case Opcode::Vxor:
        case Opcode::Vsign: case Opcode::Vend:
            return vec_inst(i);
        case Opcode::Invalid: break;
    }
    // The cases above return, so this is reached by Invalid or by an opcode that has no case.
    a.fail("a64: no code for `" + std::string(mir::op_text(i.opcode)) + "`");
}

// A site of 0 or more asks for an overflow trap. The flag-setting forms are used for that and also
// when carry_out is set, where carry_bit reads C afterwards.
void Gen::add_sub(const mir::Inst& i) {
    bool checked = i.site >= 0;
    bool add = i.opcode == Opcode::Add;
    bool flags = checked || carry_out;
    int64_t la = loc.at(i.a), lb = loc.at(i.b);
    // A checked result may overwrite a's register if b lies elsewhere: b survives, and the stub is
    // told through `undo`. With a and b in the same place both would be lost, so out_checked
    // chooses the register.
    bool in_place = checked && i.dst >= 0 && is_reg(loc.at(i.dst)) && loc[i.dst] == la && lb != la;
    int r = in_place ? int(loc[i.dst]) : out_checked(i.dst, i);
    auto kb = imm(i.b);
    if (kb && *kb >= -4095 && *kb <= 4095) {
        // A negative constant swaps the operation, since the immediate field holds 0 to 4095: a +
        // -5 becomes subs 5, and a - -5 becomes adds 5. V and C come out as for the original
        // operation. For a + -5, C is set when a is at least 5 unsigned, just as in the full
        // addition.
        bool plus = add == (*kb >= 0);
        int64_t k = *kb < 0 ? -*kb : *kb;
        AddSub op = plus ? (flags ? AddSub::adds : AddSub::add) : (flags ? AddSub::subs : AddSub::sub);
        a.alu_ri(op, r, gpr(i.a, 16), k);
        return finish_add(i, r, in_place);
    }
    auto ka = imm(i.a);
    // Addition commutes, so a constant on the left can be the immediate too. Subtraction can't be
    // turned round this way.
    if (add && ka && *ka >= 0 && *ka <= 4095) {
        a.alu_ri(flags ? AddSub::adds : AddSub::add, r, gpr(i.b, 16), *ka);
        return finish_add(i, r, false);
    }
    int x = gpr(i.a, 16);
    int y = gpr(i.b, S1);
    Alu op = add ? (flags ? Alu::adds : Alu::add) : (flags ? Alu::subs : Alu::sub);
    a.alu_rr(op, r, x, y);
    finish_add(i, r, in_place);
}

// From the flags of the add or subtract `source` just emitted, where C is an
// add's carry and the inverse of a subtract's borrow: the ltu i of it, or,
// when `carry` names that ltu (which then emits nothing), the add i of a
// value and it.
void Gen::carry_bit(const mir::Inst& i, const mir::Inst& source, int64_t carry) {
    // For 2^64 - 1 plus 1 the add leaves C set, and HS gives 1. For 0 minus 1 the subtract leaves
    // C clear, and LO gives 1. No instruction that sets flags may come between the source and
    // this.
    int cond = source.opcode == Opcode::Add ? HS : LO;
    if (carry < 0) {
        int d = out_gpr(i.dst, S2);
        a.cset(d, cond);
        return put_gpr(i.dst, d);
    }
    // The operand of the add that is not the carry; the carry itself was never put in a register.
    int h = gpr(i.a == carry ? i.b : i.a, 16);
    int d = out_gpr(i.dst, S2);
    // csinc gives h when its condition holds and h + 1 when it doesn't, so the condition is
    // inverted to add 1 on a carry or borrow.
    a.csinc(d, h, h, invert(cond));
    put_gpr(i.dst, d);
}

void Gen::finish_add(const mir::Inst& i, int r, bool in_place) {
    if (i.site >= 0) {
        bool add = i.opcode == Opcode::Add;
        int64_t l = stub(0, i.a, i.b, i.site, add ? "+" : "-");
        // The mark goes on the stub made on the line above, so no other stub may be made in
        // between. After an overflow the register holds the wrapped result instead of a, and a can
        // be had back from it and b: r - b after an add, r + b after a subtract.
        if (in_place) stubs.back().undo = add ? 1 : 2;
        a.b_cond(VS, l);
    }
    put_gpr(i.dst, r);
}

// Without a site the product may wrap, so shifts and shifted adds can replace it. With one, the
// full 128-bit product is needed to see an overflow.
void Gen::multiply(const mir::Inst& i) {
    if (i.site < 0) {
        if (mul_by_power(i)) return;
        int x = gpr(i.a, 16);
        int y = gpr(i.b, S1);
        int r = out_gpr(i.dst, S1);
        a.mul(r, x, y);
        return put_gpr(i.dst, r);
    }
    int x = gpr(i.a, 16);
    int y = gpr(i.b, S1);
    int r = out_checked(i.dst, i);
    a.smulh(S2, x, y);
    a.mul(r, x, y);
    // The product fits in 64 bits exactly when its high half is the sign of the low half repeated.
    // 2^62 times 2 has high half 0, but its low half is negative, so the sign word is -1 and the
    // branch is taken.
    a.cmp_sign(S2, r);
    a.b_cond(NE, stub(0, i.a, i.b, i.site, "*"));
    put_gpr(i.dst, r);
}

void Gen::bitwise(const mir::Inst& i) {
    bool band = i.opcode == Opcode::Band, bor = i.opcode == Opcode::Bor;
    Logic op = band ? Logic::and_ : bor ? Logic::orr : Logic::eor;
    int r = out_gpr(i.dst, S1);
    auto kb = imm(i.b);
    // Only some constants fit a logical immediate: a repeated, rotated run of ones. 255 does,
    // while 5, 0 and -1 don't and go through a register.
    if (kb && logical_imm(*kb) >= 0) {
        a.logic_ri(op, r, gpr(i.a, 16), *kb);
        return put_gpr(i.dst, r);
    }
    // The three operations commute, so a constant on the left serves as well.
    auto ka = imm(i.a);
    if (ka && logical_imm(*ka) >= 0) {
        a.logic_ri(op, r, gpr(i.b, S1), *ka);
        return put_gpr(i.dst, r);
    }
    int x = gpr(i.a, 16);
    int y = gpr(i.b, S1);
    a.alu_rr(band ? Alu::and_ : bor ? Alu::orr : Alu::eor, r, x, y);
    put_gpr(i.dst, r);
}

void Gen::negate(const mir::Inst& i) {
    int x = gpr(i.a, 16);
    if (i.site < 0) {
        int r = out_gpr(i.dst, S1);
        a.neg(r, x);
        return put_gpr(i.dst, r);
    }
    int r = out_checked(i.dst, i);
    // V is set for the smallest integer alone, whose negation wraps to itself.
    a.negs(r, x);
    // The site tells whether the negation belongs to an abs, which traps with another code. The
    // size test keeps the lookup inside the list.
    bool abs = i.site < int64_t(sites->list.size()) && sites->list[i.site].kind == mir::SiteKind::Abs;
    a.b_cond(VS, stub(abs ? 5 : 2, i.a, i.a, i.site, "-"));
    put_gpr(i.dst, r);
}

void Gen::float_op(const mir::Inst& i) {
    std::optional<Fop1> one;
    Fop two = Fop::fadd;
    switch (i.opcode) {
        case Opcode::Fneg: one = Fop1::fneg; break;
        case Opcode::Abs: one = Fop1::fabs; break;
        case Opcode::Sqrt: one = Fop1::fsqrt; break;
        case Opcode::Floor: one = Fop1::frintm; break;
        case Opcode::Ceil: one = Fop1::frintp; break;
        case Opcode::Fsub: two = Fop::fsub; break;
        case Opcode::Fmul: two = Fop::fmul; break;
        case Opcode::Fdiv: two = Fop::fdiv; break;
        default: break;  // fadd: the caller sends only these
    }
    // Without a one-operand form the instruction takes two, with b in X1 so that loading it can't
    // overwrite a in X0. The result may share X0, as the sources are read first.
    int p = fpr(i.a, X0);
    if (one) {
        int r = out_fpr(i.dst, X0);
        a.fop1(*one, r, p);
        return put_fpr(i.dst, r);
    }
    int q = fpr(i.b, X1);
    int r = out_fpr(i.dst, X0);
    a.fop(two, r, p, q);
    put_fpr(i.dst, r);
}

void Gen::ftoi(const mir::Inst& i) {
    int p = fpr(i.a, X0);
    // fcvtzs cuts toward zero, gives 0 for NaN and clamps values out of range to the nearest end,
    // so it needs tests afterwards.
    a.fcvtzs(S1, p);
    if (i.site >= 0) {
        // A fraction is cut; NaN and values beyond the 64-bit range trap.
        int64_t l = stub(4, i.a, i.a, i.site, "");
        // The cut operand is compared with the integer turned back into a float: 2.7 gives 2.0 on
        // both sides. NaN is unequal to everything, and a clamped value mostly differs. p may be
        // X0, so frintz must read it before scvtf writes there.
        a.fop1(Fop1::frintz, X1, p);
        a.scvtf(X0, S1);
        a.fcmp(X1, X0);
        a.b_cond(NE, l);
        // 2^63 clamps to INT64_MAX, which rounds back to 2^63 and passes the first test. No double
        // equals INT64_MAX, so that result always means out of range. -2^63 is exact and passes.
        a.mov_ri(S2, INT64_MAX);
        a.cmp_rr(S1, S2);
        a.b_cond(EQ, l);
    }
    int r = out_gpr(i.dst, S1);
    a.mov_rr(r, S1);
    put_gpr(i.dst, r);
}

void Gen::load_word(const mir::Inst& i) {
    int base = gpr(i.a, 16);
    if (is_float_val(i.dst)) {
        int r = out_fpr(i.dst, X0);
        a.ldr_d(r, base, i.imm);
        return put_fpr(i.dst, r);
    }
    int r = out_gpr(i.dst, S1);
    a.ldr(r, base, i.imm);
    put_gpr(i.dst, r);
}

void Gen::store_word(const mir::Inst& i) {
    // The base has x16 and the value S1 or X0, so loading one leaves the other whole.
    int base = gpr(i.a, 16);
    if (is_float_val(i.b)) return a.str_d(fpr(i.b, X0), base, i.imm);
    a.str(pick_reg(i.b, S1), base, i.imm);
}

void Gen::stack_area(const mir::Inst& i) {
    auto it = sallocs.find(i.dst);
    if (it == sallocs.end()) return a.fail("a64: salloc v" + std::to_string(i.dst) + " has no stack area");
    // Fewer than two slots would leave no payload after the header word.
    if (codegen::salloc_slots(i.imm) < 2)
        return a.fail("a64: salloc v" + std::to_string(i.dst) + " of " + std::to_string(i.imm) + " bytes");
    // The area's first slot is the header word, the lowest address; the
    // payload starts right above it.
    int r = out_gpr(i.dst, S1);
    // slot counts from SP past the saved registers. With 2 saved, sp_shift 0 and the area at
    // SLOT_BASE + 3, the payload is at SP + 48.
    a.alu_ri(AddSub::add, r, SP, slot(it->second + 1));
    put_gpr(i.dst, r);
}

}  // namespace zyl::a64

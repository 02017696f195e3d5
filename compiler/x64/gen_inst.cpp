// Instruction selection: one MIR instruction at a time, straight into bytes.
#include <algorithm>

#include "codegen/const_arith.hpp"
#include "codegen/regalloc.hpp"
#include "mir/opt/switch_words.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

// Each opcode goes to one emitter, which writes its bytes before returning, so code comes out in
// instruction order. A case returns the emitter's void result, and whatever gets past the switch
// had an opcode value with no case.
void Gen::gen_inst(const mir::Inst& i) {
    using mir::Opcode;
    int64_t x = i.a;
    switch (i.opcode) {
        // Rematerialised where they are used.
        case Opcode::Const: case Opcode::Fconst: case Opcode::Str: case Opcode::Fnaddr: return;
        case Opcode::Add: case Opcode::Sub: case Opcode::Mul: return arith(i);
        case Opcode::Div: case Opcode::Rem: return divide(i);
        case Opcode::Neg: return negate(i);
        case Opcode::Shl: case Opcode::Shr: case Opcode::Ushr: return shift(i);
        case Opcode::Rotr32: case Opcode::Rotr64: return rotate(i);
        case Opcode::Band: case Opcode::Bor: case Opcode::Bxor: return bitwise(i);
        case Opcode::Bnot: return bit_not(i);
        case Opcode::Not: return logical_not(i);
        case Opcode::Eq: case Opcode::Ne: case Opcode::Lt: case Opcode::Le: case Opcode::Gt: case Opcode::Ge:
        case Opcode::Ult: case Opcode::Ule:
        case Opcode::Feq: case Opcode::Fne: case Opcode::Flt: case Opcode::Fle: case Opcode::Fgt: case Opcode::Fge:
            return set_flag(i);
        case Opcode::Itof: return int_to_float(i);
        case Opcode::Ftoi: return ftoi(i);
        case Opcode::Fadd: case Opcode::Fsub: case Opcode::Fmul: case Opcode::Fdiv: case Opcode::Sqrt:
            return float_arith(i);
        case Opcode::Fneg: case Opcode::Abs: return float_sign(i);
        case Opcode::Floor: case Opcode::Ceil: return float_round(i);
        case Opcode::Call: return gen_call(i);
        case Opcode::Icall: return call_out(i);
        case Opcode::Prim: return prim(i);
        case Opcode::Copy: return parallel({move_of(loc.at(i.dst), x)});
        case Opcode::Select: return pick_value(i, i, i, 0);
        case Opcode::Load: return load_word(i);
        case Opcode::Store: return store_word(i);
        case Opcode::Ldx: return indexed_load(i);
        case Opcode::Stx: return indexed_store(i);
        case Opcode::Get: return list_get(i);
        case Opcode::Set: return list_set(i);
        case Opcode::Len: case Opcode::Cap: case Opcode::Data: return list_word(i);
        case Opcode::Bounds: return bounds(i);
        // The stub's second operand is passed only when the trap has more than one; -1 stands for
        // none.
        case Opcode::Trap: return a.jmp(stub(i.imm, x, i.n > 1 ? i.b : -1, i.site, i.name));
        case Opcode::Utrap: return a.jmp(stub(14, x, x, i.site, ""));
        case Opcode::Salloc: return stack_area(i);
        case Opcode::Vldx: case Opcode::Vstx: case Opcode::Vfadd: case Opcode::Vfsub: case Opcode::Vfmul:
        case Opcode::Vfdiv: case Opcode::Vsplat: case Opcode::Vpack: case Opcode::Vlane: case Opcode::Vhadd:
        case Opcode::Viadd: case Opcode::Visub: case Opcode::Vand: case Opcode::Vor: case Opcode::Vxor:
        case Opcode::Vsign: case Opcode::Vend:
            return vec_inst(i);
        case Opcode::Invalid: return a.fail("x64: an instruction without an opcode");
    }
    // Reached only by an opcode value that no case names, so an opcode added to the enum without a
    // case here ends in this failure at code generation.
    a.fail("x64: opcode " + std::to_string(int(i.opcode)) + " is out of range");
}

// Works in place: the operand is brought into the target register, then inverted there. With the
// notsub option on, the target is the result's own register if it has one; otherwise it is RAX,
// and put_gpr moves the result on.
void Gen::bit_not(const mir::Inst& i) {
    Reg d = opts.on("notsub") ? out_gpr(i.dst, RAX) : RAX;
    a.mov_rr(d, gpr(i.a, d));
    a.bit_not(d);
    put_gpr(i.dst, d);
}

void Gen::negate(const mir::Inst& i) {
    int64_t x = i.a;
    // Unchecked, the result's own register takes it; a checked one keeps x
    // for the trap's text.
    Reg d = i.site < 0 && opts.on("absmov") ? out_gpr(i.dst, RAX) : RAX;
    a.mov_rr(d, gpr(x, d));
    // Taken after the move, so that the range given to mark_flags covers the neg alone.
    int64_t start = a.len();
    a.neg(d);
    a.mark_flags(start);
    if (i.site >= 0) {
        // A site recorded as Abs gets trap kind 5; any other site, or an index past the end of the
        // list, gets kind 2. The overflow itself has one cause: the smallest int, whose negation
        // does not fit in 64 bits.
        int64_t kind = i.site < int64_t(sites->list.size()) && sites->list[i.site].kind == mir::SiteKind::Abs ? 5 : 2;
        a.jcc(CC_O, stub(kind, x, x, i.site, "-"));
    }
    put_gpr(i.dst, d);
}

// Flips bit 0 only, so the operand must already be 0 or 1: 1 becomes 0, but a 2 would become 3 and
// still count as true.
void Gen::logical_not(const mir::Inst& i) {
    Reg d = out_gpr(i.dst, RAX);
    a.mov_rr(d, gpr(i.a, S0));
    a.alu_ri_in(Alu::xor_, d, 1);
    put_gpr(i.dst, d);
}

// compare leaves its answer in the CPU flags and says how to read them. Nothing that changes flags
// may come between it and the setcc instructions; setcc itself leaves them alone, so two can read
// the same comparison.
void Gen::set_flag(const mir::Inst& i) {
    Flags t = compare(i);
    switch (t.kind) {
        case Flags::Single: a.setcc(t.cc, RAX); break;
        case Flags::FloatEq:
            // An unordered comparison sets both the zero and the parity flag, so "equal" alone
            // would hold for a NaN. Equality therefore needs E and NP together: with a NaN, 1 and
            // 0 give 0.
            a.setcc(CC_E, RAX);
            a.setcc(CC_NP, S0);
            a.alu_rr(Alu::and_, RAX, S0);
            break;
        case Flags::FloatNe:
            // The mirror case: a NaN differs from everything, itself included, so either NE or P
            // makes the result 1.
            a.setcc(CC_NE, RAX);
            a.setcc(CC_P, S0);
            a.alu_rr(Alu::or_, RAX, S0);
            break;
    }
    Reg d = out_gpr(i.dst, RAX);
    // setcc writes one byte and leaves the rest of RAX stale; the zero extension makes the result
    // a full 0 or 1, the form logical_not relies on.
    a.movzx_rr8(d, RAX);
    put_gpr(i.dst, d);
}

// Gives the memory operand for a float that lies in no register: its spill slot, or the symbol of
// its constant. An empty result means the caller must go through a register. Register and slot are
// ruled out before remat is consulted.
std::optional<Mem> Gen::float_mem(int64_t v) {
    if (v < 0 || !opts.on("fmemop")) return std::nullopt;
    int64_t l = loc.at(v);
    if (is_reg(l)) return std::nullopt;
    if (is_slot(l)) return slot(l);
    const mir::Inst& r = remat.at(v);
    if (r.opcode != mir::Opcode::Fconst) return std::nullopt;
    return at_sym(fconst_sym(r.fimm), 0);
}

void Gen::float_arith(const mir::Inst& i) {
    bool sqrt = i.opcode == mir::Opcode::Sqrt;
    Fop op = Fop::fadd;
    switch (i.opcode) {
        case mir::Opcode::Fsub: op = Fop::fsub; break;
        case mir::Opcode::Fmul: op = Fop::fmul; break;
        case mir::Opcode::Fdiv: op = Fop::fdiv; break;
        case mir::Opcode::Sqrt: op = Fop::sqrt; break;
        default: break;
    }
    // An operand in memory (a constant, a spilled value) is read by the
    // instruction itself: a sum or product takes either one there.
    int64_t x = i.a, y = i.b;
    bool commutes = op == Fop::fadd || op == Fop::fmul;
    // The instruction can take only its second source from memory. In c + v, with c a constant and
    // v in a register, the swap lets c be read there; a difference or quotient must keep its
    // order.
    if (!sqrt && commutes && !float_mem(y) && float_mem(x)) std::swap(x, y);
    // A square root has one operand, so y is not looked at here.
    if (auto m = sqrt ? std::nullopt : float_mem(y)) {
        Xmm p = xmm(x, X0);
        Xmm r = out_xmm(i.dst, X0);
        a.vsd_rrm(op, r, p, *m);
        return put_xmm(i.dst, r);
    }
    Xmm p = xmm(x, X0);
    // The square root names its operand twice, as the three-operand form wants two sources;
    // otherwise X1 is the scratch for y, because X0 may already hold x.
    Xmm q = sqrt ? p : xmm(y, X1);
    Xmm r = out_xmm(i.dst, X0);
    a.vsd_rrr(op, r, p, q);
    put_xmm(i.dst, r);
}

// Works on the sign bit alone: negation flips it and the absolute value clears it. Unlike 0 - x,
// this turns 0.0 into -0.0. RAX and X1 are overwritten to hold the mask, while the operand sits in
// its own register or X0.
void Gen::float_sign(const mir::Inst& i) {
    bool neg = i.opcode == mir::Opcode::Fneg;
    Xmm s = xmm(i.a, X0);
    Xmm r = out_xmm(i.dst, X0);
    a.mov_ri(RAX, neg ? int64_t(0x8000000000000000ULL) : 0x7FFFFFFFFFFFFFFFLL);
    a.vmovq_xr(X1, RAX);
    a.vop_rrr(neg ? Vop::xorpd : Vop::andpd, r, s, X1);
    put_xmm(i.dst, r);
}

void Gen::float_round(const mir::Inst& i) {
    Xmm s = xmm(i.a, X0);
    Xmm r = out_xmm(i.dst, X0);
    // The low bits of the immediate choose the rounding, 1 down and 2 up, and the added 8
    // suppresses the inexact exception.
    a.vroundsd(r, s, s, i.opcode == mir::Opcode::Floor ? 9 : 10);
    put_xmm(i.dst, r);
}

void Gen::int_to_float(const mir::Inst& i) {
    Reg g = gpr(i.a, RAX);
    Xmm r = out_xmm(i.dst, X0);
    // The conversion writes only the low half of r and keeps the rest, so without this clearing it
    // would depend on whatever last wrote r.
    a.vop_rrr(Vop::xorpd, r, r, r);
    a.vcvtsi2sd(r, g);
    put_xmm(i.dst, r);
}

void Gen::list_word(const mir::Inst& i) {
    Reg b = gpr(i.a, S0);
    Reg d = out_gpr(i.dst, RAX);
    // The words of a list's header: length at 0, capacity at 8, data pointer at 16.
    int64_t off = i.opcode == mir::Opcode::Data ? 16 : i.opcode == mir::Opcode::Cap ? 8 : 0;
    // A bytes value's length is the low half of its counts word.
    if (i.opcode == mir::Opcode::Len && f.vals.at(size_t(i.a)).tag == mir::TyTag::Bytes)
        a.mov_rm32(d, at(b, 0));
    else
        a.mov_rm(d, at(b, off));
    put_gpr(i.dst, d);
}

// The address of a word at v + off. If v is an addition entered in sums, it has no register of its
// own and the address is built from its two operands' registers; otherwise v is the base, in S0 if
// it must be loaded. Callers must therefore leave S0 alone until the access is emitted.
Mem Gen::word_at(int64_t v, int64_t off) {
    if (auto it = sums.find(v); it != sums.end()) return at_index(it->second.first, it->second.second, 1, off);
    return at(gpr(v, S0), off);
}

// Decides whether the addition at k can disappear into the addresses of the loads and stores that
// use it. That holds only if every use is a word access later in this block and both operand
// registers keep their values until the last one.
bool Gen::sum_folds(const mir::Block& blk, size_t k) const {
    using mir::Opcode;
    const mir::Inst& s = blk.insts[k];
    if (s.opcode != Opcode::Add || s.site >= 0 || s.dst < 0 || s.argc() != 2 || s.a == s.b) return false;
    if (is_float_val(s.dst) || !is_reg(loc.at(s.a)) || !is_reg(loc.at(s.b))) return false;
    Reg ra = gpr_at(loc[s.a]), rb = gpr_at(loc[s.b]);
    // The scratch registers are overwritten by the code in between, and RSP cannot be encoded as
    // an index register.
    if (ra == S0 || ra == S1 || rb == S0 || rb == S1 || rb == RSP) return false;
    // Counts down the uses still to be found. One left at the end of the block lies elsewhere,
    // where the operands' registers are not tracked, so the fold is refused.
    int64_t left = uses.at(s.dst);
    for (size_t t = k + 1; t < blk.insts.size() && left > 0; ++t) {
        const mir::Inst& u = blk.insts[t];
        const mir::Ids ops = u.operands();
        int64_t reads = std::count(ops.begin(), ops.end(), s.dst);
        if (reads > 0) {
            // The sum must be the address and nothing else: a store that also writes the sum as
            // its value needs it in a register, and reads == 1 excludes that.
            bool word = (u.opcode == Opcode::Load || u.opcode == Opcode::Store) && u.a == s.dst && reads == 1;
            if (!word || !fits_i32(u.imm)) return false;
            left -= 1;
        } else if (u.opcode != Opcode::Load && u.opcode != Opcode::Store && u.opcode != Opcode::Ldx &&
                   u.opcode != Opcode::Stx && u.opcode != Opcode::Add && u.opcode != Opcode::Sub && u.opcode != Opcode::Mul &&
                   u.opcode != Opcode::Const && u.opcode != Opcode::Copy && u.opcode != Opcode::Band &&
                   u.opcode != Opcode::Bor && u.opcode != Opcode::Bxor) {
            // Instructions between the sum and its last use are limited to this list; any other,
            // such as a call or a division, ends the attempt.
            return false;
        }
        // Overwriting an operand matters only while uses remain. The last load may itself write to
        // ra or rb, since it reads its address first and left is already 0.
        if (left > 0 && u.dst >= 0 && is_reg(loc.at(u.dst)) && (gpr_at(loc[u.dst]) == ra || gpr_at(loc[u.dst]) == rb))
            return false;
    }
    return left == 0;
}

void Gen::load_word(const mir::Inst& i) {
    Mem m = word_at(i.a, i.imm);
    if (is_float_val(i.dst)) {
        Xmm r = out_xmm(i.dst, X0);
        a.vmovsd_rm(r, m);
        return put_xmm(i.dst, r);
    }
    // d may be the base register itself, as the load forms its address before writing.
    Reg d = out_gpr(i.dst, RAX);
    a.mov_rm(d, m);
    put_gpr(i.dst, d);
}

void Gen::store_word(const mir::Inst& i) {
    int64_t x = i.a, y = i.b;
    if (is_float_val(y)) {
        Xmm s = xmm(y, X0);
        return a.vmovsd_mr(word_at(x, i.imm), s);
    }
    // The address may occupy S0, so a value that has to be loaded goes through RAX.
    Mem m = word_at(x, i.imm);
    if (auto k = imm32(y)) return a.mov_mi32(m, *k);
    a.mov_mr(m, gpr(y, RAX));
}

// Yields the address of the payload in the frame area reserved for this instruction. An
// instruction without an area, or one with fewer than two slots, is a failure, since a header and
// a payload slot are both needed.
void Gen::stack_area(const mir::Inst& i) {
    auto it = sallocs.find(i.dst);
    if (it == sallocs.end()) return a.fail("x64: salloc v" + std::to_string(i.dst) + " has no stack area");
    int64_t n = codegen::salloc_slots(i.imm);
    if (n < 2) return a.fail("x64: salloc v" + std::to_string(i.dst) + " of " + std::to_string(i.imm) + " bytes");
    // The area's slots run from it->second down in memory: the last of them
    // is the header word, the payload starts right above it, so its size
    // rounded up to whole slots lies inside.
    Reg d = out_gpr(i.dst, RAX);
    // Higher slot numbers lie lower in memory. With a first slot of 10 and n = 4, the area is
    // slots 10 to 13: 13 is the header, and the payload starts at 12 and runs up through 10, 24
    // bytes in all.
    a.lea(d, slot(it->second + n - 2));
    put_gpr(i.dst, d);
}

constexpr int64_t LOW32 = 0xFFFFFFFF;

void Gen::bitwise(const mir::Inst& i) {
    using mir::Opcode;
    Alu aop = i.opcode == Opcode::Band ? Alu::and_ : i.opcode == Opcode::Bor ? Alu::or_ : Alu::xor_;
    Reg d = out_gpr(i.dst, RAX);
    int64_t p = i.a, q = i.b;
    // The low 32 bits: no and takes that mask as an immediate.
    if (i.opcode == Opcode::Band && !opts.off("low32")) {
        int64_t v = imm(q) == LOW32 ? p : imm(p) == LOW32 ? q : -1;
        if (v >= 0) {
            // The 32-bit move is needed even when source and target are the same register, because
            // clearing the upper half is the operation itself.
            a.mov_rr32(d, gpr(v, d));
            return put_gpr(i.dst, d);
        }
    }
    // If q lies in the target register, moving p there would destroy it before use. All three
    // operations commute, so the operands trade places.
    if (loc.at(q) == d && loc.at(p) != d) std::swap(p, q);
    if (auto k = imm32(q)) {
        a.mov_rr(d, gpr(p, d));
        a.alu_ri(aop, d, *k);
    } else if (is_slot(loc.at(q)) && opts.on("bitslot")) {
        // A spilled operand is read where it lies.
        a.mov_rr(d, gpr(p, d));
        a.alu_rm(aop, d, slot(loc.at(q)));
    } else {
        // q is fetched before d is written.
        Reg b = gpr(q, S0);
        a.mov_rr(d, gpr(p, d));
        a.alu_rr(aop, d, b);
    }
    put_gpr(i.dst, d);
}

// Multiplies by a constant without imul, or returns false with nothing emitted. The caller uses it
// only for unchecked products, as no overflow is reported here.
bool Gen::lea_mul(const mir::Inst& i) {
    int64_t n, v;
    if (auto k = imm(i.b)) {
        n = *k;
        v = i.a;
    } else if (auto k2 = imm(i.a)) {
        n = *k2;
        v = i.b;
    } else {
        return false;
    }
    if (opts.off("mul3")) return false;
    // Powers of two from 2 to 2^30 become a shift. Of the rest only 3, 5 and 9 pass, being one
    // more than a scale lea can encode.
    int64_t p = n >= 2 && n <= 1073741824 ? power_of_two(n) : -1;
    if (p < 0 && n != 3 && n != 5 && n != 9) return false;
    Reg s = gpr(v, S0);
    Reg d = out_gpr(i.dst, RAX);
    if (p > 0) {
        a.mov_rr(d, s);
        a.shift_ri(Shift::shl, d, p);
    } else {
        // x + x * (n - 1): for n = 5, the base x plus x scaled by 4.
        a.lea(d, at_index(s, s, int(n - 1), 0));
    }
    put_gpr(i.dst, d);
    return true;
}

// Emits an unchecked product by a constant and the addition that uses it as one or two leas. All
// refusals come before the first emitted byte, so on false the caller can still emit both in the
// usual way. As lea sets no flags, carry_out rules it out.
bool Gen::lea_mul_add(const mir::Inst& m, const mir::Inst& s) {
    if (opts.off("mullea") || m.opcode != mir::Opcode::Mul || m.site >= 0 || m.dst < 0 || m.argc() != 2)
        return false;
    if (s.opcode != mir::Opcode::Add || s.site >= 0 || s.dst < 0 || s.argc() != 2 || carry_out) return false;
    // The product must have this addition as its sole use, in exactly one operand, because its
    // value is not kept.
    if (uses.at(m.dst) != 1 || (s.a == m.dst) == (s.b == m.dst)) return false;
    auto k = imm(m.b);
    int64_t v = m.a;
    if (!k) {
        k = imm(m.a);
        v = m.b;
    }
    if (!k || *k < 2) return false;
    // Splits the factor into an odd part and a scale. 40 gives 5 and three halvings, hence t = x +
    // x*4, then e + t*8. 16 halves four times and is refused, as is 6's neighbour 7, which has no
    // halving.
    int64_t odd = *k, twos = 0;
    while (odd % 2 == 0 && twos < 4) {
        odd /= 2;
        twos += 1;
    }
    if (twos < 1 || twos > 3 || (odd != 1 && odd != 3 && odd != 5 && odd != 9)) return false;
    int64_t e = s.a == m.dst ? s.b : s.a;
    // e serves as a base register. With an odd part above 1, the product's own register holds the
    // intermediate value.
    if (!is_reg(loc.at(e)) || (odd != 1 && !is_reg(loc.at(m.dst)))) return false;
    // x * (o << t) + e: the odd factor's lea, then one that scales and adds.
    Reg x = gpr(v, S0);
    if (odd != 1) {
        Reg t = gpr_at(loc.at(m.dst));
        a.lea(t, at_index(x, x, int(odd - 1), 0));
        x = t;
    }
    Reg d = out_gpr(s.dst, RAX);
    a.lea(d, at_index(gpr_at(loc.at(e)), x, int(int64_t{1} << twos), 0));
    put_gpr(s.dst, d);
    return true;
}

// Tries the cheapest form first: a constant multiply, an operation in place, a lea, then a general
// move and operate. A checked operation must leave its trap stub able to name both operands, which
// is why several shortcuts are closed to it.
void Gen::arith(const mir::Inst& i) {
    using mir::Opcode;
    bool checked = i.site >= 0;
    bool add = i.opcode == Opcode::Add, mul = i.opcode == Opcode::Mul;
    std::string sym = add ? "+" : mul ? "*" : "-";
    if (!checked && mul && lea_mul(i)) return;
    int64_t x = i.a, y = i.b;
    // Turns d = x + d into d = d + x, so the in-place form applies.
    if (!checked && mir::commutes(i.opcode) && is_reg(loc.at(y)) && i.dst >= 0 && loc.at(y) == loc.at(i.dst) &&
        loc.at(x) != loc.at(i.dst))
        std::swap(x, y);
    auto ky = imm32(y), kx = imm32(x);
    Reg d = out_gpr(i.dst, RAX);
    int64_t lx = loc.at(x), ly = loc.at(y);
    const Alu aop = add ? Alu::add : Alu::sub;
    // In place, when x already lies in the result's register. A checked product is left out
    // because a wrapped product cannot be undone, and y must not share d unless it is a constant.
    if (is_reg(lx) && d == lx && !(checked && mul) && (ky || ly != d)) {
        if (mul) {
            if (ky) {
                a.imul_rri(d, d, *ky);
            } else if (is_slot(ly)) {
                a.imul_rm(d, slot(ly));
            } else {
                a.imul_rr(d, gpr(y, S0));
            }
            return;
        }
        int64_t start = a.len();
        if (ky) {
            a.alu_ri(aop, d, *ky);
        } else if (is_slot(ly)) {
            a.alu_rm(aop, d, slot(ly));
        } else {
            a.alu_rr(aop, d, gpr(y, S0));
        }
        if (checked) {
            int64_t s = stub(0, x, y, i.site, sym);
            // The overflowing operation has already overwritten x, so the stub is told which one
            // it was: 1 for an addition, 2 for a subtraction. Both can be reversed even after
            // wrapping.
            stubs.back().undo = add ? 1 : 2;
            a.mark_flags(start);
            a.jcc(CC_O, s);
        }
        return;
    }
    // lea adds into a third register and preserves both sources, but reports no overflow or carry.
    if (!checked && add && is_reg(lx) && !carry_out) {
        if (ky) {
            a.lea(d, at(gpr_at(lx), *ky));
            return put_gpr(i.dst, d);
        }
        if (is_reg(ly)) {
            a.lea(d, at_index(gpr_at(lx), gpr_at(ly), 1, 0));
            return put_gpr(i.dst, d);
        }
    }
    // x - k becomes x + (-k). The negated constant needs its own range test: -2147483648 fits in
    // 32 bits, while 2147483648 does not.
    if (!checked && !add && !mul && is_reg(lx) && ky && fits_i32(-*ky) && !carry_out) {
        a.lea(d, at(gpr_at(lx), -*ky));
        return put_gpr(i.dst, d);
    }
    // The result is built in d only if neither operand lives there; otherwise in RAX, so that
    // loading x does not destroy y and a trap still finds both.
    Reg r = (d != RAX && d != lx && d != ly) ? d : RAX;
    // The immediate form of imul reads its source before writing, so an unchecked product can go
    // straight to d even when they coincide.
    if (!checked && mul && (ky || kx)) r = d;
    // Constant plus y, with y in the result's register. Here y is the operand lost on overflow,
    // hence a separate undo code.
    if (!ky && kx && add && is_reg(ly) && d == ly) {
        a.alu_ri(Alu::add, d, *kx);
        if (checked) {
            int64_t s = stub(0, x, y, i.site, sym);
            stubs.back().undo = 3;
            a.jcc(CC_O, s);
        }
        return;
    }
    // A constant on the left can become the immediate only when the operation commutes; constant
    // minus y falls through and loads the constant into r.
    if (!ky && kx && (add || mul)) {
        if (mul) {
            a.imul_rri(r, gpr(y, r), *kx);
        } else {
            a.mov_rr(r, gpr(y, r));
            a.alu_ri(Alu::add, r, *kx);
        }
        if (checked) a.jcc(CC_O, stub(0, x, y, i.site, sym));
        return put_gpr(i.dst, r);
    }
    if (ky) {
        if (mul) {
            a.imul_rri(r, gpr(x, r), *ky);
        } else {
            a.mov_rr(r, gpr(x, r));
            a.alu_ri(aop, r, *ky);
        }
    } else {
        a.mov_rr(r, gpr(x, r));
        if (is_slot(ly)) {
            if (mul) {
                a.imul_rm(r, slot(ly));
            } else {
                a.alu_rm(aop, r, slot(ly));
            }
        } else {
            Reg b = gpr(y, S0);
            if (mul) {
                a.imul_rr(r, b);
            } else {
                a.alu_rr(aop, r, b);
            }
        }
    }
    if (checked) a.jcc(CC_O, stub(0, x, y, i.site, sym));
    put_gpr(i.dst, r);
}

// A constant divisor picks its own sequence: a trap for 0, a negation for -1, shifts for powers of
// two, a multiplication for other values below 2^31. Negative or larger constants use idiv, and a
// variable divisor goes through tested_idiv.
void Gen::divide(const mir::Inst& i) {
    bool checked = i.site >= 0;
    bool is_div = i.opcode == mir::Opcode::Div;
    std::string sym = is_div ? "/" : "%";
    int64_t x = i.a, y = i.b;
    bool skip_tests = false;
    if (auto c = imm(y)) {
        if (*c == 0) {
            if (checked) {
                a.jmp(stub(1, x, y, i.site, sym));
            } else {
                a.ud2();
            }
            return;
        }
        // idiv faults on the smallest int divided by -1, so the quotient is a negation, whose
        // overflow flag marks that case, and the remainder is simply 0.
        if (*c == -1) {
            if (is_div) {
                a.mov_rr(RAX, gpr(x, RAX));
                a.neg(RAX);
                if (checked) a.jcc(CC_O, stub(0, x, y, i.site, sym));
            } else {
                a.mov_ri(RAX, 0);
            }
            return put_gpr(i.dst, RAX);
        }
        if (*c > 0) {
            int64_t k = power_of_two(*c);
            if (k >= 0) return shift_divide(i, k);
        }
        if (*c > 2 && *c < 2147483648LL) return magic_divide(i, *c);
        // This constant is neither 0 nor -1, so idiv needs no tests.
        a.mov_ri(S0, *c);
        skip_tests = true;
    }
    if (skip_tests) {
        a.mov_rr(RAX, gpr(x, RAX));
        a.cqo();
        a.idiv(S0);
    } else {
        tested_idiv(x, y, i, is_div ? &i : nullptr, !is_div);
    }
    put_gpr(i.dst, is_div ? RAX : RDX);
}

// x / y in RAX and x % y in RDX by an idiv, y in S0, after the tests of a
// divisor of 0 (trapping through `zero`'s site as its operator) and of -1,
// which idiv refuses: the quotient -x (checked through `quot`'s site) when
// there is one, the remainder 0 when `rem`.
void Gen::tested_idiv(int64_t x, int64_t y, const mir::Inst& zero, const mir::Inst* quot, bool rem) {
    int64_t other = a.new_label(), done = a.new_label();
    // The divisor is copied out first, since RAX and RDX are both overwritten before idiv reads
    // it.
    a.mov_rr(S0, gpr(y, S0));
    if (zero.site >= 0) {
        a.test_rr(S0, S0);
        a.jcc(CC_E, stub(1, x, y, zero.site, zero.opcode == mir::Opcode::Rem ? "%" : "/"));
    }
    a.alu_ri(Alu::cmp, S0, -1);
    a.jcc(CC_NE, other);
    if (quot) {
        a.mov_rr(RAX, gpr(x, RAX));
        a.neg(RAX);
        if (quot->site >= 0) a.jcc(CC_O, stub(0, x, y, quot->site, "/"));
    }
    // RDX is cleared only after x has been read, in case x lives there.
    if (rem) a.mov_ri(RDX, 0);
    a.jmp(done);
    a.bind(other);
    a.mov_rr(RAX, gpr(x, RAX));
    a.cqo();
    a.idiv(S0);
    a.bind(done);
}

// A remainder and the quotient after it, of the same operands, from one
// idiv. The remainder's test of a zero divisor comes first, as it did; the
// quotient's of the smallest int by -1 then, the only failure it has left.
void Gen::rem_div(const mir::Inst& r, const mir::Inst& q) {
    // Either instruction may carry the zero check; the remainder's site is preferred, and the
    // quotient's serves when the remainder is unchecked.
    tested_idiv(r.a, r.b, r.site >= 0 ? r : q, &q, true);
    // The remainder, read later, is in neither RAX nor RDX.
    put_gpr(r.dst, RDX);
    // Comes second because the quotient may be assigned RDX, which must first give up the
    // remainder.
    put_gpr(q.dst, RAX);
}

// An arithmetic shift rounds down, while division rounds toward zero, so a negative x first gets
// 2^k - 1 added. For -5 / 8: the sign fill shifted right by 61 gives 7, -5 + 7 = 2, and 2 >> 3 =
// 0.
void Gen::shift_divide(const mir::Inst& i, int64_t k) {
    Reg xr = gpr(i.a, S0);
    if (i.opcode == mir::Opcode::Div) {
        Reg d = out_gpr(i.dst, S0);
        if (k > 0) {
            a.mov_rr(RAX, xr);
            // For k = 1 the bias is the sign bit itself, which the logical shift by 63 extracts
            // alone.
            if (k > 1) a.shift_ri(Shift::sar, RAX, 63);
            a.shift_ri(Shift::shr, RAX, 64 - k);
            a.mov_rr(d, xr);
            a.alu_rr(Alu::add, d, RAX);
        } else {
            a.mov_rr(d, xr);
        }
        a.shift_ri(Shift::sar, d, k);
        return put_gpr(i.dst, d);
    }
    // The remainder is x minus the multiple of 2^k nearest to it toward zero. For -9 and 8: -9 + 7
    // = -2, shifted down and up gives -8, negated 8, plus -9 is -1.
    a.mov_rr(RAX, xr);
    if (k > 0) {
        if (k > 1) a.shift_ri(Shift::sar, RAX, 63);
        a.shift_ri(Shift::shr, RAX, 64 - k);
        a.alu_rr(Alu::add, RAX, xr);
    }
    a.shift_ri(Shift::sar, RAX, k);
    a.shift_ri(Shift::shl, RAX, k);
    a.neg(RAX);
    a.alu_rr(Alu::add, RAX, xr);
    put_gpr(i.dst, RAX);
}

void Gen::magic_divide(const mir::Inst& i, int64_t c) {
    Reg xr = gpr(i.a, S0);
    // The wide multiplication writes RDX and RAX, and x is needed again afterwards.
    if (xr == RDX) {
        a.mov_rr(S0, RDX);
        xr = S0;
    }
    auto [m, s] = codegen::div_magic(c);
    a.mov_ri(RAX, m);
    // This branch has no sign correction and multiplies unsigned, so it is right only for an x
    // that is not negative.
    if (i.name == "nnm") {
        a.mul_wide(xr);
        if (s > 0) a.shift_ri(Shift::shr, RDX, s);
    } else {
        a.imul_wide(xr);
        a.alu_rr(Alu::add, RDX, xr);
        if (s > 0) a.shift_ri(Shift::sar, RDX, s);
        // The shift has rounded down, so a negative x gets its sign bit added: -7 / 3 arrives as
        // -3 and becomes -2.
        a.mov_rr(RAX, xr);
        a.shift_ri(Shift::shr, RAX, 63);
        a.alu_rr(Alu::add, RDX, RAX);
    }
    if (i.opcode == mir::Opcode::Div) return put_gpr(i.dst, RDX);
    // The remainder is x - quotient * c; the divisor fits the immediate because divide sends only
    // those below 2^31.
    a.imul_rri(RDX, RDX, c);
    // The remainder is made in its own register when that is not RDX.
    Reg d = opts.on("remreg") ? out_gpr(i.dst, RAX) : RAX;
    if (d == RDX) d = RAX;
    a.mov_rr(d, xr);
    a.alu_rr(Alu::sub, d, RDX);
    put_gpr(i.dst, d);
}

void Gen::shift(const mir::Inst& i) {
    bool left = i.opcode == mir::Opcode::Shl;
    bool zeros = i.opcode == mir::Opcode::Ushr;
    auto k = imm(i.b);
    // A constant count outside 0 to 63 is masked here only for Ushr; for the other two it goes on
    // to the range test below.
    if (k && ((*k >= 0 && *k <= 63) || zeros)) {
        Reg d = out_gpr(i.dst, RAX);
        a.mov_rr(d, gpr(i.a, d));
        a.shift_ri(left ? Shift::shl : zeros ? Shift::shr : Shift::sar, d, *k & 63);
        return put_gpr(i.dst, d);
    }
    Reg c = gpr(i.b, S0);
    if (i.site >= 0) {
        // The comparison is unsigned, so one test catches both a count above 63 and a negative
        // one, which looks huge.
        a.alu_ri(Alu::cmp, c, 63);
        a.jcc(CC_A, stub(6, i.b, i.b, i.site, ""));
    }
    Reg d = out_gpr(i.dst, RAX);
    Reg s = gpr(i.a, RAX);
    if (left) {
        a.shlx(d, s, c);
    } else if (zeros) {
        a.shrx(d, s, c);
    } else {
        a.sarx(d, s, c);
    }
    put_gpr(i.dst, d);
}

void Gen::rotate(const mir::Inst& i) {
    bool wide = i.opcode == mir::Opcode::Rotr64;
    if (auto k = imm(i.b)) {
        Reg d = out_gpr(i.dst, RAX);
        a.rorx(d, gpr(i.a, d), *k & (wide ? 63 : 31), wide);
        return put_gpr(i.dst, d);
    }
    // A counted rotation takes its count in cl: rcx is lent for it, its
    // value kept in the scratch register meanwhile.
    a.mov_rr(RAX, gpr(i.a, RAX));
    a.mov_rr(S0, gpr(i.b, S0));
    a.xchg_rr(RCX, S0);
    a.ror_cl(RAX, wide);
    a.xchg_rr(RCX, S0);
    put_gpr(i.dst, RAX);
}

// vcvttsd2si answers the smallest int for a NaN or a value out of range, but also for a genuine
// -2^63. A checked conversion therefore looks closer at that one answer; an unchecked one passes
// it on.
void Gen::ftoi(const mir::Inst& i) {
    Xmm s = xmm(i.a, X0);
    a.vcvttsd2si(RAX, s);
    if (i.site < 0) return put_gpr(i.dst, RAX);
    int64_t l = a.new_label();
    a.mov_ri(S0, int64_t(0x8000000000000000ULL));
    a.alu_rr(Alu::cmp, RAX, S0);
    a.jcc(CC_NE, l);
    // Only an input of exactly -2^63 may keep that answer: 1e19 also produces it, but compares
    // unequal and traps.
    a.vmovsd_rm(X1, at_sym(fconst_sym(-9223372036854775808.0), 0));
    a.vucomisd(s, X1);
    int64_t st = stub(4, i.a, i.a, i.site, "");
    // A NaN sets the zero flag too, so the NE test alone would let it through.
    a.jcc(CC_P, st);
    a.jcc(CC_NE, st);
    a.bind(l);
    put_gpr(i.dst, RAX);
}

}  // namespace zyl::x64

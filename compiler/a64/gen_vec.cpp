// Two-lane vector instructions: a float2 or a pair of 64-bit integer lanes
// fills one q register, or 16 bytes from its first stack slot on. Four-lane
// code was split into pairs before it got here.
#include "a64/gen.hpp"
#include "mir/ir/ops.hpp"

namespace zyl::a64 {

using mir::Opcode;

namespace {

// Four-lane values were split into pairs before generation; one left over
// (a function's parameter, say) has no two-lane code.
bool unsplit(Gen& g, int64_t v) {
    // A negative v stands for an absent value and is not reported here. The check runs first
    // because at(v) needs a valid index.
    if (v < 0 || !g.f.vals.at(v).is_vec4()) return false;
    g.a.fail("a64: the four-lane value v" + std::to_string(v) + " was not split into pairs");
    return true;
}

}  // namespace

// Returns the register that really holds v: its own when it has one, otherwise scratch after a
// load from its stack slot. Callers must use the returned number, since scratch stays unwritten in
// the first case. A failure also returns scratch, so the caller still gets a register number.
int Gen::vpr(int64_t v, int scratch) {
    if (unsplit(*this, v)) return scratch;
    int64_t l = v >= 0 ? loc.at(v) : -1;
    if (l >= codegen::FLOAT_BASE && l < codegen::FLOAT_BASE + 32) return int(l - codegen::FLOAT_BASE);
    if (is_slot(l)) {
        vec_mem(true, scratch, SP, slot(l));
        return scratch;
    }
    a.fail("a64: the vector v" + std::to_string(v) + " has no location");
    return scratch;
}

// The counterpart of vpr for results: x holds the finished value, which is stored to v's slot or
// moved to v's register. Nothing is emitted when x already is that register.
void Gen::put_vec(int64_t v, int x) {
    if (v < 0 || unsplit(*this, v)) return;
    int64_t l = loc.at(v);
    if (is_slot(l)) return vec_mem(false, x, SP, slot(l));
    if (l >= codegen::FLOAT_BASE && l < codegen::FLOAT_BASE + 32) {
        if (l - codegen::FLOAT_BASE != x) a.vmov(int(l - codegen::FLOAT_BASE), x);
        return;
    }
    // A result nobody reads may have no location; a vector in a general
    // register would be a broken allocation.
    if (is_reg(l)) a.fail("a64: the vector v" + std::to_string(v) + " has no location");
}

// Picks the shortest addressing form for off. The scaled form takes multiples of 16 up to 65520
// and the unscaled one takes -256 to 255, so 32 uses the first and 24 the second. An offset such
// as 264 fits neither and needs an address computed in S2.
void Gen::vec_mem(bool load, int t, int n, int64_t off) {
    if (off >= 0 && off < 65536 && off % 16 == 0) {
        if (load) return a.ldr_q(t, n, off);
        return a.str_q(t, n, off);
    }
    if (off >= -256 && off <= 255) {
        if (load) return a.ldur_q(t, n, off);
        return a.stur_q(t, n, off);
    }
    // Zero was handled above, so the sign alone picks add or sub, and the immediate is positive:
    // -272 becomes a subtraction of 272. S2 is overwritten, so no live value may be kept there
    // across a call.
    a.alu_ri(off > 0 ? AddSub::add : AddSub::sub, S2, n, off > 0 ? off : -off);
    if (load) return a.ldr_q(t, S2, 0);
    a.str_q(t, S2, 0);
}

// The address is base + scale * index + e. An imm of 1 makes the index a byte count; otherwise it
// counts 8-byte elements, as elem_off does in both cases.
void Gen::vec_elems(bool load, int t, const mir::Inst& i) {
    int base = gpr(i.arg(0), 16);
    int64_t scale = i.imm == 1 ? 1 : 8;
    int64_t e = 8 * i.elem_off();
    // A constant index folds into the offset: index 3 at scale 8 with elem_off 2 gives 24 + 16 =
    // 40, and no index register is needed.
    if (auto k = imm(i.arg(1))) return vec_mem(load, t, base, scale * *k + e);
    int x = gpr(i.arg(1), S1);
    if (scale == 1 && e == 0) {
        if (load) return a.ldr_q_reg(t, base, x);
        return a.str_q_reg(t, base, x);
    }
    if (scale == 1) {
        a.alu_rr(Alu::add, S1, base, x);
    } else {
        // A q-register access can scale its index register only by 1 or 16, so a scale of 8 takes
        // a separate shifted add.
        a.add_lsl(S1, base, x, 3);
    }
    vec_mem(load, t, S1, e);
}

void Gen::vec_inst(const mir::Inst& i) {
    int64_t x = i.a, y = i.b;
    switch (i.opcode) {
        case Opcode::Vldx: {
            int d = out_fpr(i.dst, X0);
            vec_elems(true, d, i);
            return put_vec(i.dst, d);
        }
        case Opcode::Vstx: {
            int s = vpr(i.arg(2), X0);
            return vec_elems(false, s, i);
        }
        case Opcode::Vsplat: {
            int d = out_fpr(i.dst, X0);
            // The scalar may be in either register file; a general register's 64 bits are copied
            // to both lanes unchanged.
            if (f.vals.at(x).in_float_reg()) {
                a.vdup(d, fpr(x, X0));
            } else {
                a.vdup_x(d, gpr(x, 16));
            }
            return put_vec(i.dst, d);
        }
        case Opcode::Viadd: case Opcode::Visub: case Opcode::Vand: case Opcode::Vor: case Opcode::Vxor: {
            // Separate scratch registers let two spilled operands be loaded at once. The result
            // may reuse X0, because the instruction reads both sources before it writes.
            int va = vpr(x, X0), vb = vpr(y, X1);
            int d = out_fpr(i.dst, X0);
            Vint op = i.opcode == Opcode::Viadd  ? Vint::viadd
                      : i.opcode == Opcode::Visub ? Vint::visub
                      : i.opcode == Opcode::Vand  ? Vint::vand
                      : i.opcode == Opcode::Vor   ? Vint::vor
                                                  : Vint::vxor;
            a.vint(op, d, va, vb);
            return put_vec(i.dst, d);
        }
        case Opcode::Vfadd: case Opcode::Vfsub: case Opcode::Vfmul: case Opcode::Vfdiv: {
            int va = vpr(x, X0), vb = vpr(y, X1);
            int d = out_fpr(i.dst, X0);
            Fop op = i.opcode == Opcode::Vfadd   ? Fop::fadd
                     : i.opcode == Opcode::Vfsub ? Fop::fsub
                     : i.opcode == Opcode::Vfmul ? Fop::fmul
                                                 : Fop::fdiv;
            a.vop(op, d, va, vb);
            return put_vec(i.dst, d);
        }
        // Yields 1 if either lane has its top bit set, else 0: lanes 5 and -1 give 1. For doubles,
        // -0.0 counts as set.
        case Opcode::Vsign: {
            int va = vpr(x, X0);
            int d = out_gpr(i.dst, S1);
            a.umov_hi(S2, va);
            a.fmov_xd(d, va);
            a.alu_rr(Alu::orr, d, d, S2);
            // The OR left the lanes' combined sign in bit 63; the shift drops the other bits.
            a.shift_ri(Shift::lsr, d, d, 63);
            return put_gpr(i.dst, d);
        }
        case Opcode::Vpack: {
            int lo = fpr(x, X0), hi = fpr(y, X1);
            int d = out_fpr(i.dst, X0);
            if (d == hi) {
                // Lane 1 would be overwritten before it is read.
                a.fop1(Fop1::fmov, X1, lo);
                // The insert replaces lane 1 alone, so lo has to be in lane 0 already.
                a.vins_hi(X1, hi);
                a.vmov(d, X1);
            } else {
                // When lo is already in d, lane 0 is in place and only hi is inserted.
                if (d != lo) a.fop1(Fop1::fmov, d, lo);
                a.vins_hi(d, hi);
            }
            return put_vec(i.dst, d);
        }
        case Opcode::Vlane: {
            // Only two lanes reach here; a higher one would read lane 1.
            if (i.imm < 0 || i.imm > 1)
                return a.fail("a64: vlane " + std::to_string(i.imm) + ": only lanes 0 and 1 can be read");
            int va = vpr(x, X0);
            int d = out_fpr(i.dst, X0);
            // A scalar double is read from the low half of its register, so lane 1 must be moved
            // down, while lane 0 needs at most a plain copy.
            if (i.imm == 1) {
                a.vlane_hi(d, va);
            } else if (d != va) {
                a.fop1(Fop1::fmov, d, va);
            }
            return put_fpr(i.dst, d);
        }
        case Opcode::Vhadd: {
            int va = vpr(x, X0);
            int d = out_fpr(i.dst, X0);
            // The pairwise add sums the two lanes of one register into a scalar: 1.5 and 2.25 give
            // 3.75.
            a.vfaddp_d(d, va);
            return put_fpr(i.dst, d);
        }
        // The end of a vector stretch: AArch64 has no upper state to clear.
        case Opcode::Vend: return;
        default: break;
    }
    a.fail("a64: no code for `" + std::string(mir::op_text(i.opcode)) + "`");
}

}  // namespace zyl::a64

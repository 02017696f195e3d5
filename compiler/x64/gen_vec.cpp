// Vector instructions: Vec2 values in xmm registers, Vec4 values in ymm
// registers, or either in two or four consecutive stack slots.
#include "x64/gen.hpp"

namespace zyl::x64 {

using mir::Opcode;

// Maps an integer lane opcode to its machine operation; add and subtract work on 64-bit lanes.
// Callers dereference the result unchecked, so this must cover every opcode that is_lane_int
// accepts.
Result<Vop, Fault> vi_op(Opcode op) {
    switch (op) {
        case Opcode::Viadd: return Vop::paddq;
        case Opcode::Visub: return Vop::psubq;
        case Opcode::Vand: return Vop::pand;
        case Opcode::Vor: return Vop::por;
        case Opcode::Vxor: return Vop::pxor;
        default: break;
    }
    return err(Fault{"not an integer vector operation: " + std::string(mir::op_text(op))});
}

namespace {

// The scalar float operation a lane-wise float opcode applies.
Fop lane_op(Opcode op) {
    switch (op) {
        case Opcode::Vfadd: return Fop::fadd;
        case Opcode::Vfsub: return Fop::fsub;
        case Opcode::Vfmul: return Fop::fmul;
        // Everything but add, subtract and multiply becomes a division, so callers test
        // is_lane_float first.
        default: return Fop::fdiv;
    }
}

bool is_lane_float(Opcode op) {
    return op == Opcode::Vfadd || op == Opcode::Vfsub || op == Opcode::Vfmul || op == Opcode::Vfdiv;
}

bool is_lane_int(Opcode op) {
    return op == Opcode::Viadd || op == Opcode::Visub || op == Opcode::Vand || op == Opcode::Vor ||
           op == Opcode::Vxor;
}

}  // namespace

// Higher slot numbers lie lower in memory: an area starts at its
// highest-numbered slot.
Mem Gen::vslot(int64_t l) const { return slot(l + 1); }
// A Vec4 at slot 5 fills slots 5 to 8, and its address is that of slot 8, where lane 0 lies.
Mem Gen::vslot4(int64_t l) const { return slot(l + 3); }

bool Gen::is_vec4_val(int64_t v) const { return v >= 0 && f.vals.at(v).is_vec4(); }

// Gives the register that already holds v, or loads v from its slots into the scratch s. The
// result may be v's own register, so callers must treat it as read-only.
Xmm Gen::vreg(int64_t v, Xmm s) {
    int64_t l = v >= 0 ? loc.at(v) : -1;
    if (is_reg(l)) return xmm_at(l);
    if (!is_slot(l)) {
        a.fail("vector v" + std::to_string(v) + " has no location");
        return s;
    }
    if (is_vec4_val(v)) {
        a.vmovupd_rm(s, vslot4(l));
    } else {
        a.vmovupd128_rm(s, vslot(l));
    }
    return s;
}

// Counterpart of vreg: stores x to the slots of v or copies it to v's register, at the width of
// v's type.
void Gen::put_vec(int64_t v, Xmm x) {
    if (v < 0) return;
    int64_t l = loc.at(v);
    bool four = is_vec4_val(v);
    if (is_slot(l)) {
        if (four) {
            a.vmovupd_mr(vslot4(l), x);
        } else {
            a.vmovupd128_mr(vslot(l), x);
        }
    } else if (is_reg(l)) {
        if (four) {
            a.vmov_rr256(xmm_at(l), x);
        } else {
            a.vmov_rr(xmm_at(l), x);
        }
    }
}

// With imm 1 the index counts bytes, otherwise 8-byte words; elem_off counts words either way. A
// constant index 3 with scale 8 and elem_off 1 folds into displacement 32. One whose displacement
// overflows 32 bits goes through a register. The operand may rest on S0 and S1, so neither may be
// written before it is used.
Mem Gen::vec_mem(const mir::Inst& i) {
    Reg base = gpr(i.arg(0), S0);
    int scale = i.imm == 1 ? 1 : 8;
    int64_t off = 8 * i.elem_off();
    auto k = imm32(i.arg(1));
    if (k && fits_i32(scale * *k + off)) return at(base, scale * *k + off);
    return at_index(base, gpr(i.arg(1), S1), scale, off);
}

void Gen::vec_inst(const mir::Inst& i) {
    if (i.opcode == Opcode::Vend) return a.vzeroupper();
    // A store has no result to judge by, so the type of the value it stores picks the width.
    bool stores4 = i.opcode == Opcode::Vstx && is_vec4_val(i.arg(2));
    if (i.opcode != Opcode::Vsign && (stores4 || is_vec4_val(i.dst))) return vec4_inst(i);
    Xmm d = out_xmm(i.dst, X0);
    int64_t x = i.a, y = i.b;
    switch (i.opcode) {
        case Opcode::Vldx:
            a.vmovupd128_rm(d, vec_mem(i));
            return put_vec(i.dst, d);
        case Opcode::Vstx: {
            Xmm s = vreg(i.arg(2), X0);
            return a.vmovupd128_mr(vec_mem(i), s);
        }
        case Opcode::Vsplat:
            if (f.vals.at(x).in_float_reg()) {
                Xmm s = xmm(x, X0);
                a.vunpcklpd(d, s, s);
            } else {
                // The integer lands in lane 0, and unpacking the register with itself copies it to
                // lane 1.
                a.vmovq_xr(d, gpr(x, S0));
                a.vunpcklpd(d, d, d);
            }
            return put_vec(i.dst, d);
        // x becomes lane 0 and y lane 1. The scratch registers differ, so both operands may come
        // from slots.
        case Opcode::Vpack: {
            Xmm xa = xmm(x, X0);
            Xmm xb = xmm(y, X1);
            a.vunpcklpd(d, xa, xb);
            return put_vec(i.dst, d);
        }
        case Opcode::Vlane: {
            // Only two lanes reach here: a Vec4 source is read whole, and a
            // lane above 1 would silently read lane 1.
            if (i.imm < 0 || i.imm > 1) return a.fail("vlane " + std::to_string(i.imm) + ": only lanes 0 and 1 can be read");
            Xmm xa = vreg(x, X0);
            if (i.imm == 0) {
                a.vmov_rr(d, xa);
            } else {
                a.vunpckhpd(d, xa, xa);
            }
            return put_xmm(i.dst, d);
        }
        case Opcode::Vhadd: {
            Xmm xa = vreg(x, X0);
            // The high lane goes to X1, not d, because d may be the same register as xa, whose low
            // lane the add still needs. Lanes 1.5 and 2.0 give 3.5.
            a.vunpckhpd(X1, xa, xa);
            a.vsd_rrr(Fop::fadd, d, xa, X1);
            return put_xmm(i.dst, d);
        }
        // Bit k of the result is the sign bit of lane k: lanes 2.0 and -1.0 give 2. A lane of -0.0
        // counts as negative.
        case Opcode::Vsign: {
            Xmm xa = vreg(x, X0);
            Reg r = out_gpr(i.dst, S1);
            if (is_vec4_val(x)) {
                a.vmovmskpd256(r, xa);
            } else {
                a.vmovmskpd(r, xa);
            }
            return put_gpr(i.dst, r);
        }
        default: break;
    }
    if (is_lane_float(i.opcode) || is_lane_int(i.opcode)) {
        Xmm xa = vreg(x, X0);
        Xmm xb = vreg(y, X1);
        if (is_lane_float(i.opcode)) {
            a.vpd_op(lane_op(i.opcode), d, xa, xb);
        } else {
            a.vop_rrr(*vi_op(i.opcode), d, xa, xb);
        }
        return put_vec(i.dst, d);
    }
    a.fail("not a vector operation: " + std::string(mir::op_text(i.opcode)));
}

// Takes over from vec_inst when the result or the stored value is a Vec4.
void Gen::vec4_inst(const mir::Inst& i) {
    Xmm d = out_xmm(i.dst, X0);
    int64_t x = i.a, y = i.b;
    switch (i.opcode) {
        case Opcode::Vldx:
            a.vmovupd_rm(d, vec_mem(i));
            return put_vec(i.dst, d);
        case Opcode::Vstx: {
            Xmm s = vreg(i.arg(2), X0);
            return a.vmovupd_mr(vec_mem(i), s);
        }
        case Opcode::Vsplat:
            if (f.vals.at(x).in_float_reg()) {
                a.vbroadcastsd(d, xmm(x, X0));
            } else {
                a.vmovq_xr(d, gpr(x, S0));
                // Copies the integer from lane 0 to all four lanes.
                a.vpbroadcastq256(d, d);
            }
            return put_vec(i.dst, d);
        default: break;
    }
    if (is_lane_float(i.opcode) || is_lane_int(i.opcode)) {
        Xmm xa = vreg(x, X0);
        Xmm xb = vreg(y, X1);
        if (is_lane_float(i.opcode)) {
            a.vpd256_rrr(lane_op(i.opcode), d, xa, xb);
        } else {
            a.vop256_rrr(*vi_op(i.opcode), d, xa, xb);
        }
        return put_vec(i.dst, d);
    }
    // An opcode without a four-lane form here, such as Vpack with a Vec4 result, fails rather than
    // filling only two lanes.
    a.fail("not a four-lane operation: " + std::string(mir::op_text(i.opcode)));
}

}  // namespace zyl::x64

// List element access, bounds checks, indexed memory and sized stores.
#include "host/text.hpp"
#include "mir/opt/switch_words.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

namespace {

// A constant index whose byte offset does not fit a displacement goes
// through a register instead.
bool fits_disp(int64_t size, int64_t k) { return k > -(int64_t(1) << 40) && k < (int64_t(1) << 40) && fits_i32(size * k); }

}  // namespace

Mem Gen::list_index(const mir::Inst& i, int64_t size) {
    Reg l = gpr(i.a, S0);
    auto k = imm32(i.b);
    if (k && fits_disp(size, *k)) {
        if (i.site >= 0) {
            a.alu_mi(Alu::cmp, at(l, 0), *k);
            a.jcc(CC_BE, stub(3, i.b, i.a, i.site, ""));
        }
        a.mov_rm(S0, at(l, 16));
        return at(S0, size * *k);
    }
    Reg x = gpr(i.b, S1);
    if (i.site >= 0) {
        a.alu_rm(Alu::cmp, x, at(l, 0));
        a.jcc(CC_AE, stub(3, i.b, i.a, i.site, ""));
    }
    a.mov_rm(S0, at(l, 16));
    return at_index(S0, x, int(size), 0);
}

void Gen::list_get(const mir::Inst& i) {
    if (is_float_val(i.dst)) {
        Mem m = list_index(i, 8);
        Xmm r = out_xmm(i.dst, X0);
        a.vmovsd_rm(r, m);
        return put_xmm(i.dst, r);
    }
    int64_t size = f.vals.at(i.dst).elem_bytes();
    Mem m = list_index(i, size);
    Reg d = out_gpr(i.dst, S1);
    load_sized(d, m, size, signed_elem(i.dst, size));
    put_gpr(i.dst, d);
}

void Gen::list_set(const mir::Inst& i) {
    int64_t v = i.c;
    if (is_float_val(v)) {
        Xmm x = xmm(v, X0);
        Mem m = list_index(i, 8);
        return a.vmovsd_mr(m, x);
    }
    int64_t size = f.vals.at(v).elem_bytes();
    Mem m = list_index(i, size);
    store_at(m, v, size);
}

void Gen::bounds(const mir::Inst& i) {
    int64_t ix = i.a, len = i.b;
    auto n = imm32(len);
    if (n && !imm(ix)) {
        Reg r = gpr(ix, S1);
        a.alu_ri(Alu::cmp, r, *n);
        a.jcc(CC_AE, stub(3, ix, len, i.site, ""));
    } else if (!imm32(ix) && is_slot(loc.at(len)) && opts.on("boundsmem")) {
        // A length in the frame is the compare's memory operand: no load
        // into a register first (a dispatch loop's code length, spilled).
        a.alu_rm(Alu::cmp, gpr(ix, S1), slot(loc[len]));
        a.jcc(CC_AE, stub(3, ix, len, i.site, ""));
    } else {
        Reg lr = gpr(len, S0);
        if (auto k = imm32(ix)) {
            a.alu_ri(Alu::cmp, lr, *k);
            a.jcc(CC_BE, stub(3, ix, len, i.site, ""));
        } else {
            a.alu_rr(Alu::cmp, gpr(ix, S1), lr);
            a.jcc(CC_AE, stub(3, ix, len, i.site, ""));
        }
    }
    stubs.back().undo = 4;
}

Mem Gen::indexed_mem(const mir::Inst& i) {
    Reg b = gpr(i.a, S0);
    int64_t off = i.elem_off();
    auto k = imm32(i.b);
    if (k && fits_disp(i.imm, *k + off)) return at(b, i.imm * (*k + off));
    Reg x = gpr(i.b, S1);
    return at_index(b, x, int(i.imm), i.imm * off);
}

void Gen::indexed_load(const mir::Inst& i) {
    Mem m = indexed_mem(i);
    if (is_float_val(i.dst)) {
        Xmm r = out_xmm(i.dst, X0);
        a.vmovsd_rm(r, m);
        return put_xmm(i.dst, r);
    }
    Reg d = out_gpr(i.dst, S1);
    load_sized(d, m, i.imm, signed_elem(i.dst, i.imm));
    put_gpr(i.dst, d);
}

void Gen::indexed_store(const mir::Inst& i) {
    int64_t v = i.c;
    if (is_float_val(v)) {
        Xmm x = xmm(v, X0);
        Mem m = indexed_mem(i);
        return a.vmovsd_mr(m, x);
    }
    Mem m = indexed_mem(i);
    store_at(m, v, i.imm);
}

Mem Gen::address(const mir::Inst& i) {
    // With as many operands as its row allows, the address is base plus index.
    int64_t n = mir::prim_info(i.prim).max;
    auto g = globs.find(i.a);
    bool folded = g != globs.end();
    if (i.n == n) {
        int64_t scale = int64_t(1) << (i.imm & 15), disp = i.imm >> 4;
        // A constant operand is a displacement, not a register to fill.
        if (opts.on("dispconst")) {
            auto kb = imm32(i.b);
            if (kb && fits_i32(*kb * scale + disp) && !folded) return at(gpr(i.a, S0), *kb * scale + disp);
            auto ka = imm32(i.a);
            if (ka && scale == 1 && fits_i32(*ka + disp) && !folded) return at(gpr(i.b, S1), *ka + disp);
        }
        Reg base;
        if (folded) {
            a.lea(S0, at_sym("globals", 8 * g->second));
            base = S0;
        } else {
            base = gpr(i.a, S0);
        }
        Reg x = gpr(i.b, S1);
        // The packed form: low four bits the scale's log2, the rest the
        // displacement, which may be negative.
        return at_index(base, x, int(scale), disp);
    }
    if (folded) return at_sym("globals", 8 * g->second + i.imm);
    return at(gpr(i.a, S0), i.imm);
}

// A narrow element of a signed kind is read sign-extended, as its value
// is held in a word; every other narrow load zero-extends.
bool Gen::signed_elem(int64_t v, int64_t size) const {
    const mir::Ty& t = f.vals.at(v);
    return size < 8 && t.is_sized() && mir::int_kind_signed(t.int_kind) && t.elem_bytes() == size;
}

void Gen::load_sized(Reg d, const Mem& m, int64_t size, bool sign) {
    if (sign && size == 1) {
        a.op_rm(true, 0xBE, d, m);  // movsx r64, m8
    } else if (sign && size == 2) {
        a.op_rm(true, 0xBF, d, m);  // movsx r64, m16
    } else if (sign && size == 4) {
        a.movsxd_rm(d, m);
    } else if (size == 1) {
        a.movzx_rm8(d, m);
    } else if (size == 2) {
        a.movzx_rm16(d, m);
    } else if (size == 4) {
        a.mov_rm32(d, m);
    } else {
        a.mov_rm(d, m);
    }
}

bool Gen::needs_reg(int64_t v, int64_t size) const {
    if (is_reg(loc.at(v))) return false;
    if (size == 1) return !imm(v).has_value();
    if (size == 8) return !imm32(v).has_value();
    return true;
}

void Gen::store_at(const Mem& m, int64_t v, int64_t size) {
    if (needs_reg(v, size) && (m.base == RAX || m.index == RAX)) {
        a.lea(S0, m);
        return store_sized(at(S0, 0), v, size);
    }
    store_sized(m, v, size);
}

void Gen::store_sized(const Mem& m, int64_t v, int64_t size) {
    if (size == 1) return store_byte(m, v);
    if (size == 2) return a.mov_mr16(m, gpr(v, S1));
    if (size == 4) return a.mov_mr32(m, gpr(v, S1));
    store_qword(m, v);
}

void Gen::store_qword(const Mem& m, int64_t v) {
    if (auto k = imm32(v)) return a.mov_mi32(m, *k);
    a.mov_mr(m, gpr(v, S1));
}

void Gen::store_byte(const Mem& m, int64_t v) {
    if (auto k = imm(v)) return a.mov_mi8(m, *k & 0xFF);
    a.mov_mr8(m, gpr(v, S1));
}

namespace {

std::optional<Alu> rmw_alu(mir::Opcode op) {
    switch (op) {
        case mir::Opcode::Add: return Alu::add;
        case mir::Opcode::Sub: return Alu::sub;
        case mir::Opcode::Band: return Alu::and_;
        case mir::Opcode::Bor: return Alu::or_;
        case mir::Opcode::Bxor: return Alu::xor_;
        default: return std::nullopt;
    }
}

// Whether store `s` writes the word that load `l` read: the same operands
// before the stored value and the same displacement.
bool same_word(const mir::Inst& l, const mir::Inst& s) {
    using mir::Opcode;
    if (l.opcode == Opcode::Load && s.opcode == Opcode::Store) return s.a == l.a && s.imm == l.imm;
    if (l.opcode == Opcode::Ldx && s.opcode == Opcode::Stx)
        return l.imm == 8 && s.imm == 8 && s.a == l.a && s.b == l.b && s.elem_off() == l.elem_off();
    if (l.opcode != Opcode::Prim || s.opcode != Opcode::Prim) return false;
    if (l.prim != mir::Prim::Load64 || s.prim != mir::Prim::Store64 || s.n != l.n + 1 || s.imm != l.imm) return false;
    for (int64_t j = 0; j < l.n; ++j)
        if (s.arg(j) != l.arg(j)) return false;
    return true;
}

int64_t stored_value(const mir::Inst& s) {
    if (s.opcode == mir::Opcode::Store) return s.b;
    if (s.opcode == mir::Opcode::Stx) return s.c;
    return s.arg(s.n - 1);
}

// The operand of `op` that is not the loaded word, or -1.
int64_t other_operand(const mir::Inst& op, int64_t loaded) {
    if (op.a == loaded && op.b != loaded) return op.b;
    if (op.b == loaded && op.a != loaded && mir::commutes(op.opcode)) return op.a;
    return -1;
}

}  // namespace

bool Gen::rmw_fuses(const mir::Block& blk, size_t k) const {
    if (opts.off("memrmw") || k + 2 >= blk.insts.size()) return false;
    const mir::Inst& l = blk.insts[k];
    const mir::Inst& op = blk.insts[k + 1];
    const mir::Inst& s = blk.insts[k + 2];
    if (l.dst < 0 || is_float_val(l.dst) || uses.at(l.dst) != 1 || !same_word(l, s)) return false;
    if (!rmw_alu(op.opcode) || op.site >= 0 || op.dst < 0 || op.argc() != 2 || uses.at(op.dst) != 1) return false;
    if (stored_value(s) != op.dst) return false;
    int64_t y = other_operand(op, l.dst);
    if (y < 0 || y == op.dst) return false;
    // The address may take both scratch registers, so the operand is a
    // register or an immediate.
    return imm32(y) || is_reg(loc.at(y));
}

void Gen::rmw_store(const mir::Inst& load, const mir::Inst& op) {
    int64_t y = other_operand(op, load.dst);
    Mem m = load.opcode == mir::Opcode::Load ? word_at(load.a, load.imm)
            : load.opcode == mir::Opcode::Ldx ? indexed_mem(load)
                                              : address(load);
    Alu aop = *rmw_alu(op.opcode);
    if (auto k = imm32(y)) return a.alu_mi(aop, m, *k);
    a.alu_mr(aop, m, gpr_at(loc.at(y)));
}

}  // namespace zyl::x64

// Operands, result placement and the parallel move.
#include "codegen/image_tables.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

using codegen::SLOT_BASE;

Reg gpr_at(int64_t l) { return Reg(l); }
// Float locations are offset by FLOAT_BASE, while integer locations are the register numbers
// themselves. Neither conversion checks its range, so callers test is_reg first.
Xmm xmm_at(int64_t l) { return Xmm(l - codegen::FLOAT_BASE); }

// Slots start right below the saved registers. With slot_base 24 the first slot is at RBP - 32 and
// the second at RBP - 40.
Mem Gen::slot(int64_t l) const { return at(RBP, -slot_base - 8 * (l - SLOT_BASE + 1)); }

bool Gen::is_float_val(int64_t v) const { return v >= 0 && f.vals.at(v).is_float(); }

// Returns the register that holds v: its own home if it has one, otherwise s after loading or
// rebuilding the value there. The result may be the live home of v, so a caller must not overwrite
// it as if it were scratch. After a failure s is still returned, so emission can go on.
Reg Gen::gpr(int64_t v, Reg s) {
    if (v < 0) {
        a.fail("x64: missing operand");
        return s;
    }
    if (auto it = sums.find(v); it != sums.end()) {
        // A reader that wants the sum itself.
        a.lea(s, at_index(it->second.first, it->second.second, 1, 0));
        return s;
    }
    int64_t l = loc.at(v);
    if (is_reg(l)) return gpr_at(l);
    if (is_slot(l)) {
        a.mov_rm(s, slot(l));
        return s;
    }
    const mir::Inst& r = remat.at(v);
    if (r.opcode == mir::Opcode::Const) {
        a.mov_ri(s, r.imm);
    } else if (r.opcode == mir::Opcode::Str) {
        a.lea(s, at_sym("d:s" + std::to_string(r.imm), 0));
    } else if (r.opcode == mir::Opcode::Fnaddr) {
        a.lea(s, at_sym(r.name, 0));
    } else {
        a.fail("value v" + std::to_string(v) + " has no location");
    }
    return s;
}

// The float counterpart of gpr. Float constants are the one kind of value it can rebuild, by
// loading them from the constant's symbol.
Xmm Gen::xmm(int64_t v, Xmm s) {
    if (v < 0) {
        a.fail("x64: missing operand");
        return s;
    }
    int64_t l = loc.at(v);
    if (is_reg(l)) return xmm_at(l);
    if (is_slot(l)) {
        a.vmovsd_rm(s, slot(l));
        return s;
    }
    const mir::Inst& r = remat.at(v);
    if (r.opcode != mir::Opcode::Fconst) {
        a.fail("value v" + std::to_string(v) + " has no location");
        return s;
    }
    a.vmovsd_rm(s, at_sym(fconst_sym(r.fimm), 0));
    return s;
}

// Used in pairs with put_gpr: compute into the register returned here, then let put_gpr store it
// if the value lives in a slot. A value without a location gets the scratch register, and put_gpr
// then drops the result.
Reg Gen::out_gpr(int64_t v, Reg s) const { return v >= 0 && is_reg(loc.at(v)) ? gpr_at(loc[v]) : s; }

Xmm Gen::out_xmm(int64_t v, Xmm s) const { return v >= 0 && is_reg(loc.at(v)) ? xmm_at(loc[v]) : s; }

void Gen::put_gpr(int64_t v, Reg r) {
    if (v < 0) return;
    int64_t l = loc.at(v);
    if (is_slot(l)) {
        a.mov_mr(slot(l), r);
    } else if (is_reg(l)) {
        a.mov_rr(gpr_at(l), r);
    }
}

void Gen::put_xmm(int64_t v, Xmm x) {
    if (v < 0) return;
    int64_t l = loc.at(v);
    if (is_slot(l)) {
        a.vmovsd_mr(slot(l), x);
    } else if (is_reg(l)) {
        a.vmov_rr(xmm_at(l), x);
    }
}

std::optional<int64_t> Gen::imm(int64_t v) const {
    if (v < 0 || remat.at(v).opcode != mir::Opcode::Const) return std::nullopt;
    return remat[v].imm;
}

std::optional<int64_t> Gen::imm32(int64_t v) const {
    auto k = imm(v);
    if (k && fits_i32(*k)) return k;
    return std::nullopt;
}

// Also records the constant, so that place_code adds it to the image. Naming the symbol without
// this call would leave the data out.
std::string Gen::fconst_sym(double x) {
    fconsts.push_back(x);
    return codegen::float_sym(x);
}

// For loads placed between a compare and the instruction that reads its flags. Moves and lea leave
// the flags alone, but the common way to zero a register, xor, does not, hence the separate
// constant form.
void Gen::load_keeping_flags(Reg r, int64_t v) {
    int64_t l = loc.at(v);
    if (is_reg(l)) {
        a.mov_rr(r, gpr_at(l));
    } else if (is_slot(l)) {
        a.mov_rm(r, slot(l));
    } else if (auto k = imm(v)) {
        a.mov_ri_keep_flags(r, *k);
    } else {
        a.mov_rr(r, gpr(v, r));
    }
}

// A source of -1 means the value is rebuilt: from sym if that is set, otherwise from imm.
// Rebuildable values are tested first, since they may have no location. Vectors are marked as
// float and carry their lane count, 2 or 4.
Move Gen::move_of(int64_t dst, int64_t v) {
    bool fl = is_float_val(v);
    const mir::Inst& r = remat.at(v);
    if (r.opcode == mir::Opcode::Const) return Move{dst, -1, r.imm, "", fl};
    if (r.opcode == mir::Opcode::Str) return Move{dst, -1, 0, "d:s" + std::to_string(r.imm), fl};
    if (r.opcode == mir::Opcode::Fnaddr) return Move{dst, -1, 0, r.name, fl};
    if (r.opcode == mir::Opcode::Fconst) return Move{dst, -1, 0, fconst_sym(r.fimm), fl};
    if (loc.at(v) < 0) a.fail("value v" + std::to_string(v) + " has no location");
    const mir::Ty& ty = f.vals.at(v);
    if (ty.is_vec()) return Move{dst, loc[v], 0, "", true, ty.is_vec4() ? 4 : 2};
    return Move{dst, loc[v], 0, "", fl};
}

void Gen::emit_move(const Move& mv) {
    if (mv.lanes > 0) {
        // A vector moves whole: through its register or its 16 or 32 bytes.
        bool four = mv.lanes == 4;
        // A move from slot to slot passes through X0; a register source is stored directly
        // instead.
        Xmm x = is_reg(mv.dst) ? xmm_at(mv.dst) : X0;
        if (is_reg(mv.src)) {
            x = is_reg(mv.dst) ? x : xmm_at(mv.src);
            if (is_reg(mv.dst) && four) a.vmov_rr256(x, xmm_at(mv.src));
            if (is_reg(mv.dst) && !four) a.vmov_rr(x, xmm_at(mv.src));
        } else if (four) {
            a.vmovupd_rm(x, vslot4(mv.src));
        } else {
            a.vmovupd128_rm(x, vslot(mv.src));
        }
        if (is_slot(mv.dst) && four) a.vmovupd_mr(vslot4(mv.dst), x);
        if (is_slot(mv.dst) && !four) a.vmovupd128_mr(vslot(mv.dst), x);
        return;
    }
    if (mv.is_float) {
        Xmm x = is_reg(mv.dst) ? xmm_at(mv.dst) : X0;
        if (mv.src < 0) {
            a.vmovsd_rm(x, at_sym(mv.sym, 0));
        } else if (is_reg(mv.src)) {
            a.vmov_rr(x, xmm_at(mv.src));
        } else {
            a.vmovsd_rm(x, slot(mv.src));
        }
        if (is_slot(mv.dst)) a.vmovsd_mr(slot(mv.dst), x);
        return;
    }
    // A constant that fits 32 signed bits is stored straight to the slot. A larger one has to go
    // through S0, as x86-64 has no store of a 64-bit immediate to memory.
    if (is_slot(mv.dst) && mv.src < 0 && mv.sym.empty() && fits_i32(mv.imm)) {
        a.mov_mi32(slot(mv.dst), mv.imm);
        return;
    }
    if (is_slot(mv.dst) && is_reg(mv.src)) {
        a.mov_mr(slot(mv.dst), gpr_at(mv.src));
        return;
    }
    Reg r = is_reg(mv.dst) ? gpr_at(mv.dst) : S0;
    if (mv.src < 0 && !mv.sym.empty()) {
        a.lea(r, at_sym(mv.sym, 0));
    } else if (mv.src < 0) {
        a.mov_ri(r, mv.imm);
    } else if (is_reg(mv.src)) {
        a.mov_rr(r, gpr_at(mv.src));
    } else {
        a.mov_rm(r, slot(mv.src));
    }
    if (is_slot(mv.dst)) a.mov_mr(slot(mv.dst), r);
}

// Performs the moves as if all happened at once. emit_move uses S0 and X0 for its own transfers,
// so values parked by the sink go to S1 and X1, where a slot-to-slot move cannot overwrite them.
// The exchange declines floats, vectors and slots by returning false.
void Gen::parallel(const std::vector<Move>& moves) {
    codegen::MoveSink sink;
    sink.emit = [this](const Move& m) { emit_move(m); };
    sink.exchange = [this](const Move& m) {
        if (m.is_float || !is_reg(m.dst) || !is_reg(m.src)) return false;
        a.xchg_rr(gpr_at(m.dst), gpr_at(m.src));
        return true;
    };
    sink.int_scratch = S1;
    sink.float_scratch = loc_of(X1);
    codegen::parallel_moves(moves, sink);
}

// A loop that passes (b, a) to parameters (a, b) needs a swap; moving one after the other would
// lose a value, so the moves go through parallel.
void Gen::jump_moves(int64_t to, const mir::Ids& args) {
    std::vector<Move> moves;
    for (auto [dst, v] : codegen::arg_moves(f, loc, to, args)) moves.push_back(move_of(dst, v));
    parallel(moves);
}

void Gen::entry_moves() {
    std::vector<Move> moves;
    int64_t nf = 0, ni = 0;
    for (int64_t p : f.params) {
        if (f.vals.at(p).is_vec()) return a.fail("x64: vector parameter v" + std::to_string(p) + " of " + f.name);
        if (is_float_val(p)) {
            // XMM0..7 carry the first eight floats; the rest come on the stack.
            if (nf < 8) moves.push_back(Move{loc.at(p), loc_of(Xmm(nf)), 0, "", true});
            nf += 1;
        } else {
            if (ni < 6) moves.push_back(Move{loc.at(p), INT_ARGS()[ni], 0, "", false});
            ni += 1;
        }
    }
    // Register arguments are moved out first. Loading the stack arguments earlier could overwrite
    // a register that still holds an incoming argument.
    parallel(moves);
    // Arguments past the registers lie above the return address in the
    // order of the parameters, floats and integers alike.
    int64_t k = 0, fk = 0, ik = 0;
    for (int64_t p : f.params) {
        bool fl = is_float_val(p);
        // The conditional advances just the counter of the parameter's own class, so the first
        // eight floats and the first six integers are skipped independently.
        if (fl ? fk++ < 8 : ik++ < 6) continue;
        int64_t l = loc.at(p);
        // The saved RBP is at offset 0 and the return address at 8, so stack arguments begin at
        // 16. If the seventh integer is declared before the ninth float, they are at 16 and 24.
        Mem m = at(RBP, 16 + 8 * k);
        k += 1;
        // k has already advanced, so an unused argument still takes up its 8 bytes and the ones
        // after it keep their offsets.
        if (l < 0) continue;
        if (fl) {
            Xmm x = is_reg(l) ? xmm_at(l) : X0;
            a.vmovsd_rm(x, m);
            if (is_slot(l)) a.vmovsd_mr(slot(l), x);
        } else {
            Reg d = is_reg(l) ? gpr_at(l) : S0;
            a.mov_rm(d, m);
            if (is_slot(l)) a.mov_mr(slot(l), d);
        }
    }
}

}  // namespace zyl::x64

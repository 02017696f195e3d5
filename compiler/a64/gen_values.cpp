// Value placement, constants, the literal pool and the parallel move.
#include <cstring>

#include "a64/gen.hpp"

namespace zyl::a64 {

using codegen::FLOAT_BASE;

namespace {

// The bits are copied rather than the value converted, so -0.0 stays distinct from 0.0 and a NaN
// keeps its payload.
uint64_t f64_bits(double x) {
    uint64_t u = 0;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

std::string no_location(int64_t v) { return "value v" + std::to_string(v) + " has no location"; }

// A 16-byte access at sp + off; the scaled form wants a multiple of 16.
void q_slot(Asm& a, bool load, int t, int64_t off) {
    // The scaled immediate has 12 bits counted in units of 16, hence the limit 4095 * 16 = 65520.
    // Offset 8 fails the multiple test and takes the unscaled form below; 264 fits neither and
    // goes through an address built in S2, which is overwritten.
    if (off >= 0 && off % 16 == 0 && off <= 65520) return load ? a.ldr_q(t, SP, off) : a.str_q(t, SP, off);
    if (off >= -256 && off <= 255) return load ? a.ldur_q(t, SP, off) : a.stur_q(t, SP, off);
    a.alu_ri(AddSub::add, S2, SP, off);
    load ? a.ldr_q(t, S2, 0) : a.str_q(t, S2, 0);
}

}  // namespace

bool Gen::is_float_val(int64_t v) const { return v >= 0 && f.vals.at(v).is_float(); }
bool Gen::is_vec_val(int64_t v) const { return v >= 0 && f.vals.at(v).is_vec(); }

// Returns the register to read v from. That is v's own register when it has one, so the caller
// must not write to the result; scratch is filled only for a value in a stack slot or one rebuilt
// from its defining instruction.
int Gen::gpr(int64_t v, int scratch) {
    if (v < 0) {
        a.fail("a64: missing operand");
        return scratch;
    }
    int64_t l = loc.at(v);
    if (is_reg(l)) return int(l);
    if (is_slot(l)) {
        a.ldr(scratch, SP, slot(l));
        return scratch;
    }
    const mir::Inst& r = remat.at(v);
    if (r.opcode == mir::Opcode::Const) {
        load_const(scratch, r.imm);
    } else if (r.opcode == mir::Opcode::Str) {
        a.adr_sym(scratch, "d:s" + std::to_string(r.imm));
    } else if (r.opcode == mir::Opcode::Fnaddr) {
        a.adr_sym(scratch, r.name);
    } else {
        a.fail(no_location(v));
    }
    return scratch;
}

int Gen::fpr(int64_t v, int scratch) {
    if (v < 0) {
        a.fail("a64: missing operand");
        return scratch;
    }
    int64_t l = loc.at(v);
    // Locations number the float registers from FLOAT_BASE, so FLOAT_BASE + 3 means v3.
    if (is_reg(l)) return int(l - FLOAT_BASE);
    if (is_slot(l)) {
        a.ldr_d(scratch, SP, slot(l));
        return scratch;
    }
    const mir::Inst& r = remat.at(v);
    if (r.opcode != mir::Opcode::Fconst) {
        a.fail(no_location(v));
        return scratch;
    }
    float_const(scratch, f64_bits(r.fimm), S2);
    return scratch;
}

std::optional<int64_t> Gen::imm(int64_t v) const {
    if (v < 0 || remat.at(v).opcode != mir::Opcode::Const) return std::nullopt;
    return remat[v].imm;
}

// A constant zero costs no instruction here. Use it only for operands where register number 31
// reads as zero and not as the stack pointer, such as the source of a store.
int Gen::pick_reg(int64_t v, int scratch) {
    auto k = imm(v);
    if (k && *k == 0) return XZR;
    return gpr(v, scratch);
}

void Gen::load_const(int r, int64_t v) {
    // A value that one or two moves can build stays inline; a longer one is loaded from the
    // literal pool, where equal values share one entry and label.
    if (mov_cost(v) <= 2 || !use_pool) return a.mov_ri(r, v);
    size_t k = 0;
    while (k < pool_vals.size() && pool_vals[k] != v) ++k;
    if (k == pool_vals.size()) {
        pool_vals.push_back(v);
        pool_labels.push_back(a.new_label());
    }
    // Set once, so it keeps the earliest load, the one farthest from a pool placed after the code;
    // a literal load reaches 1 MiB at most.
    if (first_pool_load < 0) first_pool_load = a.len();
    a.ldr_lit(r, pool_labels[k]);
}

void Gen::float_const(int d, uint64_t bits, int scratch) {
    int k = fmov_imm8(bits);
    if (k >= 0) return a.fmov_imm(d, k);
    // Positive zero has no fmov immediate form, so it comes from XZR. -0.0 has its sign bit set
    // and goes on to load_const.
    if (bits == 0) return a.fmov_dx(d, XZR);
    load_const(scratch, int64_t(bits));
    a.fmov_dx(d, scratch);
}

int Gen::out_gpr(int64_t v, int scratch) const { return v >= 0 && is_reg(loc.at(v)) ? int(loc[v]) : scratch; }

int Gen::out_fpr(int64_t v, int scratch) const {
    return v >= 0 && is_reg(loc.at(v)) ? int(loc[v] - FLOAT_BASE) : scratch;
}

// For an instruction with a site, the result register must not also hold an operand, so the
// operands survive the write. If the result and one operand are both in x19, S1 is returned and
// put_gpr must move it afterwards.
int Gen::out_checked(int64_t v, const mir::Inst& i) const {
    if (v < 0 || !is_reg(loc.at(v))) return S1;
    int64_t d = loc[v];
    if (i.site < 0) return int(d);
    for (int64_t x : i.operands())
        if (x >= 0 && loc.at(x) == d) return S1;
    return int(d);
}

// Completes out_gpr: when that returned the value's own register, nothing is emitted here; when it
// returned scratch, this stores to the slot.
void Gen::put_gpr(int64_t v, int x) {
    if (v < 0) return;
    int64_t l = loc.at(v);
    if (is_slot(l)) {
        a.str(x, SP, slot(l));
    } else if (is_reg(l) && l != x) {
        a.mov_rr(int(l), x);
    }
}

void Gen::put_fpr(int64_t v, int x) {
    if (v < 0) return;
    int64_t l = loc.at(v);
    if (is_slot(l)) {
        a.str_d(x, SP, slot(l));
    } else if (is_reg(l) && l - FLOAT_BASE != x) {
        a.fop1(Fop1::fmov, int(l - FLOAT_BASE), x);
    }
}

// pool_vals and pool_labels run in step, one label per value. The entries are data, so control
// must not fall into them.
void Gen::emit_pool() {
    for (size_t k = 0; k < pool_vals.size(); ++k) {
        a.bind(pool_labels[k]);
        a.pool_entry(pool_vals[k]);
    }
}

// A constant or symbol becomes a move with source -1, which emit_move rebuilds at the destination,
// so it takes no part in register conflicts.
Move Gen::move_of(int64_t dst, int64_t v) {
    if (v < 0) {
        a.fail("a64: missing operand");
        return Move{};
    }
    bool fl = is_float_val(v);
    const mir::Inst& r = remat.at(v);
    switch (r.opcode) {
        case mir::Opcode::Const: return Move{dst, -1, r.imm, "", fl, 0};
        case mir::Opcode::Str: return Move{dst, -1, 0, "d:s" + std::to_string(r.imm), false, 0};
        case mir::Opcode::Fnaddr: return Move{dst, -1, 0, r.name, false, 0};
        case mir::Opcode::Fconst: return Move{dst, -1, int64_t(f64_bits(r.fimm)), "", true, 0};
        default: break;
    }
    if (loc.at(v) < 0) a.fail(no_location(v));
    if (is_vec_val(v)) return Move{dst, loc[v], 0, "", true, 2};
    return Move{dst, loc[v], 0, "", fl, 0};
}

void Gen::emit_move(const Move& mv) {
    if (mv.lanes > 0) {
        // A vector moves whole, as its 128-bit register or its 16 bytes.
        int x = is_reg(mv.dst) ? int(mv.dst - FLOAT_BASE) : X0;
        if (is_reg(mv.src)) {
            if (is_reg(mv.dst)) {
                a.vmov(x, int(mv.src - FLOAT_BASE));
            } else {
                // A register bound for a slot is stored directly, without a copy through X0.
                x = int(mv.src - FLOAT_BASE);
            }
        } else if (is_slot(mv.src)) {
            q_slot(a, true, x, slot(mv.src));
        } else {
            return a.fail("a64: a vector move without a source");
        }
        if (is_slot(mv.dst)) q_slot(a, false, x, slot(mv.dst));
        return;
    }
    if (mv.is_float) {
        int x = is_reg(mv.dst) ? int(mv.dst - FLOAT_BASE) : X0;
        if (mv.src < 0) {
            float_const(x, uint64_t(mv.imm), 16);
        } else if (is_reg(mv.src)) {
            a.fop1(Fop1::fmov, x, int(mv.src - FLOAT_BASE));
        } else {
            a.ldr_d(x, SP, slot(mv.src));
        }
        if (is_slot(mv.dst)) a.str_d(x, SP, slot(mv.dst));
        return;
    }
    if (is_slot(mv.dst) && is_reg(mv.src)) return a.str(int(mv.src), SP, slot(mv.dst));
    // Slot-to-slot moves and constants bound for a slot pass through x16.
    int x = is_reg(mv.dst) ? int(mv.dst) : 16;
    if (mv.src < 0 && !mv.sym.empty()) {
        a.adr_sym(x, mv.sym);
    } else if (mv.src < 0) {
        load_const(x, mv.imm);
    } else if (is_reg(mv.src)) {
        a.mov_rr(x, int(mv.src));
    } else {
        a.ldr(x, SP, slot(mv.src));
    }
    if (is_slot(mv.dst)) a.str(x, SP, slot(mv.dst));
}

// The moves act as if simultaneous: x19 <- x20 with x20 <- x19 swaps the two. S1 and X1 are given
// to the resolver as its scratch registers, so emit_move works through x16, S2 and X0 instead.
void Gen::parallel(const std::vector<Move>& moves) {
    codegen::MoveSink sink;
    sink.emit = [this](const Move& m) { emit_move(m); };
    sink.int_scratch = S1;
    sink.float_scratch = FLOAT_BASE + X1;
    codegen::parallel_moves(moves, sink);
}

void Gen::jump_moves(int64_t t, const mir::Ids& args) {
    std::vector<Move> moves;
    for (auto [dst, v] : codegen::arg_moves(f, loc, t, args)) moves.push_back(move_of(dst, v));
    parallel(moves);
}

// Register arguments are moved first: loading a stack argument earlier could overwrite a register
// whose incoming argument has not been read yet.
void Gen::entry_moves() {
    std::vector<Move> moves;
    int64_t nf = 0, ni = 0;
    for (int64_t p : f.params) {
        if (is_vec_val(p)) return a.fail("a64: vector parameter v" + std::to_string(p) + " of " + f.name);
        if (is_float_val(p)) {
            // v0..v7 carry the first eight floats; the rest come on the stack.
            if (nf < 8) moves.push_back(Move{loc.at(p), FLOAT_BASE + nf, 0, "", true, 0});
            nf += 1;
        } else {
            if (ni < INT_ARGS) moves.push_back(Move{loc.at(p), ni, 0, "", false, 0});
            ni += 1;
        }
    }
    parallel(moves);
    // Arguments past the registers lie above the frame record in the order
    // of the parameters, floats and integers alike.
    int64_t k = 0, fk = 0, ik = 0;
    for (int64_t p : f.params) {
        bool fl = is_float_val(p);
        // Only the counter of the parameter's own class advances. A ninth float followed by the
        // first integer past INT_ARGS lie at FP + 16 and FP + 24, just above the saved frame and
        // link registers.
        if (fl ? fk++ < 8 : ik++ < INT_ARGS) continue;
        int64_t off = 16 + 8 * k;
        k += 1;
        // A parameter without a location is not loaded, but its stack word has already been
        // counted, so later offsets stay right.
        if (loc.at(p) < 0) continue;
        if (fl) {
            int r = out_fpr(p, X0);
            a.ldr_d(r, FP, off);
            put_fpr(p, r);
        } else {
            int r = out_gpr(p, 16);
            a.ldr(r, FP, off);
            put_gpr(p, r);
        }
    }
}

}  // namespace zyl::a64

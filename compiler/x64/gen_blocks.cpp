// Blocks, fused comparisons, branches, switch tables and jump inlining.
#include "codegen/carry.hpp"
#include "codegen/const_arith.hpp"
#include "mir/opt/switch_words.hpp"
#include "x64/gen.hpp"

namespace zyl::x64 {

Flags single(Cond cc) { return Flags{Flags::Single, cc}; }

Flags invert(Flags t) {
    switch (t.kind) {
        case Flags::Single: return single(invert(t.cc));
        case Flags::FloatEq: return Flags{Flags::FloatNe, CC_NE};
        case Flags::FloatNe: return Flags{Flags::FloatEq, CC_E};
    }
    return t;
}

bool is_float_compare(mir::Opcode op) {
    return mir::is_compare(op) && mir::op_info(op).operands == mir::Want::Float;
}

std::optional<Flags> flags_of(mir::Opcode op) {
    bool fl = is_float_compare(op);
    switch (mir::op_info(op).cmp) {
        case mir::Rel::None: return std::nullopt;
        case mir::Rel::Eq: return fl ? Flags{Flags::FloatEq, CC_E} : single(CC_E);
        case mir::Rel::Ne: return fl ? Flags{Flags::FloatNe, CC_NE} : single(CC_NE);
        // vucomisd sets the flags of an unsigned compare; < and <= swap
        // the operands, so that an unordered pair fails every test.
        case mir::Rel::Lt: return single(fl ? CC_A : CC_L);
        case mir::Rel::Le: return single(fl ? CC_AE : CC_LE);
        case mir::Rel::Gt: return single(fl ? CC_A : CC_G);
        case mir::Rel::Ge: return single(fl ? CC_AE : CC_GE);
        case mir::Rel::Ult: return single(CC_B);
        case mir::Rel::Ule: return single(CC_BE);
    }
    return std::nullopt;
}

int64_t Gen::stub(int64_t kind, int64_t x, int64_t y, int64_t site, const std::string& op) {
    int64_t l = a.new_label();
    auto k = codegen::stub_kind(*sites, kind, site);
    if (!k) a.fail("x64: trap site " + std::to_string(site) + " does not exist");
    stubs.push_back(Stub{l, k.value_or(kind), x, y, site, op, 0});
    return l;
}

namespace {

bool is_band_test(const Gen& g, const mir::Inst& c, const mir::Inst& m) {
    if (c.opcode != mir::Opcode::Eq && c.opcode != mir::Opcode::Ne) return false;
    if (m.opcode != mir::Opcode::Band || m.dst < 0 || c.a != m.dst || g.uses.at(m.dst) != 1) return false;
    auto z = g.imm(c.b);
    if (!z || *z != 0 || g.imm(m.a)) return false;
    return g.imm32(m.b).has_value() || g.loc.at(m.b) >= 0;
}

}  // namespace

int Gen::pick_shape(const mir::Block& blk, size_t k) {
    if (k < 1 || opts.off("selfuse")) return 0;
    const mir::Inst& s = blk.insts[k];
    const mir::Inst& c = blk.insts[k - 1];
    if (c.dst < 0 || c.dst != s.a || uses.at(c.dst) != 1 || !mir::is_compare(c.opcode) || is_float_compare(c.opcode))
        return 0;
    if (k >= 2 && is_band_test(*this, c, blk.insts[k - 2])) return 2;
    return 1;
}

// A word that a dead reference left in the frame is cleared: the stack scan
// would keep what it points to. An instruction emitted with another (a
// fused compare, a folded one) drops its clears: leaving a word is safe.
void Gen::clear_dead(int64_t b, int64_t k) {
    for (const codegen::DeadClear& c : codegen::clears_at(clears, b, k)) {
        if (c.reg) {
            a.mov_ri_keep_flags(gpr_at(c.slot), 0);
            continue;
        }
        // An area's payload lies right above its header, its first slot
        // the highest word.
        for (int64_t j = 0; j < c.words; ++j) a.mov_mi32(slot(c.slot + j), 0);
    }
}

void Gen::gen_block(int64_t b) {
    if (size_t(b) < absorbed.size() && absorbed[b]) return;
    sums.clear();
    const mir::Block blk = f.blocks.at(b);
    size_t n = blk.insts.size();
    int64_t fused = -1, masked = -1;
    if (blk.term.kind == mir::TermKind::Branch && n > 0) {
        const mir::Inst& last = blk.insts[n - 1];
        if (last.dst >= 0 && last.dst == blk.term.cond && uses.at(last.dst) == 1 && mir::is_compare(last.opcode))
            fused = int64_t(n) - 1;
    }
    // A branch on `(c ? K1 : x) == K2` (or !=), K1 not K2: c decides it alone
    // where it holds, x against K2 where not, with no select between.
    int64_t picked = fused >= 2 && !(size_t(b) < covers.size() && covers[b] >= 0) ? select_branch(blk) : -1;
    if (picked >= 0) fused = -1;
    if (fused >= 1 && is_band_test(*this, blk.insts[fused], blk.insts[fused - 1])) masked = fused - 1;
    // A word loaded only for the equality test that ends the block.
    int64_t loaded = -1;
    if (fused >= 1 && masked < 0 && !(size_t(b) < covers.size() && covers[b] >= 0)) {
        // Constants between them are made where they are read.
        int64_t k = fused - 1;
        while (k > 0 && blk.insts[size_t(k)].opcode == mir::Opcode::Const) k -= 1;
        if (folds_into_cmp(b, blk.insts[size_t(k)], blk.insts[size_t(fused)])) loaded = k;
    }
    // A float loaded only for the float compare that ends the block.
    int64_t floaded = -1;
    if (fused >= 1 && loaded < 0 && !(size_t(b) < covers.size() && covers[b] >= 0) &&
        folds_into_fcmp(b, blk.insts[size_t(fused - 1)], blk.insts[size_t(fused)]))
        floaded = fused - 1;
    // A bool read from memory only for the branch that ends the block.
    int64_t bloaded = -1;
    if (blk.term.kind == mir::TermKind::Branch && n > 0 && fused < 0 && picked < 0 &&
        !(size_t(b) < covers.size() && covers[b] >= 0) && folds_into_test(b, blk.insts[n - 1], blk.term.cond))
        bloaded = int64_t(n) - 1;
    std::vector<bool> skip(n, false);
    if (picked >= 0) skip[n - 1] = skip[n - 2] = skip[n - 3] = true;
    if (loaded >= 0) skip[size_t(loaded)] = true;
    if (bloaded >= 0) skip[size_t(bloaded)] = true;
    if (floaded >= 0) skip[size_t(floaded)] = true;
    std::vector<int> shape(n, 0);
    for (size_t k = 0; k < n; ++k) {
        if (blk.insts[k].opcode != mir::Opcode::Select) continue;
        // The branch emits that select's condition itself, after what the
        // condition reads (a mask's `and`) was emitted as usual.
        if (picked >= 0 && k == n - 2) continue;
        if (abs_shape(blk, k)) {
            shape[k] = 3;
            skip[k - 1] = skip[k - 2] = true;
            continue;
        }
        shape[k] = pick_shape(blk, k);
        if (shape[k] >= 1) skip[k - 1] = true;
        if (shape[k] == 2) skip[k - 2] = true;
    }
    // The branch into this block has decided its leading bounds check.
    if (size_t(b) < covered.size() && covered[b]) skip.at(0) = true;
    std::vector<bool> free(n);
    for (size_t k = 0; k < n; ++k) free[k] = int64_t(k) != fused && int64_t(k) != masked && !skip[k] && shape[k] == 0;
    std::vector<codegen::Fuse> role =
        codegen::carry_roles(blk, uses, free, opts.on("widemul"), opts.on("carryflag"));
    // A wide multiply's operand loaded just before it, read nowhere else.
    std::vector<bool> load_of(n, false);
    for (size_t k = 1; k < n; ++k)
        if (role[k] == codegen::Fuse::High && free[k - 1] && role[k - 1] == codegen::Fuse::None &&
            opts.on("mulmem") && folds_into_mul(blk.insts[k - 1], blk.insts[k])) {
            load_of[k] = true;
            skip[k - 1] = true;
        }
    if (codegen::saves_at(wraps, b)) save_registers(true, Saves::Late);
    for (const Move& mv : codegen::boundary_moves(spills, b, false)) emit_move(mv);
    clear_dead(b, -1);
    // The last instruction emitted on its own, by gen_inst alone.
    int64_t plain = -1;
    for (size_t k = 0; k < n; ++k) {
        if (int64_t(k) == fused || int64_t(k) == masked || skip[k]) continue;
        const mir::Inst& i = blk.insts[k];
        using codegen::Fuse;
        if (role[k] == Fuse::High) {
            prim_mulhu(i, &blk.insts[k + 1], load_of[k] ? &blk.insts[k - 1] : nullptr);
        } else if (role[k] == Fuse::Source) {
            carry_out = true;
            gen_inst(i);
            carry_out = false;
        } else if (role[k] == Fuse::Read) {
            carry_bit(i);
        } else if (role[k] == Fuse::AddCarry) {
            add_carry(i, blk.insts[k - 1].dst);
        } else if (role[k] == Fuse::Low || role[k] == Fuse::Drop) {
            // Emitted with the instruction before it.
        } else if (shape[k] == 3) {
            bool after = plain == int64_t(k) - 3 && !codegen::clears_after(clears, b, plain);
            absolute(i, after ? &blk.insts[k - 3] : nullptr);
        } else if (i.opcode == mir::Opcode::Select) {
            pick_value(i, shape[k] >= 1 ? blk.insts[k - 1] : i, shape[k] == 2 ? blk.insts[k - 2] : i, shape[k]);
        } else if (k + 2 < n && role[k] == Fuse::None && role[k + 1] == Fuse::None && role[k + 2] == Fuse::None &&
                   free[k + 1] && free[k + 2] && !load_of[k + 1] && !load_of[k + 2] &&
                   !codegen::clears_after(clears, b, int64_t(k)) && !codegen::clears_after(clears, b, int64_t(k + 1)) &&
                   rmw_fuses(blk, k)) {
            rmw_store(i, blk.insts[k + 1]);
            k += 2;
        } else if (role[k] == Fuse::None && opts.on("addsum") && sum_folds(blk, k)) {
            sums[i.dst] = {gpr_at(loc[i.a]), gpr_at(loc[i.b])};
        } else if (k + 1 < n && role[k] == Fuse::None && role[k + 1] == Fuse::None && free[k + 1] &&
                   !load_of[k + 1] && opts.on("addrfold") && codegen::addr_folds(blk, k, uses) &&
                   !codegen::clears_after(clears, b, int64_t(k))) {
            gen_inst(blk.insts[k + 1].with_arg(0, i.a));
            clear_dead(b, int64_t(k));
            k += 1;
        } else if (k + 1 < n && role[k] == Fuse::None && role[k + 1] == Fuse::None && free[k + 1] &&
                   !load_of[k + 1] && opts.on("divrem") && !imm(i.b) && codegen::rem_then_div(blk, k, uses) &&
                   !codegen::clears_after(clears, b, int64_t(k))) {
            rem_div(i, blk.insts[k + 1]);
            clear_dead(b, int64_t(k));
            k += 1;
        } else if (k + 1 < n && role[k] == Fuse::None && role[k + 1] == Fuse::None && free[k + 1] &&
                   !load_of[k + 1] && lea_mul_add(i, blk.insts[k + 1])) {
            clear_dead(b, int64_t(k));
            k += 1;
        } else {
            gen_inst(i);
            plain = int64_t(k);
        }
        clear_dead(b, int64_t(k));
    }
    for (const Move& mv : codegen::boundary_moves(spills, b, true)) emit_move(mv);
    const mir::Term& t = blk.term;
    switch (t.kind) {
        case mir::TermKind::Jump: return goto_block(t.targets.at(0), t.args.at(0), true);
        case mir::TermKind::Branch: {
            int64_t yes = t.targets.at(0), no = t.targets.at(1);
            Flags cc;
            if (picked >= 0) {
                const mir::Inst& c = blk.insts[n - 3];
                const mir::Inst& sel = blk.insts[n - 2];
                const mir::Inst& eq = blk.insts[n - 1];
                // Where c holds the select gives K1 (sel.b), else K1 is sel.c.
                bool k_on_true = imm(sel.b).has_value();
                Cond hold = compare(c).cc;
                if (!k_on_true) hold = invert(hold);
                // K1 differs from K2: `==` fails there, `!=` holds.
                int64_t decided = eq.opcode == mir::Opcode::Ne ? yes : no;
                a.jcc(hold, blabels[past(decided)]);
                int64_t x = k_on_true ? sel.c : sel.b;
                cc = compare(eq.with_arg(picked, x));
                return branch_to(cc, yes, no);
            }
            if (masked >= 0) {
                const mir::Inst& m = blk.insts[masked];
                Reg r = gpr(m.a, S0);
                if (auto k = imm32(m.b)) {
                    a.test_ri(r, *k);
                } else {
                    a.test_rr(r, gpr(m.b, RAX));
                }
                cc = *flags_of(blk.insts[fused].opcode);
            } else if (loaded >= 0) {
                const mir::Inst& c = blk.insts[fused];
                const mir::Inst& l = blk.insts[loaded];
                Mem m = l.opcode == mir::Opcode::Get ? list_index(l, 8) : indexed_mem(l);
                a.alu_mi(Alu::cmp, m, *imm32(c.a == l.dst ? c.b : c.a));
                cc = *flags_of(c.opcode);
            } else if (floaded >= 0) {
                cc = compare_loaded(blk.insts[fused], blk.insts[floaded]);
            } else if (bloaded >= 0) {
                a.cmp_mi8(indexed_mem(blk.insts[bloaded]), 0);
                cc = single(CC_NE);
            } else if (fused >= 0 && !(size_t(b) < covers.size() && covers[b] >= 0) &&
                       range_test(b, blk.insts[fused], yes, no)) {
                return;
            } else if (fused >= 0) {
                cc = compare(blk.insts[fused]);
                if (size_t(b) < covers.size() && covers[b] >= 0) return branch_in_bounds(cc, covers[b], yes, no);
            } else if (opts.on("cmpslot") && is_slot(loc.at(t.cond))) {
                a.alu_mi(Alu::cmp, slot(loc[t.cond]), 0);
                cc = single(CC_NE);
            } else {
                Reg r = gpr(t.cond, S0);
                a.test_rr(r, r);
                cc = single(CC_NE);
            }
            return branch_to(cc, yes, no);
        }
        case mir::TermKind::Switch: return switch_jump(t);
        case mir::TermKind::Return: {
            std::vector<Move> moves;
            if (t.value >= 0) moves.push_back(move_of(is_float_val(t.value) ? loc_of(XMM0) : int64_t(RAX), t.value));
            mir::Ids ws = mir::return_words(t);
            for (size_t k = 0; k < ws.size(); ++k) moves.push_back(move_of(WORD_REGS[k], ws[k]));
            parallel(moves);
            return epilogue(b);
        }
        case mir::TermKind::Unreachable: return a.ud2();
    }
}

Flags Gen::compare(const mir::Inst& i) {
    auto test = flags_of(i.opcode);
    if (!test) {
        a.fail("x64: `" + std::string(mir::op_text(i.opcode)) + "` is not a comparison");
        return single(CC_NE);
    }
    Flags cc = *test;
    int64_t x = i.a, y = i.b;
    if (is_float_compare(i.opcode)) {
        mir::Rel rel = mir::op_info(i.opcode).cmp;
        if (rel == mir::Rel::Lt || rel == mir::Rel::Le) std::swap(x, y);
        Xmm p = xmm(x, X0);
        Xmm q = xmm(y, X1);
        int64_t start = a.len();
        a.vucomisd(p, q);
        a.mark_flags(start);
        return cc;
    }
    // An integer comparison is always one condition.
    // A spilled operand is compared where it lies.
    bool in_slot = opts.on("cmpslot");
    if (auto k = imm32(y); k && in_slot && is_slot(loc.at(x))) {
        a.alu_mi(Alu::cmp, slot(loc[x]), *k);
        return cc;
    }
    if (auto k = imm32(x); k && in_slot && is_slot(loc.at(y))) {
        a.alu_mi(Alu::cmp, slot(loc[y]), *k);
        return single(swap_cc(cc.cc));
    }
    // Against 0, the flags of the and, or, xor, add or sub that just made
    // the word may hold the test's already.
    bool reuse = opts.on("testdrop");
    if (auto k = imm32(y)) {
        Reg r = gpr(x, S0);
        if (*k != 0) {
            a.alu_ri(Alu::cmp, r, *k);
        } else if (!reuse || !a.flags_test(r, cc.cc)) {
            a.test_rr(r, r);
        }
        return cc;
    }
    if (auto k = imm32(x)) {
        Reg r = gpr(y, S0);
        Cond swapped = swap_cc(cc.cc);
        if (*k != 0) {
            a.alu_ri(Alu::cmp, r, *k);
        } else if (!reuse || !a.flags_test(r, swapped)) {
            a.test_rr(r, r);
        }
        return single(swapped);
    }
    if (is_slot(loc.at(y)) && !is_slot(loc.at(x))) {
        a.alu_rm(Alu::cmp, gpr(x, S0), slot(loc[y]));
        return cc;
    }
    if (is_slot(loc.at(x)) && is_reg(loc.at(y))) {
        a.alu_rm(Alu::cmp, gpr_at(loc[y]), slot(loc[x]));
        return single(swap_cc(cc.cc));
    }
    Reg p = gpr(x, S0);
    Reg q = gpr(y, RAX);
    a.alu_rr(Alu::cmp, p, q);
    return cc;
}

Cond Gen::cond_of(const Flags& t) {
    if (t.kind != Flags::Single) a.fail("x64: a float equality read as one condition");
    return t.cc;
}

// A test `x >= lo` whose true side only tests `x <= hi` on the way to the
// same false side is one unsigned compare of x - lo against hi - lo: one
// jump in place of two. The true side's block stays for its other entries.
bool Gen::range_test(int64_t b, const mir::Inst& low, int64_t yes, int64_t no) {
    if (opts.off("rangecmp")) return false;
    // `x >= lo`, or `lo <= x` (a slice's start checked against 0).
    int64_t x = low.a, lov = low.b;
    if (low.opcode == mir::Opcode::Le && opts.on("rangelen") && imm32(low.a) && !imm32(low.b)) {
        x = low.b;
        lov = low.a;
    } else if (low.opcode != mir::Opcode::Ge) {
        return false;
    }
    const mir::Block& y = f.blocks.at(yes);
    if (!y.params.empty() || y.term.kind != mir::TermKind::Branch || y.insts.empty()) return false;
    // The false sides are one block, or two copies of one empty return.
    int64_t other = y.term.targets.at(1);
    if (other != no) {
        const mir::Block& p = f.blocks.at(no);
        const mir::Block& q = f.blocks.at(other);
        bool copies = p.params.empty() && q.params.empty() && p.insts.empty() && q.insts.empty() &&
                      p.term.kind == mir::TermKind::Return && p.term == q.term && !codegen::saves_at(wraps, no) &&
                      !codegen::saves_at(wraps, other) && !codegen::has_boundary_moves(spills, no) &&
                      !codegen::has_boundary_moves(spills, other);
        if (!copies) return false;
    }
    const mir::Inst& high = y.insts.back();
    if (high.opcode != mir::Opcode::Le || high.dst < 0 || high.dst != y.term.cond || uses.at(high.dst) != 1 ||
        high.a != x)
        return false;
    for (size_t k = 0; k + 1 < y.insts.size(); ++k)
        if (y.insts[k].opcode != mir::Opcode::Const) return false;
    // Nothing of the true side's own may be skipped: saves, spill moves,
    // cleared words, a bounds check its entry decides.
    if (codegen::saves_at(wraps, yes) || codegen::has_boundary_moves(spills, yes)) return false;
    if (size_t(yes) < clears.size() && !clears[yes].empty()) return false;
    if (size_t(yes) < covered.size() && covered[yes]) return false;
    auto lo = imm32(lov), hi = imm32(high.b);
    // 0 <= x <= n for a length n is x <= n unsigned.
    bool upto_len = lo && *lo == 0 && !hi && opts.on("rangelen") && size_t(high.b) < lens.size() && lens[high.b] &&
                    !imm32(x);
    if (!upto_len && (!lo || !hi || *hi < *lo || *hi - *lo > INT32_MAX || *lo == INT32_MIN)) return false;
    // Entered from here alone, and from no copy of this test (a loop head
    // repeated at its latch jumps to the true side), the true side needs no
    // code: what follows it in the layout follows this block.
    int64_t entries = 0;
    bool jumped = false;
    for (const mir::Block& p : f.blocks) {
        for (int64_t t : p.term.targets) entries += t == yes ? 1 : 0;
        jumped = jumped || (p.term.kind == mir::TermKind::Jump && p.term.targets.at(0) == b);
    }
    bool repeated = jumped && codegen::rotates(blocks(), b, true);
    bool alone = entries == 1 && !repeated && size_t(yes) < absorbed.size() && !absorbed[yes];
    if (next_block == yes && !alone) return false;
    if (upto_len) {
        Reg r = gpr(x, S0);
        if (is_slot(loc.at(high.b))) {
            a.alu_rm(Alu::cmp, r, slot(loc[high.b]));
        } else {
            a.alu_rr(Alu::cmp, r, gpr(high.b, RAX));
        }
    } else {
        Reg r = gpr(x, S0);
        a.lea(RAX, at(r, -*lo));
        a.alu_ri(Alu::cmp, RAX, *hi - *lo);
    }
    int64_t next = next_block;
    if (alone) {
        absorbed[yes] = true;
        if (next_block == yes) next_block = after.at(yes);
    }
    branch_to(single(CC_BE), y.term.targets.at(0), no);
    next_block = next;
    return true;
}

codegen::Blocks Gen::blocks() const {
    bool loads = opts.on("rotload");
    return {f,
            wraps,
            spills,
            uses,
            loads ? &clears : nullptr,
            opts.on("latchfirst") ? &after : nullptr,
            loads && opts.on("rotbounds") ? &covered : nullptr};
}

int64_t Gen::past(int64_t to) {
    if (opts.off("jumppast")) return to;
    return codegen::jump_past(blocks(), loc, remat, to, true, [this](int64_t b) {
        return (size_t(b) < absorbed.size() && absorbed[b]) || (size_t(b) < clears.size() && !clears[b].empty()) ||
               (size_t(b) < covered.size() && covered[b]) ||
               codegen::dispatch_chain(blocks(), f.blocks.at(b).term.targets.at(0), dup_left, opts.on("taildup"));
    });
}

void Gen::branch_to(const Flags& t, int64_t yes, int64_t no) {
    int64_t ly = blabels[past(yes)], ln = blabels[past(no)];
    switch (t.kind) {
        case Flags::FloatEq:
            a.jcc(CC_P, ln);
            a.jcc(CC_E, ly);
            if (!falls_into(no)) a.jmp(ln);
            return;
        case Flags::FloatNe:
            a.jcc(CC_P, ly);
            a.jcc(CC_NE, ly);
            if (!falls_into(no)) a.jmp(ln);
            return;
        case Flags::Single: break;
    }
    if (falls_into(yes)) {
        a.jcc(invert(t.cc), ln);
        return;
    }
    a.jcc(t.cc, ly);
    if (!falls_into(no)) a.jmp(ln);
}

// A test `x < n` of a length n whose true side is entered from nowhere
// else and first checks `bounds x, n`: once x < n, x lies in 0..n exactly
// when it is below n unsigned, so one jump decides both, and only the way
// out reads the sign to tell the trap from the exit.
void Gen::find_covered_bounds() {
    size_t nb = f.blocks.size();
    covers.assign(nb, -1);
    covered.assign(nb, false);
    std::vector<int64_t> into(nb, 0);
    // Lengths and their copies (the call splitting copies values across calls).
    std::vector<bool>& is_len = lens;
    is_len.assign(f.vals.size(), false);
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& blk : f.blocks)
            for (const auto& i : blk.insts) {
                if (i.dst < 0 || is_len.at(size_t(i.dst))) continue;
                if (i.opcode == mir::Opcode::Len || (i.opcode == mir::Opcode::Copy && is_len.at(size_t(i.a))))
                    is_len.at(size_t(i.dst)) = grew = true;
            }
    }
    if (opts.off("ubounds")) return;
    for (const auto& blk : f.blocks)
        for (int64_t t : blk.term.targets) ++into.at(size_t(t));
    for (size_t h = 0; h < nb; ++h) {
        const mir::Block& blk = f.blocks[h];
        const mir::Term& t = blk.term;
        if (t.kind != mir::TermKind::Branch || blk.insts.empty()) continue;
        const mir::Inst& c = blk.insts.back();
        if (c.opcode != mir::Opcode::Lt || c.dst < 0 || c.dst != t.cond || uses.at(c.dst) != 1 || imm(c.a)) continue;
        int64_t y = t.targets.at(0);
        if (y == int64_t(h) || y == 0 || codegen::saves_at(wraps, y) || into.at(size_t(y)) != 1) continue;
        if (codegen::has_boundary_moves(spills, y)) continue;
        const mir::Block& yb = f.blocks.at(y);
        if (yb.insts.empty() || !yb.params.empty()) continue;
        const mir::Inst& bi = yb.insts[0];
        if (bi.opcode != mir::Opcode::Bounds || bi.site < 0 || bi.n < 2 || bi.a != c.a || bi.b != c.b) continue;
        auto k = imm(c.b);
        if (k ? *k < 0 : !is_len.at(size_t(c.b))) continue;
        covers[h] = y;
        covered[size_t(y)] = true;
    }
}

void Gen::branch_in_bounds(const Flags& t, int64_t y, int64_t yes, int64_t no) {
    // compare() leaves x < n as "less", or n > x as "greater" when it
    // swapped the operands.
    Cond inside = CC_B;
    if (t.kind == Flags::Single && t.cc == CC_G) {
        inside = CC_A;
    } else if (t.kind != Flags::Single || t.cc != CC_L) {
        a.fail("x64: a bounds branch on a compare that is not `lt`");
        return;
    }
    const mir::Inst& bi = f.blocks.at(y).insts.at(0);
    int64_t trap = stub(3, bi.a, bi.b, bi.site, "");
    stubs.back().undo = 4;
    if (yes == next_block) {
        int64_t out = a.new_label();
        a.jcc(invert(inside), out);
        bounds_outs.push_back(BoundsOut{out, t.cc, trap, no});
        return;
    }
    a.jcc(inside, blabels[yes]);
    a.jcc(t.cc, trap);
    if (no != next_block) a.jmp(blabels[no]);
}

void Gen::switch_jump(const mir::Term& t) {
    Reg r = gpr(t.cond, S0);
    int64_t n = int64_t(t.targets.size()) - 1;
    bool in_range = opts.on("tagswitch") && mir::switch_in_range(f, t, opts.on("tagload"));
    if (opts.on("switchchain")) {
        auto steps = codegen::switch_chain(t, in_range);
        if (!steps.empty()) return switch_compares(r, steps);
    }
    if (!in_range) {
        a.alu_ri(Alu::cmp, r, n);
        a.jcc(CC_AE, blabels.at(t.targets.back()));
    }
    int64_t l = a.new_label();
    a.lea_label(RAX, l);
    a.movsxd_rm(S0, at_index(RAX, r, 4, 0));
    a.alu_rr(Alu::add, S0, RAX);
    a.jmp_r(S0);
    if (opts.on("tableout")) {
        out_tables.push_back(OutTable{l, std::vector<int64_t>(t.targets.begin(), t.targets.end() - 1)});
        return;
    }
    a.bind(l);
    int64_t start = a.len();
    for (int64_t k = 0; k < n; ++k) a.table_entry(start, blabels.at(t.targets[k]));
}

// Tables inside the code put data in the lines the jumps are fetched from
// and decoded past: past the code they share no line with it.
void Gen::gen_tables() {
    for (const OutTable& t : out_tables) {
        while (a.len() % 4 != 0) a.byte(0xCC);
        a.bind(t.label);
        int64_t start = a.len();
        for (int64_t b : t.targets) a.table_entry(start, blabels.at(b));
    }
}

void Gen::switch_compares(Reg r, const std::vector<codegen::SwitchStep>& steps) {
    using K = codegen::SwitchStep::Kind;
    static constexpr Cond CC[] = {CC_B, CC_E};
    for (size_t k = 0; k < steps.size(); ++k) {
        const auto& s = steps[k];
        // The last branch, to the block laid out next, turns about to the
        // final jump's target.
        if (s.kind == K::Branch && s.block == next_block && k + 2 == steps.size()) {
            return a.jcc(invert(CC[int(s.rel)]), blabels.at(steps[k + 1].block));
        }
        if (s.kind == K::Compare) {
            a.alu_ri(Alu::cmp, r, int64_t(s.value));
        } else if (s.kind == K::Branch) {
            a.jcc(CC[int(s.rel)], blabels.at(s.block));
        } else if (s.block != next_block) {
            a.jmp(blabels.at(s.block));
        }
    }
}

// The operand position of the select in the block's closing `==`/`!=` of a
// select between a constant and a value against another constant, the
// select's condition an integer compare just before it: -1 where not.
int64_t Gen::select_branch(const mir::Block& blk) const {
    size_t n = blk.insts.size();
    if (n < 3 || !opts.on("selbranch")) return -1;
    const mir::Inst& c = blk.insts[n - 3];
    const mir::Inst& sel = blk.insts[n - 2];
    const mir::Inst& eq = blk.insts[n - 1];
    if (eq.opcode != mir::Opcode::Eq && eq.opcode != mir::Opcode::Ne) return -1;
    if (sel.opcode != mir::Opcode::Select || sel.imm != 0 || sel.dst < 0 || uses.at(sel.dst) != 1) return -1;
    if (c.dst < 0 || c.dst != sel.a || uses.at(c.dst) != 1 || !mir::is_compare(c.opcode) || is_float_compare(c.opcode))
        return -1;
    if (is_float_val(sel.dst)) return -1;
    int64_t pos = eq.a == sel.dst ? 0 : eq.b == sel.dst ? 1 : -1;
    if (pos < 0 || eq.a == eq.b) return -1;
    auto k2 = imm(pos == 0 ? eq.b : eq.a);
    auto kt = imm(sel.b), kf = imm(sel.c);
    // Exactly one arm constant, and not K2.
    if (!k2 || bool(kt) == bool(kf)) return -1;
    int64_t k1 = kt ? *kt : *kf;
    if (k1 == *k2) return -1;
    return pos;
}

bool Gen::abs_shape(const mir::Block& blk, size_t k) const {
    if (k < 2 || opts.off("absmov")) return false;
    const mir::Inst& s = blk.insts[k];
    const mir::Inst& c = blk.insts[k - 1];
    const mir::Inst& ng = blk.insts[k - 2];
    if (s.imm != 0 || s.a != c.dst || s.b != ng.dst || s.c != ng.a) return false;
    if (c.opcode != mir::Opcode::Lt || c.a != ng.a || imm(c.b) != 0 || uses.at(c.dst) != 1) return false;
    return ng.opcode == mir::Opcode::Neg && ng.site < 0 && ng.dst >= 0 && uses.at(ng.dst) == 1;
}

// The negation sets the sign flag of -x: x stays where -x is negative.
// MIN stays MIN either way, as the unchecked negation gives it. Where x is
// an unchecked p - q just emitted and the result takes q's register, q - p
// in place is -x (mod 2^64, flags and all) without the copy.
void Gen::absolute(const mir::Inst& s, const mir::Inst* sub) {
    Reg d = out_gpr(s.dst, RAX);
    Reg x = gpr(s.c, S0);
    if (sub && sub->opcode == mir::Opcode::Sub && sub->site < 0 && sub->dst == s.c && opts.on("abssub") &&
        is_reg(loc.at(s.dst)) && is_reg(loc.at(s.c)) && x != d && d != RAX && d != S0 &&
        loc.at(sub->b) == loc.at(s.dst)) {
        int64_t lp = loc.at(sub->a);
        auto kp = imm32(sub->a);
        if (kp || (is_reg(lp) && lp != loc.at(s.c) && lp != loc.at(s.dst))) {
            if (kp) {
                a.alu_ri(Alu::sub, d, *kp);
            } else {
                a.alu_rr(Alu::sub, d, gpr_at(lp));
            }
            a.cmov_rr(CC_S, d, x);
            return put_gpr(s.dst, d);
        }
    }
    if (x != d) {
        a.mov_rr(d, x);
        a.neg(d);
        a.cmov_rr(CC_S, d, x);
    } else {
        a.mov_rr(S0, x);
        a.neg(S0);
        a.cmov_rr(CC_NS, d, S0);
    }
    put_gpr(s.dst, d);
}

void Gen::pick_value(const mir::Inst& s, const mir::Inst& c, const mir::Inst& m, int shape) {
    int as_bool = s.imm == 0 && opts.on("pickbool") ? codegen::bool_pick(imm(s.b), imm(s.c)) : 0;
    // pick_shape fuses only integer comparisons: one condition each.
    Cond cc;
    if (shape == 2) {
        Reg r = gpr(m.a, S0);
        if (auto k = imm32(m.b)) {
            a.test_ri(r, *k);
        } else {
            a.test_rr(r, gpr(m.b, RAX));
        }
        cc = cond_of(*flags_of(c.opcode));
    } else if (shape == 1) {
        cc = cond_of(compare(c));
    } else {
        Reg r = gpr(s.a, S0);
        a.test_rr(r, r);
        cc = CC_NE;
    }
    Reg d = is_reg(loc.at(s.dst)) ? gpr_at(loc[s.dst]) : RAX;
    if (as_bool != 0) {
        a.mov_ri_keep_flags(d, 0);
        a.setcc(as_bool == 1 ? cc : invert(cc), d);
    } else if (s.imm != 0) {
        int64_t x, p;
        if (s.imm == 1) {
            x = s.b;
            p = s.c;
            cc = invert(cc);
        } else {
            x = s.c;
            p = s.b;
        }
        auto kx = imm(x), kp = imm(p);
        if (kx && kp && *kx == 0 && *kp == 0) {
            a.mov_ri_keep_flags(d, 0);
            a.setcc(cc, d);
        } else {
            if (is_reg(loc.at(p))) {
                a.lea(S0, at(gpr_at(loc[p]), 1));
            } else {
                load_keeping_flags(S0, p);
                a.lea(S0, at(S0, 1));
            }
            load_keeping_flags(d, x);
            a.cmov_rr(cc, d, S0);
        }
    } else {
        int64_t x = s.b, y = s.c;
        if (loc.at(y) == d && loc.at(x) != d) {
            std::swap(x, y);
            cc = invert(cc);
        }
        load_keeping_flags(d, x);
        Cond ic = invert(cc);
        if (is_reg(loc.at(y))) {
            a.cmov_rr(ic, d, gpr_at(loc[y]));
        } else if (is_slot(loc[y])) {
            a.cmov_rm(ic, d, slot(loc[y]));
        } else {
            load_keeping_flags(S0, y);
            a.cmov_rr(ic, d, S0);
        }
    }
    put_gpr(s.dst, d);
}

// A copied block's instructions one by one, but for a compare and the
// select of it after, which take one condition as where the block stands.
void Gen::replay_insts(const mir::Block& blk) {
    size_t n = blk.insts.size();
    for (size_t k = 0; k < n; ++k) {
        if (k + 1 < n && blk.insts[k + 1].opcode == mir::Opcode::Select && opts.on("replayfuse") &&
            pick_shape(blk, k + 1) == 1) {
            pick_value(blk.insts[k + 1], blk.insts[k], blk.insts[k + 1], 1);
            k += 1;
            continue;
        }
        gen_inst(blk.insts[k]);
    }
}

void Gen::replay_dispatch(int64_t b) {
    for (int64_t cur : codegen::dispatch_path(f, b)) {
        const mir::Block blk = f.blocks.at(cur);
        dup_left -= codegen::dup_cost(blk);
        replay_insts(blk);
        if (blk.term.kind == mir::TermKind::Switch) return switch_jump(blk.term);
        jump_moves(blk.term.targets.at(0), blk.term.args.at(0));
    }
}

void Gen::goto_block(int64_t to, const mir::Ids& args, bool inline_ok) {
    jump_moves(to, args);
    if (to == next_block) return;
    if (codegen::rotates(blocks(), to, true)) {
        const mir::Block& h = f.blocks[to];
        int64_t y = h.term.targets.at(0), n = h.term.targets.at(1);
        // A load read only by the test is its memory operand, as where
        // the header stands.
        const mir::Inst& test = h.insts.back();
        int64_t folded = -1;
        if (!(size_t(to) < covers.size() && covers[to] >= 0))
            for (size_t k = 0; k + 1 < h.insts.size(); ++k)
                if (codegen::replayable_read(h.insts[k]) && folds_into_cmp(to, h.insts[k], test)) folded = int64_t(k);
        for (size_t k = 0; k + 1 < h.insts.size(); ++k) {
            const mir::Inst& i = h.insts[k];
            if (codegen::is_poll_inst(i)) {
                poll(i);
            } else if ((codegen::replayable_read(i) && int64_t(k) != folded) || i.opcode == mir::Opcode::Bounds) {
                gen_inst(i);
            }
        }
        Flags cc;
        if (folded >= 0) {
            const mir::Inst& l = h.insts[size_t(folded)];
            a.alu_mi(Alu::cmp, indexed_mem(l), *imm32(test.a == l.dst ? test.b : test.a));
            cc = *flags_of(test.opcode);
        } else {
            cc = compare(test);
        }
        bool replay = inline_ok && codegen::dispatch_chain(blocks(), y, dup_left, opts.on("taildup"));
        if (cc.kind == Flags::Single && replay) {
            a.jcc(invert(cc.cc), blabels[n]);
            replay_dispatch(y);
        } else if (size_t(to) < covers.size() && covers[to] >= 0) {
            branch_in_bounds(cc, covers[to], y, n);
        } else {
            branch_to(cc, y, n);
        }
        return;
    }
    if (inline_ok && codegen::dispatch_chain(blocks(), to, dup_left, opts.on("taildup"))) {
        replay_dispatch(to);
        return;
    }
    if (inline_ok && codegen::tail_block(blocks(), to)) {
        const mir::Block blk = f.blocks[to];
        replay_insts(blk);
        goto_block(blk.term.targets.at(0), blk.term.args.at(0), false);
        return;
    }
    if (past(to) != next_block) a.jmp(blabels[past(to)]);
}

}  // namespace zyl::x64

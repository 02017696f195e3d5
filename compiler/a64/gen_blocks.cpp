// Blocks, fused shapes, comparisons, branches, switch tables and jump
// duplication.
#include "a64/gen.hpp"
#include "codegen/carry.hpp"
#include "codegen/const_arith.hpp"
#include "codegen/regalloc.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::a64 {

// Turns the blocks of a function into AArch64 code. For each block gen_block first decides which
// instructions are emitted together, then emits them in order, then the terminator. cond_of gives
// the condition of a comparison, or -1 for other operations, and the fusing tests rely on that -1.
// compare and test_mask set the flags, and branch_to or pick_value uses them, so nothing in
// between may change the flags. Jumps go through goto_block, which leaves out a branch to
// next_block and may copy the target's code instead, with dup_left as the budget for dispatch
// copies.
int cond_of(mir::Opcode op) {
    bool fl = mir::op_info(op).operands == mir::Want::Float;
    switch (mir::op_info(op).cmp) {
        case mir::Rel::None: return -1;
        case mir::Rel::Eq: return EQ;
        case mir::Rel::Ne: return NE;
        // After fcmp an unordered pair sets C and V only: MI and LS are
        // false on a NaN, as GT and GE are.
        case mir::Rel::Lt: return fl ? MI : LT;
        case mir::Rel::Le: return fl ? LS : LE;
        case mir::Rel::Gt: return GT;
        case mir::Rel::Ge: return GE;
        case mir::Rel::Ult: return LO;
        case mir::Rel::Ule: return LS;
    }
    return -1;
}

// The condition for the same test with its operands exchanged, not its negation: a < b is b > a,
// so LT gives GT, while EQ and NE stay as they are. compare calls it only after its float path has
// returned, so MI never comes here.
int swap_cond(int cc) {
    switch (cc) {
        case GE: return LE;
        case LE: return GE;
        case GT: return LT;
        case LT: return GT;
        case LO: return HI;
        case HI: return LO;
        case LS: return HS;
        case HS: return LS;
        default: return cc;
    }
}

// Reserves a label for a trap and records what gen_stubs needs to emit the code behind it; the
// caller only branches to the label. x and y are values to report, -1 for none. An unknown site is
// reported through a.fail, and the stub is still recorded with the kind asked for, so the label
// gets bound.
int64_t Gen::stub(int64_t kind, int64_t x, int64_t y, int64_t site, const std::string& op) {
    int64_t l = a.new_label();
    auto k = codegen::stub_kind(*sites, kind, site);
    if (!k) a.fail("a64: trap site " + std::to_string(site) + " does not exist");
    stubs.push_back(Stub{l, k.value_or(kind), x, y, site, op, 0});
    return l;
}

// Tells how much of what precedes the select at k can be emitted with it: 0 nothing, 1 the compare
// at k - 1, 2 also the Band at k - 2. The parts must be adjacent, as the flags are set where the
// select stands.
int Gen::pick_shape(const mir::Block& blk, size_t k) {
    if (k < 1 || opts.off("selfuse")) return 0;
    const mir::Inst& s = blk.insts[k];
    const mir::Inst& c = blk.insts[k - 1];
    // The compare's result will never reach a register, so the select must be its only reader.
    if (c.dst < 0 || c.dst != s.a || uses.at(c.dst) != 1 || cond_of(c.opcode) < 0) return 0;
    if (mir::op_info(c.opcode).operands == mir::Want::Float) return 0;
    if (k < 2 || (c.opcode != mir::Opcode::Eq && c.opcode != mir::Opcode::Ne)) return 1;
    auto z = imm(c.b);
    // A TST answers only whether the masked bits are zero, so the Band joins in only for Eq or Ne
    // with a constant 0 on the right.
    if (!z || *z != 0) return 1;
    const mir::Inst& m = blk.insts[k - 2];
    if (m.opcode == mir::Opcode::Band && m.dst >= 0 && c.a == m.dst && uses.at(m.dst) == 1) return 2;
    return 1;
}

// Finds the multiply that can be merged into the add or subtract at k and returns its index, or
// -1. MADD and MSUB set no flags, so an instruction with a trap site is refused.
int64_t Gen::madd_shape(const mir::Block& blk, size_t k) {
    const mir::Inst& s = blk.insts[k];
    if ((s.opcode != mir::Opcode::Add && s.opcode != mir::Opcode::Sub) || s.site >= 0) return -1;
    int64_t j = int64_t(k) - 1;
    while (j >= 0 && codegen::is_remat(blk.insts[j])) j -= 1;
    if (j < 0) return -1;
    const mir::Inst& m = blk.insts[j];
    if (m.opcode != mir::Opcode::Mul || m.site >= 0 || m.dst < 0 || uses.at(m.dst) != 1) return -1;
    int64_t other;
    // MSUB computes other - x * y. A product on the right therefore suits both operations, but x *
    // y - other has no such form and ends in the -1 below.
    if (s.b == m.dst) {
        other = s.a;
    } else if (s.opcode == mir::Opcode::Add && s.a == m.dst) {
        other = s.b;
    } else {
        return -1;
    }
    if (other == m.dst) return -1;
    bool shift_form = false;
    for (int64_t v : {m.a, m.b}) {
        auto c = imm(v);
        if (!c) continue;
        // With a constant factor the choice depends on its value: x * 8 + y becomes one add with y
        // and x shifted left by 3, x * 7 + y a MADD with 7 in a register, and x * 5 + y stays two
        // instructions. y - x * 8 is refused too, since the shifted form is used only for Add.
        if (*c >= 2 && power_of_two(*c) >= 0 && s.opcode == mir::Opcode::Add && opts.on("addshift")) {
            shift_form = true;
            continue;
        }
        if (*c == 3 || *c == 5 || *c == 9 || *c < 2 || power_of_two(*c) >= 0) return -1;
    }
    if (shift_form && imm(m.a) && imm(m.b)) return -1;
    // An addend this small fits the 12-bit immediate of ADD or SUB, while MADD would need it in a
    // register.
    if (auto c = imm(other); c && *c > -4096 && *c < 4096) return -1;
    return j;
}

// Emits the pair that madd_shape accepted, at the place of the add. Each operand gets its own
// scratch register (16, S1, S2), so loading one can't overwrite another; the result may share S2
// with the addend, which is read before the write.
void Gen::mul_add(const mir::Inst& m, const mir::Inst& s) {
    int64_t other = s.b == m.dst ? s.a : s.b;
    if (s.opcode == mir::Opcode::Add) {
        for (int side = 0; side < 2; ++side) {
            int64_t cv = side == 0 ? m.a : m.b;
            int64_t xv = side == 0 ? m.b : m.a;
            auto c = imm(cv);
            // No look at the addshift option is needed here: with it off, madd_shape refuses a
            // power of two.
            if (!c || *c < 2 || power_of_two(*c) < 0) continue;
            int r = gpr(xv, 16);
            int o = gpr(other, S2);
            int d = out_gpr(s.dst, S2);
            a.add_lsl(d, o, r, int(power_of_two(*c)));
            return put_gpr(s.dst, d);
        }
    }
    int x = gpr(m.a, 16);
    int y = gpr(m.b, S1);
    int o = gpr(other, S2);
    int d = out_gpr(s.dst, S2);
    if (s.opcode == mir::Opcode::Add) {
        a.madd(d, x, y, o);
    } else {
        a.msub(d, x, y, o);
    }
    put_gpr(s.dst, d);
}

// A word that a dead reference left in the frame is cleared: the stack scan
// would keep what it points to. An instruction emitted with another (a
// fused compare, a folded one) drops its clears: leaving a word is safe.
void Gen::clear_dead(int64_t b, int64_t k) {
    // k is the index of the instruction just emitted; gen_block passes -1 for the clears due on
    // entry to the block.
    for (const codegen::DeadClear& c : codegen::clears_at(clears, b, k)) {
        // For a register entry, slot holds the register's number, not a place in the frame.
        if (c.reg) {
            a.mov_ri(int(c.slot), 0);
            continue;
        }
        // An area's header is its first slot, the lowest word; the payload
        // lies above it.
        int64_t first = c.area ? c.slot + 1 : c.slot;
        // An area at slot 5 with 3 words has slots 6, 7 and 8 zeroed; its header in slot 5 is
        // kept.
        for (int64_t j = 0; j < c.words; ++j) a.str(XZR, SP, slot(first + j));
    }
}

void Gen::gen_block(int64_t b) {
    const mir::Block blk = f.blocks.at(b);
    size_t n = blk.insts.size();
    // Index of the compare that the terminator's branch absorbs, and of the Band absorbed with it;
    // -1 means none. Both are passed over in the main loop and emitted at the branch.
    int64_t fused = -1, masked = -1;
    if (blk.term.kind == mir::TermKind::Branch && n >= 1) {
        const mir::Inst& last = blk.insts[n - 1];
        if (last.dst >= 0 && last.dst == blk.term.cond && uses.at(last.dst) == 1 && cond_of(last.opcode) >= 0)
            fused = int64_t(n) - 1;
    }
    if (fused >= 1) {
        const mir::Inst& cmp = blk.insts[fused];
        const mir::Inst& mask = blk.insts[fused - 1];
        auto z = imm(cmp.b);
        if ((cmp.opcode == mir::Opcode::Eq || cmp.opcode == mir::Opcode::Ne) && mask.opcode == mir::Opcode::Band &&
            mask.dst >= 0 && cmp.a == mask.dst && uses.at(mask.dst) == 1 && z && *z == 0)
            masked = fused - 1;
    }
    // skip marks instructions emitted as part of a later one, shape holds the answer of
    // pick_shape, and mul_of the index of the multiply merged into an add. The passes below run in
    // order of priority: each leaves alone what an earlier one has claimed.
    std::vector<bool> skip(n, false);
    std::vector<int> shape(n, 0);
    std::vector<int64_t> mul_of(n, -1);
    for (size_t k = 0; k < n; ++k) {
        if (blk.insts[k].opcode != mir::Opcode::Select) continue;
        shape[k] = pick_shape(blk, k);
        if (shape[k] >= 1) skip[k - 1] = true;
        if (shape[k] == 2) skip[k - 2] = true;
    }
    // A carry from the flags goes before a multiply-add: ADDS and CINC take
    // no more instructions than MADD, and spare the compare and CSET.
    std::vector<bool> free(n);
    for (size_t k = 0; k < n; ++k) free[k] = int64_t(k) != fused && int64_t(k) != masked && !skip[k] && shape[k] == 0;
    std::vector<codegen::Fuse> role = codegen::carry_roles(blk, uses, free, false, opts.on("carryflag"));
    // Does not look at shape, so the pairings in the main loop test shape[k + 1] themselves.
    auto unfused = [&](int64_t k) { return !skip[k] && k != fused && k != masked && role[k] == codegen::Fuse::None; };
    if (opts.on("madd"))
        for (size_t k = 1; k < n; ++k) {
            if (!unfused(int64_t(k))) continue;
            int64_t j = madd_shape(blk, k);
            if (j < 0 || !unfused(j)) continue;
            skip[j] = true;
            mul_of[k] = j;
        }
    if (codegen::saves_at(wraps, b)) save_saved(true, Saves::Late);
    for (const Move& mv : codegen::boundary_moves(boundary_moves, b, false)) emit_move(mv);
    clear_dead(b, -1);
    for (size_t k = 0; k < n; ++k) {
        if (int64_t(k) == fused || int64_t(k) == masked || skip[k]) continue;
        const mir::Inst& i = blk.insts[k];
        using codegen::Fuse;
        if (role[k] == Fuse::Source) {
            // Raised for this one gen_inst call only. The flags it leaves must last until the Read
            // or AddCarry that follows.
            carry_out = true;
            gen_inst(i);
            carry_out = false;
        } else if (role[k] == Fuse::Read) {
            carry_bit(i, blk.insts[k - 1], -1);
        } else if (role[k] == Fuse::AddCarry) {
            carry_bit(i, blk.insts[k - 2], blk.insts[k - 1].dst);
        } else if (role[k] == Fuse::Drop) {
            // Emitted with the add after it.
        } else if (mul_of[k] >= 0) {
            mul_add(blk.insts[mul_of[k]], i);
        } else if (i.opcode == mir::Opcode::Select) {
            int s = shape[k];
            // Where the shape has no compare or mask, the select itself fills the parameter;
            // pick_value doesn't read it then.
            pick_value(i, s > 0 ? blk.insts[k - 1] : i, s == 2 ? blk.insts[k - 2] : i, s);
        } else if (k + 1 < n && role[k] == Fuse::None && unfused(int64_t(k + 1)) && mul_of[k + 1] < 0 &&
                   shape[k + 1] == 0 && opts.on("divrem") && !imm(i.b) && codegen::rem_then_div(blk, k, uses) &&
                   is_reg(loc.at(i.dst)) && !codegen::clears_after(clears, b, int64_t(k))) {
            rem_div(i, blk.insts[k + 1]);
            clear_dead(b, int64_t(k));
            // Steps over the partner, so the clear_dead at the foot of the loop runs with the
            // index of the second instruction.
            k += 1;
        } else if (k + 1 < n && role[k] == Fuse::None && unfused(int64_t(k + 1)) && mul_of[k + 1] < 0 &&
                   shape[k + 1] == 0 && opts.on("addrfold") && codegen::addr_folds(blk, k, uses) &&
                   !codegen::clears_after(clears, b, int64_t(k))) {
            // The instruction at k is not emitted: its operand a takes the place of the next one's
            // first argument.
            gen_inst(blk.insts[k + 1].with_arg(0, i.a));
            clear_dead(b, int64_t(k));
            k += 1;
        } else {
            gen_inst(i);
        }
        clear_dead(b, int64_t(k));
    }
    // The closing moves come before the absorbed compare or mask is emitted below, so they can't
    // come between the flags and their branch.
    for (const Move& mv : codegen::boundary_moves(boundary_moves, b, true)) emit_move(mv);
    const mir::Term& t = blk.term;
    switch (t.kind) {
        case mir::TermKind::Jump: return goto_block(t.targets.at(0), t.args.at(0), true);
        case mir::TermKind::Branch: {
            int64_t yes = t.targets.at(0), no = t.targets.at(1);
            if (masked >= 0) {
                test_mask(blk.insts[masked]);
                return branch_to(cond_of(blk.insts[fused].opcode), yes, no);
            }
            if (fused < 0) return branch_reg(true, gpr(t.cond, 16), yes, no);
            const mir::Inst& c = blk.insts[fused];
            auto z = imm(c.b);
            // Equality with zero needs no flags: CBZ or CBNZ tests the register itself.
            if ((c.opcode == mir::Opcode::Eq || c.opcode == mir::Opcode::Ne) && z && *z == 0)
                return branch_reg(c.opcode == mir::Opcode::Ne, gpr(c.a, 16), yes, no);
            return branch_to(compare(c), yes, no);
        }
        case mir::TermKind::Switch: return switch_jump(t);
        case mir::TermKind::Return: {
            // A result may sit in a register that another result must go to, so all the moves are
            // handed to parallel as one set and not done in turn.
            std::vector<Move> moves;
            if (t.value >= 0) moves.push_back(move_of(is_float_val(t.value) ? codegen::FLOAT_BASE : 0, t.value));
            mir::Ids ws = mir::return_words(t);
            for (size_t k = 0; k < ws.size(); ++k) moves.push_back(move_of(WORD_REGS[k], ws[k]));
            parallel(moves);
            return epilogue(b);
        }
        case mir::TermKind::Unreachable: return a.brk();
    }
}

// Emits the instruction that sets the flags and returns the condition to test, which may differ
// from cond_of when the operands were exchanged. Use the returned code, not the opcode's.
int Gen::compare(const mir::Inst& i) {
    int cc = cond_of(i.opcode);
    if (cc < 0) {
        a.fail("a64: `" + std::string(mir::op_text(i.opcode)) + "` is not a comparison");
        return NE;
    }
    if (mir::op_info(i.opcode).operands == mir::Want::Float) {
        int p = fpr(i.a, X0);
        int q = fpr(i.b, X1);
        a.fcmp(p, q);
        return cc;
    }
    auto kb = imm(i.b);
    if (kb && *kb >= 0 && *kb <= 4095) {
        a.cmp_ri(gpr(i.a, 16), *kb);
        return cc;
    }
    // CMP takes no negative immediate, but CMN adds: comparing with -5 is CMN with 5 and gives the
    // same flags. Zero, for which the carry would differ, was taken above.
    if (kb && *kb >= -4095 && *kb <= -1) {
        a.cmn_ri(gpr(i.a, 16), -*kb);
        return cc;
    }
    auto ka = imm(i.a);
    // A constant on the left changes sides: 5 < x becomes a compare of x with 5 and the condition
    // GT.
    if (ka && *ka >= 0 && *ka <= 4095) {
        a.cmp_ri(gpr(i.b, 16), *ka);
        return swap_cond(cc);
    }
    int p = gpr(i.a, 16);
    int q = gpr(i.b, S1);
    a.cmp_rr(p, q);
    return cc;
}

// Sets the flags for a Band without keeping its result. Only EQ and NE make sense afterwards.
void Gen::test_mask(const mir::Inst& m) {
    auto kb = imm(m.b);
    // TST encodes only certain bit patterns, in essence a repeated, rotated run of ones: 255 fits,
    // while 5 has to go through a register.
    if (kb && logical_imm(*kb) >= 0) return a.tst_ri(gpr(m.a, 16), *kb);
    auto ka = imm(m.a);
    if (ka && logical_imm(*ka) >= 0) return a.tst_ri(gpr(m.b, S1), *ka);
    int p = gpr(m.a, 16);
    int q = gpr(m.b, S1);
    a.tst_rr(p, q);
}

// Emits a select, with the flags coming from the mask, from the compare or, for shape 0, from a
// test of the condition value against zero.
void Gen::pick_value(const mir::Inst& i, const mir::Inst& cmp, const mir::Inst& mask, int shape) {
    int cc;
    if (shape == 2) {
        test_mask(mask);
        cc = cond_of(cmp.opcode);
    } else if (shape == 1) {
        cc = compare(cmp);
    } else {
        a.cmp_ri(gpr(i.a, 16), 0);
        cc = NE;
    }
    // A choice between truth values needs no operands loaded: 1 from bool_pick sets the result
    // from the condition, another nonzero answer from its inverse.
    int as_bool = i.imm == 0 && opts.on("pickbool") ? codegen::bool_pick(imm(i.b), imm(i.c)) : 0;
    if (as_bool != 0) {
        int d = out_gpr(i.dst, S2);
        a.cset(d, as_bool == 1 ? cc : invert(cc));
        return put_gpr(i.dst, d);
    }
    // The flags are already set, so loading these operands must not change them. Scratch registers
    // 16 and S1 are free again, as the compare has read its operands.
    int x = pick_reg(i.b, 16);
    int y = pick_reg(i.c, S1);
    int d = out_gpr(i.dst, S2);
    // CSINC gives its first operand if the condition holds, else the second plus one. So imm 1
    // means x or y + 1; imm 2 means x + 1 or y, reached by exchanging the operands and inverting
    // the condition.
    if (i.imm == 1) {
        a.csinc(d, x, y, cc);
    } else if (i.imm == 2) {
        a.csinc(d, y, x, invert(cc));
    } else {
        a.csel(d, x, y, cc);
    }
    put_gpr(i.dst, d);
}

codegen::Blocks Gen::blocks() const {
    return {f, wraps, boundary_moves, uses, nullptr, opts.on("latchfirst") ? &after : nullptr};
}

int64_t Gen::past(int64_t to) {
    if (opts.off("jumppast")) return to;
    return codegen::jump_past(blocks(), loc, remat, to, false, [this](int64_t b) {
        // clears may be shorter than the list of blocks, hence the bound test before indexing.
        return (size_t(b) < clears.size() && !clears[b].empty()) ||
               codegen::dispatch_chain(blocks(), f.blocks.at(b).term.targets.at(0), dup_left, opts.on("taildup"));
    });
}

// Goes to yes if r is nonzero when nz is set, or if r is zero when it is not. If yes follows
// directly, the opposite test jumps to no and one branch is enough.
void Gen::branch_reg(bool nz, int r, int64_t yes, int64_t no) {
    if (falls_into(yes)) {
        if (nz) {
            a.cbz(r, blabels.at(past(no)));
        } else {
            a.cbnz(r, blabels.at(past(no)));
        }
        return;
    }
    if (nz) {
        a.cbnz(r, blabels.at(past(yes)));
    } else {
        a.cbz(r, blabels.at(past(yes)));
    }
    if (!falls_into(no)) a.b(blabels.at(past(no)));
}

void Gen::branch_to(int cc, int64_t yes, int64_t no) {
    // Inverting also holds for a NaN: a float a < b tests MI, its inverse PL is true for an
    // unordered pair, and control goes to no.
    if (falls_into(yes)) return a.b_cond(invert(cc), blabels.at(past(no)));
    a.b_cond(cc, blabels.at(past(yes)));
    if (!falls_into(no)) a.b(blabels.at(past(no)));
}

// The last target is the default and the n before it are the cases 0 to n - 1. A short compare
// chain is preferred when switch_chain offers one; otherwise the jump goes through a table.
void Gen::switch_jump(const mir::Term& t) {
    int r = gpr(t.cond, 16);
    int64_t n = int64_t(t.targets.size()) - 1;
    bool in_range = opts.on("tagswitch") && mir::switch_in_range(f, t, opts.on("tagload"));
    if (opts.on("switchchain")) {
        auto steps = codegen::switch_chain(t, in_range);
        if (!steps.empty()) return switch_compares(r, steps);
    }
    if (!in_range) {
        cmp_small(r, n);
        // The unsigned test covers both ends: a negative index reads as a huge number and also
        // goes to the default.
        a.b_cond(HS, blabels.at(t.targets.back()));
    }
    int64_t l = a.new_label();
    a.adr_label(S1, l);
    // S1 becomes the address of the entry itself: index 3 reads at l + 12. The signed 32-bit
    // offset loaded there is added to that same address, so entries are relative to their own
    // place, not to the table's start. r may be register 16, so it must be read before the load
    // overwrites it.
    a.add_lsl(S1, S1, r, 2);
    a.ldrsw(16, S1);
    a.alu_rr(Alu::add, 16, S1, 16);
    a.br(16);
    a.bind(l);
    for (int64_t k = 0; k < n; ++k) a.table_entry(blabels.at(t.targets[k]));
}

// The immediate of CMP ends at 4095. A larger n goes through S1, so r must not be S1.
void Gen::cmp_small(int r, int64_t n) {
    if (n < 4096) {
        a.cmp_ri(r, n);
    } else {
        a.mov_ri(S1, n);
        a.cmp_rr(r, S1);
    }
}

void Gen::switch_compares(int r, const std::vector<codegen::SwitchStep>& steps) {
    using K = codegen::SwitchStep::Kind;
    // Indexed by the step's rel: 0 is unsigned below, 1 is equal. A branch leaves the flags alone,
    // so several Branch steps can use one Compare.
    static constexpr int CC[] = {LO, EQ};
    for (size_t k = 0; k < steps.size(); ++k) {
        const auto& s = steps[k];
        // The last branch, to the block laid out next, turns about to the
        // final jump's target.
        if (s.kind == K::Branch && s.block == next_block && k + 2 == steps.size()) {
            // If the steps end with a branch on EQ to B and a jump to D, and B comes next, a
            // single branch on NE to D remains and B is reached by falling through.
            return a.b_cond(invert(CC[int(s.rel)]), blabels.at(steps[k + 1].block));
        }
        if (s.kind == K::Compare) {
            cmp_small(r, int64_t(s.value));
        } else if (s.kind == K::Branch) {
            a.b_cond(CC[int(s.rel)], blabels.at(s.block));
        } else if (s.block != next_block) {
            a.b(blabels.at(s.block));
        }
    }
}

// A copied block's instructions one by one, but for a compare and the
// select of it after, which take one condition as where the block stands.
void Gen::replay_insts(const mir::Block& blk) {
    size_t n = blk.insts.size();
    for (size_t k = 0; k < n; ++k) {
        // Only shape 1 is fused here; a select that could take a mask as well has its three
        // instructions emitted one by one.
        if (k + 1 < n && blk.insts[k + 1].opcode == mir::Opcode::Select && opts.on("replayfuse") &&
            pick_shape(blk, k + 1) == 1) {
            pick_value(blk.insts[k + 1], blk.insts[k], blk.insts[k + 1], 1);
            k += 1;
            continue;
        }
        gen_inst(blk.insts[k]);
    }
}

// Copies the blocks from b up to and including the one with the switch, so the jump to them
// disappears. Between two blocks the argument moves stand in for the jump.
void Gen::replay_dispatch(int64_t b) {
    for (int64_t cur : codegen::dispatch_path(f, b)) {
        const mir::Block blk = f.blocks.at(cur);
        // Each copied block is charged to the budget, which later calls of dispatch_chain are
        // given.
        dup_left -= codegen::dup_cost(blk);
        replay_insts(blk);
        if (blk.term.kind == mir::TermKind::Switch) return switch_jump(blk.term);
        jump_moves(blk.term.targets.at(0), blk.term.args.at(0));
    }
}

// Moves the arguments into the target's parameters, then reaches it in the cheapest way allowed.
// The moves come first even when the target is next, and copied code reads the parameters they
// set.
void Gen::goto_block(int64_t t, const mir::Ids& args, bool inline_ok) {
    jump_moves(t, args);
    if (t == next_block) return;
    // Instead of jumping to a block that only tests and branches, its test is repeated here. Of
    // that block's instructions only the last is emitted.
    if (codegen::rotates(blocks(), t, false)) {
        const mir::Block& h = f.blocks[t];
        int64_t yes = h.term.targets.at(0), no = h.term.targets.at(1);
        const mir::Inst& test = h.insts.back();
        auto z = imm(test.b);
        bool replay = inline_ok && codegen::dispatch_chain(blocks(), yes, dup_left, opts.on("taildup"));
        if ((test.opcode == mir::Opcode::Eq || test.opcode == mir::Opcode::Ne) && z && *z == 0 && !replay)
            return branch_reg(test.opcode == mir::Opcode::Ne, gpr(test.a, 16), yes, no);
        int cc = compare(test);
        if (replay) {
            // The copied dispatch follows at once, so this branch to no is needed even if no is
            // the next block.
            a.b_cond(invert(cc), blabels.at(no));
            return replay_dispatch(yes);
        }
        return branch_to(cc, yes, no);
    }
    if (inline_ok && codegen::dispatch_chain(blocks(), t, dup_left, opts.on("taildup"))) return replay_dispatch(t);
    if (inline_ok && codegen::tail_block(blocks(), t)) {
        const mir::Block blk = f.blocks[t];
        replay_insts(blk);
        // Passing false stops further copying: one tail block is copied, and what it jumps to is
        // not copied in turn.
        return goto_block(blk.term.targets.at(0), blk.term.args.at(0), false);
    }
    if (past(t) != next_block) a.b(blabels.at(past(t)));
}

}  // namespace zyl::a64

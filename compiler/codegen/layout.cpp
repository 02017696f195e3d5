/*
 * Predicates and small helpers for deciding how a jump is laid out: whether its target can be
 * copied to the jump's place, or skipped because it does nothing. They change neither the function
 * nor the tables in `Blocks`; they only answer for a block number. A block with register saves or
 * boundary moves is refused throughout, since a copy or a bypass would have to account for that
 * extra code.
 */
#include "codegen/layout.hpp"

#include <algorithm>

#include "codegen/moves.hpp"

namespace zyl::codegen {

// Uses the same weights as the budget test in `dispatch_chain`, so keep the two in step: 3
// instructions and a switch of 5 targets cost 24 + 20 = 44.
int64_t dup_cost(const mir::Block& b) {
    int64_t c = 8 * int64_t(b.insts.size());
    if (b.term.kind == mir::TermKind::Switch) c += 4 * int64_t(b.term.targets.size());
    return c;
}

bool saves_at(const mir::Ids& wraps, int64_t b) { return std::find(wraps.begin(), wraps.end(), b) != wraps.end(); }

// Calls pass only if they keep registers, and primitives only if they clobber none; an indirect
// call is refused outright.
bool copyable(const mir::Inst& i) {
    if (i.opcode == mir::Opcode::Call) return keeps_registers(i);
    if (i.opcode == mir::Opcode::Icall) return false;
    if (i.opcode == mir::Opcode::Prim) return !mir::prim_clobbers(i.prim);
    return true;
}

bool is_poll_inst(const mir::Inst& i) { return i.opcode == mir::Opcode::Call && mir::is_poll(i.name); }

// A read that has a result and no trap site, so repeating it needs no trap text of its own.
bool replayable_read(const mir::Inst& i) {
    return (i.opcode == mir::Opcode::Ldx || i.opcode == mir::Opcode::Load) && i.dst >= 0 && i.site < 0;
}

// Accepts a loop-header shape: a branch on a compare that ends the block, preceded only by
// rematerialized values, polls if `polls` is set, and a few reads. Reads and bounds checks are
// admitted only when the caller supplies the tables for them.
bool rotates(const Blocks& bs, int64_t to, bool polls) {
    const mir::Block& h = bs.f.blocks.at(to);
    if (h.term.kind != mir::TermKind::Branch || h.insts.empty()) return false;
    if (saves_at(bs.wraps, to) || has_boundary_moves(bs.moves, to)) return false;
    int reads = 0, checks = 0;
    for (size_t k = 0; k + 1 < h.insts.size(); ++k) {
        const mir::Inst& i = h.insts[k];
        if (is_remat(i) || (polls && is_poll_inst(i))) continue;
        // Only the first bounds check can pass; a second fails the read test below. It also counts
        // as a read, so a check followed by two reads makes 3 and is refused.
        if (bs.reads && bs.checks && i.opcode == mir::Opcode::Bounds && i.site >= 0 && ++checks == 1) {
            if (size_t(to) < bs.checks->size() && (*bs.checks)[size_t(to)]) return false;
            ++reads;
            continue;
        }
        if (!bs.reads || !replayable_read(i) || ++reads > 2) return false;
    }
    if (reads > 0 && size_t(to) < bs.reads->size() && !(*bs.reads)[size_t(to)].empty()) return false;
    const mir::Inst& last = h.insts.back();
    // The branch must be the sole user of the compare's result, so no other code needs that value
    // in a register.
    return last.dst >= 0 && last.dst == h.term.cond && bs.uses.at(last.dst) == 1 && mir::is_compare(last.opcode);
}

// Follows plain jumps from `b` to a switch within four blocks, adding up instructions on the way.
// The whole path must fit `dup_left`: 10 instructions and 20 targets need 80 + 80 = 160. The hop
// limit also ends cycles longer than a self-jump.
bool dispatch_chain(const Blocks& bs, int64_t b, int64_t dup_left, bool taildup) {
    int64_t cur = b, total = 0;
    for (int hops = 0; hops < 4; ++hops) {
        if (saves_at(bs.wraps, cur) || cur == 0) return false;
        const mir::Block& blk = bs.f.blocks.at(cur);
        for (const auto& i : blk.insts)
            if (!copyable(i)) return false;
        if (has_boundary_moves(bs.moves, cur)) return false;
        total += int64_t(blk.insts.size());
        if (total > 32) return false;
        if (blk.term.kind == mir::TermKind::Switch) {
            int64_t nt = int64_t(blk.term.targets.size());
            if (nt > 65 || 8 * total + 4 * nt > dup_left) return false;
            return taildup;
        }
        if (blk.term.kind != mir::TermKind::Jump || blk.term.targets.at(0) == cur) return false;
        cur = blk.term.targets[0];
    }
    return false;
}

// Call this only for a block `dispatch_chain` accepted: nothing here stops a cycle of jumps or a
// path that ends without a switch. The result includes both `b` and the switch block.
std::vector<int64_t> dispatch_path(const mir::Func& f, int64_t b) {
    std::vector<int64_t> path{b};
    while (f.blocks.at(path.back()).term.kind != mir::TermKind::Switch)
        path.push_back(f.blocks.at(path.back()).term.targets.at(0));
    return path;
}

// Empty blocks are left out here; `jump_past` deals with those.
bool tail_block(const Blocks& bs, int64_t to) {
    const mir::Block& blk = bs.f.blocks.at(to);
    if (saves_at(bs.wraps, to) || blk.insts.empty() || blk.insts.size() > 2 || blk.term.kind != mir::TermKind::Jump)
        return false;
    for (const auto& i : blk.insts)
        if (!copyable(i)) return false;
    return !has_boundary_moves(bs.moves, to);
}

// Pairs each parameter's location with the argument value bound for it, including pairs that need
// no move.
std::vector<std::pair<int64_t, int64_t>> arg_moves(const mir::Func& f, const std::vector<int64_t>& loc, int64_t to,
                                                   const mir::Ids& args) {
    std::vector<std::pair<int64_t, int64_t>> out;
    const mir::Ids& ps = f.blocks.at(to).params;
    for (size_t j = 0; j < ps.size() && j < args.size(); ++j) out.emplace_back(loc.at(ps[j]), args[j]);
    return out;
}

// Skips up to four empty, parameterless blocks and returns the block to jump to, which is `to`
// itself when nothing can be skipped.
int64_t jump_past(const Blocks& bs, const std::vector<int64_t>& loc, const std::vector<mir::Inst>& remat, int64_t to,
                  bool polls, const std::function<bool(int64_t)>& busy) {
    // A constant, string or address that can be rematerialized does not count as in place even if
    // its location matches, since its value may not have been put there.
    auto in_place = [&](int64_t dst, int64_t v) {
        if (dst < 0 || v < 0 || size_t(v) >= loc.size() || loc[v] != dst) return false;
        mir::Opcode op = size_t(v) < remat.size() ? remat[v].opcode : mir::Opcode::Invalid;
        return op != mir::Opcode::Const && op != mir::Opcode::Str && op != mir::Opcode::Fnaddr &&
               op != mir::Opcode::Fconst;
    };
    for (int hop = 0; hop < 4; ++hop) {
        const mir::Block& b = bs.f.blocks.at(to);
        if (!b.insts.empty() || !b.params.empty() || b.term.kind != mir::TermKind::Jump) return to;
        if (saves_at(bs.wraps, to) || has_boundary_moves(bs.moves, to) || busy(to)) return to;
        int64_t t = b.term.targets.at(0);
        const mir::Term& tt = bs.f.blocks.at(t).term;
        bool falls = bs.after && size_t(t) < bs.after->size() && tt.kind == mir::TermKind::Jump &&
                     (*bs.after)[size_t(t)] == tt.targets.at(0) && !busy(t);
        // Stops before a block that would be copied instead of jumped to, unless its own jump
        // leads to the block `bs.after` lists for it. `rotates` needs a branch, so that exception
        // matters only for `tail_block`.
        if (t == to || (!falls && (rotates(bs, t, polls) || tail_block(bs, t)))) return to;
        // Bypassing the block drops its argument moves, so each argument must already sit in its
        // parameter's location.
        for (auto [dst, v] : arg_moves(bs.f, loc, t, b.term.args.at(0)))
            if (!in_place(dst, v)) return to;
        to = t;
    }
    return to;
}

}  // namespace zyl::codegen

/*
 * Finds loops that touch stack slots, eases register pressure in crowded loops and places the
 * saves of callee-saved registers. spilled_loops names loops by header; carve_holes takes a list
 * of headers and cuts values the loop doesn't touch out of its positions, changing ranges in place
 * so that a scan over them can reuse the registers there. shrink_wrap needs a finished scan, since
 * it reads the final locations and ranges.
 */
#include <algorithm>
#include <map>

#include "codegen/prep.hpp"
#include "codegen/regalloc.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"

namespace zyl::codegen {

using mir::Ids;

namespace {

bool has(const std::vector<int64_t>& xs, int64_t x) { return std::find(xs.begin(), xs.end(), x) != xs.end(); }

}  // namespace

Ids spilled_loops(const mir::Func& f, const std::vector<int64_t>& loc) {
    Ids out;
    // An instruction that defines nothing has a negative dst, hence the test before loc is read.
    auto slot = [&](int64_t v) { return v >= 0 && loc.at(v) >= SLOT_BASE; };
    for (const auto& lp : mir::find_loops(f)) {
        bool spilled = false;
        for (int64_t b : lp.blocks) {
            const auto& blk = f.blocks[b];
            for (const auto& i : blk.insts) {
                for (int64_t a : i.operands()) spilled = spilled || slot(a);
                spilled = spilled || slot(i.dst);
            }
            for (int64_t a : blk.term.uses()) spilled = spilled || slot(a);
        }
        if (spilled) out.push_back(lp.header);
    }
    return out;
}

std::vector<Hole> carve_holes(const mir::Func& f, const Ids& order, const std::vector<int64_t>& bstart,
                              const std::vector<int64_t>& bend, const std::vector<Ids>& live_in,
                              std::vector<Range>& ranges, const std::vector<bool>& remat, const Target& t,
                              const Ids& avoid) {
    std::vector<Hole> holes;
    size_t nb = f.blocks.size();
    std::vector<int64_t> idx(nb, 0);
    for (size_t k = 0; k < order.size(); ++k) idx[order[k]] = int64_t(k);
    std::vector<Ids> preds(nb);
    for (size_t b = 0; b < nb; ++b)
        for (int64_t x : f.blocks[b].term.targets) preds.at(x).push_back(int64_t(b));
    for (const auto& lp : mir::find_loops(f)) {
        // avoid selects the loops to carve: one whose header it lacks is left alone, as is one
        // whose pre is -1.
        if (lp.pre == -1 || lp.blocks.empty() || !has(avoid, lp.header)) continue;
        int64_t lo = idx[lp.blocks[0]], hi = lo;
        for (int64_t b : lp.blocks) {
            lo = std::min(lo, idx[b]);
            hi = std::max(hi, idx[b]);
        }
        // The blocks must be consecutive in order, or cs..ce would cover code outside the loop:
        // positions 3, 4 and 6 give 6 - 3 + 1 = 4 for 3 blocks.
        if (hi - lo + 1 != int64_t(lp.blocks.size())) continue;
        int64_t cs = bstart[order[lo]], ce = bend[order[hi]];
        Ids exits;
        bool rejected = false;
        for (int64_t b : lp.blocks)
            for (int64_t x : f.blocks[b].term.targets) {
                if (lp.member[x] || has(exits, x)) continue;
                // An exit that can also be reached from outside rejects the whole loop: a reload
                // there would run on paths that never went through the loop.
                for (int64_t p : preds[x]) rejected = rejected || !lp.member[p];
                exits.push_back(x);
            }
        if (rejected || exits.empty()) continue;
        std::vector<bool> hot(f.vals.size(), false);
        // Values the loop defines or reads must keep their ranges; only those that merely live
        // through it may be carved.
        for (int64_t b : lp.blocks) {
            const auto& blk = f.blocks[b];
            for (int64_t p : blk.params) hot[p] = true;
            for (const auto& i : blk.insts) {
                if (i.dst >= 0) hot[i.dst] = true;
                for (int64_t a : i.operands()) hot[a] = true;
            }
            for (int64_t a : blk.term.uses()) hot[a] = true;
        }
        for (int cls = 0; cls < 2; ++cls) {
            bool fl = cls == 1;
            int64_t live = 0;
            for (int64_t v : live_in[lp.header])
                if (!remat[v] && f.vals[v].is_float() == fl) live += 1;
            int64_t regs = fl ? int64_t(t.caller_floats.size() + t.callee_floats.size())
                              : int64_t(t.caller_ints.size() + t.callee_ints.size());
            // Three registers are kept in hand: with 16 in the class, 13 live values leave the
            // loop alone and 14 start the carving. The count is not lowered afterwards, so every
            // value that qualifies is carved.
            if (live + 3 <= regs) continue;
            for (int64_t v : live_in[lp.header]) {
                const mir::Ty& ty = f.vals[v];
                // spans asks for one interval over the whole loop. A value already cut for a
                // nested or enclosing loop fails this, so it gets no second hole here.
                if (remat[v] || hot[v] || ty.is_float() != fl || ty.is_vec() || !spans(ranges[v], cs, ce)) continue;
                Range nr;
                const Range& r = ranges[v];
                // Keeps what lies outside cs..ce: with a loop at 10..25, the interval 2..40
                // becomes 2..9 and 26..40. The pairs stay in ascending order, as the range helpers
                // expect.
                for (size_t i = 0; i + 1 < r.size(); i += 2) {
                    int64_t from = r[i], to = r[i + 1];
                    if (from < cs) {
                        nr.push_back(from);
                        nr.push_back(std::min(to, cs - 1));
                    }
                    if (to > ce) {
                        nr.push_back(std::max(from, ce + 1));
                        nr.push_back(to);
                    }
                }
                ranges[v] = nr;
                // Reloaded only where it is live: at another exit its
                // register may already hold a value of the loop.
                Ids back;
                for (int64_t x : exits)
                    if (has(live_in[x], v)) back.push_back(x);
                holes.push_back(Hole{v, lp.pre, back});
            }
        }
    }
    return holes;
}

Wrap shrink_wrap(const mir::Func& f, const Ids& order, const Scan& s, const std::vector<int64_t>& bstart,
                 const std::vector<int64_t>& bend, const Target& t) {
    Wrap out;
    if (s.used.empty() || !t.shrink_wrap) return out;
    size_t nb = f.blocks.size();
    // The blocks each callee-saved register is busy in.
    std::map<int64_t, std::vector<bool>> busy;
    std::vector<int64_t> ends = ends_in_order(order, bend);
    for (size_t v = 0; v < s.loc.size(); ++v) {
        int64_t l = s.loc[v];
        if (l < 0 || l >= SLOT_BASE || !(has(t.callee_ints, l) || has(t.callee_floats, l))) continue;
        std::vector<bool>& occ = busy.try_emplace(l, nb, false).first->second;
        const Range& r = s.ranges[v];
        // A block is busy when it shares at least one position with an interval. The walk stops at
        // the first block that starts past the interval's end, so it relies on bstart rising along
        // order.
        for (size_t i = 0; i + 1 < r.size(); i += 2)
            for (size_t k = first_meeting(ends, r[i]); k < order.size() && bstart[order[k]] <= r[i + 1]; ++k)
                occ[order[k]] = true;
    }
    // A register busy in blocks that no closed region holds (the entry, a
    // loop that returns to it) is saved by the prologue; without wrap
    // blocks for every register, it keeps the others there too.
    mir::Doms dom = mir::dominators(f);
    std::vector<bool> occupied(nb, false);
    std::vector<int64_t> early;
    for (const auto& [l, occ] : busy) {
        Ids mine;
        for (int64_t b : order)
            if (occ[b]) mine.push_back(b);
        if (t.many_wraps && (occ[0] || wrap_blocks(f, order, dom, mine).empty())) {
            early.push_back(l);
            continue;
        }
        // Registers in early never get here, so their blocks don't widen the region for the
        // others.
        for (size_t b = 0; b < nb; ++b) occupied[b] = occupied[b] || occ[b];
    }
    // With the entry busy, or every used register already in early, nothing is left to wrap and
    // the result stays at its defaults.
    if (occupied[0] || early.size() == s.used.size()) return out;
    Ids marked;
    for (int64_t b : order)
        if (occupied[b]) marked.push_back(b);
    Ids heads;
    if (t.many_wraps) {
        if (!marked.empty()) heads = wrap_blocks(f, order, dom, marked);
    } else if (int64_t best = wrap_block(f, order, dom, marked); best >= 0) {
        heads = {best};
    }
    if (heads.empty()) return out;
    out.wrap = heads[0];
    out.wraps = heads;
    out.early = early;
    out.region.assign(nb, false);
    // Membership comes from the dominators and not from the busy blocks, so the region can take in
    // blocks where no register is busy.
    for (int64_t b : order)
        for (int64_t x : heads) out.region[b] = out.region[b] || dom.has(b, x);
    return out;
}

}  // namespace zyl::codegen

// Allocation sinking: a record or enum value that "rt.obj_new" makes and
// its own block only fills is made instead where it is first needed, in
// the block that dominates every use, when that block runs no more often
// and some path from the allocation passes it by.
// `mut tx := Tx.Deposit(b, n)` followed by branches that mostly assign
// another value then allocates only on the path that keeps the first one;
// a value no one reads is not made at all.
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

// Per block, the loops (by index in `loops`) it belongs to.
std::vector<std::vector<bool>> loops_of(const Func& f, const std::vector<LoopInfo>& loops) {
    std::vector<std::vector<bool>> in(f.blocks.size(), std::vector<bool>(loops.size(), false));
    for (size_t l = 0; l < loops.size(); ++l)
        for (size_t b = 0; b < loops[l].member.size() && b < f.blocks.size(); ++b)
            if (loops[l].member[b]) in[b][l] = true;
    return in;
}

// Whether some path from block b returns or comes back to b without
// passing through block `to` (a path that traps does not count): else every
// run of b reaches `to`, and moving the allocation there saves nothing but
// lengthens the lives of the values it stores.
bool avoidable(const Func& f, int64_t b, int64_t to) {
    std::vector<bool> seen(f.blocks.size(), false);
    Ids work = f.blocks[size_t(b)].term.targets;
    if (f.blocks[size_t(b)].term.kind == TermKind::Return) return true;
    while (!work.empty()) {
        int64_t x = work.back();
        work.pop_back();
        if (x == to || seen[size_t(x)]) continue;
        if (x == b) return true;
        seen[size_t(x)] = true;
        const Term& t = f.blocks[size_t(x)].term;
        if (t.kind == TermKind::Return) return true;
        work.insert(work.end(), t.targets.begin(), t.targets.end());
    }
    return false;
}

int64_t common_dom(const Doms& d, int64_t x, int64_t y) {
    while (!d.has(y, x)) x = d.idom_of[size_t(x)];
    return x;
}

// One allocation moved (or dropped) at most per call: the positions shift.
bool sink_one(Func& f) {
    if (f.blocks.empty()) return false;
    size_t n = f.vals.size();
    // Per value, the blocks using it anywhere but as the address of a store
    // in the allocating block; -2 in `blk` once it is used twice there.
    std::vector<Ids> use_blocks(n);
    // Per value, the instructions of its blocks that read it, each once.
    std::vector<std::vector<std::pair<int64_t, size_t>>> readers(n);
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        for (size_t q = 0; q < blk.insts.size(); ++q)
            for (int64_t a : blk.insts[q].operands())
                if (a >= 0 && size_t(a) < n) {
                    use_blocks[size_t(a)].push_back(int64_t(b));
                    auto& rs = readers[size_t(a)];
                    if (rs.empty() || rs.back() != std::pair<int64_t, size_t>{int64_t(b), q}) rs.push_back({int64_t(b), q});
                }
        for (int64_t a : blk.term.uses())
            if (a >= 0 && size_t(a) < n) use_blocks[size_t(a)].push_back(int64_t(b));
    }
    Doms doms;
    std::vector<LoopInfo> loops;
    std::vector<std::vector<bool>> in_loop;
    bool analysed = false;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const std::vector<Inst>& insts = f.blocks[b].insts;
        for (size_t p = 0; p < insts.size(); ++p) {
            const Inst& a = insts[p];
            if (a.opcode != Opcode::Call || a.name != "rt.obj_new" || a.dst < 0 || a.n != 2) continue;
            int64_t v = a.dst;
            // The instructions after it in its block: stores into it of
            // other values, or anything that does not read it.
            std::vector<size_t> fills;
            bool ok = true;
            for (const auto& [rb, q] : readers[size_t(v)]) {
                if (rb != int64_t(b) || q <= p) continue;
                const Inst& i = insts[q];
                Ids ops = i.operands();
                if (i.opcode == Opcode::Store && ops.size() == 2 && ops[0] == v && ops[1] != v) {
                    fills.push_back(q);
                } else {
                    ok = false;
                    break;
                }
            }
            if (!ok) continue;
            for (int64_t o : f.blocks[b].term.uses()) ok = ok && o != v;
            if (!ok) continue;
            int64_t to = -1;
            size_t in_own = 0;
            for (int64_t ub : use_blocks[size_t(v)]) {
                if (ub == int64_t(b)) {
                    ++in_own;
                    continue;
                }
                if (!analysed) {
                    doms = dominators(f);
                    loops = find_loops(f);
                    in_loop = loops_of(f, loops);
                    analysed = true;
                }
                to = to < 0 ? ub : common_dom(doms, to, ub);
            }
            if (in_own != fills.size()) continue;
            // Nothing reads it: the allocation and its stores go.
            std::vector<Inst> moved;
            if (to >= 0) {
                if (to == int64_t(b) || !doms.has(to, int64_t(b)) || doms.pre_of[size_t(to)] < 0) continue;
                // The target may sit in no loop that the allocation is outside
                // of, or it would make a fresh value on each turn.
                bool deeper = false;
                for (size_t l = 0; l < loops.size(); ++l) deeper = deeper || (in_loop[size_t(to)][l] && !in_loop[b][l]);
                if (deeper || !avoidable(f, int64_t(b), to)) continue;
                moved.push_back(a);
                for (size_t q : fills) moved.push_back(insts[q]);
            }
            std::vector<Inst> rest;
            for (size_t q = 0; q < insts.size(); ++q) {
                bool gone = q == p;
                for (size_t r : fills) gone = gone || r == q;
                if (!gone) rest.push_back(insts[q]);
            }
            f.blocks[b].insts = std::move(rest);
            if (to >= 0) {
                std::vector<Inst>& dst = f.blocks[size_t(to)].insts;
                dst.insert(dst.begin(), moved.begin(), moved.end());
            }
            return true;
        }
    }
    return false;
}

}  // namespace

bool sink_allocations_in(Func& f) {
    bool any = false;
    for (int round = 0; round < 64 && sink_one(f); ++round) any = true;
    return any;
}

void sink_allocations(Func& f, Pipe& p) {
    if (sink_allocations_in(f)) p.at.changed = true;
}

}  // namespace zyl::mir

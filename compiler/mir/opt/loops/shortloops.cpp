// Short loops laid out whole: an innermost loop without calls whose counter
// runs from a constant by one to a constant, two to four times, becomes its
// body that many times over, each copy with its counter a constant (a 3x3
// kernel's `for dy in -1..=1`). The copies' tests and clamps of the counter
// fold, and the loop's own test, step and jump go.
#include <map>
#include <optional>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t MAX_TRIPS = 4;
constexpr size_t MAX_COPIED = 160;  // instructions of all the copies together

struct Short {
    int64_t trips = 0;
};

// The trip count of lp when it is such a loop: one latch, one exit out of
// its header, the header's test `p < hi` or `p <= hi` of its counter p that
// the preheader starts at a constant and the latch steps by one.
std::optional<Short> short_loop(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp) {
    if (lp.pre < 0 || lp.exits != 1 || lp.latches.size() != 1 || lp.header == 0) return std::nullopt;
    // A body that calls (a push, a helper) keeps the loop: the call costs
    // more than the loop's own step, and the loop's versions and hoisted
    // checks serve it better than copies.
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks[size_t(b)].insts)
            if (i.opcode == Opcode::Call && !is_poll(i.name)) return std::nullopt;
    const Block& h = f.blocks[size_t(lp.header)];
    const Term& t = h.term;
    if (t.kind != TermKind::Branch || t.targets.size() != 2 || !lp.member[size_t(t.targets[0])] ||
        lp.member[size_t(t.targets[1])] || t.cond < 0)
        return std::nullopt;
    auto ci = inst_of(f, defs, t.cond);
    if (!ci || defs[size_t(t.cond)].block != lp.header || (ci->opcode != Opcode::Lt && ci->opcode != Opcode::Le))
        return std::nullopt;
    int64_t k = param_index(h, ci->a);
    auto hi = const_of(f, defs, ci->b);
    if (k < 0 || !hi || f.vals[size_t(ci->a)].tag != TyTag::Int) return std::nullopt;
    const Term& pt = f.blocks[size_t(lp.pre)].term;
    if (pt.args.empty() || size_t(k) >= pt.args[0].size()) return std::nullopt;
    auto lo = const_of(f, defs, pt.args[0][size_t(k)]);
    if (!lo) return std::nullopt;
    const Term& lt = f.blocks[size_t(lp.latches[0])].term;
    if (lt.kind != TermKind::Jump || lt.targets[0] != lp.header || size_t(k) >= lt.args[0].size())
        return std::nullopt;
    auto step = inst_of(f, defs, lt.args[0][size_t(k)]);
    if (!step || step->opcode != Opcode::Add || step->n != 2 || step->a != ci->a) return std::nullopt;
    auto one = const_of(f, defs, step->b);
    if (!one || *one != 1) return std::nullopt;
    // Small constants only: the count below cannot overflow.
    if (*lo < -(int64_t{1} << 40) || *lo > (int64_t{1} << 40) || *hi < -(int64_t{1} << 40) ||
        *hi > (int64_t{1} << 40))
        return std::nullopt;
    int64_t trips = *hi - *lo + (ci->opcode == Opcode::Le ? 1 : 0);
    if (trips < 2 || trips > MAX_TRIPS) return std::nullopt;
    size_t size = 0;
    for (int64_t b : lp.blocks) size += f.blocks[size_t(b)].insts.size() + 1;
    if (size * size_t(trips) > MAX_COPIED) return std::nullopt;
    // Below the loop only the header's values are in reach (it alone exits).
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        if (lp.member[b]) continue;
        auto in_body = [&](int64_t v) { return inside(defs, lp, v) && defs[size_t(v)].block != lp.header; };
        for (const Inst& i : f.blocks[b].insts)
            for (int64_t v : i.operands())
                if (in_body(v)) return std::nullopt;
        for (int64_t v : f.blocks[b].term.uses())
            if (in_body(v)) return std::nullopt;
    }
    return Short{trips};
}

// One copy of the loop's blocks: fresh values for everything they define,
// read through `to` (which the copy extends); block ids through `blocks`.
// The first copy keeps the loop's poll, one per entry as the loop had it
// at least; the later copies run on straight after it.
void copy_blocks(Func& f, const LoopInfo& lp, std::map<int64_t, int64_t>& to, const std::map<int64_t, int64_t>& blocks,
                 int64_t next_header, bool polls) {
    for (int64_t b : lp.blocks) {
        const Block& src = f.blocks[size_t(b)];
        for (int64_t p : src.params) to[p] = new_val(f, f.vals[size_t(p)]);
        for (const Inst& i : src.insts)
            if (i.dst >= 0) to[i.dst] = new_val(f, f.vals[size_t(i.dst)]);
    }
    for (int64_t b : lp.blocks) {
        Block src = f.blocks[size_t(b)];
        Block& out = f.blocks[size_t(blocks.at(b))];
        out.params = ids_through(to, src.params);
        out.insts.clear();
        for (const Inst& i : src.insts) {
            if (!polls && i.opcode == Opcode::Call && i.dst < 0 && is_poll(i.name)) continue;
            Inst c = i.with_args(ids_through(to, i.operands()));
            if (c.dst >= 0) c.dst = to.at(i.dst);
            out.insts.push_back(c);
        }
        out.term = term_through(src.term, to);
        for (int64_t& t : out.term.targets) t = t == lp.header ? next_header : blocks.count(t) ? blocks.at(t) : t;
    }
}

bool unroll_one(Func& f, const LoopInfo& lp, const Short& s) {
    const size_t first = f.blocks.size();
    const int64_t header = lp.header;
    const Term ht = f.blocks[size_t(header)].term;
    // Per copy, its block for each of the loop's; then the last header.
    std::vector<std::map<int64_t, int64_t>> blocks(size_t(s.trips));
    for (auto& m : blocks)
        for (int64_t b : lp.blocks) {
            m[b] = int64_t(f.blocks.size());
            f.blocks.emplace_back(Ids{}, std::vector<Inst>{}, unreachable_term());
        }
    const int64_t last = int64_t(f.blocks.size());
    f.blocks.emplace_back(Ids{}, std::vector<Inst>{}, unreachable_term());
    for (int64_t k = 0; k < s.trips; ++k) {
        std::map<int64_t, int64_t> to;
        int64_t next = k + 1 < s.trips ? blocks[size_t(k + 1)].at(header) : last;
        copy_blocks(f, lp, to, blocks[size_t(k)], next, k == 0);
        // The test holds in every copy: its header goes on into the body.
        Block& h = f.blocks[size_t(blocks[size_t(k)].at(header))];
        h.term = jump_to(h.term.targets[0], h.term.args[0]);
    }
    // The last header runs the header's instructions once more, then leaves.
    std::map<int64_t, int64_t> out;
    {
        const Block src = f.blocks[size_t(header)];
        for (int64_t p : src.params) out[p] = new_val(f, f.vals[size_t(p)]);
        for (const Inst& i : src.insts)
            if (i.dst >= 0) out[i.dst] = new_val(f, f.vals[size_t(i.dst)]);
        Block& lb = f.blocks[size_t(last)];
        lb.params = ids_through(out, src.params);
        for (const Inst& i : src.insts) {
            if (i.opcode == Opcode::Call && i.dst < 0 && is_poll(i.name)) continue;
            Inst c = i.with_args(ids_through(out, i.operands()));
            if (c.dst >= 0) c.dst = out.at(i.dst);
            lb.insts.push_back(c);
        }
        Term exit = term_through(ht, out);
        lb.term = jump_to(exit.targets[1], exit.args[1]);
    }
    // The preheader enters the first copy; below the loop the header's
    // values are the last header's.
    Block& pre = f.blocks[size_t(lp.pre)];
    for (int64_t& t : pre.term.targets)
        if (t == header) t = blocks[0].at(header);
    for (size_t b = 0; b < first; ++b) {
        if (lp.member[b]) continue;
        Block& x = f.blocks[b];
        for (Inst& i : x.insts) {
            Inst c = i.with_args(ids_through(out, i.operands()));
            c.dst = i.dst;
            i = c;
        }
        x.term = term_through(x.term, out);
    }
    // The old loop is unreachable now; clean-up drops it.
    for (int64_t b : lp.blocks) {
        Block& x = f.blocks[size_t(b)];
        x.insts.clear();
        x.params.clear();
        x.term = unreachable_term();
    }
    return true;
}

}  // namespace

void unroll_short_loops(Func& f, Pipe& p) {
    if (p.env.instrument) return;
    bool any = false;
    // A nest of short loops lays out from the inside: each round the next.
    for (int round = 0; round < 3; ++round) {
        auto loops = find_loops(f);
        std::vector<Def> defs = defs_of(f);
        bool done = false;
        for (const LoopInfo& lp : loops) {
            if (!is_innermost(loops, lp)) continue;
            auto s = short_loop(f, defs, lp);
            if (!s) continue;
            done = unroll_one(f, lp, *s);
            break;
        }
        if (!done) break;
        any = true;
        simplify_fold(f, p.sw);
        merge_blocks_in(f);
    }
    if (any) p.at.changed = true;
}

}  // namespace zyl::mir

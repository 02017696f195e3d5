// Counter differences: in an innermost loop, an unchecked `x - i` of a
// counter i that every way back steps by a constant, and an x from outside
// the loop, is a counter of its own: it enters as x minus i's first value
// and steps the other way on each way back. Where the difference is read on
// every way round, one step at the latch takes the place of a copy and a
// subtraction where it is read (the distance `row - r` of a backtracking
// search). The steps wrap as the subtraction would; its value is the same
// wherever it was read, and the last step, past the exit, is read by none.
#include <map>

#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool is_int(const Func& f, int64_t v) { return v >= 0 && size_t(v) < f.vals.size() && f.vals[size_t(v)].tag == TyTag::Int; }

// The constant step of latch argument a of counter p: the value c of
// `p + c` or `p - c` (minus set), or -1.
int64_t step_value(const Func& f, const std::vector<Def>& defs, int64_t a, int64_t p, bool& minus) {
    auto i = inst_of(f, defs, a);
    if (!i || i->argc() != 2) return -1;
    int64_t c = -1;
    if (i->opcode == Opcode::Add) c = i->a == p ? i->b : (i->b == p ? i->a : -1);
    if (i->opcode == Opcode::Sub && i->a == p) c = i->b;
    if (c < 0 || !const_of(f, defs, c)) return -1;
    minus = i->opcode == Opcode::Sub;
    return c;
}

}  // namespace

void counter_differences(Func& f, const OptSwitches& sw) {
    if (sw.off("ivdiff") || f.blocks.empty()) return;
    std::vector<LoopInfo> loops = find_loops(f);
    if (loops.empty()) return;
    std::map<int64_t, int64_t> to;
    // Taken again only after a loop's rewrite: a function of many loops
    // that keep their counters walked the whole function once per loop.
    std::vector<Def> defs;
    Doms doms;
    bool stale = true;
    // The rewrites add edge arguments and block parameters, never edges.
    EdgesInto edges_in = edges_into(f);
    for (const LoopInfo& lp : loops) {
        // The entry's parameters are the function's own.
        if (!is_innermost(loops, lp) || lp.header == 0) continue;
        if (stale) {
            defs = defs_of(f);
            doms = dominators(f);
            stale = false;
        }
        int64_t h = lp.header;
        // The edges into the header: (source block, edge index).
        const std::vector<std::pair<int64_t, size_t>>& into = edges_in[size_t(h)];
        size_t nparams = f.blocks[size_t(h)].params.size();
        for (size_t k = 0; k < nparams; ++k) {
            int64_t p = f.blocks[size_t(h)].params[k];
            if (!is_int(f, p)) continue;
            // Every way back steps p by a constant.
            bool counted = !into.empty();
            for (auto [s, e] : into) {
                if (!lp.member[size_t(s)]) continue;
                bool minus = false;
                if (step_value(f, defs, f.blocks[size_t(s)].term.args[e][k], p, minus) < 0) counted = false;
            }
            if (!counted) continue;
            // The unchecked differences x - p read on every way round, by x.
            std::map<int64_t, Ids> diffs;
            for (int64_t b : lp.blocks) {
                bool every = true;
                for (int64_t l : lp.latches) every = every && doms.has(l, b);
                if (!every) continue;
                for (const Inst& i : f.blocks[size_t(b)].insts)
                    if (i.opcode == Opcode::Sub && i.argc() == 2 && i.site < 0 && i.b == p && i.a != p &&
                        is_int(f, i.dst) && is_int(f, i.a) && !inside(defs, lp, i.a) && !to.count(i.dst))
                        diffs[i.a].push_back(i.dst);
            }
            for (auto& [x, uses] : diffs) {
                stale = true;
                int64_t q = new_val(f, Ty::Int());
                f.blocks[size_t(h)].params.push_back(q);
                for (auto [s, e] : into) {
                    Block& src = f.blocks[size_t(s)];
                    int64_t a = src.term.args[e][k];
                    int64_t t = -1;
                    if (lp.member[size_t(s)]) {
                        bool minus = false;
                        int64_t c = step_value(f, defs, a, p, minus);
                        t = new_val(f, Ty::Int());
                        src.insts.push_back(packed(t, minus ? Opcode::Add : Opcode::Sub, {q, c}, 0, 0.0, "", -1));
                    } else if (auto c = const_of(f, defs, a); c && *c == 0) {
                        t = x;
                    } else {
                        t = new_val(f, Ty::Int());
                        src.insts.push_back(packed(t, Opcode::Sub, {x, a}, 0, 0.0, "", -1));
                    }
                    src.term.args[e].push_back(t);
                }
                for (int64_t d : uses) to[d] = q;
            }
        }
    }
    if (to.empty()) return;
    rename(f, to);
    remove_dead(f);
}

}  // namespace zyl::mir

/*
 * Cleans up a function's control flow graph in place and then drops the values nobody reads. Each
 * pass takes the function alone and builds its own tables of constants, uses or incoming edges, so
 * the passes share no state beyond it; simplify_all fixes their order. Block parameters stand for
 * merges: a terminator's `args[e]` matches the parameters of `targets[e]` position by position,
 * and a pass that changes one side must change the other. Value ids are never renumbered here,
 * while block indices shift in drop_unreachable.
 */
#include <unordered_map>

#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

int64_t size_of(const auto& xs) { return static_cast<int64_t>(xs.size()); }

// Maps the id of each Const result to its immediate. It holds ids rather than pointers, so it
// stays usable while the callers rewrite terminators.
std::unordered_map<int64_t, int64_t> const_values(const Func& f) {
    std::unordered_map<int64_t, int64_t> out;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Const && i.dst >= 0) out[i.dst] = i.imm;
    return out;
}

Term jump_edge(const Term& t, size_t e) { return jump_to(t.targets[e], t.args[e]); }

}  // namespace

// Follows replacements up to a value that maps to itself: with repl[7] = 5, repl[5] = 2 and
// repl[2] = 2, resolve(7) gives 2. A cycle would never end, so whoever writes repl must keep it
// free of them.
int64_t resolve(const Ids& repl, int64_t v) {
    while (repl[v] != v) v = repl[v];
    return v;
}

// Edge 0 is the one for a nonzero condition. The target that loses its edge stays in the list
// until drop_unreachable runs.
void fold_const_branches(Func& f) {
    auto consts = const_values(f);
    for (Block& b : f.blocks) {
        const Term& t = b.term;
        if (t.kind != TermKind::Branch || t.targets.size() != 2) continue;
        auto c = consts.find(t.cond);
        if (c == consts.end()) continue;
        b.term = jump_edge(t, c->second != 0 ? 0 : 1);
    }
}

// Walks the graph from block 0, the entry, and closes the gaps among the blocks it reached. With
// block 1 of four unreached, map is 0, -1, 1, 2. Targets of a reached block are reached too, so no
// kept edge is mapped to -1. Needs at least one block; block indices a caller saved may be stale
// afterwards.
void drop_unreachable(Func& f) {
    std::vector<bool> seen(f.blocks.size(), false);
    seen[0] = true;
    Ids stack = {0};
    while (!stack.empty()) {
        int64_t b = stack.back();
        stack.pop_back();
        for (int64_t t : f.blocks[b].term.targets) {
            if (seen[t]) continue;
            seen[t] = true;
            stack.push_back(t);
        }
    }
    Ids map(f.blocks.size(), -1);
    int64_t kept = 0;
    for (size_t b = 0; b < f.blocks.size(); ++b)
        if (seen[b]) map[b] = kept++;
    if (kept == size_of(f.blocks)) return;
    std::vector<Block> out;
    out.reserve(static_cast<size_t>(kept));
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        if (!seen[b]) continue;
        Block blk = std::move(f.blocks[b]);
        for (int64_t& t : blk.term.targets) t = map[t];
        out.push_back(std::move(blk));
    }
    f.blocks = std::move(out);
}

// Removes a block parameter when the edges into its block pass one value, or that value and the
// parameter itself: a loop parameter that gets v on entry and itself on the back edge is just v.
// `from_block` and `from_edge` run in parallel, one entry per edge, so a branch with both edges to
// one block is listed twice.
void remove_trivial_params(Func& f) {
    size_t nb = f.blocks.size();
    std::vector<Ids> from_block(nb), from_edge(nb);
    for (size_t q = 0; q < nb; ++q) {
        const Ids& ts = f.blocks[q].term.targets;
        for (size_t e = 0; e < ts.size(); ++e) {
            from_block[ts[e]].push_back(static_cast<int64_t>(q));
            from_edge[ts[e]].push_back(static_cast<int64_t>(e));
        }
    }
    Ids repl(f.vals.size());
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = static_cast<int64_t>(v);

    // The only value other than p itself that the edges pass at position
    // k; -1 when there is none or more than one.
    auto only_value = [&](size_t b, size_t k, int64_t p) {
        int64_t only = -1;
        for (size_t j = 0; j < from_block[b].size(); ++j) {
            const Term& t = f.blocks[from_block[b][j]].term;
            // Arguments are renamed only at the end, so they are read through repl to see the
            // removals made so far.
            int64_t x = resolve(repl, t.args[from_edge[b][j]][k]);
            if (x == p || x == only) continue;
            if (only >= 0) return int64_t(-1);
            only = x;
        }
        return only;
    };

    bool removed = true;
    // One removal can expose another: if q gets v and p, it becomes trivial once p is replaced by
    // v.
    while (removed) {
        removed = false;
        // Block 0 is entered without an edge, so the edges can't tell what its parameters hold.
        for (size_t b = 1; b < nb; ++b) {
            Ids& params = f.blocks[b].params;
            size_t k = 0;
            while (k < params.size()) {
                int64_t p = params[k];
                int64_t only = only_value(b, k, p);
                if (only < 0) {
                    ++k;
                    continue;
                }
                // Both ids are roots here and differ, so the new link closes no cycle. The
                // parameter and the argument at k must go from all edges together, and k stays put
                // because the next parameter slides into its place.
                repl[p] = only;
                params.erase(params.begin() + static_cast<int64_t>(k));
                for (size_t j = 0; j < from_block[b].size(); ++j) {
                    Ids& args = f.blocks[from_block[b][j]].term.args[from_edge[b][j]];
                    args.erase(args.begin() + static_cast<int64_t>(k));
                }
                removed = true;
            }
        }
    }

    Ids final(repl.size());
    for (size_t v = 0; v < repl.size(); ++v) final[v] = resolve(repl, static_cast<int64_t>(v));
    rename(f, final);
}

// Branches on x with the edges swapped in place of `not x`; the arguments move with their targets.
// One negation is peeled per call, and the Not itself is left for remove_dead.
void branch_on_inner(Func& f) {
    std::unordered_map<int64_t, int64_t> negated;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Not && i.dst >= 0) negated[i.dst] = i.a;
    for (Block& b : f.blocks) {
        Term& t = b.term;
        if (t.kind != TermKind::Branch) continue;
        auto n = negated.find(t.cond);
        if (n == negated.end()) continue;
        t.cond = n->second;
        std::swap(t.targets[0], t.targets[1]);
        std::swap(t.args[0], t.args[1]);
    }
}

// Turns a branch into a jump when a dominating branch on the same value has settled it. If block 1
// branches on c to 2 or 3, and 2 has no other way in, a branch on c in a block that 2 dominates
// takes its edge 0.
void thread_known_branches(Func& f) {
    size_t nb = f.blocks.size();
    if (nb < 2) return;
    // A decision needs two branches on one value: without a pair there is
    // nothing to thread and no dominator tree to build.
    std::unordered_map<int64_t, int> on_cond;
    bool paired = false;
    for (const Block& b : f.blocks)
        if (b.term.kind == TermKind::Branch && b.term.targets.size() == 2 && ++on_cond[b.term.cond] > 1) paired = true;
    if (!paired) return;
    Ids edges_in(nb, 0);
    for (const Block& b : f.blocks)
        for (int64_t t : b.term.targets) ++edges_in[t];
    Doms dom = dominators(f);
    // Decided on the graph as it was: a branch made a jump only ever took
    // that edge, so every other decision stays true.
    std::vector<std::pair<int64_t, size_t>> decided;
    for (int64_t b = 1; b < size_of(f.blocks); ++b) {
        const Term& t = f.blocks[b].term;
        if (t.kind != TermKind::Branch || t.targets.size() != 2 || dom.pre_of[b] < 0) continue;
        int64_t cur = b;
        // The bound caps the climb on deep dominator trees; a decision further up is merely
        // missed.
        for (int step = 0; step < 64; ++step) {
            int64_t d = dom.idom_of[cur];
            if (d == cur) break;
            const Term& dt = f.blocks[d].term;
            if (dt.kind == TermKind::Branch && dt.cond == t.cond && dt.targets.size() == 2 &&
                dt.targets[0] != dt.targets[1]) {
                // The edge into a target with no other way in dominates b.
                int64_t hit = -1;
                for (size_t e = 0; e < 2; ++e)
                    if (edges_in[dt.targets[e]] == 1 && dom.has(b, dt.targets[e])) hit = int64_t(e);
                if (hit >= 0) {
                    decided.push_back({b, size_t(hit)});
                    break;
                }
            }
            cur = d;
        }
    }
    for (auto [b, e] : decided) f.blocks[b].term = jump_edge(f.blocks[b].term, e);
}

// Bypasses an empty block that just branches on its one Bool parameter. A predecessor's edge
// passing constant 1 goes straight to t0, one passing 0 to t1, and a predecessor that jumps there
// with an unknown v branches on v itself. A branch edge passing an unknown value stays.
void thread_bools(Func& f) {
    Ids uses = use_counts(f);
    auto consts = const_values(f);
    auto candidate = [&](int64_t b) {
        const Block& blk = f.blocks[b];
        if (blk.params.size() != 1 || !blk.insts.empty()) return false;
        const Term& t = blk.term;
        int64_t p = blk.params[0];
        if (t.kind != TermKind::Branch || t.cond != p) return false;
        // The block's own branch must be the sole reader of p, since paths around the block no
        // longer give p a value.
        if (uses[p] != 1 || !(f.vals[p] == Ty::Bool())) return false;
        // The redirected edges carry no arguments, so neither target may expect one.
        if (!t.args[0].empty() || !t.args[1].empty()) return false;
        return t.targets[0] != b && t.targets[1] != b;
    };
    for (int64_t b = 1; b < size_of(f.blocks); ++b) {
        if (!candidate(b)) continue;
        int64_t t0 = f.blocks[b].term.targets[0];
        int64_t t1 = f.blocks[b].term.targets[1];
        for (int64_t q = 0; q < size_of(f.blocks); ++q) {
            if (q == b) continue;
            Term t = f.blocks[q].term;
            bool changed = false;
            for (size_t e = 0; e < t.targets.size(); ++e) {
                if (t.targets[e] != b) continue;
                int64_t arg = t.args[e][0];
                auto c = consts.find(arg);
                if (c != consts.end()) {
                    t.targets[e] = c->second != 0 ? t0 : t1;
                    t.args[e].clear();
                    changed = true;
                    continue;
                }
                if (t.kind == TermKind::Jump) {
                    t = branch_on(arg, t0, t1);
                    changed = true;
                    // t now has new edges, so the loop over the old ones must stop.
                    break;
                }
            }
            if (changed) f.blocks[q].term = t;
        }
    }
}

// Works backwards from unread results: dropping a pure instruction lowers its operands' counts,
// and an operand that reaches 0 is queued in turn. Parameters have no def_inst and instructions
// without a result are never recorded, so neither is removed here.
void remove_dead(Func& f) {
    Ids uses = use_counts(f);
    Ids def_block(f.vals.size(), -1), def_inst(f.vals.size(), -1);
    std::vector<std::vector<bool>> dead(f.blocks.size());
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const auto& is = f.blocks[b].insts;
        dead[b].assign(is.size(), false);
        for (size_t k = 0; k < is.size(); ++k) {
            if (is[k].dst < 0) continue;
            def_block[is[k].dst] = static_cast<int64_t>(b);
            def_inst[is[k].dst] = static_cast<int64_t>(k);
        }
    }
    Ids work;
    for (size_t v = 0; v < uses.size(); ++v)
        if (uses[v] == 0 && def_inst[v] >= 0) work.push_back(static_cast<int64_t>(v));
    bool any = false;
    while (!work.empty()) {
        int64_t v = work.back();
        work.pop_back();
        int64_t b = def_block[v], k = def_inst[v];
        const Inst& i = f.blocks[b].insts[k];
        if (dead[b][k] || uses[v] != 0 || !is_pure_inst(i)) continue;
        dead[b][k] = true;
        any = true;
        for (int64_t u : i.operands())
            if (--uses[u] == 0 && def_inst[u] >= 0) work.push_back(u);
    }
    if (!any) return;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        auto& is = f.blocks[b].insts;
        std::vector<Inst> kept;
        kept.reserve(is.size());
        for (size_t k = 0; k < is.size(); ++k)
            if (!dead[b][k]) kept.push_back(std::move(is[k]));
        is = std::move(kept);
    }
}

// The order matters. Dropping unreachable blocks first takes away edges that would keep a
// parameter alive; peeling negations lets branches on x and `not x` pair up in
// thread_known_branches. The second drop_unreachable collects blocks the threading bypassed, and
// remove_dead comes last, when conditions and constants have lost their readers. It is a single
// round, not a fixpoint.
void simplify_all(Func& f) {
    fold_const_branches(f);
    drop_unreachable(f);
    remove_trivial_params(f);
    branch_on_inner(f);
    thread_known_branches(f);
    thread_bools(f);
    drop_unreachable(f);
    remove_dead(f);
}

}  // namespace zyl::mir

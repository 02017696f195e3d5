// The cell of a `mut` argument held in a register: the callee stores into
// it at every assignment, a store a step in a loop. The caller made the cell
// for this call alone and reads it only once the call has returned, so the
// callee keeps the value as a value of its own, passed along every edge, and
// stores it once before each return. A trap never returns to the caller: a
// `defer` there holds what it captured, not the cell.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "mir/opt/passes.hpp"

namespace zyl::mir {

bool scalar_word(const Ty& t) {
    return t.tag == TyTag::Int || t.tag == TyTag::Float || t.tag == TyTag::Bool || t.tag == TyTag::Char ||
           t.tag == TyTag::F32 || t.is_sized();
}

namespace {

bool hc_cell(const Ty& t) {
    return t.tag == TyTag::Ptr && t.t().tag == TyTag::Tuple && t.t().ts.size() == 1 && scalar_word(t.t().ts[0]);
}

// Every use of p is a one-word load or store at +0 of its content's type,
// and some store lies in a loop.
bool hc_only_through(const Func& f, int64_t p, const std::vector<LoopInfo>& loops) {
    std::string want = f.vals.at(p).t().ts[0].name();
    bool looped = false;
    for (size_t b = 0; b < f.blocks.size(); ++b) {
        const Block& blk = f.blocks[b];
        for (const Inst& i : blk.insts) {
            Ids ops = i.operands();
            for (size_t k = 0; k < ops.size(); ++k) {
                if (ops[k] != p) continue;
                bool load = i.opcode == Opcode::Load && i.n == 1 && i.dst >= 0 && f.vals.at(i.dst).name() == want;
                bool store = i.opcode == Opcode::Store && i.n == 2 && k == 0 && i.arg(1) != p &&
                             f.vals.at(i.arg(1)).name() == want;
                if (i.imm != 0 || (!load && !store)) return false;
                if (store)
                    for (const LoopInfo& lp : loops) looped = looped || lp.member[b];
            }
        }
        for (int64_t u : blk.term.uses())
            if (u == p) return false;
        for (int64_t q : blk.params)
            if (q == p && b != 0) return false;
    }
    return looped;
}

// The added parameters that mirror another parameter of their block (the
// variable the cell follows) become that one. Optimistic: each starts with
// every parameter of its type as a partner, and loses those that some edge
// feeds differently, counting an edge from a block whose added parameter
// has that edge's value as partner, until nothing changes; a parameter left
// with one partner is replaced by it.
bool hc_twins(Func& f, const Ids& added) {
    size_t nb = f.blocks.size();
    std::vector<std::vector<int64_t>> part(nb);  // partner indexes
    Ids ix(nb, -1);
    for (size_t b = 1; b < nb; ++b) {
        if (added[b] < 0) continue;
        ix[b] = param_index(f.blocks[b], added[b]);
        if (ix[b] < 0) continue;
        for (size_t q = 0; q < f.blocks[b].params.size(); ++q)
            if (int64_t(q) != ix[b] && f.vals.at(f.blocks[b].params[q]).name() == f.vals.at(added[b]).name())
                part[b].push_back(int64_t(q));
    }
    std::vector<int64_t> home(f.vals.size(), -1);
    for (size_t b = 1; b < nb; ++b)
        if (ix[b] >= 0) home[added[b]] = int64_t(b);
    auto holds = [&](int64_t b, int64_t q) {
        for (size_t from = 0; from < nb; ++from) {
            const Term& t = f.blocks[from].term;
            for (size_t e = 0; e < t.targets.size(); ++e) {
                if (t.targets[e] != b) continue;
                int64_t ax = t.args[e].at(ix[b]), aq = t.args[e].at(q);
                if (ax == aq) continue;
                int64_t c = ax >= 0 && size_t(ax) < home.size() ? home[ax] : -1;
                bool mirrored = false;
                if (c >= 0)
                    for (int64_t pq : part[c]) mirrored = mirrored || f.blocks[c].params[pq] == aq;
                if (!mirrored) return false;
            }
        }
        return true;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t b = 1; b < nb; ++b) {
            auto& ps = part[b];
            size_t before = ps.size();
            ps.erase(std::remove_if(ps.begin(), ps.end(), [&](int64_t q) { return !holds(int64_t(b), q); }), ps.end());
            // More than one partner: none is sure.
            if (ps.size() > 1) ps.clear();
            changed = changed || ps.size() != before;
        }
    }
    std::map<int64_t, int64_t> to;
    for (size_t b = 1; b < nb; ++b)
        if (part[b].size() == 1) to[added[b]] = f.blocks[b].params[part[b][0]];
    if (to.empty()) return false;
    for (size_t from = 0; from < nb; ++from) {
        Term& t = f.blocks[from].term;
        for (size_t e = 0; e < t.targets.size(); ++e) {
            int64_t b = t.targets[e];
            if (part[b].size() == 1) t.args[e].erase(t.args[e].begin() + ix[b]);
        }
    }
    for (size_t b = 1; b < nb; ++b)
        if (part[b].size() == 1) f.blocks[b].params.erase(f.blocks[b].params.begin() + ix[b]);
    rename(f, to);
    return true;
}

void hc_hold(Func& f, int64_t p) {
    const Ty et = f.vals.at(p).t().ts[0];
    size_t nb = f.blocks.size();
    int64_t init = new_val(f, et);
    Ids at(nb, -1);
    at[0] = init;
    for (size_t b = 1; b < nb; ++b) {
        at[b] = new_val(f, et);
        f.blocks[b].params.push_back(at[b]);
    }
    Ids repl(f.vals.size());
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = int64_t(v);
    for (size_t b = 0; b < nb; ++b) {
        Block& blk = f.blocks[b];
        int64_t cur = at[b];
        std::vector<Inst> insts;
        if (b == 0) insts.push_back(packed(init, Opcode::Load, {p}, 0, 0.0, "", -1));
        for (const Inst& i : blk.insts) {
            if (i.opcode == Opcode::Load && i.n == 1 && i.arg(0) == p) {
                repl[i.dst] = cur;
                continue;
            }
            if (i.opcode == Opcode::Store && i.n == 2 && i.arg(0) == p) {
                cur = resolve(repl, i.arg(1));
                continue;
            }
            insts.push_back(i);
        }
        for (size_t t = 0; t < blk.term.targets.size(); ++t) blk.term.args.at(t).push_back(cur);
        if (blk.term.kind == TermKind::Return) insts.push_back(packed(-1, Opcode::Store, {p, cur}, 0, 0.0, "", -1));
        blk.insts = std::move(insts);
    }
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = resolve(repl, int64_t(v));
    rename(f, repl);
    // Each round settles the parameters fed by ones the last round settled.
    for (size_t round = 0; round < nb; ++round) {
        bool twins = hc_twins(f, at);
        size_t before = 0, after = 0;
        for (const Block& blk : f.blocks) before += blk.params.size();
        remove_trivial_params(f);
        for (const Block& blk : f.blocks) after += blk.params.size();
        if (!twins && after == before) break;
    }
}

}  // namespace

bool held_cells_in(Func& f) {
    if (f.blocks.empty()) return false;
    for (const Block& blk : f.blocks)
        for (int64_t t : blk.term.targets)
            if (t == 0) return false;
    std::vector<LoopInfo> loops = find_loops(f);
    if (loops.empty()) return false;
    bool any = false;
    for (int64_t p : Ids(f.blocks[0].params)) {
        if (!hc_cell(f.vals.at(p)) || !hc_only_through(f, p, loops)) continue;
        hc_hold(f, p);
        loops = find_loops(f);
        any = true;
    }
    return any;
}

void held_cells_step(Func& f, Pipe& p) {
    if (held_cells_in(f)) p.at.changed = true;
}

}  // namespace zyl::mir

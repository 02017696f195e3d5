// Loops versioned on facts about the values they start from: a state the
// loop carries in a parameter of its header (a generator's seed read from a
// `mut` parameter, say) whose steps keep it inside the range its own steps
// produce, and tests whose operands the loop never changes. Guards before
// the loop test each fact once; when all hold a copy runs in which the
// tests are jumps and the range pass, knowing the state's range, drops the
// overflow checks it no longer needs. Any failing guard enters the loop as
// it was, so every trap keeps its text and its place. A loop is versioned
// at most once, and only a small one.
#include <algorithm>
#include <map>
#include <set>

#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/bounds/ranges.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t LOOP_MAX = 120;    // instructions of a loop worth a copy
constexpr int64_t FOLDS_MAX = 48;    // the same when the copy drops no check
constexpr int64_t GROWTH_MAX = 240;  // instructions copied per function
constexpr int64_t VERSIONS_MAX = 4;
constexpr size_t TESTS_MAX = 6;

// One guard test: `v op w` with w a constant (phi facts), or the truth of
// the comparison `cmp` as the loop computes it, or of the value v itself.
struct Test {
    int64_t v = -1;
    Opcode op = Opcode::Ge;
    int64_t konst = 0;
    std::optional<Inst> cmp;
};

struct Plan {
    std::vector<Test> tests;
    std::set<int64_t> folded;  // loop blocks whose branch the copy takes as true
};

int64_t loop_size(const Func& f, const LoopInfo& lp) {
    int64_t n = 0;
    for (int64_t b : lp.blocks) n += int64_t(f.blocks[b].insts.size()) + 1;
    return n;
}

bool defined_outside(const std::vector<Def>& defs, const LoopInfo& lp, int64_t v) {
    return v >= 0 && size_t(v) < defs.size() && defs[v].block >= 0 && !lp.member.at(defs[v].block);
}

bool checked_arith(const Inst& i) {
    switch (i.opcode) {
        case Opcode::Add:
        case Opcode::Sub:
        case Opcode::Mul:
        case Opcode::Neg:
        case Opcode::Div:
        case Opcode::Rem: return i.site >= 0;
        default: return false;
    }
}

int64_t checked_in(const Func& f, const Ids& blocks) {
    int64_t n = 0;
    for (int64_t b : blocks)
        for (const Inst& i : f.blocks[b].insts) n += checked_arith(i) ? 1 : 0;
    return n;
}

// The header edge of the preheader: its arguments are the loop's start.
const Ids& entry_args(const Func& f, const LoopInfo& lp) { return f.blocks[lp.pre].term.args.at(0); }

// Tests that the loop's own branches make on values it never changes.
void branch_tests(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, Plan& p) {
    for (int64_t b : lp.blocks) {
        const Term& t = f.blocks[b].term;
        if (t.kind != TermKind::Branch || t.cond < 0 || t.targets.size() != 2 || p.tests.size() >= TESTS_MAX) continue;
        if (t.targets[0] == t.targets[1]) continue;
        if (defined_outside(defs, lp, t.cond)) {
            p.tests.push_back(Test{t.cond, Opcode::Ne, 0, std::nullopt});
            p.folded.insert(b);
            continue;
        }
        auto d = inst_of(f, defs, t.cond);
        if (!d || d->n != 2 || int_rel(d->opcode) == Rel::None || d->site >= 0) continue;
        auto fixed = [&](int64_t v) { return defined_outside(defs, lp, v) || const_of(f, defs, v).has_value(); };
        if (!fixed(d->a) || !fixed(d->b)) continue;
        p.tests.push_back(Test{-1, d->opcode, 0, d});
        p.folded.insert(b);
    }
}

// The range the latches pass for header parameter j with the start's known
// ends, when it is bounded and the start is not known to lie in it.
std::optional<VRange> state_range(const Func& f, const LoopInfo& lp, const std::vector<VRange>& r, size_t j) {
    const Block& h = f.blocks[lp.header];
    int64_t prm = h.params[j];
    if (f.vals[prm].tag != TyTag::Int) return std::nullopt;
    std::optional<VRange> join;
    for (int64_t l : lp.latches) {
        const Term& t = f.blocks[l].term;
        for (size_t e = 0; e < t.targets.size(); ++e) {
            if (t.targets[e] != lp.header || t.args[e].size() <= j) continue;
            int64_t v = t.args[e][j];
            if (v == prm) return std::nullopt;
            VRange x = r.at(v);
            join = join ? VRange{std::min(join->lo, x.lo), std::max(join->hi, x.hi)} : x;
        }
    }
    if (!join || join->lo == VR_MIN || join->hi == VR_MAX) return std::nullopt;
    const Ids& in = entry_args(f, lp);
    if (in.size() <= j) return std::nullopt;
    // The start's known ends belong to the range: a guard tests only the
    // ends the ranges do not know.
    VRange s = r.at(in[j]);
    if (s.lo != VR_MIN) join->lo = std::min(join->lo, s.lo);
    if (s.hi != VR_MAX) join->hi = std::max(join->hi, s.hi);
    if (s.lo >= join->lo && s.hi <= join->hi) return std::nullopt;
    return join;
}

void state_tests(const Func& f, const LoopInfo& lp, const std::vector<VRange>& r, bool nonneg, Plan& p) {
    const Ids& in = entry_args(f, lp);
    for (size_t j = 0; j < f.blocks[lp.header].params.size(); ++j) {
        auto R = state_range(f, lp, r, j);
        if (!R) continue;
        // A state never negative divides and indexes more cheaply.
        VRange s = r.at(in[j]);
        if (nonneg && R->lo < 0 && R->hi >= 0 && s.hi >= 0) R->lo = 0;
        if (s.lo < R->lo && p.tests.size() < TESTS_MAX) p.tests.push_back(Test{in[j], Opcode::Ge, R->lo, std::nullopt});
        if (s.hi > R->hi && p.tests.size() < TESTS_MAX) p.tests.push_back(Test{in[j], Opcode::Le, R->hi, std::nullopt});
    }
}

struct Copied {
    Func f;
    Ids copy;  // the copy's blocks
    int64_t header = -1;
};

// The guards and the copy; none when the loop's exits are shared with code
// outside it, or a value of the loop is used where no exit dominates.
std::optional<Copied> version(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, const Plan& p) {
    int64_t n = int64_t(f.blocks.size());
    auto exits = loop_exits(f, defs, lp, dominators(f));
    if (!exits) return std::nullopt;
    const Ids& outs = exits->outs;
    const Ids& out_of = exits->out_of;
    const std::vector<Ids>& live = exits->live;

    Copied c;
    c.f = f;
    Func& g = c.f;
    auto fresh = [&](const Ty& t, const std::string& name) {
        int64_t v = int64_t(g.vals.size());
        g.vals.push_back(t);
        g.names.push_back(name);
        return v;
    };
    // The guard blocks come first, then the two loops' preheaders (the
    // back end keeps constants there), then the copy.
    int64_t nguards = int64_t(p.tests.size());
    int64_t pre_orig = n + nguards, pre_copy = pre_orig + 1;
    int64_t base = pre_copy + 1;
    std::map<int64_t, int64_t> cb;
    for (size_t k = 0; k < lp.blocks.size(); ++k) cb[lp.blocks[k]] = base + int64_t(k);
    std::map<int64_t, int64_t> vm;
    for (int64_t b : lp.blocks) {
        for (int64_t q : f.blocks[b].params) vm[q] = fresh(f.vals[q], f.names[q]);
        for (const Inst& i : f.blocks[b].insts)
            if (i.dst >= 0) vm[i.dst] = fresh(f.vals[i.dst], f.names[i.dst]);
    }
    // Values used after the loop come through parameters of its exits.
    std::vector<std::map<int64_t, int64_t>> qmaps(outs.size());
    std::vector<Ids> extra_orig(outs.size()), extra_copy(outs.size());
    for (size_t j = 0; j < outs.size(); ++j)
        for (int64_t u : live[j]) {
            int64_t q = fresh(f.vals[u], f.names[u]);
            g.blocks[outs[j]].params.push_back(q);
            qmaps[j][u] = q;
            extra_orig[j].push_back(u);
            extra_copy[j].push_back(vm.at(u));
        }
    for (int64_t b = 0; b < n; ++b) {
        if (lp.member[b] || out_of[b] < 0 || qmaps[out_of[b]].empty()) continue;
        const auto& m = qmaps[out_of[b]];
        for (Inst& i : g.blocks[b].insts) i = i.with_args(ids_through(m, i.operands()));
        g.blocks[b].term = term_through(g.blocks[b].term, m);
    }
    auto out_place = [&](int64_t t) {
        auto it = std::find(outs.begin(), outs.end(), t);
        return it == outs.end() ? -1 : int64_t(it - outs.begin());
    };
    for (int64_t b : lp.blocks) {
        Term& t = g.blocks[b].term;
        for (size_t e = 0; e < t.targets.size(); ++e) {
            int64_t j = out_place(t.targets[e]);
            if (j >= 0) t.args[e].insert(t.args[e].end(), extra_orig[j].begin(), extra_orig[j].end());
        }
    }
    // The guards, one branch each, so that the range pass learns from each.
    Ids start = entry_args(f, lp);
    g.blocks[lp.pre].term = jump_to(n, {});
    for (int64_t k = 0; k < nguards; ++k) {
        const Test& t = p.tests[size_t(k)];
        std::vector<Inst> insts;
        int64_t cond = t.v;
        if (t.cmp) {
            // A constant operand the loop makes is made again here.
            Inst ci = *t.cmp;
            for (int64_t a = 0; a < 2; ++a) {
                int64_t v = ci.arg(a);
                if (defined_outside(defs, lp, v)) continue;
                int64_t kv = fresh(f.vals[v], "");
                insts.push_back(packed(kv, Opcode::Const, {}, *const_of(f, defs, v), 0.0, "", -1));
                ci = ci.with_arg(a, kv);
            }
            cond = fresh(Ty::Bool(), "");
            ci.dst = cond;
            insts.push_back(ci);
        } else if (t.op != Opcode::Ne) {
            int64_t k_v = fresh(Ty::Int(), "");
            cond = fresh(Ty::Bool(), "");
            insts.push_back(packed(k_v, Opcode::Const, {}, t.konst, 0.0, "", -1));
            insts.push_back(packed(cond, t.op, {t.v, k_v}, 0, 0.0, "", -1));
        }
        Term term = branch_on(cond, k + 1 < nguards ? n + k + 1 : pre_copy, pre_orig);
        g.blocks.emplace_back(Ids{}, std::move(insts), std::move(term));
    }
    g.blocks.emplace_back(Ids{}, std::vector<Inst>{}, jump_to(lp.header, start));
    g.blocks.emplace_back(Ids{}, std::vector<Inst>{}, jump_to(cb.at(lp.header), start));
    for (int64_t b : lp.blocks) {
        const Block& ob = f.blocks[b];
        Block nb;
        for (int64_t q : ob.params) nb.params.push_back(vm.at(q));
        for (const Inst& i : ob.insts) {
            Inst ci = i.with_args(ids_through(vm, i.operands()));
            if (i.dst >= 0) ci.dst = vm.at(i.dst);
            nb.insts.push_back(ci);
        }
        nb.term = term_through(ob.term, vm);
        for (size_t e = 0; e < nb.term.targets.size(); ++e) {
            int64_t t = nb.term.targets[e];
            if (lp.member[t]) {
                nb.term.targets[e] = cb.at(t);
            } else {
                int64_t j = out_place(t);
                nb.term.args[e].insert(nb.term.args[e].end(), extra_copy[j].begin(), extra_copy[j].end());
            }
        }
        if (p.folded.count(b)) nb.term = jump_to(nb.term.targets[0], nb.term.args[0]);
        g.blocks.push_back(std::move(nb));
        c.copy.push_back(int64_t(g.blocks.size()) - 1);
    }
    c.header = cb.at(lp.header);
    return c;
}

// What the copy saves: checks the ranges drop in it and not in the loop
// as it was, and the tests it takes as known.
// Tests alone are worth a copy of a small loop only: in a large one they
// are seldom what its time goes to.
int64_t gain_of(Copied& c, const LoopInfo& lp, const Plan& p, int64_t size, const OptSwitches& sw) {
    apply_ranges(c.f, dominators(c.f), sw);
    int64_t saved = checked_in(c.f, lp.blocks) - checked_in(c.f, c.copy);
    if (saved <= 0 && size > FOLDS_MAX) return 0;
    return saved + int64_t(p.folded.size());
}

}  // namespace

void version_on_entry(Func& f, const OptSwitches& sw) {
    if (f.blocks.empty()) return;
    bool chars = sw.on("vrchar");
    std::set<int64_t> done;
    int64_t growth = 0;
    for (int64_t round = 0; round < VERSIONS_MAX; ++round) {
        std::vector<LoopInfo> loops = find_loops(f);
        if (loops.empty()) return;
        // Smaller loops first: an inner loop's copy is cheaper than its nest's.
        std::stable_sort(loops.begin(), loops.end(),
                         [](const LoopInfo& a, const LoopInfo& b) { return a.blocks.size() < b.blocks.size(); });
        std::vector<Def> defs = defs_of(f);
        std::optional<std::vector<VRange>> ranges;
        bool changed = false;
        for (const LoopInfo& lp : loops) {
            if (done.count(lp.header) || lp.pre < 0) continue;
            int64_t size = loop_size(f, lp);
            if (size > LOOP_MAX || growth + size > GROWTH_MAX) continue;
            if (f.blocks[lp.pre].term.targets.size() != 1) continue;
            Plan fixed;
            branch_tests(f, defs, lp, fixed);
            bool checks = checked_in(f, lp.blocks) > 0;
            if (!checks && fixed.tests.empty()) continue;
            if (checks && !ranges) {
                ranges = value_ranges(f, dominators(f), chars);
                if (ranges->empty()) checks = false;
            }
            std::optional<Copied> best;
            int64_t best_gain = 0;
            // The state never negative first; the wider range when that buys more.
            for (bool nonneg : {true, false}) {
                Plan p = fixed;
                if (checks) state_tests(f, lp, *ranges, nonneg, p);
                if (p.tests.empty()) break;
                auto c = version(f, defs, lp, p);
                if (!c) break;
                int64_t gain = gain_of(*c, lp, p, size, sw);
                if (gain > best_gain) {
                    best_gain = gain;
                    best = std::move(c);
                }
                if (!checks) break;
            }
            if (!best) {
                done.insert(lp.header);
                continue;
            }
            done.insert(lp.header);
            done.insert(best->header);
            growth += size;
            f = std::move(best->f);
            changed = true;
            break;
        }
        if (!changed) break;
    }
    if (growth == 0) return;
    // The copy's tests taken as jumps leave chains of blocks.
    simplify_fold(f, sw);
    merge_blocks_in(f);
}

}  // namespace zyl::mir

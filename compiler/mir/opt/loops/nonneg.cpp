// Values that are never negative: a division or remainder of one by a
// constant needs no sign correction. The marking proves it per value and
// writes "nn" (power-of-two divisor) or "nnm" (other constants) on the
// division; the rewrite later turns "nn" divisions into shifts and masks.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "host/stack.hpp"
#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/loops/nonneg.hpp"
#include "mir/opt/bounds/ranges.hpp"

namespace zyl::mir {

namespace {

// The rounds only ever unmark, so a table still changing after its last
// round proves nothing: its marks are then not written at all.
constexpr int64_t NN_ROUNDS = 32;

bool marked(const std::vector<bool>& nn, int64_t v) { return v >= 0 && v < int64_t(nn.size()) && nn[v]; }

}  // namespace

bool holds(const Inst& i, const std::vector<bool>& nn) {
    switch (i.opcode) {
        case Opcode::Const: return i.imm >= 0;
        case Opcode::Len:
        case Opcode::Cap: return true;
        case Opcode::Copy:
        case Opcode::Shr: return marked(nn, i.arg(0));
        case Opcode::Add:
        case Opcode::Mul: return (i.site >= 0 || i.name == "nw") && marked(nn, i.arg(0)) && marked(nn, i.arg(1));
        case Opcode::Div:
        case Opcode::Rem: return marked(nn, i.arg(0)) && marked(nn, i.arg(1));
        case Opcode::Band: return marked(nn, i.arg(0)) || marked(nn, i.arg(1));
        default: return false;
    }
}

std::optional<std::vector<bool>> nonneg_table(const Func& f, int64_t max_rounds) {
    size_t n = f.vals.size();
    std::vector<Def> defs = defs_of(f);
    std::vector<bool> nn(n, true);
    for (int64_t p : f.params)
        if (p >= 0 && size_t(p) < n) nn[p] = false;
    if (!f.blocks.empty())
        for (int64_t p : f.blocks[0].params) nn[p] = false;
    for (size_t j = 0; j < f.nonneg_params.size() && j < f.params.size(); ++j)
        if (f.nonneg_params[j]) nn[size_t(f.params[j])] = true;
    Ids counter(n, -1), step_of(n, -1);
    for (const LoopInfo& lp : find_loops(f)) {
        auto cl = counted_one_exit(f, defs, lp);
        if (!cl) continue;
        auto test = inst_of(f, defs, f.blocks[lp.header].term.cond);
        if (!test) continue;
        if (test->opcode == Opcode::Lt && test->arg(0) == cl->p) {
            counter[cl->p] = cl->lo;
            step_of[cl->p] = cl->step;
        }
    }
    bool changed = true;
    for (int64_t round = 0; round < max_rounds && changed; ++round) {
        changed = false;
        auto unmark = [&](int64_t v) {
            nn[v] = false;
            changed = true;
        };
        for (const Block& b : f.blocks) {
            for (const Inst& i : b.insts)
                if (i.dst >= 0 && nn[i.dst] && !holds(i, nn)) unmark(i.dst);
            for (size_t e = 0; e < b.term.targets.size(); ++e) {
                const Ids& params = f.blocks[b.term.targets[e]].params;
                const Ids& args = b.term.args[e];
                for (size_t j = 0; j < args.size() && j < params.size(); ++j) {
                    int64_t p = params[j];
                    if (counter[p] >= 0) continue;
                    if (nn[p] && !marked(nn, args[j])) unmark(p);
                }
            }
        }
        for (size_t p = 0; p < n; ++p) {
            if (counter[p] < 0 || !nn[p]) continue;
            bool kept = marked(nn, counter[p]) && (step_of[p] < 0 || marked(nn, step_of[p]));
            if (!kept) unmark(int64_t(p));
        }
    }
    if (changed) return std::nullopt;
    return nn;
}

Func mark_nonneg(const Func& f) {
    Func g = f;
    auto nn = nonneg_table(f, NN_ROUNDS);
    if (!nn) return g;
    std::vector<Def> defs = defs_of(f);
    for (Block& b : g.blocks)
        for (Inst& i : b.insts) {
            if ((i.opcode != Opcode::Div && i.opcode != Opcode::Rem) || !marked(*nn, i.arg(0))) continue;
            auto d = const_of(f, defs, i.arg(1));
            if (!d) continue;
            if (vr_pow2(*d)) i.name = "nn";
            else if (*d >= 3 && i.name.empty()) i.name = "nnm";
        }
    return g;
}

Func rewrite_nonneg(const Func& f) {
    Func g = f;
    std::vector<Def> defs = defs_of(f);
    for (Block& b : g.blocks) {
        std::vector<Inst> out;
        out.reserve(b.insts.size());
        for (const Inst& i : b.insts) {
            bool divides = i.opcode == Opcode::Div || i.opcode == Opcode::Rem;
            auto d = divides && i.name == "nn" ? const_of(f, defs, i.arg(1)) : std::nullopt;
            // Only a power of two: a shift or mask by any other divisor is a different number.
            if (!d || !vr_pow2(*d)) {
                out.push_back(i);
                continue;
            }
            int64_t s = 0;
            while ((int64_t{1} << s) < *d) ++s;
            int64_t k = new_val(g, Ty::Int());
            out.push_back(packed(k, Opcode::Const, {}, i.opcode == Opcode::Div ? s : *d - 1, 0.0, "", -1));
            out.push_back(packed(i.dst, i.opcode == Opcode::Div ? Opcode::Shr : Opcode::Band, {i.arg(0), k}, i.imm,
                                 i.fimm, "", -1));
        }
        b.insts = std::move(out);
    }
    return g;
}

namespace {

// Functions whose every caller is a direct call in the module: no function
// value names them, and they are not an entry the back end starts.
std::map<std::string, size_t> called_only(const Module& m) {
    std::set<std::string> taken;
    std::map<std::string, int64_t> calls;
    for (const Func& f : m.funcs)
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.opcode == Opcode::Call) {
                    ++calls[i.name];
                } else if (!i.name.empty()) {
                    taken.insert(i.name);
                }
            }
    std::map<std::string, size_t> out;
    for (size_t k = 0; k < m.funcs.size(); ++k) {
        const Func& f = m.funcs[k];
        const std::string& n = f.name;
        if (n == "main" || text::starts_with(n, "rt.") || n.find_first_of("#$") != std::string::npos) continue;
        if (taken.count(n) || !calls.count(n) || f.blocks.empty()) continue;
        out[n] = k;
    }
    return out;
}

}  // namespace

void mark_nonneg_params(Module& m, const OptSwitches& sw) {
    std::map<std::string, size_t> only = called_only(m);
    if (only.empty()) return;
    // From every int parameter marked, calls that may pass a negative value
    // unmark theirs, until no call does.
    for (auto& [n, k] : only) {
        Func& f = m.funcs[k];
        f.nonneg_params.assign(f.params.size(), false);
        for (size_t j = 0; j < f.params.size(); ++j)
            f.nonneg_params[j] = f.vals[size_t(f.params[j])].tag == TyTag::Int;
    }
    // Only the callers of those functions can unmark, and a caller whose own
    // marks stand as when it was last read finds nothing new: its table is
    // made again only once they changed. The first tables are made side by
    // side; one whose marks change before its turn is made again then.
    std::vector<size_t> callers;
    for (size_t k = 0; k < m.funcs.size(); ++k) {
        bool calls = false;
        for (const Block& b : m.funcs[k].blocks)
            for (const Inst& i : b.insts) calls = calls || (i.opcode == Opcode::Call && only.count(i.name));
        if (calls) callers.push_back(k);
    }
    std::vector<std::optional<std::vector<bool>>> tables(m.funcs.size());
    std::vector<bool> stale(m.funcs.size(), false);
    stack::run_each(callers.size(), sw.threads,
                    [&](size_t c) { tables[callers[c]] = nonneg_table(m.funcs[callers[c]], NN_ROUNDS); });
    bool changed = true;
    for (int64_t round = 0; round < NN_ROUNDS && changed; ++round) {
        changed = false;
        for (size_t k : callers) {
            if (round > 0 && !stale[k]) continue;
            if (stale[k]) tables[k] = nonneg_table(m.funcs[k], NN_ROUNDS);
            stale[k] = false;
            const Func& g = m.funcs[k];
            const auto& nn = tables[k];
            for (const Block& b : g.blocks)
                for (const Inst& i : b.insts) {
                    if (i.opcode != Opcode::Call) continue;
                    auto it = only.find(i.name);
                    if (it == only.end()) continue;
                    Func& f = m.funcs[it->second];
                    Ids args = i.operands();
                    for (size_t j = 0; j < f.nonneg_params.size(); ++j) {
                        if (!f.nonneg_params[j]) continue;
                        bool fine = j < args.size() && nn && marked(*nn, args[j]);
                        if (fine) continue;
                        f.nonneg_params[j] = false;
                        stale[it->second] = true;
                        changed = true;
                    }
                }
        }
    }
    // Still changing: nothing is proven.
    for (auto& [n, k] : only) {
        Func& f = m.funcs[k];
        bool any = false;
        for (bool x : f.nonneg_params) any = any || x;
        if (changed || !any) f.nonneg_params.clear();
    }
}

}  // namespace zyl::mir

namespace zyl::mir {

namespace {

using Cand = std::pair<size_t, size_t>;  // function, parameter

struct ElemUses {
    bool ok = true;
    std::vector<Cand> passes;  // calls that hand the list on
};

bool is_int_list(const Ty& t) { return t.tag == TyTag::List && t.ts.size() == 1 && t.e().tag == TyTag::Int; }

// How the list v is used in f: only its length and capacity read, its data
// read by indexed loads, pushes of values the table marks, its length
// lowered through its header (a pop: the header's first word less a
// constant), room made for pushes and calls of the functions of `only` that take it as a list of
// ints. Anything else, a terminator's use among them, may write or keep it.
ElemUses elem_uses(const Func& f, int64_t v, const std::vector<bool>& nn, const std::map<std::string, size_t>& only,
                   const Module& m) {
    ElemUses u;
    std::vector<const Inst*> def(f.vals.size(), nullptr);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.dst >= 0 && size_t(i.dst) < def.size()) def[size_t(i.dst)] = &i;
    auto is_const_nonneg = [&](int64_t x) { return x >= 0 && def[size_t(x)] && def[size_t(x)]->opcode == Opcode::Const && def[size_t(x)]->imm >= 0; };
    std::vector<int64_t> datas, heads;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts) {
            Ids ops = i.operands();
            if (std::find(ops.begin(), ops.end(), v) == ops.end()) continue;
            if ((i.opcode == Opcode::Len || i.opcode == Opcode::Cap) && ops.size() == 1) continue;
            if (i.opcode == Opcode::Data && ops.size() == 1) {
                datas.push_back(i.dst);
                continue;
            }
            if (i.opcode == Opcode::Prim && i.prim == Prim::ListAddr && ops.size() == 1) {
                heads.push_back(i.dst);
                continue;
            }
            if (i.opcode == Opcode::Call && i.name == "rt.list_push" && ops.size() == 2 && ops[0] == v && ops[1] != v &&
                marked(nn, ops[1]))
                continue;
            // Room made for later pushes keeps the elements as they are.
            if (i.opcode == Opcode::Call && i.name == "rt.list_reserve" && ops[0] == v &&
                std::count(ops.begin(), ops.end(), v) == 1)
                continue;
            if (i.opcode == Opcode::Call && only.count(i.name)) {
                size_t k = only.at(i.name);
                const Func& g = m.funcs[k];
                for (size_t p = 0; p < ops.size(); ++p) {
                    if (ops[p] != v) continue;
                    if (p >= g.params.size() || !is_int_list(g.vals[size_t(g.params[p])])) u.ok = false;
                    u.passes.push_back({k, p});
                }
                continue;
            }
            u.ok = false;
        }
    for (const Block& b : f.blocks) {
        Ids t = b.term.uses();
        for (int64_t x : t)
            if (x == v || std::find(datas.begin(), datas.end(), x) != datas.end() ||
                std::find(heads.begin(), heads.end(), x) != heads.end())
                u.ok = false;
        for (const Inst& i : b.insts) {
            Ids ops = i.operands();
            for (size_t p = 0; p < ops.size(); ++p) {
                int64_t x = ops[p];
                if (std::find(datas.begin(), datas.end(), x) != datas.end() &&
                    !(i.opcode == Opcode::Ldx && p == 0 && ops.size() >= 2 && ops[1] != x))
                    u.ok = false;
                if (std::find(heads.begin(), heads.end(), x) == heads.end()) continue;
                if (i.opcode == Opcode::Prim && i.prim == Prim::Load64 && p == 0) continue;
                bool lowered = false;
                if (i.opcode == Opcode::Prim && i.prim == Prim::Store64 && ops.size() == 2 && p == 0 && ops[1] >= 0) {
                    const Inst* s = def[size_t(ops[1])];
                    const Inst* l = s && s->opcode == Opcode::Sub && s->arg(0) >= 0 ? def[size_t(s->arg(0))] : nullptr;
                    lowered = l && is_const_nonneg(s->arg(1)) && l->opcode == Opcode::Prim && l->prim == Prim::Load64 &&
                              l->n == 1 && l->arg(0) == x;
                }
                if (!lowered) u.ok = false;
            }
        }
    }
    return u;
}

}  // namespace

void mark_nonneg_elems(Module& m, const OptSwitches& sw) {
    std::map<std::string, size_t> only = called_only(m);
    if (only.empty()) return;
    std::map<Cand, bool> mark;
    for (auto& [n, k] : only) {
        const Func& f = m.funcs[k];
        for (size_t j = 0; j < f.params.size(); ++j)
            if (is_int_list(f.vals[size_t(f.params[j])])) mark[{k, j}] = true;
    }
    if (mark.empty()) return;
    std::vector<std::optional<std::vector<bool>>> tables(m.funcs.size());
    auto table = [&](size_t k) -> const std::vector<bool>& {
        if (!tables[k]) tables[k] = nonneg_table(m.funcs[k], NN_ROUNDS).value_or(std::vector<bool>{});
        return *tables[k];
    };
    // What each candidate does with its list, and what every call passes it:
    // a candidate of the caller, or a list the caller made empty and uses as
    // a candidate may. Each holds while what it depends on holds.
    std::map<Cand, std::vector<Cand>> needs;
    for (auto& [c, on] : mark) {
        const Func& f = m.funcs[c.first];
        ElemUses u = elem_uses(f, f.params[c.second], table(c.first), only, m);
        if (!u.ok) on = false;
        needs[c] = u.passes;
    }
    for (size_t g = 0; g < m.funcs.size(); ++g) {
        const Func& f = m.funcs[g];
        std::vector<const Inst*> def(f.vals.size(), nullptr);
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.dst >= 0 && size_t(i.dst) < def.size()) def[size_t(i.dst)] = &i;
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                if (i.opcode != Opcode::Call || !only.count(i.name)) continue;
                size_t k = only.at(i.name);
                Ids ops = i.operands();
                for (size_t p = 0; p < ops.size(); ++p) {
                    auto it = mark.find({k, p});
                    if (it == mark.end() || ops[p] < 0) continue;
                    int64_t a = ops[p];
                    auto at = std::find(f.params.begin(), f.params.end(), a);
                    if (at != f.params.end()) {
                        Cand from{g, size_t(at - f.params.begin())};
                        if (mark.count(from)) needs[it->first].push_back(from);
                        else it->second = false;
                        continue;
                    }
                    const Inst* d = def[size_t(a)];
                    bool fresh = d && d->opcode == Opcode::Call && is_list_new(d->name);
                    ElemUses u = fresh ? elem_uses(f, a, table(g), only, m) : ElemUses{false, {}};
                    if (!u.ok) it->second = false;
                    for (const Cand& c : u.passes) needs[it->first].push_back(c);
                }
            }
    }
    bool changed = true;
    while (changed) {
        changed = false;
        for (auto& [c, on] : mark) {
            if (!on) continue;
            for (const Cand& d : needs[c])
                if (!mark.count(d) || !mark[d]) {
                    on = false;
                    changed = true;
                    break;
                }
        }
    }
    for (auto& [n, k] : only) {
        Func& f = m.funcs[k];
        bool any = false;
        for (size_t j = 0; j < f.params.size(); ++j) any = any || (mark.count({k, j}) && mark[{k, j}]);
        if (!any) continue;
        f.nonneg_elems.assign(f.params.size(), false);
        for (size_t j = 0; j < f.params.size(); ++j) f.nonneg_elems[j] = mark.count({k, j}) && mark[{k, j}];
        // The checks of the reads' differences and sums go now.
        apply_ranges(f, dominators(f), sw);
    }
}

}  // namespace zyl::mir

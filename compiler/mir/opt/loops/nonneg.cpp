// Values that are never negative: a division or remainder of one by a
// constant needs no sign correction. The marking proves it per value and
// writes "nn" (power-of-two divisor) or "nnm" (other constants) on the
// division; the rewrite later turns "nn" divisions into shifts and masks.
#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string>

#include "host/stack.hpp"
#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/loops/nonneg.hpp"
#include "mir/opt/passes.hpp"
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

// The value ranges again with a function's new marks; the tests they
// decide leave constant branches, dead trap blocks and blocks that only run
// on into the next.
void settle_ranges(Func& f, const OptSwitches& sw) {
    Func before = f;
    apply_ranges(f, dominators(f), sw);
    if (f == before) return;
    simplify_fold(f, sw);
    merge_blocks_in(f);
}

}  // namespace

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
        settle_ranges(f, sw);
    }
}

}  // namespace zyl::mir

// Lists of ints and small words whose every element lies in one range: the
// lists that reach a parameter, the lists those share a value with (copies,
// block parameters, calls that hand them on) and every store, push or fill
// into any of them are seen together. One use that could store something
// else or keep the list where unseen code reaches it (a call, a closure, a
// task, a return) drops the fact for all of them. The reads of the
// parameter's elements then carry the range, and the value ranges run
// again: a sum of eight cells known 0 or 1 needs no overflow check.
namespace zyl::mir {

namespace {

// Elements whose value the ranges follow: ints and the small words below u64.
bool ranged_list(const Ty& t) {
    if (t.tag != TyTag::List || t.ts.size() != 1) return false;
    const Ty& e = t.e();
    return e.tag == TyTag::Int || e.tag == TyTag::U8 || (e.is_sized() && e.int_kind != IntKind::U64);
}

struct ElemSets {
    std::vector<size_t> up;
    explicit ElemSets(size_t n) : up(n) { std::iota(up.begin(), up.end(), size_t{0}); }
    size_t find(size_t x) {
        while (up[x] != x) x = up[x] = up[up[x]];
        return x;
    }
    void join(size_t a, size_t b) { up[find(a)] = find(b); }
};

bool pushes_elem(const std::string& n) {
    return n == "rt.list_push" || n == "rt.list_pushb" || n == "rt.list_pushw" || n == "rt.list_pushd";
}

// A task whose every list only has its length and elements read: lists it
// gets through its environment keep what they hold while it runs.
bool reads_lists_only(const Func& t) {
    std::set<int64_t> datas;
    int64_t env = t.params.empty() ? -1 : t.params[0];
    for (const Block& b : t.blocks)
        for (const Inst& i : b.insts) {
            Ids ops = i.operands();
            // It writes only its own environment's words, and calls nothing
            // that could write through a word it loaded.
            if (i.opcode == Opcode::Stx || i.opcode == Opcode::Vstx || i.opcode == Opcode::Store ||
                i.opcode == Opcode::Set || i.opcode == Opcode::Icall)
                return false;
            if (i.opcode == Opcode::Call && !ops.empty()) return false;
            if (i.opcode == Opcode::Prim && prim_info(i.prim).effects != PrimFx::Pure &&
                prim_info(i.prim).effects != PrimFx::Reads && prim_info(i.prim).effects != PrimFx::Inert &&
                !(i.prim == Prim::Store64 && ops.size() == 2 && ops[0] == env))
                return false;
            for (size_t p = 0; p < ops.size(); ++p) {
                int64_t x = ops[p];
                if (x < 0) continue;
                if (datas.count(x)) {
                    if ((i.opcode == Opcode::Ldx || i.opcode == Opcode::Vldx) && p == 0) continue;
                    return false;
                }
                if (t.vals[size_t(x)].tag != TyTag::List) continue;
                if ((i.opcode == Opcode::Len || i.opcode == Opcode::Cap) && ops.size() == 1) continue;
                if (i.opcode == Opcode::Get && p == 0) continue;
                if (i.opcode == Opcode::Data && ops.size() == 1) {
                    datas.insert(i.dst);
                    continue;
                }
                return false;
            }
        }
    for (const Block& b : t.blocks)
        for (int64_t x : b.term.uses())
            if (x >= 0 && (datas.count(x) || t.vals[size_t(x)].tag == TyTag::List)) return false;
    return true;
}

struct ElemNode {
    bool ok = true;
    bool stores = false;
    bool param = false;  // a function's parameter is among the joined lists
    VRange r{0, 0};
};

void widen_elems(ElemNode& n, const VRange& r) {
    if (!n.stores) n.r = r;
    else n.r = {std::min(n.r.lo, r.lo), std::max(n.r.hi, r.hi)};
    n.stores = true;
}

// The lists of a module joined into sets that share their elements: each
// set's node says whether every use of its lists was seen and the range of
// what was stored.
struct ElemScan {
    std::map<std::string, size_t> only;
    std::vector<size_t> base;  // the first node of each function
    ElemSets uf{0};
    std::vector<ElemNode> root;
    bool any_param = false;

    const ElemNode& of(size_t k, int64_t v) { return root[uf.find(base[k] + size_t(v))]; }
};

ElemScan scan_elems(const Module& m) {
    ElemScan out;
    std::map<std::string, size_t>& only = out.only;
    only = called_only(m);
    std::map<std::string, size_t> by_name;
    for (size_t k = 0; k < m.funcs.size(); ++k) by_name[m.funcs[k].name] = k;
    // One node per list value of every function; the nodes a list's value
    // passes through are joined, across calls too.
    std::vector<size_t>& base = out.base;
    base.assign(m.funcs.size() + 1, 0);
    for (size_t k = 0; k < m.funcs.size(); ++k) base[k + 1] = base[k] + m.funcs[k].vals.size();
    out.uf = ElemSets(base.back());
    ElemSets& uf = out.uf;
    std::vector<ElemNode> node(base.back());
    std::map<size_t, bool> task_ok;
    bool& any_param = out.any_param;
    for (size_t k = 0; k < m.funcs.size(); ++k) {
        const Func& f = m.funcs[k];
        if (f.blocks.empty() || text::starts_with(f.name, "rt.")) continue;
        size_t nv = f.vals.size();
        auto listv = [&](int64_t v) { return v >= 0 && size_t(v) < nv && ranged_list(f.vals[size_t(v)]); };
        auto at = [&](int64_t v) { return base[k] + size_t(v); };
        auto fail = [&](int64_t v) { node[at(v)].ok = false; };
        std::vector<const Inst*> def(nv, nullptr);
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts)
                if (i.dst >= 0 && size_t(i.dst) < nv) def[size_t(i.dst)] = &i;
        std::vector<bool> is_param(nv, false);
        for (int64_t p : f.params) is_param[size_t(p)] = true;
        bool candidate_fn = only.count(f.name) > 0;
        // Where each list comes from: a fresh list, a candidate parameter, a
        // copy or a block's parameter of one; anything else is not seen.
        std::vector<bool> block_param(nv, false);
        for (size_t b = 1; b < f.blocks.size(); ++b)
            for (int64_t p : f.blocks[b].params) block_param[size_t(p)] = true;
        for (size_t v = 0; v < nv; ++v) {
            if (!listv(int64_t(v))) continue;
            if (is_param[v]) {
                node[at(int64_t(v))].param = true;
                if (!candidate_fn) fail(int64_t(v));
                any_param = any_param || candidate_fn;
                continue;
            }
            if (block_param[v]) continue;
            const Inst* d = def[v];
            if (!d) continue;  // no definition: never used
            if (d->opcode == Opcode::Call && (is_list_new(d->name) || is_list_new_for(d->name))) continue;
            if (d->opcode == Opcode::Copy && d->n == 1 && listv(d->a)) {
                uf.join(at(d->a), at(int64_t(v)));
                continue;
            }
            if (d->opcode == Opcode::Select && listv(d->b) && listv(d->c)) {
                uf.join(at(d->b), at(int64_t(v)));
                uf.join(at(d->c), at(int64_t(v)));
                continue;
            }
            fail(int64_t(v));
        }
        for (const Block& b : f.blocks) {
            const Term& t = b.term;
            for (size_t e = 0; e < t.targets.size(); ++e) {
                const Ids& ps = f.blocks[t.targets[e]].params;
                const Ids& as = t.args[e];
                for (size_t j = 0; j < as.size() && j < ps.size(); ++j)
                    if (listv(ps[j]) || listv(as[j])) {
                        if (listv(ps[j]) && listv(as[j])) uf.join(at(as[j]), at(ps[j]));
                        else if (listv(as[j])) fail(as[j]);
                        else fail(ps[j]);
                    }
            }
        }
        // Every use of a list, of its data and of its header.
        std::map<int64_t, int64_t> datas, heads;  // value -> its list
        std::vector<std::pair<int64_t, int64_t>> stored;  // list, value stored
        std::map<int64_t, bool> env_ok;
        std::vector<bool> zero_made(nv, false);
        for (size_t v = 0; v < nv; ++v)
            zero_made[v] = def[v] && def[v]->opcode == Opcode::Call && def[v]->name == "rt.list_new_for_zero";
        // A store of the element's own kind: a wider word would write
        // bytes of its own (the zero bytes of a 1 among them).
        auto same_elem = [&](int64_t l, int64_t x) {
            return x >= 0 && size_t(x) < nv && f.vals[size_t(x)] == f.vals[size_t(l)].e();
        };
        auto const_of = [&](int64_t x) -> std::optional<int64_t> {
            if (x < 0 || !def[size_t(x)] || def[size_t(x)]->opcode != Opcode::Const) return std::nullopt;
            return def[size_t(x)]->imm;
        };
        // An environment made here that only a task reading its lists gets:
        // its words are stored and read back here, and a parallel loop's
        // start and combine take it.
        // The function's reads, indexed on the first environment asked
        // about: a scan of the whole function for each made a function of
        // many parallel-loop candidates take time in the square of its size.
        bool indexed = false;
        std::map<int64_t, std::vector<int64_t>> offsets;                         // value -> the value plus a constant
        std::map<int64_t, std::vector<std::pair<const Inst*, size_t>>> readers;  // value -> (instruction, operand)
        std::set<int64_t> term_read;
        auto index_reads = [&]() {
            indexed = true;
            for (const Block& b : f.blocks) {
                for (int64_t x : b.term.uses()) term_read.insert(x);
                for (const Inst& i : b.insts) {
                    if (i.opcode == Opcode::Add && const_of(i.b)) offsets[i.a].push_back(i.dst);
                    Ids ops = i.operands();
                    for (size_t p = 0; p < ops.size(); ++p) readers[ops[p]].push_back({&i, p});
                }
            }
        };
        auto env_fine = [&](int64_t e) {
            auto it = env_ok.find(e);
            if (it != env_ok.end()) return it->second;
            if (!indexed) index_reads();
            bool ok = def[size_t(e)] && def[size_t(e)]->opcode == Opcode::Call && def[size_t(e)]->name == "rt.env_new";
            std::set<int64_t> addrs{e};
            if (auto o = offsets.find(e); o != offsets.end()) addrs.insert(o->second.begin(), o->second.end());
            for (int64_t a : addrs) ok = ok && !term_read.count(a);
            for (int64_t a : addrs) {
                auto r = readers.find(a);
                if (r == readers.end()) continue;
                for (const auto& [ip, p] : r->second) {
                    if (!ok) break;
                    const Inst& i = *ip;
                    Ids ops = i.operands();
                    if (i.opcode == Opcode::Add && addrs.count(i.dst)) continue;
                    if (i.opcode == Opcode::Prim && i.prim == Prim::Store64 && p == 0) continue;
                    if (i.opcode == Opcode::Prim && i.prim == Prim::Load64 && p == 0 &&
                        f.vals[size_t(i.dst)].tag != TyTag::List)
                        continue;
                    if (i.opcode == Opcode::Call && i.name == "rt.par_combine" && p == 1) continue;
                    if (i.opcode == Opcode::Call && i.name == "rt.par_start" && p == 1) {
                        auto task = const_of(ops[0]);
                        auto tf = task ? by_name.find("task." + std::to_string(*task)) : by_name.end();
                        if (tf != by_name.end()) {
                            auto [w, fresh] = task_ok.try_emplace(tf->second, false);
                            if (fresh) w->second = reads_lists_only(m.funcs[tf->second]);
                            if (w->second) continue;
                        }
                    }
                    ok = false;
                }
            }
            for (int64_t a : addrs) env_ok[a] = ok;
            return ok;
        };
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) {
                Ids ops = i.operands();
                for (size_t p = 0; p < ops.size(); ++p) {
                    int64_t v = ops[p];
                    if (!listv(v)) continue;
                    if ((i.opcode == Opcode::Len || i.opcode == Opcode::Cap) && ops.size() == 1) continue;
                    if (i.opcode == Opcode::Get && p == 0 && ops.size() == 2) continue;
                    if ((i.opcode == Opcode::Copy || (i.opcode == Opcode::Select && p > 0)) && listv(i.dst)) continue;
                    if (i.opcode == Opcode::Data && ops.size() == 1) {
                        datas[i.dst] = v;
                        continue;
                    }
                    if (i.opcode == Opcode::Prim && i.prim == Prim::ListAddr && ops.size() == 1) {
                        heads[i.dst] = v;
                        continue;
                    }
                    if (i.opcode == Opcode::Set && p == 0 && ops.size() == 3 && ops[2] != v && same_elem(v, ops[2])) {
                        stored.push_back({v, ops[2]});
                        continue;
                    }
                    if (i.opcode == Opcode::Call && pushes_elem(i.name) && p == 0 && ops.size() == 2 && ops[1] != v &&
                        same_elem(v, ops[1])) {
                        stored.push_back({v, ops[1]});
                        continue;
                    }
                    if (i.opcode == Opcode::Call && i.name == "rt.list_reserve" && p == 0 &&
                        std::count(ops.begin(), ops.end(), v) == 1)
                        continue;
                    // The free of a list the function keeps to itself, as it returns.
                    if (i.opcode == Opcode::Call && (i.name == "rt.list_local_free" || i.name == "rt.list_frame_free") &&
                        ops.size() == 1)
                        continue;
                    // The length set over room known zero: a dropped fill of zeros.
                    if (i.opcode == Opcode::Store && p == 0 && i.imm == 0 && ops.size() == 2 && zero_made[size_t(v)]) {
                        widen_elems(node[at(v)], {0, 0});
                        continue;
                    }
                    if (i.opcode == Opcode::Prim && i.prim == Prim::Store64 && p == 1 && ops.size() == 2 &&
                        env_fine(ops[0]))
                        continue;
                    if (i.opcode == Opcode::Call) {
                        auto o = only.find(i.name);
                        if (o != only.end()) {
                            const Func& g = m.funcs[o->second];
                            if (p < g.params.size() && ranged_list(g.vals[size_t(g.params[p])]) &&
                                g.vals[size_t(g.params[p])] == f.vals[size_t(v)]) {
                                uf.join(at(v), base[o->second] + size_t(g.params[p]));
                                continue;
                            }
                        }
                    }
                    fail(v);
                }
            }
        for (const Block& b : f.blocks) {
            for (int64_t x : b.term.uses()) {
                if (listv(x) && b.term.kind != TermKind::Jump && b.term.kind != TermKind::Branch) fail(x);
                if (datas.count(x)) fail(datas[x]);
                if (heads.count(x)) fail(heads[x]);
            }
            // A branch's condition is a bool; only its arguments may be lists, joined above.
            if (b.term.kind == TermKind::Branch && listv(b.term.cond)) fail(b.term.cond);
            for (const Inst& i : b.insts) {
                Ids ops = i.operands();
                for (size_t p = 0; p < ops.size(); ++p) {
                    int64_t x = ops[p];
                    if (auto d = datas.find(x); d != datas.end()) {
                        if ((i.opcode == Opcode::Ldx || i.opcode == Opcode::Vldx) && p == 0 &&
                            std::count(ops.begin(), ops.end(), x) == 1)
                            continue;
                        if (i.opcode == Opcode::Stx && p == 0 && ops.size() == 3 &&
                            std::count(ops.begin(), ops.end(), x) == 1 && same_elem(d->second, ops[2])) {
                            stored.push_back({d->second, ops[2]});
                            continue;
                        }
                        fail(d->second);
                    }
                    if (auto h = heads.find(x); h != heads.end()) {
                        if (i.opcode == Opcode::Prim && i.prim == Prim::Load64 && p == 0) continue;
                        // A pop: the length lowered by a constant.
                        bool lowered = false;
                        if (i.opcode == Opcode::Prim && i.prim == Prim::Store64 && ops.size() == 2 && p == 0 &&
                            ops[1] >= 0) {
                            const Inst* s = def[size_t(ops[1])];
                            const Inst* l = s && s->opcode == Opcode::Sub && s->a >= 0 ? def[size_t(s->a)] : nullptr;
                            auto c = s ? const_of(s->b) : std::nullopt;
                            lowered = l && c && *c >= 0 && l->opcode == Opcode::Prim && l->prim == Prim::Load64 &&
                                      l->n == 1 && l->a == x;
                        }
                        if (!lowered) fail(h->second);
                    }
                }
            }
        }
        if (stored.empty()) continue;
        std::vector<VRange> vr = value_ranges(f, dominators(f), false);
        for (auto [l, x] : stored) widen_elems(node[at(l)], x >= 0 && size_t(x) < vr.size() ? vr[size_t(x)] : vr_top());
    }
    // Each set of joined nodes: fine when every node is, its range the union.
    out.root.assign(base.back(), ElemNode{});
    for (size_t x = 0; x < base.back(); ++x) {
        ElemNode& r = out.root[uf.find(x)];
        r.ok = r.ok && node[x].ok;
        r.param = r.param || node[x].param;
        if (node[x].stores) widen_elems(r, node[x].r);
    }
    return out;
}

// Only a range narrower than the element's own says anything.
std::optional<VRange> narrower(const Ty& e, const ElemNode& r) {
    if (!r.ok || !r.stores) return std::nullopt;
    int64_t lo = VR_MIN, hi = VR_MAX;
    if (e.tag == TyTag::U8) lo = 0, hi = 255;
    else if (e.is_sized()) lo = int_kind_lo(e.int_kind), hi = int_kind_hi(e.int_kind);
    if (r.r.lo <= lo && r.r.hi >= hi) return std::nullopt;
    return r.r;
}

}  // namespace

std::vector<std::vector<std::pair<int64_t, VRange>>> local_elem_ranges(const Module& m) {
    std::vector<std::vector<std::pair<int64_t, VRange>>> out(m.funcs.size());
    ElemScan sc = scan_elems(m);
    for (size_t k = 0; k < m.funcs.size(); ++k) {
        const Func& f = m.funcs[k];
        if (f.blocks.empty() || text::starts_with(f.name, "rt.")) continue;
        for (size_t v = 0; v < f.vals.size(); ++v) {
            // Lists handed to a function are the parameter marks' (elemrange).
            if (!ranged_list(f.vals[v]) || sc.of(k, int64_t(v)).param) continue;
            if (auto r = narrower(f.vals[v].e(), sc.of(k, int64_t(v)))) out[k].push_back({int64_t(v), *r});
        }
    }
    return out;
}

void local_list_ranges(Module& m, const OptSwitches& sw) {
    auto lists = local_elem_ranges(m);
    for (size_t k = 0; k < m.funcs.size(); ++k) {
        if (lists[k].empty()) continue;
        Func& f = m.funcs[k];
        Func before = f;
        apply_ranges(f, dominators(f), sw, lists[k]);
        if (!(f == before)) simplify_fold(f, sw);
    }
}

void mark_elem_ranges(Module& m, const OptSwitches& sw) {
    ElemScan sc = scan_elems(m);
    if (!sc.any_param) return;
    for (auto& [n, k] : sc.only) {
        Func& f = m.funcs[k];
        bool any = false;
        std::vector<std::pair<int64_t, int64_t>> er(f.params.size(), {1, 0});
        for (size_t j = 0; j < f.params.size(); ++j) {
            const Ty& t = f.vals[size_t(f.params[j])];
            if (!ranged_list(t)) continue;
            auto r = narrower(t.e(), sc.of(k, f.params[j]));
            if (!r) continue;
            er[j] = {r->lo, r->hi};
            any = true;
        }
        if (!any) continue;
        f.elem_ranges = er;
        settle_ranges(f, sw);
    }
}

}  // namespace zyl::mir

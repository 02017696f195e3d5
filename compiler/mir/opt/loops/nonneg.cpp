// Values that are never negative: a division or remainder of one by a
// constant needs no sign correction. The marking proves it per value and
// writes "nn" (power-of-two divisor) or "nnm" (other constants) on the
// division; the rewrite later turns "nn" divisions into shifts and masks.
#include <map>
#include <set>
#include <string>

#include "host/stack.hpp"
#include "host/text.hpp"
#include "mir/ir/loops.hpp"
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

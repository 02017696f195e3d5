// The `constargs` row: a parameter every call gives the same constant.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/loops/nonneg.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

bool plain_word(const Ty& t) { return t.tag == TyTag::Int || t.tag == TyTag::Bool; }

// What the calls of one function agree on: per parameter, whether every
// call so far passed one constant, and which.
struct Agreed {
    std::vector<std::optional<int64_t>> vals;
    std::vector<bool> open;
};

// Per function of only, the constant each parameter gets from every call;
// a call of the function from itself may also hand the parameter on. One
// walk over the module's calls serves them all, each caller's definitions
// found once and only when a call of it needs them.
std::map<size_t, Agreed> agreed(const Module& m, const std::map<std::string, size_t>& only) {
    std::map<size_t, Agreed> out;
    for (const auto& [name, k] : only) {
        const Func& f = m.funcs[k];
        size_t n = f.params.size() - size_t(f.slot_params);
        Agreed& a = out[k];
        a.vals.resize(n);
        a.open.resize(n);
        for (size_t j = 0; j < n; ++j) a.open[j] = plain_word(f.vals[size_t(f.params[j])]);
    }
    for (size_t c = 0; c < m.funcs.size(); ++c) {
        const Func& g = m.funcs[c];
        std::optional<std::vector<Def>> defs;
        for (const Block& b : g.blocks)
            for (const Inst& i : b.insts) {
                if (i.opcode != Opcode::Call) continue;
                auto it = only.find(i.name);
                if (it == only.end()) continue;
                size_t k = it->second;
                const Func& f = m.funcs[k];
                Agreed& a = out[k];
                Ids args = i.operands();
                for (size_t j = 0; j < a.open.size(); ++j) {
                    if (!a.open[j]) continue;
                    if (j >= args.size()) {
                        a.open[j] = false;
                        continue;
                    }
                    if (c == k && args[j] == f.params[j]) continue;
                    std::optional<int64_t> v;
                    if (plain_word(g.vals[size_t(args[j])])) {
                        if (!defs) defs = defs_of(g);
                        v = const_of(g, *defs, args[j]);
                    }
                    if (!v || (a.vals[j] && *a.vals[j] != *v)) a.open[j] = false;
                    else a.vals[j] = v;
                }
            }
    }
    for (auto& [k, a] : out)
        for (size_t j = 0; j < a.open.size(); ++j)
            if (!a.open[j]) a.vals[j].reset();
    return out;
}

}  // namespace

// A function only called directly reads such a parameter as the constant
// itself, so its multiplies, ranges and bounds fold as a literal's would
// (a grid's width handed down from `main`).
void const_args(Module& m, const OptSwitches& sw) {
    std::map<std::string, size_t> only = called_only(m);
    if (only.empty()) return;
    for (auto& [k, a] : agreed(m, only)) {
        const auto& vals = a.vals;
        bool any = false;
        for (const auto& v : vals) any = any || v.has_value();
        if (!any) continue;
        Func& f = m.funcs[k];
        // A jump back into the entry gives its parameters new values.
        bool reentered = false;
        for (const Block& b : f.blocks)
            for (int64_t t : b.term.targets) reentered = reentered || t == 0;
        if (reentered) continue;
        std::map<int64_t, int64_t> to;
        std::vector<Inst> consts;
        for (size_t j = 0; j < vals.size(); ++j) {
            if (!vals[j]) continue;
            int64_t p = f.params[j];
            int64_t c = new_val(f, f.vals[size_t(p)]);
            consts.push_back(packed(c, Opcode::Const, {}, *vals[j], 0.0, "", -1));
            to[p] = c;
        }
        rename(f, to);
        auto& entry = f.blocks[0].insts;
        entry.insert(entry.begin(), consts.begin(), consts.end());
        simplify_fold(f, sw);
    }
}

}  // namespace zyl::mir

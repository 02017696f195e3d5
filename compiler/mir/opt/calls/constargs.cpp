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

// Per parameter of the function at k, the constant every call passes; a
// call of the function from itself may also hand the parameter on.
std::vector<std::optional<int64_t>> agreed(const Module& m, const std::vector<std::vector<Def>>& defs, size_t k) {
    const Func& f = m.funcs[k];
    size_t n = f.params.size() - size_t(f.slot_params);
    std::vector<std::optional<int64_t>> out(n);
    std::vector<bool> open(n, false);
    for (size_t j = 0; j < n; ++j) open[j] = plain_word(f.vals[size_t(f.params[j])]);
    for (size_t c = 0; c < m.funcs.size(); ++c) {
        const Func& g = m.funcs[c];
        for (const Block& b : g.blocks)
            for (const Inst& i : b.insts) {
                if (i.opcode != Opcode::Call || i.name != f.name) continue;
                Ids args = i.operands();
                for (size_t j = 0; j < n; ++j) {
                    if (!open[j]) continue;
                    if (j >= args.size()) {
                        open[j] = false;
                        continue;
                    }
                    if (c == k && args[j] == f.params[j]) continue;
                    auto v = plain_word(g.vals[size_t(args[j])]) ? const_of(g, defs[c], args[j]) : std::nullopt;
                    if (!v || (out[j] && *out[j] != *v)) open[j] = false;
                    else out[j] = v;
                }
            }
    }
    for (size_t j = 0; j < n; ++j)
        if (!open[j]) out[j].reset();
    return out;
}

}  // namespace

// A function only called directly reads such a parameter as the constant
// itself, so its multiplies, ranges and bounds fold as a literal's would
// (a grid's width handed down from `main`).
void const_args(Module& m, const OptSwitches& sw) {
    std::map<std::string, size_t> only = called_only(m);
    if (only.empty()) return;
    std::vector<std::vector<Def>> defs;
    defs.reserve(m.funcs.size());
    for (const Func& f : m.funcs) defs.push_back(defs_of(f));
    std::vector<std::pair<size_t, std::vector<std::optional<int64_t>>>> found;
    for (const auto& [name, k] : only) {
        auto vals = agreed(m, defs, k);
        bool any = false;
        for (const auto& v : vals) any = any || v.has_value();
        if (any) found.emplace_back(k, std::move(vals));
    }
    for (auto& [k, vals] : found) {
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

// The least or greatest of a list literal of ints (`[a, b + 1, c].min()`):
// the list was made, pushed its few values and handed to the runtime's
// search, which compares them one call at a time, only for the element it
// names to be read back. When nothing else reads the list, the values are
// compared where they are, the first of equal ones winning as the search
// picks it, and the list is never made.
#include <map>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

constexpr size_t MAX_VALUES = 8;

bool is_call(const Inst& i, const char* name) { return i.opcode == Opcode::Call && i.name == name; }

}  // namespace

void literal_extremes(Func& f) {
    std::vector<Def> defs = defs_of(f);
    Ids uses = use_counts(f);
    std::map<int64_t, int64_t> repl;
    bool any = false;
    for (Block& b : f.blocks) {
        for (size_t at = 0; at < b.insts.size(); ++at) {
            const Inst& made = b.insts[at];
            if (!is_call(made, "rt.list_new_leaf") || made.dst < 0) continue;
            const int64_t l = made.dst;
            Ids vals;
            size_t k = at + 1;
            while (k < b.insts.size() && is_call(b.insts[k], "rt.list_push") && b.insts[k].n == 2 &&
                   b.insts[k].a == l && vals.size() < MAX_VALUES) {
                vals.push_back(b.insts[k].b);
                ++k;
            }
            if (vals.empty() || k >= b.insts.size()) continue;
            const Inst ex = b.insts[k];
            if (!is_call(ex, "rt.list_extreme") || ex.n != 3 || ex.a != l || ex.dst < 0) continue;
            auto kind = const_of(f, defs, ex.b);
            auto want = const_of(f, defs, ex.c);
            // Signed words only (kind 0): a char or an int.
            if (!kind || *kind != 0 || !want || (*want != 0 && *want != 1)) continue;
            if (f.vals[size_t(l)].tag != TyTag::List || f.vals[size_t(l)].e().tag != TyTag::Int) continue;
            // Besides its pushes and the search, only reads of the element
            // the search named.
            std::vector<std::pair<size_t, size_t>> gets;
            int64_t other = uses[size_t(l)] - int64_t(vals.size()) - 1;
            for (size_t bb = 0; bb < f.blocks.size(); ++bb)
                for (size_t ii = 0; ii < f.blocks[bb].insts.size(); ++ii) {
                    const Inst& g = f.blocks[bb].insts[ii];
                    if (g.opcode == Opcode::Get && g.n == 2 && g.a == l && g.b == ex.dst && g.dst >= 0) {
                        gets.push_back({bb, ii});
                        --other;
                    }
                }
            if (other != 0) continue;
            std::vector<Inst> out(b.insts.begin(), b.insts.begin() + int64_t(at));
            int64_t best = vals[0], index = -1;
            auto konst = [&](int64_t x) {
                int64_t v = new_val(f, Ty::Int());
                Inst c = inst(v, Opcode::Const, {});
                c.imm = x;
                out.push_back(c);
                return v;
            };
            index = konst(0);
            for (size_t j = 1; j < vals.size(); ++j) {
                int64_t c = new_val(f, Ty::Bool());
                // The later one wins only when it is strictly before (min) or after (max).
                out.push_back(*want == 0 ? inst(c, Opcode::Lt, {vals[j], best}) : inst(c, Opcode::Lt, {best, vals[j]}));
                int64_t nb = new_val(f, Ty::Int());
                out.push_back(inst(nb, Opcode::Select, {c, vals[j], best}));
                int64_t ni = new_val(f, Ty::Int());
                out.push_back(inst(ni, Opcode::Select, {c, konst(int64_t(j)), index}));
                best = nb;
                index = ni;
            }
            repl[ex.dst] = index;
            for (auto [bb, ii] : gets) {
                Inst& g = f.blocks[bb].insts[ii];
                repl[g.dst] = best;
                g = inst(-1, Opcode::Invalid, {});
            }
            out.insert(out.end(), b.insts.begin() + int64_t(k) + 1, b.insts.end());
            b.insts = std::move(out);
            any = true;
            // The block's indexes moved: look again from its start.
            defs = defs_of(f);
            uses = use_counts(f);
            at = size_t(-1);
        }
    }
    if (!any) return;
    for (Block& b : f.blocks) {
        std::vector<Inst> keep;
        for (const Inst& i : b.insts)
            if (i.opcode != Opcode::Invalid) keep.push_back(i);
        b.insts = std::move(keep);
    }
    // A value read may itself be one replaced (a search of a search's result).
    for (auto& [from, to] : repl)
        while (repl.count(to)) to = repl.at(to);
    rename(f, repl);
    remove_dead(f);
}

}  // namespace zyl::mir

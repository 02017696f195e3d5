// Twin counters: two int parameters of one block that every edge feeds
// the same value, or each one stepped from itself by the same amount, hold
// equal values whenever the block runs. The index of a loop over a list and
// the position `enumerate` counts beside it are such twins; the second one
// goes, and with it its own overflow check, so the tests of the index speak
// for both.
#include "mir/ir/loops.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

bool twin_int(const Func& f, int64_t v) { return f.vals[size_t(v)].tag == TyTag::Int; }

// The amount v steps p by: the other operand of an "add" of p, or of a
// "sub" from p (then `minus`); -1 when v is no such step.
int64_t step_of(const Func& f, const std::vector<Def>& defs, int64_t v, int64_t p, bool& minus) {
    auto i = inst_of(f, defs, v);
    if (!i || i->n != 2) return -1;
    minus = i->opcode == Opcode::Sub;
    if (i->opcode == Opcode::Add) return i->a == p ? i->b : i->b == p ? i->a : -1;
    return minus && i->a == p ? i->b : -1;
}

// Whether x (passed for p) and y (passed for q) agree once p and q do:
// the same value, or the same step of each one's own parameter.
bool twin_args(const Func& f, const std::vector<Def>& defs, int64_t p, int64_t q, int64_t x, int64_t y) {
    if (x == y || (x == p && y == q)) return true;
    bool mx = false, my = false;
    int64_t sx = step_of(f, defs, x, p, mx), sy = step_of(f, defs, y, q, my);
    if (sx < 0 || sx != sy || mx != my) return false;
    // p + p steps by p itself, which is no common amount.
    return sx != p && sx != q;
}

}  // namespace

void merge_twin_counters(Func& f) {
    std::vector<Def> defs = defs_of(f);
    // The edges into each block: (source block, edge index).
    std::vector<std::vector<std::pair<size_t, size_t>>> into(f.blocks.size());
    for (size_t b = 0; b < f.blocks.size(); ++b)
        for (size_t e = 0; e < f.blocks[b].term.targets.size(); ++e)
            into[size_t(f.blocks[b].term.targets[e])].push_back({b, e});
    Ids repl(f.vals.size());
    for (size_t v = 0; v < repl.size(); ++v) repl[v] = int64_t(v);
    bool any = false;
    // The entry's parameters are the function's: they stay.
    for (size_t b = 1; b < f.blocks.size(); ++b) {
        Ids& ps = f.blocks[b].params;
        if (ps.size() < 2 || into[b].empty()) continue;
        for (size_t j = 1; j < ps.size(); ++j) {
            if (!twin_int(f, ps[j])) continue;
            for (size_t i = 0; i < j; ++i) {
                if (!twin_int(f, ps[i]) || !(f.vals[size_t(ps[i])] == f.vals[size_t(ps[j])])) continue;
                bool twins = true;
                for (auto [s, e] : into[b]) {
                    const Ids& args = f.blocks[s].term.args[e];
                    if (!twin_args(f, defs, ps[i], ps[j], args[i], args[j])) {
                        twins = false;
                        break;
                    }
                }
                if (!twins) continue;
                repl[size_t(ps[j])] = ps[i];
                for (auto [s, e] : into[b]) {
                    Ids& args = f.blocks[s].term.args[e];
                    args.erase(args.begin() + int64_t(j));
                }
                ps.erase(ps.begin() + int64_t(j));
                --j;
                any = true;
                break;
            }
        }
    }
    if (!any) return;
    Ids final(repl.size());
    for (size_t v = 0; v < repl.size(); ++v) final[v] = resolve(repl, int64_t(v));
    rename(f, final);
    remove_dead(f);
}

}  // namespace zyl::mir

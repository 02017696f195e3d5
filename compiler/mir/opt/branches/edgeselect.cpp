// Selects on a flag that every edge sets: past `xs.pop() else d` or
// `m.get(k) else d` the join block takes the optional's presence as a
// parameter that each edge feeds a constant, and selects the value or the
// default by it. The select becomes a parameter of its own, fed on each
// edge the value that edge's constant picks; the flag and the value, when
// nothing else reads them, then leave the block and its edges.
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

int64_t index_in(const Ids& xs, int64_t v) {
    for (size_t k = 0; k < xs.size(); ++k)
        if (xs[k] == v) return int64_t(k);
    return -1;
}

using Edges = std::vector<std::vector<std::pair<size_t, size_t>>>;

// The parameter at position k of block z, unread, goes with its edge values.
void drop_param(Func& f, const Edges& in, size_t z, size_t k) {
    auto& ps = f.blocks[z].params;
    ps.erase(ps.begin() + int64_t(k));
    for (auto [b, t] : in[z]) {
        auto& args = f.blocks[b].term.args[t];
        args.erase(args.begin() + int64_t(k));
    }
}

}  // namespace

void edge_selects(Func& f) {
    size_t nb = f.blocks.size();
    if (nb < 2) return;
    std::vector<int64_t> known(f.vals.size(), -1);
    Ids def_block(f.vals.size(), -1);
    for (size_t b = 0; b < nb; ++b)
        for (const Inst& i : f.blocks[b].insts) {
            if (i.dst < 0) continue;
            def_block[size_t(i.dst)] = int64_t(b);
            if (i.opcode == Opcode::Const && f.vals[size_t(i.dst)] == Ty::Bool()) known[size_t(i.dst)] = i.imm != 0;
        }
    Edges in(nb);
    for (size_t b = 0; b < nb; ++b)
        for (size_t t = 0; t < f.blocks[b].term.targets.size(); ++t)
            in[size_t(f.blocks[b].term.targets[t])].push_back({b, t});
    std::vector<size_t> touched;  // blocks whose selects went
    for (size_t z = 1; z < nb; ++z) {
        if (in[z].empty()) continue;
        for (size_t s = 0; s < f.blocks[z].insts.size(); ++s) {
            const Inst i = f.blocks[z].insts[s];
            if (i.opcode != Opcode::Select || i.imm != 0 || i.dst < 0) continue;
            int64_t pc = index_in(f.blocks[z].params, i.a);
            if (pc < 0) continue;
            Ids picks;
            for (auto [b, t] : in[z]) {
                const Ids& args = f.blocks[b].term.args[t];
                int64_t c = args[size_t(pc)];
                int64_t k = c >= 0 && size_t(c) < known.size() ? known[size_t(c)] : -1;
                if (k < 0) break;
                int64_t v = k == 1 ? i.b : i.c;
                if (int64_t pv = index_in(f.blocks[z].params, v); pv >= 0) v = args[size_t(pv)];
                // What the block makes itself is no value on its edges.
                else if (v < 0 || (size_t(v) < def_block.size() && def_block[size_t(v)] == int64_t(z))) break;
                picks.push_back(v);
            }
            if (picks.size() != in[z].size()) continue;
            int64_t p = new_val(f, f.vals[size_t(i.dst)]);
            f.blocks[z].params.push_back(p);
            for (size_t e = 0; e < in[z].size(); ++e) {
                auto [b, t] = in[z][e];
                f.blocks[b].term.args[t].push_back(picks[e]);
            }
            f.blocks[z].insts[s] = packed(i.dst, Opcode::Copy, {p}, 0, 0.0, "", -1);
            touched.push_back(z);
        }
    }
    if (touched.empty()) return;
    Ids uses = use_counts(f);
    // The flag and the value it picked, when nothing else reads them.
    for (size_t z : touched) {
        auto& ps = f.blocks[z].params;
        for (size_t k = ps.size(); k-- > 0;)
            if (uses[size_t(ps[k])] == 0) drop_param(f, in, z, k);
    }
}

}  // namespace zyl::mir

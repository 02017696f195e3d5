// Maps and sets a function makes and keeps to itself go back to the heap
// as they leave their scope: a recursive evaluator's map of arguments per
// call no longer waits for a collection that marks it and everything else
// live. A map qualifies when nothing that stands for it (escape.hpp's
// reach) can outlive the function and no block parameter outside the
// blocks its maker dominates takes one of those values: then every way out
// of those blocks (a return, an edge to a block the maker does not
// dominate, or back to the maker's own) leaves it dead, and it is freed
// there. A free on an edge of a branch goes in a block of its own.
#include "host/text.hpp"
#include "mir/ir/loops.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/later.hpp"
#include "mir/opt/memory/escape.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool map_maker(const Inst& i) {
    return i.opcode == Opcode::Call && i.dst >= 0 && (i.name == "rt.map_new" || i.name == "rt.map_new_for");
}

struct MapExit {
    int64_t block, edge, map;  // edge -1: before the block's return or jump
};

void free_maps_in(Func& f, const ParamEscapes& pe) {
    if (f.blocks.empty()) return;
    Ids makers;
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (map_maker(i)) makers.push_back(i.dst);
    if (makers.empty()) return;
    UseIndex uses(f);
    Doms doms = dominators(f);
    std::vector<Def> defs = defs_of(f);
    std::vector<MapExit> exits;
    for (int64_t m : makers) {
        int64_t d = defs[size_t(m)].block;
        if (d < 0 || doms.pre_of[size_t(d)] < 0) continue;
        Reach r = reach_of(f, uses, m, pe);
        if (r.escaped) continue;
        auto inside = [&](int64_t t) { return t != d && doms.has(t, d); };
        bool carried = false;
        for (size_t b = 0; b < f.blocks.size() && !carried; ++b) {
            const Term& t = f.blocks[b].term;
            for (size_t k = 0; k < t.targets.size() && k < t.args.size() && !carried; ++k)
                for (int64_t a : t.args[k])
                    if (a >= 0 && r.depth[size_t(a)] >= 0 && !inside(t.targets[k])) carried = true;
        }
        if (carried) continue;
        for (size_t b = 0; b < f.blocks.size(); ++b) {
            if (doms.pre_of[b] < 0 || !doms.has(int64_t(b), d)) continue;
            const Term& t = f.blocks[b].term;
            if (t.kind == TermKind::Return) {
                exits.push_back({int64_t(b), -1, m});
                continue;
            }
            Ids out;
            for (size_t k = 0; k < t.targets.size(); ++k)
                if (!inside(t.targets[k])) out.push_back(int64_t(k));
            if (out.empty()) continue;
            bool one_way = true;
            for (int64_t x : t.targets) one_way = one_way && x == t.targets[0];
            if (one_way) {
                exits.push_back({int64_t(b), -1, m});
                continue;
            }
            for (int64_t k : out) exits.push_back({int64_t(b), k, m});
        }
    }
    auto free_of = [](int64_t m) { return packed(-1, Opcode::Call, {m}, 0, 0.0, "rt.map_local_free", -1); };
    // One block per split edge, holding the frees of every map leaving by it.
    std::vector<std::vector<std::pair<int64_t, int64_t>>> split(f.blocks.size());  // per block: (edge, new block)
    for (const MapExit& e : exits) {
        if (e.edge < 0) {
            f.blocks[size_t(e.block)].insts.push_back(free_of(e.map));
            continue;
        }
        int64_t nb = -1;
        for (const auto& [edge, at] : split[size_t(e.block)])
            if (edge == e.edge) nb = at;
        if (nb < 0) {
            Term& t = f.blocks[size_t(e.block)].term;
            nb = int64_t(f.blocks.size());
            Ids args = size_t(e.edge) < t.args.size() ? t.args[size_t(e.edge)] : Ids{};
            Term to = jump_to(t.targets[size_t(e.edge)], args);
            t.targets[size_t(e.edge)] = nb;
            if (size_t(e.edge) < t.args.size()) t.args[size_t(e.edge)].clear();
            f.blocks.emplace_back(Ids{}, std::vector<Inst>{}, to);
            split[size_t(e.block)].push_back({e.edge, nb});
        }
        f.blocks[size_t(nb)].insts.push_back(free_of(e.map));
    }
}

}  // namespace

void free_local_maps(Module& m, const OptSwitches& sw) {
    if (sw.off("mapfree")) return;
    bool any = false;
    for (const Func& f : m.funcs)
        for (const Block& b : f.blocks)
            for (const Inst& i : b.insts) any = any || map_maker(i);
    if (!any) return;
    ParamEscapes pe = param_escapes(m);
    each_program_func(m, "rt.map_local_free", [&](Func& f) { free_maps_in(f, pe); });
}

}  // namespace zyl::mir

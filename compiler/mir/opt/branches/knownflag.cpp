// Known flags: past a branch on a bool, the blocks its target dominates read
// the bool as the constant the branch found. A loop that leaves once a flag
// is set then sets the flag to the test that sets it: `flag or test` inside
// the loop is the test itself.
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

namespace {

bool flag_of(const Func& f, int64_t v) { return v >= 0 && f.vals[size_t(v)] == Ty::Bool(); }

}  // namespace

void known_flags(Func& f) {
    size_t nb = f.blocks.size();
    if (nb < 2) return;
    Ids edges_in(nb, 0);
    for (const Block& b : f.blocks)
        for (int64_t t : b.term.targets) ++edges_in[size_t(t)];
    Doms dom = dominators(f);
    std::vector<Ids> consts(nb);  // per block: value, constant pairs made at its start
    bool any = false;
    // Where each flag is read: (block, instruction), or (block, -1) for the
    // block's edge arguments. A branch rewrites only the reads of its flag,
    // and a read it rewrote is no longer one.
    std::vector<std::vector<std::pair<int64_t, int64_t>>> reads(f.vals.size());
    for (size_t x = 0; x < nb; ++x) {
        const Block& blk = f.blocks[x];
        auto note = [&](int64_t v, int64_t at) {
            if (!flag_of(f, v)) return;
            auto& rs = reads[size_t(v)];
            if (rs.empty() || rs.back() != std::pair<int64_t, int64_t>{int64_t(x), at}) rs.push_back({int64_t(x), at});
        };
        for (size_t j = 0; j < blk.insts.size(); ++j)
            for (int64_t v : blk.insts[j].operands()) note(v, int64_t(j));
        for (const Ids& edge : blk.term.args)
            for (int64_t v : edge) note(v, -1);
    }
    // A block's known flags: the branch of each dominator that enters the
    // dominated road through a target with no other way in.
    for (size_t b = 0; b < nb; ++b) {
        const Term& t = f.blocks[b].term;
        if (t.kind != TermKind::Branch || t.targets.size() != 2 || t.targets[0] == t.targets[1]) continue;
        if (!flag_of(f, t.cond) || dom.pre_of[b] < 0) continue;
        for (size_t e = 0; e < 2; ++e) {
            int64_t z = t.targets[e];
            if (edges_in[size_t(z)] != 1 || z == 0) continue;
            int64_t k = -1;
            auto known = [&](int64_t v) {
                if (v != t.cond) return v;
                if (k < 0) {
                    k = new_val(f, Ty::Bool());
                    consts[size_t(z)].push_back(k);
                    consts[size_t(z)].push_back(e == 0 ? 1 : 0);
                }
                return k;
            };
            auto& rs = reads[size_t(t.cond)];
            std::vector<std::pair<int64_t, int64_t>> kept;
            for (const auto& [x, at] : rs) {
                if (dom.pre_of[size_t(x)] < 0 || !dom.has(x, z)) {
                    kept.push_back({x, at});
                    continue;
                }
                Block& blk = f.blocks[size_t(x)];
                if (at >= 0) {
                    Inst& i = blk.insts[size_t(at)];
                    Ids ops = i.operands();
                    for (int64_t& v : ops) v = known(v);
                    i = i.with_args(ops);
                } else {
                    for (Ids& edge : blk.term.args)
                        for (int64_t& v : edge) v = known(v);
                }
            }
            rs = std::move(kept);
            any = any || k >= 0;
        }
    }
    if (!any) return;
    for (size_t z = 0; z < nb; ++z) {
        if (consts[z].empty()) continue;
        std::vector<Inst> head;
        for (size_t j = 0; j + 1 < consts[z].size(); j += 2) head.push_back(konst(consts[z][j], consts[z][j + 1]));
        auto& is = f.blocks[z].insts;
        is.insert(is.begin(), head.begin(), head.end());
    }
    // c ? true : false is c; c ? false : true is its negation.
    std::vector<int64_t> cval(f.vals.size(), -1);
    for (const Block& b : f.blocks)
        for (const Inst& i : b.insts)
            if (i.opcode == Opcode::Const && i.dst >= 0 && flag_of(f, i.dst)) cval[size_t(i.dst)] = i.imm;
    for (Block& b : f.blocks)
        for (Inst& i : b.insts) {
            if (i.opcode != Opcode::Select || i.imm != 0 || i.dst < 0 || !flag_of(f, i.dst)) continue;
            if (i.b < 0 || i.c < 0) continue;
            int64_t x = cval[size_t(i.b)], y = cval[size_t(i.c)];
            if (x == 1 && y == 0) i = packed(i.dst, Opcode::Copy, {i.a}, 0, 0.0, "", -1);
            else if (x == 0 && y == 1) i = packed(i.dst, Opcode::Not, {i.a}, 0, 0.0, "", -1);
        }
}

}  // namespace zyl::mir

// A loop whose header compares with a constant made inside the loop gets
// that constant made in the preheader, so the loop counts as counted; a
// loop that leaves through an empty block leaves without it, so its exits
// can be rewired for the unchecked copy.
#include <algorithm>

#include "mir/opt/bounds/bce.hpp"

namespace zyl::mir {

std::optional<Func> bound_out(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp) {
    if (lp.pre < 0) return std::nullopt;
    const Term& t = f.blocks.at(lp.header).term;
    if (t.kind != TermKind::Branch || t.cond < 0 || defs.at(t.cond).block != lp.header) return std::nullopt;
    const Def& cd = defs.at(t.cond);
    auto ci = inst_of(f, defs, t.cond);
    if (!ci || (ci->opcode != Opcode::Lt && ci->opcode != Opcode::Gt)) return std::nullopt;
    for (int64_t v : {ci->a, ci->b}) {
        if (v < 0) continue;
        auto d = inst_of(f, defs, v);
        if (!d || d->opcode != Opcode::Const || !lp.member.at(defs.at(v).block)) continue;
        Func g = f;
        int64_t nv = new_val(g, f.vals.at(v));
        g.blocks.at(lp.pre).insts.push_back(packed(nv, Opcode::Const, {}, d->imm, 0.0, "", -1));
        Ids ops = ci->operands();
        for (int64_t& u : ops)
            if (u == v) u = nv;
        g.blocks.at(cd.block).insts.at(cd.at) = ci->with_args(ops);
        return g;
    }
    return std::nullopt;
}

std::optional<Func> thread_exits(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp) {
    // Only a loop with a checked access to a list other than the one whose
    // length the header tests has a copy worth making: the later passes
    // drop the checks of that one without a copy.
    int64_t bound_list = -1;
    const Block& hb = f.blocks.at(lp.header);
    if (hb.term.cond >= 0 && defs.at(hb.term.cond).block == lp.header) {
        auto ci = inst_of(f, defs, hb.term.cond);
        if (ci && ci->opcode == Opcode::Lt && ci->n == 2)
            if (auto l = inst_of(f, defs, ci->b); l && l->opcode == Opcode::Len) bound_list = l->a;
    }
    // And only one whose index steps with the loop (a header value, or one
    // plus or minus a constant): an index read from a list or computed
    // otherwise keeps its check in the copy too, which is then only longer.
    auto header_value = [&](int64_t v) { return param_index(hb, v) >= 0; };
    auto steps = [&](int64_t v) {
        if (v < 0) return false;
        if (header_value(v)) return true;
        auto d = inst_of(f, defs, v);
        if (!d || (d->opcode != Opcode::Add && d->opcode != Opcode::Sub) || d->n != 2) return false;
        return (header_value(d->a) && const_of(f, defs, d->b)) || (header_value(d->b) && const_of(f, defs, d->a));
    };
    bool checks = false;
    for (int64_t b : lp.blocks)
        for (const Inst& i : f.blocks.at(b).insts)
            checks = checks || ((i.opcode == Opcode::Get || i.opcode == Opcode::Set) && i.site >= 0 && i.a >= 0 &&
                                i.a != bound_list && f.vals.at(i.a).tag == TyTag::List && steps(i.b));
    if (!checks) return std::nullopt;
    size_t nb = f.blocks.size();
    std::vector<Ids> preds(nb);
    for (size_t b = 0; b < nb; ++b)
        for (int64_t t : f.blocks[b].term.targets) preds.at(t).push_back(int64_t(b));
    std::vector<bool> direct(nb, false);
    for (int64_t b : lp.blocks)
        for (int64_t t : f.blocks.at(b).term.targets)
            if (!lp.member.at(t)) direct[t] = true;
    // The empty block, its only way on and no values passed on the way.
    auto hop = [&](int64_t t) -> int64_t {
        const Block& e = f.blocks.at(t);
        if (!e.params.empty() || !e.insts.empty() || e.term.kind != TermKind::Jump || e.term.targets.size() != 1)
            return -1;
        if (!e.term.args.empty() && !e.term.args[0].empty()) return -1;
        int64_t u = e.term.targets[0];
        if (u == t || lp.member.at(u) || !direct[u] || !f.blocks.at(u).params.empty()) return -1;
        for (int64_t p : preds[t])
            if (!lp.member.at(p)) return -1;
        return u;
    };
    Func g = f;
    bool changed = false;
    for (int64_t b : lp.blocks) {
        Term& t = g.blocks.at(b).term;
        for (size_t k = 0; k < t.targets.size(); ++k) {
            int64_t x = t.targets[k];
            if (lp.member.at(x)) continue;
            if (k < t.args.size() && !t.args[k].empty()) continue;
            int64_t u = hop(x);
            if (u < 0 || std::find(t.targets.begin(), t.targets.end(), u) != t.targets.end()) continue;
            t.targets[k] = u;
            Block& e = g.blocks.at(x);
            e.term = Term{};
            changed = true;
        }
    }
    if (!changed) return std::nullopt;
    return g;
}

}  // namespace zyl::mir

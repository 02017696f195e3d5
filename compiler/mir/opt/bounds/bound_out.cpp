// A loop whose header compares with a constant made inside the loop gets
// that constant made in the preheader, so the loop counts as counted.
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

}  // namespace zyl::mir

// Arms that join as optionals after earlier arms gave plain values: the
// edges already in the join are moved to a block that wraps their value,
// so the join receives optionals from every arm.
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

bool is_pending_coll(const Ty& t) {
    return (t.tag == TyTag::List && t.e().is_unknown()) || (t.tag == TyTag::Map && !t.ts.empty() && t.ts[0].is_unknown());
}

Ty widen_arms(Lower& lw, int64_t join, const Val& a, const Ty& jt, const ast::Pos& pos) {
    if (a.ty.tag != TyTag::Opt) return jt;
    if (jt.is_unknown() || a.ty.t().is_unknown() || (jt.tag == TyTag::Opt && jt.t().is_unknown()) ||
        is_pending_coll(jt))
        return jt;
    if (same_ty(a.ty, jt) || !same_ty(a.ty.t(), jt)) return jt;
    if (lw.sealed[join] || lw.blocks[join].params.size() != 1) return jt;
    int64_t lift = lw.new_block();
    int64_t plain = lw.new_value(jt, "");
    lw.blocks[lift].params.push_back(plain);
    Ids from = lw.preds[join];
    for (int64_t b : from) {
        for (auto& t : lw.blocks[b].term.targets)
            if (t == join) t = lift;
        lw.preds[lift].push_back(b);
    }
    lw.preds[join].clear();
    lw.seal(lift);
    int64_t back = lw.cur;
    lw.cur = lift;
    lw.jump(join, {lw.convert(Val{plain, jt}, a.ty, pos)});
    lw.cur = back;
    return a.ty;
}

}  // namespace zyl::mir

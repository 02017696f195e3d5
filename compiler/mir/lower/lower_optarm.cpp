// Arms that join as optionals after earlier arms gave plain values: the
// edges already in the join are moved to a block that wraps their value,
// so the join receives optionals from every arm.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool is_pending_coll(const Ty& t) {
    return (t.tag == TyTag::List && t.e().is_unknown()) || (t.tag == TyTag::Map && !t.ts.empty() && t.ts[0].is_unknown());
}

Ty Lower::widen_arms(int64_t join, const Val& a, const Ty& jt, const ast::Pos& pos) {
    if (a.ty.tag != TyTag::Opt) return jt;
    if (jt.is_unknown() || a.ty.t().is_unknown() || (jt.tag == TyTag::Opt && jt.t().is_unknown()) ||
        is_pending_coll(jt))
        return jt;
    if (same_ty(a.ty, jt) || !same_ty(a.ty.t(), jt)) return jt;
    if (sealed[join] || blocks[join].params.size() != 1) return jt;
    int64_t lift = new_block();
    int64_t plain = new_value(jt, "");
    blocks[lift].params.push_back(plain);
    Ids from = preds[join];
    for (int64_t b : from) {
        for (auto& t : blocks[b].term.targets)
            if (t == join) t = lift;
        preds[lift].push_back(b);
    }
    preds[join].clear();
    seal(lift);
    int64_t back = cur;
    cur = lift;
    jump(join, {convert(Val{plain, jt}, a.ty, pos)});
    cur = back;
    return a.ty;
}

}  // namespace zyl::mir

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
    if (this->sealed[join] || this->blocks[join].params.size() != 1) return jt;
    int64_t lift = this->new_block();
    int64_t plain = this->new_value(jt, "");
    this->blocks[lift].params.push_back(plain);
    Ids from = this->preds[join];
    for (int64_t b : from) {
        for (auto& t : this->blocks[b].term.targets)
            if (t == join) t = lift;
        this->preds[lift].push_back(b);
    }
    this->preds[join].clear();
    this->seal(lift);
    int64_t back = this->cur;
    this->cur = lift;
    this->jump(join, {this->convert(Val{plain, jt}, a.ty, pos)});
    this->cur = back;
    return a.ty;
}

}  // namespace zyl::mir

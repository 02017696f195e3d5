// Arms that join as optionals after earlier arms gave plain values: the
// edges already in the join are moved to a block that wraps their value,
// so the join receives optionals from every arm.
#include <functional>

#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/tuples.hpp"

namespace zyl::mir {

bool is_pending_coll(const Ty& t) {
    return (t.tag == TyTag::List && t.e().is_unknown()) || (t.tag == TyTag::Map && !t.ts.empty() && t.ts[0].is_unknown());
}

namespace {

// The edges already in the join move to a new block that converts their
// value of type `from` with `lift` and passes it on to the join.
void reroute_arms(Lower& lw, int64_t join, const Ty& from, const std::function<int64_t(const Val&)>& lift) {
    int64_t via = lw.new_block();
    int64_t plain = lw.new_value(from, "");
    lw.blocks[via].params.push_back(plain);
    Ids preds = lw.preds[join];
    for (int64_t b : preds) {
        for (auto& t : lw.blocks[b].term.targets)
            if (t == join) t = via;
        lw.preds[via].push_back(b);
    }
    lw.preds[join].clear();
    lw.seal(via);
    int64_t back = lw.cur;
    lw.cur = via;
    lw.jump(join, {lift(Val{plain, from})});
    lw.cur = back;
}

// Unknown, or a tuple with a part still open: `(1, none)` so far.
bool has_open(const Ty& t) {
    if (t.is_unknown() || (t.tag == TyTag::Opt && t.t().is_unknown())) return true;
    if (t.tag != TyTag::Tuple) return false;
    for (const Ty& x : t.ts)
        if (has_open(x)) return true;
    return false;
}

}  // namespace

Ty widen_arms(Lower& lw, int64_t join, const Val& a, const Ty& jt, const ast::Pos& pos) {
    if (a.ty.tag != TyTag::Opt) return jt;
    if (jt.is_unknown() || a.ty.t().is_unknown() || (jt.tag == TyTag::Opt && jt.t().is_unknown()) ||
        is_pending_coll(jt))
        return jt;
    if (same_ty(a.ty, jt) || !same_ty(a.ty.t(), jt)) return jt;
    if (lw.sealed[join] || lw.blocks[join].params.size() != 1) return jt;
    reroute_arms(lw, join, jt, [&](const Val& v) { return lw.convert(v, a.ty, pos); });
    return a.ty;
}

Ty settle_arms(Lower& lw, int64_t join, const Val& a, const Ty& jt, const ast::Pos& pos) {
    if (a.ty.tag != TyTag::Tuple || jt.tag != TyTag::Tuple) return widen_arms(lw, join, a, jt, pos);
    auto s = settled_elems(jt, a.ty);
    if (!s || s->name() == jt.name()) return jt;
    if (lw.sealed[join] || lw.blocks[join].params.size() != 1) return jt;
    if (!lw.preds[join].empty())
        reroute_arms(lw, join, jt, [&](const Val& v) { return settle_tuple(lw, v, *s, pos); });
    return *s;
}

bool tuple_none_end(const std::vector<ast::Stmt>& body) {
    if (body.empty()) return false;
    auto e = final_expr(body.back());
    return e && tuple_with_none(*e);
}

std::optional<Ty> arm_tail(bool gives, const Ty& t, bool tupled) {
    if (!gives || t.is_unknown() || (t.tag == TyTag::Tuple && (tupled || has_open(t)))) return std::nullopt;
    return t;
}

}  // namespace zyl::mir

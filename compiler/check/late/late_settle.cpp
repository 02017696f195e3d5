// Pending locals settled by what they are compared with or filled from:
// `x == none`, `x == 5`, `m[k] = m.get_or(k, 0) + 1`, and the sure fix for
// a `{}` already reported unsettled.
#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "check/expr/expr_walk.hpp"
#include "check/late/late_settle.hpp"
#include "check/late/lateext.hpp"
#include "check/late/lateknow.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

bool is_none(const ast::Expr& e) { return e.kind() == ast::Expr::Kind::NoneLit; }

Ty map_of(const Ty& k, const Ty& v) {
    Ty m = Ty::of(K::MapOf);
    m.args = {k, v};
    return m;
}

}  // namespace

// True for `x == none` or `x != none`, either way round, when x is a pending `none` local. It only
// asks: x is neither settled nor reported here, since `none` says nothing about the type inside.
// `none == none` gives false, as neither side is a name.
bool pending_none_compare(Checker& c, ast::BinOp op, const ast::Expr& lhs, const ast::Expr& rhs) {
    if (op != ast::BinOp::Eq && op != ast::BinOp::Ne) return false;
    const ast::Expr::Name* n = nullptr;
    if (is_none(rhs)) n = std::get_if<ast::Expr::Name>(&lhs.v);
    else if (is_none(lhs)) n = std::get_if<ast::Expr::Name>(&rhs.v);
    if (!n) return false;
    auto k = pending_of(c, n->name);
    return k && c.pending[*k].opt;
}

// Only a bare name still pending from `none` is settled. In `x == 5` x becomes the optional of the
// type of `5`; a type that is already optional is taken as it stands, so optionals don't nest.
void settle_from(Checker& c, const ast::Expr& side, const ast::Expr& other) {
    auto* n = std::get_if<ast::Expr::Name>(&side.v);
    if (!n) return;
    auto k = pending_of(c, n->name);
    if (!k || !c.pending[*k].opt) return;
    OrderedSet names;
    ast::expr_names(other, names);
    // An operand that mentions x can't tell its type, and typing it would read x while it is still
    // pending.
    if (names.has(n->name)) return;
    Ty t = quiet_type(c, other);
    if (t.is(K::Unknown) || t.is(K::Unit) || t.is(K::Never)) return;
    // Typing `other` may have removed entries from `c.pending`, so the old index can't be reused.
    k = pending_of(c, n->name);
    if (!k) return;
    settle(c, *k, t.is(K::Opt) ? t : Ty::wrap(K::Opt, t));
}

void settle_by_operand(Checker& c, const ast::Expr& lhs, const ast::Expr& rhs) {
    settle_from(c, lhs, rhs);
    settle_from(c, rhs, lhs);
}

std::optional<Ty> self_read_guess(Checker& c, const ast::Expr& e, const std::string& n) {
    std::optional<Ty> out;
    ast::self_read_parts(e, n, [&](const ast::Expr& part) {
        Ty t = quiet_type(c, part);
        if (is_settled_value(t)) out = t;
        return out.has_value();
    });
    return out;
}

// The value reads the very map it fills, so the map gets a provisional type with an unknown value
// type while the value is typed. If that isn't enough, a part of the value supplies a guess: with
// `int`, the map becomes `Map[K, int]`, the value is typed again, and the guess stands only if it
// accepts the result.
void settle_self_read(Checker& c, const std::string& n, const Ty& kt, const ast::Expr& index, const ast::Expr& value) {
    auto k = pending_of(c, n);
    if (!k) return;
    Pending p = c.pending[*k];
    // The entry goes first, so a read of the map inside the value doesn't find it pending and
    // report it. The copy `p` allows it to be put back.
    c.pending.erase(c.pending.begin() + int64_t(*k));
    Local& l = c.locals[size_t(p.index)];
    l.ty = map_of(kt, unknown_ty());
    Ty vt = quiet_type(c, value);
    if (!is_settled_value(vt)) {
        if (auto g = self_read_guess(c, value, n)) {
            c.locals[size_t(p.index)].ty = map_of(kt, *g);
            Ty again = quiet_type(c, value);
            vt = is_settled_value(again) && c.accepts(*g, again) ? *g : unknown_ty();
        }
    }
    if (is_settled_value(vt)) {
        if (!kt.is(K::Unknown)) require_key(c, kt, expr_pos(index));
        c.locals[size_t(p.index)].ty = map_of(kt, vt);
        return;
    }
    // Nothing was learnt: the local is unknown and pending again, so a later use can settle it or
    // `end_scope` can report it.
    c.locals[size_t(p.index)].ty = unknown_ty();
    c.pending.push_back(p);
}

// Serves a local already reported, whose type stays unknown: `m[k] = v` only adds a fix to that
// earlier report. Both types are found quietly, so no new errors come from here.
void settle_open_brace(Checker& c, const std::string& n, const ast::Expr& index, const ast::Expr& value) {
    auto l = c.local(n);
    if (!l || !l->decl || !l->ty.is(K::Unknown)) return;
    Ty kt = quiet_type(c, index), vt = quiet_type(c, value);
    if (kt.is(K::Unknown) || !is_settled_value(vt) || !hashable(c, kt)) return;
    fix_open(c, n, false, "Map[" + src_ty(c, kt) + ", " + src_ty(c, vt) + "]()");
}

}  // namespace zyl::check

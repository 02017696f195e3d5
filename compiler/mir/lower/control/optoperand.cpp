// A local that so far holds only `none` is an optional of an open type;
// the other operand of an operator settles it before it is read.
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

bool open_opt_name(Lower& lw, const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Name) return false;
    auto key = lw.lookup(std::get<ast::Expr::Name>(e.v).name);
    if (!key) return false;
    Ty t = lw.var_ty.get_or(*key, Ty::Unknown());
    return t.tag == TyTag::Opt && t.t().is_unknown();
}

void settle_open_opt(Lower& lw, const ast::Expr& e, const Ty& t) {
    if (!open_opt_name(lw, e)) return;
    Ty j = t.tag == TyTag::Opt ? t : can_be_optional(t) ? Ty::Opt(t) : t;
    if (j.tag == TyTag::Opt && j.t().is_unknown()) return;
    lw.retype(e, j);
}

OptVal open_left_binary(Lower& lw, ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos,
                               const std::optional<Ty>& want) {
    auto b = lw.lower_value(r, opr <= ast::BinOp::Rem ? want : std::nullopt);
    if (!b) return std::nullopt;
    settle_open_opt(lw, l, b->ty);
    auto a = lw.lower_value(l, std::nullopt);
    if (!a) return std::nullopt;
    return lw.binary(opr, *a, *b, pos);
}

}  // namespace zyl::mir

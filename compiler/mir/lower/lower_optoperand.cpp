// A local that so far holds only `none` is an optional of an open type;
// the other operand of an operator settles it before it is read.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool Lower::open_opt_name(const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Name) return false;
    auto key = this->lookup(std::get<ast::Expr::Name>(e.v).name);
    if (!key) return false;
    Ty t = this->var_ty.get_or(*key, Ty::Unknown());
    return t.tag == TyTag::Opt && t.t().is_unknown();
}

void Lower::settle_open_opt(const ast::Expr& e, const Ty& t) {
    if (!this->open_opt_name(e)) return;
    Ty j = t.tag == TyTag::Opt ? t : can_be_optional(t) ? Ty::Opt(t) : t;
    if (j.tag == TyTag::Opt && j.t().is_unknown()) return;
    this->retype(e, j);
}

OptVal Lower::open_left_binary(ast::BinOp opr, const ast::Expr& l, const ast::Expr& r, const ast::Pos& pos,
                               const std::optional<Ty>& want) {
    auto b = this->lower_value(r, opr <= ast::BinOp::Rem ? want : std::nullopt);
    if (!b) return std::nullopt;
    this->settle_open_opt(l, b->ty);
    auto a = this->lower_value(l, std::nullopt);
    if (!a) return std::nullopt;
    return this->binary(opr, *a, *b, pos);
}

}  // namespace zyl::mir

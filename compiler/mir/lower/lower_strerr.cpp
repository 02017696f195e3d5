// Functions that fail with a plain text: in a `T ! str` function a returned
// `str` raises that text as the error; any other value returns normally.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

namespace {

bool written_str(const ast::TypeRef& t) {
    const auto* n = std::get_if<ast::shape::Named>(&t.shape.v);
    return n && n->name == "str";
}

}  // namespace

bool Lower::str_error_fn() const {
    const ast::FnDecl* f = fn_decl.find(fn_name);
    if (!f || !f->ret) return false;
    const auto* fb = std::get_if<ast::shape::Fallible>(&f->ret->shape.v);
    return fb && fb->ok && fb->errors && fb->errors->size() == 1 && written_str((*fb->errors)[0]);
}

// A call of a failing function or an error value passes through the
// general error return instead.
bool Lower::is_error_value(const ast::Expr& e) const {
    if (e.kind() != ast::Expr::Kind::Call) return false;
    const auto& c = std::get<ast::Expr::Call>(e.v);
    if (c.callee->kind() != ast::Expr::Kind::Name) return false;
    const std::string& n = std::get<ast::Expr::Name>(c.callee->v).name;
    const Sig* s = sigs.find(prefix + n);
    return (s && s->fails) || error_types.has(n) || error_types.has(prefix + n);
}

bool Lower::str_error_return(const ast::Expr& value, const ast::Pos& pos) {
    if (!str_error_fn() || is_error_value(value)) return false;
    auto v = lower_value(value, ret);
    if (!v) return true;
    if (v->ty.tag == TyTag::Str) {
        std::string at = trap_frame(pos);
        at.pop_back();
        call("rt.err_set", {v->id, str_value(at)}, Ty::Unit());
        call("rt.err_value", {v->id}, Ty::Unit());
        int64_t zero = ret.is_unit()                                 ? -1
                       : tag_in(ret, {TyTag::Float, TyTag::F32}) ? fkonst(0.0)
                                                                     : konst(0, ret);
        finish(return_of(zero));
        return true;
    }
    int64_t rv = convert(*v, ret, pos);
    rv = return_copy(value, Val{rv, v->ty});
    check_ensures(rv, pos);
    finish(return_of(rv));
    return true;
}

}  // namespace zyl::mir

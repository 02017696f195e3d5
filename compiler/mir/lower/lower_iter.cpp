// `for x in s` over a value whose type has a `next` method: the loop takes
// `next()` until it gives none. A generator's `Seq[T]` is one such type.
#include "mir/lower/control.hpp"
#include "mir/lower/generics.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/oscalls.hpp"
#include "mir/lower/types.hpp"

namespace zyl::mir {

bool lower_iter_for(Lower& lw, const std::string& var, const ast::Expr& iter, const Val& s,
                    const std::vector<ast::Stmt>& body, bool mutable_, const ast::Pos& pos) {
    if (mutable_ || !tag_in(s.ty, {TyTag::Struct, TyTag::Enum})) return false;
    if (!lw.sigs.has(s.ty.n + ".next") && !instance_method(lw, s.ty, "next")) return false;
    std::string it = "#it" + std::to_string(++lw.nvars);
    lw.declare(it, s.ty, lw.copy_if_place(iter, s));
    ast::Expr next{ast::Expr::Method{ast::Expr{ast::Expr::Name{it, pos}}, "next", pos, {}}};
    ast::Stmt leave{ast::Stmt::Break{pos, std::nullopt}};
    ast::Else otherwise{ast::Else::Leave{leave}};
    std::vector<ast::Stmt> steps;
    steps.push_back(ast::Stmt{ast::Stmt::Let{var, pos, false, next, otherwise}});
    for (const auto& st : body) steps.push_back(st);
    lower_while(lw, ast::Expr{ast::Expr::Bool{true, pos}}, steps, pos);
    lw.pop_scope();
    return true;
}

}  // namespace zyl::mir

// `d[i]` on the prelude's Deque is its method `at`.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool Lower::is_deque(const Ty& t) { return this->is_prelude_instance(t, "Deque"); }

OptVal Lower::deque_index(const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos) {
    auto t = this->place_ty(recv);
    if (!t || !this->is_deque(*t)) return std::nullopt;
    std::vector<ast::Arg> args{ast::Arg{std::nullopt, false, false, index, std::nullopt}};
    return this->lower_value(ast::Expr{ast::Expr::Method{recv, "at", pos, args}}, std::nullopt);
}

}  // namespace zyl::mir

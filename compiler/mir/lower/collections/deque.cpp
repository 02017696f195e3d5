// `d[i]` on the prelude's Deque is its method `at`.
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"

namespace zyl::mir {

bool is_deque(Lower& lw, const Ty& t) { return is_prelude_instance(lw, t, "Deque"); }

// An empty result stands both for a receiver that isn't known to be a Deque and for an `at` call
// that failed to lower, so it alone doesn't tell them apart.
OptVal deque_index(Lower& lw, const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos) {
    auto t = place_ty(lw, recv);
    if (!t || !is_deque(lw, *t)) return std::nullopt;
    std::vector<ast::Arg> args{ast::Arg{std::nullopt, false, false, index, std::nullopt}};
    return lw.lower_value(ast::Expr{ast::Expr::Method{recv, "at", pos, args}}, std::nullopt);
}

}  // namespace zyl::mir

#pragma once
// The `?` operator: what remains of a value after `?`, and whether the
// function around it can take the absence or the error passed on.
#include "check/checker.hpp"

namespace zyl::check {

Ty try_expr(Checker& c, const ast::Expr::Try& t);
bool fails_with_fail(const Checker& c, const Ty& ret);
bool fails_with_text(const Checker& c, const Ty& ret);

}  // namespace zyl::check

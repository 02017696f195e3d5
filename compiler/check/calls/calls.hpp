#pragma once
// Members, patterns, `?`, `else`, function literals and the whole-program
// analyses, as far as the checker models them so far: each
// types its parts, answers what the declarations say, and marks a gap where
// the model ends.
#include "check/checker.hpp"

namespace zyl::check {

Ty or_else(Checker& c, const ast::Expr::OrElse& o, const std::optional<Ty>& want);
Ty closure(Checker& ck, const ast::Expr::Closure& c, const std::optional<Ty>& want);

}  // namespace zyl::check

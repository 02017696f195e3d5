#pragma once
// List, set and map comprehensions: the clauses' scope, `par for`, and the
// element and value parts typed against what the context expects.
#include "check/checker.hpp"

namespace zyl::check {

// Comprehensions.
Ty comprehension(Checker& ck, const ast::Expr::Comp& c, const std::optional<Ty>& want);
Ty comp_part(Checker& c, const ast::Expr& e, std::optional<Ty> hint);

}  // namespace zyl::check

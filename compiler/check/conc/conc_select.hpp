#pragma once
// The `select` statement: the channel of each arm, at most one `after` and
// one `closed` arm, and the arm bodies with their received values.
#include "check/checker.hpp"

namespace zyl::check {

// `select`.
Ty select_channel(Checker& c, const ast::Expr& ch, const std::string& what);
Ty select_stmt(Checker& c, const std::vector<ast::SelectArm>& arms, ast::Pos at);

}  // namespace zyl::check

#pragma once
// Pending locals settled by what they are compared with or filled from:
// `x == none`, `x == 5`, `m[k] = m.get_or(k, 0) + 1`, and the sure fix for
// a `{}` already reported unsettled.
#include "check/checker.hpp"

namespace zyl::check {

// Pending locals settled by comparisons and self-reading fills.
bool pending_none_compare(Checker& c, ast::BinOp op, const ast::Expr& lhs, const ast::Expr& rhs);
void settle_from(Checker& c, const ast::Expr& side, const ast::Expr& other);
void settle_by_operand(Checker& c, const ast::Expr& lhs, const ast::Expr& rhs);
std::optional<Ty> self_read_guess(Checker& c, const ast::Expr& e, const std::string& n);
void settle_self_read(Checker& c, const std::string& n, const Ty& kt, const ast::Expr& index, const ast::Expr& value);
void settle_open_brace(Checker& c, const std::string& n, const ast::Expr& index, const ast::Expr& value);

}  // namespace zyl::check

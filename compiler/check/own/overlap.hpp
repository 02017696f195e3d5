#pragma once
// Whether two expressions denote the same storage, with two biases: a call
// must not pass one place twice as `mut` (reported only when certain), and a
// `for mut` body must not touch the list it changes (reported when possible).
#include "check/checker.hpp"

namespace zyl::check {

// `mut` arguments of one call that denote the same storage.
void overlapping_mut_args(Checker& c, const Sig& s, const std::vector<ast::Arg>& args, const std::vector<size_t>& slots,
                          const ast::Expr* recv);
// Places that overlap.
bool certainly_overlap(const Checker& c, const ast::Expr& a, const ast::Expr& b);
bool may_overlap(const Checker& c, const ast::Expr& a, const ast::Expr& b);
std::optional<ast::Pos> overlapping_use(Checker& c, const ast::Expr& target, const std::vector<ast::Stmt>& body);
std::optional<ast::Pos> overlap_in_stmt(Checker& c, const ast::Expr& target, const ast::Stmt& s);
std::optional<ast::Pos> overlap_in_expr(Checker& c, const ast::Expr& target, const ast::Expr& e);

}  // namespace zyl::check

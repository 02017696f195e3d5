#pragma once
// `else` parts: the handled value, its fallback, leaving statement or
// handler block, statements handled by `else`, and the warning for an
// operator that the fallback swallows.
#include "check/checker.hpp"

namespace zyl::check {

// A fallback, or the end of an `else` block, that calls something that
// returns no value.
bool else_no_value(Checker& c, const ast::Expr& fallback, const Ty& t, const Ty& want);
bool else_block_returns(Checker& c, const std::vector<ast::Stmt>& body, const Ty& t, const Ty& want, ast::Pos at);
Ty else_value(Checker& c, const ast::Expr& value, const ast::Else* otherwise);
Ty else_part(Checker& c, const Ty& vt, const ast::Expr& value, const ast::Else& otherwise);
void else_operator(Checker& c, const ast::Expr& value, const ast::Expr& fallback);
void valued_else_error(Checker& c, const ast::Expr& value, const Ty& vt, const std::string& what);
void handle(Checker& c, const ast::Expr& value, const ast::Else& otherwise);

}  // namespace zyl::check

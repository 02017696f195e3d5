#pragma once
// Functions declared `never`, `else` fallbacks that call a function that
// returns, and the `@observe` fields an agent reads as text.
#include "check/checker.hpp"

namespace zyl::check {

// Functions declared `never` and `else` fallbacks that return.
void never_falls_through(Checker& c, const ast::FnDecl& f, const std::vector<ast::Stmt>& body);
bool never_return(Checker& c, const ast::OptBox<ast::Expr>& value, ast::Pos at);

}  // namespace zyl::check

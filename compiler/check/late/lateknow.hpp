#pragma once
// Locals declared without a knowable type (`[]`, `{}`, `mut x := none`):
// pending until a later use settles them, reported when a use needs the type
// first or when their scope ends with nothing having settled them.
#include "check/checker.hpp"

namespace zyl::check {

// Late-settled locals.
std::optional<size_t> pending_of(const Checker& c, const std::string& name);
std::optional<size_t> pending_of_expr(const Checker& c, const ast::Expr& e);
void settle(Checker& c, size_t k, const Ty& t);
void unsettled(Checker& c, size_t k, ast::Pos at);
Ty read_pending(Checker& c, size_t k, ast::Pos at, const std::optional<Ty>& want);
Ty quiet_type(Checker& c, const ast::Expr& e);
Ty peek_type(Checker& c, const ast::Expr& e);
void end_scope(Checker& c, size_t mark);
bool hashable(const Checker& c, const Ty& t);
std::string src_ty(const Checker& c, const Ty& t);
void fix_open(Checker& c, const std::string& name, bool list, const std::string& ctor);

}  // namespace zyl::check

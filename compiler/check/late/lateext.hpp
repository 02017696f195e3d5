#pragma once
// Method calls on pending locals: the calls that settle them (`push`, `add`,
// `get_or`), the one that leaves them pending (`contains`), and the certain
// fixes that a later call supplies for a literal reported unsettled.
#include "check/checker.hpp"

namespace zyl::check {

void require_key(Checker& c, const Ty& t, ast::Pos at);
// Map values the build can store.
void require_map_value(Checker& c, const Ty& k, const Ty& v, ast::Pos at);
void open_by_extend(Checker& c, const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args);
void settle_open_call(Checker& c, const ast::Expr& recv, const std::string& name, const std::vector<ast::Arg>& args);
// The type of a method call that a pending receiver decides, if any.
std::optional<Ty> pending_method(Checker& c, const ast::Expr::Method& m);
std::string pending_get_name(const Checker& c, const ast::Expr& e);
void fix_get_else(Checker& c, const std::string& name, const ast::Expr& value, const ast::OptBox<ast::Else>& otherwise);

}  // namespace zyl::check

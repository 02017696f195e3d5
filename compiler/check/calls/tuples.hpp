#pragma once
// Tuples: literals, `zip`, numbered element reads, and taking a tuple apart
// into names in statements, `for` loops and comprehensions.
#include "check/checker.hpp"

namespace zyl::check {

// Tuple elements and `zip`.
std::optional<Ty> tuple_field(Checker& c, const Ty& t, const std::string& name, ast::Pos at);
Ty zip_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at);
// Tuples.
Ty tuple_lit(Checker& c, const std::vector<ast::Expr>& items, const std::optional<Ty>& expect);
void let_tuple(Checker& c, const std::vector<ast::Binder>& names, const ast::Expr& value, ast::Pos at);
void unpack_clause(Checker& c, const std::vector<ast::Binder>& unpack, const Ty& elem, ast::Pos at);

}  // namespace zyl::check

#pragma once
// Key functions of `sorted`, `sort`, `min` and `max`: `xs.sorted(by: |p| p.age)`.
#include "check/checker.hpp"

namespace zyl::check {

// Key functions.
Ty keyed_call(Checker& c, const ast::Expr& recv, const Ty& rt, const std::string& n, ast::Pos at,
              const std::vector<ast::Arg>& args);
void key_param_type(Checker& c, const ast::Arg& a, const std::string& x, const Ty& e);
void key_not_function(Checker& c, const ast::Arg& a);
// A function of two values given to sort, sorted, min or max (the
// comparator of JavaScript, Java or Kotlin): reported, true.
bool comparator_call(Checker& c, const std::string& n, const std::vector<ast::Arg>& args);
void key_shape_error(Checker& c, const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                     bool acceptable);

}  // namespace zyl::check

#pragma once
// Declared functions used as values, and calls of function values.
#include "check/checker.hpp"

namespace zyl::check {

Ty call_value(Checker& c, const std::string& what, const Ty& f, const std::vector<ast::Arg>& args, ast::Pos at);
// Function values.
Ty fn_value(Checker& c, const std::string& n, int64_t i, ast::Pos at);

}  // namespace zyl::check

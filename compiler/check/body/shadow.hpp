#pragma once
// A local named like a module that the file imports hides the module.
#include "check/checker.hpp"

namespace zyl::check {

// A local that hides an imported module.
bool hidden_module(Checker& c, const ast::Expr& recv, const std::string& n, ast::Pos at);

}  // namespace zyl::check

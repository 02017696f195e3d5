#pragma once
// Methods of the standard window and key values, and the named colours of
// the `ui` module.
#include "check/checker.hpp"

namespace zyl::check {

Ty ui_method(Checker& c, const ast::Expr& recv, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
             const std::optional<Ty>& expect);
Ty key_method(Checker& c, const ast::Expr& recv, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
              const std::optional<Ty>& expect);
Ty ui_color(Checker& c, const std::string& module, const std::string& member, ast::Pos at);

}  // namespace zyl::check

#pragma once
// Repairs for habits of other languages, made as certain fixes on the
// diagnostic another check has just made: an imported name written without
// its module, a map indexed with brackets before `else`, and `to_int` on a
// character where its code is meant.
#include "check/checker.hpp"

namespace zyl::check {

// Repairs for habits of other languages.
bool is_public_decl(const Checker& c, const std::string& full);
std::optional<std::string> module_item(const Checker& c, const std::string& name, ast::Pos pos);
std::optional<Diag> imported_item_help(const Checker& c, const Diag& d, const std::string& name, ast::Pos pos);
void char_code_fix(Checker& c, const ast::Expr& lhs, const ast::Expr& rhs);

}  // namespace zyl::check

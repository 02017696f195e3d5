#pragma once
// The built-in operations of enums whose variants carry nothing
// (`E.variants()`, `E.from_str(text)`, `c.name()`), and the habit of writing
// an enum value as a string.
#include "check/checker.hpp"

namespace zyl::check {

// The operations of field-less enums and enum values written as text.
bool fieldless(const Checker& c, int64_t e);
std::optional<Ty> enum_static(Checker& c, int64_t e, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args);
std::optional<Ty> enum_name_method(Checker& c, const Ty& t, const std::string& n, ast::Pos at,
                                   const std::vector<ast::Arg>& args);
std::optional<std::string> variant_for_text(const Checker& c, int64_t e, const std::string& s);
void enum_text_diag(Checker& c, int64_t e, const std::string& s, ast::Pos at, const std::string& what);
bool enum_text_operand(Checker& c, ast::BinOp op, const Ty& t, const ast::Expr& other);

}  // namespace zyl::check

#pragma once
// Methods of a compiled regular expression, `regex.Regex`, and of a finished
// process's result, `proc.Output`.
#include "check/checker.hpp"

namespace zyl::check {

// Methods of the standard regex, process result, window, key and network
// values.
Ty regex_method(Checker& c, const ast::Expr& recv, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                const std::optional<Ty>& expect);
// `text` of a pattern's compile error: its message.
Ty regex_error_text(Checker& c, const ast::Expr& recv, ast::Pos at, const std::vector<ast::Arg>& args,
                    const std::optional<Ty>& expect);
Ty output_method(Checker& c, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args);
Ty std_decl_ty(const Checker& c, const std::string& name);

}  // namespace zyl::check

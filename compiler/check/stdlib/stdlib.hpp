#pragma once
// Calls into the standard modules: `fs.read_text(p)`, or `rx.compile(p)`
// after `use std.regex as rx`. The module's function table decides which
// names exist; a few functions have argument rules of their own.
#include "check/checker.hpp"

namespace zyl::check {

// Calls into the standard modules.
std::optional<std::string> std_module(const Checker& c, const std::string& head);
std::optional<Ty> std_call(Checker& c, const std::string& head, const std::string& n, ast::Pos at,
                           const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
// Line 1 of the file that holds `at`.
ast::Pos file_top(const Checker& c, ast::Pos at);
void std_not_imported(Checker& c, const std::string& m, ast::Pos at);
void std_no_item(Checker& c, const std::string& head, const std::string& item, ast::Pos at);
void std_unknown_fn(Checker& c, const std::string& head, const std::string& m, const std::string& n, ast::Pos at,
                    const std::vector<ast::Arg>& args);
Ty select_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at);
Ty shuffle_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at);
Ty eprint_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at);
Ty bytes_like_call(Checker& c, const std::string& module, const std::string& n, const std::vector<ast::Arg>& args, ast::Pos at);

}  // namespace zyl::check

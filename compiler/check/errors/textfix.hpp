#pragma once
// Failure with text, per function and then across the program: functions
// declared `! str` or with a bare `!` that fail with a text get err.str.4,
// and the rewrite to the standard `Fail` becomes a certain fix only when
// no caller, handler, `?` or function value would break under it.
#include "check/checker.hpp"

namespace zyl::check {

void attach_str_str_fix(Checker& c, int64_t j, const std::vector<ast::Stmt>& body, const Ty& bt);
void bare_bang_text(Checker& c, const ast::FnDecl& f);
bool no_result_text(Checker& c, const ast::FnDecl& f, const Ty& rt, const std::vector<ast::Stmt>& body, const Ty& bt,
                    size_t before);
void str_tail_fixes(Checker& c, const std::vector<ast::Stmt>& body);
void str_branch_fixes(Checker& c, const std::vector<ast::Stmt>& body, int64_t line);
std::optional<std::vector<int64_t>> tail_try_shape(const Checker& c, const std::vector<ast::Stmt>& body);
std::optional<std::vector<fix::Edit>> no_result_edits(const Checker& c, const ast::TypeRef& r, const Ty& n);
void attach_text_fixes(Checker& c);
void revert_shaped(Checker& c);
std::vector<int64_t> settle_try_uses(const Checker& c, const std::set<int64_t>& as_values);
bool text_errors_only(const Checker& c, int64_t j);

}  // namespace zyl::check

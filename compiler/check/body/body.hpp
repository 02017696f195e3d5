#pragma once
// Function bodies, blocks, statements, locals and their scopes, loops,
// assignment and mutability, and the break analysis.
#include "check/checker.hpp"

namespace zyl::check {

// Function bodies, statements and locals.
void check_fn(Checker& c, int64_t i);
void let_stmt(Checker& c, const ast::Stmt::Let& s);
bool declare(Checker& c, const std::string& name, ast::Pos at);
// Declares the local and, when the name may be declared, adds it.
void bind(Checker& c, const Local& l, ast::Pos at);
void return_stmt(Checker& c, const ast::Stmt::Return& s);
void cant_fail_error(Checker& c, const ast::Expr& value, const Ty& t);
void condition(Checker& c, const ast::Expr& e);
void for_stmt(Checker& c, const ast::Stmt::For& s);
Ty iterable(Checker& c, const ast::Expr& e, bool several);
Ty mut_iterable(Checker& c, const ast::Expr& e);
Ty iter_error(Checker& c, const Ty& t, ast::Pos at, const ast::Expr& e);
void range_bounds(Checker& c, const std::optional<Box<ast::Expr>>& lo, const std::optional<Box<ast::Expr>>& hi);
void assign(Checker& c, const ast::Stmt::Assign& s);
void settle_by_assign(Checker& c, const ast::Stmt::Assign& s);
void require_mutable(Checker& c, const ast::Expr& target, Rule r, const std::string& wording);
void local_fn(Checker& c, const ast::FnDecl& f);
bool leaves_literal(Checker& c, const std::string& word, ast::Pos at);
bool is_captured(const Checker& c, const std::string& name);
bool text_tail(Checker& c, const std::vector<ast::Stmt>& body, const Ty& bt);
void note_text_tail_if(Checker& c, const std::vector<ast::Stmt>& body);

}  // namespace zyl::check

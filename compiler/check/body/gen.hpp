#pragma once
// Generators (functions whose result is `Seq[T]` and whose body yields),
// `yield` and `return` inside them, and `for` over a type with `next`.
#include "check/checker.hpp"

namespace zyl::check {

// Generators and user iterators.
std::optional<Ty> seq_elem(const Checker& c, const Ty& t);
std::optional<Ty> gen_start(Checker& c, const ast::FnDecl& f, const Ty& ret);
// What a `yield` can't be inside at a place of a generator's body, and the
// help; no message where it may stand.
struct Held {
    std::string msg;
    std::string help;
};
void gen_rules(Checker& c, const std::vector<ast::Stmt>& stmts, const Held& within, bool typed);
void gen_rules_expr(Checker& c, const ast::Expr& e, const Held& within, bool typed);
// After the body is typed: no `yield` while a mutex the body locked is held.
void gen_lock_rules(Checker& c, const ast::FnDecl& f);
Ty yield_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at);
bool gen_return(Checker& c, const ast::OptBox<ast::Expr>& value);
Ty iter_next(Checker& c, const Ty& t, ast::Pos at, const ast::Expr& iter);

}  // namespace zyl::check

#pragma once
// Calls of the concurrency type names: `Channel[int](8)`, `Mutex(v)`,
// `Atomic(0)`, `TaskGroup()`; a task is started with `spawn` instead.
#include "check/checker.hpp"

namespace zyl::check {

// Calls of the concurrency type names.
bool atomic_elem_ok(Checker& c, const Ty& t, ast::Pos at);
// Element types the build can't put through a channel, or hold in a mutex.
bool channel_refuses(const Ty& e);
bool mutex_refuses(const Ty& e);
Ty conc_constructor(Checker& c, const std::string& n, const std::vector<ast::TypeRef>* targs, const std::vector<ast::Arg>& args,
                    ast::Pos at, const std::optional<Ty>& expect);
bool holds_ref(const Checker& c, const Ty& t, int64_t depth);
Ty spawn_not_call(Checker& c, ast::Pos at);
Ty spawn_expr(Checker& c, const ast::Expr& operand, ast::Pos at);
void atomic_order(Checker& c, const std::string& n, const ast::Arg& arg);
void group_add(Checker& c, const ast::Expr& v, const Ty& elem);
Ty conc_method(Checker& c, const std::string& k, const Ty& inner, const std::string& n, ast::Pos at,
               std::vector<ast::Arg> args, const std::optional<Ty>& want = std::nullopt);
void with_stmt(Checker& c, const ast::Stmt::With& w);
bool group_field_assign(Checker& c, const ast::Expr& target, const Ty& tt);

}  // namespace zyl::check

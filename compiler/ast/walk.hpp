#pragma once
// Read-only queries over the syntax tree shared by the checker, the lowering
// and the tools: start positions, the value form of a handle statement, the
// names code mentions, the parts of a `select`, and yield statements.
#include <optional>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"

namespace zyl::ast {

// Nesting bound of the walkers. The parser and the JSON reader stop far
// earlier, so only a tree built by hand reaches it; a walker then goes no
// deeper (see each walker for what that means for its answer).
constexpr int WALK_DEPTH_LIMIT = 2000;

// Where an expression begins; line 0 when no start is known.
Pos expr_start(const Expr& e);
// The expression form of a handle statement whose else part leaves.
std::optional<Expr> handle_expr(const Expr& value, const Else& otherwise);
// The expression a call argument passes: a closure's body, else the value.
Expr arg_body(const Arg& a);

// Names an expression or statement mentions, in first-use order. Names bound
// inside are kept, except closure parameters and comprehension variables.
void expr_names(const Expr& e, OrderedSet& out);
void exprs_names(const std::vector<Expr>& es, OrderedSet& out);
void args_names(const std::vector<Arg>& args, OrderedSet& out);
void else_names(const Else& e, OrderedSet& out);
void block_names(const std::vector<Stmt>& body, OrderedSet& out);
void stmt_names(const Stmt& s, OrderedSet& out);
// The names of e, sorted, without those in `hidden`.
void add_unhidden(const Expr& e, const OrderedSet& hidden, OrderedSet& out);

// The expressions heading the arms (channels, sent values, timeouts) and the
// arm bodies, in arm order.
std::vector<Expr> select_heads(const std::vector<SelectArm>& arms);
std::vector<std::vector<Stmt>> select_bodies(const std::vector<SelectArm>& arms);
bool select_has_fallback(const std::vector<SelectArm>& arms);

// A yield statement is a call statement of the plain name `yield` with one
// argument.
Stmt yield_call(const Expr& value, const Pos& pos);
bool is_yield_callee(const Expr& e);
std::optional<Expr> yield_operand(const Expr& e);
std::optional<Expr> yield_stmt_operand(const Stmt& s);
// Whether code holds a yield statement anywhere outside local functions.
bool has_yield(const std::vector<Stmt>& body);
bool stmt_yields(const Stmt& s);
bool expr_yields(const Expr& e);
bool else_yields(const Else& e);

}  // namespace zyl::ast

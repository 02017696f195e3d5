#pragma once
// Questions about the syntax tree: positions, final expressions and places.
#include <optional>
#include <string>
#include <vector>

#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Statements and expressions (core/stmt.cpp, core/expr.cpp).
std::optional<ast::Expr> final_expr(const ast::Stmt& s);
// The copy a value from a fallback or an `else` block's tail needs when it
// is read from a place.
int64_t fallback_copy(Lower& lw, const ast::Expr& x, const Val& v);
int64_t handler_copy(Lower& lw, const std::vector<ast::Stmt>& body, const Val& v);
// The receiver of `x.to_int()` when x may be a string, whose `else` takes
// the parse's failure directly.
std::optional<ast::Expr> str_to_int_recv(Lower& lw, const ast::Expr& e);
bool is_place_expr(const ast::Expr& e);
// Whether the tree names var anywhere in it, a closure's body and its
// parameters' uses too; true past the lowering's depth limit (core/stmt.cpp).
bool names_var(const ast::Expr& e, const std::string& var, int64_t depth = 0);
bool names_var(const ast::Stmt& s, const std::string& var, int64_t depth = 0);
// A slice of a list: the lowering gives a new list that shares nothing.
bool list_slice_expr(const Lower& lw, const ast::Expr& e, const Ty& t);
// Whether the value may be read from a place: the place itself, through
// `?` and `else`, or a branch of an `if` or `match` ending with one.
bool gives_place(const ast::Expr& e);
ast::Pos expr_pos(const ast::Expr& e);
// The position the instrumentation and problems use for a statement.
ast::Pos stmt_pos(const ast::Stmt& s);
std::optional<std::string> path_of(const ast::Expr& e);
// Whether two expressions are written alike, positions aside: literals,
// names, fields, indexes and operators of those (own/take.cpp).
bool same_expr(const ast::Expr& a, const ast::Expr& b, int64_t depth = 0);
// Places (core/assign.cpp): the root variable, then "." and a field name
// or "[]" per step; none for an expression that is no place.
std::optional<std::vector<std::string>> place_path(const ast::Expr& e);
bool paths_overlap(const std::vector<std::string>& a, const std::vector<std::string>& b);
// A name or a chain of fields on one (collections/grid.cpp).
bool plain_place(const ast::Expr& e);

}  // namespace zyl::mir

#pragma once
// Unique values and `move`: whether an expression may be moved at all, and
// a move site for each move accepted; the move checker reads the sites to
// find uses after a move. Also cleanups, `ref` cells and `defer`.
#include "check/checker.hpp"

namespace zyl::check {

// Unique values, `move`, cleanups, `ref` cells and `defer` (ownership.cpp;
// `ref_expr` in fixtures.cpp). Which parameters of a built-in method of a
// list or map of unique values take theirs by move; a method that would
// copy one is reported.
std::string take_out_help(Checker& c, const ast::Expr& e, const std::string& root);
void take(Checker& c, const ast::Expr& e, Rule code);
void consume(Checker& c, const ast::Expr& e, const Ty& t);
void consume_elems(Checker& c, const std::vector<ast::Expr>& items, const Ty& elem);
void move_receiver(Checker& c, int64_t f, const ast::Expr& recv);
std::vector<bool> unique_elem_method(Checker& c, const Ty& rt, const std::string& n, ast::Pos at, int64_t count);
bool explicit_drop_call(Checker& c, const Ty& rt, const std::string& n, ast::Pos at);
void check_drop_impls(Checker& c);
bool writes_through_ref(Checker& c, const ast::Expr& e, bool receiver, int64_t depth);
void defer_stmt(Checker& c, const ast::Stmt& s, ast::Pos at);

}  // namespace zyl::check

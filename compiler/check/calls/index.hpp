#pragma once
// Index expressions `recv[index]` and slices `recv[a..b]`, with the rules of
// each container: tensors, the prelude's grids and deques, maps, lists,
// `bytes`, and the refusals for `str` and everything else.
#include "check/checker.hpp"

namespace zyl::check {

// Indexing and slicing.
Ty index_expr(Checker& c, const ast::Expr& recv, const ast::Expr& index, ast::Pos open);
std::optional<Ty> grid_elem(const Checker& c, const Ty& t);
std::optional<Ty> deque_elem(const Checker& c, const Ty& t);
Ty grid_index(Checker& c, const ast::Expr& index, const Ty& e);
Ty deque_index(Checker& c, const ast::Expr& index, const Ty& e);
bool grid_field_target(Checker& c, const ast::Expr& e);
bool deque_element_target(Checker& c, const ast::Expr& e);
bool tensor_element_target(Checker& c, const ast::Expr& e);
bool bytes_element_target(Checker& c, const ast::Expr& e);
// The containers whose elements or fields an assignment can't change;
// reports the first that `target` is and says whether it was one.
bool refuse_element_target(Checker& c, const ast::Expr& target);

}  // namespace zyl::check

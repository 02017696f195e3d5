#pragma once
// How deep the parser lets the tree nest. Every later walk of a tree may
// rely on these bounds for its own depth guard.
#include <cstdint>

namespace zyl::ast {

// Expressions nest at most this deep (parentheses, prefix operators, `not`).
constexpr int64_t EXPR_DEPTH_LIMIT = 200;
// Types and blocks nest at most this deep; they have no limit of their own in
// the grammar, so this only guards the stack.
constexpr int64_t TYPE_DEPTH_LIMIT = 200;
constexpr int64_t BLOCK_DEPTH_LIMIT = 200;
// Patterns nest through parentheses; holes of strings inside holes carry
// the depth of every enclosing expression, up to this total.
constexpr int64_t PATTERN_DEPTH_LIMIT = 200;
constexpr int64_t HOLE_TOTAL_LIMIT = 200;
// Operator and postfix chains (`a + b + ...`, `x.f.g...`) build trees as deep
// as they are long; the readers and writers of trees recurse, so the chain
// nodes on any path of one expression's tree stop here.
constexpr int64_t CHAIN_LIMIT = 4000;

}  // namespace zyl::ast

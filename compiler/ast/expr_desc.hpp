#pragma once
// Internal to the ast module: the fields of each expression kind, read by
// expr_json.cpp (the variant's tables) and by expr_nodes_json.cpp and
// expr_flow_json.cpp (the walks of the kinds that hold expressions).
#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

ZYL_VARIANT_NAME(Expr)
ZYL_DESC(expr::Str, "Str", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::Bytes, "Bytes", ZYL_M(hex) ZYL_M(pos))
ZYL_DESC(expr::Interp, "Interp", ZYL_M(parts) ZYL_M(pos))
ZYL_DESC(expr::Int, "Int", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::Float, "Float", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::Char, "Char", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::Bool, "Bool", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::NoneLit, "NoneLit", ZYL_M(pos))
ZYL_DESC(expr::Hole, "Hole", ZYL_M(pos))
ZYL_DESC(expr::Name, "Name", ZYL_M(name) ZYL_M(pos))
ZYL_DESC(expr::TypeArgs, "TypeArgs", ZYL_M(name) ZYL_M(args) ZYL_M(pos))
ZYL_DESC(expr::ListLit, "ListLit", ZYL_M(items) ZYL_M(pos))
ZYL_DESC(expr::Call, "Call", ZYL_M(callee) ZYL_M(args) ZYL_M(pos))
ZYL_DESC(expr::Method, "Method", ZYL_M(recv) ZYL_M(name) ZYL_M(name_pos) ZYL_M(args))
ZYL_DESC(expr::Member, "Member", ZYL_M(recv) ZYL_M(name) ZYL_M(name_pos))
ZYL_DESC(expr::Index, "Index", ZYL_M(recv) ZYL_M(index) ZYL_M(pos))
ZYL_DESC(expr::Unary, "Unary", ZYL_M(op) ZYL_M(operand) ZYL_M(pos))
ZYL_DESC(expr::Binary, "Binary", ZYL_M(op) ZYL_M(lhs) ZYL_M(rhs) ZYL_M(pos))
ZYL_DESC(expr::Range, "Range", ZYL_M(lo) ZYL_M(hi) ZYL_M(inclusive) ZYL_M(pos))
ZYL_DESC(expr::MapLit, "MapLit", ZYL_M(entries) ZYL_M(pos))
ZYL_DESC(expr::SetLit, "SetLit", ZYL_M(items) ZYL_M(pos))
ZYL_DESC(expr::TupleLit, "TupleLit", ZYL_M(items) ZYL_M(pos))
ZYL_DESC(expr::If, "If", ZYL_M(branches) ZYL_M(els) ZYL_M(else_err) ZYL_M(pos))
ZYL_DESC(expr::Match, "Match", ZYL_M(scrutinee) ZYL_M(arms) ZYL_M(pos))
ZYL_DESC(expr::Try, "Try", ZYL_M(expr) ZYL_M(context) ZYL_M(pos))
ZYL_DESC(expr::Comp, "Comp", ZYL_M(form) ZYL_M(elem) ZYL_M(value) ZYL_M(clauses) ZYL_M(pos))
ZYL_DESC(expr::OrElse, "OrElse", ZYL_M(value) ZYL_M(otherwise) ZYL_M(pos))
ZYL_DESC(expr::NewRef, "NewRef", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(expr::Closure, "Closure", ZYL_M(params) ZYL_M(body) ZYL_M(pos))

// The kinds that hold other expressions, whose walks are compiled apart
// (the operations, collections and comprehensions in expr_nodes_json.cpp,
// the control forms in expr_flow_json.cpp); those of the literals and
// names come with the tables.
#define ZYL_EXPR_OP_NODES(X) X(expr::TypeArgs) X(expr::ListLit) X(expr::Call) X(expr::Method)    \
    X(expr::Member) X(expr::Index) X(expr::Unary) X(expr::Binary) X(expr::Range) X(expr::MapLit) \
    X(expr::SetLit) X(expr::TupleLit) X(expr::Comp)
#define ZYL_EXPR_FLOW_NODES(X) X(expr::If) X(expr::Match) X(expr::Try) X(expr::OrElse) X(expr::NewRef) \
    X(expr::Closure)
#define ZYL_EXPR_NODES(X) ZYL_EXPR_OP_NODES(X) ZYL_EXPR_FLOW_NODES(X)

}  // namespace zyl::ast::json_io

#pragma once
// Internal to the ast module: the fields of each statement kind, read by
// stmt_json.cpp (the variant's tables) and by stmt_nodes_json.cpp (the walks
// of the kinds).
#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

ZYL_VARIANT_NAME(Stmt)
ZYL_DESC(stmt::Let, "Let", ZYL_M(name) ZYL_M(pos) ZYL_MK("mutable", s.mutable_) ZYL_M(value) ZYL_M(otherwise))
ZYL_DESC(stmt::Assign, "Assign", ZYL_M(target) ZYL_M(op) ZYL_M(value) ZYL_M(pos))
ZYL_DESC(stmt::While, "While", ZYL_M(cond) ZYL_M(body) ZYL_M(pos))
ZYL_DESC(stmt::For, "For",
         ZYL_M(is_par) ZYL_M(var) ZYL_M(var_pos) ZYL_MK("mutable", s.mutable_) ZYL_M(iter) ZYL_M(body) ZYL_M(pos))
ZYL_DESC(stmt::Break, "Break", ZYL_M(pos) ZYL_M(target))
ZYL_DESC(stmt::Continue, "Continue", ZYL_M(pos) ZYL_M(target))
ZYL_DESC(stmt::Return, "Return", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(stmt::Eval, "Eval", ZYL_M(value))
ZYL_DESC(stmt::Handle, "Handle", ZYL_M(value) ZYL_M(otherwise))
ZYL_DESC(stmt::Defer, "Defer", ZYL_M(stmt) ZYL_M(pos))
ZYL_DESC(stmt::With, "With", ZYL_M(mutex) ZYL_M(var) ZYL_M(var_pos) ZYL_M(body) ZYL_M(pos))
ZYL_DESC(stmt::Unsafe, "Unsafe", ZYL_M(body) ZYL_M(pos))
ZYL_DESC(stmt::LetTuple, "LetTuple", ZYL_M(names) ZYL_M(value) ZYL_M(pos))
ZYL_DESC(stmt::LocalFn, "LocalFn", ZYL_M(decl))
ZYL_DESC(stmt::Select, "Select", ZYL_M(arms) ZYL_M(pos))

// The kinds whose walks are compiled apart from the tables.
#define ZYL_STMT_NODES(X) X(stmt::Let) X(stmt::Assign) X(stmt::While) X(stmt::For) X(stmt::Return) \
    X(stmt::Eval) X(stmt::Handle) X(stmt::Defer) X(stmt::With) X(stmt::Unsafe) X(stmt::LetTuple)   \
    X(stmt::LocalFn) X(stmt::Select)

}  // namespace zyl::ast::json_io

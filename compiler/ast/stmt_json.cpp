// JSON of statements, `else` parts and `select` arms.
#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

ZYL_VARIANT_NAME(Else)
ZYL_DESC(els::Fallback, "Fallback", ZYL_M(value))
ZYL_DESC(els::Leave, "Leave", ZYL_M(stmt))
ZYL_DESC(els::Handler, "Handler", ZYL_M(err) ZYL_M(body) ZYL_M(pos))
ZYL_VARIANT_IO(Else)

ZYL_VARIANT_NAME(SelectOp)
ZYL_DESC(select_op::Recv, "Recv", ZYL_M(var) ZYL_M(var_pos) ZYL_M(chan))
ZYL_DESC(select_op::Send, "Send", ZYL_M(chan) ZYL_M(value))
ZYL_DESC(select_op::After, "After", ZYL_M(ms))
ZYL_DESC(select_op::Closed, "Closed", )
ZYL_VARIANT_IO(SelectOp)

ZYL_DESC(SelectArm, "SelectArm", ZYL_M(op) ZYL_M(body) ZYL_M(pos))
ZYL_RECORD_IO(SelectArm)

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
ZYL_VARIANT_IO(Stmt)

}  // namespace zyl::ast::json_io

namespace zyl::ast {

ZYL_JSON_MEMBERS(Else)
ZYL_JSON_MEMBERS(SelectOp)
ZYL_JSON_MEMBERS(SelectArm)
ZYL_JSON_MEMBERS(Stmt)

}  // namespace zyl::ast

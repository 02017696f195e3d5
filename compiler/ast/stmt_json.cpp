// JSON of statements, `else` parts and `select` arms (the walks of the
// statement kinds are in stmt_nodes_json.cpp).
#include "ast/stmt_desc.hpp"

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

#define ZYL_EXTERN_ALT(A) ZYL_ALT_FNS(extern, Stmt, A)
ZYL_STMT_NODES(ZYL_EXTERN_ALT)
#undef ZYL_EXTERN_ALT
ZYL_VARIANT_IO(Stmt)

}  // namespace zyl::ast::json_io

namespace zyl::ast {

ZYL_JSON_MEMBERS(Else)
ZYL_JSON_MEMBERS(SelectOp)
ZYL_JSON_MEMBERS(SelectArm)
ZYL_JSON_MEMBERS(Stmt)

}  // namespace zyl::ast

// The walks of the control forms (`if`, `match`, `?`, `else`, `ref`,
// closures) for the writers and readers of expr_json.cpp, compiled
// apart from its tables and from the other kinds' walks.
#include "ast/expr_desc.hpp"

namespace zyl::ast::json_io {

#define ZYL_ALT(A) ZYL_ALT_FNS(, Expr, A)
ZYL_EXPR_FLOW_NODES(ZYL_ALT)
#undef ZYL_ALT

}  // namespace zyl::ast::json_io

// The walks of the operations, collections and comprehensions that hold
// other expressions, for the writers and readers of expr_json.cpp,
// compiled apart from its tables.
#include "ast/expr_desc.hpp"

namespace zyl::ast::json_io {

#define ZYL_ALT(A) ZYL_ALT_FNS(, Expr, A)
ZYL_EXPR_OP_NODES(ZYL_ALT)
#undef ZYL_ALT

}  // namespace zyl::ast::json_io

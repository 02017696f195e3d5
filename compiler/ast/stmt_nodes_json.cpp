// The walks of the statement kinds, for the writers and readers of
// stmt_json.cpp, compiled apart from its tables.
#include "ast/stmt_desc.hpp"

namespace zyl::ast::json_io {

#define ZYL_ALT(A) ZYL_ALT_FNS(, Stmt, A)
ZYL_STMT_NODES(ZYL_ALT)
#undef ZYL_ALT

}  // namespace zyl::ast::json_io

// The special members of expressions (ast/node.hpp), compiled here only.
#include "ast/program.hpp"

namespace zyl {

template class Box<ast::Expr>;

}  // namespace zyl

namespace zyl::ast {

ZYL_AST_MEMBERS_DEFS(Expr)

}  // namespace zyl::ast

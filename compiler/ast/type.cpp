// The special members of type nodes (ast/node.hpp), compiled here only.
#include "ast/program.hpp"

namespace zyl {

template class Box<ast::TypeRef>;

}  // namespace zyl

namespace zyl::ast {

ZYL_AST_MEMBERS_DEFS(TypeShape)

}  // namespace zyl::ast

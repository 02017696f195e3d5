// The special members of function declarations (ast/node.hpp), compiled here only.
#include "ast/program.hpp"

namespace zyl {

template class Box<ast::FnDecl>;

}  // namespace zyl

namespace zyl::ast {

ZYL_AST_MEMBERS_DEFS(FnDecl)

}  // namespace zyl::ast

// The special members of statements and else parts (ast/node.hpp), compiled here only.
#include "ast/program.hpp"

namespace zyl {

template class Box<ast::Else>;
template class Box<ast::Stmt>;

}  // namespace zyl

namespace zyl::ast {

ZYL_AST_MEMBERS_DEFS(Else)
ZYL_AST_MEMBERS_DEFS(Stmt)

}  // namespace zyl::ast

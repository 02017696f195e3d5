// The copies and comparison of expressions (ast/node.hpp), compiled here
// only: apart from the rest of their special members (expr.cpp), since
// each holds the code of every kind.
#include "ast/program.hpp"

namespace zyl::ast {

ZYL_AST_COPY_DEFS(Expr)

}  // namespace zyl::ast

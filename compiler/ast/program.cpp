// The special members of a whole program (ast/node.hpp), compiled here only.
#include "ast/program.hpp"

namespace zyl::ast {

ZYL_AST_MEMBERS_DEFS(Program)

}  // namespace zyl::ast

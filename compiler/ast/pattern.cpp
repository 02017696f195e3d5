// The special members of patterns (ast/node.hpp), compiled here only.
#include "ast/program.hpp"

namespace zyl::ast {

ZYL_AST_MEMBERS_DEFS(Pattern)

}  // namespace zyl::ast

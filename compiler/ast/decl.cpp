// The special members of the declaration records (ast/node.hpp), compiled
// here only: nearly every module copies and drops them.
#include "ast/program.hpp"

namespace zyl {

template class Box<ast::FnDecl>;

}  // namespace zyl

namespace zyl::ast {

ZYL_AST_MEMBERS_DEFS(FnDecl)
ZYL_AST_MEMBERS_DEFS(GenericParam)
ZYL_AST_MEMBERS_DEFS(Contract)
ZYL_AST_MEMBERS_DEFS(Field)
ZYL_AST_MEMBERS_DEFS(StructDecl)
ZYL_AST_MEMBERS_DEFS(Variant)
ZYL_AST_MEMBERS_DEFS(EnumDecl)
ZYL_AST_MEMBERS_DEFS(TraitDecl)
ZYL_AST_MEMBERS_DEFS(ImplDecl)
ZYL_AST_MEMBERS_DEFS(ConstDecl)
ZYL_AST_MEMBERS_DEFS(Use)

}  // namespace zyl::ast

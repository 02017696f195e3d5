#pragma once
// Tensors: their types, the module's constructors, `map`, the methods,
// operators and indexing, and fused elementwise expressions. Every
// operation is a call of a runtime entry, guarded by its fault entry.
#include <optional>
#include <string>
#include <vector>

#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

std::optional<Ty> tensor_type_of(Lower& lw, const std::vector<ast::TypeRef>& args);
int64_t tensor_kind(const Ty& e);
int64_t tensor_op_code(ast::BinOp op);
void tensor_trap_if(Lower& lw, int64_t fault, const std::string& rule, const ast::Pos& pos);
void tensor_overflow_trap(Lower& lw, int64_t v, const ast::Pos& pos);
OptVal lower_tensor_call(Lower& lw, const std::string& name, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                         const std::optional<Ty>& want);
OptVal lower_tensor_method(Lower& lw, const Val& t, const std::string& name, const ast::Pos& pos,
                           const std::vector<ast::Arg>& args);
OptVal tensor_op(Lower& lw, ast::BinOp op, const Val& a, const Val& b, const ast::Pos& pos);
OptVal tensor_neg(Lower& lw, const Val& t, const ast::Pos& pos);
OptVal lower_tensor_index(Lower& lw, const Val& t, const ast::Expr& index, const ast::Pos& pos);
OptVal try_fuse(Lower& lw, ast::BinOp op, const ast::Expr& lhs, const ast::Expr& rhs, const ast::Pos& pos,
                const std::optional<Ty>& want);

}  // namespace zyl::mir

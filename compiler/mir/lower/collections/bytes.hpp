/*
 * Lowers operations on Bytes within one shared Lower state: operands mostly arrive as values
 * already lowered, while an index or a range arrives as an expression still to be evaluated.
 */
#pragma once
// Bytes values.
#include "mir/lower/core/ctx.hpp"

namespace zyl::mir {

// Bytes values (collections/bytes.cpp).
OptVal lower_bytes_lit(Lower& lw, const std::string& hex);
OptVal bytes_index(Lower& lw, const Val& b, const ast::Expr& index, const ast::Pos& pos);
OptVal bytes_slice(Lower& lw, const Val& b, const ast::Expr::Range& r, const ast::Pos& pos);
OptVal bytes_slice_text(Lower& lw, const ast::Expr& recv, const Val& r, const std::string& name,
                        const std::vector<Val>& args);
// Gives a plain Val where its neighbours give an OptVal, so a caller has no empty result to test
// for.
Val bytes_concat(Lower& lw, const Val& l, const Val& r);
OptVal lower_bytes_zeros(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos);
OptVal bytes_operator(Lower& lw, ast::BinOp opr, const Val& l, const Val& r, const ast::Pos& pos);
OptVal bytes_method(Lower& lw, const Val& r, const std::string& name, const std::vector<Val>& args, const ast::Pos& pos);
bool lower_bytes_for(Lower& lw, const std::string& var, const Val& b, const std::vector<ast::Stmt>& body, bool mutable_,
                     const ast::Pos& pos);

}  // namespace zyl::mir

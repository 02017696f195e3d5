#pragma once
// Arithmetic and unary minus on a struct, enum or type parameter through the
// prelude's operator traits; the result is the operand type itself.
#include "check/checker.hpp"

namespace zyl::check {

// Operators through the prelude's operator traits.
std::optional<Ty> op_trait_result(const Checker& c, ast::BinOp op, const Ty& t);
std::optional<Ty> neg_trait_result(const Checker& c, const Ty& t);

}  // namespace zyl::check

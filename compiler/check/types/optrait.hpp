#pragma once
// Arithmetic and unary minus on a struct, enum or type parameter through the
// prelude's operator traits; the result is the operand type itself.
#include "check/checker.hpp"

namespace zyl::check {

// Operators through the prelude's operator traits.
std::optional<Ty> op_trait_result(const Checker& c, ast::BinOp op, const Ty& t);
std::optional<Ty> neg_trait_result(const Checker& c, const Ty& t);
// The build derives an operator (`impl Neg for V` without `fn neg`) for a
// struct, field by field, and not for an enum: the enum that a use of the
// operator on t would reach, refused where it is used.
std::optional<Ty> underived_operator(const Checker& c, const std::string& trait, const Ty& t);
// The same for a call of the trait's method, `v.neg()`.
bool refuse_derived_method(Checker& c, int64_t tr, const Ty& t, const std::string& name, ast::Pos at);
bool refuse_derived_operator(Checker& c, const std::string& trait, const std::string& op, const Ty& t, ast::Pos at);

}  // namespace zyl::check

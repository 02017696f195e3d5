#pragma once
// Arithmetic and unary minus on a struct, enum or type parameter through the
// prelude's operator traits; the result is the operand type itself.
#include "check/checker.hpp"

namespace zyl::check {

// Operators through the prelude's operator traits.
std::optional<Ty> op_trait_result(const Checker& c, ast::BinOp op, const Ty& t);
std::optional<Ty> neg_trait_result(const Checker& c, const Ty& t);
// The build calls an operator's own method and has no form of a derived
// one (`impl Neg for V` without `fn neg`): refused where it is used.
bool derived_operator(const Checker& c, const std::string& trait, const Ty& t);
bool refuse_derived_operator(Checker& c, const std::string& trait, const std::string& op, const Ty& t, ast::Pos at);

}  // namespace zyl::check

#pragma once
// Tensors: the module functions that make them, their methods and the
// arithmetic between tensors and numbers. The checker knows them by these
// rules rather than by the standard struct's declaration.
#include "check/checker.hpp"

namespace zyl::check {

// Tensors.
std::optional<Ty> tensor_elem(const Checker& c, const Ty& t);
Ty tensor_of(const Checker& c, const Ty& e);
Ty tensor_call(Checker& c, const std::string& n, const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& expect);
Ty elem_fn_body(Checker& c, const ast::Arg& a, const Ty& param, const std::optional<Ty>& want);
Ty tensor_from_fn(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at);
Ty tensor_method(Checker& c, const ast::Expr& recv, const Ty& rt, const std::string& n, ast::Pos at,
                 const std::vector<ast::Arg>& args, const std::optional<Ty>& expect);
Ty tensor_convert(Checker& c, const std::string& n, const Ty& elem, const std::vector<ast::Arg>& args, ast::Pos at);
Ty tensor_map(Checker& c, const Ty& rt, const Ty& elem, const std::vector<ast::Arg>& args, ast::Pos at);
bool float_literal(Checker& c, const ast::Expr& e);
bool tensor_literal_operand(Checker& c, const Ty& tt, const Ty& ot, const ast::Expr& oe);
std::optional<Ty> tensor_binary(Checker& c, const std::string& op, bool arith, const Ty& lt, const Ty& rt, ast::Pos at);

}  // namespace zyl::check

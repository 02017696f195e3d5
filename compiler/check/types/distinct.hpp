#pragma once
// Distinct types: a new type with the representation of a built-in scalar,
// its base. Values are built with `D(x)` and unwrapped with `B(d)`; they mix
// with nothing else, and keep their type through arithmetic.
#include "check/checker.hpp"

namespace zyl::check {

// Distinct types.
std::optional<Ty> distinct_base(const Checker& c, const Ty& t);
bool has_distinct(const Checker& c);
Ty distinct_literal(Checker& c, int64_t s, const std::vector<ast::Arg>& args, ast::Pos at);
std::optional<Ty> distinct_unwrap(Checker& c, const std::string& name, const std::vector<ast::Arg>& args, ast::Pos at);
bool distinct_field(Checker& c, const Ty& t, const std::string& n, ast::Pos at);
// `op`: the bit operator the call was written with, "" for a method's name.
bool distinct_no_method(Checker& c, const Ty& t, const std::string& n, ast::Pos at, const std::string& op = "");
std::optional<Ty> distinct_arith(Checker& c, ast::BinOp op, const Ty& t, ast::Pos at);
std::optional<std::string> distinct_mix(const Checker& c, const Ty& lt, const Ty& rt);
std::optional<Ty> distinct_unary(const Checker& c, bool is_neg, const Ty& t);
std::optional<Ty> distinct_assoc(Checker& c, const TypeDef& d, const std::string& n, ast::Pos at,
                                 const std::vector<ast::Arg>& args, const std::optional<Ty>& expect);
void check_distinct_decls(Checker& c);

}  // namespace zyl::check

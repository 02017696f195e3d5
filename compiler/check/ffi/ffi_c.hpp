#pragma once
// What may cross into C by value: scalars, raw pointers, plain structs of
// those, and callbacks that are declared functions of C types.
#include "check/checker.hpp"

namespace zyl::check {

// C calls and callbacks.
std::optional<std::string> c_struct_why(const Checker& c, const Ty& t, int64_t depth);
bool c_param_type(Checker& c, const Ty& t, ast::Pos at, bool is_result);
void check_extern(Checker& c, const ast::FnDecl& f, const Sig& s);
void check_export(Checker& c, const ast::FnDecl& f, const Sig& s);
void too_many_c_args(Checker& c, Rule r, const ast::FnDecl& f, int64_t ints, int64_t floats, const std::string& what,
                     const std::string& help);
void check_externs(Checker& c);
Ty check_c_call(Checker& c, const std::string& n, const Sig& s, std::vector<Bind> b, const std::vector<ast::Arg>& args,
                ast::Pos at, const std::optional<Ty>& want);
// A call of a C function whose parameter list ends in `...`.
Ty check_variadic(Checker& c, const std::string& n, const Sig& s, const std::vector<ast::Arg>& args, ast::Pos at,
                  const std::optional<Ty>& want);
void cb_name(Checker& c, const ast::Expr& e, Rule rule);
Ty mem_c_fn(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want);

}  // namespace zyl::check

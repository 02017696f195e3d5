#pragma once
// Type resolution, type text, acceptance and the mismatch report.
#include "check/checker.hpp"

namespace zyl::check {

Ty resolve_ret(Checker& c, const ast::TypeRef& t, int64_t fn_index);
Ty resolve_named(Checker& c, const std::string& name, const std::vector<ast::TypeRef>& args, ast::Pos at);
void unknown_type(Checker& c, const std::string& name, ast::Pos at);
// The help and certain fix for another language's big-integer name.
std::optional<Diag> bigint_help(const Checker& c, const Diag& d, const std::string& name, ast::Pos at);
std::vector<Ty> errs_of(const Checker& c, const Ty& res);
bool is_error_type(const Checker& c, const Ty& t);
// For `! Bad` with a plain enum or struct `Bad` (read as a `Bad` with
// inferred errors): a help saying how to fail with it; "" otherwise.
std::string plain_error_help(const Checker& c, const Ty& ret);
// How to turn a value of `got` into the `want` a place takes, when there is a way.
std::optional<std::string> conversion_help(const Checker& c, const Ty& want, const Ty& got);
// The conversion of a local `v` of `got` to `want` (`i.to_u32()`,
// `n.to_float()`) offered on the last report, when one was made since `before`;
// a local that fills a field by its name (`shorthand`) gets that field's
// label, or once converted it would fill the next free field.
void offer_conversion(Checker& c, size_t before, const Ty& want, const Ty& got, const ast::Expr& v,
                      bool shorthand = false);

}  // namespace zyl::check

#pragma once
// Certain fixes for three `else` mistakes, applied to the diagnostic just
// reported: a statement `f() else ...` whose value is dropped, a `_ := ...`
// handler block that ends with no value, and a text fallback that was meant
// as the failure.
#include "check/checker.hpp"

namespace zyl::check {

// Fixes of `else` parts.
void unused_value_help(Checker& c, const ast::Expr& v, const Ty& ok, const ast::Else& o);
void discard_fallback_fix(Checker& c, const Ty& vt, const ast::Else& o, size_t before);
void text_fallback_fix(Checker& c, const ast::Expr& d, const Ty& dt, const Ty& want);
bool else_fits(Checker& c, const Ty& ok, const ast::Else& o);

}  // namespace zyl::check

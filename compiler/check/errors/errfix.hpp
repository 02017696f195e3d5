#pragma once
// The error set that the body of a public function infers, offered as the
// certain fix of the report that asks the function to name its errors.
#include "check/checker.hpp"

namespace zyl::check {

void attach_error_set_fixes(Checker& c);
Diag with_error_set(const Checker& c, const Diag& d, int64_t i, ast::Pos at);
std::string error_written(const Checker& c, const Ty& t, const std::string& home);

}  // namespace zyl::check

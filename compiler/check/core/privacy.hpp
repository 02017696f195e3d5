#pragma once
// Fields private to the module of their struct: every private field of one
// struct that one module uses is named in a single report.
#include "check/checker.hpp"

namespace zyl::check {

// Private fields used from another module.
Diag private_fields_diag(const Checker& c, int64_t s, const std::vector<size_t>& fields, ast::Pos at);
void private_field_use(Checker& c, int64_t s, int64_t i, ast::Pos at);
// Field privacy.
void prelude_param_clash(Checker& c, const std::string& name);

}  // namespace zyl::check

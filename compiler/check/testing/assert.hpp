#pragma once
// The test assertions, calls of functions marked as tests, and the privacy
// and deprecation checks of a resolved call or struct literal.
#include "check/checker.hpp"

namespace zyl::check {

// Test assertions, calls of tests and deprecated functions.
Ty assert_call(Checker& c, const std::string& name, const std::vector<ast::Arg>& args, ast::Pos at);
std::optional<Ty> bare_variant_ty(const Checker& c, const ast::Expr& e);
void reject_test_call(Checker& c, int64_t i, ast::Pos at);
void note_deprecated(Checker& c, int64_t i, ast::Pos at);
bool in_other_module(const Checker& c, ast::Pos decl, ast::Pos use);
void private_literal(Checker& c, int64_t s, ast::Pos at);
void private_fn(Checker& c, int64_t i, ast::Pos at);

}  // namespace zyl::check

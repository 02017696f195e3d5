#pragma once
// The declared conditions (`requires`, `ensures`, struct invariants) must be
// `bool`; field and parameter defaults must be plain constants of their type.
#include "check/checker.hpp"

namespace zyl::check {

// Declared conditions and defaults.
void check_contracts(Checker& c, const ast::FnDecl& f, const Ty& ret);
void check_bodyless_contracts(Checker& c, int64_t idx, const ast::FnDecl& f);
void check_invariants(Checker& c, int64_t s);
void check_field_defaults(Checker& c, int64_t s);
void check_param_defaults(Checker& c, const ast::FnDecl& f, const Sig& sig);

}  // namespace zyl::check

#pragma once
// Every impl held against its trait once all signatures are known, and the
// texts other diagnostics borrow: a method's signature, how a type comes to
// implement a trait, and what an `any Trait` value allows.
#include "check/checker.hpp"

namespace zyl::check {

// Impls held against their traits, derived impls.
void check_impls(Checker& c);
std::string sig_text(const Checker& c, int64_t f, const Sig& sig);
std::optional<std::string> how_to_implement(const Checker& c, const Ty& t, int64_t tr);
std::string impl_help(const Checker& c, const Ty& t, int64_t tr);
bool callable_through_any(const Checker& c, int64_t tr, int64_t f);
bool whole_trait_through_any(const Checker& c, int64_t tr);

}  // namespace zyl::check

#pragma once
// Impls of prelude traits with an empty body, which derive the trait field by
// field; the `uses` field list of `impl Hash`; why a type isn't `Hash`.
#include "check/checker.hpp"

namespace zyl::check {

void check_derived(Checker& c, int64_t i, int64_t tr, const Ty& target);
void check_hash_uses(Checker& c, const ast::ImplDecl& imp, const Ty& target);
std::string hash_cause(const Checker& c, const Ty& t);
// The walk of both, with the structs and enums being explained on its path.
std::string hash_cause_in(const Checker& c, const Ty& t, std::vector<std::string>& explaining);
std::string hash_parts_in(const Checker& c, const Ty& t, std::vector<std::string>& explaining);

}  // namespace zyl::check

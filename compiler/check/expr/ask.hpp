#pragma once
// Holes: `todo` stands for a value still to write, and `uhwhatnow?` asks
// what fits there: the expected type and the candidates in scope, ranked so
// the simplest, most direct answer comes first.
#include "check/checker.hpp"

namespace zyl::check {

// Holes and the hole that asks what fits.
Ty hole(Checker& c, ast::Pos at, const std::optional<Ty>& expect);
Ty ask_hole(Checker& c, ast::Pos at, const std::optional<Ty>& expect);
std::string scope_names(const Checker& c);
std::vector<Fit> ranked_fits(const Checker& c, const Ty& want, ast::Pos at);
void field_fits(const Checker& c, const Ty& want, const Local& l, bool is_self, ast::Pos at, std::vector<Fit>& fits);
void method_fits(const Checker& c, const Ty& want, const Local& l, ast::Pos at, std::vector<Fit>& fits);
void fn_fits(const Checker& c, const Ty& want, ast::Pos at, std::vector<Fit>& fits);
std::optional<Fit> call_fit(const Checker& c, const Ty& want, const Sig& sig, const std::string& text, int64_t i);
std::string arg_for(const Checker& c, const Ty& ty, const std::string& pname);

}  // namespace zyl::check

#pragma once
// Method calls that resolve through traits: the candidates a name has on a
// receiver, calls of a trait's method on a value, the qualified form
// `Trait.name(x, ...)`, and associated functions of built-in types.
#include "check/checker.hpp"

namespace zyl::check {

// The method names that a trait and another trait, a type's own method or
// the prelude's every-type methods share, read off the declarations alone;
// of them, those that some type has from two sources, whose trait calls
// are kept in `trait_picks`.
std::set<std::string> shared_method_names(const ast::Program& p);
std::set<std::string> clash_names(const Checker& c);
// Methods found through traits and impls.
std::vector<Cand> candidates(const Checker& c, const Ty& rt, const std::string& name);
std::optional<Ty> candidate_call(Checker& c, const ast::Expr& recv, const Ty& rt, const std::string& name, ast::Pos at,
                                 const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
Ty trait_call(Checker& c, int64_t tr, const Ty& rt, const ast::Expr& recv, const std::string& name, ast::Pos at,
              const std::vector<ast::Arg>& args, const std::optional<Ty>& want);
void record_impl_target(Checker& c, ast::Pos at, int64_t impl, int64_t tr, const std::string& name);
Ty qualified(Checker& c, int64_t tr, const std::string& name, ast::Pos at, const std::vector<ast::Arg>& args);
std::optional<Ty> builtin_assoc_call(Checker& c, const Ty& ty, const std::string& n, ast::Pos at,
                                     const std::vector<ast::Arg>& args, const std::optional<Ty>& expect);

}  // namespace zyl::check

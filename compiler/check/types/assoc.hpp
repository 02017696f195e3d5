#pragma once
// Associated functions of traits (no `self`), called through a type
// parameter bounded by the trait, or through a type that implements it.
#include "check/checker.hpp"

namespace zyl::check {

// Associated functions of traits.
std::optional<int64_t> trait_method(const Checker& c, int64_t t, const std::string& n);
std::optional<int64_t> assoc_fn(const Checker& c, int64_t t, const std::string& n);
// The trait's own body of its associated function `n`, which an impl that
// doesn't declare `n` takes.
std::optional<int64_t> trait_default(const Checker& c, int64_t t, const std::string& n);
std::optional<Ty> param_assoc_call(Checker& c, const std::string& tn, const std::string& n, ast::Pos at,
                                   const std::vector<ast::Arg>& args, const std::optional<Ty>& expect);
std::optional<Ty> impl_assoc_call(Checker& c, const TypeDef& d, const std::optional<std::vector<Bind>>& targs,
                                  const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                                  const std::optional<Ty>& expect);

// The type and its kind (`struct`, `enum`) whose brackets declare the type
// parameter `tn` of the method being checked, when the method itself does not.
std::optional<std::pair<std::string, std::string>> owner_declaring(const Checker& c, const std::string& tn);

}  // namespace zyl::check

#pragma once
// The program's `impl Trait for Type` declarations and the one question the
// rest of the checker asks about traits: does a type implement a trait?
#include "check/checker.hpp"

namespace zyl::check {

// Impl collection and the implementation test.
void collect_impls(Checker& c);
std::vector<int64_t> owner_params(Checker& c, const std::vector<int64_t>& declared, const ast::Owner& owner);
bool implements(const Checker& c, const Ty& t, int64_t tr);
bool implements_in(const Checker& c, const Ty& t, int64_t tr, std::vector<std::string>& seen);
// What a bound `[T Tr]` takes: a type that implements the trait, or a number
// for an operator trait.
bool meets_bound(const Checker& c, const Ty& t, int64_t tr, std::vector<std::string>& seen);
bool impl_applies(const Checker& c, int64_t i, const Ty& t, const std::string& con, std::vector<std::string>& seen);
bool auto_derives(const Checker& c, const Ty& t, const std::string& con, int64_t tr, std::vector<std::string>& seen);
bool custom_eq(const Checker& c, const Ty& t);
bool custom_eq_con(const Checker& c, const Ty& t);
std::vector<Ty> field_types_of(const Checker& c, const Ty& t);
bool provides(const Checker& c, int64_t b, int64_t tr);
bool is_to_json(const Checker& c, int64_t tr);
std::optional<int64_t> prelude_trait(const Checker& c, const std::string& name);

// A type argument must implement its parameter's bound (gen.bound.3).
void require(Checker& c, const Ty& t, int64_t tr, ast::Pos at, const std::string& what);
void check_deferred_bounds(Checker& c);

}  // namespace zyl::check

#pragma once
// What a test receives through its parameters: the fixtures its `@needs`
// attributes name, and generated values for every other parameter; which
// types are unique, and the fields that make their owner unique.
#include "check/checker.hpp"

namespace zyl::check {

// Fixtures and generated test values.
// The top-level function of that name; from the file of `from`, when given.
std::optional<ast::FnDecl> top_level_fn(const Checker& c, const std::string& name, const ast::FnDecl* from = nullptr);
std::string written_type(const ast::TypeRef& t);
void check_with(Checker& c, const ast::FnDecl& f);
void check_prop_params(Checker& c, const ast::FnDecl& f);
std::optional<std::string> ungeneratable(Checker& c, const ast::TypeRef& t, std::vector<std::string> seen);
bool is_unique(const Checker& c, const Ty& t);
// Reports a unique type held where only a copyable one may be.
void no_unique(Checker& c, const Ty& t, ast::Pos at, const std::string& place);
void check_unique_fields(Checker& c);
Ty ref_expr(Checker& c, const ast::Expr& value, ast::Pos at, const std::optional<Ty>& want);
bool ref_content_built(const Ty& t);
// A channel, mutex, atomic, task group or pointer: the build has no optional of one.
bool no_optional_handle(const Ty& t);
// A list of task groups or of pointers written out (a literal, a type),
// which the build has no form of: refused at `at`.
bool refuse_unbuilt_list(Checker& c, const Ty& elem, ast::Pos at);
// What a task group can be kept in instead of a list, map or optional.
extern const char* const GROUP_HOLD_HELP;
// An optional of a handle, which the build has no form of: refused at `at`.
void refuse_optional_handle(Checker& c, const Ty& x, ast::Pos at);

}  // namespace zyl::check

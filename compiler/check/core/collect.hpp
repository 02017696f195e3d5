#pragma once
// The checker's state, its diagnostic helpers, declaration collection, the
// module-level rules and the entry points with their order of checks.
#include "check/checker.hpp"

namespace zyl::check {

// Collection.
void collect_traits(Checker& c);
void collect_supers(Checker& c);
std::optional<int64_t> trait_named(Checker& c, const std::string& name, ast::Pos at, Rule rule);
std::vector<int64_t> declare_generics(Checker& c, const std::vector<ast::GenericParam>& gs,
                                      const ast::ImplDecl* in_impl = nullptr);
void collect_types(Checker& c);
void resolve_fields(Checker& c);
void collect_fns(Checker& c);
void register_fn(Checker& c, int64_t i);
void register_method(Checker& c, int64_t i);
std::optional<std::string> free_fn_owner(const Checker& c, int64_t i);
void collect_consts(Checker& c);
void constant_expr(Checker& c, const ast::Expr& e);
void const_unsupported(Checker& c, ast::Pos pos, const std::string& what, Rule code);
void check_main(Checker& c);
// Declarations the build has no form of: `Task` types written into
// signatures and fields.
void refuse_unbuilt_decls(Checker& c);
// Whether a written type holds the built-in `Task` (no type of the
// program is named so).
bool writes_task(const Checker& c, const ast::TypeRef& t);
// A generic call that gives back a task handle its type parameters hold,
// which the build follows only in the function that spawned it.
void refuse_task_binds(Checker& c, const std::string& name, const Sig& s, const std::vector<Bind>& b, ast::Pos at);
// Whether the written result of f names a type that was reported unknown.
bool result_names_unknown(const Checker& c, const ast::FnDecl& f);
void check_attrs(Checker& c);
void check_needs_caps(Checker& c, const ast::FnDecl& f);
// Whether a result type is `! E` on nothing: it can only fail.
bool fails_only(const Ty& t);
// Whether the names hold x.
bool names_hold(const std::vector<std::string>& xs, const std::string& x);
// The type parameters of a declaration, made visible while its parts resolve.
std::vector<Scoped> scoped_of(const Checker& c, const std::vector<int64_t>& ids);

}  // namespace zyl::check

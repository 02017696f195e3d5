#pragma once
// Patterns that take values apart below the top level: each is typed
// against its value, binds its names and is reduced to a shape for the
// usefulness test of `match`.
#include "check/checker.hpp"
#include "check/match/patterns.hpp"

namespace zyl::check {

std::vector<Ty> struct_fields(const Checker& c, const Ty& s);
std::vector<Binding> nest_arm(Checker& c, const Ty& st, const ast::Arm& arm, NestState& ns);
void nest_wild_warn(Checker& c, const Ty& st, const NestState& ns, ast::Pos at);
std::optional<int64_t> top_variant(const Checker& c, const Ty& st, const ast::Pattern& p);
NCov npat(Checker& c, const Ty& t, const ast::Pattern& p, std::vector<Binding>& out);
Ty narrowed_ty(const Checker& c, const Ty& declared, ast::Pos at, const std::optional<Ty>& want);
void nbind(Checker& c, const Ty& t, const std::string& name, ast::Pos at, std::vector<Binding>& out);
bool lone_name_binds(const Checker& c, const Ty& t, const ast::Pattern::Variant& v);
NCov nvariant(Checker& c, const Ty& t, const ast::OptBox<std::string>& qualifier, const std::string& name, ast::Pos at,
              const SubPats& s, std::vector<Binding>& out);
NCov nstruct(Checker& c, const Ty& t, const std::string& name, ast::Pos at, const SubPats& s, std::vector<Binding>& out);
std::vector<NCov> by_label(Checker& c, const std::vector<std::string>& names, const std::vector<Ty>& types,
                           const std::vector<std::string>& labels, const std::vector<ast::Pattern>& fields,
                           const std::string& what, std::vector<Binding>& out);

}  // namespace zyl::check

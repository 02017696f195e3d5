#pragma once
// Error sets: adding error types to an inferred set or finding them missing
// from a declared one, and the fixes that let a function pass an error on.
#include "check/checker.hpp"

namespace zyl::check {

// Error sets, `?` and `else` parts.
std::vector<Ty> add_errors(Checker& c, const Ty& want, const std::vector<Ty>& found);
std::vector<std::string> type_names_sorted(const Checker& c, const std::vector<Ty>& ts);
void note_error_flow(Checker& c, ast::Pos at, const std::string& kind, const std::string& form, const ast::Expr* e,
                     const std::vector<Ty>& errs, bool with_context);
std::optional<std::string> widened_errors(const Checker& c, const std::vector<Ty>& errs);
bool alias_used(const Checker& c, const std::string& name, ast::Pos at);
std::optional<SigFix> signature_fix(const Checker& c, const std::vector<Ty>& errs);
void signature_fix_last(Checker& c, const std::vector<Ty>& errs);
void try_fix_at(Checker& c, const Ty& t, ast::Pos at, std::optional<ast::Pos> mark_at = std::nullopt);

}  // namespace zyl::check

#pragma once
// `match` expressions: the route chosen by the scrutinee's type, enum arms
// on the flat route, literal and range patterns, and the report of what the
// arms leave uncovered.
#include "check/checker.hpp"
#include "check/match/patterns.hpp"

namespace zyl::check {

// The hooks of the later checks: members, patterns, `?`, `else`,
// function literals and moves type their parts and answer what the
// declarations say, or `Unknown`.
Ty match_expr(Checker& c, const ast::Expr::Match& m, const std::optional<Ty>& want, bool need);
// `match` and its patterns (patterns.cpp, nested.cpp, exhaust.cpp,
// tuple_patterns.cpp, errmatch.cpp).
int64_t error_count(const Checker& c);
bool allows_catch_all(const Checker& c);
// `rest` are the variants an arm names only with some of their values;
// `written` is then the arm that would take the place of `_`.
void catch_all_warning(Checker& c, const std::vector<std::string>& open, ast::Pos at,
                       const std::vector<std::string>& rest = {}, const std::vector<std::string>& written = {});
std::vector<Ty> variant_fields(const Checker& c, const Ty& e, int64_t v);
std::vector<Binding> pattern(Checker& c, int64_t e, const std::vector<Ty>& args, const ast::Pattern& p, Cov& cov);
// A pattern's qualifier with a module's alias read as the module, as the
// file at `at` imports it: with `use std.fs as files`, `files.IoKind` names
// `fs.IoKind`; with `use geo as g`, `g.Pt` names `geo.Pt`.
std::string alias_written(const Checker& c, const std::string& q, ast::Pos at);
std::vector<Binding> variant_pattern(Checker& c, const Ty& et, const ast::Pattern::Variant& x, Cov& cov);
// Reports `n` as no variant of `en`; true when the name, `bare` (written
// alone, unqualified), reads as a binding meant to take the other variants.
bool no_variant(Checker& c, const ast::EnumDecl& en, const std::string& n, ast::Pos at, bool bare = false);
void field_count(Checker& c, const ast::Variant& decl, int64_t given, ast::Pos at);
void literal_pattern(Checker& c, const Ty& t, const ast::Pattern& p, Cov& cov);
bool range_pattern(Checker& c, const Ty& t, const ast::Literal& lo, const ast::Literal& hi, bool inclusive, ast::Pos at,
                   bool covered);
void missing_arms(Checker& c, const std::vector<ast::Arm>& arms, ast::Pos at, const std::string& message,
                  const std::string& help, const std::vector<std::string>& cases);
Ty with_nones(Checker& c, const Agree& a, Ty t, const std::string& what);
void nest_missing(Checker& c, const Ty& st, const NestState& ns, const std::vector<ast::Arm>& arms, ast::Pos at);

}  // namespace zyl::check

#pragma once
// `match` on an error union: arms select a member type, or a variant of an
// enum member, and the matched name takes that member's type in the arm.
#include "check/checker.hpp"
#include "check/match/patterns.hpp"

namespace zyl::check {

Ty union_match(Checker& c, const ast::Expr& scrutinee, const std::vector<Ty>& members, const std::vector<ast::Arm>& arms,
               ast::Pos at, const std::optional<Ty>& want, bool need);
std::optional<Ty> member_arm(Checker& c, const std::vector<Ty>& members, const ast::Pattern& p, UnionState& u, bool& cell,
                             std::vector<Binding>& binds);
int64_t member_named(const Checker& c, const std::vector<Ty>& members, const std::string& n, ast::Pos at);
void not_member(Checker& c, const std::vector<Ty>& members, const std::string& full, ast::Pos at);

}  // namespace zyl::check

#pragma once
// Tuple patterns in `match`: arms checked element by element, the arm that
// matches every tuple, and the names any pattern would bind.
#include "check/checker.hpp"
#include "check/match/patterns.hpp"

namespace zyl::check {

std::vector<Binding> tuple_arm(Checker& c, const std::vector<Ty>& elems, const ast::Pattern& p, Cov& cov);
std::vector<Binding> elem_pattern(Checker& c, const Ty& t, const ast::Pattern& p, bool& covers);

}  // namespace zyl::check

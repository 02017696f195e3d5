#pragma once
// The move checker: walks each body again in source order, carrying the
// names whose value was moved away along every path, and reports uses after
// a move, moves that a loop or comprehension would repeat, and deferred
// statements that use or move a moved name.
#include "check/checker.hpp"

namespace zyl::check {

std::vector<Diag> check_moves(Checker& c);

}  // namespace zyl::check

#pragma once
// Functions marked `@tool`: an attached agent calls them on the running
// app's state, sending arguments and reading the result as text, so each
// must be a method with `self`, with types an agent can describe.
#include "check/checker.hpp"

namespace zyl::check {

// Functions offered to attached agents.
std::vector<Diag> check_tools(const Checker& c, const ast::Program& p);

}  // namespace zyl::check

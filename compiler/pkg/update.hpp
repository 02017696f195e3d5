#pragma once
// `zyl pkg update [NAME...]`.
#include <string>
#include <utility>
#include <vector>

#include "pkg/graph.hpp"

namespace zyl::pkg {

// The "locked NAME COMMIT" lines, and the names no manifest has as a git
// dependency.
std::pair<std::vector<std::string>, std::vector<syntax::Diag>> update(const Packages& k,
                                                                      const std::vector<std::string>& names);
// The exit status: 0, or 2 on a usage error or any problem.
int command(const std::vector<std::string>& words);

}  // namespace zyl::pkg

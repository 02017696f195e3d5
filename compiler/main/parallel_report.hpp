#pragma once
// `zyl effects --parallel`: the verdict on every loop of a program and the
// runs of heavy calls that could be forked, as text or JSON.
#include <string>

#include "ast/program.hpp"

namespace zyl::main {

// `path` stands in for a position's file when the program has no files.
std::string parallel_report(const ast::Program& p, const std::string& path, bool json);

}  // namespace zyl::main

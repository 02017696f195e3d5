#pragma once
// The program's `use` lines of the standard library: a module that exists,
// no submodules, each imported once per file.
#include "check/checker.hpp"

namespace zyl::check {

// The standard library's `use` lines.
void check_uses(Checker& c);
std::string file_path_at(const Checker& c, ast::Pos at);

}  // namespace zyl::check

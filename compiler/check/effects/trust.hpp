#pragma once
// A program that arrives as JSON was written by someone else: its indices,
// lines and permissions are checked before anything reads them.
#include <optional>
#include <string>

#include "ast/program.hpp"

namespace zyl::check {

// The first problem of a program read from JSON, or none when the checker
// may read it: an index out of its list, a file base other than its place,
// a declaration in the prelude's lines, or a permission it grants itself.
std::optional<std::string> untrusted(const ast::Program& p);

}  // namespace zyl::check

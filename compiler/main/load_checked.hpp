#pragma once
// The start of the commands that report on a checked program: load it,
// report its diagnostics (the checker's only when loading found none), and
// go on only when none of them is an error.
#include <optional>
#include <string>

#include "load/load.hpp"

namespace zyl::main {

// None after a report that ends the command with status 2.
std::optional<load::Loaded> load_checked(const std::string& path, const std::string& std_dir, bool json);

}  // namespace zyl::main

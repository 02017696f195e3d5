#pragma once
// The start of the commands that report on a checked program: load it,
// report its diagnostics (the checker's only when loading found none), and
// go on only when none of them is an error.
#include <optional>
#include <string>

#include "load/load.hpp"

namespace zyl::main {

// None after a report that ends the command with status 2. A library (a
// program tested or described, not run) may have no `main`.
std::optional<load::Loaded> load_checked(const std::string& path, const std::string& std_dir, bool json,
                                         bool library = false);
// The diagnostic of a program without `main`, which a library leaves out.
bool missing_main(const std::string& rule, const std::string& message);

}  // namespace zyl::main

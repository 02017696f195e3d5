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
// The same without printing: the program (none when loading failed, with
// the failure in `error`), the report of its diagnostics, and whether one of
// them is an error.
struct Checked {
    std::optional<load::Loaded> loaded;
    std::string error;
    std::string report;
    bool errors = false;
};
Checked load_quiet(const std::string& path, const std::string& std_dir, bool json, bool library = false);
// Prints what load_quiet found; the program when it has no errors.
std::optional<load::Loaded> report_checked(Checked c);
// The diagnostic of a program without `main`, which a library leaves out.
bool missing_main(const std::string& rule, const std::string& message);

}  // namespace zyl::main

#pragma once
// The names of the standard modules, drawn from the table of standard
// functions: the one list the parser's habits, the loader and the checker
// read.
#include <string>
#include <vector>

namespace zyl::stdfn {

// The modules with a function row in stdfns.def, without "std.", in the
// table's order.
const std::vector<std::string>& module_names();

// The standard modules written in zyl (source_modules.def), with "std.", in
// the table's order: all of them, and those the checker reads as packages.
const std::vector<std::string>& source_module_names();
const std::vector<std::string>& package_module_names();

}  // namespace zyl::stdfn

#pragma once
// `zyl build`: the command line and the choice between the native build
// cache and a fresh compilation; also the bootstrap forms that print
// executables as hexadecimal text.
#include <optional>
#include <string>
#include <vector>

#include "compile/compile.hpp"

namespace zyl::main {

extern const std::string BUILD_USAGE;

// Whether a text reads as a decimal integer greater than 0.
bool positive(const std::string& s);
// None for a command line that gets the usage text; `bad` is then given the
// word it couldn't take, if one was to blame.
std::optional<compile::Build> read_build_args(const std::vector<std::string>& args, std::string* bad = nullptr);
// Returns 0 once the executable is written; everything else ends the process.
int build_cli(const std::vector<std::string>& args);

// `build FILE RT [TARGET MS MB STD]` with every argument; `build-many` with
// the arguments after its word.
int bootstrap_build(const std::vector<std::string>& all);
int build_many(const std::vector<std::string>& rest);

}  // namespace zyl::main

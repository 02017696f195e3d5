#pragma once
// `zyl prepare` and `zyl run`: the host executable of a program taken from
// the native build cache, built and stored first when missing, and used in
// place.
#include <string>
#include <vector>

namespace zyl::main {

extern const char* const PREPARE_USAGE;

// The cache entry of the program for the host's target.
std::string cli_prepare_with(const std::string& file, const std::string& ms, const std::string& mb, bool attach);
int cli_prepare_cmd(const std::vector<std::string>& args);
// Returns the program's exit status.
int cli_run(const std::vector<std::string>& args);

}  // namespace zyl::main

#pragma once
// `zyl parse FILE...`: the program JSON line and the diagnostic lines of each file.
#include <string>
#include <vector>

namespace zyl::main {

int parse_command(const std::vector<std::string>& rest, const std::vector<std::string>& all);

}  // namespace zyl::main

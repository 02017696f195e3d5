#pragma once
// Developer dumps run by `main` itself.
#include <string>
#include <vector>

namespace zyl::main {

// `zyl tokens FILE...`: the token dump of each file.
int tokens_command(const std::vector<std::string>& rest, const std::vector<std::string>& all);

}  // namespace zyl::main

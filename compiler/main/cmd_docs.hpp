#pragma once
// `zyl docs FILE...` and `zyl doctests FILE...`: the doc comments of each
// file, and the tests made from their examples.
#include <string>
#include <vector>

namespace zyl::main {

int docs_command(const std::vector<std::string>& rest, const std::vector<std::string>& all);
int doctests_command(const std::vector<std::string>& rest, const std::vector<std::string>& all);

}  // namespace zyl::main

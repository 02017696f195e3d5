#pragma once
// `zyl try`: patch sets checked and tested on scratch copies.
#include <string>
#include <vector>

namespace zyl::main {

int try_command(const std::vector<std::string>& args, const std::string& std_dir);

}  // namespace zyl::main

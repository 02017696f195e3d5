#pragma once
// `zyl effects [--json] FILE|DIR`: what every function of a program may do.
#include <string>
#include <vector>

namespace zyl::main {

int effects_command(const std::vector<std::string>& args, const std::string& std_dir);

}  // namespace zyl::main

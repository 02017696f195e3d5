#pragma once
// `zyl eval`: the value and type of expressions, with no file.
#include <string>
#include <vector>

namespace zyl::main {

int eval_command(const std::vector<std::string>& args, const std::string& std_dir);

}  // namespace zyl::main

#pragma once
// `zyl mv`: declarations moved into a module through the editor's move.
#include <string>
#include <vector>

namespace zyl::main {

int mv_command(const std::vector<std::string>& args, const std::string& std_dir);

}  // namespace zyl::main

#pragma once
// `zyl header FILE|DIR [-o OUT.h]`: the C header of a program's exports.
#include <string>
#include <vector>

namespace zyl::main {

int header_command(const std::vector<std::string>& args, const std::string& std_dir);

}  // namespace zyl::main

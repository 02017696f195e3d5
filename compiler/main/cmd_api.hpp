#pragma once
// `zyl api` and its raw dumps of tokens, trees and the loaded program.
#include <string>
#include <vector>

namespace zyl::main {

int api_cmd(const std::vector<std::string>& args, const std::string& std_dir);
int api_syntax(const std::vector<std::string>& args, const std::string& std_dir);

}  // namespace zyl::main

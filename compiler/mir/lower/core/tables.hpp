#pragma once
#include <string>
#include <vector>

namespace zyl::mir {

// Standard modules written as source and compiled with a program that
// uses them.
const std::vector<std::string>& STD_ZYL();

}  // namespace zyl::mir

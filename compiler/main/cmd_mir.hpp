#pragma once
// `zyl mir FILE [RT]`: the MIR text of a lowered program, lowered with the
// runtime of the directory RT when one is given.
#include <string>
#include <vector>

namespace zyl::main {

int mir_command(const std::vector<std::string>& rest, const std::vector<std::string>& all);

}  // namespace zyl::main

#pragma once
// `zyl mir FILE [RT]`: the MIR text of a lowered program, lowered with the
// runtime of the directory RT when one is given. Two forms for the tests:
// `zyl mir --passes A,B FILE.mir` prints the MIR text of FILE.mir after the
// named passes, in that order, and `zyl mir --switches` the words
// ZYL_OPT_OFF can name that keep a program's output.
#include <string>
#include <vector>

namespace zyl::main {

int mir_command(const std::vector<std::string>& rest, const std::vector<std::string>& all);

}  // namespace zyl::main

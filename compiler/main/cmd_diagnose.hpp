#pragma once
// `zyl diagnose FILE...`: the syntax report of each file.
#include <string>
#include <vector>

namespace zyl::main {

// Prints the report of every file that has lexer or parser diagnostics; a
// clean file prints nothing, not even its header. Ends with 0 even when it
// printed errors: it is a dump.
int diagnose_command(const std::vector<std::string>& rest, const std::vector<std::string>& all);

}  // namespace zyl::main

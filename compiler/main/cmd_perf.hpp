#pragma once
// `zyl perf --explain FN FILE`: what the native optimiser did with each loop
// of one function, from the remarks the lowering wrote for it
// (ZYL_PERF_EXPLAIN naming FN) and the checker's parallel verdicts.
#include <string>
#include <vector>

namespace zyl::main {

int perf_command(const std::vector<std::string>& args);

}  // namespace zyl::main

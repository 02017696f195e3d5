#pragma once
// Loops poll the run's time limit; a program that recurses without looping
// would never meet its deadline, so calls that stay inside a cycle of the
// call graph poll too.
#include <cstdint>
#include <map>
#include <string>

#include "mir/ir/mir.hpp"

namespace zyl::codegen {

// The program's functions that can reach themselves through direct calls,
// each with the number of its cycle; none when the module has no poll
// entry (a module lowered without the runtime).
std::map<std::string, int64_t> call_cycles(const mir::Module& m);
// `f` with a poll before each direct call into its own cycle. With `covered`
// a call that a poll already precedes on every road from the entry (earlier
// in its block or in a block that dominates it) gets none: each activation
// polls once that way.
mir::Func poll_cycles(const mir::Func& f, const std::map<std::string, int64_t>& cycles, bool covered);

}  // namespace zyl::codegen

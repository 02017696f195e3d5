#pragma once
// A switch whose values fall into a few runs of one target each jumps by a
// chain of compares instead of through a table: a branch costs less than
// an indirect jump the predictor keeps missing (an NFA's step over its
// states' kinds), and a run merges the values several arms share. The back
// ends encode the steps.
#include <cstdint>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::codegen {

// At most this many runs take the compares; more keep the table.
inline constexpr size_t SWITCH_CHAIN_RUNS = 4;

// How the switched value stands to the compared one, unsigned, for a
// branch to be taken.
enum class SwitchRel : uint8_t { Below, Equal };

struct SwitchStep {
    enum class Kind : uint8_t { Compare, Branch, Jump } kind;
    uint64_t value = 0;                // Compare: what the switched value is compared with
    SwitchRel rel = SwitchRel::Below;  // Branch: when it is taken
    int64_t block = -1;                // Branch, Jump: the target
};

// The steps of switch t as compares in the order of its values, one per
// run: below the next run's first value is this run's target, and a
// next run of one value is the same compare's equal side. Empty when t
// has more than SWITCH_CHAIN_RUNS runs. A switch in range
// (mir::switch_in_range) has no default run past its cases. The steps end
// in a jump.
std::vector<SwitchStep> switch_chain(const mir::Term& t, bool in_range);

}  // namespace zyl::codegen

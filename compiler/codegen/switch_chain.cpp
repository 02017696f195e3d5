/*
 * Turns a switch into compare and branch steps by merging neighbouring values with one target into
 * runs.
 */
#include "codegen/switch_chain.hpp"

namespace zyl::codegen {

std::vector<SwitchStep> switch_chain(const mir::Term& t, bool in_range) {
    struct Run {
        uint64_t lo, hi;
        int64_t target;
    };
    size_t n = t.targets.size() - 1;
    std::vector<Run> runs;
    auto add = [&](uint64_t lo, uint64_t hi, int64_t target) {
        if (!runs.empty() && runs.back().target == target) {
            runs.back().hi = hi;
        } else {
            runs.push_back({lo, hi, target});
        }
    };
    for (size_t k = 0; k < n; ++k) add(k, k, t.targets[k]);
    // Without cases the default goes in even for a switch in range, so runs is not empty and last
    // can't wrap.
    if (!in_range || n == 0) add(n, UINT64_MAX, t.targets.back());
    if (runs.size() > SWITCH_CHAIN_RUNS) return {};
    using K = SwitchStep::Kind;
    std::vector<SwitchStep> steps;
    // The value is at least runs[i].lo here.
    size_t i = 0, last = runs.size() - 1;
    while (i < last) {
        const Run& next = runs[i + 1];
        steps.push_back({K::Compare, next.lo, SwitchRel::Below, -1});
        steps.push_back({K::Branch, 0, SwitchRel::Below, runs[i].target});
        // One compare serves both branches, then the run is skipped: runs 0..1, 2 and 3.. give
        // compare 2, below, equal, jump. The last run is left to the jump.
        if (next.lo == next.hi && i + 1 < last) {
            steps.push_back({K::Branch, 0, SwitchRel::Equal, next.target});
            i += 2;
        } else {
            i += 1;
        }
    }
    steps.push_back({K::Jump, 0, SwitchRel::Below, runs[last].target});
    return steps;
}

}  // namespace zyl::codegen

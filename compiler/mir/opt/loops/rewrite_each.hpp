#pragma once
// The loop passes that rewrite one loop at a time: a rewrite adds blocks,
// so the loops are found again after each, eight rounds at most.
#include <vector>

#include "mir/ir/loops.hpp"

namespace zyl::mir {

// `one` rewrites the loop it is given when it takes it and says so; true
// when any loop was rewritten.
template <class One>
bool rewrite_each_loop(Func& f, One one) {
    bool any = false;
    for (int round = 0; round < 8; ++round) {
        auto loops = find_loops(f);
        std::vector<Def> defs = defs_of(f);
        bool done = false;
        for (const LoopInfo& lp : loops)
            if (one(loops, lp, defs)) {
                done = true;
                break;
            }
        if (!done) break;
        any = true;
    }
    return any;
}

}  // namespace zyl::mir

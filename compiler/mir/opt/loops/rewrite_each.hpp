#pragma once
// The loop passes that rewrite one loop at a time: a rewrite adds blocks,
// so the loops are found again after each, eight rounds at most.
#include <optional>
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

// A loop with a preheader whose header only tests `i < n`, i an int among
// its params and n from outside, for a body inside and an exit outside.
struct HeaderTest {
    int64_t i = -1;
    int64_t k = -1;  // i's position among the header's params
    int64_t n = -1;
};

inline std::optional<HeaderTest> header_only_tests(const Func& f, const std::vector<Def>& defs,
                                                   const LoopInfo& lp) {
    if (lp.header <= 0 || lp.pre < 0) return std::nullopt;
    const Block& h = f.blocks[size_t(lp.header)];
    const Term& t = h.term;
    if (t.kind != TermKind::Branch || t.cond < 0 || !lp.member[size_t(t.targets[0])] ||
        lp.member[size_t(t.targets[1])] || !t.args[0].empty())
        return std::nullopt;
    if (h.insts.size() != 1 || h.insts[0].dst != t.cond || h.insts[0].opcode != Opcode::Lt) return std::nullopt;
    HeaderTest r;
    r.i = h.insts[0].a;
    r.n = h.insts[0].b;
    r.k = param_index(h, r.i);
    if (r.k < 0 || f.vals[size_t(r.i)].tag != TyTag::Int || inside(defs, lp, r.n)) return std::nullopt;
    return r;
}

}  // namespace zyl::mir

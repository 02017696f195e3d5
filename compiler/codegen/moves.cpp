/*
 * Orders a set of simultaneous moves into single ones that a sink can emit, and picks the
 * allocator's spill moves for one block boundary. Moves whose destination is no longer read go
 * first, each freeing its source for the next. Once none is free, what remains is cycles, opened
 * by an exchange or the scratch location.
 */
#include "codegen/moves.hpp"

#include <algorithm>

namespace zyl::codegen {

void parallel_moves(const std::vector<Move>& moves, const MoveSink& sink) {
    std::vector<Move> pending;
    for (const Move& m : moves)
        if (m.dst >= 0 && m.dst != m.src) pending.push_back(m);
    auto is_source = [&](int64_t d, size_t skip) {
        for (size_t j = 0; j < pending.size(); ++j)
            if (j != skip && pending[j].src >= 0 && pending[j].src == d) return true;
        return false;
    };
    while (!pending.empty()) {
        bool done = false;
        for (size_t k = 0; k < pending.size(); ++k) {
            if (is_source(pending[k].dst, k)) continue;
            sink.emit(pending[k]);
            pending.erase(pending.begin() + long(k));
            done = true;
            break;
        }
        if (done) continue;
        // Every move left is on a cycle.
        Move p = pending[0];
        // For 1<-2 and 2<-1, an exchange leaves 2<-2, which is dropped. Without one, 1 is saved in
        // the scratch, then 1<-2 and 2<-scratch are both free to go.
        int64_t d = p.dst, s = p.src;
        if (sink.exchange && sink.exchange(p)) {
            // d and s have traded places: the moves that read one read the other.
            pending.erase(pending.begin());
            std::vector<Move> rest;
            for (Move m : pending) {
                if (m.src == d) {
                    m.src = s;
                } else if (m.src == s) {
                    m.src = d;
                }
                if (m.dst != m.src) rest.push_back(m);
            }
            pending = rest;
            continue;
        }
        // The save must be as wide as the widest read of d, or a vector would lose its upper
        // lanes.
        int64_t lanes = 0;
        for (const Move& m : pending)
            if (m.src == d) lanes = std::max(lanes, m.lanes);
        int64_t t = p.is_float ? sink.float_scratch : sink.int_scratch;
        sink.emit(Move{t, d, 0, "", p.is_float, lanes});
        for (Move& m : pending)
            if (m.src == d) m.src = t;
    }
}

std::vector<Move> boundary_moves(const std::vector<SpillMove>& spills, int64_t b, bool at_end) {
    std::vector<Move> out;
    for (const auto& s : spills) {
        // Stores belong to the block's end and reloads to its start, so one comparison selects
        // both.
        if (s.block != b || s.store != at_end) continue;
        if (at_end) {
            out.push_back(Move{s.slot, s.reg, 0, "", s.is_float, 0});
        } else {
            out.push_back(Move{s.reg, s.slot, 0, "", s.is_float, 0});
        }
    }
    return out;
}

bool has_boundary_moves(const std::vector<SpillMove>& spills, int64_t b) {
    for (const auto& s : spills)
        if (s.block == b) return true;
    return false;
}

}  // namespace zyl::codegen

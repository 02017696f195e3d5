#pragma once
// Value moves between the allocator's locations, and the order that
// performs a set of them as if all at once. Each back end encodes a single
// move; the order, the cycle breaking and the moves at block boundaries are
// decided here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codegen/regalloc.hpp"

namespace zyl::codegen {

// One move into dst: from the location src, or (src -1) of the constant imm
// or the address of sym.
struct Move {
    int64_t dst = -1;
    int64_t src = -1;
    int64_t imm = 0;
    std::string sym;
    bool is_float = false;
    int64_t lanes = 0;  // 2 or 4 for a vector, moved whole
};

// How a back end performs the moves of a parallel move, one at a time.
struct MoveSink {
    std::function<void(const Move&)> emit;
    // Exchanges the two locations of a cycle's move in place and says so;
    // unset, or false, and the cycle is broken through a scratch location.
    std::function<bool(const Move&)> exchange;
    int64_t int_scratch = -1;
    int64_t float_scratch = -1;
};

// Performs the moves so that each reads its source as it was before any of
// them: a move goes once nothing else still reads its destination, and a
// cycle is exchanged or broken through the scratch location, which keeps
// the first destination whole for every move that reads it.
void parallel_moves(const std::vector<Move>& moves, const MoveSink& sink);

// The moves at block b's start (slot to register) or end (register to
// slot) that the allocator asked for, in its order.
std::vector<Move> boundary_moves(const std::vector<SpillMove>& spills, int64_t b, bool at_end);
bool has_boundary_moves(const std::vector<SpillMove>& spills, int64_t b);

}  // namespace zyl::codegen

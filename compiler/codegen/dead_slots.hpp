#pragma once
// Stack words that go on holding a heap reference after the value is dead:
// a record's stack area ("salloc") once no value that points into it is
// live, the stack slot of a spilled reference after its last use, and a
// callee-saved register that held one (the next callee saves it in its
// frame). The collector scans frames conservatively, so such a word keeps
// whatever it points to alive for as long as the frame lives. Where one dies
// with a call still ahead (any call may collect), the back end clears it.
#include <cstdint>
#include <vector>

#include "codegen/regalloc.hpp"
#include "mir/ir/mir.hpp"

namespace zyl::codegen {

struct DeadClear {
    int64_t inst = -1;  // clear right after this instruction of the block; -1: at the block's start
    int64_t v = -1;     // a "salloc" result (its area) or a value living in a stack slot
    bool area = false;
    int64_t slot = -1;  // the slot location, or an area's first slot as in Alloc::sallocs
    int64_t words = 1;  // words to clear: an area's payload (its header stays)
    bool reg = false;   // slot is a callee-saved register's location instead
};

// Which words besides areas, spilled references and callee-saved registers.
struct ClearWays {
    bool data = true;   // a list's data pointer, which the lowering types as an int
    bool addr = true;   // a text's or list's address and a constant offset from it
    bool entry = true;  // at the frame's start, the reference slots a call may find unwritten
    // A register that a loop's spill moves reload elsewhere, away from the
    // blocks that move it, and the home slot such a reference was kept in
    // across a loop, where it dies.
    bool holes = true;
};

// The clears right after instruction k of block b (-1: at its start), a
// run of the block's list, which dead_clears leaves in instruction order.
struct ClearRun {
    const DeadClear* first = nullptr;
    const DeadClear* last = nullptr;
    const DeadClear* begin() const { return first; }
    const DeadClear* end() const { return last; }
};
ClearRun clears_at(const std::vector<std::vector<DeadClear>>& clears, int64_t b, int64_t k);

// Whether a clear follows instruction k of block b.
bool clears_after(const std::vector<std::vector<DeadClear>>& clears, int64_t b, int64_t k);

// Per block, the clears in instruction order. `callee` lists the target's
// callee-saved integer registers.
std::vector<std::vector<DeadClear>> dead_clears(const mir::Func& f, const Alloc& al,
                                                const std::vector<int64_t>& callee, const ClearWays& ways);

// A type whose values may point into the heap.
bool holds_ref(const mir::Ty& t);

}  // namespace zyl::codegen

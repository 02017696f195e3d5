#pragma once
// The target-independent decisions of block layout: which jumps copy the
// code they lead to in place of the jump (a loop header's test, a short
// tail block, a chain of jumps ending in a switch), under one budget per
// function. The back ends encode what these decide.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "codegen/dead_slots.hpp"
#include "codegen/regalloc.hpp"
#include "mir/ir/mir.hpp"

namespace zyl::codegen {

// The code a function may copy in place of its jumps, in the units of
// `dup_cost`.
inline constexpr int64_t DUP_BUDGET = 4096;
// The budget of a function: twice the above when `wide`, which a dispatch
// of some twenty arms, each jumping back to it, needs to replay in every arm.
inline constexpr int64_t dup_budget(bool wide) { return wide ? 2 * DUP_BUDGET : DUP_BUDGET; }
// What replaying a block costs the budget: 8 per instruction, 4 per
// switch target.
int64_t dup_cost(const mir::Block& b);

// What the decisions read of the function being generated.
struct Blocks {
    const mir::Func& f;
    const mir::Ids& wraps;                // the blocks that save the callee's registers
    const std::vector<SpillMove>& moves;  // the allocator's moves at block boundaries
    const std::vector<int64_t>& uses;     // reads per value
    // Headers that read memory rotate too (their reads replayed at the
    // jump): the blocks whose frame words are cleared on the way, if any.
    const std::vector<std::vector<DeadClear>>* reads = nullptr;
    // Per block, the block laid out after it, if known: a jump may land on
    // a block that falls into the block it jumps to (a latch laid out
    // before its header) instead of copying it.
    const std::vector<int64_t>* after = nullptr;
    // Headers with one bounds check rotate too (the check replayed at the
    // jump, its own stub there): per block, whether an earlier test covers
    // its first check, which keeps such a header in place. Null: none do.
    const std::vector<bool>* checks = nullptr;
};

// Whether block b saves the callee's registers as it starts.
bool saves_at(const mir::Ids& wraps, int64_t b);

// An instruction a jump may copy: neither a call that loses registers nor
// a primitive that must stay at one place (system calls, thread starts,
// context switches).
bool copyable(const mir::Inst& i);
// A loop poll: a call of the runtime's poll entry.
bool is_poll_inst(const mir::Inst& i);

// A header whose test a jump can run itself: only rematerialised values
// (and loop polls, when `polls`; at most two plain loads, when the Blocks
// allow reads; one bounds check, when they allow checks) before the compare
// its branch reads, and no register saves,
// boundary moves or cleared words that the jump would skip. A replayed load
// reads where the header would, right after the jump: nothing runs between.
bool rotates(const Blocks& bs, int64_t to, bool polls);
// A load a rotated header may replay: an unchecked read, no trap site.
bool replayable_read(const mir::Inst& i);
// A chain of at most four jump blocks from b ending in a switch, small
// enough to replay at a jump's source within what is left of the budget.
bool dispatch_chain(const Blocks& bs, int64_t b, int64_t dup_left, bool taildup);
// The blocks of such a chain, b first, the switch block last.
std::vector<int64_t> dispatch_path(const mir::Func& f, int64_t b);
// A block of one or two copyable instructions ending in a jump.
bool tail_block(const Blocks& bs, int64_t to);

// The moves a jump into block `to` makes: each parameter's location and
// the value the jump passes it.
std::vector<std::pair<int64_t, int64_t>> arg_moves(const mir::Func& f, const std::vector<int64_t>& loc, int64_t to,
                                                   const mir::Ids& args);

// Where a jump into `to` lands in effect: past at most four empty blocks
// without parameters, register saves or boundary moves, each passing its
// values on in the locations they already have, and jumping where a jump
// runs nothing itself (a rotated test, a copied tail; `polls` as for
// rotates). `busy` names a block that does more as it starts (clears a
// frame word, was emitted elsewhere) or whose jump the back end replays.
int64_t jump_past(const Blocks& bs, const std::vector<int64_t>& loc, const std::vector<mir::Inst>& remat, int64_t to,
                  bool polls, const std::function<bool(int64_t)>& busy);

}  // namespace zyl::codegen

#pragma once
// Block preparation before register allocation: argument-carrying branch
// edges split into jumps, jumps threaded past empty forwarders, the block
// layout order, the wrap-block search, and splitting values around calls.
#include <cstdint>
#include <map>

#include "mir/ir/mir.hpp"
#include "mir/ir/verify.hpp"

namespace zyl::codegen {

mir::Func split_edges(mir::Func g);
void thread_jumps(mir::Func& g);
bool is_forwarder(const mir::Block& b);
// Reverse post-order of the blocks reachable from block 0; a block's first
// target is explored last, so it tends to follow the block.
mir::Ids block_order(const mir::Func& f);
mir::Func duplicate_returns(const mir::Func& f);
int64_t wrap_block(const mir::Func& f, const mir::Ids& order, const mir::Doms& dom, const mir::Ids& marked);

// Calls that clobber the caller-saved registers (list pushes do not).
bool is_call_like(const mir::Inst& i);
mir::Func split_for_calls(mir::Func g);
int64_t mapped(const std::map<int64_t, int64_t>& copies, int64_t v);

}  // namespace zyl::codegen

#pragma once
// Block preparation before register allocation: argument-carrying branch
// edges split into jumps, jumps threaded past empty forwarders, the block
// layout order, the wrap-block search, and splitting values around calls.
#include <cstdint>
#include <functional>
#include <map>

#include "mir/ir/mir.hpp"
#include "mir/ir/verify.hpp"

namespace zyl::codegen {

mir::Func split_edges(mir::Func g);
// A store of 1, 2 or 4 bytes of a value masked to at least those bytes
// (band with a constant, possibly then copied to a narrower int) stores
// the unmasked value; the mask goes when nothing else reads it. Only the
// back end may do it: the passes forward a stored value to later loads.
mir::Func narrow_stores(mir::Func g);
void thread_jumps(mir::Func& g);
bool is_forwarder(const mir::Block& b);
// Reverse post-order of the blocks reachable from block 0; a block's first
// target is explored last, so it tends to follow the block. With
// `loop_next`, a branch whose first target leaves the innermost loop around
// it and whose second stays is laid out with the second next: the way
// round falls through and only the way out jumps. With `eq_next`, a branch
// on `x == k` for a constant k outside every loop has its false side next.
mir::Ids block_order(const mir::Func& f, bool loop_next = false, bool eq_next = false);
// A loop's one latch, when a branch of the loop jumps to it, moves right
// before the header, which it falls into: the branch's way round then
// takes one jump (back to the latch), not one to the latch and another
// back from it, whether the header's test is replayed or not. The way
// into the loop jumps over the latch instead, once. Only the emitted
// layout changes; the allocator keeps the order it was given. A `busy`
// header (one that clears frame words as it starts, which a replayed test
// skips) keeps its latch where it was.
void latches_first(const mir::Func& f, mir::Ids& order, const std::function<bool(int64_t)>& busy);
// The checked copy of a pair of arms that a guard chooses between (the
// same operations, the other copy unchecked, both jumping to one block) is
// laid out last: the guard's way falls through its unchecked copy into the
// block after, with no jump over the checked one. Only the emitted layout
// changes, as above.
void checked_copies_last(const mir::Func& f, mir::Ids& order);
mir::Func duplicate_returns(const mir::Func& f);
int64_t wrap_block(const mir::Func& f, const mir::Ids& order, const mir::Doms& dom, const mir::Ids& marked);
// Several wrap blocks, one closed region per group of marked blocks: for
// each marked block the deepest candidate that dominates it and whose
// region is never left, keeping those no other chosen block dominates, in
// layout order. The regions neither meet nor flow together. Empty when
// some marked block has no such candidate.
mir::Ids wrap_blocks(const mir::Func& f, const mir::Ids& order, const mir::Doms& dom, const mir::Ids& marked);

// A push onto an in-place record list, or a drop of k records from its
// front, whose record size, kind and k are constants: renamed by
// mir::flat_end_name, so the back end writes the usual case inline and
// calls the runtime entry on a cold path that keeps every register.
mir::Func inline_flat_ends(mir::Func g);
// Calls that clobber the caller-saved registers (list pushes do not).
bool is_call_like(const mir::Inst& i);
// Per call whose result has further words ("prim word1", "prim word2" right
// after it): the call's result, then the words' values. The call moves them
// all out of the result registers at once; the word instructions emit nothing.
std::map<int64_t, mir::Ids> call_words(const mir::Func& f);
// With `many`, each call gets the region of wrap_blocks rather than one
// region around all of them, so paths without calls keep their values
// where they were.
mir::Func split_for_calls(mir::Func g, bool many = false);
int64_t mapped(const std::map<int64_t, int64_t>& copies, int64_t v);
// In a function with calls, the values a call-free loop reads from outside
// (those flagged in `only`, when it is not empty) are copied at the end of
// its preheader and the loop reads the copies: a value kept in a stack slot
// across the calls is loaded once per entry of the loop. With `exits`, the
// values the outermost call-free loops make and later blocks read are
// copied at the loop's sole exit, and those blocks read the copies.
mir::Func hold_loop_values(mir::Func g, const std::vector<bool>& only = {}, bool exits = false);

}  // namespace zyl::codegen

#pragma once
// The passes of the pipeline's later stages (result conversion, the loop
// and memory passes, the vector passes), each defined in a file of its own
// and called by the driver at its place.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "mir/ir/mir.hpp"
#include "mir/opt/func_lookup.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::mir {

// Module passes.
void optret_convert(Module& m, const OptSwitches& sw);
void sret_convert(Module& m, bool opts = false);
// A tuple result through a caller slot whose first word is an int returns
// that word in the result register too.
void sret_first_word(Module& m);
// The callers' write-backs of that word, once nothing needs them to forward.
void drop_result_stores(Func& f, const OptSwitches& sw);
// Such a tuple of two or three scalar words comes back in result registers
// and the function takes no slot.
void words_in_registers(Module& m);
// The header words of stack slots that nothing reads: the slot is only read
// and written field by field and filled by callees that do the same.
void drop_slot_headers(Module& m, const OptSwitches& sw);
void stackify(Module& m, const OptSwitches& sw = {});
// These three work on the functions side by side on the switches' threads.
void pure_calls(Module& m, const OptSwitches& sw = {});
void memoize(Module& m, const OptSwitches& sw = {});
void reuse_lists(Module& m, const OptSwitches& sw = {});
// Runs `in` on each of the program's own functions (not the runtime's),
// where the runtime function `rt` it calls is in the module or assumed
// by it (memory/localfree.cpp).
void each_program_func(Module& m, const std::string& rt, const std::function<void(Func&)>& in);
// A join that only goes between two texts joins into the whole text
// (memory/joinwrap.cpp).
void wrap_joins(Module& m, const OptSwitches& sw = {});
// Copies of lists held by enum values that are only read read the enum's
// own list (memory/payview.cpp).
void payload_views(Func& f);
// Lists a function makes and keeps to itself are freed as it returns.
void free_local_lists(Module& m, const OptSwitches& sw = {});
// Small zeroed lists of numbers a function frees as it returns live in its
// frame instead (memory/framelist.cpp).
void frame_local_lists(Module& m, const OptSwitches& sw = {});
// Maps and sets a function makes and keeps to itself are freed as they
// leave their scope (memory/mapfree.cpp).
void free_local_maps(Module& m, const OptSwitches& sw = {});
// Copies of list elements stored back unseen become the elements themselves.
void share_elements(Module& m, const OptSwitches& sw = {});
// A conversion of a literal text whose result is only read, made once at
// the start of `main` (calls/litonce.cpp).
void literal_texts_once(Module& m);
// A list of int constants whose every use only reads it, made once at the
// start of `main` (calls/litonce.cpp).
void literal_lists_once(Module& m);
// Every call of a runtime list entry names a known one; with own, the
// runtime's bodies are left out (they implement the entries).
// own: the runtime's bodies left out; shrinking: the calls that only lower
// a length count as known too; edits: the in-place inserts, reverses and
// swaps, which lower neither a length nor a capacity.
bool plain_lists(const Module& m, bool own = false, bool shrinking = false, bool room = false, bool release = false,
                 bool views = false, bool extend = false, bool edits = false);

// Function passes.
Func hoist_loads(const Func& f, const OptSwitches& sw);
Func vecloop(const Func& f, const OptSwitches& sw);
Func interchange_loops(const Func& f, const OptSwitches& sw);
Func mark_nonneg(const Func& f);
// Two int parameters of a block that every edge feeds equal values become one.
void merge_twin_counters(Func& f);
// Past a branch on a bool, what the taken edge dominates reads it as a constant.
void known_flags(Func& f);
// A select on a block parameter that every edge feeds a constant becomes
// a parameter fed the value each edge picks.
void edge_selects(Func& f);
// Lengths of lists known from a read, a pop's store or a push (memory/lenfwd.cpp).
void known_lengths(Func& f, const OptSwitches& sw);
// A list element written back unchanged is not written (memory/setback.cpp).
void drop_unchanged_writes(Func& f, const OptSwitches& sw);
// A compare that only its block's branch reads moves to the block's end.
void compares_last(Func& f);
// Masked shifts and compares of flipped words as the machine's logical
// shift and unsigned compare (cleanup/unsigned_words.cpp).
void logical_shifts(Func& g, const OptSwitches& sw);
void unsigned_compares(Func& g, const OptSwitches& sw);
// Rotations written as two shifts and an or (and a mask), one instruction
// each where the words' ranges make the pattern exact (cleanup/rotate.cpp).
void rotations(Module& m, const OptSwitches& sw);
// Appends to a text field of a record in the frame that only the field
// holds write into the text's block.
void field_appends(Func& f, const OptSwitches& sw);
// A loop that swaps a list's elements at lo and hi while lo < hi, stepping
// them towards each other, and whose exit reads the element at lo: its first
// swap goes in front of it and the read takes the value stored there.
void swap_loops(Func& f);
// Loops that count a word's one bits, trailing zeros or bit length, made
// one primitive each (loops/bitloops.cpp).
void bit_loops(Func& f);
// Module passes of the loop stage: the int parameters of functions called
// only directly that every call passes a value never negative.
void mark_nonneg_params(Module& m, const OptSwitches& sw);
// Reads of module constant lists that only "init.consts" writes: lengths and
// constant elements folded, the words and data pointers read before loops.
void const_lists(Module& m, const OptSwitches& sw);
// Parameters every direct call gives one constant read as that constant.
void const_args(Module& m, const OptSwitches& sw);
// The same for lists of ints that calls hand on and the functions only read,
// push values never negative onto or pop; the reads of their elements then
// count as never negative in the value ranges, which run again there.
void mark_nonneg_elems(Module& m, const OptSwitches& sw);
// Lists of ints and small words whose every element lies in one range:
// every list reaching a parameter and every store into one is seen, and
// the reads of the parameter's elements carry the range (loops/nonneg.cpp).
void mark_elem_ranges(Module& m, const OptSwitches& sw);
// The value ranges again where words are read from lists all of whose
// stores are seen, with the range of what the lists hold (loops/nonneg.cpp).
void local_list_ranges(Module& m, const OptSwitches& sw);
// With a lookup of the module's functions, a list handed to a function that
// only reads or writes its elements keeps its known length.
Func known_lists(const Func& f, const OptSwitches& sw, const FuncLookup* m = nullptr);
// With a lookup, the lengths known across calls count in the guards too;
// plain_room lets pushes get their room where plain alone would not.
Func bce_noting(const Func& f, bool can_reserve, bool plain, bool explaining, std::vector<std::string>& notes,
                const OptSwitches& sw, const FuncLookup* m = nullptr, bool plain_room = false);
Func iv_sums(const Func& f, const OptSwitches& sw);
// With polls, a loop that polls and pushes only scalars counts too (sized
// numbers among them with `sized`); the fill then drops the poll with the
// loop.
Func keep_lengths(const Func& f, bool polls = false, bool sized = false);
Func fill(const Func& f, bool enabled, bool polls = false);
void fresh_fills(Func& f);
// Drops the time-limit polls of innermost loops that a checked list access
// bounds as a `for` loop is bounded.
// With "pollfew" on, also those of loops a constant test bounds to few trips.
void drop_bounded_polls(Func& f, const OptSwitches& sw);
// Loops behind guards of the range a carried state keeps and of the tests
// of values they never change, with a copy that takes those as known.
void version_on_entry(Func& f, const OptSwitches& sw);
// Checked products feeding a checked sum in loops, behind one test of the
// factor that picks an unchecked pair.
void guard_products(Func& f, const OptSwitches& sw);
// An unchecked x - i of a loop's counter i and an x from outside it, read
// on every way round, as a counter of its own stepped at the latches.
void counter_differences(Func& f, const OptSwitches& sw);
// Once the checks are gone, also those of loops that store at their counter
// into storage they keep: room for every store was made before the loop.
void drop_stored_polls(Func& f, const OptSwitches& sw);
Func hoist_headers(const Func& f, const OptSwitches& sw);
// The same for lists read from a record's fields, in loops that change no
// list header at all (no calls): a call could reach the list through the record.
Func hoist_field_headers(const Func& f);
// The lists a function can see whole: its parameters and call results.
std::vector<bool> list_roots(const Func& f);
// The list parameters no call can write through (Func::frozen_params) that
// the function only reads or hands to the program's own functions: their
// headers hold across every call (loops/hdrfwd.cpp).
std::vector<bool> still_lists(const Func& f);
// Checked element reads outside loops against the header values read before
// them; "bsink" moves the checks left into the roads that have not passed them.
Func forward_list_headers(const Func& f, const OptSwitches& sw);
// Calls of a struct's copy function become the record itself when no record
// of that struct changes after it is built.
void share_copies(Module& m, const OptSwitches& sw);
// The copy of a record that dies at it, holding values nobody else holds,
// is the record itself.
void move_dying_copies(Func& f, const OptSwitches& sw);
// The uses of a value (an edge's argument counts twice).
int64_t value_uses(const Func& f, int64_t v);
// The results of a group waited for once move out of it uncopied.
void move_group_results(Module& m, const OptSwitches& sw);
void steal_overwritten_copies(Module& m, const OptSwitches& sw);
// A list compared with a reversed copy of another is read from its end.
void compare_reversed(Module& m, const OptSwitches& sw);
// A copy of a list just made, which nothing else reads, is that list.
void drop_fresh_copies(Module& m, const OptSwitches& sw);
// A one-word number: int, float, bool, byte, char or f32.
bool number_ty(const Ty& t);
// Struct types whose records may change after they are built, or whose
// values may be addresses into other objects (flat fields and elements).
// `wide` also follows optional records and takes element reads and a
// list's or map's store of a record as leaving it unchanged.
std::set<std::string> changing_records(const Module& m, bool wide = false);
// Any raw store in the program's own code may write a record; with `wide`,
// not the lowering's stores into a map's words or a loop's environment.
bool raw_record_stores(const Module& m, bool wide = false);
// Records of number-only structs that nothing changes pass into and out of
// the program's functions as their fields: such a parameter becomes one
// parameter per field, and a returned pair holding such a record holds its
// fields instead. Callers and callees build the record again where they use
// it, so scalar replacement can drop it.
void field_calls(Module& m);
// Small enums that a function only matches, passed as their words.
void enum_words(Module& m);
// Loop tests against a length the loop keeps, read once before the loop.
Func hoist_tests(const Func& f, const OptSwitches& sw);
void vmap_loops(Func& f, const OptSwitches& sw);
void slp_pairs(Func& f);
void promote(Func& f, const OptSwitches& sw);
Func rewrite_nonneg(const Func& f);
// The remark lines of one explained function; `tested`: whether the checks
// that a loop's tests imply were dropped (whilebounds ran).
std::vector<std::string> rk_explain(const std::string& name, const Func& before, const Func& reshaped,
                                    const Func& after, const std::vector<std::string>& notes,
                                    const Module& m, bool tested = true);

}  // namespace zyl::mir

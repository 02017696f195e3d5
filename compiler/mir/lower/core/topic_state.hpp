#pragma once
// The bookkeeping private to single topics: unique owners, contract
// clauses, copies that may become moves, error tags, unwinding, nested
// functions, constants being computed and the holes that ask what fits.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"
#include "mir/ir/mir.hpp"
#include "mir/lower/core/lower.hpp"
#include "mir/lower/conc/par.hpp"
#include "host/members.hpp"

namespace zyl::mir {

// The entry found by `m.get(k) else ...`, which a following `m[k] = v` may
// store into: where it was found and the map, key and entry values.
struct MapMemo {
    std::string fname;
    int64_t block = -1;
    int64_t at = 0;
    int64_t m = -1;
    int64_t k = -1;
    int64_t e = -1;
};

// A module constant lowered where it is used: its key, the use and the
// file of the use; `site` is the frame site of the use once one is made.
struct ConstFrame {
    std::string key;
    ast::Pos use;
    int64_t file = 0;
    int64_t site = -1;
};

// A source name and the variable bound to it (empty when unbound): the
// values a contract report lists.
struct NameKey {
    std::string name;
    std::string key;
};

// Contract clauses a method inherits from the trait method it implements,
// and those of the function being lowered.
struct Inherited {
    OrderedMap<std::string, ast::FnDecl> decls;
    OrderedMap<std::string, std::string> labels;
    OrderedMap<std::string, int64_t> files;
    std::optional<ast::FnDecl> cur;
    size_t count = 0;
    std::string label;
    int64_t file = 0;
    // The round's sources, for traits declared in another module.
    const std::vector<Source>* srcs = nullptr;
};

// Unique ownership.
struct Uniq {
    OrderedMap<std::string, std::string> flags;    // function "|" variable key -> flag
    OrderedMap<std::string, std::string> handles;  // function "|" variable key -> unwind handle
    OrderedSet consuming;                          // keys of `move self` methods
    OrderedSet moving;                             // function key "#" index of `move` parameters
    std::vector<std::string> pending;              // owners waiting for the next defer scope
    std::vector<size_t> depths;                    // name scopes open at each defer scope
};

// One spawn site; its index is the task number.
struct SpawnSite {
    std::string function;
    std::vector<Ty> params;
    Ty ret = Ty::Unit();
    int64_t loop = -1;  // a parallel-loop chunk's plan, -1 for a spawn
};

// Tasks of the round: spawn sites and the variables holding task handles,
// keyed by function "|" variable key.
// What a wait on one handle of a list of task handles gives.
struct HandleOf {
    Ty ret = Ty::Unknown();
    bool fallible = false;
    Ty err = Ty::Unknown();
};

struct Tasks {
    std::vector<SpawnSite> sites;
    OrderedMap<std::string, Ty> handles;  // the spawned function's result type
    OrderedSet fallible;
    OrderedMap<std::string, Ty> task_errs;
    // Lists of handles that a comprehension of spawns built, by variable,
    // and the list value such a comprehension has just given.
    OrderedMap<std::string, HandleOf> handle_lists;
    std::optional<std::pair<int64_t, HandleOf>> fresh_handles;
    int64_t built = 0;        // sites whose entries exist
    int64_t dispatched = -1;  // sites the dispatcher tests, -1 before it exists
    // Parallel loops: the plans of chunk sites, the last decline's reason,
    // the chunk function being built, and the cost memo of the round.
    std::vector<ParLoop> pars;
    std::string why;
    bool in_chunk = false;
    std::string chunk_of;
    OrderedSet accs;
    OrderedMap<std::string, int64_t> costs;
    OrderedSet costing;
    OrderedSet inexact;
    // Functions that may allocate, themselves or through what they call.
    OrderedSet allocating;
    bool unsure = false;
};

// Fork runs: the sequential copies of recursive callees, and the call
// that the lowering of such a copy (or of a run's sequential path) turns
// into a call of the copy.
struct Forks {
    std::vector<std::string> seq_list;  // keys needing a ".seq" copy, in order
    size_t seq_built = 0;
    std::string seq_target;
    bool marks_off = false;
    // The element type while a generator's body is lowered.
    std::optional<Ty> gen_elem;
    // Whether its yields hand out the plain element (the step reports
    // presence in the frame's state word) instead of a present optional.
    bool gen_plain = false;
};

struct TopicState {
    Tasks tk;
    Forks fk;
    // While the fallback of a fused tensor expression is lowered.
    bool nofuse = false;
    Uniq uniq;
    MapMemo map_memo;
    // Contracts (errors/contract.cpp).
    Inherited inherited;
    bool unchecked = false;
    std::vector<ast::Contract> ens;
    std::string ens_label;
    std::vector<NameKey> ens_vars;
    size_t ens_nargs = 0;
    std::string inv_key;
    // Snapshots of unique values taken by `old(..)`, dropped at each return.
    std::vector<std::pair<std::string, Ty>> old_drops;
    OrderedSet movable;  // "function|variable" of locals whose copies may become moves
    OrderedSet read_only;  // "function|variable" of locals and parameters nothing changes after binding
    OrderedSet owned;      // "function|variable" of locals bound to a value of their own
    OrderedSet stable;     // "function|variable" of immutable locals whose storage no other name changes
    OrderedSet plain_params;  // "function|variable" of parameters taken without `mut`
    // "function|LINE:COL" of the one binding value that may be bound without
    // a copy, or empty: set before each statement (own/move.cpp).
    std::string let_mark;
    std::unordered_map<std::string, Ids> fn_moves;  // per function: noted copies
    OrderedMap<std::string, Ty> infer_errs;  // functions with inferred errors: the type seen so far
    std::map<int64_t, std::string> err_tags;  // type tag to the error type key
    int64_t unwinds = 0;
    bool defer_running = false;
    // Function values and nested functions (calls/closure.cpp, calls/fnlit.cpp).
    int64_t fnlits = 0;
    OrderedSet local_fn_names;
    int64_t ref_recv = -1;  // the `ref` the last receiver was read through, or -1
    // Module constants: the one "init.consts" is computing, the initialisers
    // called, and those being lowered.
    std::string ct_const;
    std::string ct_key;  // its key, which names the frames of its traps and calls
    OrderedSet inits_called;
    OrderedSet consts_busy;
    // The constants lowered at their use, innermost last, for trap frames.
    std::vector<ConstFrame> const_frames;
    // C calls (system/ffi.cpp): the next binding index.
    int64_t ffi_k = 0;
    // Holes (errors/hole.cpp): the positions of the holes that ask what fits,
    // as "file:line:col".
    OrderedSet ask_keys;

    ZYL_COPY_MEMBERS(TopicState)
};

}  // namespace zyl::mir

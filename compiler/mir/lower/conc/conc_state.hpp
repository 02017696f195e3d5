#pragma once
// The tasks' and fork runs' state of one round (conc/).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/members.hpp"
#include "host/omap.hpp"
#include "mir/ir/mir.hpp"
#include "mir/lower/conc/par.hpp"

namespace zyl::mir {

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
    // While a list method's element function is lowered over a list of
    // handles: what a wait on its parameter gives.
    std::optional<HandleOf> elem_handles;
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
    // The variables of the range loops being lowered whose start is a
    // literal, by key, with the last value when the end is one too: a chunk
    // that captures one knows it lies between them.
    OrderedMap<std::string, std::pair<int64_t, std::optional<int64_t>>> floors;
};

// Fork runs: the sequential copies of recursive callees, and the call
// that the lowering of such a copy (or of a run's sequential path) turns
// into a call of the copy.
struct Forks {
    std::vector<std::string> seq_list;  // keys needing a ".seq" copy, in order
    size_t seq_built = 0;
    std::string seq_target;
    bool marks_off = false;
    // Fork runs lowered so far with a payoff word (forkpay), for its key.
    int64_t pay_sites = 0;
    // The element type while a generator's body is lowered.
    std::optional<Ty> gen_elem;
    // Whether its yields hand out the plain element (the step reports
    // presence in the frame's state word) instead of a present optional.
    bool gen_plain = false;
};

struct ConcState {
    Tasks tk;
    Forks fk;

    ZYL_COPY_MEMBERS(ConcState)
};

}  // namespace zyl::mir

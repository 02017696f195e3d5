#pragma once
// What a round is handed: the sources' paths and lines, the build's
// switches, the in-place list settings, the loops allowed to run in
// parallel, the narrowing facts, the prover and its verdicts and the
// instrumentation settings.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ast/narrow.hpp"
#include "ast/pos.hpp"
#include "host/omap.hpp"
#include "mir/ir/mir.hpp"
#include "mir/lower/core/prover.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::mir {

// The last element address of an in-place list computed with a bounds
// check: where it was emitted, the list, the index and the address.
struct FlatSpot {
    std::string fn;
    int64_t block = -1;
    size_t count = 0;
    int64_t list = -1;
    int64_t index = -1;
    int64_t addr = -1;
};

// The in-place list settings handed to a round.
struct Flat {
    bool on = true;
    bool by_ref = true;
    bool by_map = true;
    bool tuples = true;
    bool text_tuples = true;
    OrderedMap<std::string, bool> boxed;
    bool retry = false;
    // The tuple types met as in-place records, by name.
    mutable OrderedMap<std::string, Ty> tuple_tys;
    // Per type name, the in-place structs whose lists the type holds.
    OrderedMap<std::string, std::vector<std::string>> held;
    FlatSpot spot;
    bool explain = false;
    OrderedMap<std::string, std::string> reasons;
    std::string cause;
    OrderedSet used;
    // Instances of generic types held in `any` values, by trait key: known
    // from the start of a round, they get their tags before any code reads
    // the trait's implementers. One found only after that asks for another
    // round (any_retry), unless this round is the last.
    OrderedMap<std::string, std::vector<std::string>> any_instances;
    OrderedSet any_enums;
    // Per such instance, its generic type and arguments: code that reads
    // the implementers may meet one before anything named its type.
    OrderedMap<std::string, std::pair<std::string, std::vector<Ty>>> any_args;
    // Per built-in implementer (`List[int]`, a tuple, a map), its type.
    OrderedMap<std::string, Ty> any_tys;
    bool any_retry = false;
    // Enum types some send hands a channel of while its sender may still
    // hold the value: known from the start of a round. One found after a
    // match took a received value of it as its own (recv_owned) asks for
    // another round (send_retry); the last round takes none as its own.
    OrderedSet shared_sends;
    OrderedSet recv_owned;
    bool send_retry = false;
    bool last = false;
};

struct RoundResult {
    std::optional<Module> module;
    OrderedMap<std::string, bool> boxed;
    OrderedMap<std::string, std::string> reasons;
    OrderedMap<std::string, std::vector<std::string>> any_instances;
    OrderedSet any_enums;
    OrderedMap<std::string, std::pair<std::string, std::vector<Ty>>> any_args;
    OrderedMap<std::string, Ty> any_tys;
    OrderedSet shared_sends;
};

// The probe of a "probe=FILE:LINE:NAMES" entry; line 0 when there is none.
struct Probe {
    std::string file;
    int64_t line = 0;
    std::vector<std::string> names;
};

// One spill point of value tracing: the names in slot order, their types,
// and how many leading names are parameters. Its index n names "vd.n".
struct ValsDesc {
    std::vector<std::string> names;
    std::vector<Ty> tys;
    int64_t np = 0;
};

// Instrumentation settings and state of a round; everything off unless
// the build's settings ask (their `instrument`).
struct InstrModes {
    bool on = false;  // "lines" or "counts"
    bool counts = false;
    bool calls = false;  // "calls" or "tests"
    bool rec = false;
    bool steps = false;
    bool tests = false;
    bool vals = false;  // "values" or "verbose"
    bool verbose = false;
    int64_t sp = -1;  // the current function's value-trace frame
    std::string frame_fn;
    int64_t entry_vars = 0;
    std::vector<ValsDesc> descs;
    size_t descs_made = 0;  // describers already generated; the generators may run again
    bool sites_failed = false;
    bool trace = false;
    bool nocontracts = false;
    bool effects = false;
    bool tjson = false;
    std::string watch;
    Probe probe;
    ast::Pos watch_at;
    ast::Pos watch_var_at;
    bool watch_done = false;
    OrderedMap<std::string, int64_t> site_ids;
    std::vector<std::string> sites;
    OrderedSet site_fns;
    // Function, path and line of the statements being lowered, innermost
    // last: what the lowering makes of a loop's header lands on its line.
    std::vector<std::string> open;
};
InstrModes new_instr(const std::string& modes);
Probe probe_spec(const std::string& modes);
std::string watch_name(const std::string& modes);
bool user_source(const std::string& path);
bool probe_file_match(const std::string& a, const std::string& b);
std::string jq(const std::string& s);

// What the contract prover proved for one file's functions: the proof keys
// of `requires` clauses at call sites and of `ensures` clauses.
struct ProofTables {
    OrderedSet calls;
    OrderedSet ensures;
};

struct RoundInputs {
    std::vector<std::string> file_paths;
    std::vector<std::string> src_paths;
    std::vector<std::vector<std::string>> src_lines;
    // The build's switches, as the driver handed them in.
    OptSwitches opts;
    Flat flat;
    std::set<std::string> auto_par;
    // Reads of optional locals known to hold a value, by position key.
    ast::NarrowMap narrow;
    // Texts the check took as a failure (Source::text_raises), by file *
    // ast::NARROW_FILE + their key.
    std::set<int64_t> text_raises;
    InstrModes instr;
    bool cells = true;  // the program may make ref cells or run unsafe code
    // The program may defer code, drop a unique value of its own or start
    // tasks: code that runs after a trap.
    bool traps_seen = true;
    // Names of the fields some place that is changed goes through, and of the
    // locals given with `move`; scanned is false when the scan could not
    // tell (own/frozen.cpp). Where the check told the record a changed field
    // belongs to, "Record.field" is in changed_owned instead.
    OrderedSet changed_fields;
    OrderedSet changed_owned;
    OrderedSet moved_names;
    bool fields_scanned = false;
    // The driver's contract prover, and its verdicts per file, computed when
    // first asked for.
    ContractProver prover;
    std::vector<std::optional<ProofTables>> proof_cache;
};

}  // namespace zyl::mir

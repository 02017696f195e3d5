#pragma once
// The passes (control-flow simplification, constant folding, common
// subexpressions, inlining, recursion marks) and the pipeline that runs the
// rows of passes.def in their order. A pass changes what it is given in place and reports
// nothing; a shape it does not know stays as it is.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/ir/mir.hpp"
#include "mir/opt/func_lookup.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

// The clean-up (CLEAN_UP: simplification, constant folding, simplification):
// what a function gets after a pass changed it.
void simplify_fold(Func& f, const OptSwitches& sw);
// Control-flow simplification: one run of the steps below, in this order.
// It is not repeated to a fixed point; callers that want more run it again.
void simplify_all(Func& f);
// A "branch" on the result of a "const" becomes a "jump".
void fold_const_branches(Func& f);
// Blocks the entry cannot reach go; the rest keep their order, renumbered.
void drop_unreachable(Func& f);
// A parameter fed one value (or itself) on every edge becomes that value.
// The entry block's parameters always stay.
void remove_trivial_params(Func& f);
// A "branch" on a "not" tests the operand with its edges swapped.
void branch_on_inner(Func& f);
// A "branch" on a condition that a dominating "branch" tested already
// becomes a "jump" along the edge that test took.
void thread_known_branches(Func& f);
// An empty block that only branches on its one bool parameter is bypassed
// by predecessors that jump to it.
void thread_bools(Func& f);
// Pure instructions whose results nobody reads.
void remove_dead(Func& f);
// Follows repl from v until an entry maps to itself.
int64_t resolve(const Ids& repl, int64_t v);

// The forward rewrite of constant folding. `defs` indexes `insts` per value
// id (-1 for parameters); `insts` holds the function's instructions followed
// by every rewritten one, so constants made early are seen later on.
struct Folder {
    Ids defs;
    std::vector<Inst> insts;
    // x * 1.0 is x ("fmulone").
    bool unit_products = false;
    bool recip_div = false;
    // A u64 quotient or remainder by a power of two is a shift or a mask
    // ("u64pow2").
    bool u64_pow2 = false;
    // x + 0, x - 0, x * 1, x / 1, x | 0, x ^ 0, x & -1 and shifts by 0 are
    // x ("identity").
    bool identities = false;
    // A shift of a constant by a constant count of 0 to 63 is a constant
    // ("shiftfold").
    bool shift_consts = false;
    bool select_consts = false;
    // -1 - x is ~x, which never overflows ("notsub").
    bool not_subs = false;

    const Inst* def(int64_t v) const;
    std::optional<int64_t> int_of(int64_t v) const;
    std::optional<double> float_of(int64_t v) const;
    // The constant result of a two-operand instruction, when it fits.
    std::optional<int64_t> int_value(const Inst& i) const;
    std::optional<double> float_value(const Inst& i) const;
    // The mask p - 1 when v is x "rem" a constant power of two p >= 2.
    std::optional<int64_t> low_bits(int64_t v) const;
    // The instructions that replace i: one, or three for a remainder test.
    std::vector<Inst> rewrite(Func& g, const Inst& i);
};

Inst konst(int64_t dst, int64_t n);
Inst fkonst(int64_t dst, double x);

// Constant folding, then bounded steps, value ranges and common
// subexpressions over one dominator tree. Terminators are left alone.
void fold_in(Func& g, const OptSwitches& sw);

// The blocks reachable from the entry, in reverse post-order.
Ids rpo(const Func& f);
// Reads per value id: every instruction operand and every terminator use.
Ids use_counts(const Func& f);
// Merges instructions that compute the same value where the first one's
// block dominates the other's. Checked arithmetic takes part: a later copy
// can only fail where the first has failed already. With `copies`, a copy of
// an int or bool is replaced by its operand; with `byte_lens`, the length
// reads of a `bytes` value take part as well.
void cse(Func& g, const Doms& dom, bool copies = false, bool byte_lens = false, bool word_copies = false);
// A remainder whose division by the same operands dominates it is made from
// that quotient: a product and a difference instead of a second division.
void rem_from_quotient(Func& g, const Doms& dom);
// A test that a checked sum or difference before it already made.
void drop_trapped_tests(Func& g, const Doms& dom);
// The high word of an unsigned product written by 32-bit halves becomes one
// "mulhu" primitive.
void wide_products(Func& g);
// The 0 or 1 of an unsigned comparison written by flipped sign bits becomes
// one "ltu" primitive.
void unsigned_below(Func& g);

// What a strict comparison tells about its side in the block an edge enters.
struct BoundFact {
    int64_t block = -1;
    int64_t val = -1;
    bool below = false;  // val is the smaller side
};
// Drops the overflow check of x + 1 and y - 1 where a dominating x < y holds.
void drop_bounded(Func& g, const Folder& folder, const Doms& dom);

// Keeps the stack-depth check ("call" sites) only on calls that can lead
// back to their caller; a call copied by inlining keeps its site as a
// "frame" site for its position.
void mark_recursion(Module& m);

// Makes a record that only goes into a fresh `any` box inside the box's
// object.
void any_box_records(Func& f);

// The set of functions that call themselves or lie on a call cycle.
std::set<std::string> recursive_names(const Module& m);

// ---- Inlining

// Replaces the "call" at position `at` of block b of g by a copy of callee's
// body: b jumps to the copied entry, every return jumps to a continuation
// block that holds the rest of b. Copied trap sites link through a new
// frame site to the call's position, so traps name the inlined frames.
void inline_call(Func& g, int64_t b, int64_t at, const Func& callee, std::vector<Site>& sites);
// Folds chains of jumps into blocks with one predecessor.
void merge_blocks_in(Func& g);
// Every operand and terminator value v becomes repl[v].
void rename(Func& g, const Ids& repl);
// The same for the values that `to` maps; the others stay.
void rename(Func& g, const std::map<int64_t, int64_t>& to);
// The values that name v: v and its copies (none when v is no value).
std::vector<bool> names_of(const Func& f, int64_t v);

// A runtime function whose body the back end may replace with its own
// (a machine kernel): never inlined, its result never assumed.
bool back_end_body(const std::string& name);
// Call-free (but for "rt.obj_new" with allow_alloc), no indirect calls, no
// system calls, no edge into the entry, at most `limit` instructions.
bool inlinable_upto(const Func& f, bool allow_alloc, int64_t limit);
int64_t first_call(const Block& blk, const std::set<std::string>& leaves, const std::string& self_name);
using Bodies = std::map<std::string, Func>;
// Inlines leaf calls until none is left or EXPAND_BUDGET are done; gives
// the budget left, so EXPAND_BUDGET means nothing was inlined.
inline constexpr int64_t EXPAND_BUDGET = 64;
int64_t expand_calls(Func& f, const std::set<std::string>& leaves, const Bodies& bodies, std::vector<Site>& sites);
void expand_allocating(Module& m, const OptSwitches& sw);
void late_inline(Module& m, const OptSwitches& sw, bool instrument);
// Leaf inlining once more, after results travel through caller cells.
void inline_converted_leaves(Module& m, const OptSwitches& sw);
// Call-free, loop-free runtime functions of a few instructions inlined into
// the runtime's own callers.
void inline_runtime_leaves(Module& m, const OptSwitches& sw);
bool takes_struct(const Func& f);
std::set<int64_t> fresh_objects(const Func& f);
bool gives_fresh_to_self(const Func& f, const std::set<int64_t>& fresh);

// Functions that still call others but are small enough to inline in loops.
struct WideSet {
    std::map<std::string, int64_t> sizes;
    std::set<std::string> once;
    // Called once from inside their own recursion cycle: inlined wherever
    // that call stands, not only in loops.
    std::set<std::string> cold;
};
WideSet wide_candidates(const Module& m, const std::set<std::string>& leaves, const OptSwitches& sw, bool instrument);
int64_t wide_size(const Func& f);
int64_t expand_wide(Func& f, const std::set<std::string>& leaves, const WideSet& wide, const Bodies& bodies,
                    std::vector<Site>& sites);
// Empties the wide candidates that no call, "fnaddr" or "fn_addr:" prim
// names any more, down to their signature.
void drop_unused(Module& m, const std::map<std::string, int64_t>& sizes);

// The trap sites that inlining side by side adds: a job takes a list that
// starts as the module's sites (taken while they stay as they were), gives
// it back with what it added, and `place` numbers a function's additions
// after the sites the module has by then. Placed in the functions' order,
// the numbers are those of inlining the functions one after another.
class SplitSites {
public:
    explicit SplitSites(const std::vector<Site>& base);
    ~SplitSites();
    SplitSites(const SplitSites&) = delete;
    SplitSites& operator=(const SplitSites&) = delete;
    std::vector<Site>* take();
    std::vector<Site> give(std::vector<Site>* list);
    void place(Func& f, std::vector<Site>& added, std::vector<Site>& into) const;

private:
    const std::vector<Site>& base_;
    size_t count_;
    std::mutex mu_;
    std::vector<std::vector<Site>*> free_;
};

// Inlines each of a small function's one to three self-calls once.
bool unroll_self_upto(Func& f, std::vector<Site>& sites, int64_t limit, const OptSwitches& sw, bool instrument);

// Scalar replacement of records that a function builds and only reads.
bool sroa_in(Func& f, bool enums = false, bool opts = false, bool tuples = false);
bool cells_in(Func& f);

// ---- Alias roots of lists

int64_t alias_root(const Func& f, const std::vector<Def>& defs, int64_t v);
int64_t alias_list(const Func& f, const std::vector<Def>& defs, int64_t v);
bool alias_fresh(const Func& f, const std::vector<Def>& defs, int64_t v);
bool alias_param(const Func& f, int64_t v);
bool alias_is_list(const Ty& t);
bool alias_apart(const Func& f, const std::vector<Def>& defs, int64_t x, int64_t y);

// ---- Load forwarding

struct FwState {
    std::map<std::string, int64_t> heads, elem, slot, raw, passed, bounded, elem_base;
};
struct FwOpts {
    bool join = true, joinmem = true, slots = true, checks = true, alias = true, loop = true, konst = true,
         head = true;
    // Values whose storage no call can change (frozen parameters and what is
    // reached from them): what they hold stays known across calls.
    std::set<int64_t> frozen;
    static FwOpts from(const OptSwitches& sw);
};
inline constexpr int64_t FW_UNCHECK = -2;
inline constexpr int64_t FW_DROP = -3;
int64_t remember(const Func& f, const std::vector<Def>& defs, const Inst& i, const FwOpts& o, FwState& k,
                 const Ids& repl);
void fw_kill(const Func& f, const std::vector<Def>& defs, const FwOpts& o, FwState& k, const Inst& i);
FwState fw_meet(const FwState& a, const FwState& b);
Func forward_loads(const Func& f0, const OptSwitches& sw);
void forward_loads_in(Func& f, const OptSwitches& sw);

// ---- Address folding

void fold_addresses(Func& g);
void fold_prim_addresses(Func& g);
// The same, also into the raw accesses unless ZYL_OPT_OFF has "pdisp".
void fold_prim_step(Func& g, const OptSwitches& sw);

// ---- The driver

// What the whole pipeline takes from the build's settings besides the
// switches: instrumented programs keep their functions whole (no wide
// inlining, no self-unrolling), and `explain` names the function whose
// remarks are wanted. A single row or the clean-up runs without them.
struct PipelineEnv {
    bool instrument = false;
    std::string explain;
    static PipelineEnv of(const OptSwitches& sw) { return PipelineEnv{sw.instrumented(), sw.explain}; }
};

// What the rows of one run share: the module, the switches, the inlining
// tables (the `tables` row fills them) and the state of the function that
// a sweep of function rows is working on.
struct Pipe {
    Pipe(Module& m_, const OptSwitches& sw_, PipelineEnv env_) : m(m_), sw(sw_), env(std::move(env_)) {}
    Module& m;
    const OptSwitches& sw;
    PipelineEnv env;
    // The other functions as the row working on one may read them.
    const FuncLookup* look = nullptr;
    // Leaves and wide candidates with their bodies as the tables found
    // them, and what the runtime offers.
    std::set<std::string> leaves;
    Bodies bodies;
    WideSet wide;
    bool can_reserve = false;
    bool plain = false;
    // The same with the runtime's own bodies left out: enough for the room
    // of pushes, not yet for the checks that dominating accesses drop.
    bool plain_room = false;
    bool has_fill = false;
    bool has_zero_list = false;  // rt.list_new_for_zero is there to call
    // The runtime's byte builder, for lists of texts only pushed and joined.
    bool can_build_text = false;
    // Set by the whole pipeline, whose memoisation comes later: the
    // functions it will give a result table, which unrolling leaves alone.
    bool whole = false;
    std::set<std::string> memo_first;
    // A worker of a side-by-side sweep: the sweep's own state holds the
    // tables, and the trap sites it adds go to a list of its own.
    const Pipe* tables_of = nullptr;
    std::vector<Site>* sites_to = nullptr;
    // The sweep's lists, one taken when a row first adds sites: a worker's
    // list starts as a copy of every site of the module, and most sweeps
    // add none.
    SplitSites* split_sites = nullptr;
    const Pipe& tables() const { return tables_of ? *tables_of : *this; }
    std::vector<Site>& sites() {
        if (!sites_to && split_sites) sites_to = split_sites->take();
        return sites_to ? *sites_to : m.sites;
    }
    // What the worker added, its list given back to the sweep.
    std::vector<Site> give_sites() { return sites_to && split_sites ? split_sites->give(sites_to) : std::vector<Site>{}; }
    struct At {
        // A row inlined or replaced something, so the function is tidied.
        bool changed = false;
        // Its remarks are wanted: what it was when the sweep began, its
        // loops once reshaped, and the notes of the bounds checks.
        bool explaining = false;
        Func before, reshaped;
        std::vector<std::string> notes;
    } at;
};

// The driver's own rows; the others are the passes' functions.
void build_tables(Module& m, Pipe& p);
// The functions memoisation would take now, at most as many as it takes.
std::set<std::string> memo_names(const Module& m, const OptSwitches& sw);
void inline_allocating(Module& m, const OptSwitches& sw);
void expand_step(Func& f, Pipe& p);
void unroll_step(Func& f, Pipe& p);
void text_builders(Func& f, Pipe& p);
// The same across calls, for `mut List[str]` parameters only pushed or handed on.
void text_calls(Module& m, Pipe& p);
// Short pieces appended to a builder in place, the rest by a call.
void inline_text_pieces(Func& f, const Module& m);
// The runtime entries of a join's builder: with `joincount` it keeps the
// count of its characters as pieces go in, so the take counts none.
struct JoinNames {
    const char *make, *piece, *sep_piece, *take;
};
JoinNames join_names(const OptSwitches& sw);
bool is_text_join(const Inst& i);
const Inst* text_def_of(const Func& f, int64_t v);
// Whether each length of a builder's list is read only by the room's test.
bool lens_only_room_tests(const Func& f, const std::vector<int64_t>& lens, const std::vector<int64_t>& caps);
void sroa_step(Func& f, Pipe& p);
void cells_step(Func& f, Pipe& p);
// Allocations only filled in their block, made in the block below that
// dominates their uses (memory/sink.cpp); true when one moved.
bool sink_allocations_in(Func& f);
void sink_allocations(Func& f, Pipe& p);
// The cells of `mut` parameters held as values where loops store them
// (memory/heldcells.cpp); true when one was.
bool held_cells_in(Func& f);
// A value of one machine word or less: an int, a float, a bool, a char.
bool scalar_word(const Ty& t);
void held_cells_step(Func& f, Pipe& p);
// The fields of `mut` record parameters that loops load and store, carried
// along the loops' edges (memory/mutfields.cpp); true when one was.
bool mut_fields_in(Func& f);
void mut_fields_step(Func& f, Pipe& p);
void tidy_step(Func& f, Pipe& p);
void late_inline_step(Module& m, Pipe& p);
void sret_step(Module& m, Pipe& p);
void vecloop_step(Func& f, Pipe& p);
void interchange_step(Func& f, Pipe& p);
void hoist_tests_step(Func& f, Pipe& p);
// Short counted loops laid out whole (loops/shortloops.cpp).
void unroll_short_loops(Func& f, Pipe& p);
void mark_nonneg_step(Func& f, Pipe& p);
void known_lists_step(Func& f, Pipe& p);
void bce_step(Func& f, Pipe& p);
void iv_sums_step(Func& f, Pipe& p);
void keep_step(Func& f, Pipe& p);
void fill_step(Func& f, Pipe& p);
void hoist_headers_step(Func& f, Pipe& p);
void field_headers_step(Func& f, Pipe& p);
void while_bounds_step(Func& f, Pipe& p);
// Calls of closures made in the same function, named (calls/closurecalls.cpp).
void direct_closure_calls(Func& f);
// Closures only read at the words they were given, gone (calls/closurecalls.cpp).
void drop_made_closures(Func& f);
// `[a, b, c].min()` of ints without the list (memory/litextreme.cpp).
void literal_extremes(Func& f);
// Scans over bools a word at a time (loops/byteskip.cpp).
void byte_skip_step(Func& f, Pipe& p);
// Searches or-ed eight steps at a time (loops/anyscan.cpp).
void any_scan_step(Func& f, Pipe& p);
void forward_headers_step(Func& f, Pipe& p);
void leaf_tidy_step(Func& f, Pipe& p);
void explain_step(Func& f, Pipe& p);
void use_nonneg_step(Func& f, Pipe& p);
void drop_wide_step(Module& m, Pipe& p);

struct PassInfo {
    Pass pass;
    const char* word;  // its name in `zyl mir --passes`
    const char* off;   // the ZYL_OPT_OFF word that leaves it out, or ""
    PassKind kind;
    Stage stage;
};
const PassInfo& pass_info(Pass p);
std::optional<Pass> pass_named(const std::string& word);

// The pipeline: the Pipeline rows in their order.
const std::vector<Pass>& PIPELINE();
// The clean-up the lowering runs on each function it finishes.
const std::vector<Pass>& CLEAN_UP();

// An order a list of passes must keep: some `then` runs after the first
// `first` (after_last false) or after the last one.
struct OrderRule {
    Pass first;
    Pass then;
    bool after_last;
    const char* why;
};
const std::vector<OrderRule>& PIPELINE_RULES();
// What `steps` breaks of the rules, one text each ("THEN after the first
// FIRST: why"); a rule whose passes are not both in it holds.
std::vector<std::string> order_problems(const std::vector<Pass>& steps);
// What the table breaks: the order of the pipeline and of the clean-up,
// and names given twice. The driver checks it once, as it first runs.
std::vector<std::string> pass_table_problems();

// The verifier's problems with f that `known` (what it said before pass p)
// lacks, as "after WORD: NAME: problem"; `known` becomes what it says now.
// A pass answers only for what it brings: the lowering may hand over a
// shape the verifier refuses and that folding then takes away.
void blame_new(const Func& f, Pass p, std::vector<std::string>& known, std::vector<std::string>& out);

// One pass over the module, alone: it meets the inlining tables the module
// gives as it is. With `check` the verifier runs after it, as blame_new
// reports.
std::vector<std::string> run_pass(Module& m, Pass p, bool check, const OptSwitches& sw = {});

// The function steps of the pipeline over one function, as the lowering
// runs them on each function it finishes.
std::vector<std::string> clean_up(Func& f, const OptSwitches& sw);

// The whole pipeline over the module, row by row. With sw.verify_each the
// verifier runs before and after it, and what it finds new is reported as
// "after the pipeline: NAME: problem". Remark-writing passes append to
// m.remarks.
std::vector<std::string> run_pipeline(Module& m, const OptSwitches& sw, const PipelineEnv& env);
// The pipeline with what the settings give PipelineEnv.
std::vector<std::string> optimize(Module& m, const OptSwitches& sw);

}  // namespace zyl::mir

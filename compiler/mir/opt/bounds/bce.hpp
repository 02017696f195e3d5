#pragma once
// Bounds-check elimination: checks proven redundant without loops, room
// reserved before counted loops, and counted loops versioned behind one
// chain of guard tests with an unchecked copy. The notes it keeps for an
// explained function say, loop by loop, why checks stayed.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/ir/mir.hpp"
#include "mir/opt/func_lookup.hpp"
#include "mir/ir/verify.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::mir {

// A position: block, instruction index in it.
struct At {
    int64_t b = -1;
    int64_t k = -1;
};

// One list access that kept its check, with what to change.
struct RkBlocker {
    int64_t rk_site = -1;
    std::string rk_what;
    std::string rk_fix;
};

// One examined loop, keyed by its smallest trap site.
struct RkNote {
    int64_t rk_key = -1;
    bool rk_counted = false;
    bool rk_fast = false;
    std::string rk_why;
    std::vector<RkBlocker> rk_blockers;
};

// Notes travel through the pipeline as text lines.
std::string note_text(const RkNote& n);
std::optional<RkNote> note_of(const std::string& line);

inline constexpr const char* KNOWN_LIST_CALLS[] = {
    "rt.list_new",        "rt.list_push",      "rt.list_pushf",   "rt.list_pushb",      "rt.list_pushw",
    "rt.list_pushd",      "rt.list_copy",      "rt.list_copy_deep", "rt.list_join",     "rt.list_join_chars",
    "rt.out_join_chars",  "rt.out_join",       "rt.list_reserve", "rt.list_rows_min",   "rt.list_new_for",
    "rt.list_alloc",      "rt.list_grow",      "rt.list_most",      "rt.list_new_leaf", "rt.list_new_for_leaf",
    "rt.list_new_n1",     "rt.list_new_n2",    "rt.list_new_n4",    "rt.list_new_for_zero",
};

// Calls that only lower a list's length: its data and capacity stay, so
// room reserved before a loop is still there after them.
inline constexpr const char* SHRINKING_LIST_CALLS[] = {"rt.list_drop_last", "rt.list_truncate", "rt.list_clear"};

// Calls that keep the room of a list they are given: they read it, sort it
// in its own storage, free it where it dies, or set its length to a copy's
// and grow its storage when that is short.
inline constexpr const char* ROOM_LIST_CALLS[] = {"rt.list_sort",       "rt.list_contains", "rt.list_index_of",
                                                  "rt.list_eq",         "rt.list_cmp",      "rt.list_slice",
                                                  "rt.list_local_free", "rt.list_slice_into", "rt.list_copy_into",
                                                  "rt.list_find_text"};

// Calls that edit a list in place: an insert raises its length by one and
// grows its storage when short, as a push does; a reverse and a swap move
// its elements. None lowers a length or a capacity.
inline constexpr const char* EDIT_LIST_CALLS[] = {"rt.list_insert", "rt.list_reverse", "rt.list_swap"};

bool push_call(const Inst& i);
bool is_list(const Ty& t);
bool holds_lists(const Ty& t);
// The list a list value was read from, -1 when none.
int64_t parent(const Func& f, const std::vector<Def>& defs, int64_t v);
void taint(const Func& f, const std::vector<Def>& defs, int64_t x, std::vector<bool>& marks);
bool clean(const Func& f, const std::vector<Def>& defs, int64_t x, const std::vector<bool>& marks);

Func dominated(const Func& f);
PassedConsts passed_constants(const Func& f, const std::vector<Def>& defs);
std::optional<int64_t> const_max(const Func& f, const std::vector<Def>& defs, const PassedConsts& consts, int64_t v);

// Room before counted loops.
inline constexpr int64_t MAX_PER = 8;
struct Patch {
    int64_t b = -1;
    int64_t at = -1;
    int64_t lo = 0;
    int64_t hi = -1;
    int64_t per = 0;
    int64_t size = 0;
    int64_t hi_k = 0;  // the constant bound made again, when hi is -1
    bool after = false;  // the list is made after hi's definition instead
    bool flat = false;   // a list of records without references
};
// late_hi: a constant bound defined after the list is made counts too;
// hi_after: so does one computed after it in its block, the list then made
// after the bound; fail_exits: a counted loop whose other exits all fail;
// flat_for: so is a new list of records without references; shrunk_skip:
// a list the loop also shrinks gets no room; maybe_room: a list of numbers
// made with room in its own block takes room for the pushes under an `if`.
Func reserve_lists(const Func& f, bool tail, bool late_hi = false, bool hi_after = false, bool fail_exits = false,
                   bool flat_for = false, bool shrunk_skip = false, bool maybe_room = false);
std::optional<int64_t> reserve_width(const Func& f, const std::vector<Def>& defs, const Inst& i);
int64_t konst_in(Func& g, int64_t block, int64_t k);

// A list of known length from a block on: the block that makes and fills
// it, or the exit of the loop that fills it.
struct KnownLen {
    int64_t n = 0;
    int64_t from = -1;
};
using KnownLens = std::map<int64_t, KnownLen>;
// The lists of f whose length is known once they are filled; with a lookup
// of the module's functions, also those handed to functions that only read
// or write their elements.
KnownLens known_lengths(const Func& f, const FuncLookup* m);

// The guard chain under construction.
struct Guard {
    Func g;
    std::vector<Block> blocks;
    std::vector<Inst> insts;
    int64_t base = 0;
    int64_t fail = -1;
    Ids fail_args;
    std::map<int64_t, int64_t> lens;
    // Lengths known where the guard runs: a constant instead of a read.
    std::map<int64_t, int64_t> known;
    int64_t zero = -1;
    std::set<int64_t> smalls;
    std::set<int64_t> nonnegs;

    int64_t value(const Ty& ty);
    int64_t emit(Opcode op, const Ids& args, const Ty& ty);
    int64_t konst(int64_t k);
    int64_t len_of(int64_t x);
    void check(int64_t cond);
    void in_bounds(int64_t x, int64_t i, std::optional<int64_t> k);
    void nonneg(int64_t v);
    void small(int64_t v);
};

// An interval every value lies in when ok.
struct Iv {
    bool ok = false;
    int64_t lo = 0;
    int64_t hi = 0;
};
Iv iv_clamp(int64_t lo, int64_t hi);
Iv iv_of(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops, int64_t v, int64_t depth);
Iv iv_from(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops, int64_t v, int64_t at,
           int64_t depth);
int64_t floor_loop(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                   const LoopInfo& lp, int64_t b);
bool contains(const LoopInfo& outer, const LoopInfo& inner);

// Lists whose contents hold still over two loop levels.
int64_t int_rows(const Ty& t);
std::map<int64_t, int64_t> data_lists(const Func& f, const std::vector<Def>& defs,
                                      const std::vector<LoopInfo>& loops, const LoopInfo& lp,
                                      const OptSwitches& sw);
int64_t data_loop(const Func& f, const std::vector<Def>& defs, const std::vector<LoopInfo>& loops,
                  const LoopInfo& lp, int64_t r, int64_t need);

// A constant loop limit inside the loop moves to the preheader.
std::optional<Func> bound_out(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp);
// Exits through an empty block into a block the loop also leaves to
// directly (the two ways out of `while a and b`) go there directly.
std::optional<Func> thread_exits(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp);

struct Versioned {
    Func func;
    int64_t header = -1;
    std::map<std::string, int64_t> cache;
};
namespace vers {
struct Placed;
}
std::optional<Versioned> version(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp,
                                 const CountedLoop& c, const std::vector<LoopInfo>& loops, bool rows,
                                 const std::map<std::string, int64_t>& cache, const OptSwitches& sw,
                                 const Doms& doms, const KnownLens& known = {}, const Ids* order = nullptr,
                                 const vers::Placed* placed = nullptr);

// The remark reasons of a loop that was not versioned.
std::string rk_exits_why(int64_t n);
std::vector<RkBlocker> rk_blockers(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp);
int64_t rk_key(const Func& f, const LoopInfo& lp);

}  // namespace zyl::mir

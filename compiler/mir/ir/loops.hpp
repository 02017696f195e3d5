#pragma once
// Loop analysis shared by the loop passes and the register allocators, and
// the preheader constants of the back ends.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::mir {

struct Def {
    int64_t block = -1;
    int64_t at = -1;  // -1 for a block parameter
};

std::vector<Def> defs_of(const Func& f);
std::optional<Inst> inst_of(const Func& f, const std::vector<Def>& defs, int64_t v);
std::optional<int64_t> const_of(const Func& f, const std::vector<Def>& defs, int64_t v);
int64_t param_index(const Block& b, int64_t v);
int64_t new_val(Func& f, const Ty& t);

struct LoopInfo {
    int64_t header = -1;
    std::vector<bool> member;
    Ids blocks;
    int64_t pre = -1;
    Ids latches;
    int64_t exits = 0;
};

struct Doms;

// Where a loop goes on to and what it leaves there, for passes that copy a
// loop beside itself: the blocks it exits to (none is reached from outside
// the loop, else none at all), for each block outside the loop the exit
// that dominates it (-1 for none), and per exit the loop's values used
// below it (none used where no exit dominates, else none at all).
struct LoopExits {
    Ids outs;
    Ids out_of;
    std::vector<Ids> live;
};
std::optional<LoopExits> loop_exits(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp,
                                    const Doms& doms);
// Values, and a terminator's, taken through a renaming (a value it doesn't
// name stays).
Ids ids_through(const std::map<int64_t, int64_t>& m, const Ids& xs);
Term term_through(const Term& t, const std::map<int64_t, int64_t>& m);

// The value's constant when it is older than the definition list.
std::optional<int64_t> cst(const Func& f, const std::vector<Def>& defs, int64_t v);
// Per block parameter, the constant each incoming edge passes (-1 for a
// non-constant), as the bounds-check passes collect them.
using PassedConsts = std::map<int64_t, std::vector<int64_t>>;
std::optional<int64_t> largest_const(const Func& f, const std::vector<Def>& defs, const PassedConsts& passed,
                                     int64_t v);

// Natural loops, one per header, in order of first back edge found.
std::vector<LoopInfo> find_loops(const Func& f);
bool is_innermost(const std::vector<LoopInfo>& loops, const LoopInfo& lp);
// Each block's incoming edges as (source block, edge index), in block
// order: for passes that ask per loop or per parameter, where a walk of
// every block each time made a function of many loops quadratic.
using EdgesInto = std::vector<std::vector<std::pair<int64_t, size_t>>>;
EdgesInto edges_into(const Func& f);
// Whether value v is defined in a block of loop lp; false for a value out
// of range or one without a block.
bool inside(const std::vector<Def>& defs, const LoopInfo& lp, int64_t v);
// Whether a block outside loop lp reads value v.
bool used_outside(const Func& f, const LoopInfo& lp, int64_t v);

// A loop whose header tests p < hi for a counter p that starts at lo and
// grows by one (step -1) or by a loop-invariant value (step).
struct CountedLoop {
    int64_t p = -1;
    int64_t k = -1;
    int64_t lo = -1;
    int64_t hi = -1;
    int64_t q = -1;
    int64_t bound = -1;
    int64_t body = -1;
    int64_t exit = -1;
    int64_t exit_edge = 1;
    int64_t step = -1;
};

std::optional<CountedLoop> counted_multi(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp);
std::optional<CountedLoop> counted_one_exit(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp);

// Non-zero float constants read inside call-free loops are copied once into
// the preheader, so the allocator keeps them in a register. The back end
// leaves it out when "holdconst" is off. With `wide`, so are the int
// constants it names for the opcode reading them: those the target makes in
// a register at each use (a 64-bit immediate), in the runtime's loops too.
using WideConst = bool (*)(Opcode op, int64_t k);
Func hold_consts(const Func& f, WideConst wide = nullptr);
int64_t hold_one(Func& g, int64_t pre, double x);

}  // namespace zyl::mir

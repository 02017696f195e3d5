#pragma once
// Linear-scan register allocation over numbered positions. Every value gets
// one location for its whole life: a register, a stack slot, or none.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mir/ir/mir.hpp"

namespace zyl::codegen {

inline constexpr int64_t FLOAT_BASE = 32;
inline constexpr int64_t SLOT_BASE = 1000;
inline constexpr int64_t NOWHERE = -1;
inline constexpr int64_t REMAT = -2;

// The 8-byte stack slots a "salloc" of `bytes` takes: a header word, then
// its size rounded up to whole slots, so the area's last bytes stay inside
// it (0 for a size the verifier refuses). The header lets a record on the
// stack carry the object header every heap record has at offset -8.
int64_t salloc_slots(int64_t bytes);

// A back end's register description; each list in order of preference.
struct Target {
    std::vector<int64_t> caller_ints;
    std::vector<int64_t> callee_ints;
    std::vector<int64_t> caller_floats;
    std::vector<int64_t> callee_floats;
    std::vector<int64_t> int_args;
    std::vector<int64_t> float_args;
    std::vector<int64_t> div_regs;
    // A copy may share its source's register (ZYL_OPT_OFF=regcopy).
    bool share_copies = true;
    // So may the address of a text or a list (ZYL_OPT_OFF=addrshare).
    bool share_addrs = true;
    // A value that lives across no call may take a callee-saved register
    // from a lighter value (ZYL_OPT_OFF=regevict).
    bool evict_callee = true;
    // Callee-saved registers may be saved at several blocks, each heading a
    // region that uses them (ZYL_OPT_OFF=wrapmany).
    bool many_wraps = true;
    // Blocks are laid out with a loop's way round next to its branch
    // (ZYL_OPT_OFF=loopnext).
    bool loop_next = true;
    // A branch on an equality with a constant has its false side next
    // (ZYL_OPT_OFF=eqnext).
    bool eq_next = true;
    // A comparison that only its block's branch reads takes no register:
    // both back ends test it in the branch (ZYL_OPT_OFF=fusedcmp).
    bool fused_compares = true;
    // A value that lives across no call may take the callee-saved register
    // of a value it is hinted to (ZYL_OPT_OFF=reghint).
    bool hint_callee = true;
    // A value sent to the callee-saved registers only by a hinted partner
    // that lives across a call takes a caller-saved one when they are all
    // taken (ZYL_OPT_OFF=partnercaller).
    bool partner_caller = true;
    // Off for a function that captures its caller's registers for the
    // collector: its prologue saves them all, so the capture can read the
    // values they held on entry.
    bool shrink_wrap = true;
    // The result of a checked subtraction keeps off the register of the
    // value it takes away, which the trap still reads, so it is worked out
    // in its own register (ZYL_OPT_OFF=subapart).
    bool sub_apart = false;
    // So does a subtraction's without a check, where the target's two-address
    // form would work it out in a scratch register and copy it over
    // (ZYL_OPT_OFF=subplain).
    bool sub_apart_plain = false;
    // allocate_holding also copies the values a call-free loop makes at its
    // exit, so that only the copy lives across the calls after it
    // (ZYL_OPT_OFF=holdexits).
    bool hold_exits = true;
};

// Whether the function captures the registers for the collector (gc_regs).
bool captures_registers(const mir::Func& f);

struct SpillMove {
    int64_t block = -1;
    bool store = false;  // true: reg -> slot at the block's end; false: slot -> reg at its start
    int64_t reg = -1;
    int64_t slot = -1;
    bool is_float = false;
    int64_t v = -1;  // the value kept in the slot across the loop
};

struct Alloc {
    std::vector<int64_t> loc;
    mir::Ids order;
    int64_t slots = 0;
    std::vector<int64_t> saved;
    int64_t wrap = -1;   // the first of wraps, or -1 when the prologue saves
    mir::Ids wraps;      // the blocks that save the callee-saved registers
    // With wraps: the registers of saved that the prologue stores all the
    // same, as they are used outside the regions; every return reloads them.
    std::vector<int64_t> early;
    std::vector<bool> region;
    std::vector<SpillMove> spills;
    // Per "salloc" result, the first of its salloc_slots() slots; the area
    // begins at the last of them, the lowest address.
    std::map<int64_t, int64_t> sallocs;
};

struct Hole {
    int64_t v = -1;
    int64_t pre = -1;
    mir::Ids exits;
};

using Range = std::vector<int64_t>;  // closed intervals [from0, to0, from1, to1, ...]

// Block positions grow along the block order, so the blocks an interval
// meets are a run of the order: its ends, ascending, and the first place
// in it whose block ends at or after `from`.
std::vector<int64_t> ends_in_order(const mir::Ids& order, const std::vector<int64_t>& bend);
size_t first_meeting(const std::vector<int64_t>& ends, int64_t from);

Alloc allocate(const mir::Func& f, const Target& t);
// With `outside` (one flag per block), a value whose range touches a
// flagged block never takes a callee-saved register.
Alloc allocate_with(const mir::Func& f, const Target& t, const mir::Ids& avoid,
                    const std::vector<bool>& outside = {});
// The allocation of f, or, when it leaves values that call-free loops read
// in stack slots, of f with those loops reading copies of them
// (hold_loop_values), whichever costs less; f becomes the one allocated.
Alloc allocate_holding(mir::Func& f, const Target& t);
std::vector<int64_t> caller_saved_used(const Alloc& al, const Target& t);
// ops.def's REMAT: recomputed where used.
bool is_remat(const mir::Inst& i);
bool is_push_call(const mir::Inst& i);
// A list push or the loop poll: no register is lost across it.
bool keeps_registers(const mir::Inst& i);

// What instruction selection asks of every value of a function: the
// instruction that defines it when it is rematerialised where used (an
// empty Inst otherwise), and how many instructions and terminators read it.
struct ValueUses {
    std::vector<mir::Inst> remat;
    std::vector<int64_t> uses;
};
ValueUses count_uses(const mir::Func& f);
// Per value: a comparison that its block's branch tests right after it,
// read nowhere else, which the back ends never write to a register.
std::vector<bool> fused_compares(const mir::Func& f, const ValueUses& u);

// Liveness and ranges.
std::vector<mir::Ids> liveness(const mir::Func& f, const mir::Ids& order);
void add_range(Range& r, int64_t from, int64_t to);
bool spans(const Range& r, int64_t from, int64_t to);
bool overlaps(const Range& a, const Range& b);
bool live_across(const Range& r, const std::vector<int64_t>& cs);
bool short_lived(const std::vector<int64_t>& start, const std::vector<int64_t>& end, int64_t v, int64_t at);
std::vector<int64_t> use_weights(const mir::Func& f);

struct Scan {
    std::vector<int64_t> loc;
    std::vector<int64_t> active;
    int64_t slots = 0;
    std::vector<int64_t> used;
    std::vector<int64_t> start;
    std::vector<int64_t> end;
    std::vector<Range> ranges;
    std::vector<int64_t> calls;
    std::vector<int64_t> divs;
    std::vector<int64_t> div_regs;
    std::vector<mir::Ids> hints;
    std::vector<mir::Ids> apart;
    std::vector<int64_t> arrive;
    std::vector<int64_t> weight;
    // Per value: the operand of the copy that defines it, else -1; and the
    // position of its definition.
    std::vector<int64_t> copy_of;
    std::vector<int64_t> def_pos;
    std::vector<Range> full;  // the ranges before loop holes were cut
    std::vector<bool> no_callee;  // per value: kept out of callee-saved registers
    bool weighed = false;
    mir::Func func;

    void assign(int64_t v, bool fl, const Target& t);
    bool allowed(int64_t r, int64_t v) const;
    bool free(int64_t r, int64_t v) const;
    // Whether a holds the same bits as v wherever both live: a is v's copy
    // source, or its source's, and none of them is redefined while v lives.
    bool same_bits(int64_t a, int64_t v) const;
    bool free_for_copy(int64_t r, int64_t v) const;
    bool crosses(int64_t v) const;
    bool partner_crosses(int64_t v) const;
    bool shares(int64_t r, const mir::Ids& xs) const;
    bool sole(int64_t a, int64_t v) const;
    int64_t new_slot();
    int64_t slot_for(int64_t v);
};

// Loop refinements.
mir::Ids spilled_loops(const mir::Func& f, const std::vector<int64_t>& loc);
std::vector<Hole> carve_holes(const mir::Func& f, const mir::Ids& order, const std::vector<int64_t>& bstart,
                              const std::vector<int64_t>& bend, const std::vector<mir::Ids>& live_in,
                              std::vector<Range>& ranges, const std::vector<bool>& remat, const Target& t,
                              const mir::Ids& avoid);
struct Wrap {
    int64_t wrap = -1;
    mir::Ids wraps;
    std::vector<int64_t> early;
    std::vector<bool> region;
};
Wrap shrink_wrap(const mir::Func& f, const mir::Ids& order, const Scan& s, const std::vector<int64_t>& bstart,
                 const std::vector<int64_t>& bend, const Target& t);

}  // namespace zyl::codegen

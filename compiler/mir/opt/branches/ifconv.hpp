#pragma once
// If-conversion: small branches whose arms only compute integer-like values
// become straight-line code with selects. Three converters share one round's
// tables: conditional sums (ifsum.cpp), plain arms (select.cpp) and
// conditional stores (ifstore.cpp); the value analyses they consult are in
// ifconv_facts.cpp. Every analysis reads the round's snapshot `orig`; every
// edit goes to the working function g, and a converter that refuses leaves g
// exactly as it was.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/ir/mir.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::mir {

inline constexpr int64_t IC_ARM_MAX = 3;   // costed instructions in one arm
inline constexpr int64_t IC_BOTH_MAX = 5;  // in both arms together
inline constexpr int64_t IC_ROUNDS = 4;
inline constexpr int64_t IC_GUARDS_MAX = 2;
inline constexpr int64_t IC_MAX = INT64_MAX;
inline constexpr int64_t IC_MIN = INT64_MIN;

// One side of a branch: the arm block (-1 when the edge goes straight to
// the join), a copy of its instructions, and what the side hands the join.
struct IcArm {
    int64_t block = -1;
    std::vector<Inst> insts;
    Ids out;
};

// The inclusive range of base value v within which no guarded instruction
// leaves the 64-bit range.
struct IcGuard {
    int64_t v = -1;
    int64_t lo = IC_MIN;
    int64_t hi = IC_MAX;
};

// A value as c * base + d (d alone when base is -1); ok false when unknown.
struct IcAffine {
    bool ok = false;
    int64_t base = -1;
    int64_t c = 0;
    int64_t d = 0;
};

// On one side of a branch the lowest `bits` bits of x are zero.
struct IcZeroBits {
    int64_t x = -1;
    int64_t bits = 0;
};

// What one round computes once, before it converts anything; blocks and
// values that conversions add later are unknown to it.
struct IcTables {
    Func orig;
    std::vector<Def> defs;
    std::vector<bool> feeds;
    std::vector<Ids> flows;
    Ids preds;
    Ids uses;
    int64_t blocks = 0;  // the block count at the round's start
};

// A two-way branch at the end of a block whose sides meet in one join: the
// shape all three converters start from.
struct IcBranch {
    Term t;  // a copy of the block's terminator
    IcArm yes, no;
    int64_t join = -1;
    Ids params;  // the join's
};

// ---- The pass and its round (select.cpp)

void select_branches(Func& f, const OptSwitches& sw);
bool ic_round(Func& g, bool first, const OptSwitches& sw);
IcTables ic_tables(const Func& g);
bool ic_convert_at(Func& g, const IcTables& t, int64_t b, bool first, const OptSwitches& sw);

bool ic_int_like(const Ty& t);
bool ic_speculable(const Func& g, const Func& orig, const std::vector<Def>& defs, const Inst& i);
int64_t ic_arm_cost(const std::vector<Inst>& insts);
IcArm ic_arm_of(const Func& g, const Ids& preds, int64_t b, int64_t e);
int64_t ic_arm_join(const Func& g, int64_t b, int64_t e, const IcArm& arm);
int64_t ic_new_val(Func& g, const Ty& t);
int64_t ic_mapped(const std::map<int64_t, int64_t>& map, int64_t v);
bool ic_in_block(const std::vector<Def>& defs, int64_t b, int64_t v);
void ic_replace_inst(Func& g, int64_t b, int64_t dst, const Inst& i);
// None unless b ends in a branch of two targets on a condition, some side
// is an arm block, both sides reach one join that is neither b nor block 0,
// and each side passes one value per join parameter.
std::optional<IcBranch> ic_branch_at(const Func& g, const Ids& preds, int64_t b);
// A private copy of the compare (and of the mask under it) appended to out,
// so that the back end fuses it with the select or branch after it; gives
// the copy's value.
int64_t ic_cmp_copy(Func& g, const Inst& cmp, const std::optional<Inst>& mask, std::vector<Inst>& out);
// A copy of the instruction with its own destination, operands mapped
// through map and no trap site.
Inst ic_copy(Func& g, const Inst& i, const std::map<int64_t, int64_t>& map);

// ---- Analyses (ifconv_facts.cpp)

// Safe lookups: a value the snapshot does not know has no definition, no
// reads and no constant.
Def ic_def(const std::vector<Def>& defs, int64_t v);
std::optional<Inst> ic_inst_of(const Func& orig, const std::vector<Def>& defs, int64_t v);
std::optional<int64_t> ic_const_of(const Func& orig, const std::vector<Def>& defs, int64_t v);
int64_t ic_uses(const Ids& uses, int64_t v);

std::vector<Ids> ic_flows(const Func& orig);
bool ic_feeds_itself(const std::vector<Ids>& flows, int64_t v, const Ids& stops);
std::vector<bool> ic_index_feeders(const Func& orig, const std::vector<Def>& defs);
std::optional<Inst> ic_cond_cmp(const Func& g, const Func& orig, const std::vector<Def>& defs, int64_t v);

using IcForms = std::map<int64_t, IcAffine>;
bool ic_arm_guards(const Func& orig, const std::vector<Def>& defs, const IcArm& arm, std::vector<IcGuard>& guards);
IcAffine ic_affine(const Func& orig, const std::vector<Def>& defs, const IcForms& forms, const Inst& i);
IcAffine ic_affine_of(const Func& orig, const std::vector<Def>& defs, const IcForms& forms, int64_t v);
IcAffine ic_bounded(int64_t base, int64_t c, int64_t d);
// [lo, hi] of the base for a form with c != 0 (ic_pos_range: for c > 0).
std::pair<int64_t, int64_t> ic_range_of(const IcAffine& a);
std::pair<int64_t, int64_t> ic_pos_range(int64_t c, int64_t d);
int64_t ic_flip(int64_t v);

std::optional<IcZeroBits> ic_zero_bits(const Func& orig, const std::vector<Def>& defs, const std::optional<Inst>& cmp,
                                       int64_t side);
std::optional<int64_t> ic_exact_shift(const Func& orig, const std::vector<Def>& defs, const Inst& i,
                                      const IcZeroBits& bits);
std::optional<int64_t> ic_plus_one(const Func& orig, const std::vector<Def>& defs, const IcArm& arm, const Ids& uses,
                                   int64_t v);

// ---- Conditional sums (ifsum.cpp) and stores (ifstore.cpp)

bool ic_sum_at(Func& g, const IcTables& t, int64_t b, const OptSwitches& sw);
// A new Int value made by a "const" appended to block b.
int64_t ic_const(Func& g, int64_t b, int64_t k);
void ic_drop_cond(Func& g, const std::vector<Def>& defs, const Ids& uses, int64_t b, int64_t cond);
bool is_convert_at(Func& g, const IcTables& t, int64_t b, const OptSwitches& sw);
// Every instruction of the arm may be speculated or become a cell store.
bool is_arm_ok(const Func& g, const Func& orig, const std::vector<Def>& defs, const IcArm& arm,
               const std::set<int64_t>& known, const std::set<int64_t>& written);
// The value cell (addr, off) holds at the end of block b, or -1.
int64_t is_known_slot(const Func& g, int64_t b, int64_t addr, int64_t off);
// va when it equals vb, else a new select behind its own compare copy.
// ty is a copy: callers pass a type of g.vals, which the comparison's copy may grow.
int64_t is_pick(Func& g, std::vector<Inst>& fast, const std::optional<Inst>& cmp, int64_t cond, int64_t va, int64_t vb,
                Ty ty);

}  // namespace zyl::mir

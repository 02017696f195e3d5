#pragma once
// The working sets of one loop versioning, shared by its phases: what the
// accesses need, the guard chain that tests it, and the unchecked copy.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mir/ir/verify.hpp"
#include "mir/opt/bounds/bce.hpp"
#include "mir/opt/bounds/prove.hpp"

namespace zyl::mir::vers {

// What the guard must establish for one access (kinds "index", "off",
// "const", "inv", "invoff", "ivoff", "row").
struct Need {
    std::string kind;
    int64_t x = -1;
    int64_t arg = 0;
    int64_t off = 0;
};

// A loop-invariant element read, done once in the guard.
struct Hoist {
    int64_t dst = -1;
    int64_t y = -1;
    int64_t c = -1;
    int64_t fresh = -1;
};

inline constexpr int64_t MAX_REACH = 0x1000000;
inline constexpr int64_t SMALL = 0x40000000;

// The values of a function by the block that defines them (of its defs),
// and whether each has one: what `fixed` reads for every value of a loop.
struct Placed {
    std::vector<bool> has_block;
    std::vector<Ids> by_block;
};
Placed placed_of(const Func& f, const std::vector<Def>& defs);

struct State {
    const Func& f;
    const std::vector<Def>& defs;
    const LoopInfo& lp;
    const CountedLoop& c;
    const std::vector<LoopInfo>& loops;
    bool rows;
    const OptSwitches& sw;
    std::map<std::string, int64_t> cache;

    State(const Func& f_, const std::vector<Def>& defs_, const LoopInfo& lp_, const CountedLoop& c_,
          const std::vector<LoopInfo>& loops_, bool rows_, const OptSwitches& sw_,
          const std::map<std::string, int64_t>& cache_)
        : f(f_), defs(defs_), lp(lp_), c(c_), loops(loops_), rows(rows_), sw(sw_), cache(cache_) {}

    std::vector<bool> lt, written, nl, fx;
    Ids kept;             // reserved lists, in order
    std::vector<int64_t> kept_per;
    std::set<std::string> room_at;
    std::vector<Hoist> hoists;
    std::map<int64_t, size_t> hidx;
    Proof pr;
    bool use_proof = false;
    std::set<std::string> relax;
    std::vector<std::pair<std::string, int64_t>> via;  // in the order added
    std::map<std::string, int64_t> via_at;
    std::set<std::string> bounds_at;
    std::vector<std::pair<int64_t, int64_t>> reach;  // list, highest index, in the order added
    std::vector<Need> needs;
    // The lists of known length that the loop reads and never pushes to,
    // with the dominators that say where they are filled.
    KnownLens known;
    const Doms* dom = nullptr;
    // The function's dominators, computed once by the caller for every loop.
    const Doms* fdoms = nullptr;
    // Its blocks in reverse post-order, likewise, when the caller has them.
    const Ids* forder = nullptr;
    // Likewise the values by the block that defines them.
    const Placed* fplaced = nullptr;
    // The known length of x at the end of block b, if any.
    std::optional<int64_t> known_at(int64_t x, int64_t b) const;

    // Instructions placed at the end of outer preheaders.
    std::vector<std::pair<int64_t, Inst>> placed;
    Ids outs;
    Ids out_of;
    std::vector<Ids> live;

    bool inl(int64_t v) const;
    bool fixed(int64_t v) const;
    int64_t fresh_of(int64_t v) const;
};

std::string k_of(int64_t b, int64_t k);
int64_t mapped(const std::map<int64_t, int64_t>& m, int64_t v);

// The phases, in order; each false refuses the loop.
void needs_of(State& s);
bool exits_of(State& s);
bool guards_of(State& s, Guard& gd);
Versioned copy_of(State& s, Guard& gd);

}  // namespace zyl::mir::vers

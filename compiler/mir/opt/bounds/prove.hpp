#pragma once
// Which checked integer operations of one counted loop can never overflow,
// given facts a guard before the loop can test: a few values of small
// magnitude, lists of small elements, a largest trip count.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mir/ir/loops.hpp"
#include "mir/opt/switches.hpp"

namespace zyl::mir {

inline constexpr int64_t BIG = 0x3fffffffffffffff;
inline constexpr int64_t LIMIT = 0x40000000;
inline constexpr int64_t DATA_RANGE = 0x100000;

struct Span {
    bool known = false;
    int64_t lo = 0;
    int64_t hi = 0;
};

struct Proof {
    std::set<std::string> proven;  // "block:index" of each proven instruction
    Ids assumed_values;            // each within [-LIMIT, LIMIT]
    std::map<int64_t, int64_t> lo;
    std::map<int64_t, int64_t> hi;
    Ids assumed_lists;  // every element within [-DATA_RANGE, DATA_RANGE]
    int64_t trip = 0;   // when above 0, the loop's bound must not exceed it
};

Proof prove(const Func& f, const std::vector<Def>& defs, const LoopInfo& lp, const CountedLoop& c, const Ids& order,
            const std::vector<bool>& held, const std::map<int64_t, int64_t>& lists, const OptSwitches& sw);
int64_t checked_sites(const Func& f, const LoopInfo& lp);

}  // namespace zyl::mir

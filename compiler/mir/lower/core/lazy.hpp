#pragma once
// The lazy prelude: sources from `lazy_from` on are lowered only when a call
// names one of their functions.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/omap.hpp"
#include "mir/lower/core/lower.hpp"

namespace zyl::mir {

struct Lazy {
    int64_t lazy_from = 0;
    // Problems of lazy declarations, held until a call names the function.
    OrderedMap<std::string, std::pair<std::vector<Problem>, int64_t>> held;
    OrderedSet lazy_names;
    OrderedSet lazy_structs;
    // The prelude's enums (`Json`, `Ordering`), which modules name bare too.
    OrderedSet lazy_enums;
    OrderedSet lazy_done;
};

}  // namespace zyl::mir

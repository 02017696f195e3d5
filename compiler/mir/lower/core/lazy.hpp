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

// The readers straight from JSON text derived beside a `from_json` are
// lowered, as the lazy prelude is, only once a call names them.
inline bool deferred_reader(const Source& s, const ast::FnDecl& f) {
    const std::string head = "gen:impl:", tail = ".FromJson";
    return s.path.size() > head.size() + tail.size() && s.path.compare(0, head.size(), head) == 0 &&
           s.path.compare(s.path.size() - tail.size(), tail.size(), tail) == 0 && f.name.rfind("json_direct", 0) == 0;
}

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

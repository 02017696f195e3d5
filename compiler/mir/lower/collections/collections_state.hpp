#pragma once
// The collections' state of one round: the last map lookup a store may reuse,
// and whether a fused tensor expression's fallback is being lowered.
#include <cstdint>
#include <string>

namespace zyl::mir {

// The entry found by `m.get(k) else ...`, which a following `m[k] = v` may
// store into: where it was found and the map, key and entry values.
struct MapMemo {
    std::string fname;
    int64_t block = -1;
    int64_t at = 0;
    int64_t m = -1;
    int64_t k = -1;
    int64_t e = -1;
};

struct CollectionsState {
    MapMemo map_memo;
    // While the fallback of a fused tensor expression is lowered.
    bool nofuse = false;
};

}  // namespace zyl::mir

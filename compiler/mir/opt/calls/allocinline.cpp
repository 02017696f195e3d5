// The `allocinline` row: inlining of the functions that allocate.
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

// The first run can make new candidates.
void inline_allocating(Module& m, const OptSwitches& sw) {
    expand_allocating(m, sw);
    expand_allocating(m, sw);
}

}  // namespace zyl::mir

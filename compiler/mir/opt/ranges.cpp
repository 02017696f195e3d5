#include "mir/opt/passes.hpp"

namespace zyl::mir {

// Until the range analysis exists every value's range is unknown, and an
// unknown range proves nothing.
void apply_ranges(Func& g, const Doms& dom) {
    (void)g;
    (void)dom;
}

}  // namespace zyl::mir

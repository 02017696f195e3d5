// The `hoistheaders` row: list headers read once in a loop's preheader
// (loops/hoist.cpp).
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void hoist_headers_step(Func& f, Pipe& p) { f = hoist_headers(f, p.sw); }

}  // namespace zyl::mir

// The `hoistheaders` row: list headers read once in a loop's preheader
// (loops/hoist.cpp).
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

void hoist_headers_step(Func& f, Pipe& p) { f = hoist_headers(f, p.sw); }

// The lengths the field lists' checks read once meet the loops' own tests
// as one value after forwarding.
void field_headers_step(Func& f, Pipe& p) {
    if (p.sw.off("hoist")) return;
    Func g = hoist_field_headers(f);
    if (g.blocks.size() == f.blocks.size() && g.vals.size() == f.vals.size()) return;
    f = forward_loads(g, p.sw);
}

}  // namespace zyl::mir

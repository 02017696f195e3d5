// The `expand` row: inlining of the leaves and wide candidates the tables
// found, function by function.
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void expand_step(Func& f, Pipe& p) {
    const Pipe& t = p.tables();
    if (expand_wide(f, t.leaves, t.wide, t.bodies, p.sites()) < EXPAND_BUDGET) p.at.changed = true;
}

}  // namespace zyl::mir

// The `expand` row: inlining of the leaves and wide candidates the tables
// found, function by function.
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void expand_step(Func& f, Pipe& p) {
    if (expand_wide(f, p.leaves, p.wide, p.bodies, p.m.sites) < EXPAND_BUDGET) p.at.changed = true;
}

}  // namespace zyl::mir

// The `dropwide` row: the wide candidates nothing calls any more.
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void drop_wide_step(Module& m, Pipe& p) { drop_unused(m, p.wide.sizes); }

}  // namespace zyl::mir

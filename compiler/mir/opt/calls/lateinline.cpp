// The `lateinline` row: the inlining that waits for the results through
// caller cells.
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void late_inline_step(Module& m, Pipe& p) { late_inline(m, p.sw, p.env.instrument); }

}  // namespace zyl::mir

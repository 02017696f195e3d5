// The `tidy` row: the clean-up of a function that a row before it in the
// sweep inlined into or replaced.
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void tidy_step(Func& f, Pipe& p) {
    if (p.at.changed) simplify_fold(f, p.sw);
}

}  // namespace zyl::mir

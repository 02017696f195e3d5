// The `leaftidy` row: the clean-up once more, where the leaves inlined last
// and the loop passes' rewrites meet the tests of their callers' branches.
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void leaf_tidy_step(Func& f, Pipe& p) { simplify_fold(f, p.sw); }

}  // namespace zyl::mir

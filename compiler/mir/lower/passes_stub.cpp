// Stand-ins that leave their input unchanged until the optimisation passes
// are linked in.
#include "mir/lower/passes.hpp"

namespace zyl::mir {

void simplify_all(Func&) {}
void fold_in(Func&) {}
void inline_module(Module&) {}
void mark_recursion(Module&) {}

}  // namespace zyl::mir

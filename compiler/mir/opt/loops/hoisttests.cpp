// The `hoisttests` row: loop-invariant tests taken out of loops (loops/hoist.cpp).
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void hoist_tests_step(Func& f, Pipe& p) { f = hoist_tests(f, p.sw); }

}  // namespace zyl::mir

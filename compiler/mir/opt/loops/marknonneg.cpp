// The `marknonneg` row: the values never negative marked (loops/nonneg.cpp).
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void mark_nonneg_step(Func& f, Pipe&) { f = mark_nonneg(f); }

}  // namespace zyl::mir

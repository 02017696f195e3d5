// The `usenonneg` row: divisions and remainders of marked values lose their
// sign corrections (loops/nonneg.cpp).
#include "mir/opt/later.hpp"
#include "mir/opt/passes.hpp"

namespace zyl::mir {

void use_nonneg_step(Func& f, Pipe&) { f = rewrite_nonneg(f); }

}  // namespace zyl::mir

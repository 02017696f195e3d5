#pragma once
// The passes the lowering runs on every finished function and on the whole
// module. They belong to the optimisation pipeline; the lowering only calls
// them.
#include "mir/ir/mir.hpp"

namespace zyl::mir {

// Control-flow simplification of one function: unreachable blocks and
// trivial block parameters go.
void simplify_all(Func& f);
// Constant folding and common subexpressions of one function.
void fold_in(Func& f);
// The whole optimisation pipeline over the module.
void inline_module(Module& m);
// Keeps "call" trap sites only inside recursive call cycles.
void mark_recursion(Module& m);

}  // namespace zyl::mir

// The entry points of the lowering subsystems that build on this core.
// Each does what a program that uses none of its constructs needs, and
// refuses a construct that needs the subsystem, so that ordinary code lowers
// now and each subsystem fills in its own hook later.
#include "ast/walk.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/subsystems.hpp"

namespace zyl::mir {


// ---- Declarations ----

// ---- Function frame ----


// ---- Blocks and statements ----





// ---- Expressions ----


// ---- Calls ----


// ---- Methods ----


}  // namespace zyl::mir

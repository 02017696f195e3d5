// The entry points of the lowering subsystems that build on this core.
// Each does what a program that uses none of its constructs needs, and
// refuses a construct that needs the subsystem, so that ordinary code lowers
// now and each subsystem fills in its own hook later.
#include "ast/walk.hpp"
#include "mir/lower/control.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/subsystems.hpp"

namespace zyl::mir {


// ---- Declarations ----

// ---- Function frame ----

void lower_foreign(Lower& lw, const ast::FnDecl& f, const std::string& name) {
    lw.unsupported(f.pos, "a function without a body");
    lw.end_fn(name, f.pos);
}

// ---- Blocks and statements ----


void lower_par_for(Lower& lw, const ast::Stmt::For& f, bool auto_) {
    // Without the worker pool a loop the analysis found independent still
    // runs, in order.
    if (auto_) {
        lower_for(lw, f.var, *f.iter, f.body, f.mutable_, f.pos);
        return;
    }
    lw.unsupported(f.pos, "`par for`");
}




// ---- Expressions ----


// ---- Calls ----


// ---- Methods ----


}  // namespace zyl::mir

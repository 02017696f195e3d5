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

bool lower_gen_fn(Lower& lw, const ast::FnDecl& f, const std::string& name) {
    if (!f.body || !ast::has_yield(*f.body)) return false;
    lw.unsupported(f.pos, "generators");
    lw.end_fn(name, f.pos);
    return true;
}

// ---- Blocks and statements ----

bool fork_stmt(Lower&, const std::vector<ast::Stmt>& body, size_t i) {
    (void)body;
    (void)i;
    return false;
}


void lower_par_for(Lower& lw, const ast::Stmt::For& f, bool auto_) {
    // Without the worker pool a loop the analysis found independent still
    // runs, in order.
    if (auto_) {
        lower_for(lw, f.var, *f.iter, f.body, f.mutable_, f.pos);
        return;
    }
    lw.unsupported(f.pos, "`par for`");
}



void lower_select(Lower& lw, const ast::Stmt::Select& s) { lw.unsupported(s.pos, "`select`"); }

// ---- Expressions ----


// ---- Calls ----

OptVal lower_yield(Lower& lw, const ast::Pos& pos) { return lw.unsupported(pos, "`yield`"); }

// ---- Methods ----


}  // namespace zyl::mir

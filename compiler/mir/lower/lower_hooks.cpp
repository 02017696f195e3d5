// The entry points of the lowering subsystems that build on this core.
// Each does what a program that uses none of its constructs needs, and
// refuses a construct that needs the subsystem, so that ordinary code lowers
// now and each subsystem fills in its own hook later.
#include "ast/walk.hpp"
#include "mir/lower/control.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// ---- Rounds: generators, each draining its own queue ----

void Lower::build_task_fns() {}
void Lower::gen_task_dispatch() {}

// ---- Declarations ----

// ---- Function frame ----

bool Lower::lower_gen_fn(const ast::FnDecl& f, const std::string& name) {
    if (!f.body || !ast::has_yield(*f.body)) return false;
    this->unsupported(f.pos, "generators");
    this->end_fn(name, f.pos);
    return true;
}

void Lower::lower_foreign(const ast::FnDecl& f, const std::string& name) {
    this->unsupported(f.pos, "a function without a body");
    this->end_fn(name, f.pos);
}

// ---- Blocks and statements ----

void Lower::end_scope_exits() {}
bool Lower::fork_stmt(const std::vector<ast::Stmt>& body, size_t i) {
    (void)body;
    (void)i;
    return false;
}

void Lower::lower_spawn_let(const std::string& name, const ast::Pos& pos, const ast::Expr& value) {
    (void)value;
    this->unsupported(pos, "`spawn`");
    this->declare(name, Ty::Unknown(), -1);
}

void Lower::lower_par_for(const ast::Stmt::For& f, bool auto_) {
    // Without the worker pool a loop the analysis found independent still
    // runs, in order.
    if (auto_) {
        lower_for(*this, f.var, *f.iter, f.body, f.mutable_, f.pos);
        return;
    }
    this->unsupported(f.pos, "`par for`");
}

void Lower::lower_with(const ast::Stmt::With& w) { this->unsupported(w.pos, "`with`"); }


void Lower::lower_select(const ast::Stmt::Select& s) { this->unsupported(s.pos, "`select`"); }

// ---- Expressions ----


// ---- Calls ----

OptVal Lower::lower_yield(const ast::Pos& pos) { return this->unsupported(pos, "`yield`"); }
OptVal Lower::lower_atomic_new(const ast::Pos& pos) { return this->unsupported(pos, "`Atomic`"); }
OptVal Lower::lower_sync_new(const std::string& name, const ast::Pos& pos) {
    return this->unsupported(pos, "`" + name + "`");
}

// ---- Methods ----


}  // namespace zyl::mir

// The entry points of the lowering subsystems that build on this core.
// Each does what a program that uses none of its constructs needs, and
// refuses a construct that needs the subsystem, so that ordinary code lowers
// now and each subsystem fills in its own hook later.
#include "ast/walk.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// ---- Rounds: generators, each draining its own queue ----

void Lower::gen_instances() {}
void Lower::build_task_fns() {}
void Lower::gen_unchecked() {}
void Lower::gen_dispatch() {}
void Lower::gen_task_dispatch() {}

// ---- Declarations ----

bool Lower::declare_generic_fn(const ast::FnDecl& f) {
    if (f.generics.empty()) return false;
    unsupported(f.pos, "generic functions");
    return true;
}

// ---- Function frame ----

bool Lower::lower_gen_fn(const ast::FnDecl& f, const std::string& name) {
    if (!f.body || !ast::has_yield(*f.body)) return false;
    unsupported(f.pos, "generators");
    end_fn(name, f.pos);
    return true;
}

void Lower::lower_foreign(const ast::FnDecl& f, const std::string& name) {
    unsupported(f.pos, "a function without a body");
    end_fn(name, f.pos);
}

void Lower::enter_contracts(const ast::FnDecl& f) {
    if (!f.contracts.empty()) unsupported(f.contracts[0].pos, "contracts");
}

void Lower::check_ensures(int64_t value, const ast::Pos& pos) {
    (void)value;
    (void)pos;
}

// ---- Blocks and statements ----

void Lower::defer_enter() {}
void Lower::defer_exit() {}
void Lower::end_scope_exits() {}
bool Lower::fork_stmt(const std::vector<ast::Stmt>& body, size_t i) {
    (void)body;
    (void)i;
    return false;
}
bool Lower::tail_error(const ast::Expr& e) {
    (void)e;
    return false;
}
bool Lower::lower_fail_return(const std::optional<ast::Expr>& value, const ast::Pos& pos) {
    (void)value;
    (void)pos;
    return false;
}

void Lower::lower_spawn_let(const std::string& name, const ast::Pos& pos, const ast::Expr& value) {
    (void)value;
    unsupported(pos, "`spawn`");
    declare(name, Ty::Unknown(), -1);
}

void Lower::lower_par_for(const ast::Stmt::For& f, bool auto_) {
    (void)auto_;
    unsupported(f.pos, "`par for`");
}

void Lower::lower_handle(const ast::Expr& value, const ast::Else& otherwise) {
    (void)otherwise;
    unsupported(expr_pos(value), "`else` after this statement");
}

void Lower::defer_note(const ast::Stmt::Defer& d) { unsupported(d.pos, "`defer`"); }

void Lower::lower_with(const ast::Stmt::With& w) { unsupported(w.pos, "`with`"); }

void Lower::lower_local_fn(const ast::FnDecl& decl) { unsupported(decl.pos, "a local function"); }

void Lower::lower_select(const ast::Stmt::Select& s) { unsupported(s.pos, "`select`"); }

void Lower::lower_bind_else(const std::string& name, const ast::Pos& pos, const ast::Expr& value,
                            const ast::Else& otherwise) {
    (void)value;
    (void)otherwise;
    unsupported(pos, "`else` on this binding");
    declare(name, Ty::Unknown(), -1);
}

void Lower::handler_jump(const ast::Else::Handler& h, const Ty& want, int64_t join) {
    (void)want;
    (void)join;
    unsupported(h.pos, "an `else` block with the error");
}

// ---- Expressions ----

OptVal Lower::lower_interp_value(const ast::Expr::Interp& e) {
    return unsupported(e.pos, "an interpolated string outside `print`");
}
OptVal Lower::lower_hole(const ast::Pos& pos) { return unsupported(pos, "a hole"); }
OptVal Lower::lower_map_lit(const ast::Expr::MapLit& m) { return unsupported(m.pos, "a map literal"); }
OptVal Lower::lower_set_lit(const ast::Expr::SetLit& s) { return unsupported(s.pos, "a set literal"); }
OptVal Lower::lower_match(const ast::Expr::Match& m) { return unsupported(m.pos, "`match`"); }
OptVal Lower::lower_try(const ast::Expr::Try& t) { return unsupported(t.pos, "`?`"); }
OptVal Lower::lower_or_else(const ast::Expr::OrElse& o) { return unsupported(o.pos, "`else` on a value"); }
OptVal Lower::lower_new_ref(const ast::Expr::NewRef& r) { return unsupported(r.pos, "`ref`"); }
OptVal Lower::lower_closure_lit(const ast::Expr::Closure& c) { return unsupported(c.pos, "a function literal"); }

OptVal Lower::fn_name_value(const std::string& name, const ast::Pos& pos) {
    if (!sigs.has(prefix + name)) return std::nullopt;
    return unsupported(pos, "a function used as a value");
}

// ---- Calls ----

OptVal Lower::lower_yield(const ast::Pos& pos) { return unsupported(pos, "`yield`"); }
OptVal Lower::lower_assert(const std::string& name, const ast::Pos& pos) { return unsupported(pos, "`" + name + "`"); }
OptVal Lower::lower_atomic_new(const ast::Pos& pos) { return unsupported(pos, "`Atomic`"); }
OptVal Lower::lower_unreachable(const ast::Pos& pos) { return unsupported(pos, "`unreachable`"); }
OptVal Lower::lower_sync_new(const std::string& name, const ast::Pos& pos) {
    return unsupported(pos, "`" + name + "`");
}
OptVal Lower::call_value(const ast::Pos& pos) { return unsupported(pos, "calling a function value"); }
OptVal Lower::call_member_value(const ast::Expr& callee) { return unsupported(expr_pos(callee), "calling a member"); }

// ---- Methods ----

OptVal Lower::lower_os_method(const std::string& m, const std::string& name, const ast::Pos& pos) {
    return unsupported(pos, "`" + m + "." + name + "`");
}
OptVal Lower::lower_sorted(const ast::Pos& pos) { return unsupported(pos, "sorting by a function"); }
OptVal Lower::lower_coll_method(const ast::Pos& pos) { return unsupported(pos, "methods of maps and sets"); }

// ---- Assignments ----

std::optional<std::string> Lower::generic_base(const std::string& key) {
    (void)key;
    return std::nullopt;
}
std::vector<Ty> Lower::generic_args(const std::string& key) {
    (void)key;
    return {};
}
void Lower::lower_map_assign(const ast::Pos& ipos) { unsupported(ipos, "assigning to a map or set entry"); }

// ---- Types, optionals and printing ----

int64_t Lower::convert_opt(const Val& v, const Ty& want, const ast::Pos& pos) {
    unsupported(pos, "a `" + v.ty.name() + "` where `" + want.name() + "` is expected");
    return v.id;
}

OptVal Lower::out_opt(const ast::Pos& pos) { return unsupported(pos, "printing an optional"); }

}  // namespace zyl::mir

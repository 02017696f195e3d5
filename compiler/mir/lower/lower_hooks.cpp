// The entry points of the lowering subsystems that build on this core.
// Each does what a program that uses none of its constructs needs, and
// refuses a construct that needs the subsystem, so that ordinary code lowers
// now and each subsystem fills in its own hook later.
#include "ast/walk.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

// ---- Rounds: generators, each draining its own queue ----

void Lower::build_task_fns() {}
void Lower::gen_dispatch() {}
void Lower::gen_task_dispatch() {}

// ---- Declarations ----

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

// ---- Blocks and statements ----

void Lower::end_scope_exits() {}
bool Lower::fork_stmt(const std::vector<ast::Stmt>& body, size_t i) {
    (void)body;
    (void)i;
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

void Lower::lower_with(const ast::Stmt::With& w) { unsupported(w.pos, "`with`"); }

void Lower::lower_let_tuple(const ast::Stmt::LetTuple& t) { unsupported(t.pos, "a tuple binding"); }

void Lower::lower_select(const ast::Stmt::Select& s) { unsupported(s.pos, "`select`"); }

// ---- Expressions ----

OptVal Lower::lower_map_lit(const ast::Expr::MapLit& m) { return unsupported(m.pos, "a map literal"); }
OptVal Lower::lower_set_lit(const ast::Expr::SetLit& s) { return unsupported(s.pos, "a set literal"); }
OptVal Lower::lower_tuple_lit(const ast::Expr::TupleLit& t) { return unsupported(t.pos, "a tuple"); }
OptVal Lower::lower_match(const ast::Expr::Match& m) { return unsupported(m.pos, "`match`"); }
OptVal Lower::lower_new_ref(const ast::Expr::NewRef& r) { return unsupported(r.pos, "`ref`"); }

// ---- Calls ----

OptVal Lower::lower_yield(const ast::Pos& pos) { return unsupported(pos, "`yield`"); }
OptVal Lower::lower_assert(const std::string& name, const ast::Pos& pos) { return unsupported(pos, "`" + name + "`"); }
OptVal Lower::lower_atomic_new(const ast::Pos& pos) { return unsupported(pos, "`Atomic`"); }
OptVal Lower::lower_sync_new(const std::string& name, const ast::Pos& pos) {
    return unsupported(pos, "`" + name + "`");
}
OptVal Lower::lower_zip(const ast::Pos& pos) { return unsupported(pos, "`zip`"); }
OptVal Lower::call_member_value(const ast::Expr& callee) { return unsupported(expr_pos(callee), "calling a member"); }

// ---- Methods ----

OptVal Lower::lower_vocab(const std::string& name, const ast::Pos& pos) {
    return unsupported(pos, "`" + name + "` on a list");
}
OptVal Lower::lower_enumerate(const ast::Pos& pos) { return unsupported(pos, "`enumerate`"); }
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

}  // namespace zyl::mir

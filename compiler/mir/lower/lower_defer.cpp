// Deferred statements: each block keeps the statements its `defer`s
// registered, unlowered; every exit from the block (its end, `return`, a
// failure exit, `break`, `continue`) lowers them again at the exit, the last
// registered first.
#include <algorithm>

#include "ast/walk.hpp"
#include "mir/lower/closures.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/structs.hpp"
#include "mir/lower/unique.hpp"

namespace zyl::mir {

void Lower::defer_enter() {
    this->defers.emplace_back();
    this->defer_loops.push_back((int64_t)this->loops.size());
    this->unwind_counts.push_back(0);
    this->uniq.depths.push_back(this->scopes.size());
    // Owners bound outside any block (a `move` parameter) are released by
    // the first block that opens.
    for (const auto& key : this->uniq.pending) {
        this->defers.back().push_back(drop_marker(key));
        unwind_own(*this, key);
    }
    this->uniq.pending.clear();
}

ast::Stmt drop_marker(const std::string& key) {
    return ast::Stmt{ast::Stmt::Eval{ast::Expr{ast::Expr::Name{DROP_MARK + key, {0, 0}}}}};
}

std::optional<std::string> marker_key(const ast::Stmt& s) {
    if (s.kind() != ast::Stmt::Kind::Eval) return std::nullopt;
    const ast::Expr& e = std::get<ast::Stmt::Eval>(s.v).value;
    if (e.kind() != ast::Expr::Kind::Name) return std::nullopt;
    const std::string& n = std::get<ast::Expr::Name>(e.v).name;
    if (n.rfind(DROP_MARK, 0) != 0) return std::nullopt;
    return n.substr(DROP_MARK.size());
}

void Lower::defer_note(const ast::Stmt::Defer& d) {
    if (this->defers.empty()) this->defer_enter();
    this->defers.back().push_back(*d.stmt);
    this->unwind_defer(*d.stmt, d.pos);
}

void Lower::defer_exit() {
    if (!done() && !this->defers.empty()) this->defer_run_from((int64_t)this->defers.size() - 1);
    if (!this->defers.empty()) this->defers.pop_back();
    if (!this->defer_loops.empty()) this->defer_loops.pop_back();
    if (!this->unwind_counts.empty()) this->unwind_counts.pop_back();
    if (!this->uniq.depths.empty()) this->uniq.depths.pop_back();
}

// A trap ends the program without passing an exit: the deferred statement
// is also registered as a function of the values it sees, which the trap
// runs; every exit removes the entries of the scopes it leaves.
void Lower::unwind_defer(const ast::Stmt& s, const ast::Pos& pos) {
    if (this->in_rt || this->unwind_counts.empty()) return;
    OrderedSet free;
    ast::stmt_names(s, free);
    bool was_broken = this->broken;
    auto caps = captures_of(*this, free, {}, false);
    if (!caps) {
        this->broken = was_broken;
        return;
    }
    std::string name = "unwind." + this->fn_name + "." + std::to_string(this->unwinds++);
    FnState outer = save_fn();
    size_t before = this->funcs.size();
    size_t mark = this->problems.size();
    Ids entry = begin_nested(*this, name, Ty::Unit(), {Ty::Int()}, false);
    load_captures(*this, entry[0], *caps);
    this->lower_stmt(s);
    if (!done()) this->finish(return_of(-1));
    this->end_fn(name, pos);
    restore_fn(*this, outer);
    if (this->funcs.size() == before || this->funcs.back().name != name) {
        // The statement is lowered again at every exit, where its problems
        // are reported; without a copy for traps it still runs on them.
        this->problems.resize(std::min(this->problems.size(), mark));
        return;
    }
    Val env = closure_object(*this, name, *caps, Ty::Int());
    int64_t code = load(*this, env.id, 0, Ty::Int());
    this->call("rt.unwind_push", {code, env.id}, Ty::Int());
    this->unwind_counts.back()++;
}

void Lower::defer_run_from(int64_t first) {
    // A `return` inside a deferred statement must not run the statement again.
    if (this->defer_running) return;
    int64_t pushed = 0;
    for (int64_t i = std::max<int64_t>(first, 0); i < (int64_t)this->unwind_counts.size(); i++)
        pushed += this->unwind_counts[i];
    if (pushed > 0) this->call("rt.unwind_pop", {this->konst(pushed, Ty::Int())}, Ty::Unit());
    this->defer_running = true;
    for (int64_t i = (int64_t)this->defers.size() - 1; i >= first && i >= 0; i--) {
        // A copy: the lowered statements may themselves register entries.
        std::vector<ast::Stmt> scope = this->defers[i];
        for (size_t k = scope.size(); k-- > 0;) {
            if (done()) break;
            if (auto key = marker_key(scope[k]))
                uniq_release(*this, *key);
            else
                this->lower_stmt(scope[k]);
        }
    }
    this->defer_running = false;
}

void Lower::defer_all() {
    if (!this->defers.empty()) this->defer_run_from(0);
}

void Lower::defer_loop_exit_to(int64_t depth) {
    int64_t first = (int64_t)this->defers.size();
    while (first > 0 && this->defer_loops[first - 1] >= depth)
        first--;
    this->defer_run_from(first);
}

}  // namespace zyl::mir

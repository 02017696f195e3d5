// Deferred statements: each block keeps the statements its `defer`s
// registered, unlowered; every exit from the block (its end, `return`, a
// failure exit, `break`, `continue`) lowers them again at the exit, the last
// registered first.
#include <algorithm>

#include "ast/walk.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

void Lower::defer_enter() {
    defers.emplace_back();
    defer_loops.push_back((int64_t)loops.size());
    unwind_counts.push_back(0);
    uniq.depths.push_back(scopes.size());
    // Owners bound outside any block (a `move` parameter) are released by
    // the first block that opens.
    for (const auto& key : uniq.pending) {
        defers.back().push_back(drop_marker(key));
        unwind_own(key);
    }
    uniq.pending.clear();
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
    if (defers.empty()) defer_enter();
    defers.back().push_back(*d.stmt);
    unwind_defer(*d.stmt, d.pos);
}

void Lower::defer_exit() {
    if (!done() && !defers.empty()) defer_run_from((int64_t)defers.size() - 1);
    if (!defers.empty()) defers.pop_back();
    if (!defer_loops.empty()) defer_loops.pop_back();
    if (!unwind_counts.empty()) unwind_counts.pop_back();
    if (!uniq.depths.empty()) uniq.depths.pop_back();
}

// A trap ends the program without passing an exit: the deferred statement
// is also registered as a function of the values it sees, which the trap
// runs; every exit removes the entries of the scopes it leaves.
void Lower::unwind_defer(const ast::Stmt& s, const ast::Pos& pos) {
    if (in_rt || unwind_counts.empty()) return;
    OrderedSet free;
    ast::stmt_names(s, free);
    bool was_broken = broken;
    auto caps = captures_of(free, {}, false);
    if (!caps) {
        broken = was_broken;
        return;
    }
    std::string name = "unwind." + fn_name + "." + std::to_string(unwinds++);
    FnState outer = save_fn();
    size_t before = funcs.size();
    size_t mark = problems.size();
    Ids entry = begin_nested(name, Ty::Unit(), {Ty::Int()}, false);
    load_captures(entry[0], *caps);
    lower_stmt(s);
    if (!done()) finish(return_of(-1));
    end_fn(name, pos);
    restore_fn(outer);
    if (funcs.size() == before || funcs.back().name != name) {
        // The statement is lowered again at every exit, where its problems
        // are reported; without a copy for traps it still runs on them.
        problems.resize(std::min(problems.size(), mark));
        return;
    }
    Val env = closure_object(name, *caps, Ty::Int());
    int64_t code = load(env.id, 0, Ty::Int());
    call("rt.unwind_push", {code, env.id}, Ty::Int());
    unwind_counts.back()++;
}

void Lower::defer_run_from(int64_t first) {
    // A `return` inside a deferred statement must not run the statement again.
    if (defer_running) return;
    int64_t pushed = 0;
    for (int64_t i = std::max<int64_t>(first, 0); i < (int64_t)unwind_counts.size(); i++)
        pushed += unwind_counts[i];
    if (pushed > 0) call("rt.unwind_pop", {konst(pushed, Ty::Int())}, Ty::Unit());
    defer_running = true;
    for (int64_t i = (int64_t)defers.size() - 1; i >= first && i >= 0; i--) {
        // A copy: the lowered statements may themselves register entries.
        std::vector<ast::Stmt> scope = defers[i];
        for (size_t k = scope.size(); k-- > 0;) {
            if (done()) break;
            if (auto key = marker_key(scope[k]))
                uniq_release(*key);
            else
                lower_stmt(scope[k]);
        }
    }
    defer_running = false;
}

void Lower::defer_all() {
    if (!defers.empty()) defer_run_from(0);
}

void Lower::defer_loop_exit_to(int64_t depth) {
    int64_t first = (int64_t)defers.size();
    while (first > 0 && defer_loops[first - 1] >= depth)
        first--;
    defer_run_from(first);
}

}  // namespace zyl::mir

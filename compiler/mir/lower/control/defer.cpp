// Deferred statements: each block keeps the statements its `defer`s
// registered, unlowered; every exit from the block (its end, `return`, a
// failure exit, `break`, `continue`) lowers them again at the exit, the last
// registered first.
#include <algorithm>

#include "ast/walk.hpp"
#include "mir/lower/calls/closures.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

void defer_enter(Lower& lw) {
    lw.defers.emplace_back();
    lw.defer_loops.push_back((int64_t)lw.loops.size());
    lw.unwind_counts.push_back(0);
    lw.uniq.depths.push_back(lw.scopes.size());
    // Owners bound outside any block (a `move` parameter) are released by
    // the first block that opens.
    for (const auto& key : lw.uniq.pending) {
        lw.defers.back().push_back(drop_marker(key));
        unwind_own(lw, key);
    }
    lw.uniq.pending.clear();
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

void defer_note(Lower& lw, const ast::Stmt::Defer& d) {
    if (lw.defers.empty()) defer_enter(lw);
    lw.defers.back().push_back(*d.stmt);
    unwind_defer(lw, *d.stmt, d.pos);
}

void defer_exit(Lower& lw) {
    if (!lw.done() && !lw.defers.empty()) defer_run_from(lw, (int64_t)lw.defers.size() - 1);
    if (!lw.defers.empty()) lw.defers.pop_back();
    if (!lw.defer_loops.empty()) lw.defer_loops.pop_back();
    if (!lw.unwind_counts.empty()) lw.unwind_counts.pop_back();
    if (!lw.uniq.depths.empty()) lw.uniq.depths.pop_back();
}

// A trap ends the program without passing an exit: the deferred statement
// is also registered as a function of the values it sees, which the trap
// runs; every exit removes the entries of the scopes it leaves.
void unwind_defer(Lower& lw, const ast::Stmt& s, const ast::Pos& pos) {
    if (lw.in_rt || lw.unwind_counts.empty()) return;
    OrderedSet free;
    ast::stmt_names(s, free);
    // Stores into a `with` block's storage log there too, for the undo.
    std::vector<std::pair<std::string, std::string>> logged;
    for (const auto& [var, mx] : lw.with_log_names)
        if (free.has(var)) {
            free.add(mx);
            logged.push_back({var, mx});
        }
    bool was_broken = lw.broken;
    auto caps = captures_of(lw, free, {}, false);
    if (!caps) {
        lw.broken = was_broken;
        return;
    }
    std::string name = "unwind." + lw.fn_name + "." + std::to_string(lw.unwinds++);
    FnState outer = save_fn(lw);
    size_t before = lw.funcs.size();
    size_t mark = lw.problems.size();
    Ids entry = begin_nested(lw, name, Ty::Unit(), {Ty::Int()}, false);
    load_captures(lw, entry[0], *caps);
    for (const auto& [var, mx] : logged) {
        auto kv = lw.lookup(var);
        auto km = lw.lookup(mx);
        if (!kv || !km) continue;
        lw.with_logs.push_back({*kv, lw.read_var(*km, lw.cur)});
        lw.with_log_names.push_back({var, mx});
    }
    lw.lower_stmt(s);
    if (!lw.done()) lw.finish(return_of(-1));
    lw.end_fn(name, pos);
    restore_fn(lw, outer);
    if (lw.funcs.size() == before || lw.funcs.back().name != name) {
        // The statement is lowered again at every exit, where its problems
        // are reported; without a copy for traps it still runs on them.
        lw.problems.resize(std::min(lw.problems.size(), mark));
        return;
    }
    Val env = closure_object(lw, name, *caps, Ty::Int());
    int64_t code = load(lw, env.id, 0, Ty::Int());
    lw.call("rt.unwind_push", {code, env.id}, Ty::Int());
    lw.unwind_counts.back()++;
}

void defer_run_from(Lower& lw, int64_t first) {
    // A `return` inside a deferred statement must not run the statement again.
    if (lw.defer_running) return;
    int64_t pushed = 0;
    for (int64_t i = std::max<int64_t>(first, 0); i < (int64_t)lw.unwind_counts.size(); i++)
        pushed += lw.unwind_counts[i];
    if (pushed > 0) lw.call("rt.unwind_pop", {lw.konst(pushed, Ty::Int())}, Ty::Unit());
    lw.defer_running = true;
    for (int64_t i = (int64_t)lw.defers.size() - 1; i >= first && i >= 0; i--) {
        // A copy: the lowered statements may themselves register entries.
        std::vector<ast::Stmt> scope = lw.defers[i];
        for (size_t k = scope.size(); k-- > 0;) {
            if (lw.done()) break;
            if (auto key = marker_key(scope[k]))
                uniq_release(lw, *key);
            else
                lw.lower_stmt(scope[k]);
        }
    }
    lw.defer_running = false;
}

void defer_all(Lower& lw) {
    if (!lw.defers.empty()) defer_run_from(lw, 0);
}

void defer_loop_exit_to(Lower& lw, int64_t depth) {
    int64_t first = (int64_t)lw.defers.size();
    while (first > 0 && lw.defer_loops[first - 1] >= depth)
        first--;
    defer_run_from(lw, first);
}

}  // namespace zyl::mir

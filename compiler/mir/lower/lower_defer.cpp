// Deferred statements: each block keeps the statements its `defer`s
// registered, unlowered; every exit from the block (its end, `return`, a
// failure exit, `break`, `continue`) lowers them again at the exit, the last
// registered first.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

void Lower::defer_enter() {
    defers.emplace_back();
    defer_loops.push_back((int64_t)loops.size());
}

void Lower::defer_note(const ast::Stmt::Defer& d) {
    if (defers.empty()) defer_enter();
    defers.back().push_back(*d.stmt);
}

void Lower::defer_exit() {
    if (!done() && !defers.empty()) defer_run_from((int64_t)defers.size() - 1);
    if (!defers.empty()) defers.pop_back();
    if (!defer_loops.empty()) defer_loops.pop_back();
}

void Lower::defer_run_from(int64_t first) {
    // A `return` inside a deferred statement must not run the statement again.
    if (defer_running) return;
    defer_running = true;
    for (int64_t i = (int64_t)defers.size() - 1; i >= first && i >= 0; i--) {
        // A copy: the lowered statements may themselves register entries.
        std::vector<ast::Stmt> scope = defers[i];
        for (size_t k = scope.size(); k-- > 0;) {
            if (done()) break;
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

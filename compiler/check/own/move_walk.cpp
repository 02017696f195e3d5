// The move checker's walk: statements, patterns, branches, comprehensions
// and expressions in source order, each treated for what it does to the
// names moved away.
#include <algorithm>
#include <type_traits>
#include <variant>

#include "ast/walk.hpp"
#include "check/own/mover.hpp"

namespace zyl::check::move_flow {

// Carries `flow`, the record of moved names, through the code and updates it in place. Operands
// are walked before the effect they feed, and use_name records or reports the moves at the names
// reached. Where control splits, the state is copied, each path is walked from its copy and the
// results are joined; a path that leaves ends in a dead flow, which join ignores. Scopes mark the
// size of names_in and cut back to it, and statements and expressions share one depth count.
void Mover::stmt(const ast::Stmt& s) {
    if (too_deep()) return;
    ++depth;
    // A Defer has no case here, so meeting it in source order does nothing; block walks the
    // deferred statement once the rest of the block is done.
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Stmt::Let>) {
                // The value and its else part are walked before the name is bound, so in `x :=
                // f(x)` the argument still means the earlier `x` and its move record.
                expr(x.value);
                if (x.otherwise) otherwise(*x.otherwise);
                bind(x.name);
            } else if constexpr (std::is_same_v<T, ast::Stmt::Assign>) {
                expr(x.value);
                if (auto* n = std::get_if<ast::Expr::Name>(&x.target->v)) {
                    // Plain `x = v` does not read `x`, so it is no use of a moved value and gives
                    // the name a fresh one. A compound assignment reads the old value first and is
                    // therefore checked.
                    if (x.op) expr(*x.target);
                    forget(flow, n->name);
                } else {
                    // Writing to a field or an element needs the value that holds it, so the
                    // target is walked as a use and no record is cleared.
                    expr(*x.target);
                }
            } else if constexpr (std::is_same_v<T, ast::Stmt::While>) {
                // The condition runs again before each iteration: what it
                // moves must have a new value by the end of the body.
                MoveFlow pre = flow;
                expr(x.cond);
                // Collects the names whose move record is new since before the condition.
                // loop_body starts from the state after the condition and would otherwise take
                // them for names moved before the loop. With `while take(x)`, `x` lands here and
                // is reported unless the body gives it a new value.
                std::vector<std::string> tested;
                if (flow.live)
                    for (const auto& [n, m] : flow.names) {
                        const Moved* was = pre.live ? pre.names.find(n) : nullptr;
                        if (!was || !(was->at == m.at)) tested.push_back(n);
                    }
                loop_body(x.body, std::nullopt, x.pos, tested);
            } else if constexpr (std::is_same_v<T, ast::Stmt::For>) {
                // The iterated expression runs once, ahead of the loop, so what it moves is not a
                // repeated move.
                expr(*x.iter);
                loop_body(x.body, x.var, x.pos);
            } else if constexpr (std::is_same_v<T, ast::Stmt::Break> || std::is_same_v<T, ast::Stmt::Continue>) {
                MoveFlow copy = flow;
                // Code after the jump is unreachable, and a dead flow keeps use_name silent there.
                // The state at the jump is kept in the target loop's record, to be joined by
                // loop_body; with no matching loop it is dropped.
                flow = dead();
                int64_t k = loop_index(x.target);
                if (k >= 0) {
                    MoveFlow& into = std::is_same_v<T, ast::Stmt::Break> ? loops[size_t(k)].breaks
                                                                          : loops[size_t(k)].continues;
                    into = join(into, copy);
                }
            } else if constexpr (std::is_same_v<T, ast::Stmt::Return>) {
                if (x.value) expr(*x.value);
                flow = dead();
            } else if constexpr (std::is_same_v<T, ast::Stmt::Eval>) {
                expr(x.value);
            } else if constexpr (std::is_same_v<T, ast::Stmt::Handle>) {
                expr(x.value);
                otherwise(*x.otherwise);
            } else if constexpr (std::is_same_v<T, ast::Stmt::With>) {
                expr(*x.mutex);
                block(x.body);
            } else if constexpr (std::is_same_v<T, ast::Stmt::Unsafe>) {
                block(x.body);
            } else if constexpr (std::is_same_v<T, ast::Stmt::LetTuple>) {
                expr(x.value);
                for (const auto& b : x.names) bind(b.name);
            } else if constexpr (std::is_same_v<T, ast::Stmt::LocalFn>) {
                bind(x.decl->name);
                // The body is checked on its own: it starts from a fresh flow and with no loops,
                // so a `break` inside cannot reach an enclosing loop, and its moves do not leak
                // out. The name is bound before the save and so remains known afterwards.
                MoveFlow saved = flow;
                auto saved_loops = loops;
                size_t mark = names_in.size();
                flow = fresh();
                loops.clear();
                for (const auto& p : x.decl->params) names_in.push_back(p.name);
                if (x.decl->body) block(*x.decl->body);
                cut(mark);
                flow = saved;
                loops = saved_loops;
            } else if constexpr (std::is_same_v<T, ast::Stmt::Select>) {
                // The heads of all arms are walked before the split, so a move in one head is seen
                // by each arm.
                for (const auto& h : ast::select_heads(x.arms)) expr(h);
                MoveFlow before = flow;
                bool timed = std::any_of(x.arms.begin(), x.arms.end(), [](const ast::SelectArm& a) {
                    return a.op.kind() == ast::SelectOp::Kind::After || a.op.kind() == ast::SelectOp::Kind::Closed;
                });
                // Without an After or Closed arm, the state in which no arm ran joins the result.
                // If each arm moves `x`, then `x` is surely moved when such an arm exists, and
                // otherwise only perhaps moved.
                MoveFlow result = timed ? dead() : before;
                for (const auto& arm : x.arms) {
                    flow = before;
                    size_t mark = names_in.size();
                    if (auto* r = std::get_if<ast::SelectOp::Recv>(&arm.op.v)) bind(r->var);
                    block(arm.body);
                    cut(mark);
                    result = join(result, flow);
                }
                flow = result;
            }
        },
        s.v);
    --depth;
}

void Mover::pattern(const ast::Pattern& p) {
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Pattern::BindName>) {
                bind(x.name);
            } else if constexpr (std::is_same_v<T, ast::Pattern::Variant>) {
                if (x.bindings)
                    for (const auto& b : *x.bindings) bind(b.name);
            } else if constexpr (std::is_same_v<T, ast::Pattern::Alt>) {
                for (const auto& a : x.alts) pattern(a);
            } else if constexpr (std::is_same_v<T, ast::Pattern::TuplePat>) {
                for (const auto& a : x.elems) pattern(a);
            } else if constexpr (std::is_same_v<T, ast::Pattern::Nested> ||
                                 std::is_same_v<T, ast::Pattern::StructPat>) {
                for (const auto& a : x.fields) pattern(a);
            }
        },
        p.v);
}

// Conditions run in turn until one holds, so a later condition starts from the state left by the
// earlier ones. If both sides of an if/else move `x`, the move is sure; without the else, the path
// that skips the body makes it unsure.
void Mover::if_flow(const std::vector<ast::Branch>& branches, const ast::OptBox<std::vector<ast::Stmt>>& els) {
    MoveFlow result = dead();
    for (const auto& b : branches) {
        size_t mark = names_in.size();
        const auto* bound = std::get_if<ast::Cond::Bind>(&b.cond.v);
        if (bound) expr(bound->value);
        else expr(std::get<ast::Cond::Test>(b.cond.v).value);
        // Saved before the bound name is introduced and before the body runs, because this is the
        // state when the condition fails.
        MoveFlow after = flow;
        if (bound) bind(bound->name);
        block(b.body);
        cut(mark);
        result = join(result, flow);
        flow = after;
    }
    if (els) block(*els);
    flow = join(result, flow);
}

void Mover::comp(const ast::Expr::Comp& c) {
    size_t mark = names_in.size();
    std::vector<std::string> vars;
    for (const auto& cl : c.clauses) vars.push_back(cl.var);
    for (const auto& cl : c.clauses)
        for (const auto& b : cl.unpack) vars.push_back(b.name);
    // Comprehension variables shadow outer names, so the outer move records are set aside until
    // the end.
    auto saved = hide(vars);
    MoveFlow start = dead();
    for (size_t k = 0; k < c.clauses.size(); ++k) {
        const auto& cl = c.clauses[k];
        expr(cl.iter);
        // `start` stays at the state after the first iterable, the one part that runs once. Later
        // iterables, conditions and the element may run again, so a move in them counts as
        // repeated.
        MoveFlow candidate = k == 0 ? flow : start;
        bind(cl.var);
        for (const auto& b : cl.unpack) bind(b.name);
        if (cl.cond) expr(*cl.cond);
        start = candidate;
    }
    expr(*c.elem);
    if (c.value) expr(**c.value);
    cut(mark);
    for (const auto& cl : c.clauses) {
        // The variables get new values for each element, so moving them is not a repeat.
        forget(flow, cl.var);
        for (const auto& b : cl.unpack) forget(flow, b.name);
    }
    if (start.live && flow.live) {
        std::vector<std::pair<std::string, Moved>> again;
        // In `[take(x) for n in xs]`, `x` is absent from `start` but present in `flow`, so it is
        // reported.
        for (const auto& [n, m] : flow.names)
            if (!start.names.has(n)) again.emplace_back(n, m);
        repeat_reports(again, "a comprehension, so the next element would use it after the move", "comp");
    }
    // Has to come after the comparison: `start` was taken with these records hidden, and restoring
    // them sooner would make them look like new moves.
    unhide(saved);
}

void Mover::expr(const ast::Expr& e) {
    if (too_deep()) return;
    ++depth;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Expr::Name>) {
                use_name(x.name, x.pos);
            } else if constexpr (std::is_same_v<T, ast::Expr::Call>) {
                // A callee that is a bare name is skipped, so calling it is not a use; other
                // callees are walked before the arguments.
                if (!std::get_if<ast::Expr::Name>(&x.callee->v)) expr(*x.callee);
                for (const auto& a : x.args) expr(a.value);
            } else if constexpr (std::is_same_v<T, ast::Expr::Binary>) {
                expr(*x.lhs);
                if (x.op == ast::BinOp::And || x.op == ast::BinOp::Or) {
                    // The right side may be skipped, so in `a and take(x)` the move of `x` becomes
                    // unsure.
                    MoveFlow copy = flow;
                    expr(*x.rhs);
                    flow = join(copy, flow);
                } else {
                    expr(*x.rhs);
                }
            } else if constexpr (std::is_same_v<T, ast::Expr::If>) {
                if_flow(x.branches, x.els);
            } else if constexpr (std::is_same_v<T, ast::Expr::Match>) {
                expr(*x.scrutinee);
                MoveFlow before = flow;
                // Starting from dead means there is no path on which no arm matched, so a move
                // made in each arm stays sure. A match without arms keeps the state after the
                // scrutinee.
                MoveFlow result = dead();
                for (const auto& arm : x.arms) {
                    flow = before;
                    size_t mark = names_in.size();
                    pattern(arm.pat);
                    if (arm.guard) expr(*arm.guard);
                    block(arm.body);
                    cut(mark);
                    result = join(result, flow);
                }
                flow = x.arms.empty() ? before : result;
            } else if constexpr (std::is_same_v<T, ast::Expr::Try>) {
                expr(*x.expr);
                if (x.context) {
                    // Uses in the context are checked, but its moves are dropped, so code after
                    // the expression does not see them.
                    MoveFlow saved = flow;
                    expr(**x.context);
                    flow = saved;
                }
            } else if constexpr (std::is_same_v<T, ast::Expr::Comp>) {
                comp(x);
            } else if constexpr (std::is_same_v<T, ast::Expr::OrElse>) {
                expr(*x.value);
                otherwise(*x.otherwise);
            } else if constexpr (std::is_same_v<T, ast::Expr::Closure>) {
                std::vector<std::string> ps;
                for (const auto& p : x.params) ps.push_back(p.name);
                // Unlike a local function, a closure body is walked in the current flow, so moving
                // an outer name inside it counts from here on. Parameters hide outer records of
                // the same name.
                auto saved = hide(ps);
                expr(*x.body);
                unhide(saved);
            } else {
                children(e);
            }
        },
        e.v);
    --depth;
}

// Out of line: the kinds without a rule of their own share one walk
// instead of each inlining a copy of it.
void Mover::children(const ast::Expr& e) {
    ast::for_each_child(
        e, [&](const ast::Expr& c) { expr(c); }, [&](const ast::Stmt& c) { stmt(c); });
}

}  // namespace zyl::check::move_flow

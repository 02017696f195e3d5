// The independence scan's walks of a loop body's statements and expressions
// (indep_scan.cpp has what they find: writes, reads, calls, exits).
#include "ast/visit.hpp"
#include "ast/walk.hpp"
#include "check/parallel/parallel.hpp"

namespace zyl::check {

// Walks one statement and adds what it finds to this Scan, calling expr, block, otherwise and
// scoped for the parts. Order matters: a value is walked before the name it initializes is bound,
// so in `let x = x + 1` the right-hand `x` is looked up while the new one is not yet in scope.
// Kinds without a branch of their own go through ast::for_each_part, which hands each part back to
// these same methods.
void Scan::stmt(const ast::Stmt& s) {
    if (too_deep(stmt_pos(s))) return;
    // Must come after the too_deep test and live until the visit ends, since the nested calls made
    // inside it compare against the same `nest`.
    WalkDepth guard(nest);
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            using S = ast::Stmt;
            if constexpr (std::is_same_v<T, S::Let>) {
                expr(x.value);
                // The else part runs when there is no value to bind, so it is walked while the
                // name is still unbound.
                if (x.otherwise) otherwise(*x.otherwise);
                bind(x.name);
                // The closure's body was walked with the value above. Noting the name marks it as
                // a function the body declares itself, in contrast to the names in outer_values.
                if (std::holds_alternative<ast::Expr::Closure>(x.value.v)) seen_fns.push_back(x.name);
            } else if constexpr (std::is_same_v<T, S::Assign>) {
                // The target goes to write instead of expr, so this branch does not treat a plain
                // store as a read of the place.
                write(*x.target, x.op, expr_pos(*x.target));
                expr(x.value);
            } else if constexpr (std::is_same_v<T, S::While>) {
                expr(x.cond);
                // Raised only for the body; the condition is walked at the outer depth. A `break`
                // directly in this `while` then sees depth 1 or more and is not taken for an exit
                // from the scanned loop.
                ++depth;
                inner_loops.push_back(x.pos);
                block(x.body);
                inner_loops.pop_back();
                --depth;
            } else if constexpr (std::is_same_v<T, S::For>) {
                if (x.mutable_) {
                    // Iterating mutably can change the elements, so the iterated place counts as
                    // written, with no operator.
                    write(*x.iter, std::nullopt, expr_pos(*x.iter));
                } else {
                    expr(*x.iter);
                    channel_loop(*x.iter);
                }
                // The position is what a labelled `break` or `continue` names as its target, so it
                // has to be on the stack while the body is walked and off it afterwards.
                inner_loops.push_back(x.pos);
                loop_body(x.var, x.body);
                inner_loops.pop_back();
            } else if constexpr (std::is_same_v<T, S::Break>) {
                // At depth 0 a `break` ends the scanned loop itself. Deeper down an unlabelled one
                // ends an inner loop only, and leaves_inner decides for a labelled one.
                if (depth == 0 || leaves_inner(x.target)) leaves_early("`break`", x.pos);
            } else if constexpr (std::is_same_v<T, S::Continue>) {
                if (depth == 0 || leaves_inner(x.target)) skips = true;
            } else if constexpr (std::is_same_v<T, S::Return>) {
                if (x.value) expr(*x.value);
                // No depth test here: a `return` leaves every enclosing loop, however deep it
                // stands.
                leaves_early("`return`", x.pos);
            } else if constexpr (std::is_same_v<T, S::With>) {
                expr(*x.mutex);
                sync_problem(x.pos, "holds a mutex with `with`");
                scoped({x.var}, x.body);
            } else if constexpr (std::is_same_v<T, S::LetTuple>) {
                expr(x.value);
                for (const auto& b : x.names) bind(b.name);
            } else if constexpr (std::is_same_v<T, S::LocalFn>) {
                const ast::FnDecl& f = *x.decl;
                // Bound in the surrounding scope for the statements that follow, and listed again
                // among the names of its own body's scope so that a recursive call finds it. The
                // body is walked here, at the declaration, whether or not the function is called.
                bind(f.name);
                seen_fns.push_back(f.name);
                std::vector<std::string> names;
                for (const auto& p : f.params) names.push_back(p.name);
                names.push_back(f.name);
                scoped(names, f.body ? *f.body : std::vector<ast::Stmt>{});
            } else if constexpr (std::is_same_v<T, S::Select>) {
                sync_problem(x.pos, "waits on channels with `select`");
                // All heads are walked before any arm and outside the arms' scopes, so the
                // variable of a receive is visible only in its own arm's body.
                for (const auto& h : ast::select_heads(x.arms)) expr(h);
                for (const auto& arm : x.arms) {
                    std::vector<std::string> names;
                    if (auto* r = std::get_if<ast::SelectOp::Recv>(&arm.op.v)) names.push_back(r->var);
                    scoped(names, arm.body);
                }
            } else {
                ast::for_each_part(
                    s, [&](const ast::Expr& c) { expr(c); }, [&](const std::vector<ast::Stmt>& b) { block(b); },
                    [&](const ast::Stmt& c) { stmt(c); }, [&](const ast::Else& c) { otherwise(c); });
            }
        },
        s.v);
}

void Scan::expr(const ast::Expr& e) {
    if (too_deep(expr_pos(e))) return;
    WalkDepth guard(nest);
    using E = ast::Expr;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, E::Name>) {
                read_place(e, false);
            } else if constexpr (std::is_same_v<T, E::Call>) {
                walk_call(x);
            } else if constexpr (std::is_same_v<T, E::Method>) {
                method_call(*x.recv, x.name, x.name_pos, x.args);
            } else if constexpr (std::is_same_v<T, E::Member>) {
                // When read_place does not accept the whole expression as a place, its parts are
                // walked instead, so that calls and reads inside the receiver are still seen.
                if (!read_place(e, false)) expr(*x.recv);
            } else if constexpr (std::is_same_v<T, E::Index>) {
                if (!read_place(e, false)) {
                    expr(*x.recv);
                    expr(*x.index);
                }
            } else if constexpr (std::is_same_v<T, E::If>) {
                for (const auto& b : x.branches) {
                    if (auto* t = std::get_if<ast::Cond::Test>(&b.cond.v)) {
                        expr(t->value);
                        block(b.body);
                    } else {
                        const auto& bd = std::get<ast::Cond::Bind>(b.cond.v);
                        expr(bd.value);
                        // The bound name is scoped to this branch alone; later branches and the
                        // `else` block don't see it.
                        scoped({bd.name}, b.body);
                    }
                }
                if (x.els) block(*x.els);
            } else if constexpr (std::is_same_v<T, E::Match>) {
                expr(*x.scrutinee);
                for (const auto& arm : x.arms) {
                    if (arm.guard) expr(*arm.guard);
                    scoped(pattern_names(arm.pat), arm.body);
                }
            } else if constexpr (std::is_same_v<T, E::Try>) {
                expr(*x.expr);
                if (x.context) expr(**x.context);
                leaves_early("`?`", x.pos);
            } else if constexpr (std::is_same_v<T, E::Comp>) {
                // A comprehension is treated as a loop inside the body. Its clauses share one
                // scope and bind in order, so in `[a + b for a in xs for b in a]` the second
                // iterator already sees `a` as local.
                ++depth;
                open_scope({});
                for (const auto& cl : x.clauses) {
                    expr(cl.iter);
                    channel_loop(cl.iter);
                    bind(cl.var);
                    for (const auto& b : cl.unpack) bind(b.name);
                    if (cl.cond) expr(*cl.cond);
                }
                expr(*x.elem);
                if (x.value) expr(**x.value);
                close_scope();
                --depth;
            } else if constexpr (std::is_same_v<T, E::NewRef>) {
                expr(*x.value);
                // Not hard, so a `par for` may assert independence in spite of it.
                problem(Rule::conc_par_2, x.pos, false, "makes a `ref` cell, which copies share",
                        "iterations may write through the cell in any order; keep the loop sequential (drop `par`)");
            } else if constexpr (std::is_same_v<T, E::Closure>) {
                std::vector<std::string> names;
                for (const auto& p : x.params) names.push_back(p.name);
                // Parameters get one scope and the body another inside it; both must be closed
                // again below.
                open_scope(names);
                open_scope({});
                expr(*x.body);
                close_scope();
                close_scope();
            } else {
                ast::for_each_part(
                    e, [&](const ast::Expr& c) { expr(c); }, [&](const std::vector<ast::Stmt>& b) { block(b); },
                    [&](const ast::Else& c) { otherwise(c); });
            }
        },
        e.v);
}

}  // namespace zyl::check

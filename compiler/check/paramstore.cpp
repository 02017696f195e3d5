// Whether a function body stores into a read-only parameter without ever
// reading a stored value back: then declaring it `mut` is a certain fix.
#include "ast/visit.hpp"
#include "ast/walk.hpp"
#include "check/parallel.hpp"

namespace zyl::check {

namespace {

// The two flags are passed by reference through the whole walk. `stored` has to be set before a
// plain mention can set `read`.
struct PsState {
    bool stored = false;
    bool read = false;
};

// Two walks share this type and its depth counter: `stmt` and `expr` follow the code in order and
// update a state, while the `has_store` group merely searches for a store. Both go through
// `children` to reach nested expressions.
struct Ps {
    const std::string& n;
    int64_t nest = 0;

    // The direct child expressions and blocks of an expression.
    template <class OnExpr, class OnBlock, class OnElse>
    static void children(const ast::Expr& e, OnExpr on_expr, OnBlock on_block, OnElse on_else) {
        using E = ast::Expr;
        // The order in which children are handed out matters: `expr` carries one state through
        // them, so a store inside an earlier child turns a mention in a later one into a read. A
        // kind without a branch here is treated as having no children, so a new kind that holds
        // expressions needs its own branch.
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, E::Interp>) {
                    for (const auto& part : x.parts) {
                        // Parts that are neither a hole nor a formatted value hold nothing to
                        // walk.
                        if (auto* h = std::get_if<ast::InterpPart::Hole>(&part.v)) on_expr(h->value);
                        if (auto* f = std::get_if<ast::InterpPart::Fmt>(&part.v)) on_expr(f->value);
                    }
                } else if constexpr (ast::is_one_of<T, E::ListLit, E::SetLit, E::TupleLit>) {
                    for (const auto& i : x.items) on_expr(i);
                } else if constexpr (std::is_same_v<T, E::MapLit>) {
                    for (const auto& en : x.entries) {
                        on_expr(en.key);
                        on_expr(en.value);
                    }
                } else if constexpr (std::is_same_v<T, E::Call>) {
                    on_expr(*x.callee);
                    for (const auto& a : x.args) on_expr(a.value);
                } else if constexpr (std::is_same_v<T, E::Method>) {
                    // The receiver is an ordinary child, so `x.a = 1` followed by `x.len()` counts
                    // as reading `x`.
                    on_expr(*x.recv);
                    for (const auto& a : x.args) on_expr(a.value);
                } else if constexpr (std::is_same_v<T, E::Member>) {
                    on_expr(*x.recv);
                } else if constexpr (std::is_same_v<T, E::Index>) {
                    on_expr(*x.recv);
                    on_expr(*x.index);
                } else if constexpr (std::is_same_v<T, E::Unary>) {
                    on_expr(*x.operand);
                } else if constexpr (std::is_same_v<T, E::Binary>) {
                    on_expr(*x.lhs);
                    on_expr(*x.rhs);
                } else if constexpr (std::is_same_v<T, E::Range>) {
                    // Either end may be absent. The first star opens the optional, the second
                    // follows the pointer to the expression.
                    if (x.lo) on_expr(**x.lo);
                    if (x.hi) on_expr(**x.hi);
                } else if constexpr (std::is_same_v<T, E::If>) {
                    // Branches are walked one after another with the same state. A store in the
                    // first branch and a mention in the second thus count as a read, though one
                    // run takes just one of them; this errs towards offering no fix.
                    for (const auto& b : x.branches) {
                        if (auto* t = std::get_if<ast::Cond::Test>(&b.cond.v)) on_expr(t->value);
                        if (auto* bd = std::get_if<ast::Cond::Bind>(&b.cond.v)) on_expr(bd->value);
                        on_block(b.body);
                    }
                    if (x.els) on_block(*x.els);
                } else if constexpr (std::is_same_v<T, E::Match>) {
                    on_expr(*x.scrutinee);
                    for (const auto& arm : x.arms) {
                        if (arm.guard) on_expr(*arm.guard);
                        on_block(arm.body);
                    }
                } else if constexpr (std::is_same_v<T, E::Try>) {
                    on_expr(*x.expr);
                    if (x.context) on_expr(**x.context);
                } else if constexpr (std::is_same_v<T, E::Comp>) {
                    // The clauses come before the element, since they supply the values it is
                    // computed from.
                    for (const auto& cl : x.clauses) {
                        on_expr(cl.iter);
                        if (cl.cond) on_expr(*cl.cond);
                    }
                    on_expr(*x.elem);
                    if (x.value) on_expr(**x.value);
                } else if constexpr (std::is_same_v<T, E::OrElse>) {
                    on_expr(*x.value);
                    // An `else` can hold a value, a statement or a block, so it has its own
                    // callback and the caller decides how to treat it.
                    on_else(*x.otherwise);
                } else if constexpr (std::is_same_v<T, E::NewRef>) {
                    on_expr(*x.value);
                } else if constexpr (std::is_same_v<T, E::Closure>) {
                    on_expr(*x.body);
                }
            },
            e.v);
    }

    // Too deep to follow: treat it as a read, which keeps the fix away.
    bool deep(PsState& st) {
        // Nothing clears `read` again, so one place past the limit settles the answer for the
        // whole function.
        if (nest <= ast::WALK_DEPTH_LIMIT) return false;
        st.read = true;
        return true;
    }

    // Source order is what tells a harmless early read from a read of a stored value.
    void block(PsState& st, const Block& b) {
        for (const auto& s : b) stmt(st, s);
    }

    void otherwise(PsState& st, const ast::Else& e) {
        if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) expr(st, f->value);
        if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) stmt(st, *l->stmt);
        if (auto* h = std::get_if<ast::Else::Handler>(&e.v)) block(st, h->body);
    }

    void expr(PsState& st, const ast::Expr& e) {
        if (deep(st)) return;
        WalkDepth g(nest);
        if (auto* nm = std::get_if<ast::Expr::Name>(&e.v)) {
            if (nm->name == n && st.stored) st.read = true;
            return;
        }
        children(
            e, [&](const ast::Expr& x) { expr(st, x); }, [&](const Block& b) { block(st, b); },
            [&](const ast::Else& x) { otherwise(st, x); });
    }

    // Asks whether any pass after the first could read a stored value, by pretending that a store
    // has already happened. It works on its own state, so the caller has to copy a true result
    // into `read`.
    bool loop_reads(const ast::Expr* cond, const Block& body) {
        PsState st{true, false};
        if (cond) expr(st, *cond);
        block(st, body);
        return st.read;
    }

    void stmt(PsState& st, const ast::Stmt& s) {
        if (deep(st)) return;
        WalkDepth g(nest);
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                using S = ast::Stmt;
                if constexpr (std::is_same_v<T, S::Let>) {
                    expr(st, x.value);
                    if (x.otherwise) otherwise(st, *x.otherwise);
                } else if constexpr (std::is_same_v<T, S::Assign>) {
                    // The steps must keep this order: value, indexes, compound check, then the
                    // store. For two `x.n += 1` in a row, the first finds `stored` false and sets
                    // it, and the second finds it true and counts as a read. Setting `stored`
                    // earlier would make the first one a read as well.
                    expr(st, x.value);
                    auto place = place_path(x.target);
                    if (place && place->root == n) {
                        for (const auto& step : place->steps)
                            if (!step.field) expr(st, *step.index);
                        if (x.op && st.stored) st.read = true;
                        st.stored = true;
                    } else {
                        // The store goes elsewhere, but the target can still mention the
                        // parameter, as in `other[x.i] = 1`.
                        expr(st, x.target);
                    }
                } else if constexpr (std::is_same_v<T, S::While>) {
                    // `has_store` must be asked first. `loop_reads` assumes a store, so without
                    // this test a loop that merely reads the parameter would rule the fix out.
                    // With a lone `x.n += 1` in the body, both answer true and `read` is set.
                    if (has_store(x.body) && loop_reads(&x.cond, x.body)) st.read = true;
                    expr(st, x.cond);
                    block(st, x.body);
                } else if constexpr (std::is_same_v<T, S::For>) {
                    // The iterated expression is left out of the repeat check and walked once
                    // below, with the state from before the loop.
                    if (has_store(x.body) && loop_reads(nullptr, x.body)) st.read = true;
                    expr(st, x.iter);
                    block(st, x.body);
                } else if constexpr (std::is_same_v<T, S::Return>) {
                    if (x.value) expr(st, *x.value);
                } else if constexpr (std::is_same_v<T, S::Eval>) {
                    expr(st, x.value);
                } else if constexpr (std::is_same_v<T, S::Handle>) {
                    expr(st, x.value);
                    otherwise(st, x.otherwise);
                } else if constexpr (std::is_same_v<T, S::Defer>) {
                    stmt(st, *x.stmt);
                } else if constexpr (std::is_same_v<T, S::With>) {
                    expr(st, x.mutex);
                    block(st, x.body);
                } else if constexpr (std::is_same_v<T, S::Unsafe>) {
                    block(st, x.body);
                } else if constexpr (std::is_same_v<T, S::LetTuple>) {
                    expr(st, x.value);
                } else if constexpr (std::is_same_v<T, S::LocalFn>) {
                    if (x.decl->body) block(st, *x.decl->body);
                } else if constexpr (std::is_same_v<T, S::Select>) {
                    // The arms are not examined, so the cautious answer is taken.
                    st.read = true;
                }
            },
            s.v);
    }

    bool has_store(const Block& b) {
        for (const auto& s : b)
            if (stmt_has_store(s)) return true;
        return false;
    }

    // Searches nested blocks, for instance the branches of an `if`. Once `found` is true the
    // remaining children are still handed out, but no longer searched.
    bool expr_has_store(const ast::Expr& e) {
        // Past the limit a store is assumed, so the loop gets the full check, which in turn
        // reports a read at that depth.
        if (nest > ast::WALK_DEPTH_LIMIT) return true;
        WalkDepth g(nest);
        bool found = false;
        children(
            e, [&](const ast::Expr& x) { found = found || expr_has_store(x); },
            [&](const Block& b) { found = found || has_store(b); }, [](const ast::Else&) {});
        return found;
    }

    bool stmt_has_store(const ast::Stmt& s) {
        if (nest > ast::WALK_DEPTH_LIMIT) return true;
        WalkDepth g(nest);
        using S = ast::Stmt;
        if (auto* a = std::get_if<S::Assign>(&s.v)) {
            auto place = place_path(a->target);
            // A target without a plain path, or with another root, is no store into this
            // parameter.
            return place && place->root == n;
        }
        if (auto* w = std::get_if<S::While>(&s.v)) return has_store(w->body);
        if (auto* f = std::get_if<S::For>(&s.v)) return has_store(f->body);
        if (auto* w = std::get_if<S::With>(&s.v)) return has_store(w->body);
        if (auto* u = std::get_if<S::Unsafe>(&s.v)) return has_store(u->body);
        if (auto* d = std::get_if<S::Defer>(&s.v)) return stmt_has_store(*d->stmt);
        // Branching constructs are expressions here, so a store inside an `if` used as a statement
        // is found through this line.
        if (auto* ev = std::get_if<S::Eval>(&s.v)) return expr_has_store(ev->value);
        return s.kind() == S::Kind::Select;
    }
};

}  // namespace

// Both conditions are needed: a parameter that isn't stored into needs no `mut`, and one read
// after a store isn't a certain case. `x.a = 1` and then `x.b = 2` gives true; a call `f(x)` after
// them gives false.
bool store_only_param(const ast::FnDecl& f, const std::string& name) {
    if (!f.body) return false;
    PsState st;
    Ps{name}.block(st, *f.body);
    return st.stored && !st.read;
}

}  // namespace zyl::check

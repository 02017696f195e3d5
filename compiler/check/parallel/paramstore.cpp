// Whether a function body stores into a read-only parameter without ever
// reading a stored value back: then declaring it `mut` is a certain fix.
#include "ast/walk.hpp"
#include "check/parallel/parallel.hpp"

namespace zyl::check {

namespace {

// Nothing sets either flag back to false. Apart from selects and code nested too deep, a mention
// of the parameter counts as a read once a store was seen, so the order of the walk decides the
// answer.
struct PsState {
    bool stored = false;
    bool read = false;
};

// Holds the name by reference, so the string must outlive the walker. `nest` is shared by the read
// walk and the store search.
struct Ps {
    const std::string& n;
    int64_t nest = 0;

    // Too deep to follow: treat it as a read, which keeps the fix away.
    bool deep(PsState& st) {
        if (nest <= ast::WALK_DEPTH_LIMIT) return false;
        st.read = true;
        return true;
    }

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
        // With no store so far a mention is harmless: `f(x)` and then `x.a = 1` leaves `read`
        // false, while the other order sets it.
        if (auto* nm = std::get_if<ast::Expr::Name>(&e.v)) {
            if (nm->name == n && st.stored) st.read = true;
            return;
        }
        ast::for_each_part(
            e, [&](const ast::Expr& x) { expr(st, x); }, [&](const Block& b) { block(st, b); },
            [&](const ast::Else& x) { otherwise(st, x); });
    }

    // Starts from a state that already has a store, so a mention ahead of the store in the body
    // counts too. In a body that runs `f(x)` and then `x.a = 1`, the plain walk sees no read, but
    // the second pass does read the stored value. The caller's own state is untouched.
    bool loop_reads(const ast::Expr* cond, const Block& body) {
        PsState st{true, false};
        if (cond) expr(st, *cond);
        block(st, body);
        return st.read;
    }

    void stmt(PsState& st, const ast::Stmt& s) {
        if (deep(st)) return;
        WalkDepth g(nest);
        using S = ast::Stmt;
        if (auto* a = std::get_if<S::Assign>(&s.v)) {
            // The value is walked before the store is recorded, so a first `x.a = x.b` is no read.
            expr(st, a->value);
            auto place = place_path(*a->target);
            if (!place || place->root != n) {
                expr(st, *a->target);
                return;
            }
            // Index expressions are evaluated and can read. The root is not walked, or a second
            // plain store such as `x.b = 2` would count as a read.
            for (const auto& step : place->steps)
                if (!step.field) expr(st, *step.index);
            // A compound store reads what an earlier store left.
            if (a->op && st.stored) st.read = true;
            st.stored = true;
            return;
        }
        // A select is not walked into; counting it as a read rules the fix out.
        if (s.kind() == S::Kind::Select) {
            st.read = true;
            return;
        }
        // A later pass of a loop can read what an earlier pass stored.
        if (auto* w = std::get_if<S::While>(&s.v); w && has_store(w->body) && loop_reads(&w->cond, w->body))
            st.read = true;
        // No expression is passed here, unlike the condition of a `while`, which runs again on
        // each pass.
        if (auto* f = std::get_if<S::For>(&s.v); f && has_store(f->body) && loop_reads(nullptr, f->body))
            st.read = true;
        ast::for_each_part(
            s, [&](const ast::Expr& x) { expr(st, x); }, [&](const Block& b) { block(st, b); },
            [&](const ast::Stmt& x) { stmt(st, x); }, [&](const ast::Else& x) { otherwise(st, x); });
    }

    bool has_store(const Block& b) {
        for (const auto& s : b)
            if (stmt_has_store(s)) return true;
        return false;
    }

    bool expr_has_store(const ast::Expr& e) {
        // Answering true is the cautious side: the loop is then checked by `loop_reads` and not
        // skipped.
        if (nest > ast::WALK_DEPTH_LIMIT) return true;
        WalkDepth g(nest);
        bool found = false;
        ast::for_each_part(
            e, [&](const ast::Expr& x) { found = found || expr_has_store(x); },
            [&](const Block& b) { found = found || has_store(b); }, [](const ast::Else&) {});
        return found;
    }

    bool stmt_has_store(const ast::Stmt& s) {
        if (nest > ast::WALK_DEPTH_LIMIT) return true;
        WalkDepth g(nest);
        using S = ast::Stmt;
        if (auto* a = std::get_if<S::Assign>(&s.v)) {
            auto place = place_path(*a->target);
            return place && place->root == n;
        }
        if (auto* w = std::get_if<S::While>(&s.v)) return has_store(w->body);
        if (auto* f = std::get_if<S::For>(&s.v)) return has_store(f->body);
        if (auto* w = std::get_if<S::With>(&s.v)) return has_store(w->body);
        if (auto* u = std::get_if<S::Unsafe>(&s.v)) return has_store(u->body);
        if (auto* d = std::get_if<S::Defer>(&s.v)) return stmt_has_store(*d->stmt);
        if (auto* ev = std::get_if<S::Eval>(&s.v)) return expr_has_store(ev->value);
        return s.kind() == S::Kind::Select;
    }
};

}  // namespace

// A body of just `x.a = 1` gives true. Adding `return x.a` after it gives false, and so does a
// body without a store or a function without a body.
bool store_only_param(const ast::FnDecl& f, const std::string& name) {
    if (!f.body) return false;
    PsState st;
    Ps{name}.block(st, *f.body);
    return st.stored && !st.read;
}

}  // namespace zyl::check

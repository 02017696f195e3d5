// The names that expressions and statements mention. A superset of the free
// names: callers intersect it with the locals they know.
#include <algorithm>

#include "ast/limits.hpp"
#include "ast/walk.hpp"
#include "host/text.hpp"

namespace zyl::ast {

namespace {

// Past the depth bound nothing more is collected; the tree readers never
// build trees that deep.
struct Names {
    OrderedSet& out;
    int depth = 0;

    // Lowers the depth again on every way out, the early return past the bound included.
    struct Deeper {
        int& d;
        explicit Deeper(int& depth) : d(depth) { ++d; }
        ~Deeper() { --d; }
    };

    // Collects into a set of its own first, because `out` may already hold a hidden name that was
    // met elsewhere and must stay. The nested walk starts at the current depth, so the bound
    // covers the whole tree, and sorting fixes the order in which names are added.
    void unhidden(const Expr& e, const OrderedSet& hidden) {
        OrderedSet inner;
        Names sub{inner, depth};
        sub.expr(e);
        auto names = inner.keys();
        text::sort(names);
        for (auto& n : names)
            if (!hidden.has(n)) out.add(n);
    }

    void args(const std::vector<Arg>& as) {
        for (auto& a : as) expr(a.value);
    }

    void exprs(const std::vector<Expr>& es) {
        for (auto& e : es) expr(e);
    }

    void block(const std::vector<Stmt>& body) {
        for (auto& s : body) stmt(s);
    }

    void else_part(const Else& e) {
        for_each_child(e, [&](const Expr& x) { expr(x); }, [&](const Stmt& x) { stmt(x); });
    }

    void comp(const Expr::Comp& c) {
        OrderedSet hidden;
        for (auto& cl : c.clauses) {
            // An iterated value is read before its own clause's variables are hidden, so in `x for
            // x in x` the last `x` is reported. Later clauses see the variables of earlier ones as
            // hidden.
            unhidden(cl.iter, hidden);
            hidden.add(cl.var);
            for (auto& b : cl.unpack) hidden.add(b.name);
            if (cl.cond) unhidden(*cl.cond, hidden);
        }
        unhidden(*c.elem, hidden);
        if (c.value) unhidden(**c.value, hidden);
    }

    void expr(const Expr& e) {
        Deeper guard(depth);
        if (depth > WALK_DEPTH_LIMIT) return;
        switch (e.kind()) {
        case Expr::Kind::Name: out.add(std::get<Expr::Name>(e.v).name); break;
        case Expr::Kind::Comp: comp(std::get<Expr::Comp>(e.v)); break;
        case Expr::Kind::Closure: {
            auto& c = std::get<Expr::Closure>(e.v);
            OrderedSet hidden;
            for (auto& p : c.params) hidden.add(p.name);
            // For a parameter `x` and the body `x + y`, only `y` is reported.
            unhidden(*c.body, hidden);
            break;
        }
        default: for_each_child(e, [&](const Expr& x) { expr(x); }, [&](const Stmt& x) { stmt(x); }); break;
        }
    }

    // Statements hide nothing: a name declared by a `let` is still collected where later
    // statements use it.
    void stmt(const Stmt& s) {
        Deeper guard(depth);
        if (depth > WALK_DEPTH_LIMIT) return;
        for_each_child(s, [&](const Expr& x) { expr(x); }, [&](const Stmt& x) { stmt(x); });
    }
};

}  // namespace

void expr_names(const Expr& e, OrderedSet& out) { Names{out}.expr(e); }
void block_names(const std::vector<Stmt>& body, OrderedSet& out) { Names{out}.block(body); }
void stmt_names(const Stmt& s, OrderedSet& out) { Names{out}.stmt(s); }
void add_unhidden(const Expr& e, const OrderedSet& hidden, OrderedSet& out) { Names{out}.unhidden(e, hidden); }

// Looks for a part of `e` that is free of `n` and accepted by `part`, going down only through the
// shapes below. For `total + x * 2` and `total`, the left side has no part to offer and gives
// false, then `part` gets `x * 2` whole. Any other shape that mentions `n` gives false.
static bool self_read_walk(const Expr& e, const std::string& n, const std::function<bool(const Expr&)>& part,
                           int64_t depth) {
    // Operator chains may be longer than this, so parts further down go untested and count as not
    // found.
    if (depth > EXPR_DEPTH_LIMIT) return false;
    OrderedSet names;
    expr_names(e, names);
    if (!names.has(n)) return part(e);
    if (const auto* b = std::get_if<Expr::Binary>(&e.v)) {
        if (b->op != BinOp::Add && b->op != BinOp::Sub && b->op != BinOp::Mul && b->op != BinOp::Div &&
            b->op != BinOp::Rem)
            return false;
        return self_read_walk(*b->lhs, n, part, depth + 1) || self_read_walk(*b->rhs, n, part, depth + 1);
    }
    if (const auto* o = std::get_if<Expr::OrElse>(&e.v)) {
        // Only a fallback value is followed; the expression before the `else` is never offered to
        // `part`, and a handler or leaving statement gives false.
        const auto* f = std::get_if<Else::Fallback>(&o->otherwise->v);
        return f && self_read_walk(f->value, n, part, depth + 1);
    }
    if (const auto* m = std::get_if<Expr::Method>(&e.v))
        // Python's `get(k, default)` too: its report renames it `get_or`.
        return (m->name == "get_or" || m->name == "get") && m->args.size() == 2 &&
               self_read_walk(m->args[1].value, n, part, depth + 1);
    if (const auto* i = std::get_if<Expr::If>(&e.v)) {
        // Each branch's value: the expression that ends its body.
        auto last = [](const std::vector<Stmt>& body) -> const Expr* {
            const auto* ev = body.empty() ? nullptr : std::get_if<Stmt::Eval>(&body.back().v);
            return ev ? &ev->value : nullptr;
        };
        // Conditions are not looked at, and a body that is empty or ends in another kind of
        // statement is passed over.
        for (const auto& br : i->branches)
            if (const Expr* v = last(br.body); v && self_read_walk(*v, n, part, depth + 1)) return true;
        const Expr* v = i->els ? last(*i->els) : nullptr;
        return v && self_read_walk(*v, n, part, depth + 1);
    }
    return false;
}

// If `e` doesn't mention `n` at all, `part` decides on the whole of `e`.
bool self_read_parts(const Expr& e, const std::string& n, const std::function<bool(const Expr&)>& part) {
    return self_read_walk(e, n, part, 0);
}

}  // namespace zyl::ast

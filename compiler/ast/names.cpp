// The names that expressions and statements mention. A superset of the free
// names: callers intersect it with the locals they know.
#include <algorithm>

#include "ast/walk.hpp"
#include "host/text.hpp"

namespace zyl::ast {

namespace {

// Past the depth bound nothing more is collected; the tree readers never
// build trees that deep.
struct Names {
    OrderedSet& out;
    int depth = 0;

    struct Deeper {
        int& d;
        explicit Deeper(int& depth) : d(depth) { ++d; }
        ~Deeper() { --d; }
    };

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
            unhidden(*c.body, hidden);
            break;
        }
        default: for_each_child(e, [&](const Expr& x) { expr(x); }, [&](const Stmt& x) { stmt(x); }); break;
        }
    }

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

}  // namespace zyl::ast

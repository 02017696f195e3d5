// The names that expressions and statements mention. A superset of the free
// names: callers intersect it with the locals they know.
#include <algorithm>

#include "ast/walk.hpp"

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
        std::sort(names.begin(), names.end());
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
        switch (e.kind()) {
        case Else::Kind::Fallback: expr(std::get<Else::Fallback>(e.v).value); break;
        case Else::Kind::Leave: stmt(*std::get<Else::Leave>(e.v).stmt); break;
        case Else::Kind::Handler: block(std::get<Else::Handler>(e.v).body); break;
        }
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
        case Expr::Kind::Interp:
            for (auto& p : std::get<Expr::Interp>(e.v).parts) {
                if (auto* h = std::get_if<InterpPart::Hole>(&p.v)) expr(h->value);
                if (auto* f = std::get_if<InterpPart::Fmt>(&p.v)) expr(f->value);
            }
            break;
        case Expr::Kind::ListLit: exprs(std::get<Expr::ListLit>(e.v).items); break;
        case Expr::Kind::SetLit: exprs(std::get<Expr::SetLit>(e.v).items); break;
        case Expr::Kind::TupleLit: exprs(std::get<Expr::TupleLit>(e.v).items); break;
        case Expr::Kind::MapLit:
            for (auto& m : std::get<Expr::MapLit>(e.v).entries) {
                expr(m.key);
                expr(m.value);
            }
            break;
        case Expr::Kind::Call: {
            auto& c = std::get<Expr::Call>(e.v);
            expr(*c.callee);
            args(c.args);
            break;
        }
        case Expr::Kind::Method: {
            auto& m = std::get<Expr::Method>(e.v);
            expr(*m.recv);
            args(m.args);
            break;
        }
        case Expr::Kind::Member: expr(*std::get<Expr::Member>(e.v).recv); break;
        case Expr::Kind::Index: {
            auto& x = std::get<Expr::Index>(e.v);
            expr(*x.recv);
            expr(*x.index);
            break;
        }
        case Expr::Kind::Unary: expr(*std::get<Expr::Unary>(e.v).operand); break;
        case Expr::Kind::Binary: {
            auto& b = std::get<Expr::Binary>(e.v);
            expr(*b.lhs);
            expr(*b.rhs);
            break;
        }
        case Expr::Kind::Range: {
            auto& r = std::get<Expr::Range>(e.v);
            if (r.lo) expr(**r.lo);
            if (r.hi) expr(**r.hi);
            break;
        }
        case Expr::Kind::If: {
            auto& f = std::get<Expr::If>(e.v);
            for (auto& br : f.branches) {
                if (auto* t = std::get_if<Cond::Test>(&br.cond.v)) expr(t->value);
                if (auto* b = std::get_if<Cond::Bind>(&br.cond.v)) expr(b->value);
                block(br.body);
            }
            if (f.els) block(*f.els);
            break;
        }
        case Expr::Kind::Match: {
            auto& m = std::get<Expr::Match>(e.v);
            expr(*m.scrutinee);
            for (auto& arm : m.arms) {
                if (arm.guard) expr(*arm.guard);
                block(arm.body);
            }
            break;
        }
        case Expr::Kind::Try: {
            auto& t = std::get<Expr::Try>(e.v);
            expr(*t.expr);
            if (t.context) expr(**t.context);
            break;
        }
        case Expr::Kind::Comp: comp(std::get<Expr::Comp>(e.v)); break;
        case Expr::Kind::OrElse: {
            auto& o = std::get<Expr::OrElse>(e.v);
            expr(*o.value);
            else_part(*o.otherwise);
            break;
        }
        case Expr::Kind::NewRef: expr(*std::get<Expr::NewRef>(e.v).value); break;
        case Expr::Kind::Closure: {
            auto& c = std::get<Expr::Closure>(e.v);
            OrderedSet hidden;
            for (auto& p : c.params) hidden.add(p.name);
            unhidden(*c.body, hidden);
            break;
        }
        case Expr::Kind::Str:
        case Expr::Kind::Bytes:
        case Expr::Kind::Int:
        case Expr::Kind::Float:
        case Expr::Kind::Char:
        case Expr::Kind::Bool:
        case Expr::Kind::NoneLit:
        case Expr::Kind::Hole:
        case Expr::Kind::TypeArgs: break;
        }
    }

    void stmt(const Stmt& s) {
        Deeper guard(depth);
        if (depth > WALK_DEPTH_LIMIT) return;
        switch (s.kind()) {
        case Stmt::Kind::Let: {
            auto& l = std::get<Stmt::Let>(s.v);
            expr(l.value);
            if (l.otherwise) else_part(*l.otherwise);
            break;
        }
        case Stmt::Kind::Assign: {
            auto& a = std::get<Stmt::Assign>(s.v);
            expr(*a.target);
            expr(a.value);
            break;
        }
        case Stmt::Kind::While: {
            auto& w = std::get<Stmt::While>(s.v);
            expr(w.cond);
            block(w.body);
            break;
        }
        case Stmt::Kind::For: {
            auto& f = std::get<Stmt::For>(s.v);
            expr(*f.iter);
            block(f.body);
            break;
        }
        case Stmt::Kind::Break:
        case Stmt::Kind::Continue: break;
        case Stmt::Kind::Return: {
            auto& r = std::get<Stmt::Return>(s.v);
            if (r.value) expr(*r.value);
            break;
        }
        case Stmt::Kind::Eval: expr(std::get<Stmt::Eval>(s.v).value); break;
        case Stmt::Kind::Handle: {
            auto& h = std::get<Stmt::Handle>(s.v);
            expr(h.value);
            else_part(*h.otherwise);
            break;
        }
        case Stmt::Kind::Defer: stmt(*std::get<Stmt::Defer>(s.v).stmt); break;
        case Stmt::Kind::With: {
            auto& w = std::get<Stmt::With>(s.v);
            expr(*w.mutex);
            block(w.body);
            break;
        }
        case Stmt::Kind::Unsafe: block(std::get<Stmt::Unsafe>(s.v).body); break;
        case Stmt::Kind::LetTuple: expr(std::get<Stmt::LetTuple>(s.v).value); break;
        case Stmt::Kind::LocalFn: {
            auto& d = *std::get<Stmt::LocalFn>(s.v).decl;
            if (d.body) block(*d.body);
            break;
        }
        case Stmt::Kind::Select: {
            // All heads first, then all bodies: the order of select_heads
            // and select_bodies, without copying the arms.
            auto& arms = std::get<Stmt::Select>(s.v).arms;
            for (auto& arm : arms) {
                switch (arm.op.kind()) {
                case SelectOp::Kind::Recv: expr(std::get<SelectOp::Recv>(arm.op.v).chan); break;
                case SelectOp::Kind::Send: {
                    auto& snd = std::get<SelectOp::Send>(arm.op.v);
                    expr(snd.chan);
                    expr(snd.value);
                    break;
                }
                case SelectOp::Kind::After: expr(std::get<SelectOp::After>(arm.op.v).ms); break;
                case SelectOp::Kind::Closed: break;
                }
            }
            for (auto& arm : arms) block(arm.body);
            break;
        }
        }
    }
};

}  // namespace

void expr_names(const Expr& e, OrderedSet& out) { Names{out}.expr(e); }
void exprs_names(const std::vector<Expr>& es, OrderedSet& out) { Names{out}.exprs(es); }
void args_names(const std::vector<Arg>& args, OrderedSet& out) { Names{out}.args(args); }
void else_names(const Else& e, OrderedSet& out) { Names{out}.else_part(e); }
void block_names(const std::vector<Stmt>& body, OrderedSet& out) { Names{out}.block(body); }
void stmt_names(const Stmt& s, OrderedSet& out) { Names{out}.stmt(s); }
void add_unhidden(const Expr& e, const OrderedSet& hidden, OrderedSet& out) { Names{out}.unhidden(e, hidden); }

}  // namespace zyl::ast

// The names a body changes in place. The checker refuses such changes to a
// name bound without `mut`, but the build road lowers programs it has not
// checked, and a fact about a changed name would drop a check that fails.
#include "ast/loop_scan.hpp"
#include "ast/tables.hpp"
#include "ast/walk.hpp"
#include "check/prove/prove.hpp"

namespace zyl::check {

namespace {

struct Scan {
    PvWritten w;
    // Names read other than as the callee of a direct call.
    std::set<std::string> values;

    // A place that is not a plain chain of fields and elements marks every
    // name in it.
    void place(const ast::Expr& e) {
        if (auto root = ast::field_root(e)) {
            w.names.insert(*root);
            return;
        }
        OrderedSet names;
        ast::expr_names(e, names);
        for (const auto& n : names.keys()) w.names.insert(n);
    }

    void block(const std::vector<ast::Stmt>& body) {
        for (const auto& s : body) stmt(s);
    }

    void args(const std::vector<ast::Arg>& as) {
        for (const auto& a : as) {
            if (a.mutable_) place(a.value);
            expr(a.value);
        }
    }

    void els(const ast::Else& e) {
        switch (e.kind()) {
            case ast::Else::Kind::Fallback: expr(std::get<ast::Else::Fallback>(e.v).value); break;
            case ast::Else::Kind::Leave: stmt(*std::get<ast::Else::Leave>(e.v).stmt); break;
            case ast::Else::Kind::Handler: block(std::get<ast::Else::Handler>(e.v).body); break;
        }
    }

    void stmt(const ast::Stmt& s) {
        PvNest nest;
        if (nest.over()) {
            w.all = true;
            return;
        }
        using K = ast::Stmt::Kind;
        switch (s.kind()) {
            case K::Let: {
                const auto& l = std::get<ast::Stmt::Let>(s.v);
                expr(l.value);
                if (l.otherwise) els(*l.otherwise);
                break;
            }
            case K::Assign: {
                const auto& a = std::get<ast::Stmt::Assign>(s.v);
                place(*a.target);
                expr(*a.target);
                expr(a.value);
                break;
            }
            case K::While: {
                const auto& x = std::get<ast::Stmt::While>(s.v);
                expr(x.cond);
                block(x.body);
                break;
            }
            case K::For: {
                const auto& x = std::get<ast::Stmt::For>(s.v);
                expr(*x.iter);
                block(x.body);
                break;
            }
            case K::Break:
            case K::Continue: break;
            case K::Return:
                if (const auto& v = std::get<ast::Stmt::Return>(s.v).value) expr(*v);
                break;
            case K::Eval: expr(std::get<ast::Stmt::Eval>(s.v).value); break;
            case K::Handle: {
                const auto& h = std::get<ast::Stmt::Handle>(s.v);
                expr(h.value);
                els(*h.otherwise);
                break;
            }
            case K::Defer: stmt(*std::get<ast::Stmt::Defer>(s.v).stmt); break;
            case K::With: {
                const auto& x = std::get<ast::Stmt::With>(s.v);
                expr(*x.mutex);
                block(x.body);
                break;
            }
            case K::Unsafe: block(std::get<ast::Stmt::Unsafe>(s.v).body); break;
            case K::LetTuple: expr(std::get<ast::Stmt::LetTuple>(s.v).value); break;
            case K::LocalFn: {
                const auto& d = *std::get<ast::Stmt::LocalFn>(s.v).decl;
                if (d.body) block(*d.body);
                break;
            }
            case K::Select: {
                const auto& x = std::get<ast::Stmt::Select>(s.v);
                for (const auto& h : ast::select_heads(x.arms)) expr(h);
                for (const auto& arm : x.arms) block(arm.body);
                break;
            }
        }
    }

    void expr(const ast::Expr& e) {
        PvNest nest;
        if (nest.over()) {
            w.all = true;
            return;
        }
        using K = ast::Expr::Kind;
        switch (e.kind()) {
            case K::Str:
            case K::Bytes:
            case K::Int:
            case K::Float:
            case K::Char:
            case K::Bool:
            case K::NoneLit:
            case K::Hole:
            case K::TypeArgs: break;
            case K::Name: values.insert(std::get<ast::Expr::Name>(e.v).name); break;
            case K::Interp:
                for (const auto& p : std::get<ast::Expr::Interp>(e.v).parts) {
                    if (const auto* h = std::get_if<ast::InterpPart::Hole>(&p.v)) expr(h->value);
                    if (const auto* f = std::get_if<ast::InterpPart::Fmt>(&p.v)) expr(f->value);
                }
                break;
            case K::ListLit:
                for (const auto& x : std::get<ast::Expr::ListLit>(e.v).items) expr(x);
                break;
            case K::SetLit:
                for (const auto& x : std::get<ast::Expr::SetLit>(e.v).items) expr(x);
                break;
            case K::TupleLit:
                for (const auto& x : std::get<ast::Expr::TupleLit>(e.v).items) expr(x);
                break;
            case K::MapLit:
                for (const auto& m : std::get<ast::Expr::MapLit>(e.v).entries) {
                    expr(m.key);
                    expr(m.value);
                }
                break;
            case K::Call: {
                const auto& c = std::get<ast::Expr::Call>(e.v);
                if (const auto* m = std::get_if<ast::Expr::Member>(&c.callee->v))
                    expr(*m->recv);
                else if (!std::holds_alternative<ast::Expr::Name>(c.callee->v))
                    expr(*c.callee);
                args(c.args);
                break;
            }
            case K::Method: {
                const auto& m = std::get<ast::Expr::Method>(e.v);
                values.insert(m.name);
                if (!ast::PURE_METHODS().has(m.name)) place(*m.recv);
                expr(*m.recv);
                args(m.args);
                break;
            }
            case K::Member: {
                const auto& m = std::get<ast::Expr::Member>(e.v);
                values.insert(m.name);
                expr(*m.recv);
                break;
            }
            case K::Index: {
                const auto& x = std::get<ast::Expr::Index>(e.v);
                expr(*x.recv);
                expr(*x.index);
                break;
            }
            case K::Unary: {
                const auto& u = std::get<ast::Expr::Unary>(e.v);
                // A spawned call runs without its caller's checks.
                if (u.op == ast::UnOp::Spawn)
                    if (const auto* c = std::get_if<ast::Expr::Call>(&u.operand->v)) expr(*c->callee);
                expr(*u.operand);
                break;
            }
            case K::Binary: {
                const auto& b = std::get<ast::Expr::Binary>(e.v);
                expr(*b.lhs);
                expr(*b.rhs);
                break;
            }
            case K::Range: {
                const auto& r = std::get<ast::Expr::Range>(e.v);
                if (r.lo) expr(**r.lo);
                if (r.hi) expr(**r.hi);
                break;
            }
            case K::If: {
                const auto& i = std::get<ast::Expr::If>(e.v);
                for (const auto& b : i.branches) {
                    if (const auto* t = std::get_if<ast::Cond::Test>(&b.cond.v)) expr(t->value);
                    if (const auto* d = std::get_if<ast::Cond::Bind>(&b.cond.v)) expr(d->value);
                    block(b.body);
                }
                if (i.els) block(*i.els);
                break;
            }
            case K::Match: {
                const auto& m = std::get<ast::Expr::Match>(e.v);
                expr(*m.scrutinee);
                for (const auto& a : m.arms) {
                    if (a.guard) expr(*a.guard);
                    block(a.body);
                }
                break;
            }
            case K::Try: {
                const auto& t = std::get<ast::Expr::Try>(e.v);
                expr(*t.expr);
                if (t.context) expr(**t.context);
                break;
            }
            case K::Comp: {
                const auto& c = std::get<ast::Expr::Comp>(e.v);
                for (const auto& cl : c.clauses) {
                    expr(cl.iter);
                    if (cl.cond) expr(*cl.cond);
                }
                expr(*c.elem);
                if (c.value) expr(**c.value);
                break;
            }
            case K::OrElse: {
                const auto& o = std::get<ast::Expr::OrElse>(e.v);
                expr(*o.value);
                els(*o.otherwise);
                break;
            }
            case K::NewRef: expr(*std::get<ast::Expr::NewRef>(e.v).value); break;
            case K::Closure: expr(*std::get<ast::Expr::Closure>(e.v).body); break;
        }
    }
};

}  // namespace

PvWritten pv_written(const std::vector<ast::Stmt>& body) {
    Scan s;
    s.block(body);
    return s.w;
}

bool pv_fn_values(const ast::Program& p, std::set<std::string>& out) {
    Scan s;
    for (const auto& fn : p.fns) {
        for (const auto& prm : fn.params)
            if (prm.default_) s.expr(*prm.default_);
        if (fn.body) s.block(*fn.body);
        for (const auto& c : fn.contracts) s.expr(c.cond);
    }
    for (const auto& c : p.consts) s.expr(c.value);
    for (const auto& st : p.structs)
        for (const auto& fd : st.fields)
            if (fd.default_) s.expr(*fd.default_);
    out.insert(s.values.begin(), s.values.end());
    return !s.w.all;
}

}  // namespace zyl::check

// The names a body changes in place. The checker refuses such changes to a
// name bound without `mut`, but the build road lowers programs it has not
// checked, and a fact about a changed name would drop a check that fails.
#include "ast/loop_scan.hpp"
#include "ast/tables.hpp"
#include "ast/walk.hpp"
#include "check/prove/prove.hpp"

namespace zyl::check {

namespace {

struct WrittenScan {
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

    void stmt(const ast::Stmt& s) {
        PvNest nest;
        if (nest.over()) {
            w.all = true;
            return;
        }
        if (auto* a = std::get_if<ast::Stmt::Assign>(&s.v)) place(*a->target);
        ast::for_each_child(
            s, [&](const ast::Expr& x) { expr(x); }, [&](const ast::Stmt& x) { stmt(x); });
    }

    void expr(const ast::Expr& e) {
        PvNest nest;
        if (nest.over()) {
            w.all = true;
            return;
        }
        using K = ast::Expr::Kind;
        switch (e.kind()) {
            case K::Name: values.insert(std::get<ast::Expr::Name>(e.v).name); break;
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
            case K::Unary: {
                const auto& u = std::get<ast::Expr::Unary>(e.v);
                // A spawned call runs without its caller's checks.
                if (u.op == ast::UnOp::Spawn)
                    if (const auto* c = std::get_if<ast::Expr::Call>(&u.operand->v)) expr(*c->callee);
                expr(*u.operand);
                break;
            }
            default:
                ast::for_each_child(
                    e, [&](const ast::Expr& x) { expr(x); }, [&](const ast::Stmt& x) { stmt(x); });
                break;
        }
    }
};

}  // namespace

PvWritten pv_written(const std::vector<ast::Stmt>& body) {
    WrittenScan s;
    s.block(body);
    return s.w;
}

bool pv_fn_values(const ast::Program& p, std::set<std::string>& out) {
    WrittenScan s;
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

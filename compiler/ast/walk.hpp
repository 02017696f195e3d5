#pragma once
// Read-only queries over the syntax tree shared by the checker, the lowering
// and the tools: the children of a node, start positions, the value form of a
// handle statement, the names code mentions, the parts of a `select`, and
// yield statements.
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"

namespace zyl::ast {

// Nesting bound of the walkers. The parser and the JSON reader stop far
// earlier, so only a tree built by hand reaches it; a walker then goes no
// deeper (see each walker for what that means for its answer).
constexpr int WALK_DEPTH_LIMIT = 2000;

// The children of a node, in the order the program evaluates them: a call's
// callee before its arguments, a comprehension's clauses (each source, then
// its condition) before the element, a `select`'s heads (every arm's
// channel, sent value or timeout) before the arm bodies, a branch's
// condition before its body. Walkers that look for something use them for
// the kinds they do not treat on their own, so visiting the children in the
// same order keeps what they find first.
//
// Every callback may return bool: true stops the walk, and the call then
// returns true. A callback that returns nothing never stops it. Types
// (of `TypeArgs`, closure parameters) and patterns are not children.
namespace walk_detail {
template <class F, class X>
bool stop_at(F& f, const X& x) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, const X&>>) {
        f(x);
        return false;
    } else {
        return bool(f(x));
    }
}
template <class F>
bool stop_in(F& f, const std::vector<Stmt>& body) {
    for (const auto& s : body)
        if (stop_at(f, s)) return true;
    return false;
}
}  // namespace walk_detail

// An expression's child expressions, statement blocks and `else` part.
template <class OnExpr, class OnBlock, class OnElse>
bool for_each_part(const Expr& e, OnExpr&& on_expr, OnBlock&& on_block, OnElse&& on_else) {
    using walk_detail::stop_at;
    auto all = [&](const std::vector<Expr>& xs) {
        for (const auto& x : xs)
            if (stop_at(on_expr, x)) return true;
        return false;
    };
    auto args = [&](const std::vector<Arg>& as) {
        for (const auto& a : as)
            if (stop_at(on_expr, a.value)) return true;
        return false;
    };
    switch (e.kind()) {
        case Expr::Kind::Str:
        case Expr::Kind::Bytes:
        case Expr::Kind::Int:
        case Expr::Kind::Float:
        case Expr::Kind::Char:
        case Expr::Kind::Bool:
        case Expr::Kind::NoneLit:
        case Expr::Kind::Hole:
        case Expr::Kind::Name:
        case Expr::Kind::TypeArgs: return false;
        case Expr::Kind::Interp:
            for (const auto& p : std::get<Expr::Interp>(e.v).parts) {
                if (auto* h = std::get_if<InterpPart::Hole>(&p.v); h && stop_at(on_expr, h->value)) return true;
                if (auto* f = std::get_if<InterpPart::Fmt>(&p.v); f && stop_at(on_expr, f->value)) return true;
            }
            return false;
        case Expr::Kind::ListLit: return all(std::get<Expr::ListLit>(e.v).items);
        case Expr::Kind::SetLit: return all(std::get<Expr::SetLit>(e.v).items);
        case Expr::Kind::TupleLit: return all(std::get<Expr::TupleLit>(e.v).items);
        case Expr::Kind::MapLit:
            for (const auto& m : std::get<Expr::MapLit>(e.v).entries)
                if (stop_at(on_expr, m.key) || stop_at(on_expr, m.value)) return true;
            return false;
        case Expr::Kind::Call: {
            const auto& c = std::get<Expr::Call>(e.v);
            return stop_at(on_expr, *c.callee) || args(c.args);
        }
        case Expr::Kind::Method: {
            const auto& m = std::get<Expr::Method>(e.v);
            return stop_at(on_expr, *m.recv) || args(m.args);
        }
        case Expr::Kind::Member: return stop_at(on_expr, *std::get<Expr::Member>(e.v).recv);
        case Expr::Kind::Index: {
            const auto& x = std::get<Expr::Index>(e.v);
            return stop_at(on_expr, *x.recv) || stop_at(on_expr, *x.index);
        }
        case Expr::Kind::Unary: return stop_at(on_expr, *std::get<Expr::Unary>(e.v).operand);
        case Expr::Kind::Binary: {
            const auto& b = std::get<Expr::Binary>(e.v);
            return stop_at(on_expr, *b.lhs) || stop_at(on_expr, *b.rhs);
        }
        case Expr::Kind::Range: {
            const auto& r = std::get<Expr::Range>(e.v);
            return (r.lo && stop_at(on_expr, **r.lo)) || (r.hi && stop_at(on_expr, **r.hi));
        }
        case Expr::Kind::If: {
            const auto& f = std::get<Expr::If>(e.v);
            for (const auto& br : f.branches) {
                const Expr& c = br.cond.kind() == Cond::Kind::Test ? std::get<Cond::Test>(br.cond.v).value
                                                                   : std::get<Cond::Bind>(br.cond.v).value;
                if (stop_at(on_expr, c) || stop_at(on_block, br.body)) return true;
            }
            return f.els && stop_at(on_block, *f.els);
        }
        case Expr::Kind::Match: {
            const auto& m = std::get<Expr::Match>(e.v);
            if (stop_at(on_expr, *m.scrutinee)) return true;
            for (const auto& arm : m.arms)
                if ((arm.guard && stop_at(on_expr, *arm.guard)) || stop_at(on_block, arm.body)) return true;
            return false;
        }
        case Expr::Kind::Try: {
            const auto& t = std::get<Expr::Try>(e.v);
            return stop_at(on_expr, *t.expr) || (t.context && stop_at(on_expr, **t.context));
        }
        case Expr::Kind::Comp: {
            const auto& c = std::get<Expr::Comp>(e.v);
            for (const auto& cl : c.clauses)
                if (stop_at(on_expr, cl.iter) || (cl.cond && stop_at(on_expr, *cl.cond))) return true;
            return stop_at(on_expr, *c.elem) || (c.value && stop_at(on_expr, **c.value));
        }
        case Expr::Kind::OrElse: {
            const auto& o = std::get<Expr::OrElse>(e.v);
            return stop_at(on_expr, *o.value) || stop_at(on_else, *o.otherwise);
        }
        case Expr::Kind::NewRef: return stop_at(on_expr, *std::get<Expr::NewRef>(e.v).value);
        case Expr::Kind::Closure: return stop_at(on_expr, *std::get<Expr::Closure>(e.v).body);
    }
    return false;
}

// A statement's child expressions, blocks, statements and `else` part; a
// local function gives its body.
template <class OnExpr, class OnBlock, class OnStmt, class OnElse>
bool for_each_part(const Stmt& s, OnExpr&& on_expr, OnBlock&& on_block, OnStmt&& on_stmt, OnElse&& on_else) {
    using walk_detail::stop_at;
    switch (s.kind()) {
        case Stmt::Kind::Let: {
            const auto& l = std::get<Stmt::Let>(s.v);
            return stop_at(on_expr, l.value) || (l.otherwise && stop_at(on_else, *l.otherwise));
        }
        case Stmt::Kind::Assign: {
            const auto& a = std::get<Stmt::Assign>(s.v);
            return stop_at(on_expr, *a.target) || stop_at(on_expr, a.value);
        }
        case Stmt::Kind::While: {
            const auto& w = std::get<Stmt::While>(s.v);
            return stop_at(on_expr, w.cond) || stop_at(on_block, w.body);
        }
        case Stmt::Kind::For: {
            const auto& f = std::get<Stmt::For>(s.v);
            return stop_at(on_expr, *f.iter) || stop_at(on_block, f.body);
        }
        case Stmt::Kind::Break:
        case Stmt::Kind::Continue: return false;
        case Stmt::Kind::Return: {
            const auto& r = std::get<Stmt::Return>(s.v);
            return r.value && stop_at(on_expr, *r.value);
        }
        case Stmt::Kind::Eval: return stop_at(on_expr, std::get<Stmt::Eval>(s.v).value);
        case Stmt::Kind::Handle: {
            const auto& h = std::get<Stmt::Handle>(s.v);
            return stop_at(on_expr, h.value) || stop_at(on_else, *h.otherwise);
        }
        case Stmt::Kind::Defer: return stop_at(on_stmt, *std::get<Stmt::Defer>(s.v).stmt);
        case Stmt::Kind::With: {
            const auto& w = std::get<Stmt::With>(s.v);
            return stop_at(on_expr, *w.mutex) || stop_at(on_block, w.body);
        }
        case Stmt::Kind::Unsafe: return stop_at(on_block, std::get<Stmt::Unsafe>(s.v).body);
        case Stmt::Kind::LetTuple: return stop_at(on_expr, std::get<Stmt::LetTuple>(s.v).value);
        case Stmt::Kind::LocalFn: {
            const auto& d = *std::get<Stmt::LocalFn>(s.v).decl;
            return d.body && stop_at(on_block, *d.body);
        }
        case Stmt::Kind::Select: {
            const auto& arms = std::get<Stmt::Select>(s.v).arms;
            for (const auto& arm : arms) {
                if (auto* r = std::get_if<SelectOp::Recv>(&arm.op.v); r && stop_at(on_expr, r->chan)) return true;
                if (auto* d = std::get_if<SelectOp::Send>(&arm.op.v);
                    d && (stop_at(on_expr, d->chan) || stop_at(on_expr, d->value)))
                    return true;
                if (auto* a = std::get_if<SelectOp::After>(&arm.op.v); a && stop_at(on_expr, a->ms)) return true;
            }
            for (const auto& arm : arms)
                if (stop_at(on_block, arm.body)) return true;
            return false;
        }
    }
    return false;
}

// The children as expressions and statements only: a block gives its
// statements, an `else` part its value, its leaving statement or its body.
template <class OnExpr, class OnStmt>
bool for_each_child(const Else& e, OnExpr&& on_expr, OnStmt&& on_stmt) {
    using walk_detail::stop_at;
    switch (e.kind()) {
        case Else::Kind::Fallback: return stop_at(on_expr, std::get<Else::Fallback>(e.v).value);
        case Else::Kind::Leave: return stop_at(on_stmt, *std::get<Else::Leave>(e.v).stmt);
        case Else::Kind::Handler: return walk_detail::stop_in(on_stmt, std::get<Else::Handler>(e.v).body);
    }
    return false;
}

template <class OnExpr, class OnStmt>
bool for_each_child(const Expr& e, OnExpr&& on_expr, OnStmt&& on_stmt) {
    auto block = [&](const std::vector<Stmt>& b) { return walk_detail::stop_in(on_stmt, b); };
    return for_each_part(e, on_expr, block, [&](const Else& x) { return for_each_child(x, on_expr, on_stmt); });
}

template <class OnExpr, class OnStmt>
bool for_each_child(const Stmt& s, OnExpr&& on_expr, OnStmt&& on_stmt) {
    auto block = [&](const std::vector<Stmt>& b) { return walk_detail::stop_in(on_stmt, b); };
    return for_each_part(s, on_expr, block, on_stmt,
                         [&](const Else& x) { return for_each_child(x, on_expr, on_stmt); });
}

// Where an expression begins; line 0 when no start is known.
Pos expr_start(const Expr& e);
// The expression form of a handle statement whose else part leaves.
std::optional<Expr> handle_expr(const Expr& value, const Else& otherwise);
// The expression a call argument passes: a closure's body, else the value.
Expr arg_body(const Arg& a);

// Names an expression or statement mentions, in first-use order. Names bound
// inside are kept, except closure parameters and comprehension variables.
void expr_names(const Expr& e, OrderedSet& out);
void block_names(const std::vector<Stmt>& body, OrderedSet& out);
void stmt_names(const Stmt& s, OrderedSet& out);
// The names of e, sorted, without those in `hidden`.
void add_unhidden(const Expr& e, const OrderedSet& hidden, OrderedSet& out);
// The parts of `m[k] = e`'s value e that don't read the map `n`, which may
// give the map's value type: `(m.get(k) else 0) + 1` has the part `0`. The
// checker and the lowering settle the map alike from them: `part` is
// called with each, in order, until it answers true.
bool self_read_parts(const Expr& e, const std::string& n, const std::function<bool(const Expr&)>& part);

// The expressions heading the arms (channels, sent values, timeouts) and the
// arm bodies, in arm order.
std::vector<Expr> select_heads(const std::vector<SelectArm>& arms);
std::vector<std::vector<Stmt>> select_bodies(const std::vector<SelectArm>& arms);
bool select_has_fallback(const std::vector<SelectArm>& arms);

// A yield statement is a call statement of the plain name `yield` with one
// argument.
Stmt yield_call(const Expr& value, const Pos& pos);
bool is_yield_callee(const Expr& e);
std::optional<Expr> yield_operand(const Expr& e);
std::optional<Expr> yield_stmt_operand(const Stmt& s);
// Whether code holds a yield statement anywhere outside local functions.
bool has_yield(const std::vector<Stmt>& body);
bool stmt_yields(const Stmt& s);

}  // namespace zyl::ast

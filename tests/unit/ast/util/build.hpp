#pragma once
// Short builders for hand-made syntax trees. Only names carry positions
// that tests look at (line `l`, column 1 unless given).
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"

namespace build {

using namespace zyl;
using namespace zyl::ast;
using Body = std::vector<Stmt>;
using Exprs = std::vector<Expr>;

inline Pos at(int64_t l, int64_t c = 1) { return Pos{l, c}; }

// Expressions.
inline Expr N(std::string n, int64_t l = 1, int64_t c = 1) { return Expr{Expr::Name{std::move(n), at(l, c)}}; }
inline Expr I(int64_t v) { return Expr{Expr::Int{std::to_string(v), {}}}; }
inline Expr S(std::string v) { return Expr{Expr::Str{std::move(v), {}}}; }
inline Expr none() { return Expr{Expr::NoneLit{{}}}; }
inline Expr bin(BinOp op, Expr a, Expr b) { return Expr{Expr::Binary{op, std::move(a), std::move(b), {}}}; }
inline Expr add(Expr a, Expr b) { return bin(BinOp::Add, std::move(a), std::move(b)); }
inline Expr sub(Expr a, Expr b) { return bin(BinOp::Sub, std::move(a), std::move(b)); }
inline Expr mul(Expr a, Expr b) { return bin(BinOp::Mul, std::move(a), std::move(b)); }
inline Expr div(Expr a, Expr b) { return bin(BinOp::Div, std::move(a), std::move(b)); }
inline Expr rem(Expr a, Expr b) { return bin(BinOp::Rem, std::move(a), std::move(b)); }
inline Expr eq(Expr a, Expr b) { return bin(BinOp::Eq, std::move(a), std::move(b)); }
inline Expr ne(Expr a, Expr b) { return bin(BinOp::Ne, std::move(a), std::move(b)); }
inline Expr lt(Expr a, Expr b) { return bin(BinOp::Lt, std::move(a), std::move(b)); }
inline Expr gt(Expr a, Expr b) { return bin(BinOp::Gt, std::move(a), std::move(b)); }
inline Expr and_(Expr a, Expr b) { return bin(BinOp::And, std::move(a), std::move(b)); }
inline Expr or_(Expr a, Expr b) { return bin(BinOp::Or, std::move(a), std::move(b)); }
inline Expr un(UnOp op, Expr a) { return Expr{Expr::Unary{op, std::move(a), {}}}; }
inline Expr not_(Expr a) { return un(UnOp::Not, std::move(a)); }
inline Expr neg(Expr a) { return un(UnOp::Neg, std::move(a)); }

inline Arg arg(Expr e) { return Arg{std::nullopt, false, false, std::move(e), std::nullopt}; }
inline Arg marg(Expr e) { return Arg{std::nullopt, true, false, std::move(e), std::nullopt}; }
inline Arg moved(Expr e) { return Arg{std::nullopt, false, true, std::move(e), std::nullopt}; }
inline std::vector<Arg> args(Exprs es) {
    std::vector<Arg> out;
    for (auto& e : es) out.push_back(arg(std::move(e)));
    return out;
}
inline Expr call(Expr callee, std::vector<Arg> as) { return Expr{Expr::Call{std::move(callee), std::move(as), {}}}; }
inline Expr call(std::string f, Exprs es = {}) { return call(N(std::move(f)), args(std::move(es))); }
inline Expr meth(Expr recv, std::string name, std::vector<Arg> as = {}) {
    return Expr{Expr::Method{std::move(recv), std::move(name), {}, std::move(as)}};
}
inline Expr mem(Expr recv, std::string name) { return Expr{Expr::Member{std::move(recv), std::move(name), {}}}; }
inline Expr idx(Expr recv, Expr i) { return Expr{Expr::Index{std::move(recv), std::move(i), {}}}; }
inline Expr list(Exprs items) { return Expr{Expr::ListLit{std::move(items), {}}}; }
inline Expr tuple(Exprs items) { return Expr{Expr::TupleLit{std::move(items), {}}}; }
inline Expr set(Exprs items) { return Expr{Expr::SetLit{std::move(items), {}}}; }
inline Expr map(std::vector<MapEntry> es) { return Expr{Expr::MapLit{std::move(es), {}}}; }
inline Expr range(std::optional<Expr> lo, std::optional<Expr> hi) {
    expr::Range r;
    if (lo) r.lo = Box<Expr>(std::move(*lo));
    if (hi) r.hi = Box<Expr>(std::move(*hi));
    return Expr{std::move(r)};
}
inline Expr istr(Exprs holes) {
    std::vector<InterpPart> parts{InterpPart{InterpPart::Lit{"v="}}};
    for (auto& h : holes) parts.push_back(InterpPart{InterpPart::Hole{std::move(h)}});
    return Expr{Expr::Interp{std::move(parts), {}}};
}
inline Expr try_(Expr e) { return Expr{Expr::Try{std::move(e), std::nullopt, {}}}; }
inline Expr closure(std::vector<std::string> params, Expr body) {
    std::vector<ClosureParam> ps;
    for (auto& p : params) ps.push_back(ClosureParam{p, {}, std::nullopt});
    return Expr{Expr::Closure{std::move(ps), std::move(body), {}}};
}
inline Expr newref(Expr e) { return Expr{Expr::NewRef{std::move(e), {}}}; }
inline Expr hole() { return Expr{Expr::Hole{{}}}; }
inline Expr typeargs(std::string n) { return Expr{Expr::TypeArgs{std::move(n), {}, {}}}; }

inline Branch br(Expr cond, Body body) { return Branch{Cond{Cond::Test{std::move(cond)}}, std::move(body)}; }
inline Branch bind_br(std::string n, Expr value, Body body) {
    return Branch{Cond{Cond::Bind{std::move(n), {}, std::move(value)}}, std::move(body)};
}
inline Expr if_(std::vector<Branch> bs, std::optional<Body> els = std::nullopt) {
    return Expr{Expr::If{std::move(bs), std::move(els), std::nullopt, {}}};
}
inline Pattern pbind(std::string n) { return Pattern{Pattern::BindName{std::move(n), {}}}; }
inline Pattern pvariant(std::string n, std::vector<std::string> binds) {
    std::vector<Ident> ids;
    for (auto& b : binds) ids.push_back(Ident{b, {}});
    return Pattern{Pattern::Variant{std::nullopt, std::move(n), std::move(ids), {}}};
}
inline Pattern pwild() { return Pattern{Pattern::Wildcard{{}}}; }
inline Arm arm(Pattern p, Body body, std::optional<Expr> guard = std::nullopt) {
    return Arm{std::move(p), std::move(guard), std::move(body)};
}
inline Expr match(Expr scrut, std::vector<Arm> arms) {
    return Expr{Expr::Match{std::move(scrut), std::move(arms), {}}};
}
inline CompFor clause(std::string var, Expr iter, std::optional<Expr> cond = std::nullopt) {
    return CompFor{false, std::move(var), {}, std::move(iter), std::move(cond), {}};
}
inline Expr comp(Expr elem, std::vector<CompFor> cls) {
    return Expr{Expr::Comp{CompKind::ListComp, std::move(elem), std::nullopt, std::move(cls), {}}};
}
inline Else fallback(Expr e) { return Else{Else::Fallback{std::move(e)}}; }
inline Else leave(Stmt s) { return Else{Else::Leave{std::move(s)}}; }
inline Else handler(std::optional<std::string> err, Body body) {
    std::optional<Ident> id;
    if (err) id = Ident{*err, {}};
    return Else{Else::Handler{std::move(id), std::move(body), {}}};
}
inline Expr or_else(Expr v, Else e) { return Expr{Expr::OrElse{std::move(v), std::move(e), {}}}; }

// Statements.
inline Stmt eval(Expr e) { return Stmt{Stmt::Eval{std::move(e)}}; }
inline Stmt let(std::string n, Expr v, bool is_mut = false, std::optional<Else> otherwise = std::nullopt) {
    return Stmt{Stmt::Let{std::move(n), {}, is_mut, std::move(v), std::move(otherwise)}};
}
inline Stmt assign(Expr target, Expr value, std::optional<BinOp> op = std::nullopt) {
    return Stmt{Stmt::Assign{std::move(target), op, std::move(value), {}}};
}
inline Stmt while_(Expr cond, Body body) { return Stmt{Stmt::While{std::move(cond), std::move(body), {}}}; }
inline Stmt for_(std::string var, Expr iter, Body body, bool is_mut = false) {
    return Stmt{Stmt::For{false, std::move(var), {}, is_mut, std::move(iter), std::move(body), {}}};
}
inline Stmt brk(bool labelled = false) {
    return Stmt{Stmt::Break{{}, labelled ? std::optional<Pos>(at(1)) : std::nullopt}};
}
inline Stmt cont(bool labelled = false) {
    return Stmt{Stmt::Continue{{}, labelled ? std::optional<Pos>(at(1)) : std::nullopt}};
}
inline Stmt ret(std::optional<Expr> e = std::nullopt) { return Stmt{Stmt::Return{std::move(e), {}}}; }
inline Stmt handle(Expr v, Else e) { return Stmt{Stmt::Handle{std::move(v), std::move(e)}}; }
inline Stmt defer(Stmt s) { return Stmt{Stmt::Defer{std::move(s), {}}}; }
inline Stmt with(Expr m, std::string var, Body body) {
    return Stmt{Stmt::With{std::move(m), std::move(var), {}, std::move(body), {}}};
}
inline Stmt unsafe(Body body) { return Stmt{Stmt::Unsafe{std::move(body), {}}}; }
inline Stmt let_tuple(std::vector<std::string> names, Expr v) {
    std::vector<Binder> bs;
    for (auto& n : names) bs.push_back(Binder{n, {}, false});
    return Stmt{Stmt::LetTuple{std::move(bs), std::move(v), {}}};
}
inline FnDecl fn(std::string name, std::vector<std::pair<std::string, bool>> params, std::optional<Body> body) {
    FnDecl d;
    d.name = std::move(name);
    for (auto& [n, m] : params) {
        Param p;
        p.name = n;
        p.mutable_ = m;
        d.params.push_back(std::move(p));
    }
    d.body = std::move(body);
    return d;
}
inline Stmt local_fn(FnDecl d) { return Stmt{Stmt::LocalFn{std::move(d)}}; }
inline SelectArm recv(std::string var, Expr chan, Body body) {
    return SelectArm{SelectOp{SelectOp::Recv{std::move(var), {}, std::move(chan)}}, std::move(body), {}};
}
inline SelectArm send(Expr chan, Expr value, Body body) {
    return SelectArm{SelectOp{SelectOp::Send{std::move(chan), std::move(value)}}, std::move(body), {}};
}
inline SelectArm after(Expr ms, Body body) {
    return SelectArm{SelectOp{SelectOp::After{std::move(ms)}}, std::move(body), {}};
}
inline SelectArm closed(Body body) { return SelectArm{SelectOp{SelectOp::Closed{}}, std::move(body), {}}; }
inline Stmt select(std::vector<SelectArm> arms) { return Stmt{Stmt::Select{std::move(arms), {}}}; }

// "a b c": a name set in its order.
inline std::string text(const OrderedSet& s) {
    std::string out;
    for (auto& k : s.keys()) out += (out.empty() ? "" : " ") + k;
    return out;
}

}  // namespace build

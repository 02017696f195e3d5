// The builders of build.hpp, compiled once for the tests that use them.
#include "build.hpp"

namespace build {

// Positions are mostly left at their default in these builders. N takes one from its caller, and
// brk and cont use one to mark a label, so trees built here suit checks that don't depend on where
// a node stands.
Pos at(int64_t l, int64_t c) { return Pos{l, c}; }
Expr N(std::string n, int64_t l, int64_t c) { return Expr{Expr::Name{std::move(n), at(l, c)}}; }
// The literal stores decimal text, so I(-5) is one Int node holding "-5". Use neg(I(5)) where the
// tree should have a unary minus over a positive literal.
Expr I(int64_t v) { return Expr{Expr::Int{std::to_string(v), {}}}; }
Expr S(std::string v) { return Expr{Expr::Str{std::move(v), {}}}; }
Expr none() { return Expr{Expr::NoneLit{{}}}; }
// The named binary helpers below all come through here. Operands are taken by value and moved into
// the node, so passing a named Expr copies it and leaves the caller's tree usable.
Expr bin(BinOp op, Expr a, Expr b) { return Expr{Expr::Binary{op, std::move(a), std::move(b), {}}}; }
Expr add(Expr a, Expr b) { return bin(BinOp::Add, std::move(a), std::move(b)); }
Expr sub(Expr a, Expr b) { return bin(BinOp::Sub, std::move(a), std::move(b)); }
Expr mul(Expr a, Expr b) { return bin(BinOp::Mul, std::move(a), std::move(b)); }
Expr div(Expr a, Expr b) { return bin(BinOp::Div, std::move(a), std::move(b)); }
Expr rem(Expr a, Expr b) { return bin(BinOp::Rem, std::move(a), std::move(b)); }
Expr eq(Expr a, Expr b) { return bin(BinOp::Eq, std::move(a), std::move(b)); }
Expr ne(Expr a, Expr b) { return bin(BinOp::Ne, std::move(a), std::move(b)); }
Expr lt(Expr a, Expr b) { return bin(BinOp::Lt, std::move(a), std::move(b)); }
Expr gt(Expr a, Expr b) { return bin(BinOp::Gt, std::move(a), std::move(b)); }
// The trailing underscore is needed because and, or and not are operator tokens in C++; if_,
// while_, for_ and try_ avoid keywords in the same way.
Expr and_(Expr a, Expr b) { return bin(BinOp::And, std::move(a), std::move(b)); }
Expr or_(Expr a, Expr b) { return bin(BinOp::Or, std::move(a), std::move(b)); }
Expr un(UnOp op, Expr a) { return Expr{Expr::Unary{op, std::move(a), {}}}; }
Expr not_(Expr a) { return un(UnOp::Not, std::move(a)); }
Expr neg(Expr a) { return un(UnOp::Neg, std::move(a)); }
// The two flags are mutable, then moved: arg sets neither, marg the first, moved the second. Label
// and param stay unset in all three.
Arg arg(Expr e) { return Arg{std::nullopt, false, false, std::move(e), std::nullopt}; }
Arg marg(Expr e) { return Arg{std::nullopt, true, false, std::move(e), std::nullopt}; }
Arg moved(Expr e) { return Arg{std::nullopt, false, true, std::move(e), std::nullopt}; }
// Wraps every expression as a plain argument. For a mutable or moved one, build the Arg list by
// hand and use the overload of call that takes it.
std::vector<Arg> args(Exprs es) {
    std::vector<Arg> out;
    for (auto& e : es) out.push_back(arg(std::move(e)));
    return out;
}
Expr call(Expr callee, std::vector<Arg> as) { return Expr{Expr::Call{std::move(callee), std::move(as), {}}}; }
// Shorthand for calling a plain name: f becomes a Name node at the default position, and the
// expressions become plain arguments in the same order.
Expr call(std::string f, Exprs es) { return call(N(std::move(f)), args(std::move(es))); }
// The blank position comes before the argument list here, while in Member and Index it is last.
Expr meth(Expr recv, std::string name, std::vector<Arg> as) {
    return Expr{Expr::Method{std::move(recv), std::move(name), {}, std::move(as)}};
}
Expr mem(Expr recv, std::string name) { return Expr{Expr::Member{std::move(recv), std::move(name), {}}}; }
Expr idx(Expr recv, Expr i) { return Expr{Expr::Index{std::move(recv), std::move(i), {}}}; }
Expr list(Exprs items) { return Expr{Expr::ListLit{std::move(items), {}}}; }
Expr tuple(Exprs items) { return Expr{Expr::TupleLit{std::move(items), {}}}; }
Expr set(Exprs items) { return Expr{Expr::SetLit{std::move(items), {}}}; }
Expr map(std::vector<MapEntry> es) { return Expr{Expr::MapLit{std::move(es), {}}}; }
// Each bound is boxed only when given, so range(std::nullopt, I(3)) has an empty lo and a hi of 3.
// Fields not set here keep the defaults of expr::Range.
Expr range(std::optional<Expr> lo, std::optional<Expr> hi) {
    expr::Range r;
    if (lo) r.lo = Box<Expr>(std::move(*lo));
    if (hi) r.hi = Box<Expr>(std::move(*hi));
    return Expr{std::move(r)};
}
// The text always opens with the literal "v=", so two holes give three parts, and no holes still
// give one.
Expr istr(Exprs holes) {
    std::vector<InterpPart> parts{InterpPart{InterpPart::Lit{"v="}}};
    for (auto& h : holes) parts.push_back(InterpPart{InterpPart::Hole{std::move(h)}});
    return Expr{Expr::Interp{std::move(parts), {}}};
}
Expr try_(Expr e) { return Expr{Expr::Try{std::move(e), std::nullopt, {}}}; }
Expr closure(std::vector<std::string> params, Expr body) {
    std::vector<ClosureParam> ps;
    for (auto& p : params) ps.push_back(ClosureParam{p, {}, std::nullopt});
    return Expr{Expr::Closure{std::move(ps), std::move(body), {}}};
}
Expr newref(Expr e) { return Expr{Expr::NewRef{std::move(e), {}}}; }
Expr hole() { return Expr{Expr::Hole{{}}}; }
Expr typeargs(std::string n) { return Expr{Expr::TypeArgs{std::move(n), {}, {}}}; }
// br tests an expression and bind_br binds a name to a value; both return a Branch, so one if_ can
// mix them in its list.
Branch br(Expr cond, Body body) { return Branch{Cond{Cond::Test{std::move(cond)}}, std::move(body)}; }
Branch bind_br(std::string n, Expr value, Body body) {
    return Branch{Cond{Cond::Bind{std::move(n), {}, std::move(value)}}, std::move(body)};
}
// Branches keep the order given, and els as std::nullopt means there is no else body.
Expr if_(std::vector<Branch> bs, std::optional<Body> els) {
    return Expr{Expr::If{std::move(bs), std::move(els), std::nullopt, {}}};
}
Pattern pbind(std::string n) { return Pattern{Pattern::BindName{std::move(n), {}}}; }
// The binding list is always present, even when empty: pvariant("None", {}) holds an empty list,
// which is not equal to a Variant whose bindings are std::nullopt and would be written as []
// instead of null.
Pattern pvariant(std::string n, std::vector<std::string> binds) {
    std::vector<Ident> ids;
    for (auto& b : binds) ids.push_back(Ident{b, {}});
    return Pattern{Pattern::Variant{std::nullopt, std::move(n), std::move(ids), {}}};
}
Pattern pwild() { return Pattern{Pattern::Wildcard{{}}}; }
// Arm stores the guard between pattern and body, so the arguments change order here.
Arm arm(Pattern p, Body body, std::optional<Expr> guard) {
    return Arm{std::move(p), std::move(guard), std::move(body)};
}
Expr match(Expr scrut, std::vector<Arm> arms) {
    return Expr{Expr::Match{std::move(scrut), std::move(arms), {}}};
}
CompFor clause(std::string var, Expr iter, std::optional<Expr> cond) {
    return CompFor{false, std::move(var), {}, std::move(iter), std::move(cond), {}};
}
// Builds list comprehensions only. The slot after elem, written as "value" in JSON, stays empty,
// so set and map forms have to be put together directly.
Expr comp(Expr elem, std::vector<CompFor> cls) {
    return Expr{Expr::Comp{CompKind::ListComp, std::move(elem), std::nullopt, std::move(cls), {}}};
}
// fallback, leave and handler make the three kinds of Else: an expression, a statement, or a body
// with an optional error name. The result goes into or_else, handle or the last argument of let.
Else fallback(Expr e) { return Else{Else::Fallback{std::move(e)}}; }
Else leave(Stmt s) { return Else{Else::Leave{std::move(s)}}; }
Else handler(std::optional<std::string> err, Body body) {
    std::optional<Ident> id;
    // Only std::nullopt leaves the name out; an empty string would still make an Ident.
    if (err) id = Ident{*err, {}};
    return Else{Else::Handler{std::move(id), std::move(body), {}}};
}
Expr or_else(Expr v, Else e) { return Expr{Expr::OrElse{std::move(v), std::move(e), {}}}; }
Stmt eval(Expr e) { return Stmt{Stmt::Eval{std::move(e)}}; }
Stmt let(std::string n, Expr v, bool is_mut, std::optional<Else> otherwise) {
    return Stmt{Stmt::Let{std::move(n), {}, is_mut, std::move(v), std::move(otherwise)}};
}
// op goes between target and value in the node; std::nullopt leaves the operator empty.
Stmt assign(Expr target, Expr value, std::optional<BinOp> op) {
    return Stmt{Stmt::Assign{std::move(target), op, std::move(value), {}}};
}
Stmt while_(Expr cond, Body body) { return Stmt{Stmt::While{std::move(cond), std::move(body), {}}}; }
Stmt for_(std::string var, Expr iter, Body body, bool is_mut) {
    return Stmt{Stmt::For{false, std::move(var), {}, is_mut, std::move(iter), std::move(body), {}, {}, {}}};
}
Stmt brk(bool labelled) {
    return Stmt{Stmt::Break{{}, labelled ? std::optional<Pos>(at(1)) : std::nullopt}};
}
Stmt cont(bool labelled) {
    return Stmt{Stmt::Continue{{}, labelled ? std::optional<Pos>(at(1)) : std::nullopt}};
}
Stmt ret(std::optional<Expr> e) { return Stmt{Stmt::Return{std::move(e), {}}}; }
Stmt handle(Expr v, Else e) { return Stmt{Stmt::Handle{std::move(v), std::move(e)}}; }
Stmt defer(Stmt s) { return Stmt{Stmt::Defer{std::move(s), {}}}; }
Stmt with(Expr m, std::string var, Body body) {
    return Stmt{Stmt::With{std::move(m), std::move(var), {}, std::move(body), {}}};
}
Stmt unsafe(Body body) { return Stmt{Stmt::Unsafe{std::move(body), {}}}; }
Stmt let_tuple(std::vector<std::string> names, Expr v) {
    std::vector<Binder> bs;
    for (auto& n : names) bs.push_back(Binder{n, {}, false});
    return Stmt{Stmt::LetTuple{std::move(bs), std::move(v), {}}};
}
// Each pair is a parameter name and its mutable flag. Fields are set by name, not by a brace list,
// so everything else in FnDecl and Param, the parameter type included, keeps its default.
FnDecl fn(std::string name, std::vector<std::pair<std::string, bool>> params, std::optional<Body> body) {
    FnDecl d;
    d.name = std::move(name);
    for (auto& [n, m] : params) {
        Param p;
        p.name = n;
        p.mutable_ = m;
        d.params.push_back(std::move(p));
    }
    // std::nullopt gives a function without a body, which differs from one whose body is empty.
    d.body = std::move(body);
    return d;
}
Stmt local_fn(FnDecl d) { return Stmt{Stmt::LocalFn{std::move(d)}}; }
// recv, send, after and closed each wrap one kind of SelectOp with the body to run; select then
// keeps the arms in the order given.
SelectArm recv(std::string var, Expr chan, Body body) {
    return SelectArm{SelectOp{SelectOp::Recv{std::move(var), {}, std::move(chan)}}, std::move(body), {}};
}
SelectArm send(Expr chan, Expr value, Body body) {
    return SelectArm{SelectOp{SelectOp::Send{std::move(chan), std::move(value)}}, std::move(body), {}};
}
SelectArm after(Expr ms, Body body) {
    return SelectArm{SelectOp{SelectOp::After{std::move(ms)}}, std::move(body), {}};
}
SelectArm closed(Body body) { return SelectArm{SelectOp{SelectOp::Closed{}}, std::move(body), {}}; }
Stmt select(std::vector<SelectArm> arms) { return Stmt{Stmt::Select{std::move(arms), {}}}; }
// Joins the keys with single spaces in the order keys() gives them, so a test can compare a whole
// set with one string: keys a and b give "a b", and an empty set gives an empty string.
std::string text(const OrderedSet& s) {
    std::string out;
    for (auto& k : s.keys()) out += (out.empty() ? "" : " ") + k;
    return out;
}

}  // namespace build

/*
 * Declares free functions that the AST tests nest inside one another to write a whole tree as one
 * expression, with Body and Exprs as its lists of statements and expressions. Parameters are taken
 * by value, so a finished subtree can be moved into its parent, while one named in a braced list
 * is copied. N is the one node builder that takes a position, so a test that needs one elsewhere
 * sets it on the node itself. Builders that would clash with a C++ keyword end in an underscore.
 */
#pragma once
// Short builders for hand-made syntax trees, compiled once in build.cpp.
// Only names carry positions that tests look at (line `l`, column 1 unless
// given).
#include <string>
#include <vector>

#include "ast/program.hpp"
#include "host/omap.hpp"

namespace build {

using namespace zyl;
using namespace zyl::ast;
using Body = std::vector<Stmt>;
using Exprs = std::vector<Expr>;

Pos at(int64_t l, int64_t c = 1);

// Expressions.
Expr N(std::string n, int64_t l = 1, int64_t c = 1);
Expr I(int64_t v);
Expr S(std::string v);
Expr none();
Expr bin(BinOp op, Expr a, Expr b);
Expr add(Expr a, Expr b);
Expr sub(Expr a, Expr b);
Expr mul(Expr a, Expr b);
Expr div(Expr a, Expr b);
Expr rem(Expr a, Expr b);
Expr eq(Expr a, Expr b);
Expr ne(Expr a, Expr b);
Expr lt(Expr a, Expr b);
Expr gt(Expr a, Expr b);
Expr and_(Expr a, Expr b);
Expr or_(Expr a, Expr b);
Expr un(UnOp op, Expr a);
Expr not_(Expr a);
Expr neg(Expr a);

Arg arg(Expr e);
Arg marg(Expr e);
Arg moved(Expr e);
std::vector<Arg> args(Exprs es);
Expr call(Expr callee, std::vector<Arg> as);
// Takes bare expressions, while the overload above takes wrapped arguments and so can mix arg,
// marg and moved in one call.
Expr call(std::string f, Exprs es = {});
Expr meth(Expr recv, std::string name, std::vector<Arg> as = {});
Expr mem(Expr recv, std::string name);
Expr idx(Expr recv, Expr i);
Expr list(Exprs items);
Expr tuple(Exprs items);
Expr set(Exprs items);
Expr map(std::vector<MapEntry> es);
Expr range(std::optional<Expr> lo, std::optional<Expr> hi);
Expr istr(Exprs holes);
Expr try_(Expr e);
Expr closure(std::vector<std::string> params, Expr body);
Expr newref(Expr e);
Expr hole();
Expr typeargs(std::string n);

Branch br(Expr cond, Body body);
Branch bind_br(std::string n, Expr value, Body body);
Expr if_(std::vector<Branch> bs, std::optional<Body> els = std::nullopt);
Pattern pbind(std::string n);
Pattern pvariant(std::string n, std::vector<std::string> binds);
Pattern pwild();
Arm arm(Pattern p, Body body, std::optional<Expr> guard = std::nullopt);
Expr match(Expr scrut, std::vector<Arm> arms);
CompFor clause(std::string var, Expr iter, std::optional<Expr> cond = std::nullopt);
Expr comp(Expr elem, std::vector<CompFor> cls);
// The three ways to go on without a value: fallback supplies another one, leave runs a statement
// such as return or break, and handler runs a body that can name the error.
Else fallback(Expr e);
Else leave(Stmt s);
Else handler(std::optional<std::string> err, Body body);
Expr or_else(Expr v, Else e);

// Statements.
Stmt eval(Expr e);
Stmt let(std::string n, Expr v, bool is_mut = false, std::optional<Else> otherwise = std::nullopt);
Stmt assign(Expr target, Expr value, std::optional<BinOp> op = std::nullopt);
Stmt while_(Expr cond, Body body);
Stmt for_(std::string var, Expr iter, Body body, bool is_mut = false);
Stmt brk(bool labelled = false);
Stmt cont(bool labelled = false);
Stmt ret(std::optional<Expr> e = std::nullopt);
Stmt handle(Expr v, Else e);
Stmt defer(Stmt s);
Stmt with(Expr m, std::string var, Body body);
Stmt unsafe(Body body);
Stmt let_tuple(std::vector<std::string> names, Expr v);
FnDecl fn(std::string name, std::vector<std::pair<std::string, bool>> params, std::optional<Body> body);
Stmt local_fn(FnDecl d);
SelectArm recv(std::string var, Expr chan, Body body);
SelectArm send(Expr chan, Expr value, Body body);
SelectArm after(Expr ms, Body body);
SelectArm closed(Body body);
Stmt select(std::vector<SelectArm> arms);

// "a b c": a name set in its order.
std::string text(const OrderedSet& s);

}  // namespace build

// Bare member names inside methods made explicit, on small hand-built trees.
#include <gtest/gtest.h>

#include "syntax/rewrite/rewrite_self.hpp"

namespace zyl::syntax {
namespace {

using ast::Expr;
using ast::Pos;
using ast::Stmt;

Expr nm(const std::string& n, int64_t line, int64_t col) { return Expr{Expr::Name{n, Pos{line, col}}}; }
Expr num(int64_t line, int64_t col) { return Expr{Expr::Int{"1", Pos{line, col}}}; }
Expr call(Expr callee, std::vector<Expr> args, Pos paren) {
    std::vector<ast::Arg> as;
    for (auto& a : args) as.push_back(ast::Arg{std::nullopt, false, false, std::move(a), std::nullopt});
    return Expr{Expr::Call{Box<Expr>(std::move(callee)), std::move(as), paren}};
}
Stmt eval(Expr e) { return Stmt{Stmt::Eval{std::move(e)}}; }
Stmt let(const std::string& n, Pos p, Expr v) { return Stmt{Stmt::Let{n, p, false, std::move(v), std::nullopt}}; }

ast::FnDecl method(const std::string& owner, const std::string& name, std::vector<Stmt> body) {
    ast::FnDecl f;
    f.owner = ast::Owner{owner, Pos{1, 4}, std::nullopt};
    f.name = name;
    f.receiver = ast::Receiver{};
    f.body = std::move(body);
    return f;
}

ast::Program counter(std::vector<ast::FnDecl> fns) {
    ast::Program p;
    ast::StructDecl s;
    s.name = "Counter";
    for (const char* f : {"count", "size"}) s.fields.push_back(ast::Field{f, Pos{}, std::nullopt, {}, false, {}});
    p.structs.push_back(s);
    p.fns = std::move(fns);
    return p;
}

std::string shape(const Expr& e) {
    if (auto* n = std::get_if<Expr::Name>(&e.v)) return n->name;
    if (auto* m = std::get_if<Expr::Member>(&e.v)) return shape(m->recv.get()) + "." + m->name;
    if (auto* m = std::get_if<Expr::Method>(&e.v)) {
        std::string s = shape(m->recv.get()) + "." + m->name + "(";
        for (size_t k = 0; k < m->args.size(); k++) s += (k ? ", " : "") + shape(m->args[k].value);
        return s + ")";
    }
    if (auto* c = std::get_if<Expr::Call>(&e.v)) {
        std::string s = shape(c->callee.get()) + "(";
        for (size_t k = 0; k < c->args.size(); k++) s += (k ? ", " : "") + shape(c->args[k].value);
        return s + ")";
    }
    if (auto* b = std::get_if<Expr::Binary>(&e.v)) return shape(b->lhs.get()) + " + " + shape(b->rhs.get());
    if (std::holds_alternative<Expr::Int>(e.v)) return "1";
    return "?";
}

const Expr& eval_of(const Stmt& s) {
    if (auto* e = std::get_if<Stmt::Eval>(&s.v)) return e->value;
    return std::get<Stmt::Let>(s.v).value;
}

TEST(RewriteSelf, CounterAssignmentListedOnce) {
    // count += 1
    Stmt st{Stmt::Assign{nm("count", 2, 5), ast::BinOp::Add, num(2, 14), Pos{2, 11}}};
    auto r = rewrite_self(counter({method("Counter", "bump", {st})}));
    const auto& a = std::get<Stmt::Assign>((*r.prog.fns[0].body)[0].v);
    EXPECT_EQ(shape(*a.target), "self.count");
    EXPECT_EQ(r.made_explicit, (std::vector<Pos>{{2, 5}}));
    EXPECT_TRUE(r.diags.empty());
}

TEST(RewriteSelf, ArgumentsBeforeCallee) {
    auto prog = counter({method("Counter", "grow", {}), method("Counter", "run", {eval(call(nm("grow", 2, 5), {nm("size", 2, 10)}, Pos{2, 9}))})});
    auto r = rewrite_self(prog);
    EXPECT_EQ(shape(eval_of((*r.prog.fns[1].body)[0])), "self.grow(self.size)");
    EXPECT_EQ(r.made_explicit, (std::vector<Pos>{{2, 10}, {2, 5}}));
}

TEST(RewriteSelf, MethodAlsoAFunctionIsReported) {
    struct Case {
        const char* name;
        bool free_fn;
    };
    const Case cases[] = {{"grow", true}, {"print", false}};
    for (const Case& c : cases) {
        std::vector<ast::FnDecl> fns = {method("Counter", c.name, {}),
                                        method("Counter", "run", {eval(call(nm(c.name, 2, 5), {}, Pos{2, 9}))})};
        if (c.free_fn) {
            ast::FnDecl f;
            f.name = c.name;
            f.body = std::vector<Stmt>{};
            fns.push_back(f);
        }
        auto r = rewrite_self(counter(fns));
        ASSERT_EQ(r.diags.size(), 1u) << c.name;
        EXPECT_EQ(r.diags[0].rule, "trait.method.7");
        EXPECT_EQ(r.diags[0].pos, (Pos{2, 9}));
        EXPECT_EQ(r.diags[0].message, "`" + std::string(c.name) + "` is both a method of `Counter` and a function");
        EXPECT_EQ(r.diags[0].help, "write `self." + std::string(c.name) + "(...)` for the method, or rename one of them");
        EXPECT_EQ(shape(eval_of((*r.prog.fns[1].body)[0])), std::string(c.name) + "()");
        EXPECT_TRUE(r.made_explicit.empty());
    }
}

TEST(RewriteSelf, LocalsHideFieldsForTheirScope) {
    // count := count + 1 / count  inside a while body, then count after it
    Stmt inner_let = let("count", Pos{3, 9}, Expr{Expr::Binary{ast::BinOp::Add, Box<Expr>(nm("count", 3, 18)),
                                                                 Box<Expr>(num(3, 26)), Pos{3, 24}}});
    Stmt loop{Stmt::While{nm("size", 2, 11), {inner_let, eval(nm("count", 4, 9))}, Pos{2, 5}}};
    // for count in xs: count; after: count
    Stmt for_loop{Stmt::For{false, "count", Pos{5, 9}, false, nm("xs", 5, 18), {eval(nm("count", 6, 9))}, Pos{5, 5}, {}, {}}};
    auto r = rewrite_self(counter({method("Counter", "run", {loop, for_loop, eval(nm("count", 7, 5))})}));
    const auto& body = *r.prog.fns[0].body;
    const auto& w = std::get<Stmt::While>(body[0].v);
    EXPECT_EQ(shape(w.cond), "self.size");
    EXPECT_EQ(shape(eval_of(w.body[0])), "self.count + 1");
    EXPECT_EQ(shape(eval_of(w.body[1])), "count");
    EXPECT_EQ(shape(eval_of(std::get<Stmt::For>(body[1].v).body[0])), "count");
    EXPECT_EQ(shape(eval_of(body[2])), "self.count");
    EXPECT_EQ(r.made_explicit, (std::vector<Pos>{{2, 11}, {3, 18}, {7, 5}}));
}

TEST(RewriteSelf, ParameterHidesFieldInWholeMethod) {
    auto f = method("Counter", "set", {eval(nm("count", 2, 5))});
    f.params.push_back(ast::Param{"count", Pos{1, 20}, false, false, {}, std::nullopt});
    auto r = rewrite_self(counter({f}));
    EXPECT_EQ(shape(eval_of((*r.prog.fns[0].body)[0])), "count");
    EXPECT_TRUE(r.made_explicit.empty());
}

TEST(RewriteSelf, LeftAlone) {
    ast::FnDecl free_fn;
    free_fn.name = "count_all";
    free_fn.body = std::vector<Stmt>{eval(nm("count", 2, 5))};
    ast::FnDecl bodyless = method("Counter", "peek", {});
    bodyless.body.reset();
    ast::FnDecl other = method("Other", "m", {eval(nm("count", 3, 5))});
    auto prog = counter({free_fn, bodyless, other});
    auto r = rewrite_self(prog);
    EXPECT_EQ(r.prog, prog);
    EXPECT_TRUE(r.made_explicit.empty());
}

TEST(RewriteSelf, TraitDefaultMethodCallsSiblings) {
    ast::Program p;
    ast::FnDecl area;
    area.name = "area";
    area.receiver = ast::Receiver{};
    area.within.v = ast::Within::InTrait{0};
    ast::FnDecl twice = area;
    twice.name = "twice";
    twice.body = std::vector<Stmt>{eval(call(nm("area", 2, 9), {}, Pos{2, 13})), eval(nm("area", 3, 9))};
    p.fns = {area, twice};
    p.traits.push_back(ast::TraitDecl{"Shape", Pos{}, std::nullopt, {0, 1}, std::nullopt, {}});
    auto r = rewrite_self(p);
    EXPECT_EQ(shape(eval_of((*r.prog.fns[1].body)[0])), "self.area()");
    EXPECT_EQ(shape(eval_of((*r.prog.fns[1].body)[1])), "area");
}

TEST(RewriteSelf, InvariantNamesFieldBare) {
    auto p = counter({});
    p.structs[0].invariants.push_back(ast::Contract{false, nm("count", 4, 15), "count", Pos{4, 5}, {}});
    auto r = rewrite_self(p);
    EXPECT_EQ(shape(r.prog.structs[0].invariants[0].cond), "self.count");
}

TEST(RewriteSelf, DeepTreeDoesNotOverflow) {
    Expr e = nm("count", 1, 1);
    for (int k = 0; k < 2500; k++)
        e = Expr{Expr::Unary{ast::UnOp::Neg, Box<Expr>(std::move(e)), Pos{1, 1}}};
    auto p = counter({method("Counter", "deep", {eval(std::move(e))})});
    auto r = rewrite_self(p);
    EXPECT_TRUE(r.made_explicit.empty());
}

}  // namespace
}  // namespace zyl::syntax

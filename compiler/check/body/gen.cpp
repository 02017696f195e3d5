// Generators (functions whose result is `Seq[T]` and whose body yields),
// `yield` and `return` inside them, and `for` over a type with `next`.
#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/calls/args.hpp"
#include "check/methods/methods.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/expr/expr_walk.hpp"
#include "check/body/gen.hpp"
#include "check/own/ownership.hpp"
#include "check/testing/fixtures.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

std::optional<Ty> seq_elem(const Checker& c, const Ty& t) {
    if (!t.is(K::Struct) || t.args.size() != 1) return std::nullopt;
    const auto& s = c.prog.structs[size_t(t.index)];
    if (s.name != "Seq" || !ast::in_prelude(s.pos)) return std::nullopt;
    return t.args[0];
}

std::optional<Ty> gen_start(Checker& c, const ast::FnDecl& f, const Ty& ret) {
    if (!f.body || !ast::has_yield(*f.body)) return std::nullopt;
    auto elem = seq_elem(c, ret);
    if (!elem) return std::nullopt;
    if (f.receiver && f.receiver->mutable_)
        c.err_help(Rule::expr_yield_4, f.pos, "a generator can't take `mut self`: it runs after the call has returned",
                 "take `self` (the generator keeps a copy) or `move self`");
    for (const auto& p : f.params)
        if (p.mutable_)
            c.err_help(Rule::expr_yield_4, p.pos, "a generator can't take a `mut` parameter: it runs after the call has returned",
                     "take the value (the generator keeps a copy), or `move` it in");
    // Each step hands its value on as an optional, which an `any` value has no form of.
    if (elem->is(Ty::Kind::AnyOf))
        c.err_help(Rule::trait_any_5, f.ret ? f.ret->pos : f.pos,
                   "a generator of " + c.show(*elem) + " gives each value as an optional, and an `any` value has no optional form yet",
                   "build the values into a `List[" + c.ty_name(*elem) + "]` and return it");
    // A generic one gives its parameter as an optional: a call that binds it
    // to a type without one is refused (refuse_opt_any_binds).
    if (elem->is(Ty::Kind::Param) && !ast::in_prelude(f.pos)) c.opt_params.insert(elem->index);
    if (no_optional_handle(*elem))
        c.err(Rule::native_subset_1, f.ret ? f.ret->pos : f.pos,
              "not in the native subset yet: a generator of " + c.show(*elem) + ", whose steps give it as an optional");
    if (!f.contracts.empty())
        c.err_help(Rule::expr_yield_4, f.contracts[0].pos, "a generator can't have `requires` or `ensures` yet",
                 "check the condition in the body, before the first `yield`");
    gen_rules(c, *f.body, Held{}, false);
    return elem;
}

void gen_lock_rules(Checker& c, const ast::FnDecl& f) {
    if (c.gen_elem && f.body) gen_rules(c, *f.body, Held{}, true);
}

namespace {

Held inside(const std::string& what) {
    return Held{"`yield` can't be inside " + what, "collect the values in a list inside it, and `yield` them after it"};
}

// Whether the statement starts a task or a task group that a later
// statement of its block waits for: a `Seq` dropped at a `yield` in
// between never gets there, and the tasks run on unwaited.
bool opens_tasks(const ast::Stmt& s, bool& group) {
    const auto* l = std::get_if<ast::Stmt::Let>(&s.v);
    if (!l) return false;
    if (const auto* u = std::get_if<ast::Expr::Unary>(&l->value.v); u && u->op == ast::UnOp::Spawn) {
        group = false;
        return true;
    }
    const auto* call = std::get_if<ast::Expr::Call>(&l->value.v);
    if (!call) return false;
    const auto* n = std::get_if<ast::Expr::Name>(&call->callee->v);
    const auto* ta = std::get_if<ast::Expr::TypeArgs>(&call->callee->v);
    group = true;
    return (n && n->name == "TaskGroup") || (ta && ta->name == "TaskGroup");
}

// Whether the statement waits for every task of the group `g` first:
// `g.wait_all()`, with `?` or `else`, as a statement, a binding's value or
// the sequence of a loop.
bool waits_all(const ast::Stmt& s, const std::string& g) {
    using S = ast::Stmt;
    using E = ast::Expr;
    const E* e = nullptr;
    if (const auto* l = std::get_if<S::Let>(&s.v)) e = &l->value;
    else if (const auto* v = std::get_if<S::Eval>(&s.v)) e = &v->value;
    else if (const auto* h = std::get_if<S::Handle>(&s.v)) e = &h->value;
    else if (const auto* f = std::get_if<S::For>(&s.v)) e = &*f->iter;
    while (e) {
        if (const auto* t = std::get_if<E::Try>(&e->v)) e = &*t->expr;
        else if (const auto* o = std::get_if<E::OrElse>(&e->v)) e = &*o->value;
        else break;
    }
    const auto* m = e ? std::get_if<E::Method>(&e->v) : nullptr;
    const auto* r = m ? std::get_if<E::Name>(&m->recv->v) : nullptr;
    return r && r->name == g && m->name == "wait_all";
}

// The end (exclusive) of the statements after `at` that run while the task
// or group it binds may still run: up to the task's first use (its wait or
// add), or the group's `wait_all`, else the block's end, where the group
// waits.
size_t tasks_reach(const std::vector<ast::Stmt>& stmts, size_t at, bool group) {
    const std::string& n = std::get<ast::Stmt::Let>(stmts[at].v).name;
    for (size_t k = at + 1; k < stmts.size(); k++)
        if (group ? waits_all(stmts[k], n) : stmt_mentions(stmts[k], n)) return k;
    return stmts.size();
}

// The mutex whose `lock` the statement binds the value of: a `Seq`
// dropped at a `yield` before its `unlock` leaves it locked for good. Only
// once the body is typed are the calls of `lock` on a `Mutex` known.
const std::string* takes_lock(const Checker& c, const ast::Stmt& s) {
    const auto* l = std::get_if<ast::Stmt::Let>(&s.v);
    const auto* m = l ? std::get_if<ast::Expr::Method>(&l->value.v) : nullptr;
    const auto* r = m ? std::get_if<ast::Expr::Name>(&m->recv->v) : nullptr;
    if (!r || m->name != "lock" || !c.lock_sites.count(check::pos_key(m->name_pos))) return nullptr;
    return &r->name;
}

// The end (exclusive) of the statements after `at` that run while the
// mutex `m` is held: up to its next use, its `unlock` most often.
size_t lock_reach(const std::vector<ast::Stmt>& stmts, size_t at, const std::string& m) {
    for (size_t k = at + 1; k < stmts.size(); k++)
        if (stmt_mentions(stmts[k], m)) return k;
    return stmts.size();
}

}  // namespace

// Before the body is typed, the places a `yield` can't be inside or come
// in while tasks run; once it is typed (`typed`), while a mutex is held.
void gen_rules(Checker& c, const std::vector<ast::Stmt>& stmts, const Held& within, bool typed) {
    WalkDepth g(c.depth);
    if (c.depth > WALK_DEPTH_LIMIT) return;
    using S = ast::Stmt;
    size_t reach = 0;
    Held running;
    for (size_t i = 0; i < stmts.size(); i++) {
        const auto& s = stmts[i];
        const Held held = i < reach ? running : within;
        bool group = false;
        if (typed) {
            if (const std::string* m = takes_lock(c, s)) {
                size_t r = lock_reach(stmts, i, *m);
                if (r > reach) {
                    reach = r;
                    const std::string& v = std::get<S::Let>(s.v).name;
                    running = Held{"`yield` can't come while mutex `" + *m +
                                       "` is locked: a `Seq` dropped here never unlocks it",
                                   "unlock it first (`" + *m + ".unlock(" + v + ")`), or read it with `" + *m +
                                       ".get()` and `yield` that"};
                }
            }
        } else if (opens_tasks(s, group)) {
            size_t r = tasks_reach(stmts, i, group);
            if (r > reach) {
                reach = r;
                std::string n = std::get<S::Let>(s.v).name;
                running = group ? Held{"`yield` can't come while the tasks of group `" + n +
                                           "` may run: a `Seq` dropped here never waits for them",
                                       "wait for them first: `for r in " + n + ".wait_all() else []`, then `yield r`"}
                                : Held{"`yield` can't come between the `spawn` of task `" + n +
                                           "` and its wait: a `Seq` dropped here never waits for it",
                                       "wait it first: `yield " + n + ".wait() else d` hands on its result"};
            }
        }
        if (!held.msg.empty() && ast::yield_stmt_operand(s)) c.err_help(Rule::expr_yield_4, stmt_pos(s), held.msg, held.help);
        // The typed walk leaves out what the first walk refused whole.
        switch (s.kind()) {
            case S::Kind::Let: gen_rules_expr(c, std::get<S::Let>(s.v).value, held, typed); break;
            case S::Kind::While: gen_rules(c, std::get<S::While>(s.v).body, held, typed); break;
            case S::Kind::For: {
                const auto& f = std::get<S::For>(s.v);
                if (!f.is_par) gen_rules(c, f.body, held, typed);
                else if (!typed) gen_rules(c, f.body, inside("`par for`"), typed);
                break;
            }
            case S::Kind::Eval: gen_rules_expr(c, std::get<S::Eval>(s.v).value, held, typed); break;
            case S::Kind::Defer:
                if (!typed)
                    c.err_help(Rule::expr_yield_4, stmt_pos(s),
                               "a generator can't `defer`: a `Seq` that is dropped before its end never runs it",
                               "do the cleanup at the end of the body, before the generator returns");
                break;
            case S::Kind::With:
                if (!typed) gen_rules(c, std::get<S::With>(s.v).body, inside("`with`"), typed);
                break;
            case S::Kind::Unsafe: gen_rules(c, std::get<S::Unsafe>(s.v).body, held, typed); break;
            case S::Kind::Select:
                for (const auto& b : ast::select_bodies(std::get<S::Select>(s.v).arms)) gen_rules(c, b, held, typed);
                break;
            default: break;
        }
    }
}

void gen_rules_expr(Checker& c, const ast::Expr& e, const Held& within, bool typed) {
    if (auto* i = std::get_if<ast::Expr::If>(&e.v)) {
        for (const auto& b : i->branches) gen_rules(c, b.body, within, typed);
        if (i->els) gen_rules(c, *i->els, within, typed);
    } else if (auto* m = std::get_if<ast::Expr::Match>(&e.v)) {
        for (const auto& a : m->arms) gen_rules(c, a.body, within, typed);
    }
}

Ty yield_call(Checker& c, const std::vector<ast::Arg>& args, ast::Pos at) {
    if (leaves_literal(c, "yield", at)) {
        args_only(c, args);
        return Ty::of(K::Unit);
    }
    if (!c.gen_elem) {
        args_only(c, args);
        c.err_help(Rule::expr_yield_1, at, "`yield` is only allowed in a generator, a function whose result is `Seq[T]`",
                 "declare the result type, e.g. `fn count(n int) Seq[int]`");
        return Ty::of(K::Unit);
    }
    if (args.empty()) {
        c.err_help(Rule::expr_yield_2, at, "`yield` hands on one element of the sequence, but no value is given",
                 "write `yield(value)` with a value of " + c.show(*c.gen_elem));
        return Ty::of(K::Unit);
    }
    const ast::Expr& v = args[0].value;
    Ty t = c.expr(v, *c.gen_elem);
    if (c.unhandled_failure(t, expr_pos(v))) return Ty::of(K::Unit);
    consume(c, v, t);
    if (!c.accepts(*c.gen_elem, t)) c.type_mismatch(Rule::expr_yield_2, expr_pos(v), *c.gen_elem, t);
    return Ty::of(K::Unit);
}

// A `return` inside a generator; false when the ordinary rules apply.
bool gen_return(Checker& c, const ast::OptBox<ast::Expr>& value) {
    if (!c.gen_elem || c.fn_lits.first >= 0) return false;
    if (value) {
        c.expr(*value);
        c.err_help(Rule::expr_yield_3, expr_pos(*value), "a generator's `return` ends the sequence and has no value",
                 "`yield` the value, then write a bare `return`");
    }
    return true;
}

Ty iter_next(Checker& c, const Ty& t, ast::Pos at, const ast::Expr& iter) {
    std::string tn = type_name_of(c, t);
    const int64_t* f = tn.empty() ? nullptr : c.methods.find(tn + ".next");
    if (!f) return iter_error(c, t, at, iter);
    const Sig& s = c.sigs[size_t(*f)];
    if (!s.receiver || !*s.receiver || !s.params.empty() || !s.ret.is(K::Opt)) {
        c.err_help(Rule::expr_iter_1, at,
                 "`for` calls `" + tn + ".next()` for each element, so it must be declared `fn " + tn +
                     ".next(mut self) T?`",
                 "give `next` a `mut self` receiver, no other parameters and an optional result: `none` ends the loop");
        return unknown_ty();
    }
    c.next_calls[check::pos_key(at)] = *f;
    consume(c, iter, t);
    std::vector<int64_t> owner(s.generics.begin(), s.generics.begin() + std::min<int64_t>(s.owner, int64_t(s.generics.size())));
    return subst(s.ret.inner(), zip_binds(owner, t.args));
}

}  // namespace zyl::check

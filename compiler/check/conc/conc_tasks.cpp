// Task handles: every `spawn` is bound, added to a group or waited, and a
// bound handle is waited or added exactly once on every path, never copied
// or passed. The walks look at names and method names only, not at types.
#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "check/expr/expr_walk.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace {

using E = ast::Expr;
using S = ast::Stmt;

struct Consumed {
    ast::Pos pos;
    bool cond = false;
};

struct HandleUses {
    std::vector<Consumed> consumed;
    std::vector<ast::Pos> escapes;
};

void report(std::vector<Diag>& diags, ast::Pos at, std::string message, std::string help) {
    diags.push_back(Diag::new_(rules::code(Rule::conc_task_5), at, std::move(message)).with_help(std::move(help)));
}

bool is_spawn(const E& e) {
    auto* u = std::get_if<E::Unary>(&e.v);
    return u && u->op == ast::UnOp::Spawn;
}

bool is_name(const E& e, const std::string& n) {
    auto* x = std::get_if<E::Name>(&e.v);
    return x && x->name == n;
}

// The walks count their own depth: the parser bounds nesting, and a tree
// built by hand past the bound is left unexamined.
struct Walk {
    std::vector<Diag>& diags;
    int64_t depth = 0;

    void block(const std::vector<S>& body);
    void stmt(const S& s);
    void els(const ast::Else& e);
    void spawns(const E& e);
    void operand(const E& e);
    void consumed(const std::string& n, ast::Pos at, const std::vector<S>& body, size_t from);
};

struct Uses {
    const std::string& n;
    HandleUses& u;
    int64_t depth = 0;

    void stmt(const S& s, bool cond);
    void els(const ast::Else& e);
    void expr(const E& e, bool cond);
    void stmts(const std::vector<S>& body, bool cond) {
        for (const auto& s : body) stmt(s, cond);
    }
};

void Walk::block(const std::vector<S>& body) {
    WalkDepth d(depth);
    if (depth > WALK_DEPTH_LIMIT) return;
    for (size_t k = 0; k < body.size(); ++k) {
        const S& s = body[k];
        if (auto* l = std::get_if<S::Let>(&s.v); l && is_spawn(l->value)) {
            spawns(*std::get<E::Unary>(l->value.v).operand);
            if (l->otherwise) els(*l->otherwise);
            consumed(l->name, l->pos, body, k + 1);
        } else {
            stmt(s);
        }
    }
}

void Walk::stmt(const S& s) {
    WalkDepth d(depth);
    if (depth > WALK_DEPTH_LIMIT) return;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, S::Let>) {
                spawns(x.value);
                if (x.otherwise) els(*x.otherwise);
            } else if constexpr (std::is_same_v<T, S::Assign>) {
                spawns(*x.target);
                spawns(x.value);
            } else if constexpr (std::is_same_v<T, S::While>) {
                spawns(x.cond);
                block(x.body);
            } else if constexpr (std::is_same_v<T, S::For>) {
                spawns(*x.iter);
                block(x.body);
            } else if constexpr (std::is_same_v<T, S::Return>) {
                if (x.value) spawns(*x.value);
            } else if constexpr (std::is_same_v<T, S::Eval>) {
                spawns(x.value);
            } else if constexpr (std::is_same_v<T, S::Handle>) {
                spawns(x.value);
                els(*x.otherwise);
            } else if constexpr (std::is_same_v<T, S::Defer>) {
                stmt(*x.stmt);
            } else if constexpr (std::is_same_v<T, S::With>) {
                spawns(*x.mutex);
                block(x.body);
            } else if constexpr (std::is_same_v<T, S::Unsafe>) {
                block(x.body);
            } else if constexpr (std::is_same_v<T, S::LetTuple>) {
                spawns(x.value);
            } else if constexpr (std::is_same_v<T, S::LocalFn>) {
                if (x.decl->body) block(*x.decl->body);
            } else if constexpr (std::is_same_v<T, S::Select>) {
                for (const auto& h : ast::select_heads(x.arms)) spawns(h);
                for (const auto& b : x.arms) block(b.body);
            }
        },
        s.v);
}

void Walk::els(const ast::Else& e) {
    if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) spawns(f->value);
    else if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) stmt(*l->stmt);
    else block(std::get<ast::Else::Handler>(e.v).body);
}

void Walk::spawns(const E& e) {
    WalkDepth d(depth);
    if (depth > WALK_DEPTH_LIMIT) return;
    if (auto* u = std::get_if<E::Unary>(&e.v); u && u->op == ast::UnOp::Spawn) {
        report(diags, u->pos, "a task handle must be bound to a name, added to a group, or waited",
               "write `t := spawn f(x)` and later `t.wait()?`, or `g.add(spawn f(x))`; a handle can't go in a "
               "list: to run one call per element and keep the results, write `rs := [f(x) par for x in xs]`; a "
               "fixed pool of workers: `zyl ask how \"worker pool\"`");
        spawns(*u->operand);
        return;
    }
    if (auto* m = std::get_if<E::Method>(&e.v)) {
        if (m->name == "add" && m->args.size() == 1) {
            spawns(*m->recv);
            operand(m->args[0].value);
            return;
        }
        if (m->name == "push" && m->args.size() == 1 && is_spawn(m->args[0].value)) {
            const auto& u = std::get<E::Unary>(m->args[0].value.v);
            report(diags, u.pos,
                   "a task handle can't be pushed onto a list; a `TaskGroup[T]` holds tasks and gives back their "
                   "results",
                   "use a group: `mut g := TaskGroup[T]()`, `g.add(spawn f(x))` in the loop, then `rs := "
                   "g.wait_all()?` is the `List[T]` of the results in order (T is what `f` returns); or `rs := "
                   "[f(x) par for x in xs]`");
            spawns(*m->recv);
            spawns(*u.operand);
            return;
        }
        if (m->name == "wait" && m->args.empty()) {
            operand(*m->recv);
            return;
        }
    }
    for (const Node& part : expr_walk(e)) {
        if (part.kind == Node::Kind::NExpr) spawns(*part.expr);
        else block(*part.block);
    }
}

void Walk::operand(const E& e) {
    if (auto* u = std::get_if<E::Unary>(&e.v); u && u->op == ast::UnOp::Spawn) spawns(*u->operand);
    else spawns(e);
}

void Walk::consumed(const std::string& n, ast::Pos at, const std::vector<S>& body, size_t from) {
    HandleUses u;
    Uses walk{n, u};
    for (size_t k = from; k < body.size(); ++k) walk.stmt(body[k], false);
    for (const auto& p : u.escapes)
        report(diags, p, "task `" + n + "` can only be waited or added to a group; a task handle can't be copied or passed",
               "wait it with `t.wait()?`, or add it to a group with `g.add(t)`; a handle can't go in a list or be "
               "passed: collect results with a group, `mut g := TaskGroup[T]()`, `g.add(t)`, `rs := "
               "g.wait_all()?`, or write `rs := [f(x) par for x in xs]`");
    if (u.consumed.empty()) {
        // `_` can't be read again, so the help names the task first.
        report(diags, at, "task `" + n + "` is never waited or added to a group",
               n == "_" ? std::string("bind the task to a name, `t := spawn f(x)`, then add `t.wait()?` before the end "
                                      "of the block, or `g.add(t)`")
                        : "add `" + n + ".wait()?` before the end of the block, or `g.add(" + n + ")`");
    } else if (u.consumed[0].cond) {
        report(diags, u.consumed[0].pos, "task `" + n + "` is waited on only some paths",
               "wait it, or add it to a group, outside the `if`, `match`, loop or `else`");
    } else {
        for (size_t k = 1; k < u.consumed.size(); ++k)
            report(diags, u.consumed[k].pos, "task `" + n + "` was already waited or added to a group",
                   "a task handle is consumed once; remove this use");
    }
}

void Uses::stmt(const S& s, bool cond) {
    WalkDepth d(depth);
    if (depth > WALK_DEPTH_LIMIT) return;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, S::Let>) {
                expr(x.value, cond);
                if (x.otherwise) els(*x.otherwise);
            } else if constexpr (std::is_same_v<T, S::Assign>) {
                expr(*x.target, cond);
                expr(x.value, cond);
            } else if constexpr (std::is_same_v<T, S::While>) {
                expr(x.cond, true);
                stmts(x.body, true);
            } else if constexpr (std::is_same_v<T, S::For>) {
                expr(*x.iter, cond);
                stmts(x.body, true);
            } else if constexpr (std::is_same_v<T, S::Return>) {
                if (x.value) expr(*x.value, cond);
            } else if constexpr (std::is_same_v<T, S::Eval>) {
                expr(x.value, cond);
            } else if constexpr (std::is_same_v<T, S::Handle>) {
                expr(x.value, cond);
                els(*x.otherwise);
            } else if constexpr (std::is_same_v<T, S::Defer>) {
                stmt(*x.stmt, true);
            } else if constexpr (std::is_same_v<T, S::With>) {
                expr(*x.mutex, cond);
                stmts(x.body, cond);
            } else if constexpr (std::is_same_v<T, S::Unsafe>) {
                stmts(x.body, cond);
            } else if constexpr (std::is_same_v<T, S::LetTuple>) {
                expr(x.value, cond);
            } else if constexpr (std::is_same_v<T, S::Select>) {
                for (const auto& h : ast::select_heads(x.arms)) expr(h, cond);
                for (const auto& a : x.arms) stmts(a.body, true);
            }
        },
        s.v);
}

void Uses::els(const ast::Else& e) {
    if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) expr(f->value, true);
    else if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) stmt(*l->stmt, true);
    else stmts(std::get<ast::Else::Handler>(e.v).body, true);
}

void Uses::expr(const E& e, bool cond) {
    WalkDepth d(depth);
    if (depth > WALK_DEPTH_LIMIT) return;
    if (auto* x = std::get_if<E::Name>(&e.v)) {
        if (x->name == n) u.escapes.push_back(x->pos);
        return;
    }
    if (auto* m = std::get_if<E::Method>(&e.v)) {
        if (m->name == "wait" && m->args.empty() && is_name(*m->recv, n)) {
            u.consumed.push_back(Consumed{m->name_pos, cond});
            return;
        }
        if (m->name == "cancel" && m->args.empty() && is_name(*m->recv, n)) return;
        if (m->name == "add" && m->args.size() == 1 && is_name(m->args[0].value, n)) {
            expr(*m->recv, cond);
            u.consumed.push_back(Consumed{expr_pos(m->args[0].value), cond});
            return;
        }
    }
    if (auto* b = std::get_if<E::Binary>(&e.v); b && (b->op == ast::BinOp::And || b->op == ast::BinOp::Or)) {
        expr(*b->lhs, cond);
        expr(*b->rhs, true);
        return;
    }
    if (auto* i = std::get_if<E::If>(&e.v)) {
        for (size_t k = 0; k < i->branches.size(); ++k) {
            expr(cond_value(i->branches[k].cond), cond || k > 0);
            stmts(i->branches[k].body, true);
        }
        if (i->els) stmts(*i->els, true);
        return;
    }
    if (auto* m = std::get_if<E::Match>(&e.v)) {
        expr(*m->scrutinee, cond);
        for (const auto& a : m->arms) {
            if (a.guard) expr(*a.guard, true);
            stmts(a.body, true);
        }
        return;
    }
    if (auto* o = std::get_if<E::OrElse>(&e.v)) {
        expr(*o->value, cond);
        els(*o->otherwise);
        return;
    }
    for (const Node& part : expr_walk(e)) {
        if (part.kind == Node::Kind::NExpr) expr(*part.expr, cond);
        else stmts(*part.block, true);
    }
}

}  // namespace

void handle_block(const std::vector<ast::Stmt>& body, std::vector<Diag>& diags) {
    Walk w{diags};
    w.block(body);
}

std::vector<Diag> check_handles(const ast::Program& p) {
    std::vector<Diag> diags;
    for (const auto& f : p.fns)
        if (!ast::in_prelude(f.pos) && f.body) handle_block(*f.body, diags);
    return diags;
}

}  // namespace zyl::check

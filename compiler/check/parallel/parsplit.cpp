// Loop split plans: a sequential `for` loop whose body starts with costly,
// independent bindings may compute them for every iteration on the worker
// pool and run the rest of the body in order afterwards.
#include <algorithm>

#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/parallel/parallel.hpp"

namespace zyl::check {

namespace {

using Writes = OrderedSet;

// Follows members and indexes down to the variable they start from: `a.b[i].c` gives `a`. A chain
// that starts from something else, such as a call result, has no root and gives nothing.
std::optional<std::string> split_root(const ast::Expr& e) {
    const ast::Expr* at = &e;
    for (int64_t guard = 0; guard <= ast::WALK_DEPTH_LIMIT; ++guard) {
        if (auto* n = std::get_if<ast::Expr::Name>(&at->v)) return n->name;
        if (auto* m = std::get_if<ast::Expr::Member>(&at->v))
            at = &*m->recv;
        else if (auto* x = std::get_if<ast::Expr::Index>(&at->v))
            at = &*x->recv;
        else
            return std::nullopt;
    }
    return std::nullopt;
}

// A `Writes` set mixes the names of variables that may change with markers that start with `#`:
// `#call`, `#loop`, `#other`, and `#fn:` followed by the name of a called function. The three
// functions call each other, since expressions can hold blocks and blocks hold expressions.
void expr_writes(const ast::Expr& e, Writes& w, int64_t nest);
void stmts_writes(const Block& b, Writes& w, int64_t nest);
void stmt_writes(const ast::Stmt& s, Writes& w, int64_t nest);

void add_root(const ast::Expr& e, Writes& w) {
    if (auto r = split_root(e)) w.add(*r);
}

void else_writes(const ast::Else& e, Writes& w, int64_t nest) {
    if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) expr_writes(f->value, w, nest);
    if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) stmt_writes(*l->stmt, w, nest);
    if (auto* h = std::get_if<ast::Else::Handler>(&e.v)) stmts_writes(h->body, w, nest);
}

// Too deep to follow: count it as everything that keeps a split away.
bool too_deep(Writes& w, int64_t nest) {
    if (nest <= ast::WALK_DEPTH_LIMIT) return false;
    w.add("#other");
    w.add("#call");
    return true;
}

void expr_writes(const ast::Expr& e, Writes& w, int64_t nest) {
    if (too_deep(w, nest)) return;
    using E = ast::Expr;
    // Any method may change its receiver, and a `mut` argument changes its root.
    auto mut_roots = [&](const std::vector<ast::Arg>& args) {
        for (const auto& a : args)
            if (a.mutable_) add_root(a.value, w);
    };
    if (auto* c = std::get_if<E::Call>(&e.v)) {
        w.add("#call");
        // The callee's name is kept so that `heavy_calls` can look it up later: `work(i)` adds
        // `#call` and `#fn:work`. A method call adds no `#fn:` entry.
        if (auto* n = std::get_if<E::Name>(&c->callee->v)) w.add("#fn:" + n->name);
        if (auto* t = std::get_if<E::TypeArgs>(&c->callee->v)) w.add("#fn:" + t->name);
        mut_roots(c->args);
    } else if (auto* m = std::get_if<E::Method>(&e.v)) {
        w.add("#call");
        add_root(*m->recv, w);
        mut_roots(m->args);
    } else if (std::holds_alternative<E::Comp>(e.v)) {
        // A comprehension repeats work like a loop, so it meets the cost test in `split_ok`
        // without a heavy call.
        w.add("#loop");
    }
    ast::for_each_part(
        e, [&](const ast::Expr& x) { expr_writes(x, w, nest + 1); },
        [&](const Block& b) { stmts_writes(b, w, nest + 1); }, [&](const ast::Else& x) { else_writes(x, w, nest + 1); });
}

void stmt_writes(const ast::Stmt& s, Writes& w, int64_t nest) {
    if (too_deep(w, nest)) return;
    auto sub = [&](const ast::Expr& x) { expr_writes(x, w, nest + 1); };
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            using S = ast::Stmt;
            if constexpr (std::is_same_v<T, S::Let>) {
                sub(x.value);
                if (x.otherwise) else_writes(*x.otherwise, w, nest + 1);
            } else if constexpr (std::is_same_v<T, S::Assign>) {
                // The target is walked as well as recorded, because its indexes can hold calls:
                // `a[f(i)] = 1` records `a`, `#call` and `#fn:f`.
                add_root(*x.target, w);
                sub(*x.target);
                sub(x.value);
            } else if constexpr (std::is_same_v<T, S::While>) {
                w.add("#loop");
                sub(x.cond);
            } else if constexpr (std::is_same_v<T, S::For>) {
                w.add("#loop");
                // A mutable loop variable can change the items, so what is iterated counts as
                // written.
                if (x.mutable_) add_root(*x.iter, w);
                sub(*x.iter);
            } else if constexpr (std::is_same_v<T, S::Return>) {
                if (x.value) sub(*x.value);
            } else if constexpr (std::is_same_v<T, S::Eval>) {
                sub(x.value);
            } else if constexpr (std::is_same_v<T, S::Handle>) {
                sub(x.value);
                else_writes(*x.otherwise, w, nest + 1);
            } else if constexpr (std::is_same_v<T, S::Defer>) {
                stmt_writes(*x.stmt, w, nest + 1);
            } else if constexpr (std::is_same_v<T, S::With>) {
                sub(*x.mutex);
            } else if constexpr (std::is_same_v<T, S::LetTuple>) {
                sub(x.value);
            } else {
                w.add("#other");
            }
        },
        s.v);
    // Loop bodies, `with` and `unsafe` bodies and the `else` of an `if`
    // are reached this way.
    for (const Block* b : each_block(s)) stmts_writes(*b, w, nest + 1);
}

void stmts_writes(const Block& b, Writes& w, int64_t nest) {
    for (const auto& s : b) stmt_writes(s, w, nest);
}

// Collects loops in source order and stops at each one found, so a `for` inside another loop is
// not listed. The pointers lead into the syntax tree and are valid just as long as it is. Past the
// depth limit loops are left out, which means they get no plan.
void outer_fors(const Block& body, std::vector<const ast::Stmt::For*>& out, int64_t nest) {
    if (nest > ast::WALK_DEPTH_LIMIT) return;
    for (const auto& s : body) {
        if (auto* f = std::get_if<ast::Stmt::For>(&s.v)) {
            out.push_back(f);
            continue;
        }
        if (s.kind() == ast::Stmt::Kind::While) continue;
        for (const Block* b : each_block(s)) outer_fors(*b, out, nest + 1);
    }
}

// A binding may stand in the head if its `else` merely supplies a fallback value. An `else` that
// leaves or runs a handler has control flow that must stay in order.
bool head_stmt(const ast::Stmt& s) {
    if (auto* l = std::get_if<ast::Stmt::Let>(&s.v))
        return !l->otherwise || l->otherwise->kind() == ast::Else::Kind::Fallback;
    return s.kind() == ast::Stmt::Kind::LetTuple;
}

bool heavy_calls(const ParContext& cx, const Writes& w) {
    for (const auto& k : w.keys()) {
        if (k.rfind("#fn:", 0) != 0) continue;
        // Cuts off the four characters of the prefix, so `#fn:work` is looked up as `work`. A name
        // that isn't in the table of free functions doesn't count as heavy.
        auto f = cx.fx.free.find(k.substr(4));
        if (f != cx.fx.free.end() && heavy_fn(cx, f->second)) return true;
    }
    return false;
}

// Looks for a reference in the type itself, in its type arguments and inside optionals. Nesting
// past the limit is reported as a reference, which makes `split_ok` stricter.
bool ref_type_shape(const ast::TypeRef& t, int64_t nest) {
    if (nest > ast::WALK_DEPTH_LIMIT) return true;
    if (t.shape.kind() == ast::TypeShape::Kind::RefTo) return true;
    if (auto* n = std::get_if<ast::TypeShape::Named>(&t.shape.v))
        return std::any_of(n->args.begin(), n->args.end(),
                           [&](const ast::TypeRef& a) { return ref_type_shape(a, nest + 1); });
    if (auto* o = std::get_if<ast::TypeShape::Optional>(&t.shape.v)) return ref_type_shape(*o->inner, nest + 1);
    return false;
}

std::vector<std::string> bound_by(const ast::Stmt& s) {
    if (auto* l = std::get_if<ast::Stmt::Let>(&s.v)) return {l->name};
    std::vector<std::string> out;
    if (auto* t = std::get_if<ast::Stmt::LetTuple>(&s.v))
        for (const auto& b : t->names) out.push_back(b.name);
    return out;
}

}  // namespace

bool is_ref_type(const ast::TypeRef& t) { return ref_type_shape(t, 0); }

// One reference in a struct field, a parameter or a `let` that creates one is enough. The answer
// holds for the whole program, so `split_plans` works it out once.
bool program_has_refs(const ast::Program& p) {
    for (const auto& s : p.structs)
        for (const auto& f : s.fields)
            if (is_ref_type(f.ty)) return true;
    for (const auto& f : p.fns)
        for (const auto& prm : f.params)
            if (is_ref_type(prm.ty)) return true;
    for (const auto& f : p.fns) {
        if (!f.body) continue;
        for (const auto& [n, v] : each_let(*f.body))
            if (std::holds_alternative<ast::Expr::NewRef>(v->v)) return true;
    }
    return false;
}

// Judges a split after the first `n` statements: they form the head, computed for every iteration
// up front, and the rest is the tail, run in order. `n` must lie between 0 and the body size;
// `split_point` passes 1 or more and leaves at least one statement for the tail.
bool split_ok(const ParContext& cx, const ast::FnDecl& f, bool refs, const std::string& var, const ast::Expr& iter,
              const Block& body, ast::Pos pos, int64_t n) {
    Block head(body.begin(), body.begin() + n), tail(body.begin() + n, body.end());
    Writes hw;
    stmts_writes(head, hw, 0);
    // Without a loop or a call to a heavy function in the head, there is too little work to share
    // out.
    if (!hw.has("#loop") && !heavy_calls(cx, hw)) return false;
    // The whole loop was found sequential, so the head has to pass the same judgement by itself.
    if (judge_for(cx, f, false, var, false, iter, head, pos).sequential) return false;
    std::vector<std::string> bound;
    for (const auto& s : head)
        for (auto& b : bound_by(s)) bound.push_back(b);
    OrderedSet tail_names;
    for (const auto& s : tail) ast::stmt_names(s, tail_names);
    // Between one and four of the head's bindings must be used by the tail. If the head binds `a`,
    // `b` and `c` and the tail mentions `a` and `c`, `used` is 2 and the split may go on.
    int64_t used = 0;
    for (const auto& b : bound)
        if (tail_names.has(b)) ++used;
    if (used < 1 || used > 4) return false;
    Writes tw;
    stmts_writes(tail, tw, 0);
    OrderedSet head_names;
    for (const auto& s : head) ast::stmt_names(s, head_names);
    // Heads run before any tail, so a head can't see what the tail of an earlier iteration wrote.
    // If the head calls `work(total)` and the tail assigns `total`, the split would change the
    // result. The loop variable and the head's own bindings are exempt, as each iteration has its
    // own.
    for (const auto& name : head_names.keys()) {
        if (name == var || std::count(bound.begin(), bound.end(), name)) continue;
        if (tw.has(name)) return false;
    }
    // The tail must not change what is being iterated either: `xs.push(a)` records `xs` through
    // its receiver. A range has no root and passes.
    if (auto r = split_root(iter); r && tw.has(*r)) return false;
    // Through a reference, a call can change a value that the head reads without its name showing
    // up in `tw`.
    if (refs && tw.has("#call")) return false;
    // If the tail could stop the loop early, heads would have run for iterations that the
    // sequential loop doesn't reach. The match is on the start of the problem's text, so a change
    // to that message must be made here too. Other problems don't matter, because the tail stays
    // sequential.
    Scan scan = start_scan(cx, var, std::holds_alternative<ast::Expr::Range>(iter.v));
    scan.block(tail);
    for (const auto& p : scan.problems)
        if (p.text.rfind("leaves the loop early", 0) == 0) return false;
    return true;
}

// Tries the longest head first and returns its length, or 0 if no split works. For two bindings
// and an assignment it tries 2, then 1. If the body is nothing but two bindings, one is kept for
// the tail and it tries 1. An empty body starts at -1 and gives 0.
int64_t split_point(const ParContext& cx, const ast::FnDecl& f, bool refs, const std::string& var,
                    const ast::Expr& iter, const Block& body, ast::Pos pos) {
    int64_t most = 0;
    while (size_t(most) < body.size() && head_stmt(body[size_t(most)])) ++most;
    int64_t n = size_t(most) == body.size() ? most - 1 : most;
    for (; n >= 1; --n)
        if (split_ok(cx, f, refs, var, iter, body, pos, n)) return n;
    return 0;
}

std::vector<SplitPlan> split_plans(const Checker& c) {
    const ParContext& cx = par_context(c);
    bool refs = program_has_refs(c.prog);
    std::vector<SplitPlan> out;
    for (const auto& f : c.prog.fns) {
        if (!own_body(f) || ast::has_yield(*f.body) || (f.receiver && f.receiver->mutable_)) continue;
        std::vector<const ast::Stmt::For*> fors;
        outer_fors(*f.body, fors, 0);
        for (const auto* l : fors) {
            if (l->is_par || l->mutable_ || !over_range_or_list(*l->iter)) continue;
            // A loop that can run in parallel as a whole needs no split, so just those judged
            // sequential go on.
            if (!judge_for(cx, f, false, l->var, false, *l->iter, l->body, l->pos).sequential) continue;
            if (int64_t n = split_point(cx, f, refs, l->var, *l->iter, l->body, l->pos); n > 0)
                out.push_back(SplitPlan{l->pos, n});
        }
    }
    return out;
}

}  // namespace zyl::check

// Whether two expressions denote the same storage, with two biases: a call
// must not pass one place twice as `mut` (reported only when certain), and a
// `for mut` body must not touch the list it changes (reported when possible).
#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "check/own/overlap.hpp"

namespace zyl::check {

using E = ast::Expr;
using S = ast::Stmt;

std::optional<Place> place_path(const ast::Expr& e) {
    Place p;
    std::vector<const ast::Expr*> chain;
    const ast::Expr* at = &e;
    for (int64_t guard = 0; guard <= WALK_DEPTH_LIMIT; ++guard) {
        if (auto* n = std::get_if<E::Name>(&at->v)) {
            p.root = n->name;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                if (auto* m = std::get_if<E::Member>(&(*it)->v))
                    p.steps.push_back(Step{true, m->name, nullptr});
                else
                    p.steps.push_back(Step{false, "", &*std::get<E::Index>((*it)->v).index});
            }
            return p;
        }
        if (auto* m = std::get_if<E::Member>(&at->v)) {
            chain.push_back(at);
            at = &*m->recv;
        } else if (auto* x = std::get_if<E::Index>(&at->v)) {
            if (std::holds_alternative<E::Range>(x->index->v)) return std::nullopt;
            chain.push_back(at);
            at = &*x->recv;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool same_index(const ast::Expr& i, const ast::Expr& j, bool certain) {
    auto* a = std::get_if<E::Int>(&i.v);
    auto* b = std::get_if<E::Int>(&j.v);
    if (a && b) return a->value == b->value;
    auto* m = std::get_if<E::Name>(&i.v);
    auto* n = std::get_if<E::Name>(&j.v);
    if (m && n) return !certain || m->name == n->name;
    return !certain;
}

bool same_step(const Step& a, const Step& b, bool certain) {
    if (a.field && b.field) return a.name == b.name;
    if (!a.field && !b.field) return same_index(*a.index, *b.index, certain);
    return !certain;
}

static bool overlap(const Checker& c, const ast::Expr& a, const ast::Expr& b, bool certain) {
    auto p = place_path(a), q = place_path(b);
    if (!p || !q || p->root != q->root || !c.local(p->root)) return false;
    for (size_t k = 0; k < std::min(p->steps.size(), q->steps.size()); ++k)
        if (!same_step(p->steps[k], q->steps[k], certain)) return false;
    return true;
}

bool certainly_overlap(const Checker& c, const ast::Expr& a, const ast::Expr& b) { return overlap(c, a, b, true); }

bool may_overlap(const Checker& c, const ast::Expr& a, const ast::Expr& b) { return overlap(c, a, b, false); }

static std::optional<ast::Pos> either(std::optional<ast::Pos> a, std::optional<ast::Pos> b) { return a ? a : b; }

std::optional<ast::Pos> overlapping_use(Checker& c, const ast::Expr& target, const std::vector<ast::Stmt>& body) {
    for (const auto& s : body)
        if (auto p = overlap_in_stmt(c, target, s)) return p;
    return std::nullopt;
}

std::optional<ast::Pos> overlap_in_list(Checker& c, const ast::Expr& target, const std::vector<ast::Expr>& es) {
    for (const auto& e : es)
        if (auto p = overlap_in_expr(c, target, e)) return p;
    return std::nullopt;
}

std::optional<ast::Pos> overlap_in_args(Checker& c, const ast::Expr& target, const std::vector<ast::Arg>& args) {
    for (const auto& a : args)
        if (auto p = overlap_in_expr(c, target, a.value)) return p;
    return std::nullopt;
}

std::optional<ast::Pos> overlap_in_opt(Checker& c, const ast::Expr& target, const ast::Expr* e) {
    return e ? overlap_in_expr(c, target, *e) : std::nullopt;
}

std::optional<ast::Pos> overlap_in_else(Checker& c, const ast::Expr& target, const ast::Else& e) {
    if (auto* f = std::get_if<ast::Else::Fallback>(&e.v)) return overlap_in_expr(c, target, f->value);
    if (auto* l = std::get_if<ast::Else::Leave>(&e.v)) return overlap_in_stmt(c, target, *l->stmt);
    return overlapping_use(c, target, std::get<ast::Else::Handler>(e.v).body);
}

std::optional<ast::Pos> overlap_in_expr(Checker& ck, const ast::Expr& target, const ast::Expr& e) {
    WalkDepth g(ck.depth);
    if (ck.depth > WALK_DEPTH_LIMIT) return std::nullopt;
    if (auto p = place_path(e)) {
        if (may_overlap(ck, target, e)) return expr_pos(e);
        for (const auto& s : p->steps)
            if (!s.field)
                if (auto hit = overlap_in_expr(ck, target, *s.index)) return hit;
        return std::nullopt;
    }
    auto opt = [&](const auto& o) { return overlap_in_opt(ck, target, o ? &**o : nullptr); };
    switch (e.kind()) {
        case E::Kind::Interp: {
            for (const auto& part : std::get<E::Interp>(e.v).parts) {
                const ast::Expr* v = nullptr;
                if (auto* h = std::get_if<ast::InterpPart::Hole>(&part.v)) v = &h->value;
                if (auto* f = std::get_if<ast::InterpPart::Fmt>(&part.v)) v = &f->value;
                if (auto hit = overlap_in_opt(ck, target, v)) return hit;
            }
            return std::nullopt;
        }
        case E::Kind::ListLit: return overlap_in_list(ck, target, std::get<E::ListLit>(e.v).items);
        case E::Kind::SetLit: return overlap_in_list(ck, target, std::get<E::SetLit>(e.v).items);
        case E::Kind::TupleLit: return overlap_in_list(ck, target, std::get<E::TupleLit>(e.v).items);
        case E::Kind::Call: {
            const auto& c = std::get<E::Call>(e.v);
            auto a = overlap_in_expr(ck, target, *c.callee);
            return either(a, overlap_in_args(ck, target, c.args));
        }
        case E::Kind::Method: {
            const auto& m = std::get<E::Method>(e.v);
            auto a = overlap_in_expr(ck, target, *m.recv);
            return either(a, overlap_in_args(ck, target, m.args));
        }
        case E::Kind::Member: return overlap_in_expr(ck, target, *std::get<E::Member>(e.v).recv);
        case E::Kind::Index: {
            const auto& x = std::get<E::Index>(e.v);
            auto a = overlap_in_expr(ck, target, *x.recv);
            return either(a, overlap_in_expr(ck, target, *x.index));
        }
        case E::Kind::Unary: return overlap_in_expr(ck, target, *std::get<E::Unary>(e.v).operand);
        case E::Kind::Binary: {
            const auto& b = std::get<E::Binary>(e.v);
            auto a = overlap_in_expr(ck, target, *b.lhs);
            return either(a, overlap_in_expr(ck, target, *b.rhs));
        }
        case E::Kind::Range: {
            const auto& r = std::get<E::Range>(e.v);
            auto a = opt(r.lo);
            return either(a, opt(r.hi));
        }
        case E::Kind::MapLit:
            for (const auto& en : std::get<E::MapLit>(e.v).entries) {
                if (auto hit = overlap_in_expr(ck, target, en.key)) return hit;
                if (auto hit = overlap_in_expr(ck, target, en.value)) return hit;
            }
            return std::nullopt;
        case E::Kind::If: {
            const auto& f = std::get<E::If>(e.v);
            for (const auto& br : f.branches) {
                const ast::Expr& c = std::holds_alternative<ast::Cond::Test>(br.cond.v)
                                         ? std::get<ast::Cond::Test>(br.cond.v).value
                                         : std::get<ast::Cond::Bind>(br.cond.v).value;
                if (auto hit = overlap_in_expr(ck, target, c)) return hit;
                if (auto hit = overlapping_use(ck, target, br.body)) return hit;
            }
            return f.els ? overlapping_use(ck, target, *f.els) : std::nullopt;
        }
        case E::Kind::Match: {
            const auto& m = std::get<E::Match>(e.v);
            if (auto hit = overlap_in_expr(ck, target, *m.scrutinee)) return hit;
            for (const auto& arm : m.arms)
                if (auto hit = overlapping_use(ck, target, arm.body)) return hit;
            return std::nullopt;
        }
        case E::Kind::Try: {
            const auto& t = std::get<E::Try>(e.v);
            auto a = overlap_in_expr(ck, target, *t.expr);
            return either(a, opt(t.context));
        }
        case E::Kind::Comp: {
            const auto& c = std::get<E::Comp>(e.v);
            for (const auto& cl : c.clauses) {
                if (auto hit = overlap_in_expr(ck, target, cl.iter)) return hit;
                if (auto hit = overlap_in_opt(ck, target, cl.cond ? &*cl.cond : nullptr)) return hit;
            }
            auto a = overlap_in_expr(ck, target, *c.elem);
            return either(a, opt(c.value));
        }
        case E::Kind::OrElse: {
            const auto& o = std::get<E::OrElse>(e.v);
            if (auto hit = overlap_in_expr(ck, target, *o.value)) return hit;
            if (auto* fb = std::get_if<ast::Else::Fallback>(&o.otherwise->v)) return overlap_in_expr(ck, target, fb->value);
            return std::nullopt;
        }
        case E::Kind::NewRef: return overlap_in_expr(ck, target, *std::get<E::NewRef>(e.v).value);
        case E::Kind::Closure: return overlap_in_expr(ck, target, *std::get<E::Closure>(e.v).body);
        default: return std::nullopt;
    }
}

std::optional<ast::Pos> overlap_in_stmt(Checker& ck, const ast::Expr& target, const ast::Stmt& s) {
    WalkDepth g(ck.depth);
    if (ck.depth > WALK_DEPTH_LIMIT) return std::nullopt;
    switch (s.kind()) {
        case S::Kind::Let: {
            const auto& l = std::get<S::Let>(s.v);
            if (auto hit = overlap_in_expr(ck, target, l.value)) return hit;
            return l.otherwise ? overlap_in_else(ck, target, *l.otherwise) : std::nullopt;
        }
        case S::Kind::Assign: {
            const auto& a = std::get<S::Assign>(s.v);
            auto t = overlap_in_expr(ck, target, *a.target);
            return either(t, overlap_in_expr(ck, target, a.value));
        }
        case S::Kind::While: {
            const auto& w = std::get<S::While>(s.v);
            auto c = overlap_in_expr(ck, target, w.cond);
            return either(c, overlapping_use(ck, target, w.body));
        }
        case S::Kind::For: {
            const auto& f = std::get<S::For>(s.v);
            auto i = overlap_in_expr(ck, target, *f.iter);
            return either(i, overlapping_use(ck, target, f.body));
        }
        case S::Kind::Return: {
            const auto& r = std::get<S::Return>(s.v);
            return r.value ? overlap_in_expr(ck, target, *r.value) : std::nullopt;
        }
        case S::Kind::Eval: return overlap_in_expr(ck, target, std::get<S::Eval>(s.v).value);
        case S::Kind::Handle: {
            const auto& h = std::get<S::Handle>(s.v);
            auto v = overlap_in_expr(ck, target, h.value);
            return either(v, overlap_in_else(ck, target, *h.otherwise));
        }
        case S::Kind::Defer: return overlap_in_stmt(ck, target, *std::get<S::Defer>(s.v).stmt);
        case S::Kind::With: {
            const auto& w = std::get<S::With>(s.v);
            auto m = overlap_in_expr(ck, target, *w.mutex);
            return either(m, overlapping_use(ck, target, w.body));
        }
        case S::Kind::Unsafe: return overlapping_use(ck, target, std::get<S::Unsafe>(s.v).body);
        case S::Kind::LetTuple: return overlap_in_expr(ck, target, std::get<S::LetTuple>(s.v).value);
        case S::Kind::Select: {
            const auto& arms = std::get<S::Select>(s.v).arms;
            if (auto hit = overlap_in_list(ck, target, ast::select_heads(arms))) return hit;
            for (const auto& body : ast::select_bodies(arms))
                if (auto hit = overlapping_use(ck, target, body)) return hit;
            return std::nullopt;
        }
        case S::Kind::Break:
        case S::Kind::Continue:
        case S::Kind::LocalFn: return std::nullopt;
    }
    return std::nullopt;
}

void overlapping_mut_args(Checker& c, const Sig& s, const std::vector<ast::Arg>& args, const std::vector<size_t>& slots,
                                   const ast::Expr* recv) {
    std::vector<const ast::Expr*> items;
    if (recv && s.receiver && *s.receiver) items.push_back(recv);
    for (size_t i : slots) {
        size_t p = i;
        if (args[i].label)
            for (size_t k = 0; k < s.names.size(); ++k)
                if (s.names[k] == args[i].label->name) p = k;
        if (args[i].mutable_ && p < s.mutables.size() && s.mutables[p]) items.push_back(&args[i].value);
    }
    for (size_t j = 1; j < items.size(); ++j) {
        for (size_t i = 0; i < j; ++i) {
            if (!certainly_overlap(c, *items[i], *items[j])) continue;
            bool index = std::holds_alternative<ast::Expr::Index>(items[j]->v);
            c.err_help(Rule::own_excl_2, expr_pos(*items[j]),
                     "this `mut` argument overlaps another `mut` argument of the same call",
                     index ? "to exchange two list elements, use `xs.swap(i, j)`"
                           : "pass `mut` only once; the function already sees the change through it");
        }
    }
}

}  // namespace zyl::check

// Whether two expressions denote the same storage, with two biases: a call
// must not pass one place twice as `mut` (reported only when certain), and a
// `for mut` body must not touch the list it changes (reported when possible).
#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "check/own/overlap.hpp"

namespace zyl::check {

using E = ast::Expr;
using S = ast::Stmt;

// Turns an expression such as `a.b[i]` into a root name plus a list of steps, then compares two
// such paths step by step; the flag `certain` decides how an undecidable step counts. Two checks
// build on this: a search of a loop body for the first use that may overlap a target, in which the
// expression and statement walks call each other and share the checker's depth counter, and a
// pairwise test of the `mut` arguments of one call. Index steps point into the syntax tree, so a
// path must not outlive it.
std::optional<Place> place_path(const ast::Expr& e) {
    Place p;
    std::vector<const ast::Expr*> chain;
    const ast::Expr* at = &e;
    for (int64_t guard = 0; guard <= WALK_DEPTH_LIMIT; ++guard) {
        if (auto* n = std::get_if<E::Name>(&at->v)) {
            p.root = n->name;
            // The chain was gathered from the outside in, so it is read backwards: `a.b[i]` is
            // collected as `[i]`, `.b` and stored as `.b`, `[i]`, which lets two paths be compared
            // from the root.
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
            // A slice covers a run of elements, so it has no path to a single place.
            if (std::holds_alternative<E::Range>(x->index->v)) return std::nullopt;
            chain.push_back(at);
            at = &*x->recv;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Two integer literals settle the question under either bias: `xs[0]` and `xs[1]` are distinct.
// Two names match for certain only when spelled alike, yet `xs[i]` and `xs[j]` may still be one
// element. Other pairs, such as `i` and `0`, are undecided and get the answer the bias asks for.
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
    // An expression without a path, or a root that isn't a local, counts as no overlap under both
    // biases.
    if (!p || !q || p->root != q->root || !c.local(p->root)) return false;
    // The shared prefix is enough, because the shorter place contains the longer: `xs` against
    // `xs[0].n` has no steps to compare and so overlaps, while `p.a` and `p.b` part at the first
    // step.
    for (size_t k = 0; k < std::min(p->steps.size(), q->steps.size()); ++k)
        if (!same_step(p->steps[k], q->steps[k], certain)) return false;
    return true;
}

bool certainly_overlap(const Checker& c, const ast::Expr& a, const ast::Expr& b) { return overlap(c, a, b, true); }

bool may_overlap(const Checker& c, const ast::Expr& a, const ast::Expr& b) { return overlap(c, a, b, false); }

std::optional<ast::Pos> overlapping_use(Checker& c, const ast::Expr& target, const std::vector<ast::Stmt>& body) {
    for (const auto& s : body)
        if (auto p = overlap_in_stmt(c, target, s)) return p;
    return std::nullopt;
}

// The first use among a node's children, in the order they run.
template <class Node>
static std::optional<ast::Pos> overlap_in_children(Checker& c, const ast::Expr& target, const Node& n) {
    std::optional<ast::Pos> hit;
    ast::for_each_child(
        n, [&](const ast::Expr& x) { return bool(hit = overlap_in_expr(c, target, x)); },
        [&](const ast::Stmt& x) { return bool(hit = overlap_in_stmt(c, target, x)); });
    return hit;
}

std::optional<ast::Pos> overlap_in_expr(Checker& ck, const ast::Expr& target, const ast::Expr& e) {
    WalkDepth g(ck.depth);
    if (ck.depth > WALK_DEPTH_LIMIT) return std::nullopt;
    // A place clear of the target can still read it inside an index: with target `xs`, `ys[xs[0]]`
    // has root `ys`, but searching its index step finds `xs[0]`.
    if (auto p = place_path(e)) {
        if (may_overlap(ck, target, e)) return expr_pos(e);
        for (const auto& s : p->steps)
            if (!s.field)
                if (auto hit = overlap_in_expr(ck, target, *s.index)) return hit;
        return std::nullopt;
    }
    switch (e.kind()) {
        case E::Kind::Match: {
            // Guards are not searched.
            const auto& m = std::get<E::Match>(e.v);
            if (auto hit = overlap_in_expr(ck, target, *m.scrutinee)) return hit;
            for (const auto& arm : m.arms)
                if (auto hit = overlapping_use(ck, target, arm.body)) return hit;
            return std::nullopt;
        }
        case E::Kind::OrElse: {
            const auto& o = std::get<E::OrElse>(e.v);
            if (auto hit = overlap_in_expr(ck, target, *o.value)) return hit;
            if (auto* fb = std::get_if<ast::Else::Fallback>(&o.otherwise->v)) return overlap_in_expr(ck, target, fb->value);
            return std::nullopt;
        }
        default: return overlap_in_children(ck, target, e);
    }
}

std::optional<ast::Pos> overlap_in_stmt(Checker& ck, const ast::Expr& target, const ast::Stmt& s) {
    WalkDepth g(ck.depth);
    if (ck.depth > WALK_DEPTH_LIMIT) return std::nullopt;
    // A local function's body runs when it is called, not here.
    if (s.kind() == S::Kind::LocalFn) return std::nullopt;
    return overlap_in_children(ck, target, s);
}

void overlapping_mut_args(Checker& c, const Sig& s, const std::vector<ast::Arg>& args, const std::vector<size_t>& slots,
                                   const ast::Expr* recv) {
    std::vector<const ast::Expr*> items;
    if (recv && s.receiver && *s.receiver) items.push_back(recv);
    for (size_t i : slots) {
        // A labelled argument may stand out of order, so its parameter is looked up by name;
        // without a match the argument's own position is kept.
        size_t p = i;
        if (args[i].label)
            for (size_t k = 0; k < s.names.size(); ++k)
                if (s.names[k] == args[i].label->name) p = k;
        if (args[i].mutable_ && p < s.mutables.size() && s.mutables[p]) items.push_back(&args[i].value);
    }
    // Pairs are tried once each, with the error placed on the later item: `f(mut a, mut a)` is
    // reported at the second `a`. The receiver, when it counts, comes first in the list.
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

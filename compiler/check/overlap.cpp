// Whether two expressions certainly denote overlapping storage: the same
// local, followed by the same fields and the same literal or named indexes.
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

namespace {

// Breaks an expression such as `a.b[i]` into a root name and a list of steps, then compares two
// such lists to tell whether they must share storage. overlapping_mut_args collects the `mut`
// operands of one call and tests them in pairs with certainly_overlap. Doubt counts as no overlap,
// so an error is raised just for what the syntax proves. Steps point into the syntax tree, which
// has to outlive them.
struct Step {
    const std::string* field = nullptr;  // else an index
    const ast::Expr* index = nullptr;
};

struct Place {
    std::string root;
    std::vector<Step> steps;  // from the root outwards
};

// Walks inwards from the outermost access, so `a.b[i]` collects `[i]` and then `b`; the reverse
// iterators put the steps in root-first order. A slice, a call or another kind of expression
// yields nullopt, as does a chain longer than CHAIN_LIMIT.
std::optional<Place> place_path(const ast::Expr& e) {
    std::vector<Step> rev;
    const ast::Expr* x = &e;
    for (int64_t guard = 0; guard <= CHAIN_LIMIT; ++guard) {
        if (auto* n = std::get_if<ast::Expr::Name>(&x->v)) {
            Place p{n->name, {rev.rbegin(), rev.rend()}};
            return p;
        }
        if (auto* m = std::get_if<ast::Expr::Member>(&x->v)) {
            rev.push_back(Step{&m->name, nullptr});
            x = &*m->recv;
        } else if (auto* i = std::get_if<ast::Expr::Index>(&x->v)) {
            if (std::holds_alternative<ast::Expr::Range>(i->index->v)) return std::nullopt;
            rev.push_back(Step{nullptr, &*i->index});
            x = &*i->recv;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Equal literals or the same name match. `i` against `j`, or `i` against `0`, may coincide at run
// time but is not certain, so it gives false.
bool same_index(const ast::Expr& i, const ast::Expr& j) {
    auto* a = std::get_if<ast::Expr::Int>(&i.v);
    auto* b = std::get_if<ast::Expr::Int>(&j.v);
    if (a && b) return a->value == b->value;
    auto* n = std::get_if<ast::Expr::Name>(&i.v);
    auto* m = std::get_if<ast::Expr::Name>(&j.v);
    return n && m && n->name == m->name;
}

bool same_step(const Step& a, const Step& b) {
    if (a.field && b.field) return *a.field == *b.field;
    if (a.index && b.index) return same_index(*a.index, *b.index);
    return false;
}

}  // namespace

bool Checker::certainly_overlap(const ast::Expr& a, const ast::Expr& b) const {
    auto p = place_path(a), q = place_path(b);
    if (!p || !q || p->root != q->root || !local(p->root)) return false;
    // Comparing the shared prefix is enough, because a whole contains its parts: `a` overlaps
    // `a.b`, while `a.b` and `a.c` part at the first step.
    for (size_t k = 0; k < std::min(p->steps.size(), q->steps.size()); ++k)
        if (!same_step(p->steps[k], q->steps[k])) return false;
    return true;
}

void Checker::overlapping_mut_args(const Sig& s, const std::vector<ast::Arg>& args, const std::vector<size_t>& slots,
                                   const ast::Expr* recv) {
    std::vector<const ast::Expr*> items;
    if (recv && s.receiver && *s.receiver) items.push_back(recv);
    for (size_t i : slots) {
        // An argument fills the parameter at its own position unless a label names another; a
        // label that matches no name keeps the position.
        size_t p = i;
        if (args[i].label)
            for (size_t k = 0; k < s.names.size(); ++k)
                if (s.names[k] == args[i].label->name) p = k;
        if (args[i].mutable_ && p < s.mutables.size() && s.mutables[p]) items.push_back(&args[i].value);
    }
    // The error lands on the later operand of a pair. Three identical operands form three pairs
    // and so give three errors.
    for (size_t j = 1; j < items.size(); ++j) {
        for (size_t i = 0; i < j; ++i) {
            if (!certainly_overlap(*items[i], *items[j])) continue;
            bool index = std::holds_alternative<ast::Expr::Index>(items[j]->v);
            err_help(Rule::own_excl_2, expr_pos(*items[j]),
                     "this `mut` argument overlaps another `mut` argument of the same call",
                     index ? "to exchange two list elements, use `xs.swap(i, j)`"
                           : "pass `mut` only once; the function already sees the change through it");
        }
    }
}

}  // namespace zyl::check

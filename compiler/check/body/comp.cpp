// List, set and map comprehensions: the clauses' scope, `par for`, and the
// element and value parts typed against what the context expects.
#include "check/calls/tuples.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/body/comp.hpp"
#include "check/late/lateext.hpp"
#include "check/late/lateknow.hpp"
#include "check/own/ownership.hpp"
#include "check/testing/fixtures.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Types one element or value expression. With a usable hint the result is the hint itself, even
// after a mismatch was reported, so the collection keeps the type its context expects. Without one
// it is the type found, or unknown once a failure or a missing value has been reported.
Ty comp_part(Checker& c, const ast::Expr& e, std::optional<Ty> hint) {
    // A hint that is still partly unknown can't be checked against, so the expression is typed as
    // if there were none.
    if (hint && has_unknown(*hint)) hint.reset();
    Ty found = c.expr(e, hint);
    bool empty_list = false, empty_brace = false;
    if (auto* l = std::get_if<ast::Expr::ListLit>(&e.v)) empty_list = l->items.empty();
    if (auto* m = std::get_if<ast::Expr::MapLit>(&e.v)) empty_brace = m->entries.empty();
    if (auto* s = std::get_if<ast::Expr::SetLit>(&e.v)) empty_brace = s->items.empty();
    // Rewords the help only if the last diagnostic is the one just raised for this empty literal:
    // both the rule and the position must match, or an unrelated earlier error would get this
    // text.
    if ((empty_list || empty_brace) && !c.diags.empty() && c.diags.back().rule == rules::code(Rule::type_coll_3) &&
        c.diags.back().pos == expr_pos(e))
        c.diags.back().help = empty_list
                                ? "write the element type: `[List[T]() for i in 0..n]`, with `T` the type of the items"
                                : "write the element type: `[Map[K, V]() for i in 0..n]` or `[Set[T]() for i in 0..n]`";
    if (c.unhandled_failure(found, expr_pos(e))) return unknown_ty();
    if (found.is(K::Unit)) {
        c.err(Rule::expr_comp_3, expr_pos(e), "a comprehension's element must be a value");
        return unknown_ty();
    }
    if (!hint) return found;
    if (!c.accepts(*hint, found))
        c.err(Rule::expr_comp_3, expr_pos(e), "the elements here are " + c.show(*hint) + ", but this is " + c.show(found));
    return *hint;
}

Ty comprehension(Checker& ck, const ast::Expr::Comp& c, const std::optional<Ty>& want) {
    std::optional<Ty> elem_hint, value_hint;
    if (want) {
        // An optional context expects the same elements as the collection in it: for `List[int]?`
        // the hint is still `int`.
        Ty w = want->is(K::Opt) ? want->inner() : *want;
        if (c.form == ast::CompKind::ListComp && w.is(K::ListOf)) elem_hint = w.inner();
        if (c.form == ast::CompKind::SetComp && w.is(K::SetOf)) elem_hint = w.inner();
        if (c.form == ast::CompKind::MapComp && w.is(K::MapOf)) {
            elem_hint = w.args[0];
            value_hint = w.args[1];
        }
    }
    for (const auto& cl : c.clauses) {
        if (!cl.is_par) continue;
        if (c.form != ast::CompKind::ListComp || c.clauses.size() > 1)
            ck.err_help(Rule::conc_par_12, cl.var_pos,
                     "`par for` computes the elements of a list comprehension with one `for`",
                     "use one `par for` clause in a `[...]` comprehension, or drop `par`");
        break;
    }
    // The variables of all clauses lie from this index on, and `end_scope` closes them together.
    size_t mark = ck.locals.size();
    ++ck.loop_depth;
    // Clauses are typed from left to right, each iterable before its own variable is pushed. In
    // `[y for x in xs for y in x]` the second iterable sees `x`, and a clause's condition sees its
    // variable.
    for (const auto& cl : c.clauses) {
        Ty it = iterable(ck, cl.iter, !cl.unpack.empty());
        if (cl.unpack.empty()) {
            // The index is the one the local is about to get, so this must come before the push.
            if (ck.recording) ck.local_decls[int64_t(ck.locals.size())] = cl.var_pos;
            ck.push_local(Local{cl.var, it, false, 4, cl.var_pos});
            // Both tables are keyed by name: an entry left by an earlier `for` with the same
            // variable would otherwise be taken for this one.
            ck.loop_lists.erase(cl.var);
            ck.loop_vars.erase(cl.var);
        }
        if (!cl.unpack.empty()) unpack_clause(ck, cl.unpack, it, cl.unpack[0].pos);
        if (cl.cond) condition(ck, *cl.cond);
    }
    Ty elem = comp_part(ck, *c.elem, elem_hint);
    Ty value = c.value ? comp_part(ck, **c.value, value_hint) : unknown_ty();
    // A unique element (or map value) given as a local is moved into the
    // result, once per element: the move checker reports the repetition.
    if (c.form == ast::CompKind::ListComp && is_unique(ck, elem)) take(ck, *c.elem, Rule::own_uniq_8);
    if (c.form == ast::CompKind::MapComp && c.value && is_unique(ck, value)) take(ck, **c.value, Rule::own_uniq_8);
    --ck.loop_depth;
    end_scope(ck, mark);
    // Set elements and map keys must be usable as keys. An unknown type is skipped, since
    // `comp_part` gives one after reporting its own error.
    if (c.form != ast::CompKind::ListComp && !has_unknown(elem) && !elem.is(K::Never))
        require_key(ck, elem, expr_pos(*c.elem));
    if (c.form == ast::CompKind::MapComp) {
        require_map_value(ck, elem, value, expr_pos(*c.elem));
        Ty out = Ty::of(K::MapOf);
        out.args = {elem, value};
        return out;
    }
    return Ty::wrap(c.form == ast::CompKind::SetComp ? K::SetOf : K::ListOf, elem);
}

}  // namespace zyl::check

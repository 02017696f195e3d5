// Members, patterns, `?`, `else`, function literals and the whole-program
// analyses, as far as the checker models them so far: each
// types its parts, answers what the declarations say, and marks a gap where
// the model ends.
#include <algorithm>

#include "ast/visit.hpp"
#include "check/core/collect.hpp"
#include "check/calls/calls.hpp"
#include "check/checker.hpp"
#include "check/late/lateknow.hpp"
#include "check/errors/elseop.hpp"
#include "check/errors/textfail.hpp"
#include "check/expr/expr.hpp"
#include "check/types/types.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// The expected type goes unused. The value is typed first because both later steps need its type:
// `else_part` judges the other branch against it.
Ty or_else(Checker& c, const ast::Expr::OrElse& o, const std::optional<Ty>&) {
    Ty vt = else_value(c, *o.value, &*o.otherwise);
    note_else_text(c, vt);
    return else_part(c, vt, *o.value, *o.otherwise);
}

// Builds a function type whose `args` are the parameter types followed by the result type. A
// wanted function type supplies missing parameter types and the result; without one, the result is
// inferred from the body and from the errors collected in `lit_errs`.
Ty closure(Checker& ck, const ast::Expr::Closure& c, const std::optional<Ty>& want) {
    std::optional<Ty> e = want;
    // A wanted type that is known but isn't a function silences the report of untyped parameters
    // below.
    bool opaque = e && !e->is(K::Unknown) && !e->is(K::FnTy);
    std::vector<Ty> given;
    Ty r = unknown_ty();
    if (e && e->is(K::FnTy)) {
        // The result sits last in `args`, so a wanted type with three entries takes two
        // parameters. On a count mismatch `given` stays empty and `r` unknown, and the body is
        // still checked, with its result inferred.
        size_t count = e->args.size() - 1;
        if (count != c.params.size()) {
            ck.err(Rule::type_fn_4, c.pos,
                "this function literal takes " + plural(int64_t(c.params.size()), "parameter") + ", but " + ck.show(*e) +
                    " takes " + std::to_string(count));
        } else {
            given.assign(e->args.begin(), e->args.end() - 1);
            r = e->args.back();
        }
    }
    Ty out = Ty::of(K::FnTy);
    for (size_t k = 0; k < c.params.size(); ++k) {
        const auto& p = c.params[k];
        Ty g = k < given.size() ? given[k] : unknown_ty();
        Ty t;
        if (p.ty) {
            t = ck.resolve_type(*p.ty);
            if (writes_task(ck, *p.ty))
                ck.err_help(Rule::native_subset_1, p.ty->pos, "not in the native subset yet: this parameter type",
                            "a task is waited in the function that spawned it: wait it there and pass the result");
            // The written type stands even when it differs from the wanted one, so the body is
            // checked against what the literal says.
            if (!has_unknown(g) && !same(g, t)) ck.type_mismatch(Rule::type_fn_4, p.ty->pos, g, t);
        } else if (!has_unknown(g)) {
            t = g;
        } else {
            t = unknown_ty();
            if (!opaque && ck.fn_lits.after_error == 0)
                ck.err_help(Rule::type_fn_4, p.pos, "the type of `" + p.name + "` isn't known here",
                         "write it after the name: `|" + p.name + " int| ...`");
        }
        out.args.push_back(t);
    }
    // The body is a function of its own: the enclosing result type, loop depth, arm bodies and
    // catching state must not reach into it, and all are put back afterwards.
    auto saved_ret = ck.cur_ret;
    auto saved_lits = ck.fn_lits;
    auto saved_depth = ck.loop_depth;
    auto saved_catching = ck.catching;
    auto saved_errs = ck.lit_errs;
    size_t mark = ck.locals.size();
    // Locals from index `mark` up belong to the literal; those below it are the enclosing
    // function's.
    ck.fn_lits.first = int64_t(mark);
    ck.fn_lits.in_local_fn = false;
    ck.loop_depth = 0;
    auto saved_arms = std::exchange(ck.arm_bodies, {});
    ck.catching = 0;
    bool infer = has_unknown(r);
    // An inferred result starts as a result type with an unknown value and no errors.
    ck.cur_ret = infer ? Ty::res(unknown_ty(), {}) : r;
    // Cleared first so that a nested literal doesn't add its errors to the outer literal's list;
    // it stays empty when the result is known.
    ck.lit_errs.reset();
    if (infer) ck.lit_errs.emplace();
    for (size_t k = 0; k < c.params.size(); ++k) {
        // The size before the push is the index the new local gets, so this must come before
        // `push_local`.
        if (ck.recording) ck.local_decls[int64_t(ck.locals.size())] = c.params[k].pos;
        ck.push_local(Local{c.params[k].name, out.args[k], false, 1, c.params[k].pos});
    }
    std::optional<Ty> hint;
    // For a result type the body is steered by the plain value inside it; `accepts` below still
    // judges against the whole of `r`.
    if (!infer) hint = r.is(K::Res) ? r.inner() : r;
    Ty body = ck.expr(*c.body, hint);
    end_scope(ck, mark);
    ck.cur_ret = saved_ret;
    ck.fn_lits = saved_lits;
    ck.loop_depth = saved_depth;
    ck.arm_bodies = std::move(saved_arms);
    ck.catching = saved_catching;
    // Copied out before the outer literal's list is restored over it.
    std::vector<Ty> passed = ck.lit_errs ? *ck.lit_errs : std::vector<Ty>{};
    ck.lit_errs = saved_errs;
    if (infer && !passed.empty() && !body.is(K::Never)) {
        // The body's own errors join the ones its `?` pass on.
        Ty base = body;
        // Unwrapping keeps result types from nesting: with `passed` {B} and a body giving int or
        // {A, B}, the outcome is int with {A, B}.
        if (body.is(K::Res)) {
            for (const auto& e : errs_of(ck, body))
                if (std::find(passed.begin(), passed.end(), e) == passed.end()) passed.push_back(e);
            base = body.inner();
        }
        // Ordering by name makes the error list independent of the order in which the body raised
        // them.
        std::stable_sort(passed.begin(), passed.end(),
                         [&](const Ty& a, const Ty& b) { return ck.ty_name(a) < ck.ty_name(b); });
        out.args.push_back(Ty::res(base, passed));
    } else if (infer) {
        // `|x| { x * 2 }`: braces of another language's block make a set here.
        if (auto at = one_set_at(*c.body); at && body.is(K::SetOf)) {
            Diag d = Diag::new_(rules::code(Rule::type_coll_23), *at,
                                "this function literal's value is a set of one value, " + ck.show(body))
                         .with_help("braces make a set; the value stands alone after the parameters, as in `|x| x * 2`; "
                                    "where the set is meant, a function whose result is a set type keeps it")
                         .with_fix("remove the braces", {fix::unbrace_one_fix(*at)});
            // Only a warning: the literal still gets the set type as its result.
            d.warning = true;
            ck.push(std::move(d));
        }
        out.args.push_back(body);
    } else {
        if (!ck.accepts(r, body)) ck.type_mismatch(Rule::type_fn_4, expr_pos(*c.body), r, body);
        // The wanted result is kept even after a mismatch, so one wrong body doesn't also change
        // the literal's type.
        out.args.push_back(r);
    }
    return out;
}

}  // namespace zyl::check

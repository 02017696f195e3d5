// Members, patterns, `?`, `else`, function literals and the whole-program
// analyses, as far as the checker models them so far: each
// types its parts, answers what the declarations say, and marks a gap where
// the model ends.
#include "ast/visit.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Names bound by a pattern, with types left to the pattern rules.
static void bind_pattern(Checker& c, const ast::Pattern& p, int64_t guard) {
    if (guard > WALK_DEPTH_LIMIT) {
        c.gap("a pattern nested too deeply");
        return;
    }
    using P = ast::Pattern;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, P::BindName>) {
                c.push_local(Local{x.name, unknown_ty(), false, 0, x.pos});
            } else if constexpr (std::is_same_v<T, P::Variant>) {
                if (x.bindings)
                    for (const auto& b : *x.bindings) c.push_local(Local{b.name, unknown_ty(), false, 0, b.pos});
            } else if constexpr (std::is_same_v<T, P::Alt>) {
                for (const auto& a : x.alts) bind_pattern(c, a, guard + 1);
            } else if constexpr (std::is_same_v<T, P::TuplePat> || std::is_same_v<T, P::Nested> ||
                                 std::is_same_v<T, P::StructPat>) {
                const auto& parts = [&]() -> const std::vector<ast::Pattern>& {
                    if constexpr (std::is_same_v<T, P::TuplePat>) return x.elems;
                    else return x.fields;
                }();
                for (const auto& f : parts) bind_pattern(c, f, guard + 1);
            } else if constexpr (ast::is_one_of<T, P::Wildcard, P::Literal, P::Range>) {
                // Binds nothing.
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        p.v);
}

Ty Checker::match_expr(const ast::Expr::Match& m, const std::optional<Ty>& want, bool need) {
    Ty s = expr(*m.scrutinee);
    unhandled_failure(s, expr_pos(*m.scrutinee));
    Agree a = new_agree(want, need, "arm", "`match`");
    for (const auto& arm : m.arms) {
        size_t mark = locals.size();
        bind_pattern(*this, arm.pat, 0);
        if (arm.guard) condition(*arm.guard);
        agree_block(a, arm.body, m.pos);
        end_scope(mark);
    }
    Ty t = agree_result(a);
    if (!a.nones.empty() && !t.is(K::Opt) && !t.is(K::Unknown)) return t.is(K::Never) ? unknown_ty() : Ty::wrap(K::Opt, t);
    return t;
}

Ty Checker::try_expr(const ast::Expr::Try& t) {
    Ty v = expr(*t.expr);
    if (t.context) expr(**t.context);
    if (catching > 0) ++caught;
    if (v.is(K::Res)) {
        if (catching == 0 && cur_ret.is(K::Res)) accepts(cur_ret, Ty::res(unknown_ty(), errs_of(v)));
        return v.inner();
    }
    if (v.is(K::Opt)) return v.inner();
    return v.is(K::Unknown) ? v : gap("`?` on a value that can't fail");
}

Ty Checker::or_else(const ast::Expr::OrElse& o, const std::optional<Ty>& want) {
    ++catching;
    Ty v = expr(*o.value, want);
    --catching;
    Ty inner = v.is(K::Opt) || v.is(K::Res) ? v.inner() : v;
    if (auto* fb = std::get_if<ast::Else::Fallback>(&o.otherwise->v)) {
        Ty d = expr(fb->value, inner);
        if (!accepts(inner, d)) type_mismatch(Rule::err_else_1, expr_pos(fb->value), inner, d);
    } else if (auto* lv = std::get_if<ast::Else::Leave>(&o.otherwise->v)) {
        stmt(*lv->stmt, false, false);
    } else {
        const auto& h = std::get<ast::Else::Handler>(o.otherwise->v);
        size_t mark = locals.size();
        if (h.err) push_local(Local{h.err->name, unknown_ty(), false, 0, h.err->pos});
        block(h.body, false);
        end_scope(mark);
    }
    return inner;
}

Ty Checker::closure(const ast::Expr::Closure& c, const std::optional<Ty>& want) {
    std::optional<Ty> e = want;
    bool opaque = e && !e->is(K::Unknown) && !e->is(K::FnTy);
    std::vector<Ty> given;
    Ty r = unknown_ty();
    if (e && e->is(K::FnTy)) {
        size_t count = e->args.size() - 1;
        if (count != c.params.size()) {
            err(Rule::type_fn_4, c.pos,
                "this function literal takes " + plural(int64_t(c.params.size()), "parameter") + ", but " + show(*e) +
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
            t = resolve_type(*p.ty);
            if (!has_unknown(g) && !same(g, t)) type_mismatch(Rule::type_fn_4, p.ty->pos, g, t);
        } else if (!has_unknown(g)) {
            t = g;
        } else {
            t = unknown_ty();
            if (!opaque && fn_lits.after_error == 0)
                err_help(Rule::type_fn_4, p.pos, "the type of `" + p.name + "` isn't known here",
                         "write it after the name: `|" + p.name + " int| ...`");
        }
        out.args.push_back(t);
    }
    auto saved_ret = cur_ret;
    auto saved_lits = fn_lits;
    auto saved_depth = loop_depth;
    auto saved_catching = catching;
    size_t mark = locals.size();
    fn_lits.first = int64_t(mark);
    fn_lits.in_local_fn = false;
    loop_depth = 0;
    catching = 0;
    bool infer = has_unknown(r);
    cur_ret = infer ? Ty::res(unknown_ty(), {}) : r;
    for (size_t k = 0; k < c.params.size(); ++k) push_local(Local{c.params[k].name, out.args[k], false, 1, c.params[k].pos});
    std::optional<Ty> hint;
    if (!infer) hint = r.is(K::Res) ? r.inner() : r;
    Ty body = expr(*c.body, hint);
    end_scope(mark);
    cur_ret = saved_ret;
    fn_lits = saved_lits;
    loop_depth = saved_depth;
    catching = saved_catching;
    if (infer) {
        out.args.push_back(body);
    } else {
        if (!accepts(r, body)) type_mismatch(Rule::type_fn_4, expr_pos(*c.body), r, body);
        out.args.push_back(r);
    }
    return out;
}

}  // namespace zyl::check

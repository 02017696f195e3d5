// The `?` operator: what remains of a value after `?`, and whether the
// function around it can take the absence or the error passed on.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/core/collect.hpp"
#include "check/errors/errsets.hpp"
#include "check/errors/textfail.hpp"
#include "check/errors/try_op.hpp"
#include "check/types/types.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Types a `?` expression and reports where the absence or error it passes on has nowhere to go.
// try_expr types the operand, checks any context text, then goes by the operand's kind: an absence
// needs a place that takes it, errors must fit the function or literal around the mark, and a
// value that can do neither is refused. That place is read from state shared on the checker
// (`catching`, `lit_errs`, `cur_ret`), and the error sets there can grow as marks are checked. Two
// touching marks go to doubled_try, which asks the same questions but gives one report of its own.
static bool is_prelude_struct(const Checker& c, const Ty& t, const std::string& name) {
    return t.is(K::Struct) && c.prog.structs[size_t(t.index)].name == name &&
           ast::in_prelude(c.prog.structs[size_t(t.index)].pos);
}

bool fails_with_fail(const Checker& c, const Ty& ret) {
    if (!ret.is(K::Res)) return false;
    auto errs = errs_of(c, ret);
    return std::any_of(errs.begin(), errs.end(), [&](const Ty& e) { return is_prelude_struct(c, e, "Fail"); });
}

bool fails_with_text(const Checker& c, const Ty& ret) {
    // An inferred error set gives false even when it already holds `Fail`; callers test
    // `errs_inferred` themselves. Text counts only as the sole error, while `Fail` counts anywhere
    // in the list: `T ! str | A` gives false, `T ! A | Fail` gives true.
    if (!ret.is(K::Res) || ret.errs_inferred) return false;
    return (ret.errs.size() == 1 && ret.errs[0].is(K::Str)) || fails_with_fail(c, ret);
}

// Whether the function around a `?` takes an absence passed on.
static bool takes_absence(const Checker& c) {
    return c.catching > 0 || c.lit_errs || c.cur_ret.is(K::Opt) || fails_with_text(c, c.cur_ret) ||
           (c.cur_ret.is(K::Res) && c.cur_ret.errs_inferred);
}

// Whether it takes the errors of a failing value passed on.
static bool takes_errors(Checker& c, const Ty& t) {
    if (c.catching > 0 || c.lit_errs) return true;
    if (!c.cur_ret.is(K::Res)) return false;
    auto missing = add_errors(c, c.cur_ret, errs_of(c, t));
    // A function that fails with `Fail` takes plain text too. Passing `str` and `A` into `T !
    // Fail` therefore leaves only `A` missing.
    if (fails_with_fail(c, c.cur_ret))
        missing.erase(std::remove_if(missing.begin(), missing.end(), [](const Ty& e) { return e.is(K::Str); }), missing.end());
    return missing.empty();
}

// `x??` the parser read on as `x? ?` (the two marks touch, which a program
// that parses never has): its report again, with the fix the type calls
// for. Both layers passed on is certain where the function around it takes
// both, offered where it doesn't; over one layer a single `?` was likely
// meant, which the function may not take either: offered.
static Ty doubled_try(Checker& c, const ast::Expr::Try& inner) {
    Ty t = c.expr(*inner.expr);
    ast::Pos q = inner.pos;
    Diag d = Diag::new_(rules::code(Rule::gram_foreign_1), q, fix::DOUBLE_TRY).with_help(fix::DOUBLE_TRY_HELP);
    // End columns are exclusive. With the marks at columns 5 and 6, `both` replaces 5 up to 7 with
    // `? ?`, and `one` deletes 6 up to 7.
    fix::Edit both = fix::span(q, ast::Pos{q.line, q.col + 2}, "? ?");
    fix::Edit one = fix::delete_(ast::Pos{q.line, q.col + 1}, ast::Pos{q.line, q.col + 2});
    bool layers = t.is(K::Opt) || t.is(K::Res);
    if (layers && t.inner().is(K::Opt)) {
        // Each mark takes off one layer. For an optional of an optional, both layers are absences,
        // so takes_absence settles it; for a failing value that holds an optional, the errors must
        // be taken as well.
        bool taken = takes_absence(c) && (t.is(K::Opt) || takes_errors(c, t));
        d = taken ? d.with_sure_fix("write `? ?`", {both})
                  : d.with_fix("write `? ?` (the function must then pass on both)", {both});
    } else if (layers && !t.inner().is(K::Unknown)) {
        // An unknown inner type gets the report without a fix, since a second layer can be neither
        // confirmed nor ruled out.
        d = d.with_fix("write `?`", {one});
    }
    c.push(std::move(d));
    return unknown_ty();
}

Ty try_expr(Checker& c, const ast::Expr::Try& x) {
    // Both marks must stand on one line in neighbouring columns, with no context text on either.
    // This is tested before the operand is typed because doubled_try types the innermost
    // expression itself; typing it here first would repeat its reports.
    if (const auto* in = std::get_if<ast::Expr::Try>(&x.expr->v);
        in && !x.context && !in->context && in->pos.line == x.pos.line && in->pos.col + 1 == x.pos.col)
        return doubled_try(c, *in);
    Ty t = c.expr(*x.expr);
    ast::Pos at = x.pos;
    if (t.is(K::Res)) note_try_use(c, t, at);
    if (x.context) {
        const ast::Expr& ctx = **x.context;
        Ty ct = c.expr(ctx, Ty::of(K::Str));
        // Context text on an optional is accepted only where the absence leaves the function as an
        // error: one that infers its errors or fails with text, and with no catch around the mark.
        // An unknown operand is let through without a report.
        bool on_optional = t.is(K::Opt) && c.catching == 0 &&
                           ((c.cur_ret.is(K::Res) && c.cur_ret.errs_inferred) || fails_with_text(c, c.cur_ret));
        if (!t.is(K::Res) && !t.is(K::Unknown) && !on_optional)
            c.err(Rule::err_ctx_2, expr_pos(ctx), "only an error can carry context; this value can't fail");
        else if (!c.accepts(Ty::of(K::Str), ct))
            c.type_mismatch(Rule::err_ctx_2, expr_pos(ctx), Ty::of(K::Str), ct);
    }
    // While a constant's value is being typed there is no function to pass anything on to, and
    // const_type has set `cur_ret` to no value. The layer is taken off here, before the checks
    // below could blame a function that isn't involved.
    if (std::find(c.const_busy.begin(), c.const_busy.end(), true) != c.const_busy.end())
        return t.is(K::Res) || t.is(K::Opt) ? t.inner() : t;
    if (t.is(K::Opt)) {
        note_error_flow(c, at, "absent", "", &*x.expr, {}, x.context.has_value());
        // The catch is tested first, so the return type doesn't matter under one; the count
        // records that an absence was caught. A function that returns an optional or fails with
        // text needs nothing recorded, hence the empty branch after this one.
        if (c.catching > 0) {
            ++c.caught;
        } else if (c.cur_ret.is(K::Opt) || fails_with_text(c, c.cur_ret)) {
        } else if (const TypeDef* absent = c.type_defs.find("Absent");
                   absent && absent->kind == TypeDef::Kind::DStruct &&
                   (c.lit_errs || (c.cur_ret.is(K::Res) && c.cur_ret.errs_inferred))) {
            // Inferred errors have no text to stand for the absence, so it becomes the struct
            // `Absent` in the set being inferred. If that type isn't defined as a struct, control
            // falls to the report below instead.
            Ty a = Ty::indexed(K::Struct, absent->index);
            // A function literal whose result is inferred fails with `Absent` too.
            if (c.lit_errs) {
                // The list is kept free of duplicates: two `?` on optionals in one literal add a
                // single `Absent`.
                if (std::find(c.lit_errs->begin(), c.lit_errs->end(), a) == c.lit_errs->end()) c.lit_errs->push_back(a);
            } else {
                add_errors(c, c.cur_ret, {a});
            }
        } else {
            std::string s = short_text(*x.expr).value_or("x");
            c.err_help(Rule::err_prop_2, at,
                     "`?` on an optional only works in a function that returns an optional, fails with text (`T ! str`, "
                     "`! Fail`) or infers its errors, or before an `else`",
                     "write `v := " + s + " else return` to leave when it is `none` (or `else return d` with a value), or `" +
                         s + " else d` for a fallback; or make the function return an optional");
        }
        // The inner type is given back after a refusal too, so the code around the `?` is still
        // checked against the value it would have had.
        return t.inner();
    }
    if (t.is(K::Res)) {
        auto es = errs_of(c, t);
        note_error_flow(c, at, "propagate", "", &*x.expr, es, x.context.has_value());
        // The literal comes before `cur_ret`: errors raised inside it belong to its own inferred
        // result, not to that of the function it is written in.
        if (c.lit_errs) {
            // A function literal whose result is inferred fails with what its `?` pass on.
            for (const auto& e : es)
                if (std::find(c.lit_errs->begin(), c.lit_errs->end(), e) == c.lit_errs->end()) c.lit_errs->push_back(e);
        } else if (c.cur_ret.is(K::Res)) {
            // add_errors gives back what the return type can't take. For a declared `T ! A` and an
            // operand failing with `A` or `B`, only `B` is left and named in the report.
            auto missing = add_errors(c, c.cur_ret, es);
            bool with_fail = fails_with_fail(c, c.cur_ret);
            if (with_fail) missing.erase(std::remove_if(missing.begin(), missing.end(), [](const Ty& e) { return e.is(K::Str); }),
                                         missing.end());
            // When the declared result has names that aren't known, the missing errors can't be
            // judged, so the report is held back here and in the branch for functions that can't
            // fail.
            if (!missing.empty() && !result_names_unknown(c, c.prog.fns[size_t(c.cur_fn)])) {
                std::vector<std::string> names;
                for (const auto& m : missing) names.push_back(c.ty_name(m));
                auto w = widened_errors(c, missing);
                std::string help = w ? "change the return type to `" + *w + "`, use `!T` to infer it, or handle the error with `else`"
                                     : "add them to the return type (`T ! A | B`), use `!T` to infer them, or handle them with `else`";
                if (with_fail)
                    help = try_text_help(help);
                c.err_help(Rule::err_prop_3, at,
                         "`?` passes on " + list_names(names) + ", which this function's error type doesn't include", help);
            }
        } else if (!result_names_unknown(c, c.prog.fns[size_t(c.cur_fn)])) {
            c.err_help(Rule::err_prop_1, at, "`?` passes the error on, but this function can't fail",
                     c.cur_ret.is(K::Opt) ? "this function returns an optional, which can't carry an error; handle the error "
                                          "with `else`, e.g. `x := ... else return none`"
                                        : "declare a return type with `! E` (e.g. `int ! E`, or `fn main() ! E`), or handle "
                                          "it with `else`");
            signature_fix_last(c, es);
        }
        return t.inner();
    }
    // Nothing can be said about an unknown operand, so it passes through without a further report.
    if (t.is(K::Unknown)) return t;
    Diag d = t.is(K::Unit)
                 ? Diag::new_(rules::code(Rule::err_prop_1), at,
                              "`?` needs a value that can be absent or fail, but this call has no value")
                       .with_help("remove the `?`: a call with no result can't fail here")
                 : Diag::new_(rules::code(Rule::err_prop_1), at,
                              "`?` needs a value that can be absent or fail, but this is " + c.show(t))
                       .with_help("remove the `?`: " + c.show(t) + " always has a value");
    // With a context text after it, removing the `?` alone would leave the
    // text standing after the value.
    if (x.context) c.push(std::move(d));
    else c.push(d.with_fix("remove the `?`", {fix::delete_(at, ast::Pos{at.line, at.col + 1})}));
    // There was no layer to take off, so the operand's own type stands, as if the `?` weren't
    // written.
    return t;
}

}  // namespace zyl::check

// The `?` operator: what remains of a value after `?`, and whether the
// function around it can take the absence or the error passed on.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

static bool is_prelude_struct(const Checker& c, const Ty& t, const std::string& name) {
    return t.is(K::Struct) && c.prog.structs[size_t(t.index)].name == name &&
           ast::in_prelude(c.prog.structs[size_t(t.index)].pos);
}

bool Checker::fails_with_fail(const Ty& ret) const {
    if (!ret.is(K::Res)) return false;
    auto errs = errs_of(ret);
    return std::any_of(errs.begin(), errs.end(), [&](const Ty& e) { return is_prelude_struct(*this, e, "Fail"); });
}

bool Checker::fails_with_text(const Ty& ret) const {
    if (!ret.is(K::Res) || ret.errs_inferred) return false;
    return (ret.errs.size() == 1 && ret.errs[0].is(K::Str)) || fails_with_fail(ret);
}

Ty Checker::try_expr(const ast::Expr::Try& x) {
    Ty t = expr(*x.expr);
    ast::Pos at = x.pos;
    if (t.is(K::Res)) note_try_use(t, at);
    if (x.context) {
        const ast::Expr& ctx = **x.context;
        Ty ct = expr(ctx, Ty::of(K::Str));
        bool on_optional = t.is(K::Opt) && catching == 0 &&
                           ((cur_ret.is(K::Res) && cur_ret.errs_inferred) || fails_with_text(cur_ret));
        if (!t.is(K::Res) && !t.is(K::Unknown) && !on_optional)
            err(Rule::err_ctx_2, expr_pos(ctx), "only an error can carry context; this value can't fail");
        else if (!accepts(Ty::of(K::Str), ct))
            type_mismatch(Rule::err_ctx_2, expr_pos(ctx), Ty::of(K::Str), ct);
    }
    if (std::find(const_busy.begin(), const_busy.end(), true) != const_busy.end())
        return t.is(K::Res) || t.is(K::Opt) ? t.inner() : t;
    if (t.is(K::Opt)) {
        note_error_flow(at, "absent", "", &*x.expr, {}, x.context.has_value());
        if (catching > 0) {
            ++caught;
        } else if (lit_errs || cur_ret.is(K::Opt) || fails_with_text(cur_ret)) {
        } else if (const TypeDef* absent = type_defs.find("Absent");
                   cur_ret.is(K::Res) && cur_ret.errs_inferred && absent && absent->kind == TypeDef::Kind::DStruct) {
            add_errors(cur_ret, {Ty::indexed(K::Struct, absent->index)});
        } else {
            std::string s = short_text(*x.expr).value_or("x");
            err_help(Rule::err_prop_2, at,
                     "`?` on an optional only works in a function that returns an optional, fails with text (`T ! str`, "
                     "`! Fail`) or infers its errors, or before an `else`",
                     "write `v := " + s + " else return` to leave when it is `none` (or `else return d` with a value), or `" +
                         s + " else d` for a fallback; or make the function return an optional");
        }
        return t.inner();
    }
    if (t.is(K::Res)) {
        auto es = errs_of(t);
        note_error_flow(at, "propagate", "", &*x.expr, es, x.context.has_value());
        if (lit_errs) {
            // A function literal whose result is inferred fails with what its `?` pass on.
            for (const auto& e : es)
                if (std::find(lit_errs->begin(), lit_errs->end(), e) == lit_errs->end()) lit_errs->push_back(e);
        } else if (cur_ret.is(K::Res)) {
            auto missing = add_errors(cur_ret, es);
            bool with_fail = fails_with_fail(cur_ret);
            if (with_fail) missing.erase(std::remove_if(missing.begin(), missing.end(), [](const Ty& e) { return e.is(K::Str); }),
                                         missing.end());
            if (!missing.empty()) {
                std::vector<std::string> names;
                for (const auto& m : missing) names.push_back(ty_name(m));
                auto w = widened_errors(missing);
                std::string help = w ? "change the return type to `" + *w + "`, use `!T` to infer it, or handle the error with `else`"
                                     : "add them to the return type (`T ! A | B`), use `!T` to infer them, or handle them with `else`";
                if (with_fail)
                    help = try_text_help(help);
                err_help(Rule::err_prop_3, at,
                         "`?` passes on " + list_names(names) + ", which this function's error type doesn't include", help);
            }
        } else {
            err_help(Rule::err_prop_1, at, "`?` passes the error on, but this function can't fail",
                     cur_ret.is(K::Opt) ? "this function returns an optional, which can't carry an error; handle the error "
                                          "with `else`, e.g. `x := ... else return none`"
                                        : "declare a return type with `! E` (e.g. `int ! E`, or `fn main() ! E`), or handle "
                                          "it with `else`");
            signature_fix_last(es);
        }
        return t.inner();
    }
    if (t.is(K::Unknown)) return t;
    Diag d = t.is(K::Unit)
                 ? Diag::new_(rules::code(Rule::err_prop_1), at,
                              "`?` needs a value that can be absent or fail, but this call has no value")
                       .with_help("remove the `?`: a call with no result can't fail here")
                 : Diag::new_(rules::code(Rule::err_prop_1), at,
                              "`?` needs a value that can be absent or fail, but this is " + show(t))
                       .with_help("remove the `?`: " + show(t) + " always has a value");
    push(d.with_fix("remove the `?`", {fix::delete_(at, ast::Pos{at.line, at.col + 1})}));
    return t;
}

}  // namespace zyl::check

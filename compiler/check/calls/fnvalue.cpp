// Declared functions used as values, and calls of function values.
#include <algorithm>

#include "check/checker.hpp"
#include "check/types/types.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

Ty Checker::fn_value(const std::string& n, int64_t i, ast::Pos at) {
    const ast::FnDecl& f = prog.fns[size_t(i)];
    const Sig& sig = sigs[size_t(i)];
    std::string reason;
    bool has_test = std::any_of(f.attrs.begin(), f.attrs.end(), [](const ast::Attr& a) { return a.name == "test"; });
    if (f.receiver || f.owner) reason = "a method";
    else if (!sig.generics.empty()) reason = "generic";
    else if (std::count(sig.mutables.begin(), sig.mutables.end(), true) ||
             std::count(sig.moves.begin(), sig.moves.end(), true))
        reason = "a function with a `mut` or `move` parameter";
    else if (has_test) reason = "a test";
    if (!reason.empty()) {
        err_help(Rule::type_fn_2, at, "`" + n + "` is " + reason + ", so it can't be used as a value",
                 "wrap the call in a plain function and pass that");
        return unknown_ty();
    }
    fn_values[pos_key(at)] = i;
    symbols[pos_key(at)] = "fn:" + n;
    Ty t = Ty::of(K::FnTy);
    t.args = sig.params;
    // The value's error set is what is known now, even while the function's
    // own set is still being inferred.
    Ty r = sig.ret;
    if (r.is(K::Res)) r = Ty::res(r.inner(), errs_of(*this, r));
    t.args.push_back(r);
    return t;
}

Ty Checker::call_value(const std::string& what, const Ty& f, const std::vector<ast::Arg>& args, ast::Pos at) {
    ++effect_marks;
    if (!f.is(K::FnTy)) {
        args_only(args);
        if (!f.is(K::Unknown)) err(Rule::expr_call_1, at, "`" + what + "` is a value, not a function");
        return unknown_ty();
    }
    const Ty& ret = f.args.back();
    size_t count = f.args.size() - 1;
    for (const auto& a : args)
        if (a.label) {
            args_only(args);
            err_help(Rule::expr_call_3, a.label->pos, "a function value takes no named arguments", "pass them by position");
            return unknown_ty();
        }
    if (args.size() != count) {
        args_only(args);
        err(Rule::expr_call_1, at,
            "`" + what + "` takes " + plural(int64_t(count), "argument") + ", but " + was_were(int64_t(args.size())) +
                " given");
        return ret;
    }
    for (size_t k = 0; k < args.size(); ++k) {
        const Ty& p = f.args[k];
        const auto& a = args[k];
        Ty found = has_unknown(p) ? expr(a.value) : expr(a.value, p);
        move_arg(a, false);
        if (a.mutable_) err_help(Rule::own_param_2, expr_pos(a.value), "this parameter isn't `mut`", "remove the `mut`");
        if (!accepts(p, found)) type_mismatch(Rule::expr_call_2, expr_pos(a.value), p, found);
    }
    return ret;
}

}  // namespace zyl::check

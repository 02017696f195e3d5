// Declared functions used as values, and calls of function values.
#include <algorithm>

#include "check/calls/args.hpp"
#include "check/calls/fnvalue.hpp"
#include "check/checker.hpp"
#include "check/types/types.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

Ty fn_value(Checker& c, const std::string& n, int64_t i, ast::Pos at) {
    const ast::FnDecl& f = c.prog.fns[size_t(i)];
    const Sig& sig = c.sigs[size_t(i)];
    std::string reason;
    bool has_test = std::any_of(f.attrs.begin(), f.attrs.end(), [](const ast::Attr& a) { return a.name == "test"; });
    if (f.receiver || f.owner) reason = "a method";
    else if (!sig.generics.empty()) reason = "generic";
    else if (std::count(sig.mutables.begin(), sig.mutables.end(), true) ||
             std::count(sig.moves.begin(), sig.moves.end(), true))
        reason = "a function with a `mut` or `move` parameter";
    else if (has_test) reason = "a test";
    // The build makes a C function's callbacks and extra arguments at the
    // call site, which a call through a value doesn't have.
    else if (f.ext && (std::any_of(f.attrs.begin(), f.attrs.end(), [](const ast::Attr& a) { return a.name == "variadic c"; }) ||
                       std::any_of(sig.params.begin(), sig.params.end(), [](const Ty& p) { return p.is(K::FnTy); })))
        reason = "a C function that takes a callback or a variable argument list";
    if (!reason.empty()) {
        // A C function is named as C knows it (a header's module name is internal).
        std::string help = f.ext ? "call it by its name; to pass it, wrap the call in a plain function"
                                 : "wrap the call in a plain function and pass that";
        // A literal that calls it is an instance the call site picks.
        if (reason == "generic") {
            std::vector<std::string> names;
            for (const auto& p : f.params) names.push_back(p.name);
            std::string ps = text::join(names, ", ");
            help = "where a function is wanted, pass a literal that calls it, `|" + ps + "| " + n + "(" + ps +
                   ")`; or " + help;
        }
        c.err_help(Rule::type_fn_2, at, "`" + (f.ext ? f.name.substr(f.name.rfind('.') + 1) : n) + "` is " + reason + ", so it can't be used as a value",
                 help);
        return unknown_ty();
    }
    c.fn_values[check::pos_key(at)] = i;
    c.symbols[check::pos_key(at)] = "fn:" + n;
    Ty t = Ty::of(K::FnTy);
    t.args = sig.params;
    // The value's error set is what is known now, even while the function's
    // own set is still being inferred.
    Ty r = sig.ret;
    if (r.is(K::Res)) r = Ty::res(r.inner(), errs_of(c, r));
    t.args.push_back(r);
    return t;
}

Ty call_value(Checker& c, const std::string& what, const Ty& f, const std::vector<ast::Arg>& args, ast::Pos at) {
    ++c.effect_marks;
    if (!f.is(K::FnTy)) {
        args_only(c, args);
        if (!f.is(K::Unknown)) c.err(Rule::expr_call_1, at, "`" + what + "` is a value, not a function");
        return unknown_ty();
    }
    const Ty& ret = f.args.back();
    size_t count = f.args.size() - 1;
    for (const auto& a : args)
        if (a.label) {
            args_only(c, args);
            c.err_help(Rule::expr_call_3, a.label->pos, "a function value takes no named arguments", "pass them by position");
            return unknown_ty();
        }
    if (args.size() != count) {
        args_only(c, args);
        c.err(Rule::expr_call_1, at,
            "`" + what + "` takes " + plural(int64_t(count), "argument") + ", but " + was_were(int64_t(args.size())) +
                " given");
        return ret;
    }
    for (size_t k = 0; k < args.size(); ++k) {
        const Ty& p = f.args[k];
        const auto& a = args[k];
        Ty found = has_unknown(p) ? c.expr(a.value) : c.expr(a.value, p);
        move_arg(c, a, false);
        if (a.mutable_) c.err_help(Rule::own_param_2, expr_pos(a.value), "this parameter isn't `mut`", "remove the `mut`");
        if (!c.accepts(p, found)) c.type_mismatch(Rule::expr_call_2, expr_pos(a.value), p, found);
    }
    return ret;
}

}  // namespace zyl::check

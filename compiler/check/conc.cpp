// Calls of the concurrency type names: `Channel[int](8)`, `Mutex(v)`,
// `Atomic(0)`, `TaskGroup()`; a task is started with `spawn` instead.
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// An unknown type passes, so an element that could not be typed draws no second error here. A
// `false` means the error has been reported, and the caller gives up with the unknown type.
bool Checker::atomic_elem_ok(const Ty& t, ast::Pos at) {
    if (t.is(K::Int) || t.is(K::Bool) || t.is(K::Unknown)) return true;
    err_help(Rule::conc_atomic_3, at, "an `Atomic` holds an `int` or a `bool`, not " + show(t),
             "share other values through a `Mutex`, e.g. `Mutex(value)`");
    return false;
}

// The element type is looked for in order: the brackets, then the expected type, then the one
// argument. `Channel[int](8)` takes `int` from the brackets, and the result is a `K::Conc` type
// around it that carries the name `Channel`.
Ty Checker::conc_constructor(const std::string& n, const std::vector<ast::TypeRef>* targs,
                             const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& expect) {
    if (n == "Task") {
        args_only(args);
        err_help(Rule::conc_task_1, at, "a task is started with `spawn`, not built", "write `spawn f(args)`");
        return unknown_ty();
    }
    symbols[check::pos_key(at)] = "type:" + n;
    Ty elem;
    if (n == "TaskGroup" && !targs) {
        elem = Ty::of(K::Unit);
    } else if (targs) {
        Ty t = resolve_named(n, *targs, at);
        if (!t.is(K::Conc) || (n == "Atomic" && !atomic_elem_ok(t.inner(), at))) {
            args_only(args);
            return unknown_ty();
        }
        elem = t.inner();
    } else if (expect && expect->is(K::Conc) && expect->name == n) {
        elem = expect->inner();
    } else if ((n == "Mutex" || n == "Atomic") && args.size() == 1) {
        const ast::Expr& v = args[0].value;
        Ty t = expr(v);
        if (unhandled_failure(t, expr_pos(v))) return unknown_ty();
        if (n == "Atomic" && !atomic_elem_ok(t, expr_pos(v))) return unknown_ty();
        // The argument has been typed above, so this path returns without `check_call`, which
        // would be handed the same expression again.
        Ty c = Ty::wrap(K::Conc, t);
        c.name = n;
        return c;
    } else if (n == "Channel") {
        args_only(args);
        err_help(Rule::conc_share_4, at, "`Channel` needs its element type", "write e.g. `Channel[int](8)`");
        return unknown_ty();
    } else {
        // `Mutex()` or `Mutex(1, 2)` ends here: the element stays unknown, and `check_call` weighs
        // the arguments against one parameter.
        elem = unknown_ty();
    }
    std::vector<Ty> params;
    if (n == "Channel") params = {Ty::of(K::Int)};
    else if (n == "Mutex" || n == "Atomic") params = {elem};
    check_call(n, plain_sig(std::nullopt, params, Ty::of(K::Unit)), {}, args, nullptr, at, std::nullopt);
    Ty c = Ty::wrap(K::Conc, elem);
    c.name = n;
    return c;
}

}  // namespace zyl::check

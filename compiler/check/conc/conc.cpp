// Calls of the concurrency type names: `Channel[int](8)`, `Mutex(v)`,
// `Atomic(0)`, `TaskGroup()`; a task is started with `spawn` instead.
#include <algorithm>
#include <set>

#include "check/calls/args.hpp"
#include "check/conc/conc.hpp"
#include "check/stdlib/sigtable.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/late/lateknow.hpp"
#include "check/own/ownership.hpp"
#include "check/testing/fixtures.hpp"
#include "check/own/overlap.hpp"
#include "check/types/traits.hpp"
#include "check/types/types.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

bool atomic_elem_ok(Checker& c, const Ty& t, ast::Pos at) {
    if (t.is(K::Int) || t.is(K::Bool) || t.is(K::Unknown)) return true;
    c.err_help(Rule::conc_atomic_3, at, "an `Atomic` holds an `int` or a `bool`, not " + c.show(t),
             "share other values through a `Mutex`, e.g. `Mutex(value)`");
    return false;
}

// A capacity written as a number below 1 traps when the channel is made;
// the check says so where the number is.
static void refuse_literal_capacity(Checker& ck, const ast::Expr& cap) {
    // The sign is peeled off first because `-3` is a negation around the literal `3`. Only a bare
    // literal is judged: `0`, `-0` and `-3` are reported, while `8`, a name or an expression such
    // as `n - 1` returns early.
    const ast::Expr* e = &cap;
    bool neg = false;
    if (const auto* u = std::get_if<ast::Expr::Unary>(&e->v); u && u->op == ast::UnOp::Neg) {
        neg = true;
        e = &*u->operand;
    }
    const auto* lit = std::get_if<ast::Expr::Int>(&e->v);
    if (!lit || (!neg && lit->value != "0") || (neg && lit->value.empty())) return;
    // Zero is printed without its sign: `-0` is reported as `0`, `-3` as `-3`.
    std::string found = (neg && lit->value != "0" ? "-" : "") + lit->value;
    ck.err_help(Rule::conc_share_4, expr_pos(cap), "a channel's capacity must be at least 1, found " + found,
                "`Channel[T](1)` holds one value at a time: a send waits until it is received");
}

// What a mutex holds is stored as one word with a form for "no value":
// functions, `any` values, pointers and the concurrency objects have none;
// an optional of what it holds has one, an optional of that again none.
bool mutex_refuses(const Ty& e) {
    if (e.is(K::Opt)) return e.inner().is(K::Opt) || mutex_refuses(e.inner());
    static const K refused[] = {K::FnTy, K::AnyOf, K::PtrOf, K::Conc, K::Unit, K::Never, K::Res, K::Union};
    return std::find(std::begin(refused), std::end(refused), e.kind) != std::end(refused);
}

static void refuse_mutex_elem(Checker& ck, const Ty& e, ast::Pos at) {
    // A generic body's mutex is refused where a call binds its parameter.
    if (e.is(K::Param)) ck.mutex_params.insert(e.index);
    if (!mutex_refuses(e)) return;
    ck.err_help(Rule::native_subset_1, at, "not in the native subset yet: a `Mutex` of `" + ck.ty_name(e) + "`",
                "hold data in the mutex: numbers, text, collections, structs, enums, tuples or an optional of one");
}

// The one type argument when it is a word other languages use for no
// value and no type of the program has that name.
static std::optional<std::string> no_value_word(const Checker& ck, const std::vector<ast::TypeRef>& targs) {
    // Just one argument, named and without arguments of its own, qualifies: `TaskGroup[void]`
    // does, `TaskGroup[void, int]` does not. A type the program defines as `Unit` wins over the
    // word list.
    const auto* named = targs.size() == 1 ? std::get_if<ast::shape::Named>(&targs[0].shape.v) : nullptr;
    if (!named || !named->args.empty()) return std::nullopt;
    static const std::set<std::string> words{"unit", "Unit", "void", "Void", "None", "nil", "Nothing"};
    if (!words.count(named->name) || ck.type_defs.find(named->name)) return std::nullopt;
    return named->name;
}

// The first branch that fits settles the element type, so their order matters: a bare
// `TaskGroup()` is unit before the expected type is looked at, and written brackets win over an
// expected type. The branches that fall through share the argument checks at the end; the others
// return a finished type or the unknown one.
Ty conc_constructor(Checker& ck, const std::string& n, const std::vector<ast::TypeRef>* targs,
                             const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& expect) {
    if (n == "Task") {
        args_only(ck, args);
        ck.err_help(Rule::conc_task_1, at, "a task is started with `spawn`, not built", "write `spawn f(args)`");
        return unknown_ty();
    }
    ck.symbols[check::pos_key(at)] = "type:" + n;
    Ty elem;
    if (n == "TaskGroup" && !targs) {
        elem = Ty::of(K::Unit);
    } else if (targs && targs->empty()) {
        // `Channel[](1)`: brackets that name nothing.
        args_only(ck, args);
        std::string example = n == "Channel" ? "Channel[int](8)" : n == "TaskGroup" ? "TaskGroup()" : n + "[int](0)";
        ck.err_help(Rule::conc_share_4, at, "`" + n + "[]` names no element type", "write e.g. `" + example + "`");
        return unknown_ty();
    } else if (auto none = targs ? no_value_word(ck, *targs) : std::nullopt; none && n == "TaskGroup") {
        // Rust's `()`, Kotlin's `Unit`, C's `void`: a group of tasks that
        // give nothing names no type.
        const ast::TypeRef& t = (*targs)[0];
        // The edit has to cover the brackets too. In `TaskGroup[void]()` with `void` at column 11,
        // it starts at column 10 and replaces `[void]` with nothing.
        ast::Pos open{t.pos.line, t.pos.col - 1};
        ck.push(Diag::new_(rules::code(Rule::expr_name_1), t.pos, "unknown type `" + *none + "`")
                    .with_help("a group of tasks that return nothing names no type: `TaskGroup()`")
                    .with_sure_fix("write `TaskGroup()`", {fix::replace(open, "[" + *none + "]", "")}));
        elem = Ty::of(K::Unit);
    } else if (targs) {
        Ty t = resolve_named(ck, n, *targs, at);
        if (!t.is(K::Conc) || (n == "Atomic" && !atomic_elem_ok(ck, t.inner(), at))) {
            args_only(ck, args);
            return unknown_ty();
        }
        elem = t.inner();
    } else if (expect && expect->is(K::Conc) && expect->name == n) {
        // With an expected `Mutex[int?]`, the call `Mutex(x)` gets the element `int?` from there
        // and `x` is checked against it, instead of the element being whatever `x` happens to be.
        elem = expect->inner();
    } else if ((n == "Mutex" || n == "Atomic") && args.size() == 1) {
        const ast::Expr& v = args[0].value;
        // No type is named or expected, so the value decides: `Mutex(5)` is a `Mutex` of `int`.
        // This path types the value itself and returns before `check_call`, so the mutex and
        // ownership checks are made here as well as after the branches.
        Ty t = ck.expr(v);
        if (ck.unhandled_failure(t, expr_pos(v))) return unknown_ty();
        if (n == "Atomic" && !atomic_elem_ok(ck, t, expr_pos(v))) return unknown_ty();
        if (n == "Mutex") refuse_mutex_elem(ck, t, at);
        // The mutex holds a unique value from here on.
        if (n == "Mutex" && is_unique(ck, t)) take(ck, v, Rule::own_uniq_2);
        Ty c = Ty::wrap(K::Conc, t);
        c.name = n;
        return c;
    } else if (n == "Channel") {
        args_only(ck, args);
        ck.err_help(Rule::conc_share_4, at, "`Channel` needs its element type", "write e.g. `Channel[int](8)`");
        return unknown_ty();
    } else {
        // A `Mutex` or `Atomic` of no value, or of several, has no element type.
        args_only(ck, args);
        ck.err_help(Rule::conc_share_4, at, "`" + n + "` holds one value, and its type comes from that value",
                 "write e.g. `" + n + "(0)`, or `" + n + "[int](0)` to name the type");
        return unknown_ty();
    }
    if (n == "Mutex") refuse_mutex_elem(ck, elem, at);
    std::vector<Ty> params;
    if (n == "Channel") params = {Ty::of(K::Int)};
    else if (n == "Mutex" || n == "Atomic") params = {elem};
    // The call's help would show the parameter's type alone, `Channel(int)`,
    // which reads as the element type where the capacity is missing.
    const bool labelled = std::any_of(args.begin(), args.end(), [](const ast::Arg& a) { return a.label.has_value(); });
    // `Mutex[int](1, 2)` is reported here with its own help. A labelled argument goes to
    // `check_call` whatever the count, and so does an argument given to `TaskGroup`, which has no
    // parameters to compare with.
    if (!params.empty() && args.size() != params.size() && !labelled) {
        args_only(ck, args);
        std::string shown = n + "[" + ck.show(elem) + "]";
        // The text goes between backticks in the help, so those that `show` puts around a type
        // must go: the result reads `Channel[int](8)`.
        shown.erase(std::remove(shown.begin(), shown.end(), '`'), shown.end());
        ck.err_help(Rule::expr_call_1, at,
                    "`" + n + "` takes 1 argument, but " + was_were(int64_t(args.size())) + " given",
                    n == "Channel" ? "the argument is the channel's capacity, how many values it holds unreceived: "
                                     "write e.g. `" + shown + "(8)`"
                                   : "the argument is the value it holds: write e.g. `" + shown + "(value)`");
    } else {
        check_call(ck, n, plain_sig(std::nullopt, params, Ty::of(K::Unit)), {}, args, nullptr, at, std::nullopt);
    }
    if (n == "Mutex" && args.size() == 1 && is_unique(ck, elem)) take(ck, args[0].value, Rule::own_uniq_2);
    if (n == "Channel" && args.size() == 1) refuse_literal_capacity(ck, args[0].value);
    Ty c = Ty::wrap(K::Conc, elem);
    c.name = n;
    return c;
}

}  // namespace zyl::check

namespace zyl::check {

namespace {

bool is_conc(const Ty& t, const char* n) { return t.is(K::Conc) && t.name == n; }

Ty conc_ty(const std::string& n, Ty elem) {
    Ty c = Ty::wrap(K::Conc, std::move(elem));
    c.name = n;
    return c;
}

const std::vector<std::string>& MEMORY_ORDERS() {
    static const std::vector<std::string> t{"SeqCst", "Acquire", "Release", "AcqRel", "Relaxed"};
    return t;
}

// Text for the help of an unknown method; it has to follow the chain in `conc_method`. The element
// matters for an atomic alone: one of `int` lists `add`, one of `bool` says what `add` needs.
std::string conc_methods(const std::string& k, const Ty& inner) {
    if (k == "Task") return "`wait` and `cancel`";
    if (k == "TaskGroup") return "`add`, `wait_all` and `cancel`";
    if (k == "Channel") return "`send`, `recv`, `try_recv`, `recv_for` and `close`";
    if (k == "Mutex") return "`get`, `set`, `swap`, `lock` and `unlock`";
    if (inner.is(K::Int)) return "`load`, `store`, `add` and `cas`";
    return "`load`, `store` and `cas` (`add` needs `Atomic[int]`)";
}

// The signature of one built-in method, as `conc_method` picks it. No row means that the object
// has no such method.
struct MethodRow {
    std::vector<Ty> params;
    Ty ret;
};

}  // namespace

bool is_group(const Ty& t) { return is_conc(t, "TaskGroup"); }

namespace {

// Each struct type is looked into once: a recursive type (`left Node?`,
// `right Node?`) would otherwise be walked again at every level and field.
bool holds_ref_in(const Checker& c, const Ty& t, int64_t depth, std::vector<std::string>& seen) {
    // Ends types that grow at each level, whose text is new each time and so never found in
    // `seen`.
    if (depth > TYPE_DEPTH_LIMIT) return false;
    if (t.is(K::RefOf)) return true;
    for (const auto& a : t.args)
        if (holds_ref_in(c, a, depth + 1, seen)) return true;
    if (t.is(K::Struct)) {
        // The text of the type is the key, so `Box[int]` and `Box[bool]` are walked separately. A
        // repeat can answer `false` because a `ref` found among its fields ends the whole walk
        // with `true`.
        std::string key = c.show(t);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return false;
        seen.push_back(std::move(key));
        for (const auto& f : field_types_of(c, t))
            if (holds_ref_in(c, f, depth + 1, seen)) return true;
    }
    return false;
}

}  // namespace

// A type that reaches a `ref` cell, through containers and struct fields.
bool holds_ref(const Checker& c, const Ty& t, int64_t depth) {
    std::vector<std::string> seen;
    return holds_ref_in(c, t, depth, seen);
}

// Two refusals share this: an operand that does not have the form of a call, and one that has it
// but did not resolve to a function the checker marked.
Ty spawn_not_call(Checker& c, ast::Pos at) {
    c.err_help(Rule::conc_task_1, at, "`spawn` takes a call of a declared function, e.g. `spawn work(x)`",
             "wrap the work in a function and spawn a call of it; to wait at once, bind it: `t := spawn work(x)`");
    return unknown_ty();
}

static const char* SPAWN_PLAIN_HELP = "spawn a plain top-level function that makes the call, e.g. `fn job(x int) int`";

// Works in three steps: the form of the operand tells where its marks are kept, typing it through
// `expr` resolves the call, and the marks then tell what was called. The mark's position is that
// of the callee's name, so `spawn work(x)` looks under `work`. The result is a `Task` of the
// call's type.
Ty spawn_expr(Checker& ck, const ast::Expr& operand, ast::Pos at) {
    const std::vector<ast::Arg>* args = nullptr;
    ast::Pos key_pos, call_pos;
    bool associated = false, owner_args = false;
    std::string callee;
    if (auto* c = std::get_if<ast::Expr::Call>(&operand.v)) {
        call_pos = c->pos;
        if (auto* n = std::get_if<ast::Expr::Name>(&c->callee->v)) {
            key_pos = n->pos;
            callee = n->name;
            args = &c->args;
        } else if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&c->callee->v)) {
            key_pos = ta->pos;
            callee = ta->name;
            args = &c->args;
        }
    } else if (auto* m = std::get_if<ast::Expr::Method>(&operand.v)) {
        // `Point.make(1)` has the form of a method call. With a name in front it may be a type's
        // own function, which `type_defs` settles; a receiver of another form, as in `f().g()`,
        // leaves `args` null and is refused below.
        std::string head;
        if (auto* n = std::get_if<ast::Expr::Name>(&m->recv->v)) head = n->name;
        else if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&m->recv->v)) head = ta->name;
        if (!head.empty() || m->recv->kind() == ast::Expr::Kind::TypeArgs) {
            key_pos = m->name_pos;
            call_pos = m->name_pos;
            associated = ck.type_defs.has(head);
            owner_args = m->recv->kind() == ast::Expr::Kind::TypeArgs;
            args = &m->args;
        }
    }
    if (!args) {
        quiet_type(ck, operand);
        return spawn_not_call(ck, at);
    }
    ck.value_needed = false;
    Ty t = ck.expr(operand);
    int64_t key = check::pos_key(key_pos);
    bool resolved = ck.call_marks.count(key) || (associated && ck.impl_targets.count(key));
    // An unknown type returns first, so an operand that failed to type is not also reported as
    // something other than a call.
    if (t.is(K::Unknown)) return unknown_ty();
    if (!resolved) return spawn_not_call(ck, at);
    for (const auto& a : *args)
        if (a.mutable_)
            ck.err_help(Rule::conc_share_1, expr_pos(a.value),
                     "a spawned call can't take a `mut` argument; the task works on its own copy",
                     "remove the `mut`, and send results back through the task's result or a `Channel`");
    std::optional<int64_t> target;
    if (!callee.empty()) {
        if (const int64_t* f = ck.fns.find(callee)) target = *f;
    } else if (auto it = ck.impl_targets.find(key); it != ck.impl_targets.end()) {
        target = it->second;
    }
    if (target && size_t(*target) < ck.sigs.size()) {
        // A type's function is refused if its owner has type arguments, it has a receiver or it
        // has generics; `Point.make()` with none of these passes. For the count, 14 parameters
        // pass and 15 are refused.
        const Sig& s = ck.sigs[size_t(*target)];
        // A task's record holds 14 argument words, one for each parameter
        // in order: labels and left-out defaults are put in place at the spawn.
        // A task's entry calls one function of the program, known by name:
        // a generic one's instance, a type's own function (not a generic
        // type's, nor a method).
        if (associated && (owner_args || s.receiver || !s.generics.empty()))
            ck.err_help(Rule::native_subset_1, at, "not in the native subset yet: `spawn` of anything but a function call",
                        SPAWN_PLAIN_HELP);
        else if (s.params.size() > 14)
            ck.err_help(Rule::native_subset_1, at, "not in the native subset yet: `spawn` of a function with more than 14 parameters",
                        "pass the values in a struct, which is one parameter");
        // The check needs the parameter that each argument fills. For `fn work(a int, b int)`,
        // `spawn work(b: 1, a: 2)` pairs argument 0 with parameter 1 and argument 1 with parameter
        // 0. A label that matches no name gives the count of names, and the bounds test keeps that
        // from being used as an index.
        for (size_t k = 0; k < args->size(); ++k) {
            size_t p = k;
            if (const auto& l = (*args)[k].label)
                p = size_t(std::find(s.names.begin(), s.names.end(), l->name) - s.names.begin());
            if (p < s.params.size() && holds_ref(ck, s.params[p], 0))
                ck.err_help(Rule::own_ref_2, expr_pos((*args)[k].value),
                         "a `ref` can't be passed to a spawned task: only one task may reach it",
                         "send the value through a `Channel`, or hold the shared state in a `Mutex`");
        }
    }
    // A call that never returns counts as one that gives nothing, so its task fits a plain
    // `TaskGroup()`.
    return conc_ty("Task", t.is(K::Never) ? Ty::of(K::Unit) : t);
}

// The enum is passed as the expected type, where the program has it, so that a bare `Relaxed` can
// be read as one of its values.
void atomic_order(Checker& c, const std::string& n, const ast::Arg& arg) {
    std::optional<Ty> want;
    if (const TypeDef* d = c.type_defs.find("AtomicOrder"); d && d->kind == TypeDef::Kind::DEnum)
        want = Ty::indexed(K::Enum, d->index);
    Ty t = c.expr(arg.value, want);
    if (t.is(K::Unknown)) return;
    ast::Pos at = expr_pos(arg.value);
    auto* name = std::get_if<ast::Expr::Name>(&arg.value.v);
    const auto& orders = MEMORY_ORDERS();
    // Having the right type is not enough: a variable that holds an ordering is refused, since its
    // name is not one of the five.
    if (!name || std::find(orders.begin(), orders.end(), name->name) == orders.end()) {
        c.err_help(Rule::conc_atomic_7, at, "an atomic's ordering is written as its name, so the checker can see it",
                 "write `order: Relaxed`, `Acquire`, `Release`, `AcqRel` or `SeqCst`");
        return;
    }
    std::string allowed, why;
    if (n == "load") {
        allowed = "`SeqCst`, `Acquire` or `Relaxed`";
        why = "a load only reads";
    } else if (n == "store") {
        allowed = "`SeqCst`, `Release` or `Relaxed`";
        why = "a store only writes";
    } else {
        return;
    }
    // The list shown to the user is also the one searched, and the backticks make the match a
    // whole name. `store` with `Acquire` finds no such name among its three and is reported.
    if (allowed.find("`" + name->name + "`") == std::string::npos)
        c.err_help(Rule::conc_atomic_7, at, "`" + n + "` can't use `" + name->name + "`: " + why, "use " + allowed);
}

// A group's element is what its tasks return: `spawn f(x)` with `f` giving `int` fits
// `TaskGroup[int]` but not `TaskGroup()`, whose element is unit. An unknown type on either side
// passes.
void group_add(Checker& c, const ast::Expr& v, const Ty& elem) {
    Ty t = c.expr(v);
    if (t.is(K::Unknown)) return;
    ast::Pos at = expr_pos(v);
    if (!is_conc(t, "Task")) {
        c.type_mismatch(Rule::expr_call_2, at, conc_ty("Task", Ty::of(K::Unit)), t);
        return;
    }
    const Ty& r = t.inner();
    if (r == elem || r.is(K::Unknown) || elem.is(K::Unknown)) return;
    std::string msg = elem.is(K::Unit) ? "a `TaskGroup` holds tasks that return nothing; this one returns " + c.show(r)
                                       : "a `TaskGroup[" + c.ty_name(elem) + "]` holds tasks that return " +
                                             c.show(elem) + "; this one returns " + c.show(r);
    // `?` passes the failure on only where the function can fail; elsewhere
    // the suggested code handles it, or the next check would refuse it.
    bool can_fail = c.cur_ret.is(K::Res);
    std::string wait_one = can_fail ? "`t.wait()?`" : "`v := t.wait() else return`";
    // `TaskGroup[T ! E]` is refused (a result type stays a function's result),
    // so for a task that can fail the help names a group that builds.
    if (r.is(K::Res)) {
        const Ty& ok = r.inner();
        // An optional is not made optional twice: a task of `int ! E` leads to `TaskGroup[int?]`,
        // and one of `int? ! E` to the same. A task that gives nothing on success has no such
        // form, so its help offers none.
        std::string opt = c.ty_name(ok) + (ok.is(K::Opt) ? "" : "?");
        c.err_help(Rule::conc_task_8, at, msg,
                   ok.is(K::Unit) ? "a group can't hold tasks that can fail: handle the error inside the task, or "
                                    "wait this task with " + wait_one
                                  : "a group can't hold tasks that can fail: let the task handle its error and return `" +
                                        opt + "`, then make the group `TaskGroup[" + opt +
                                        "]()`, or wait this task with " + wait_one);
        return;
    }
    if (elem.is(K::Unit))
        c.err_help(Rule::conc_task_8, at, msg,
                   "make the group `TaskGroup[" + c.ty_name(r) + "]()` to collect the results with " +
                       (can_fail ? "`g.wait_all()?`" : "`rs := g.wait_all() else return`"));
    else
        c.err_help(Rule::conc_task_8, at, msg,
                   "make the group `TaskGroup[" + c.ty_name(r) + "]()`, or wait this task with " + wait_one);
}

// Three stages: an atomic's `order` is taken off the arguments, the object and method names pick a
// row, and `check_call` checks what is left against that row. `add` on a group and unknown methods
// return earlier. `args` is a copy, so that removing `order` does not touch the caller's list.
Ty conc_method(Checker& c, const std::string& k, const Ty& inner, const std::string& n, ast::Pos at,
                        std::vector<ast::Arg> args, const std::optional<Ty>& want) {
    // `order` counts only as the last argument and by its label. `a.store(1, order: Release)` is
    // left with one argument, which is what the row for `store` expects.
    if (k == "Atomic" && !args.empty() && args.back().label && args.back().label->name == "order") {
        atomic_order(c, n, args.back());
        args.pop_back();
    }
    Ty trapped = std_struct_ty(c, "Trapped");
    Ty unit = Ty::of(K::Unit);
    std::optional<MethodRow> row;
    if (k == "Task" && n == "wait") {
        if (inner.is(K::Res)) {
            // `Trapped` is added to the task's own errors unless it is there already, and sorting
            // by name makes the order independent of where it was added: `Zeta` and `Trapped` give
            // `Trapped`, `Zeta`.
            std::vector<Ty> errs = errs_of(c, inner);
            if (std::find(errs.begin(), errs.end(), trapped) == errs.end()) errs.push_back(trapped);
            std::sort(errs.begin(), errs.end(), [&](const Ty& a, const Ty& b) { return c.ty_name(a) < c.ty_name(b); });
            row = MethodRow{{}, Ty::res(inner.inner(), errs)};
        } else {
            row = MethodRow{{}, Ty::res(inner, {trapped})};
        }
    } else if (k == "TaskGroup" && n == "add") {
        // `add` needs no row: what it accepts is a task whose result fits the group, which
        // `group_add` judges with its own help. The count is tested first because `args[0]` is
        // read next.
        if (args.size() != 1) {
            args_only(c, args);
            c.err_help(Rule::expr_call_1, at,
                     "`add` takes 1 argument, the task, but " + was_were(int64_t(args.size())) + " given",
                     "add one task at a time: `g.add(spawn f(x))`");
            return unknown_ty();
        }
        group_add(c, args[0].value, inner);
        return unit;
    } else if (k == "TaskGroup" && n == "wait_all") {
        // `TaskGroup[int]` gives a list of `int` and `TaskGroup()` gives unit, in both cases as a
        // result that can fail with `Trapped`.
        row = MethodRow{{}, Ty::res(inner.is(K::Unit) ? unit : Ty::wrap(K::ListOf, inner), {trapped})};
    } else if (k == "Channel" && n == "send") {
        row = MethodRow{{inner}, unit};
    } else if (k == "Channel" && (n == "recv" || n == "try_recv")) {
        row = MethodRow{{}, Ty::wrap(K::Opt, inner)};
    } else if (k == "Channel" && n == "recv_for") {
        row = MethodRow{{Ty::of(K::Int)}, Ty::wrap(K::Opt, inner)};
    } else if (k == "Channel" && n == "close") {
        row = MethodRow{{}, unit};
    } else if (k == "Mutex" && (n == "get" || n == "lock")) {
        if (n == "lock") c.lock_sites.insert(check::pos_key(at));
        row = MethodRow{{}, inner};
    } else if (k == "Mutex" && (n == "set" || n == "unlock")) {
        row = MethodRow{{inner}, unit};
    } else if (k == "Mutex" && n == "swap") {
        row = MethodRow{{inner}, inner};
    } else if ((k == "Task" || k == "TaskGroup") && n == "cancel") {
        row = MethodRow{{}, unit};
    } else if (k == "Atomic" && n == "load") {
        row = MethodRow{{}, inner};
    } else if (k == "Atomic" && n == "store") {
        row = MethodRow{{inner}, unit};
    } else if (k == "Atomic" && n == "add" && inner.is(K::Int)) {
        // The test for `int` sits in the condition, so `add` on an `Atomic[bool]` finds no row and
        // gets the unknown-method error, whose help names `Atomic[int]`.
        row = MethodRow{{Ty::of(K::Int)}, Ty::of(K::Int)};
    } else if (k == "Atomic" && n == "cas") {
        row = MethodRow{{inner, inner}, Ty::of(K::Bool)};
    }
    if (!row) {
        // Has to run before the error is reported: the rename below is attached to the last
        // diagnostic, which must be the one about the method and not one about an argument.
        args_only(c, args);
        // Go's names for the same work say what zyl writes instead.
        std::string go;
        if (k == "TaskGroup" && (n == "Add" || n == "Done"))
            go = "Go's `Add(1)` and `defer Done()` are not written: `g.add(spawn f(x))` starts a task in the group; ";
        else if (k == "TaskGroup" && n == "Wait")
            go = "Go's `Wait()` is `g.wait_all()?`, and the end of the group's block waits too; ";
        else if (k == "Mutex" && (n == "Lock" || n == "Unlock" || n == "RLock" || n == "RUnlock"))
            go = "Go's `Lock()` ... `Unlock()` is `with m as mut v` over an indented block: `v` is the value, stored "
                 "back when the block ends; ";
        else if (k == "Channel" && n == "Close")
            go = "a channel closes with `ch.close()`; ";
        c.err_help(Rule::expr_name_1, at, "`" + k + "` has no method `" + n + "`",
                 go + "its methods are " + conc_methods(k, inner));
        // Other languages' names of a channel's blocking receive and send
        // (Java's `take` and `put`, C#'s `Receive` and `Send`) are the same
        // work; Python's queue `get`, `push` and Rust's `recv_timeout` are
        // near it, and offered.
        static const struct { const char* from; const char* to; size_t argc; bool sure; } same[] = {
            {"receive", "recv", 0, true}, {"Receive", "recv", 0, true}, {"take", "recv", 0, true},
            {"put", "send", 1, true},     {"Send", "send", 1, true},    {"get", "recv", 0, false},
            {"push", "send", 1, false},   {"recv_timeout", "recv_for", 1, false}};
        // `recv` gives an optional, which a place wanting the element (Java's
        // `sum += q.take()`) doesn't take: there the rename is offered.
        const bool optional_fits = !want || want->is(K::Opt) || want->is(K::Unknown);
        for (const auto& r : same)
            if (k == "Channel" && n == r.from && args.size() == r.argc) {
                Diag& d = c.diags.back();
                std::string title = std::string("write `") + r.to + "`";
                fix::Edit e = fix::replace(at, n, r.to);
                // `sum += q.take()` wants `int` but `recv` gives `int?`, so the rename alone would
                // not fit and is only offered. `put` is a sure fix whatever type is wanted.
                const bool sure = r.sure && (std::string(r.to) != "recv" || optional_fits);
                d = sure ? d.with_sure_fix(title, {e}) : d.with_fix(title, {e});
            }
        return unknown_ty();
    }
    Ty out = check_call(c, n, plain_sig(false, row->params, row->ret), {}, args, nullptr, at, std::nullopt);
    // A unique value handed to a channel or a mutex is theirs: the local
    // is moved, and `get` would copy the held one out.
    if (is_unique(c, inner)) {
        // Each of these methods takes the value as its first argument; `swap` does too, though it
        // also gives the old one back. The move is made after `check_call`, and only if there is
        // an argument to move.
        bool hands = (k == "Channel" && n == "send") || (k == "Mutex" && (n == "set" || n == "unlock" || n == "swap"));
        if (hands && !args.empty()) take(c, args[0].value, Rule::own_uniq_2);
        if (k == "Mutex" && n == "get")
            c.err_help(Rule::own_uniq_10, at, "`get` would copy the mutex's value, and " + c.show(inner) + " is unique",
                       "change it where it is with `with m as mut v`, or take it out with `m.swap(new)`");
    }
    return out;
}

void with_stmt(Checker& c, const ast::Stmt::With& w) {
    Ty mt = c.expr(*w.mutex);
    c.sync_sites.insert(check::pos_key(w.pos));
    // Stays unknown when the operand is no mutex, so uses of the variable in the body are not
    // judged by a wrong type.
    Ty held = unknown_ty();
    if (is_conc(mt, "Mutex")) held = mt.inner();
    else if (!mt.is(K::Unknown))
        c.err_help(Rule::conc_share_6, expr_pos(*w.mutex), "`with` holds a `Mutex`, but this is " + c.show(mt),
                 "make it with `Mutex(value)`");
    if (auto use = overlapping_use(c, *w.mutex, w.body)) {
        // `with xs[i]` then `with xs[j]` inside: the element is not the
        // one held, and `w.var` is no help for reaching it.
        bool element = w.mutex->kind() == ast::Expr::Kind::Index;
        c.err_help(Rule::conc_share_6, *use, "the body of `with` can't use the mutex it holds",
                   element ? "the mutex held is an element of a list, and any use of the list counts as a use of it; "
                             "to hold two elements at once, bind each to a name first, `a := xs[i]` and "
                             "`b := xs[j]`, then nest `with a as mut x` and `with b as mut y`"
                           : "use `" + w.var + "`, which is stored back into the mutex when the block ends");
    }
    // The count of locals is taken before the variable is added, so `end_scope` ends the variable
    // along with the body.
    size_t mark = c.locals.size();
    if (declare(c, w.var, w.var_pos)) c.push_local(Local{w.var, held, true, 0, std::nullopt});
    c.block(w.body, false);
    end_scope(c, mark);
}

// Claims the assignment by returning `true` once the error is reported. A target that is not a
// member, such as a plain local `g`, gives `false` and no error, even if its type is a group.
bool group_field_assign(Checker& c, const ast::Expr& target, const Ty& tt) {
    auto* m = std::get_if<ast::Expr::Member>(&target.v);
    if (!is_group(tt) || !m) return false;
    c.err_help(Rule::conc_task_10, m->name_pos, "the `TaskGroup` field `" + m->name + "` can't be assigned",
             "add tasks to it with `.add(spawn f())`; a struct's group is the one it was made with");
    return true;
}

}  // namespace zyl::check

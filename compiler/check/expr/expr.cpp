// Expression typing: the dispatch, names and constants, literals, unary and
// binary operators and `if` expressions (unknown names and bare enum
// variants are in expr_names.cpp).
#include <algorithm>
#include <functional>

#include "ast/lines.hpp"
#include "check/calls/args.hpp"
#include "check/calls/calls.hpp"
#include "check/conc/conc.hpp"
#include "check/calls/fnvalue.hpp"
#include "check/calls/index.hpp"
#include "check/calls/literals.hpp"
#include "check/calls/member.hpp"
#include "check/methods/methods.hpp"
#include "check/stdlib/std_names.hpp"
#include "check/stdlib/tensor.hpp"
#include "check/calls/tuples.hpp"
#include "check/checker.hpp"
#include "check/expr/ask.hpp"
#include "check/body/body.hpp"
#include "check/body/comp.hpp"
#include "check/expr/expr.hpp"
#include "check/body/gen.hpp"
#include "check/testing/fixtures.hpp"
#include "check/habits/habits.hpp"
#include "check/late/late_settle.hpp"
#include "check/late/lateknow.hpp"
#include "check/body/unused.hpp"
#include "check/errors/try_op.hpp"
#include "check/match/nested.hpp"
#include "check/match/patterns_ops.hpp"
#include "check/own/ownership.hpp"
#include "check/types/distinct.hpp"
#include "check/types/enumref.hpp"
#include "check/types/impls.hpp"
#include "check/types/optrait.hpp"
#include "check/types/traits.hpp"
#include "check/types/types.hpp"
#include "host/num.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;


ast::Pos expr_pos(const ast::Expr& e) {
    return std::visit(
        [](const auto& x) -> ast::Pos {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Expr::Method> || std::is_same_v<T, ast::Expr::Member>)
                return x.name_pos;
            else if constexpr (std::is_same_v<T, ast::Expr::Call>) return expr_pos(*x.callee);
            else if constexpr (std::is_same_v<T, ast::Expr::Binary>) return expr_pos(*x.lhs);
            else return x.pos;
        },
        e.v);
}

Ty Checker::expect(const ast::Expr& e, const Ty& want, Rule code) {
    Ty t = expr(e, want);
    if (!accepts(want, t)) type_mismatch(code, expr_pos(e), want, t);
    return t;
}

// The marks of a format specification that only some values take; a
// distinct type is judged by its base.
static void format_spec(Checker& c, const ast::FormatSpec& f, const Ty& t, ast::Pos at) {
    Ty base = distinct_base(c, t).value_or(t);
    bool f32 = base.is(K::Sized) && base.name == "f32";
    bool is_float = base.is(K::Float) || f32;
    bool is_int = base.is(K::Int) || base.is(K::Unknown) || (base.is(K::Sized) && !f32);
    auto has = [&](char m) { return f.flags.find(m) != std::string::npos; };
    if ((f.precision || has('e')) && !is_float && !base.is(K::Unknown))
        c.err_help(Rule::type_str_11, at, "`.N` and `e` in a format specification need a `float`",
                   "round a float with `{x:.2}`; to cut an int or text, convert it first");
    if ((f.hex || has('b')) && !is_int)
        c.err_help(Rule::type_str_11, at, "`x` and `b` in a format specification need an `int`",
                   "drop the `x` or `b`, or convert the value to an `int` first");
    if ((has('+') || has('0') || has(',')) && !is_int && !is_float)
        c.err_help(Rule::type_str_11, at, "`+`, `0` and `,` in a format specification need a number",
                   "drop the mark, or pad text with a fill and alignment, e.g. `{s:*>8}`");
}

// Kept out of `expr`, whose frame every level of a deep expression pays for.
[[gnu::noinline]] static Ty interp(Checker& c, const ast::Expr::Interp& s) {
    // A hole takes the value's text, which the build can't make for every type.
    auto texted = [&](const ast::Expr& v) {
        Ty t = c.expr(v);
        // A failure in a hole has no text: it must be handled first.
        if (c.unhandled_failure(t, expr_pos(v))) return Ty::of(K::Unknown);
        if (t.is(K::Unit)) {
            const auto* call = std::get_if<ast::Expr::Call>(&v.v);
            const auto* n = call ? std::get_if<ast::Expr::Name>(&call->callee->v) : nullptr;
            if (n && c.fns.has(n->name) && !c.local(n->name))
                no_value_call(c, n->name, expr_pos(v), "to put in a string");
            else
                c.err(Rule::mod_main_3, expr_pos(v), "this expression produces no value to put in a string");
            return t;
        }
        refuse_textless(c, t, v, Rule::mod_main_3, "to put in a string");
        return t;
    };
    for (const auto& p : s.parts) {
        if (auto* h = std::get_if<ast::InterpPart::Hole>(&p.v)) texted(h->value);
        if (auto* f = std::get_if<ast::InterpPart::Fmt>(&p.v))
            format_spec(c, *f->spec, texted(f->value), expr_pos(f->value));
    }
    return Ty::of(K::Str);
}

// An `any` value has no optional form in the build: a read that may find
// nothing (`xs.get(i)`, `pop`, `find`, `m.get(k)`, a generic `T?` made with
// an `any` type) can't build, so it is refused where it is written.
static bool no_opt_form(const Ty& t) { return t.is(K::AnyOf) || no_optional_handle(t); }

static bool has_any(const Ty& t) {
    if (no_opt_form(t)) return true;
    return std::any_of(t.args.begin(), t.args.end(), has_any);
}

// The optional `any` type a generic record made with an `any` type holds in
// a field, looked into a few levels deep; with `lists`, the task group a
// list in a field holds (`Deque[TaskGroup[int]]`), which the build has no
// list of.
static std::optional<Ty> held_opt_any(const Checker& c, const Ty& t, int depth, bool lists = false) {
    if (depth > 4) return std::nullopt;
    if (!lists && t.is(K::Opt) && !t.args.empty() && no_opt_form(t.args[0])) return t.args[0];
    if (lists && t.is(K::ListOf) && !t.args.empty() && t.args[0].is(K::Conc) && t.args[0].name == "TaskGroup")
        return t.args[0];
    if ((t.is(K::Struct) || t.is(K::Enum)) && !has_any(t)) return std::nullopt;
    std::vector<Ty> parts = t.is(K::Struct) || t.is(K::Enum) ? field_types_of(c, t) : t.args;
    for (const Ty& p : parts)
        if (auto e = held_opt_any(c, p, depth + 1, lists)) return e;
    return std::nullopt;
}

// A list or map of pointers that a generic record made for a pointer holds
// in a field, looked into a few levels deep: the build has no form of one.
static bool holds_pointer_list(const Checker& c, const Ty& t, int depth) {
    if (depth > 4) return false;
    if ((t.is(K::ListOf) || t.is(K::MapOf)) && !t.args.empty() && t.args.back().is(K::PtrOf)) return true;
    if (t.is(K::Struct) || t.is(K::Enum)) {
        if (std::none_of(t.args.begin(), t.args.end(), [](const Ty& a) { return a.is(K::PtrOf); })) return false;
        for (const Ty& f : field_types_of(c, t))
            if (holds_pointer_list(c, f, depth + 1)) return true;
        return false;
    }
    return std::any_of(t.args.begin(), t.args.end(), [&](const Ty& a) { return holds_pointer_list(c, a, depth + 1); });
}

static Ty refuse_opt_any(Checker& c, Ty t, ast::Pos at, const ast::Expr* callee = nullptr) {
    if ((t.is(K::Struct) || t.is(K::Enum)) && !ast::in_prelude(at) && holds_pointer_list(c, t, 0)) {
        c.err(Rule::native_subset_1, at, "not in the native subset yet: a " + c.show(t) + ", which holds a list of pointers");
        return unknown_ty();
    }
    // Nor has a task group, channel, mutex or atomic: a read that may find
    // none of them, or a generator of them, can't build either.
    auto e = seq_elem(c, t);
    const Ty* h = e && no_optional_handle(*e) ? &*e : nullptr;
    if (t.is(K::Opt) && !t.args.empty() && no_optional_handle(t.args[0])) h = &t.args[0];
    if (h) {
        // A generator declared so is refused at its own signature; a generic
        // one is refused here, where its parameter is bound to the handle.
        if (auto* n = e && callee ? std::get_if<ast::Expr::Name>(&callee->v) : nullptr)
            if (const int64_t* f = c.fns.find(n->name))
                if (auto d = seq_elem(c, c.sigs[size_t(*f)].ret); d && no_optional_handle(*d)) return t;
        c.err(Rule::native_subset_1, at,
              e && h == &*e ? "not in the native subset yet: a generator of " + c.show(*h) +
                                  ", whose steps give it as an optional"
                            : "not in the native subset yet: an optional " + c.show(*h));
        return unknown_ty();
    }
    // A generic generator made with an `any` type: its steps give optionals of it.
    if (auto e = seq_elem(c, t); e && e->is(K::AnyOf)) {
        // A generator declared so is refused at its own signature.
        if (auto* n = callee ? std::get_if<ast::Expr::Name>(&callee->v) : nullptr)
            if (const int64_t* f = c.fns.find(n->name))
                if (auto d = seq_elem(c, c.sigs[size_t(*f)].ret); d && d->is(K::AnyOf)) return t;
        c.err_help(Rule::trait_any_5, at, "this gives a " + c.show(t) + ", whose steps give an optional " + c.show(*e) +
                                              ", and an `any` value has no optional form yet",
                   "build the values into a `List[" + c.ty_name(*e) + "]` instead");
        return unknown_ty();
    }
    if ((t.is(K::Struct) || t.is(K::Enum)) && has_any(t))
        if (auto g = held_opt_any(c, t, 0, true)) {
            c.err(Rule::native_subset_1, at,
                  "not in the native subset yet: a " + c.show(t) + ", which holds a list of " + c.show(*g));
            return unknown_ty();
        }
    if ((t.is(K::Struct) || t.is(K::Enum)) && has_any(t))
        if (auto e = held_opt_any(c, t, 0)) {
            if (!e->is(K::AnyOf)) {
                c.err(Rule::native_subset_1, at,
                      "not in the native subset yet: a " + c.show(t) + ", which holds an optional " + c.show(*e));
                return unknown_ty();
            }
            c.err_help(Rule::trait_any_5, at, "this gives a " + c.show(t) + ", which holds an optional " + c.show(*e) +
                                                  ", and an `any` value has no optional form yet",
                       "make the type with a concrete type in place of " + c.show(*e));
            return unknown_ty();
        }
    if (t.is(K::Opt) && !t.args.empty() && t.args[0].is(K::Param) && c.cur_fn >= 0 &&
        size_t(c.cur_fn) < c.prog.fns.size() && !ast::in_prelude(c.prog.fns[size_t(c.cur_fn)].pos))
        c.opt_params.insert(t.args[0].index);
    if (!t.is(K::Opt) || t.args.empty() || !t.args[0].is(K::AnyOf)) return t;
    c.err_help(Rule::trait_any_5, at, "this gives an optional " + c.show(t.args[0]) + ", and an `any` value has no optional form yet",
               "test the length and index the list (`xs[i]`), or loop and keep the index of the element you want");
    return unknown_ty();
}

// `n != none` for a plain `n`: the build has no optional to compare, so
// the `none` (`other`) gets the help for a plain type that can't be `none`.
static bool refuse_none_compare(Checker& c, ast::BinOp op, const Ty& lt, const ast::Expr& other) {
    auto* n = std::get_if<ast::Expr::NoneLit>(&other.v);
    if (!n || (op != ast::BinOp::Eq && op != ast::BinOp::Ne)) return false;
    static const K plain[] = {K::Int,  K::Sized, K::Float,  K::Str,   K::Bytes, K::Char,  K::Bool,
                              K::Struct, K::Enum, K::ListOf, K::MapOf, K::SetOf, K::Tuple, K::FnTy};
    if (std::find(std::begin(plain), std::end(plain), lt.kind) == std::end(plain)) return false;
    refuse_untyped_none(c, n->pos, lt);
    return true;
}

Ty Checker::expr(const ast::Expr& e, const std::optional<Ty>& want) {
    bool need = value_needed;
    value_needed = true;
    WalkDepth g(depth);
    if (depth > WALK_DEPTH_LIMIT) return gap("an expression nested too deeply");
    struct OnPath {
        std::vector<const ast::Expr*>& path;
        size_t n;
        ~OnPath() {
            if (path.size() > n) path.resize(n);
        }
    } on_path{expr_path, expr_path.size()};
    expr_path.push_back(&e);
    using E = ast::Expr;
    switch (e.kind()) {
        case E::Kind::Str:
            if (std::get<E::Str>(e.v).value.find('$') != std::string::npos) dollar_names(*this, e);
            return Ty::of(K::Str);
        case E::Kind::Bytes: return Ty::of(K::Bytes);
        case E::Kind::Interp:
            dollar_names(*this, e);
            return interp(*this, std::get<E::Interp>(e.v));
        case E::Kind::Int: return int_literal(*this, std::get<E::Int>(e.v), number_want(want));
        case E::Kind::Float: {
            auto w = number_want(want);
            if (w && w->is(K::Sized) && w->name == "f32") return *w;
            return Ty::of(K::Float);
        }
        case E::Kind::Char: return Ty::of(K::Char);
        case E::Kind::Bool: return Ty::of(K::Bool);
        case E::Kind::NoneLit:
            if (want && want->is(K::Opt)) return *want;
            return Ty::wrap(K::Opt, unknown_ty());
        case E::Kind::Hole: return hole(*this, std::get<E::Hole>(e.v).pos, want);
        case E::Kind::Name: return name_expr(*this, std::get<E::Name>(e.v), want);
        case E::Kind::TypeArgs: {
            const auto& ta = std::get<E::TypeArgs>(e.v);
            err_help(Rule::expr_name_1, ta.pos,
                     "`" + ta.name + "[...]` is " + (type_defs.find(ta.name) || ta.name == "List" || ta.name == "Map" || ta.name == "Set" ? "a type" : "a function") + ", not a value",
                     "call it, e.g. `f[int](x)`, or call an associated function, e.g. `Stack[int].new()`");
            return unknown_ty();
        }
        case E::Kind::ListLit: {
            const auto& l = std::get<E::ListLit>(e.v);
            Ty t = list_literal(*this, l.items, l.pos, want);
            if (t.is(K::ListOf)) consume_elems(*this, l.items, t.inner());
            return t;
        }
        case E::Kind::Call: {
            const auto& cl = std::get<E::Call>(e.v);
            return refuse_opt_any(*this, call(*this, cl, want), expr_pos(e), &*cl.callee);
        }
        case E::Kind::Method: {
            const auto& m = std::get<E::Method>(e.v);
            Ty t = refuse_opt_any(*this, method_call(*this, m, want), m.name_pos);
            if (recording) type_rows.push_back(TypeAt{m.name_pos, ty_name(t)});
            return t;
        }
        case E::Kind::Member: {
            const auto& m = std::get<E::Member>(e.v);
            Ty t = field(*this, *m.recv, m.name, m.name_pos, want);
            if (recording) type_rows.push_back(TypeAt{m.name_pos, ty_name(t)});
            return t;
        }
        case E::Kind::Index: {
            const auto& ix = std::get<E::Index>(e.v);
            return index_expr(*this, *ix.recv, *ix.index, ix.pos);
        }
        case E::Kind::Unary: return unary(*this, std::get<E::Unary>(e.v), want);
        case E::Kind::Binary: return binary(*this, std::get<E::Binary>(e.v), want);
        case E::Kind::Range: {
            const auto& r = std::get<E::Range>(e.v);
            range_bounds(*this, r.lo, r.hi);
            err_help(Rule::expr_loop_3, r.pos, "a range `a..b` is only a `for` bound, a slice index `xs[a..b]` or a `match` pattern",
                     "to get the values as a list write `[i for i in a..b]` (then `.reversed()`, or a step with "
                     "`[i for i in a..b if (i - a) % k == 0]`); to test membership write `x >= a and x < b`");
            return unknown_ty();
        }
        case E::Kind::MapLit: {
            const auto& m = std::get<E::MapLit>(e.v);
            Ty t = map_literal(*this, m.entries, m.pos, want);
            // The map holds its unique values as a list literal holds its
            // elements: a local given as one is moved into it.
            if (t.is(K::MapOf) && t.args.size() == 2 && is_unique(*this, t.args[1]))
                for (const auto& en : m.entries) take(*this, en.value, Rule::own_uniq_8);
            return t;
        }
        case E::Kind::SetLit: {
            const auto& m = std::get<E::SetLit>(e.v);
            if (m.items.size() == 1) one_sets.insert(check::pos_key(m.pos));
            return set_literal(*this, m.items, m.pos, want);
        }
        case E::Kind::TupleLit: return tuple_lit(*this, std::get<E::TupleLit>(e.v).items, want);
        case E::Kind::If: return if_expr(*this, std::get<E::If>(e.v), want, need);
        case E::Kind::Match: return match_expr(*this, std::get<E::Match>(e.v), want, need);
        case E::Kind::Try: return try_expr(*this, std::get<E::Try>(e.v));
        case E::Kind::Comp: return comprehension(*this, std::get<E::Comp>(e.v), want);
        case E::Kind::OrElse: return or_else(*this, std::get<E::OrElse>(e.v), want);
        case E::Kind::NewRef: return ref_expr(*this, *std::get<E::NewRef>(e.v).value, std::get<E::NewRef>(e.v).pos, want);
        case E::Kind::Closure: return closure(*this, std::get<E::Closure>(e.v), want);
    }
    return unknown_ty();
}

Ty const_type(Checker& c, int64_t i) {
    if (c.const_types[size_t(i)]) return *c.const_types[size_t(i)];
    const auto& k = c.prog.consts[size_t(i)];
    if (c.const_busy[size_t(i)]) {
        c.err_help(Rule::mod_const_3, k.pos, "the value of `" + k.name + "` depends on itself",
                   "constants can refer to other constants, but not in a cycle");
        c.const_types[size_t(i)] = unknown_ty();
        return unknown_ty();
    }
    c.const_busy[size_t(i)] = true;
    auto saved = std::move(c.locals);
    c.locals.clear();
    // A constant's value is typed outside every function.
    bool saved_nothing = c.returns_nothing;
    Ty saved_ret = c.cur_ret;
    c.returns_nothing = true;
    c.cur_ret = Ty::of(K::Unit);
    Ty t = c.expr(k.value);
    c.returns_nothing = saved_nothing;
    c.cur_ret = saved_ret;
    c.locals = std::move(saved);
    c.const_busy[size_t(i)] = false;
    ast::Pos at = expr_pos(k.value);
    if (t.is(K::Unit))
        c.err(Rule::mod_const_2, at, "`" + k.name + "` would be a constant with no value");
    if (t.is(K::Res))
        c.err_help(Rule::ct_const_3, at,
                   "`" + k.name + "` would hold a result that may fail; a constant can't hold a failure",
                   "supply a fallback with `else`: `NAME := parse(text) else 0`");
    if (bool cell = holds_ref(c, t, 0); cell || is_unique(c, t))
        c.err_help(Rule::ct_const_4, at,
                   "`" + k.name + "` would hold " + (cell ? "a `ref` cell" : "a `unique` value") +
                       ", and a constant is an immutable value copied into the program",
                   "a constant is shared by the whole program; make the value inside a function");
    // A constant on a cycle was marked while its value was typed.
    if (!c.const_types[size_t(i)]) c.const_types[size_t(i)] = t;
    return *c.const_types[size_t(i)];
}

Ty name_expr(Checker& c, const ast::Expr::Name& n, const std::optional<Ty>& want) {
    const std::string& name = n.name;
    auto l = c.local(name);
    if (l && l->decl) note_read(c, *l->decl);
    if (auto k = pending_of(c, name)) return read_pending(c, *k, n.pos, want);
    if (l) return narrowed_ty(c, l->ty, n.pos, want);
    if (const int64_t* k = c.const_ids.find(name)) return const_type(c, *k);
    if (name == "self") {
        Diag d = Diag::new_(rules::code(Rule::trait_method_1), n.pos, "`self` is only available in methods declared with `self`")
                     .with_help("declare a method as `fn Type.name(self, ...)`");
        // `fn Rect.grown(by int)` reading `self.w`: the method lost its `self`.
        const ast::FnDecl* f = size_t(c.cur_fn) < c.prog.fns.size() ? &c.prog.fns[size_t(c.cur_fn)] : nullptr;
        if (f && f->owner && !f->receiver)
            d = d.with_help("`" + f->name + "` has no `self`: add it as the first parameter, `fn " + f->owner->name + "." +
                            f->name + "(self, ...)`")
                    .with_fix("add `self`", {fix::replace(f->pos, "(", f->params.empty() ? "(self" : "(self, ")});
        c.push(std::move(d));
        return unknown_ty();
    }
    if (auto t = variant_value(c, name, n.pos, want)) return *t;
    if (const int64_t* f = c.fns.find(name)) return fn_value(c, name, *f, n.pos);
    if (name == "unreachable") {
        c.push(Diag::new_(rules::code(Rule::expr_call_1), n.pos, "`unreachable` is called with a message")
                 .with_help("write `unreachable(\"no such case\")`")
                 .with_sure_fix("call it with a message", {fix::replace(n.pos, name, "unreachable(\"unreachable\")")}));
        return Ty::of(K::Never);
    }
    const auto& builtins = BUILTIN_FN_NAMES();
    if (std::find(builtins.begin(), builtins.end(), name) != builtins.end()) {
        c.err_help(Rule::bootstrap_unsupported, n.pos,
                 "the built-in `" + name + "` can't be used as a value (only functions you declare can, " +
                     rules::code(Rule::type_fn_2) + ")",
                 "wrap it in a function you declare, then pass that function's name");
        return unknown_ty();
    }
    if (std::count(STD_MODULES().begin(), STD_MODULES().end(), name)) {
        c.err_help(Rule::expr_name_1, n.pos, "`" + name + "` is a module, not a value",
                   "name one of its items with a dot, `" + name + ".NAME(...)`; a `#` starts a comment");
        return unknown_ty();
    }
    if (const TypeDef* d = c.type_defs.find(name)) {
        const auto& vs = d->kind == TypeDef::Kind::DEnum ? c.prog.enums[size_t(d->index)].variants
                                                          : std::vector<ast::Variant>{};
        // `V?(none)`, an absent value written as a call of the optional
        // type: `none` is written alone where the type is known.
        for (const ast::Expr* x : c.expr_path) {
            auto* call = std::get_if<ast::Expr::Call>(&x->v);
            auto* q = call ? std::get_if<ast::Expr::Try>(&call->callee->v) : nullptr;
            auto* inner = q ? std::get_if<ast::Expr::Name>(&q->expr->v) : nullptr;
            if (!inner || inner->pos != n.pos) continue;
            c.err_help(Rule::expr_name_1, n.pos, "`" + name + "` is a type, not a value",
                       "an optional is no call: write `none` where its type is known, `mut x := none` assigned a `" +
                           name + "` later, or a field or parameter `x " + name + "? = none`");
            return unknown_ty();
        }
        c.err_help(Rule::expr_name_1, n.pos, "`" + name + "` is a type, not a value",
                 d->kind == TypeDef::Kind::DStruct ? "build a value with `" + name + "(field: value, ...)`"
                 : vs.empty()                       ? "an enum without variants has no values"
                                                    : "use one of its variants, e.g. `" + name + "." + vs[0].name + "`");
        return unknown_ty();
    }
    if (c.trait_ids.has(name)) {
        c.err_help(Rule::expr_name_1, n.pos, "`" + name + "` is a trait, not a value",
                 "call its methods on a value, `x.method()`, or as `" + name + ".method(x)`");
        return unknown_ty();
    }
    // Modules and the standard library's names have rules of their own.
    if (name.find('.') != std::string::npos) return c.gap("a module name used as a value");
    if (is_builtin_type_name(name) || std::count(PRELUDE_TYPE_NAMES().begin(), PRELUDE_TYPE_NAMES().end(), name)) {
        c.err_help(Rule::expr_name_1, n.pos, "`" + name + "` is a type, not a value",
                 name == "int" ? "`int` has no constants: the smallest `int` is written `-9223372036854775807 - 1` and "
                                 "the largest `9223372036854775807`; to convert text write `s.to_int()`"
                               : "a built-in type names a declaration, `x int`, or a typed constructor, `List[int]()`; "
                                 "it is not a value");
        return unknown_ty();
    }
    unknown_name(c, name, n.pos, std::nullopt, nullptr, want);
    return unknown_ty();
}

std::optional<Ty> number_want(const std::optional<Ty>& want) {
    if (want && want->is(K::Opt) && (want->inner().is(K::Sized) || want->inner().is(K::Float))) return want->inner();
    return want;
}

Ty int_literal(Checker& c, const ast::Expr::Int& n, const std::optional<Ty>& want) {
    if (want && (want->is(K::Float) || want->is(K::Sized))) c.typed_literals.insert(check::pos_key(n.pos));
    if (want && want->is(K::Float)) return Ty::of(K::Float);
    if (want && want->is(K::Sized)) {
        sized_literal(c, n.value, false, n.pos, want->name);
        return *want;
    }
    return Ty::of(K::Int);
}

namespace {
struct Range {
    const char* name;
    int64_t lo;
    int64_t hi;
    const char* hi_text;
};
const std::vector<Range>& SIZED_RANGES() {
    static const std::vector<Range> t{
        {"i8", -128, 127, "127"},
        {"i16", -32768, 32767, "32767"},
        {"i32", -2147483648LL, 2147483647LL, "2147483647"},
        {"u8", 0, 255, "255"},
        {"u16", 0, 65535, "65535"},
        {"u32", 0, 4294967295LL, "4294967295"},
        {"u64", 0, INT64_MAX, "18446744073709551615"},
    };
    return t;
}
}  // namespace

// A number as written: `7`, `1.5`, `-3`.
static bool number_literal(const ast::Expr& e) {
    if (std::holds_alternative<ast::Expr::Int>(e.v) || std::holds_alternative<ast::Expr::Float>(e.v)) return true;
    const auto* u = std::get_if<ast::Expr::Unary>(&e.v);
    return u && u->op == ast::UnOp::Neg &&
           (std::holds_alternative<ast::Expr::Int>(u->operand->v) || std::holds_alternative<ast::Expr::Float>(u->operand->v));
}

void sized_literal(Checker& c, const std::string& text, bool neg, ast::Pos at, const std::string& k) {
    if (k == "f32") return;
    auto n = num::parse_int(text);
    if (!n) return;
    int64_t value = neg ? -*n : *n;
    const Range* r = &SIZED_RANGES().back();
    for (const auto& row : SIZED_RANGES())
        if (k == row.name) r = &row;
    if (value >= r->lo && value <= r->hi) return;
    c.err_help(Rule::type_num_13, at, "`" + std::to_string(value) + "` doesn't fit in `" + k + "`",
             "`" + k + "` holds " + std::to_string(r->lo) + " to " + r->hi_text);
}

// `not x` of a value that isn't a `bool`: the test another language's `!x`
// makes of it is written out (`n == 0`, `o == none`, `xs.is_empty()`).
static void not_of(Checker& c, const ast::Expr::Unary& u, const Ty& t) {
    // `not xs.len()` shows `xs.len() == 0`: the operand as written, when short.
    std::string x = short_text(*u.operand).value_or("x");
    std::string what, test;
    if (t.is(K::Opt)) {
        what = "no value";
        test = x + " == none";
    } else if (t.is(K::Int) || t.is(K::Sized)) {
        what = "zero";
        test = x + " == 0";
    } else if (t.is(K::Float)) {
        what = "zero";
        test = x + " == 0.0";
    } else if (t.is(K::Str) || t.is(K::ListOf) || t.is(K::MapOf) || t.is(K::SetOf)) {
        what = "an empty one";
        test = x + ".is_empty()";
    }
    std::string msg = "`not` needs `bool`, found " + c.show(t);
    if (test.empty())
        c.err(Rule::type_bool_1, u.pos, msg);
    else
        c.err_help(Rule::type_bool_1, u.pos, msg, "`not` takes a `bool` alone; to test for " + what + ", write `" + test + "`");
}

Ty unary(Checker& c, const ast::Expr::Unary& u, const std::optional<Ty>& want) {
    if (u.op == ast::UnOp::Spawn) return spawn_expr(c, *u.operand, u.pos);
    bool neg = u.op == ast::UnOp::Neg;
    if (neg) {
        if (auto* lit = std::get_if<ast::Expr::Int>(&u.operand->v)) {
            auto w = number_want(want);
            if (w && w->is(K::Sized)) {
                sized_literal(c, lit->value, true, lit->pos, w->name);
                return *w;
            }
            if (w && w->is(K::Float)) return Ty::of(K::Float);
        }
    }
    // `-2.5` where an `f32?` is wanted negates an `f32`.
    auto nw = number_want(want);
    Ty w = neg ? (nw && is_numeric(*nw) ? *nw : Ty::of(K::Int)) : Ty::of(K::Bool);
    Ty t = c.expr(*u.operand, w);
    if (c.unhandled_failure(t, expr_pos(*u.operand))) return unknown_ty();
    if (t.is(K::Unknown) || t.is(K::Never)) return t;
    if (neg && t.is(K::Int))
        if (auto v = literal_int(*u.operand); v && *v == INT64_MIN)
            c.warn_help(Rule::expr_arith_1, u.pos,
                        "`-(-9223372036854775808)` overflows `int`, so this traps whenever it runs",
                        "an `int` holds -9223372036854775808 to 9223372036854775807: use `std.bigint` for larger values");
    if (neg)
        if (auto r = neg_trait_result(c, t)) {
            if (refuse_derived_operator(c, "Neg", "-", t, u.pos)) return unknown_ty();
            return *r;
        }
    if (neg && t.is(K::Float)) return t;
    if (neg && tensor_elem(c, t)) return t;
    if (auto r = distinct_unary(c, neg, t)) return *r;
    if (neg && t.is(K::Sized)) {
        if (t.name == "i8" || t.name == "i16" || t.name == "i32" || t.name == "f32") return t;
        c.err_help(Rule::type_num_14, u.pos, "unary `-` is not defined for `" + t.name + "`, which is unsigned",
                   // `wrapping_neg` is the signed kinds' alone.
                   "negate it as a signed value, after `.to_int()`, or wrap around with `(0).to_" + t.name +
                       "().wrapping_sub(...)`");
        return unknown_ty();
    }
    Ty target = neg ? Ty::of(K::Int) : Ty::of(K::Bool);
    if (c.accepts(target, t)) return target;
    if (neg) c.err(Rule::trait_op_1, u.pos, "unary `-` needs `int`, found " + c.show(t));
    else not_of(c, u, t);
    return unknown_ty();
}

static std::string help_opt() {
    return "the value can be `none`: take it first with a fallback, `v := x else 0`, or leave with `v := x else "
           "return`; a local that is not `mut` is its value inside `if x != none` (" +
           rules::code(Rule::type_opt_12) + ")";
}
static const char* const HELP_CHAR =
    "a `char` is not a number: `c.code()` is its code, and `char.from_code(c.code() + n)` is the character `n` places on";

static bool is_arith(ast::BinOp op) { return uint8_t(op) <= uint8_t(ast::BinOp::Rem); }

static const char* op_text(ast::BinOp op) {
    static const char* const t[] = {"+", "-", "*", "/", "%", "==", "!=", "<", "<=", ">", ">=", "and", "or"};
    return t[uint8_t(op)];
}

// An integer literal or a length: a count that is never below zero.
static bool never_negative(const ast::Expr& e) {
    if (std::holds_alternative<ast::Expr::Int>(e.v)) return true;
    auto* m = std::get_if<ast::Expr::Method>(&e.v);
    return m && m->args.empty() && (m->name == "len" || m->name == "byte_len");
}

// Whether each `%` letter of a format text meets a value it prints as a
// hole does: `d` or `i` an integer, `s` a text or an integer.
static bool percent_letters_fit(const ast::Expr& format, const Ty& values) {
    auto* s = std::get_if<ast::Expr::Str>(&format.v);
    if (!s) return false;
    std::vector<char> letters;
    const std::string& t = s->value;
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k] != '%') continue;
        if (k + 1 >= t.size()) return false;
        if (t[k + 1] == '%') {
            ++k;
            continue;
        }
        letters.push_back(t[++k]);
    }
    std::vector<Ty> vs = values.is(K::Tuple) ? values.args : std::vector<Ty>{values};
    if (letters.size() != vs.size()) return false;
    for (size_t k = 0; k < vs.size(); ++k) {
        bool integer = vs[k].is(K::Int) || (vs[k].is(K::Sized) && vs[k].name != "f32");
        bool fits = (letters[k] == 'd' || letters[k] == 'i') ? integer : letters[k] == 's' && (integer || vs[k].is(K::Str));
        if (!fits) return false;
    }
    return true;
}

// Whether `x or d` on an optional of `inner` gives what `x else d` does:
// no value of `inner` counts as false for `or`, or the default is the one
// value that does.
static bool falls_back_alike(const Ty& inner, const ast::Expr& d) {
    using E = ast::Expr;
    if (inner.is(K::Struct) || inner.is(K::Enum) || inner.is(K::Char) || inner.is(K::Tuple)) return true;
    if (inner.is(K::Int) || inner.is(K::Sized)) {
        auto* n = std::get_if<E::Int>(&d.v);
        return n && n->value == "0";
    }
    if (inner.is(K::Float)) {
        auto* f = std::get_if<E::Float>(&d.v);
        return f && f->value == 0.0;
    }
    if (inner.is(K::Str)) {
        auto* s = std::get_if<E::Str>(&d.v);
        return s && s->value.empty();
    }
    if (inner.is(K::Bool)) {
        auto* v = std::get_if<E::Bool>(&d.v);
        return v && !v->value;
    }
    if (inner.is(K::ListOf)) {
        auto* l = std::get_if<E::ListLit>(&d.v);
        return l && l->items.empty();
    }
    return false;
}

// The value of an integer written with literals alone (`-5`, `(2 + 3) * 4`);
// none when a part is something else or the value doesn't fit, whose trap
// its own operation reports.
std::optional<int64_t> literal_int(const ast::Expr& e, int64_t depth) {
    if (depth > 64) return std::nullopt;
    if (auto* i = std::get_if<ast::Expr::Int>(&e.v)) {
        int64_t v = 0;
        bool neg = !i->value.empty() && i->value[0] == '-';
        if (i->value.size() == size_t(neg) || i->value.size() > 20) return std::nullopt;
        for (size_t k = size_t(neg); k < i->value.size(); ++k) {
            char d = i->value[k];
            if (d < '0' || d > '9' || __builtin_mul_overflow(v, int64_t(10), &v) ||
                __builtin_sub_overflow(v, int64_t(d - '0'), &v))
                return std::nullopt;
        }
        if (!neg && __builtin_sub_overflow(int64_t(0), v, &v)) return std::nullopt;
        return v;
    }
    if (auto* u = std::get_if<ast::Expr::Unary>(&e.v); u && u->op == ast::UnOp::Neg) {
        // The smallest `int` is written as the negation of a literal one past the largest.
        if (auto* i = std::get_if<ast::Expr::Int>(&u->operand->v); i && i->value == "9223372036854775808") return INT64_MIN;
        auto v = literal_int(*u->operand, depth + 1);
        int64_t r = 0;
        if (!v || __builtin_sub_overflow(int64_t(0), *v, &r)) return std::nullopt;
        return r;
    }
    auto* b = std::get_if<ast::Expr::Binary>(&e.v);
    if (!b) return std::nullopt;
    auto l = literal_int(*b->lhs, depth + 1), r = literal_int(*b->rhs, depth + 1);
    if (!l || !r) return std::nullopt;
    int64_t out = 0;
    switch (b->op) {
        case ast::BinOp::Add: return __builtin_add_overflow(*l, *r, &out) ? std::nullopt : std::optional(out);
        case ast::BinOp::Sub: return __builtin_sub_overflow(*l, *r, &out) ? std::nullopt : std::optional(out);
        case ast::BinOp::Mul: return __builtin_mul_overflow(*l, *r, &out) ? std::nullopt : std::optional(out);
        case ast::BinOp::Div:
        case ast::BinOp::Rem:
            if (*r == 0) return std::nullopt;
            // Only the quotient of the smallest `int` by -1 overflows; any
            // value's remainder by -1 is 0.
            if (*r == -1) return b->op == ast::BinOp::Div && *l == INT64_MIN ? std::nullopt : std::optional(b->op == ast::BinOp::Div ? -*l : 0);
            return b->op == ast::BinOp::Div ? *l / *r : *l % *r;
        default: return std::nullopt;
    }
}

// An operation on literals alone that traps whenever it runs: said at check
// time, in the trap's words; the build still goes on.
static void literal_trap(Checker& c, const ast::Expr::Binary& b) {
    auto l = literal_int(*b.lhs), r = literal_int(*b.rhs);
    std::string op = op_text(b.op);
    // A zero divisor traps whatever the value it divides.
    if (!l && r && *r == 0 && (b.op == ast::BinOp::Div || b.op == ast::BinOp::Rem))
        return c.warn_help(Rule::expr_arith_3, b.pos, "this divides by zero, so it traps whenever it runs",
                           "divide by a value that can't be zero");
    if (!l || !r) return;
    std::string text = std::to_string(*l) + " " + op + " " + std::to_string(*r);
    int64_t out = 0;
    bool over = (b.op == ast::BinOp::Add && __builtin_add_overflow(*l, *r, &out)) ||
                (b.op == ast::BinOp::Sub && __builtin_sub_overflow(*l, *r, &out)) ||
                (b.op == ast::BinOp::Mul && __builtin_mul_overflow(*l, *r, &out)) ||
                (b.op == ast::BinOp::Div && *r == -1 && *l == INT64_MIN);
    if (over)
        c.warn_help(Rule::expr_arith_1, b.pos, "`" + text + "` overflows `int`, so this traps whenever it runs",
                    "an `int` holds -9223372036854775808 to 9223372036854775807: use `std.bigint` for larger values");
    else if ((b.op == ast::BinOp::Div || b.op == ast::BinOp::Rem) && *r == 0)
        c.warn_help(Rule::expr_arith_3, b.pos, "division by zero in `" + text + "`, so this traps whenever it runs",
                    "divide by a value that can't be zero");
}

// `(250).to_u8() + 10`: the sized operation on literals alone traps as
// the `int` one does, at its operator, in the trap's words.
static void sized_literal_trap(Checker& c, const ast::Expr::Binary& b, const std::string& k) {
    const Range* r = nullptr;
    for (const auto& row : SIZED_RANGES())
        if (k == row.name) r = &row;
    if (!r) return;
    __int128 hi = k == "u64" ? (__int128(1) << 64) - 1 : __int128(r->hi);
    bool converted = false;
    auto operand = [&](const ast::Expr& e) -> std::optional<int64_t> {
        if (auto v = literal_int(e)) return v;
        auto* m = std::get_if<ast::Expr::Method>(&e.v);
        if (!m || !m->args.empty() || m->name != "to_" + k) return std::nullopt;
        auto v = literal_int(*m->recv);
        // One that doesn't fit traps at its conversion, told there.
        if (!v || *v < r->lo || __int128(*v) > hi) return std::nullopt;
        converted = true;
        return v;
    };
    auto l = operand(*b.lhs), rv = operand(*b.rhs);
    if (!l || !rv || !converted) return;
    __int128 x = *l, y = *rv, out = 0;
    switch (b.op) {
        case ast::BinOp::Add: out = x + y; break;
        case ast::BinOp::Sub: out = x - y; break;
        case ast::BinOp::Mul: out = x * y; break;
        default: return;
    }
    if (out >= r->lo && out <= hi) return;
    std::string text = std::to_string(*l) + " " + op_text(b.op) + " " + std::to_string(*rv);
    c.warn_help(Rule::expr_arith_1, b.pos, "`" + text + "` overflows `" + k + "`, so this traps whenever it runs",
                "`" + k + "` holds " + std::to_string(r->lo) + " to " + r->hi_text);
}

void literal_call_trap(Checker& c, const ast::Expr::Method& m) {
    // A shift count outside 0..=63 traps whatever `int` it shifts.
    auto* n = std::get_if<ast::Expr::Name>(&m.recv->v);
    auto l = n ? c.local(n->name) : std::nullopt;
    // An empty text to split by or to find traps whatever text it is given.
    bool text_recv = std::holds_alternative<ast::Expr::Str>(m.recv->v) ||
                     std::holds_alternative<ast::Expr::Interp>(m.recv->v) || (l && l->ty.is(K::Str));
    static const std::vector<std::tuple<const char*, Rule, const char*>> finders = {
        {"split", Rule::type_str_4, "a non-empty separator"},
        {"replace", Rule::type_str_14, "a non-empty text to find"},
        {"count", Rule::type_str_18, "a non-empty text to find"}};
    if (text_recv && !m.args.empty() && !m.args[0].label)
        if (auto* s = std::get_if<ast::Expr::Str>(&m.args[0].value.v); s && s->value.empty())
            for (const auto& [name, rule, what] : finders)
                if (m.name == name)
                    return c.warn_help(rule, m.name_pos,
                                       "`" + m.name + "` needs " + what + ", so this traps whenever it runs",
                                       m.name == "split" ? "the characters of a text are `s.chars()`"
                                                         : "look for a text of at least one character");
    // A count written below what the call takes traps whatever it is given:
    // a text split into fewer than one part or repeated fewer than no
    // times, a list cut into chunks of fewer than one element.
    bool list_recv = std::holds_alternative<ast::Expr::ListLit>(m.recv->v) || (l && l->ty.is(K::ListOf));
    size_t at = m.name == "split" ? 1 : 0;
    static const std::vector<std::tuple<const char*, bool, Rule, int64_t, const char*>> counts = {
        {"split", true, Rule::type_str_4, 1, "the limit of `split` must be at least 1"},
        {"repeat", true, Rule::type_str_10, 0, "`repeat` needs a count of 0 or more"},
        {"chunks", false, Rule::type_coll_17, 1, "`chunks` needs a count of at least 1"}};
    if (m.args.size() == at + 1 && !m.args[at].label)
        if (auto k = literal_int(m.args[at].value))
            for (const auto& [name, on_text, rule, least, what] : counts)
                if (m.name == name && (on_text ? text_recv : list_recv) && *k < least)
                    return c.warn_help(rule, m.name_pos,
                                       std::string(what) + ", not " + std::to_string(*k) + ", so this traps whenever it runs",
                                       "give a count of at least " + std::to_string(least));
    bool int_recv = literal_int(*m.recv) || (l && l->ty.is(K::Int));
    if ((m.name == "shl" || m.name == "shr") && int_recv && m.args.size() == 1 && !m.args[0].label) {
        auto n = literal_int(m.args[0].value);
        if (n && (*n < 0 || *n > 63))
            c.warn_help(Rule::expr_bit_2, m.name_pos,
                        "shift count `" + std::to_string(*n) + "` is outside `0..=63`, so this traps whenever it runs",
                        "a shift moves the 64 bits of an `int` by 0 to 63 places");
        return;
    }
    static const std::vector<std::tuple<const char*, int64_t, int64_t>> ranges = {
        {"to_i8", -128, 127},       {"to_i16", -32768, 32767}, {"to_i32", INT32_MIN, INT32_MAX}, {"to_u8", 0, 255},
        {"to_u16", 0, 65535},       {"to_u32", 0, 4294967295}, {"to_u64", 0, INT64_MAX},
    };
    // A literal carried through conversions that keep it (`200.to_u8()`,
    // then `.to_int()`) is still that number: `200.to_u8().to_i8()` traps
    // as surely as `200.to_i8()`. A conversion that traps itself has its own
    // warning, and the chain's value stops there.
    std::function<std::optional<int64_t>(const ast::Expr&)> kept = [&](const ast::Expr& e) -> std::optional<int64_t> {
        auto* inner = std::get_if<ast::Expr::Method>(&e.v);
        if (!inner) return literal_int(e);
        if (!inner->args.empty()) return std::nullopt;
        auto x = kept(*inner->recv);
        if (!x || inner->name == "to_int") return x;
        for (const auto& [name, lo, hi] : ranges)
            if (inner->name == name) return *x < lo || *x > hi ? std::nullopt : x;
        return std::nullopt;
    };
    auto v = kept(*m.recv);
    if (!v) return;
    if (!m.args.empty()) return;
    for (const auto& [name, lo, hi] : ranges)
        if (m.name == name && (*v < lo || *v > hi))
            c.warn_help(Rule::type_num_15, m.name_pos,
                        "`" + std::to_string(*v) + "` doesn't fit in `" + std::string(name + 3) +
                            "`, so this traps whenever it runs",
                        // An `int` reaches only half a `u64`'s range, so saying its
                        // top is the `int`'s would misstate the type.
                        std::string(name) == "to_u64"
                            ? "`u64` holds 0 to 18446744073709551615; from an `int` it takes 0 to 9223372036854775807"
                            : "`" + std::string(name + 3) + "` holds " + std::to_string(lo) + " to " + std::to_string(hi));
}

Ty binary(Checker& c, const ast::Expr::Binary& b, const std::optional<Ty>& want) {
    std::string op = op_text(b.op);
    if (b.op == ast::BinOp::And || b.op == ast::BinOp::Or) {
        for (const ast::Expr* side : {&*b.lhs, &*b.rhs}) {
            Ty t = c.expr(*side, Ty::of(K::Bool));
            // `r or d` on a failable r is a fallback, as for an optional: the
            // `?` fix of the plain report would pass the error on instead.
            if (t.is(K::Res) && b.op == ast::BinOp::Or && side == &*b.lhs && !t.args.empty()) {
                Diag d = Diag::new_(rules::code(Rule::err_use_1), expr_pos(*side),
                                    "this can fail, and the failure isn't handled")
                             .with_help("a fallback for a value that can fail is `x else d`")
                             .with_sure_fix("write `else`", {fix::operands_fix(b.pos, "or", "$l else $r")});
                if (!falls_back_alike(t.inner(), *b.rhs)) {
                    d.fixes.back().sure = false;
                    *d.help += "; unlike `or` elsewhere, it keeps a value such as `0` or `\"\"`";
                }
                c.push(std::move(d));
                c.expr(*b.rhs);
                return unknown_ty();
            }
            if (c.unhandled_failure(t, expr_pos(*side))) continue;
            if (c.accepts(Ty::of(K::Bool), t)) continue;
            Diag d = Diag::new_(rules::code(Rule::type_bool_1), expr_pos(*side),
                                "`" + op + "` needs `bool` operands, found " + c.show(t));
            if (t.is(K::Opt) && b.op == ast::BinOp::Or) {
                d = d.with_help("a default for a value that may be `none` is `x else d`")
                        .with_sure_fix("write `else`", {fix::operands_fix(b.pos, "or", "$l else $r")});
                // `x or d` elsewhere falls back on a present `0` or `""` too,
                // which `else` keeps: the rewrite is written only where that
                // can't differ.
                if (side != &*b.lhs || !falls_back_alike(t.inner(), *b.rhs)) {
                    d.fixes.back().sure = false;
                    *d.help += "; unlike `or` elsewhere, it keeps a present value such as `0` or `\"\"`";
                }
            }
            else if (t.is(K::Opt))
                d = d.with_help("`" + op + "` takes `bool`; a default for a value that may be `none` is `x else d`");
            c.push(std::move(d));
        }
        return Ty::of(K::Bool);
    }
    (void)want;
    if (pending_none_compare(c, b.op, *b.lhs, *b.rhs)) return Ty::of(K::Bool);
    // `none == none`: neither side gives the other a type.
    if (auto* n = std::get_if<ast::Expr::NoneLit>(&b.lhs->v); n && std::holds_alternative<ast::Expr::NoneLit>(b.rhs->v)) {
        refuse_untyped_none(c, n->pos);
        return is_arith(b.op) ? unknown_ty() : Ty::of(K::Bool);
    }
    settle_by_operand(c, *b.lhs, *b.rhs);
    Ty lt = c.expr(*b.lhs);
    if (refuse_none_compare(c, b.op, lt, *b.rhs)) return Ty::of(K::Bool);
    // A literal compared with an optional takes the type of its value
    // (`o == 7` for a `u8?`).
    Ty rt = c.expr(*b.rhs, number_literal(*b.rhs) && lt.is(K::Opt) ? lt.inner() : lt);
    if (refuse_none_compare(c, b.op, rt, *b.lhs)) return Ty::of(K::Bool);
    // `g == none` tests presence, whatever the inner type: the build compares
    // the word with zero, so the inner type needs no `Eq`.
    if ((b.op == ast::BinOp::Eq || b.op == ast::BinOp::Ne) && (lt.is(K::Opt) || rt.is(K::Opt)) &&
        (std::holds_alternative<ast::Expr::NoneLit>(b.lhs->v) || std::holds_alternative<ast::Expr::NoneLit>(b.rhs->v)))
        return Ty::of(K::Bool);
    char_code_fix(c, *b.lhs, *b.rhs);
    if (lt.is(K::Int) && rt.is(K::Float) && std::holds_alternative<ast::Expr::Int>(b.lhs->v)) lt = rt;
    // A literal on the left takes the sized type of the right, or of its
    // value for an optional (`-3 == o` for an `i32?`).
    const Ty* sized = rt.is(K::Sized) ? &rt : rt.is(K::Opt) && rt.inner().is(K::Sized) && !is_arith(b.op) ? &rt.inner() : nullptr;
    if (lt.is(K::Int) && sized && number_literal(*b.lhs)) {
        bool neg = std::holds_alternative<ast::Expr::Unary>(b.lhs->v);
        const ast::Expr& digits = neg ? *std::get<ast::Expr::Unary>(b.lhs->v).operand : *b.lhs;
        if (const auto* lit = std::get_if<ast::Expr::Int>(&digits.v)) {
            sized_literal(c, lit->value, neg, lit->pos, sized->name);
            lt = *sized;
        }
    } else if (lt.is(K::Float) && sized && sized->name == "f32" && number_literal(*b.lhs)) {
        lt = *sized;
    }
    if (tensor_literal_operand(c, lt, rt, *b.rhs)) rt = Ty::of(K::Float);
    else if (tensor_literal_operand(c, rt, lt, *b.lhs)) lt = Ty::of(K::Float);
    // `-1` as a stand-in for absence never equals an optional's value.
    if (auto* u = std::get_if<ast::Expr::Unary>(&b.rhs->v);
        u && u->op == ast::UnOp::Neg && std::holds_alternative<ast::Expr::Int>(u->operand->v) &&
        (b.op == ast::BinOp::Eq || b.op == ast::BinOp::Ne) && lt.is(K::Opt) && lt.inner().is(K::Int))
        c.err_help(Rule::expr_cmp_3, expr_pos(*b.rhs),
                   "this compares an optional with a negative number, so it's never equal: absence is `none`",
                   "write `== none`, or bind it: `if i := ...`");
    Ty fallback = is_arith(b.op) ? unknown_ty() : Ty::of(K::Bool);
    if (lt.is(K::Unknown) || lt.is(K::Never) || rt.is(K::Unknown) || rt.is(K::Never)) return fallback;
    if (c.unhandled_failure(lt, expr_pos(*b.lhs)) || c.unhandled_failure(rt, expr_pos(*b.rhs))) return unknown_ty();
    if (rt.is(K::Str) && enum_text_operand(c, b.op, lt, *b.rhs)) return Ty::of(K::Bool);
    // `c == "a"`: a character compared with text, most often a character
    // written in double quotes. A `+` keeps the interpolation of text below.
    if (lt.is(K::Char) && rt.is(K::Str) && !is_arith(b.op)) {
        c.push(Diag::new_(rules::code(Rule::trait_op_3), b.pos,
                          std::string("`") + op_text(b.op) + "` needs operands of one type, found " + c.show(lt) + " and " +
                              c.show(rt))
                   .with_help("a character is written in single quotes: 'a'")
                   .with_sure_fix("write a character literal", {fix::char_literal_fix(expr_pos(*b.rhs))}));
        return Ty::of(K::Bool);
    }
    size_t mark = c.diags.size();
    Ty out = operator_on(c, b.op, lt, rt, b.pos);
    if (out.is(K::Int) && lt.is(K::Int) && rt.is(K::Int)) literal_trap(c, b);
    else if (same(out, lt) && same(out, rt)) sized_literal_trap(c, b, c.ty_name(out));
    if (b.op == ast::BinOp::Div && out.is(K::Int) && lt.is(K::Int) && rt.is(K::Int)) c.int_divisions[check::pos_key(b.pos)] = b.pos;
    // A length or a literal is never negative: two such operands have one
    // remainder whichever sign it takes.
    auto counted = [](const ast::Expr& e) {
        if (const auto* m = std::get_if<ast::Expr::Method>(&e.v)) return m->args.empty() && m->name == "len";
        return std::holds_alternative<ast::Expr::Int>(e.v);
    };
    if (b.op == ast::BinOp::Rem && out.is(K::Int) && lt.is(K::Int) && rt.is(K::Int) && !(counted(*b.lhs) && counted(*b.rhs)))
        c.int_remainders[check::pos_key(b.pos)] = b.pos;
    // `n % 2 == 0` holds for the same numbers whichever sign a remainder takes.
    if (b.op == ast::BinOp::Eq || b.op == ast::BinOp::Ne)
        for (const auto* side : {&*b.lhs, &*b.rhs}) {
            const auto* other = side == &*b.lhs ? &*b.rhs : &*b.lhs;
            const auto* zero = std::get_if<ast::Expr::Int>(&other->v);
            if (const auto* r = std::get_if<ast::Expr::Binary>(&side->v); r && r->op == ast::BinOp::Rem && zero &&
                                                                         zero->value == "0")
                c.int_remainders.erase(check::pos_key(r->pos));
        }
    // Where an `int` is wanted, making the operation a `float` only moves the
    // error: the conversion is offered, not written.
    if (want && want->is(K::Int))
        for (size_t k = mark; k < c.diags.size(); ++k)
            if (c.diags[k].rule == rules::code(Rule::trait_op_3))
                for (auto& f : c.diags[k].fixes)
                    if (f.title == "convert with `.to_float()`") f.sure = false;
    // So where a sized number or a `float` is wanted, widening to `int`.
    if (want && (want->is(K::Sized) || want->is(K::Float)))
        for (size_t k = mark; k < c.diags.size(); ++k)
            if (c.diags[k].rule == rules::code(Rule::trait_op_3))
                for (auto& f : c.diags[k].fixes)
                    if (f.title == "convert with `.to_int()`") f.sure = false;
    // Where a number is wanted (a function's `int` result), text joined
    // from it only moves the error.
    if (want && (want->is(K::Int) || want->is(K::Float) || want->is(K::Sized) || want->is(K::Bool)))
        for (size_t k = mark; k < c.diags.size(); ++k)
            if (c.diags[k].rule == rules::code(Rule::trait_op_3))
                for (auto& f : c.diags[k].fixes)
                    if (f.title == "interpolate") f.sure = false;
    // Text and a number joined by `+` is text only when a side is written as
    // text; `x + 1` with an `x` that was meant to be a number stays addition.
    auto written_text = [](const ast::Expr& e) {
        return std::holds_alternative<ast::Expr::Str>(e.v) || std::holds_alternative<ast::Expr::Interp>(e.v);
    };
    // Text and a character are joined by every language that adds them.
    bool text_and_char = (lt.is(K::Str) && rt.is(K::Char)) || (lt.is(K::Char) && rt.is(K::Str));
    // Java's chains: after the first text every `+` joins, so the rest of
    // the chain is pieces too; numbers added before it are one sum.
    if (b.op == ast::BinOp::Add) {
        const auto* sum = std::get_if<ast::Expr::Binary>(&b.lhs->v);
        bool summed = sum && is_arith(sum->op) && (lt.is(K::Int) || lt.is(K::Float) || lt.is(K::Sized));
        for (size_t k = mark; k < c.diags.size(); ++k)
            if (c.diags[k].rule == rules::code(Rule::trait_op_3))
                for (auto& f : c.diags[k].fixes)
                    if (f.title == "interpolate")
                        for (auto& e : f.edits) e.text = summed ? "\"$sp$rp$c\"" : "\"$lp$rp$c\"";
    }
    if (b.op == ast::BinOp::Add && !written_text(*b.lhs) && !written_text(*b.rhs) && !text_and_char)
        for (size_t k = mark; k < c.diags.size(); ++k)
            if (c.diags[k].rule == rules::code(Rule::trait_op_3))
                for (auto& f : c.diags[k].fixes)
                    if (f.title == "interpolate") f.sure = false;
    // `"%d" % x` elsewhere prints `x` as its letter says, a float cut to an
    // integer for `d`; a hole prints the value as it is, so only values the
    // letters print unchanged are written into holes on their own.
    if (b.op == ast::BinOp::Rem && lt.is(K::Str) && !percent_letters_fit(*b.lhs, rt))
        for (size_t k = mark; k < c.diags.size(); ++k)
            if (c.diags[k].rule == rules::code(Rule::trait_op_3) || c.diags[k].rule == rules::code(Rule::trait_op_1))
                for (auto& f : c.diags[k].fixes)
                    if (f.title == "interpolate") f.sure = false;
    // `s * n` gives empty text for a count below zero where it is written so,
    // and `repeat` stops the program: certain only for a count that can't be.
    if (b.op == ast::BinOp::Mul && lt.is(K::Str) && !never_negative(*b.rhs))
        for (size_t k = mark; k < c.diags.size(); ++k)
            for (auto& f : c.diags[k].fixes)
                if (f.title == "write `.repeat`") {
                    f.title += " (a count below zero stops the program, not giving empty text)";
                    f.sure = false;
                }
    return out;
}

// An operator on two operand types, also for callers that typed the operands
// themselves.
Ty operator_on(Checker& ck, ast::BinOp bop, const Ty& lt, const Ty& rt, ast::Pos at) {
    std::string op = op_text(bop);
    bool arith = is_arith(bop);
    Ty fallback = arith ? unknown_ty() : Ty::of(K::Bool);
    if (lt.is(K::Unknown) || lt.is(K::Never) || rt.is(K::Unknown) || rt.is(K::Never)) return fallback;
    if (ck.unhandled_failure(lt, at) || ck.unhandled_failure(rt, at)) return unknown_ty();
    if (!has_value(lt) || !has_value(rt)) {
        ck.err(Rule::trait_op_1, at, "an operand of `" + op + "` produces no value");
        return unknown_ty();
    }
    if (auto t = tensor_binary(ck, op, arith, lt, rt, at)) return *t;
    bool one = same(lt, rt) || (!arith && (ck.accepts(lt, rt) || ck.accepts(rt, lt)));
    if (!one) {
        Diag d = Diag::new_(rules::code(Rule::trait_op_3), at,
                            "`" + op + "` needs operands of one type, found " + ck.show(lt) + " and " + ck.show(rt));
        if (arith && lt.is(K::Int) && rt.is(K::Float))
            d = d.with_help("`int` and `float` don't mix: convert the integer with `n.to_float()`")
                    .with_sure_fix("convert with `.to_float()`", {fix::operands_fix(at, op, "$l.to_float() " + op + " $r")});
        else if (arith && lt.is(K::Float) && rt.is(K::Int))
            d = d.with_help("`int` and `float` don't mix: convert the integer with `n.to_float()`")
                    .with_sure_fix("convert with `.to_float()`", {fix::operands_fix(at, op, "$l " + op + " $r.to_float()")});
        else if (bop == ast::BinOp::Add && (lt.is(K::Str) || rt.is(K::Str)))
            d = d.with_help("build text with interpolation: \"{a}{b}\"")
                    .with_sure_fix("interpolate", {fix::operands_fix(at, "+", "\"$lp$rp\"")});
        else if (bop == ast::BinOp::Rem && lt.is(K::Str))
            d = d.with_help("ZYL has no `%` formatting; interpolate the values: \"n is {n}\"")
                    .with_sure_fix("interpolate", {fix::operands_fix(at, "%", "$f")});
        else if (bop == ast::BinOp::Mul && lt.is(K::Str))
            d = d.with_help("repeat a string with `s.repeat(n)`")
                    .with_sure_fix("write `.repeat`", {fix::operands_fix(at, "*", "$l.repeat($r)")});
        else if (bop == ast::BinOp::Mul && lt.is(K::ListOf) && rt.is(K::Int))
            // Python's `[0] * n`: the rule's general help would say to convert.
            d = d.with_help("a list of n copies of a value is a comprehension: `[v for _ in 0..n]`");
        else if (arith && (lt.is(K::Opt) || rt.is(K::Opt)))
            d = d.with_help(help_opt());
        else if (lt.is(K::Int) && rt.is(K::Sized) && rt.name != "f32")
            d = d.with_help("`int` and " + ck.show(rt) + " don't mix: widen the sized value with `x.to_int()`")
                    .with_sure_fix("convert with `.to_int()`", {fix::operands_fix(at, op, "$l " + op + " $r.to_int()")});
        else if (rt.is(K::Int) && lt.is(K::Sized) && lt.name != "f32")
            d = d.with_help(ck.show(lt) + " and `int` don't mix: widen the sized value with `x.to_int()`")
                    .with_sure_fix("convert with `.to_int()`", {fix::operands_fix(at, op, "$l.to_int() " + op + " $r")});
        else if (arith && ((lt.is(K::Char) && rt.is(K::Int)) || (lt.is(K::Int) && rt.is(K::Char))))
            d = d.with_help(HELP_CHAR);
        else if (bop == ast::BinOp::Lt && lt.is(K::Conc) && lt.name == "Channel")
            // Go's `ch <- v` reads as `ch < -v`.
            d = d.with_help("ZYL has no channel arrow `<-`: send with `ch.send(x)`, receive with `v := ch.recv() else break`");
        else if (auto h = distinct_mix(ck, lt, rt)) {
            d.rule = rules::code(Rule::type_distinct_4);
            d = d.with_help(*h);
        }
        ck.push(std::move(d));
        return fallback;
    }
    // `x < o` with `o` a `T?`, or `s == a` with `a` an `any Trait`, passes
    // the one-type test (the wider side takes the other), but only equality
    // reaches into an optional: the order is the optional's, and an `any`
    // value's equality is its trait's.
    bool order = bop != ast::BinOp::Eq && bop != ast::BinOp::Ne;
    bool wider_right = (rt.is(K::Opt) && !lt.is(K::Opt) && order) || (rt.is(K::AnyOf) && !lt.is(K::AnyOf));
    if (!arith) return comparison(ck, bop, wider_right ? rt : lt, at);
    if (auto t = distinct_arith(ck, bop, lt, at)) return *t;
    if (auto t = op_trait_result(ck, bop, lt)) {
        if (refuse_derived_operator(ck, op_trait_name(bop), op, lt, at)) return unknown_ty();
        return *t;
    }
    if (lt.is(K::Int)) return lt;
    if (lt.is(K::Sized) && !(lt.name == "f32" && bop == ast::BinOp::Rem)) return lt;
    if (lt.is(K::Float) && bop != ast::BinOp::Rem) return lt;
    if (lt.is(K::Bytes) && bop == ast::BinOp::Add) return lt;
    if (lt.is(K::Str) && bop == ast::BinOp::Add) {
        ck.push(Diag::new_(rules::code(Rule::trait_op_1), at, "`+` doesn't join strings")
                 .with_help("build text with interpolation: \"{a}{b}\"; a part that holds a quoted string or its own "
                            "interpolation can't sit inside `{}`, so bind it to a name first: `part := ...`")
                 .with_sure_fix("interpolate", {fix::operands_fix(at, "+", "\"$lp$rp$c\"")}));
        return unknown_ty();
    }
    if (lt.is(K::ListOf) && bop == ast::BinOp::Add) {
        ck.push(Diag::new_(rules::code(Rule::trait_op_1), at, "`+` doesn't join lists")
                 .with_help("write `xs.concat(ys)` for a new list, or `xs.extend(ys)` to grow `xs` in place")
                 .with_sure_fix("write `.concat`", {fix::operands_fix(at, "+", "$l.concat($r)")}));
        return unknown_ty();
    }
    if (lt.is(K::Opt)) {
        ck.err_help(Rule::trait_op_1, at, "`" + op + "` is not defined for " + ck.show(lt), help_opt());
    } else if (lt.is(K::Char) && bop == ast::BinOp::Sub) {
        ck.push(Diag::new_(rules::code(Rule::trait_op_1), at, "`-` is not defined for `char`")
                 .with_help("subtract the codes: `a.code() - b.code()`")
                 .with_sure_fix("subtract the codes", {fix::operands_fix(at, "-", "$l.code() - $r.code()")}));
    } else if (lt.is(K::Char)) {
        ck.err_help(Rule::trait_op_1, at, "`" + op + "` is not defined for `char`", HELP_CHAR);
    } else if (lt.is(K::Str) && bop == ast::BinOp::Rem) {
        // `"hi %s" % name`: the formatting habit with a text value.
        ck.push(Diag::new_(rules::code(Rule::trait_op_1), at, "`%` is not defined for `str`")
                 .with_help("ZYL has no `%` formatting; interpolate the values: \"n is {n}\"")
                 .with_sure_fix("interpolate", {fix::operands_fix(at, "%", "$f")}));
    } else if ((lt.is(K::Float) || lt.name == "f32") && bop == ast::BinOp::Rem) {
        // The default help ("operators work on numbers") reads as nonsense for a float.
        ck.err_help(Rule::trait_op_1, at, "`%` is not defined for " + ck.show(lt),
                    "`%` takes two integers; for the remainder of floats, rounded down, write "
                    "`a - (a / b).floor() * b`");
    } else {
        ck.err(Rule::trait_op_1, at, "`" + op + "` is not defined for " + ck.show(lt));
    }
    return unknown_ty();
}

// A comparison of operands of one type: `Ord` for the orderings, `Eq` for
// the others.
Ty comparison(Checker& c, ast::BinOp op, const Ty& lt, ast::Pos at) {
    bool order = op == ast::BinOp::Lt || op == ast::BinOp::Le || op == ast::BinOp::Gt || op == ast::BinOp::Ge;
    int64_t tr = order ? c.ord : c.eq;
    if (tr < 0 || implements(c, lt, tr)) return Ty::of(K::Bool);
    Diag d = Diag::new_(rules::code(Rule::expr_cmp_1), at,
                        "`" + std::string(op_text(op)) + "` needs a type that implements `" +
                            c.prog.traits[size_t(tr)].name + "`, and " + c.show(lt) + " doesn't");
    if (auto h = how_to_implement(c, lt, tr)) d = d.with_help(*h);
    else if (lt.is(K::Opt)) d = d.with_help(help_opt());
    // `any Eq` reads as a type with `==`: two of them may hold values of
    // two types, which `eq(self, other Self)` can't compare (trait.any.4).
    else if (lt.is(K::AnyOf) && lt.index == tr)
        d = d.with_help("two " + c.show(lt) + " values may hold values of different types, and `" +
                        c.prog.traits[size_t(tr)].name + "` compares a value with one of its own type only: compare "
                        "what a method of the trait gives (a key, a text), or use a type parameter `[T " +
                        c.prog.traits[size_t(tr)].name + "]` over a list of one type");
    c.push(std::move(d));
    return Ty::of(K::Bool);
}

Agree new_agree(std::optional<Ty> expect, bool need, std::string noun, std::string what) {
    Agree a;
    a.expect = std::move(expect);
    a.need = need;
    a.noun = std::move(noun);
    a.what = std::move(what);
    return a;
}

Ty agree_result(const Agree& a) {
    if (!a.need) return Ty::of(K::Unit);
    if (a.first) return *a.first;
    return a.failed ? unknown_ty() : Ty::of(K::Never);
}

static bool only_none(const std::vector<ast::Stmt>& body) {
    if (body.size() != 1) return false;
    auto* ev = std::get_if<ast::Stmt::Eval>(&body[0].v);
    return ev && std::holds_alternative<ast::Expr::NoneLit>(ev->value.v);
}

void agree_block(Checker& c, Agree& a, const std::vector<ast::Stmt>& body, ast::Pos at) {
    if (a.need && !a.expect && only_none(body)) {
        a.nones.push_back(std::get<ast::Expr::NoneLit>(std::get<ast::Stmt::Eval>(body[0].v).value.v).pos);
        return;
    }
    auto saved_hint = c.block_hint;
    auto saved_res = c.hint_res;
    c.block_hint = a.expect ? a.expect : a.first;
    c.hint_res = a.expect ? a.res : std::nullopt;
    // A branch of the `if` or `match` that ends a `T ! str` body ends it too.
    bool text_tail_branch = a.need && c.text_tail_ifs.count(check::pos_key(at)) > 0;
    if (text_tail_branch) note_text_tail_if(c, body);
    Ty t = c.block(body, a.need);
    c.block_hint = saved_hint;
    c.hint_res = saved_res;
    if (!a.need) return;
    if (text_tail_branch && text_tail(c, body, t)) t = Ty::of(K::Never);
    ast::Pos p = body.empty() ? at : stmt_pos(body.back());
    if (a.expect && !t.is(K::Unit)) {
        if (c.accepts(*a.expect, t) || (a.res && c.accepts(*a.res, t))) {
            if (!t.is(K::Never)) a.first = *a.expect;
        } else {
            a.failed = true;
            std::string m = "this " + a.noun + " is " + c.show(t) + ", but " + c.show(*a.expect) + " is expected";
            // `=> { "num {v}" }`: another language's block around the arm's value.
            if (!c.unhandled_failure(t, p) && t.is(K::SetOf) && !has_unknown(t.inner()) && same(t.inner(), *a.expect) &&
                c.one_sets.count(check::pos_key(p)))
                c.push(Diag::new_(rules::code(Rule::expr_if_4), p, m)
                           .with_help("braces make a set, here of one value; a value stands alone after `=>`")
                           .with_sure_fix("remove the braces", {fix::unbrace_one_fix(p)}));
            else if (!c.unhandled_failure(t, p))
                c.err(Rule::expr_if_4, p, m);
        }
        return;
    }
    if (t.is(K::Never)) return;
    if (t.is(K::Unknown)) {
        a.failed = true;
        return;
    }
    if (t.is(K::Unit)) {
        a.failed = true;
        c.no_value_branch = true;
        if (!body.empty()) c.text_fail.no_value_ends.insert(check::pos_key(p));
        c.err_help(Rule::expr_if_4, p, "this " + a.noun + " produces no value, but the " + a.what + " is used as a value",
                 "end every " + a.noun + " with a value, or don't use the " + a.what + " as a value");
        return;
    }
    if (!a.first) {
        a.first = t;
    } else if (same(t, *a.first)) {
    } else if (auto o = settled_opt(c, *a.first, t)) {
        // `(1, none)` beside `(2, 3)` settles as the list literal does.
        a.first = *o;
    } else if (same(t, Ty::wrap(K::Opt, *a.first))) {
        a.first = t;
    } else if (!same(Ty::wrap(K::Opt, t), *a.first)) {
        a.failed = true;
        c.err(Rule::expr_if_4, p, "this " + a.noun + " is " + c.show(t) + ", but the first " + a.noun + " is " + c.show(*a.first));
    }
}

std::optional<ast::Pos> one_set_at(const ast::Expr& e) {
    auto* m = std::get_if<ast::Expr::SetLit>(&e.v);
    if (!m || m->items.size() != 1) return std::nullopt;
    return m->pos;
}

// `if c then { "a" } else { "b" }`, `=> { 1 }`: another language's block
// braces, which make sets here and change what the value is.
void braced_branches(Checker& c, const std::vector<const std::vector<ast::Stmt>*>& bodies,
                     const std::optional<Ty>& want, const Ty& result, const std::string& what) {
    if (bodies.empty() || !result.is(K::SetOf) || (want && !want->is(K::Unknown))) return;
    std::vector<fix::Edit> edits;
    for (const auto* body : bodies) {
        auto* ev = body->size() == 1 ? std::get_if<ast::Stmt::Eval>(&(*body)[0].v) : nullptr;
        auto at = ev ? one_set_at(ev->value) : std::nullopt;
        if (!at) return;
        edits.push_back(fix::unbrace_one_fix(*at));
    }
    ast::Pos first = edits[0].pos;
    Diag d = Diag::new_(rules::code(Rule::type_coll_23), first,
                        "each " + std::string(what == "`if`" ? "branch" : "arm") + " of this " + what +
                            " is a set of one value, so the " + what + " gives " + c.show(result))
                 .with_help(std::string("braces make a set; a value stands alone, as in ") +
                            (what == "`if`" ? "`if c then a else b`" : "`pattern => a`") +
                            "; where the set is meant, a set type on the place keeps it")
                 .with_fix("remove the braces", std::move(edits));
    d.warning = true;
    c.push(std::move(d));
}

static std::string bind_help(const Checker& c, const ast::Expr& value, const std::string& name, const Ty& vt) {
    if (std::holds_alternative<ast::Expr::Index>(value.v))
        return "indexing traps when the index or key is missing; for a map, `m.get(k)` gives an optional";
    if (auto* m = std::get_if<ast::Expr::Method>(&value.v); m && m->name == "to_int")
        return "`x.to_int()` on a float traps on NaN or out of range; it never returns `none`";
    if (vt.is(K::Bool))
        return "a `bool` is tested as it is: write `if cond`; `if " + name + " := e` is for an `e` of type `T?` or `T ! E`";
    return c.show(vt) + " is always present, so bind it on its own line, `" + name +
           " := ...`, and test it with a comparison; `if " + name + " := e` is for `T?` or `T ! E`, as in `if v := "
           "s.to_int()`";
}

Ty if_expr(Checker& c, const ast::Expr::If& e, const std::optional<Ty>& want, bool need) {
    std::optional<Ty> res = std::exchange(c.tail_res, std::nullopt);
    if (need && !e.els) {
        // The `if` that ends a function with a result, as a `return` in its
        // branch leaves it: the case its condition misses gives nothing.
        const ast::FnDecl* f = c.cur_fn >= 0 && size_t(c.cur_fn) < c.prog.fns.size() ? &c.prog.fns[size_t(c.cur_fn)] : nullptr;
        const ast::Stmt::Eval* last = f && f->body && !f->body->empty() ? std::get_if<ast::Stmt::Eval>(&f->body->back().v)
                                                                      : nullptr;
        const auto* tail = last ? std::get_if<ast::Expr::If>(&last->value.v) : nullptr;
        if (tail == &e && !c.returns_nothing)
            c.err_help(Rule::expr_if_4, e.pos,
                       "`" + f->name + "` gives " + c.show(c.cur_ret) +
                           ", but it ends with an `if` that has no `else`: when no branch runs there is no result",
                       "add an `else` branch with the result for that case, or end `" + f->name +
                           "` with a line that gives it");
        else
            c.err_help(Rule::expr_if_4, e.pos, "this `if` is used as a value, so it needs an `else`", "add an `else` branch");
    }
    Agree a = new_agree(want, need, "branch", "`if`");
    a.res = std::move(res);
    bool bound_result = false, bound_optional = false, bound_unknown = false;
    std::vector<Ty> last_errors;
    for (const auto& br : e.branches) {
        size_t mark = c.locals.size();
        if (auto* t = std::get_if<ast::Cond::Test>(&br.cond.v)) {
            condition(c, t->value);
        } else {
            const auto& cb = std::get<ast::Cond::Bind>(br.cond.v);
            Ty vt = c.expr(cb.value);
            Ty bound = vt;
            if (vt.is(K::Opt)) {
                bound = vt.inner();
                bound_optional = true;
            } else if (vt.is(K::Res)) {
                bound = vt.inner();
                bound_result = true;
                last_errors = errs_of(c, vt);
            } else if (vt.is(K::Unknown)) {
                bound_unknown = true;
            } else {
                c.err_help(Rule::expr_if_5, expr_pos(cb.value),
                         "`if " + cb.name + " := ...` needs a value that can be absent (`T?`) or fail (`T ! E`), but "
                         "this is " + c.show(vt),
                         bind_help(c, cb.value, cb.name, vt));
            }
            bind(c, Local{cb.name, bound, false, 0, cb.pos}, cb.pos);
            c.cond_binds.insert(check::pos_key(cb.pos));
        }
        agree_block(c, a, br.body, e.pos);
        end_scope(c, mark);
    }
    if (bound_result && !e.els)
        c.err_help(Rule::err_use_2, e.pos, "this `if` ignores the failure; an `if` on a result that can fail needs an `else`",
                 "add `else err` and handle the error");
    if (e.els) {
        size_t mark = c.locals.size();
        if (e.else_err) {
            const std::string& n = e.else_err->name;
            bool one = e.branches.size() == 1;
            if (one && bound_result) {
                // No error type known (its declaration was refused): unknown.
                Ty et = last_errors.size() == 1 ? last_errors[0] : last_errors.empty() ? unknown_ty() : Ty::of(K::Union);
                if (last_errors.size() > 1) et.args = last_errors;
                bind(c, Local{n, et, false, 0, e.else_err->pos}, e.else_err->pos);
            } else if (one && bound_unknown) {
                bind(c, Local{n, unknown_ty(), false, 0, e.else_err->pos}, e.else_err->pos);
            } else {
                std::string shape = "`if v := r` with `r` a `T ! E`, its block, then `else " + n +
                                    "` and a block that uses `" + n + "`";
                std::string help = e.branches.size() > 1
                                       ? "`else " + n + "` can't follow `elif`: write " + shape + ", or drop the name and write `else`"
                                   : bound_optional ? "the value is a `T?`, whose absence has no error to name: write plain `else`"
                                                    : "the condition binds no result that can fail; `else " + n + "` needs " + shape;
                c.err_help(Rule::expr_if_6, e.else_err->pos,
                         "`else err` needs an `if` with one condition that binds a result that can fail", help);
            }
        }
        agree_block(c, a, *e.els, e.pos);
        end_scope(c, mark);
    }
    if (need && !e.els) return unknown_ty();
    Ty out = with_nones(c, a, agree_result(a), "`if`");
    if (need) {
        std::vector<const std::vector<ast::Stmt>*> bodies;
        for (const auto& br : e.branches) bodies.push_back(&br.body);
        bodies.push_back(&*e.els);
        braced_branches(c, bodies, want, out, "`if`");
    }
    return out;
}

}  // namespace zyl::check

// Calls and the literals and methods they reach: what a call names, in a
// fixed order of precedence; the matching of arguments to a signature with
// the inference of its type parameters; `print`; struct and variant
// literals; list, map and set literals; method calls resolved to built-in,
// own and associated functions; and the help for a method that matches
// nothing.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

std::string was_were(int64_t n) { return n == 1 ? "1 was" : std::to_string(n) + " were"; }

// Builds a signature from types alone. `names` stays empty, which is how `arg_slots` knows to
// refuse labels, and `generics` stays empty, so `finish` has nothing to infer. `required` equals
// the number of parameters, so none has a default. The sizes are read before `params` is moved
// from; after the move they could be 0.
Sig plain_sig(std::optional<bool> receiver, std::vector<Ty> params, Ty ret) {
    Sig s;
    s.receiver = receiver;
    s.has_self = receiver.has_value();
    s.mutables.assign(params.size(), false);
    s.required = int64_t(params.size());
    s.params = std::move(params);
    s.ret = std::move(ret);
    return s;
}

// Looks through type arguments and error types at any depth, so `List[Unknown]` counts as unknown
// although its own kind is known. Callers use it to keep half-known types out of bindings and to
// hold back errors that would only follow from an earlier one.
bool has_unknown(const Ty& t) {
    if (t.is(K::Unknown)) return true;
    return std::any_of(t.args.begin(), t.args.end(), [](const Ty& a) { return has_unknown(a); }) ||
           std::any_of(t.errs.begin(), t.errs.end(), [](const Ty& a) { return has_unknown(a); });
}

// The first binding of a parameter is the one that counts. The pointer goes into the vector and
// may not survive a `push_back`, so callers copy the type or test the pointer at once.
static const Ty* bound_to(const std::vector<Bind>& b, int64_t param) {
    for (const auto& x : b)
        if (x.param == param) return &x.ty;
    return nullptr;
}

// Rebuilds the type with each bound parameter replaced; a bound type goes in as it is and isn't
// substituted again. With T bound to `int`, `List[T]` becomes `List[int]`. An unbound parameter
// stays, or becomes Unknown when `open_unknown` is set and, if `only` is given, its id is listed
// there. That filter keeps parameters that aren't the callee's own from being wiped out.
static Ty substituted(const Ty& t, const std::vector<Bind>& b, bool open_unknown, const std::vector<int64_t>* only) {
    if (t.is(K::Param)) {
        if (const Ty* to = bound_to(b, t.index)) return *to;
        bool ours = !only || std::count(only->begin(), only->end(), t.index);
        return open_unknown && ours ? unknown_ty() : t;
    }
    Ty out = t;
    for (auto& a : out.args) a = substituted(a, b, open_unknown, only);
    for (auto& e : out.errs) e = substituted(e, b, open_unknown, only);
    return out;
}

Ty subst(const Ty& t, const std::vector<Bind>& b) { return substituted(t, b, false, nullptr); }

// The form for hints and expected types: a parameter that isn't bound yet reads as Unknown, so it
// can't be mistaken for a type the argument must match.
Ty subst_unknown(const Ty& t, const std::vector<Bind>& b) { return substituted(t, b, true, nullptr); }

// Learns type parameters by walking the declared and the actual type side by side: `List[T]`
// against `List[int]` records T as `int`. It reports nothing. Where the shapes differ it stops and
// leaves the parameter open, and the caller's `accepts` test has to judge the mismatch.
void bind(const Ty& decl, const Ty& got, std::vector<Bind>& b) {
    if (decl.is(K::Param)) {
        // The first argument to settle a parameter wins, and later ones are measured against it.
        // Unknown, `Never` and Unit settle nothing, since none of them says what type the values
        // have.
        if (!bound_to(b, decl.index) && !has_unknown(got) && !got.is(K::Never) && !got.is(K::Unit))
            b.push_back(Bind{decl.index, got});
        return;
    }
    // A plain value given for `T?` binds T to the value's own type: `T?` against `int` gives T as
    // `int`. The next line does the same for a result type.
    if (decl.is(K::Opt) && !got.is(K::Opt)) return bind(decl.inner(), got, b);
    if (decl.is(K::Res) && !got.is(K::Res)) return bind(decl.inner(), got, b);
    if (decl.kind != got.kind || decl.args.size() != got.args.size()) return;
    if ((decl.is(K::Struct) || decl.is(K::Enum) || decl.is(K::AnyOf)) && decl.index != got.index) return;
    for (size_t k = 0; k < decl.args.size(); ++k) bind(decl.args[k], got.args[k], b);
}

void Checker::args_only(const std::vector<ast::Arg>& args) {
    for (const auto& a : args) expr(a.value);
}

// A `move` parameter takes an argument marked `move`, and only such a
// parameter does; a moved local is a move site.
void Checker::move_arg(const ast::Arg& a, bool moves) {
    ast::Pos at = expr_pos(a.value);
    if (moves && !a.moved) {
        Diag d = Diag::new_(rules::code(Rule::own_move_2), at, "this parameter is `move`, so the argument must be marked `move`")
                     .with_help("write `move` before the argument; the value can't be used after the call");
        if (a.value.kind() == ast::Expr::Kind::Name) d = d.with_fix("mark the argument `move`", {fix::insert(at, "move ")});
        push(std::move(d));
    } else if (!moves && a.moved) {
        err_help(Rule::own_move_2, at, "this parameter isn't `move`", "remove the `move`");
    }
    // The argument is taken only when mark and parameter agree. After either error above it is
    // not, so a wrong mark doesn't also record a move.
    if (a.moved && moves) take(a.value, Rule::own_move_2);
}

// Gives the arguments in parameter order: the result holds indexes into `args`, not parameter
// numbers. For `f(a, b, c)` called as `f(1, c: 3, b: 2)`, `filled` becomes {0, 2, 1} and so does
// the result. Parameters left to their defaults have no entry, so it can be shorter than the
// parameter list. Nothing is returned once an error has been reported, and the caller must then
// type the arguments by itself.
std::optional<std::vector<size_t>> Checker::arg_slots(const std::string& name, const Sig& s,
                                                      const std::vector<ast::Arg>& args, ast::Pos at) {
    const size_t np = s.params.size();
    const size_t req = size_t(std::min<int64_t>(s.required, int64_t(np)));
    const bool defaults = req < np;
    std::string count = "`" + name + "` takes " + plural(int64_t(np), "argument") + ", but " +
                        was_were(int64_t(args.size())) + " given";
    auto first_label = std::find_if(args.begin(), args.end(), [](const ast::Arg& a) { return a.label.has_value(); });
    // `req` is the place of the first parameter with a default; both callers test `defaults`, that
    // is `req < np`, before they come here.
    auto default_named = [&](ast::Pos p) {
        err_help(Rule::expr_call_4, p,
                 "`" + name + "`'s parameter `" + s.names[req] + "` has a default, so it is passed by name",
                 "write `" + s.names[req] + ": value`");
    };
    std::vector<size_t> slots;
    if (first_label == args.end()) {
        // With three parameters of which one is required, `f(1)` passes here, `f(1, 2)` and `f(1,
        // 2, 3)` are told to name the defaulted parameter, and `f()` or four arguments fall
        // through to the count error.
        if (defaults && args.size() == req) {
            for (size_t k = 0; k < args.size(); ++k) slots.push_back(k);
            return slots;
        }
        if (defaults && args.size() > req && args.size() <= np) {
            default_named(expr_pos(args[req].value));
            return std::nullopt;
        }
        if (args.size() != np) {
            Diag d = Diag::new_(rules::code(Rule::expr_call_1), at, count);
            if (s.names.size() == np && np > 0) {
                std::vector<std::string> ps;
                for (size_t k = 0; k < np; ++k) ps.push_back(s.names[k] + " " + show(s.params[k]));
                d = d.with_help("`" + name + "` is `" + name + "(" + text::join(ps, ", ") + ")`; pass one value for each");
            } else if (np == 0) {
                d = d.with_help("`" + name + "` takes no arguments: write `" + name + "()`");
            }
            push(std::move(d));
            return std::nullopt;
        }
        for (size_t k = 0; k < args.size(); ++k) slots.push_back(k);
        return slots;
    }
    // Signatures without recorded names, such as those from `plain_sig`, end here at the first
    // label. After this test `names` and `params` have the same length, which the indexing below
    // relies on.
    if (s.names.size() != np || np == 0) {
        err_help(Rule::expr_call_3, first_label->label->pos, "`" + name + "` doesn't take named arguments",
                 "pass the arguments by position");
        return std::nullopt;
    }
    std::vector<int64_t> filled(np, -1);
    bool well = true;
    const size_t first = size_t(first_label - args.begin());
    for (size_t i = 0; i < args.size(); ++i) {
        const ast::Arg& a = args[i];
        size_t slot = i;
        if (a.label) {
            auto it = std::find(s.names.begin(), s.names.end(), a.label->name);
            if (it == s.names.end()) {
                Diag d = Diag::new_(rules::code(Rule::expr_call_3), a.label->pos,
                                    "`" + name + "` has no parameter `" + a.label->name + "`");
                if (auto near = suggest(a.label->name, s.names)) {
                    d = d.did_you_mean(*near).with_fix("replace `" + a.label->name + "` with `" + *near + "`",
                                                       {fix::replace(a.label->pos, a.label->name, *near)});
                } else {
                    std::vector<std::string> quoted;
                    for (const auto& n : s.names) quoted.push_back("`" + n + "`");
                    d = d.with_help("its parameters are " + text::join(quoted, ", ") + "; name one of them");
                }
                push(std::move(d));
                well = false;
                continue;
            }
            slot = size_t(it - s.names.begin());
        } else if (defaults && i >= req) {
            default_named(expr_pos(a.value));
            well = false;
            continue;
        } else if (i > first) {
            ast::Pos p = expr_pos(a.value);
            Diag d = Diag::new_(rules::code(Rule::expr_call_3), p, "a positional argument can't follow a named one")
                         .with_help("name this argument too, or move it before the named ones");
            // The fix names the argument after the parameter at its own place. If another argument
            // already carries that label, the edit would give the parameter twice, so it is left
            // out.
            bool named_elsewhere = i < s.names.size() && std::any_of(args.begin(), args.end(), [&](const ast::Arg& b) {
                                       return b.label && b.label->name == s.names[i];
                                   });
            if (i < s.names.size() && !named_elsewhere)
                d = d.with_fix("name it `" + s.names[i] + ":`", {fix::insert(p, s.names[i] + ": ")});
            push(std::move(d));
            well = false;
            continue;
        }
        // Reached by positional arguments before the first label that outnumber the parameters:
        // `f(1, 2, a: 3)` with the one parameter `a` has slot 1 where `np` is 1. The count says it
        // all, so the rest isn't looked at.
        if (slot >= np) {
            err(Rule::expr_call_1, at, count);
            return std::nullopt;
        }
        // Only a labelled argument can find its slot taken, as the positional ones before it each
        // fill the slot of their own index. That is why `a.label` can be read without a test.
        if (filled[slot] >= 0) {
            err_help(Rule::expr_call_3, a.label->pos, "parameter `" + s.names[slot] + "` is given more than once",
                     "pass each parameter once: remove one of the two arguments");
            well = false;
            continue;
        }
        filled[slot] = int64_t(i);
    }
    if (!well) return std::nullopt;
    std::vector<std::string> missing;
    for (size_t k = 0; k < req; ++k)
        if (filled[k] < 0) missing.push_back(s.names[k]);
    if (!missing.empty()) {
        err(Rule::expr_call_1, at, "`" + name + "` is missing " + list_names(missing));
        return std::nullopt;
    }
    for (int64_t f : filled)
        if (f >= 0) slots.push_back(size_t(f));
    return slots;
}

// The parameter an argument fills: by its label, else by its place.
static size_t param_of(const Sig& s, const ast::Arg& a, size_t i) {
    // `check_call` walks the arguments in the order `arg_slots` gave and needs the parameter
    // number back. An argument that got through `arg_slots` has a known label or stands at its
    // parameter's place, so the fallback to `i` is right for it.
    if (a.label) {
        auto it = std::find(s.names.begin(), s.names.end(), a.label->name);
        if (it != s.names.end()) return size_t(it - s.names.begin());
    }
    return i;
}

// Closes inference: type parameters that are still unbound are reported once, then bound to
// Unknown. Afterwards `b` covers each id in `ids`, so a following `subst` or `args_of` finds a
// type for all of them. `reported` holds the error back, but not the binding, when an argument
// already failed or couldn't be typed, because that is then the likely reason for the open
// parameter.
void Checker::finish(const std::string& name, const std::vector<int64_t>& ids, std::vector<Bind>& b, ast::Pos at,
                     bool reported) {
    std::vector<int64_t> open;
    for (int64_t id : ids)
        if (!bound_to(b, id) && !std::count(open.begin(), open.end(), id)) open.push_back(id);
    if (!open.empty() && !reported) {
        std::vector<std::string> names;
        for (int64_t id : open) names.push_back(tparams[size_t(id)].name);
        // Type arguments go behind the type, not the method: `Box.make` gives
        // `Box[...].make(...)`, while `make` gives `make[...](...)`.
        size_t dot = name.find('.');
        std::string example = dot == std::string::npos ? name + "[...](...)"
                                                        : name.substr(0, dot) + "[...]." + name.substr(dot + 1) + "(...)";
        err_help(Rule::gen_infer_1, at,
                 "the type of " + list_names(names) + " for `" + name +
                     "` can't be inferred from the arguments or the expected type",
                 "write the type arguments, e.g. `" + example + "`");
    }
    for (int64_t id : open) b.push_back(Bind{id, unknown_ty()});
}

// Checks one call against a signature and gives its result type. Each argument is typed with what
// is bound so far as a hint, then binds more, then is compared with the parameter. For `pair(a T,
// b T)` called with `1` and `"x"`, the first argument has no hint and binds T to `int`; the second
// gets `int` as its hint and is measured against it as a `str`. `b` is taken by value, so the
// caller's bindings stay as they were.
Ty Checker::check_call(const std::string& name, const Sig& s, std::vector<Bind> b, const std::vector<ast::Arg>& args,
                       const ast::Expr* recv, ast::Pos at, const std::optional<Ty>& want) {
    auto slots = arg_slots(name, s, args, at);
    if (!slots) {
        // Without a matching the arguments are still typed, for the errors inside them. The
        // callee's own open parameters turn into Unknown in the result, which keeps the failed
        // call from causing more errors further on.
        args_only(args);
        return substituted(s.ret, b, true, &s.generics);
    }
    // The number of diagnostics before the arguments is compared again at `finish`, to learn
    // whether checking them reported something.
    size_t before = diags.size();
    bool untyped = false;
    for (size_t i : *slots) {
        const ast::Arg& a = args[i];
        size_t p = param_of(s, a, i);
        const Ty& decl = s.params[p];
        Ty hint = subst_unknown(decl, b);
        std::optional<Ty> h;
        // A hint that is Unknown as a whole says nothing and is left out; a partly known one such
        // as `List[Unknown]` is still passed on.
        if (!hint.is(K::Unknown)) h = hint;
        Ty t = expr(a.value, h);
        // A value the checker couldn't type fixes nothing, and is no reason
        // to blame the call.
        untyped = untyped || has_unknown(t);
        move_arg(a, p < s.moves.size() && s.moves[p]);
        check::bind(decl, t, b);
        // Substituted a second time because this argument may have just bound the parameter. The
        // earlier `hint` would still have Unknown in its place.
        Ty wanted = subst_unknown(decl, b);
        bool mut_param = p < s.mutables.size() && s.mutables[p];
        ast::Pos ap = expr_pos(a.value);
        if (mut_param && !a.mutable_) {
            Diag d = Diag::new_(rules::code(Rule::own_param_2), ap, "this parameter is `mut`, so the argument must be marked `mut`")
                         .with_help("write `mut` before the argument");
            if (std::holds_alternative<ast::Expr::Name>(a.value.v))
                d = d.with_sure_fix("mark the argument `mut`", {fix::insert(ap, "mut ")});
            push(std::move(d));
        } else if (mut_param) {
            require_mutable(a.value, Rule::own_param_2, "passed `mut`");
        } else if (a.mutable_) {
            err_help(Rule::own_param_2, ap, "this parameter isn't `mut`", "remove the `mut`");
        }
        if (!accepts(wanted, t)) type_mismatch(Rule::expr_call_2, ap, wanted, t);
    }
    // The expected type comes in last, and only when the arguments left a parameter open. `fn
    // empty[T]() List[T]` where `List[int]` is expected gets T as `int` from here.
    if (want && std::any_of(s.generics.begin(), s.generics.end(), [&](int64_t id) { return !bound_to(b, id); }))
        check::bind(s.ret, *want, b);
    finish(name, s.generics, b, at, diags.size() != before || untyped);
    overlapping_mut_args(s, args, *slots, recv);
    return subst(s.ret, b);
}

// Built-in calls take their arguments by position only.
void Checker::refuse_label(const ast::Ident& label) {
    err_help(Rule::bootstrap_unsupported, label.pos,
             "this call takes no named arguments (" + rules::code(Rule::expr_call_3) +
                 ": only functions and methods you declare do)",
             "pass the arguments positionally: `f(a, b)`");
}

Ty Checker::print_call(const std::vector<ast::Arg>& args, ast::Pos at) {
    bool marked = false;
    for (const auto& a : args) {
        if (a.label) refuse_label(*a.label);
        if (a.mutable_)
            err_help(Rule::own_param_2, expr_pos(a.value), "`print`'s parameter isn't `mut`", "remove the `mut`");
        marked = marked || a.label || a.mutable_;
    }
    if (args.size() != 1) {
        args_only(args);
        Diag d = Diag::new_(rules::code(Rule::mod_main_3), at,
                            "`print` takes exactly one argument, but " + was_were(int64_t(args.size())) + " given")
                     .with_help("print one string that interpolates the values: `print(\"{a} {b}\")`");
        if (args.size() >= 2 && !marked)
            d = d.with_fix("print one interpolated string", {fix::call_fix(at, "print", "print($*)")});
        push(std::move(d));
        return Ty::of(K::Unit);
    }
    const ast::Expr& v = args[0].value;
    Ty t = expr(v);
    if (t.is(K::Unit)) {
        // For a call of a declared function by name, the help can say which declaration to change.
        // A local of the same name hides that function, so it gets the general message.
        const auto* c = std::get_if<ast::Expr::Call>(&v.v);
        const auto* n = c ? std::get_if<ast::Expr::Name>(&c->callee->v) : nullptr;
        if (n && fns.has(n->name) && !local(n->name))
            err_help(Rule::mod_main_3, expr_pos(v), "`" + n->name + "` returns nothing, so there is no value to print",
                     "if `" + n->name + "` should give a value, declare its type after the `)`: `fn " + n->name +
                         "(...) int`");
        else
            err(Rule::mod_main_3, expr_pos(v), "this expression produces no value to print");
    } else {
        unhandled_failure(t, expr_pos(v));
    }
    return Ty::of(K::Unit);
}

// Pairs the written type arguments with the parameter ids. On a wrong count every id is bound to
// Unknown: a bound parameter is neither inferred by `bind` nor reported by `finish`, so the one
// error about the count stands alone.
std::vector<Bind> Checker::explicit_args(const std::string& name, const std::vector<int64_t>& ids,
                                         const std::vector<ast::TypeRef>& targs, ast::Pos at) {
    std::vector<Bind> out;
    if (targs.size() != ids.size()) {
        if (ids.empty())
            err(Rule::gen_infer_2, at, "`" + name + "` takes no type arguments");
        else
            err(Rule::gen_infer_2, at,
                "`" + name + "` takes " + plural(int64_t(ids.size()), "type argument") + ", but " +
                    was_were(int64_t(targs.size())) + " given");
        for (int64_t id : ids) out.push_back(Bind{id, unknown_ty()});
        return out;
    }
    for (size_t k = 0; k < ids.size(); ++k) out.push_back(Bind{ids[k], resolve_type(targs[k])});
    return out;
}

Ty Checker::collection_constructor(const std::string& name, const std::vector<ast::TypeRef>& targs, ast::Pos at) {
    size_t want = name == "Map" ? 2 : 1;
    if (targs.size() != want) {
        err_help(Rule::gram_generic_1, at,
                 "`" + name + "` takes " + plural(int64_t(want), "type argument") + ", but " +
                     was_were(int64_t(targs.size())) + " given",
                 "write e.g. `" + name + (name == "Map" ? "[str, int]" : "[int]") + "()`");
        return unknown_ty();
    }
    // `List` returns before `require_key`; a map's key and a set's element must pass it, a map's
    // value needn't.
    Ty first = resolve_type(targs[0]);
    if (name == "List") return Ty::wrap(K::ListOf, first);
    require_key(first, at);
    if (name == "Set") return Ty::wrap(K::SetOf, first);
    Ty m = Ty::of(K::MapOf);
    m.args = {first, resolve_type(targs[1])};
    return m;
}

// The type arguments of an expected type of the same struct or enum, when
// they are all known.
static std::vector<Bind> expected_binds(const Ty& want, K kind, int64_t index, const std::vector<int64_t>& ids) {
    std::vector<Bind> out;
    // An expected `Box[int]?` serves as well as `Box[int]`. The index and the number of arguments
    // must match, or nothing is taken.
    Ty w = want.is(K::Opt) ? want.inner() : want;
    if (!w.is(kind) || w.index != index || w.args.size() != ids.size()) return out;
    // An argument that is still partly unknown is left unbound, so the literal's own fields can
    // settle it.
    for (size_t k = 0; k < ids.size(); ++k)
        if (!has_unknown(w.args[k])) out.push_back(Bind{ids[k], w.args[k]});
    return out;
}

static std::vector<Ty> args_of(const std::vector<int64_t>& ids, const std::vector<Bind>& b) {
    std::vector<Ty> out;
    for (int64_t id : ids) {
        const Ty* t = bound_to(b, id);
        out.push_back(t ? *t : unknown_ty());
    }
    return out;
}

// Written type arguments win over the expected type, and with neither the fields alone bind the
// parameters. The order matters: `fields_literal` adds to `b`, `finish` closes what stays open,
// and `args_of` then reads one type per parameter in the order of `ids`.
Ty Checker::struct_literal(int64_t index, const std::optional<std::vector<Bind>>& given,
                           const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want) {
    const ast::StructDecl& sd = prog.structs[size_t(index)];
    if (sd.is_distinct) return distinct_literal(index, args, at);
    const auto& ids = struct_params[size_t(index)];
    std::vector<Bind> b = given ? *given : want ? expected_binds(*want, K::Struct, index, ids) : std::vector<Bind>{};
    size_t before = diags.size();
    bool untyped = fields_literal(sd.name, sd.fields, field_types[size_t(index)], b, args, at);
    finish(sd.name, ids, b, at, diags.size() != before || untyped);
    return Ty::indexed(K::Struct, index, args_of(ids, b));
}

Ty Checker::variant_literal(int64_t e, int64_t v, const std::optional<std::vector<Bind>>& given,
                            const std::vector<ast::Arg>& args, ast::Pos at, const std::optional<Ty>& want) {
    const ast::EnumDecl& ed = prog.enums[size_t(e)];
    const ast::Variant& var = ed.variants[size_t(v)];
    const auto& ids = enum_params[size_t(e)];
    // Parentheses on a variant without data are an error, yet the result is still the enum, so the
    // code around it is checked further. No `finish` runs here: parameters without a binding
    // become Unknown in `args_of` with no inference error.
    if (var.fields.empty()) {
        args_only(args);
        err_help(Rule::type_enum_6, at, "the variant `" + var.name + "` carries no data",
                 "write `" + var.name + "` without parentheses");
        std::vector<Bind> b = given ? *given : std::vector<Bind>{};
        return Ty::indexed(K::Enum, e, args_of(ids, b));
    }
    std::vector<Bind> b = given ? *given : want ? expected_binds(*want, K::Enum, e, ids) : std::vector<Bind>{};
    size_t before = diags.size();
    std::string label = ed.name + "." + var.name;
    bool untyped = fields_literal(label, var.fields, variant_types[size_t(e)][size_t(v)], b, args, at);
    finish(label, ids, b, at, diags.size() != before || untyped);
    return Ty::indexed(K::Enum, e, args_of(ids, b));
}

// A prelude type yields its name to the one variant of that name among the
// enums the expected type admits, so a program's own `Fail` variant wins
// over the prelude's `Fail` where that enum is expected.
static std::optional<std::pair<int64_t, int64_t>> prelude_type_yields(const Checker& c, const TypeDef& d,
                                                                      const std::string& name,
                                                                      const std::optional<Ty>& want) {
    ast::Pos at = d.kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(d.index)].pos : c.prog.enums[size_t(d.index)].pos;
    if (!ast::in_prelude(at) || !want) return std::nullopt;
    std::vector<std::pair<int64_t, int64_t>> found;
    for (int64_t e : c.expected_enums(*want))
        if (auto v = c.variant_index(e, name)) found.emplace_back(e, *v);
    // With two admitted enums that both have the variant, the name stays with the type instead of
    // picking one.
    if (found.size() != 1) return std::nullopt;
    return found[0];
}

// The order of the tests is the order of precedence: a local before the built-in calls, those
// before types, types before functions, and bare variants after those. Moving a test changes what
// a program's name means. Where a name leads nowhere the arguments are still typed, apart from the
// call forms that `call_habits` takes over, so errors inside them aren't lost.
Ty Checker::call(const ast::Expr::Call& c, const std::optional<Ty>& want) {
    std::string name;
    ast::Pos at;
    const std::vector<ast::TypeRef>* targs = nullptr;
    if (auto* n = std::get_if<ast::Expr::Name>(&c.callee->v)) {
        name = n->name;
        at = n->pos;
    } else if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&c.callee->v)) {
        name = ta->name;
        at = ta->pos;
        targs = &ta->args;
    } else {
        Ty f = expr(*c.callee);
        return call_value("this value", f, c.args, expr_pos(*c.callee));
    }
    const auto& args = c.args;
    // A name with type arguments skips the pending and local lookups; `f[int](x)` goes straight to
    // the built-ins, types and functions.
    if (!targs) {
        if (auto k = pending_of(name)) {
            read_pending(*k, at, std::nullopt);
            args_only(args);
            return unknown_ty();
        }
        if (auto l = local(name)) {
            // Calling a local reads it; without this note a function value that is only called
            // would be warned about as unused.
            if (l->decl) note_read(*l->decl);
            return call_value(name, l->ty, args, at);
        }
    }
    if (name == "print") return print_call(args, at);
    if (name == "yield") return yield_call(args, at);
    if (name == "unreachable") {
        if (args.empty()) {
            push(Diag::new_(rules::code(Rule::expr_call_1), at,
                            "`unreachable` takes 1 argument, the message, but 0 were given")
                     .with_help("say why the line is never reached: `unreachable(\"no such case\")`")
                     .with_sure_fix("add a message", {fix::call_fix(at, "unreachable", "unreachable(\"unreachable\")")}));
        } else {
            // The message is checked as for an ordinary function with one `str` parameter. The
            // type given back is `Never` on both paths, so a wrong argument doesn't also change
            // what the call means for the code after it.
            check_call("unreachable", plain_sig(std::nullopt, {Ty::of(K::Str)}, Ty::of(K::Unit)), {}, args, nullptr,
                       at, std::nullopt);
        }
        return Ty::of(K::Never);
    }
    if (name == "assert" || name == "assert_eq" || name == "assert_err" || name == "assert_near")
        return assert_call(name, args, at);
    // Unlike the names tested above, `zip` gives way to a declared function of that name.
    if (name == "zip" && !targs && !fns.has("zip")) return zip_call(args, at);
    if (name == "Task" || name == "TaskGroup" || name == "Channel" || name == "Mutex" || name == "Atomic")
        return conc_constructor(name, targs, args, at, want);
    if (targs && (name == "List" || name == "Set" || name == "Map")) {
        Ty t = collection_constructor(name, *targs, at);
        if (!args.empty()) {
            args_only(args);
            err_help(Rule::type_coll_8, at, "`" + name + "[...]()` makes an empty collection and takes no arguments",
                     "write the elements as a literal, e.g. `[1, 2]`");
        }
        return t;
    }
    if (const TypeDef* d = type_defs.find(name)) {
        if (auto v = prelude_type_yields(*this, *d, name, want); v && !targs)
            return variant_literal(v->first, v->second, std::nullopt, args, at, want);
        if (d->kind == TypeDef::Kind::DStruct) {
            symbols[check::pos_key(at)] = "type:" + name;
            private_literal(d->index, at);
            std::optional<std::vector<Bind>> given;
            if (targs) given = explicit_args(name, struct_params[size_t(d->index)], *targs, at);
            return struct_literal(d->index, given, args, at, want);
        }
        args_only(args);
        const auto& vs = prog.enums[size_t(d->index)].variants;
        err_help(Rule::expr_name_1, at, "`" + name + "` is an enum, not a function",
                 vs.empty() ? "an enum without variants has no values"
                            : "use one of its variants, e.g. `" + name + "." + vs[0].name + "`");
        return unknown_ty();
    }
    if (const int64_t* f = fns.find(name)) {
        call_marks.insert(check::pos_key(at));
        symbols[check::pos_key(at)] = "fn:" + name;
        // A copy, because the return type may be changed for this call below; a reference would
        // change the signature for later calls as well.
        Sig s = sigs[size_t(*f)];
        const ast::FnDecl& fd = prog.fns[size_t(*f)];
        reject_test_call(*f, at);
        private_fn(*f, at);
        note_deprecated(*f, at);
        note_unsafe_call(*f, at);
        // A test function without a declared result is called as one that returns nothing,
        // whatever its signature holds.
        bool test = std::any_of(fd.attrs.begin(), fd.attrs.end(), [](const ast::Attr& a) { return a.name == "test"; });
        if (test && !fd.ret) s.ret = Ty::of(K::Unit);
        // A gap in the callee reaches the caller when the callee's error set was inferred, since
        // that set may then lack errors. A declared set stands on its own.
        if (gapped_fns.count(*f) && s.ret.is(K::Res) && s.ret.errs_inferred) gap("calls a gapped function");
        std::vector<Bind> b;
        if (targs) {
            // `generics` starts with the `owner` ids of the type a function belongs to, followed
            // by the `declared` ids of the function itself. Type arguments after the name fill the
            // second group alone: with `owner` 1 and `declared` 2 they are places 1 and 2. Both
            // bounds are cut to the size of the list.
            size_t from = size_t(std::min<int64_t>(s.owner, int64_t(s.generics.size())));
            size_t to = size_t(std::min<int64_t>(s.owner + s.declared, int64_t(s.generics.size())));
            b = explicit_args(name, std::vector<int64_t>(s.generics.begin() + int64_t(from), s.generics.begin() + int64_t(to)),
                              *targs, at);
        }
        // The extra arguments of a variadic function have no declared types to match, so the
        // arguments are typed for their own errors and the call is left as a gap.
        if (std::any_of(fd.attrs.begin(), fd.attrs.end(), [](const ast::Attr& a) { return a.name == "variadic c"; })) {
            args_only(args);
            return gap("a variadic C call");
        }
        if (fd.ext) return check_c_call(name, s, b, args, at, want);
        return check_call(name, s, b, args, nullptr, at, want);
    }
    // A base type called on a value of a distinct type unwraps it.
    if (auto t = distinct_unwrap(name, args, at)) return *t;
    // With any distinct type in the program, a call named like a built-in type can be a conversion
    // that `distinct_unwrap` didn't settle, so it becomes a gap and not an unknown name. A name
    // with a dot is treated alike.
    bool distinct = std::any_of(prog.structs.begin(), prog.structs.end(), [](const ast::StructDecl& s) { return s.is_distinct; });
    if ((distinct && is_builtin_type_name(name)) || name.find('.') != std::string::npos) {
        args_only(args);
        return gap("a conversion or module call");
    }
    if (auto found = bare_variant(name, at, want))
        return variant_literal(found->first, found->second, std::nullopt, args, at, want);
    // The arguments of another language's call form stay as written; its
    // rewrite carries them.
    if (trait_ids.has(name) || !call_habits(name, int64_t(args.size()))) args_only(args);
    if (trait_ids.has(name)) {
        err_help(Rule::expr_name_1, at, "`" + name + "` is a trait, not a function",
                 "call a method of it, e.g. `" + name + ".method(x)`");
        return unknown_ty();
    }
    // A variant of some enum was reported by `bare_variant`.
    if (variant_owners(name).empty()) unknown_name(name, at, int64_t(args.size()));
    return unknown_ty();
}


// The arguments of a struct or variant literal matched to its fields: by
// label, by a local named like the field, or by place; unknown, repeated,
// surplus and missing fields reported, with fixes that fill in the missing.



int64_t field_index(const std::vector<ast::Field>& fields, const std::string& name) {
    for (size_t k = 0; k < fields.size(); ++k)
        if (fields[k].name == name) return int64_t(k);
    return -1;
}

// Settles which field each argument sets in two passes. Labels and names that match a field claim
// theirs first; the remaining positional arguments then take the free fields from the left. With
// fields `x`, `y`, `z` and the arguments `z, 1, 2`, the name `z` takes field 2 and the numbers
// take 0 and 1. An unknown label or a surplus argument keeps -1. The result has one slot per
// argument, in argument order.
std::vector<ArgSlot> field_slots(const std::vector<ast::Field>& fields, const std::vector<ast::Arg>& args) {
    std::vector<ArgSlot> slots;
    for (const auto& a : args) {
        if (a.label) {
            slots.push_back(ArgSlot{field_index(fields, a.label->name), ArgKind::Labelled});
            continue;
        }
        int64_t f = -1;
        if (auto* n = std::get_if<ast::Expr::Name>(&a.value.v)) {
            f = field_index(fields, n->name);
        } else if (auto* m = std::get_if<ast::Expr::Member>(&a.value.v)) {
            // The receiver rewrite turns a bare field name into a member of a
            // `self` that carries the member's own position.
            auto* r = std::get_if<ast::Expr::Name>(&m->recv->v);
            if (r && r->name == "self" && r->pos == m->name_pos) f = field_index(fields, m->name);
        }
        slots.push_back(f >= 0 ? ArgSlot{f, ArgKind::Shorthand} : ArgSlot{-1, ArgKind::Positional});
    }
    // Collected before any place is handed out, so a label further right still keeps its field
    // from being filled by position.
    std::vector<int64_t> taken;
    for (const auto& s : slots)
        if (s.field >= 0) taken.push_back(s.field);
    int64_t cursor = 0, n = int64_t(fields.size());
    for (auto& s : slots) {
        if (s.how != ArgKind::Positional) continue;
        while (cursor < n && std::count(taken.begin(), taken.end(), cursor)) ++cursor;
        if (cursor < n) s.field = cursor++;
    }
    return slots;
}

static bool has_param(const Ty& t) {
    if (t.is(K::Param)) return true;
    return std::any_of(t.args.begin(), t.args.end(), [](const Ty& a) { return has_param(a); });
}

void Checker::positional_types(const std::string& label, const std::vector<ast::Field>& fields,
                               const std::vector<Ty>& types, const std::vector<ast::Arg>& args,
                               const std::vector<ArgSlot>& slots, ast::Pos at) {
    std::vector<size_t> pos_args;
    for (size_t k = 0; k < slots.size(); ++k)
        if (slots[k].how == ArgKind::Positional && slots[k].field >= 0 && size_t(slots[k].field) < types.size())
            pos_args.push_back(k);
    for (size_t i = 0; i < pos_args.size(); ++i) {
        for (size_t j = i + 1; j < pos_args.size(); ++j) {
            const Ty& a = types[size_t(slots[pos_args[i]].field)];
            const Ty& b = types[size_t(slots[pos_args[j]].field)];
            // Two values of one type could be swapped unnoticed, so positions are refused for
            // them. Types that both contain a type parameter clash too, as T and U can turn out to
            // be the same type in this literal.
            if (!(a == b) && !(has_param(a) && has_param(b))) continue;
            const std::string& fa = fields[size_t(slots[pos_args[i]].field)].name;
            const std::string& fb = fields[size_t(slots[pos_args[j]].field)].name;
            Diag d = Diag::new_(rules::code(Rule::type_struct_7), expr_pos(args[pos_args[j]].value),
                                "fields `" + fa + "` and `" + fb + "` of `" + label + "` are both " + show(a) +
                                    ", so they can't be given by position")
                         .with_help("name them: `" + label + "(" + fa + ": ..., " + fb + ": ...)`");
            // The fix names the fields in argument order and so needs one argument per field, each
            // given by place. A mix with labels or shorthand gets the help alone.
            bool all_positional = args.size() == fields.size() &&
                                  std::all_of(slots.begin(), slots.end(), [](const ArgSlot& s) {
                                      return s.how == ArgKind::Positional && s.field >= 0;
                                  });
            if (all_positional) {
                std::vector<std::string> names;
                for (const auto& s : slots) names.push_back(fields[size_t(s.field)].name);
                // `Shape.Circle` gives `Circle`, the part that stands right before the
                // parentheses; a label without a dot stays whole.
                std::string callee = label.substr(label.rfind('.') == std::string::npos ? 0 : label.rfind('.') + 1);
                d = d.with_fix("name the fields", {fix::call_named_fix(at, callee, names)});
            }
            push(std::move(d));
            return;
        }
    }
}

std::string fields_help(const std::vector<ast::Field>& fields) {
    std::vector<std::string> optional;
    for (const auto& f : fields)
        if (f.default_) optional.push_back(f.name);
    if (optional.empty())
        return "every field must be given (they have no defaults); `todo` stands in for a value you haven't written";
    return "the fields without a default must be given; only " + list_names(optional) +
           " may be left out; `todo` stands in for a value you haven't written";
}

// Checks the values of a struct or variant literal and adds to `b` what they say about the type
// parameters. The result tells whether some value couldn't be typed; that, or a changed number of
// diagnostics, makes the caller's `finish` hold back its inference error.
bool Checker::fields_literal(const std::string& label, const std::vector<ast::Field>& fields,
                             const std::vector<Ty>& types, std::vector<Bind>& b, const std::vector<ast::Arg>& args,
                             ast::Pos at) {
    bool untyped = false;
    std::vector<ArgSlot> slots = field_slots(fields, args);
    positional_types(label, fields, types, args, slots, at);
    std::vector<bool> given(fields.size(), false);
    bool stray = false;
    bool marked = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const ast::Arg& a = args[k];
        const ArgSlot& s = slots[k];
        ast::Pos ap = expr_pos(a.value);
        if (a.mutable_) {
            err_help(Rule::own_param_2, ap, "`mut` can't mark a struct field's value", "remove the `mut`");
            marked = true;
        }
        if (s.field < 0 || size_t(s.field) >= types.size()) {
            expr(a.value);
            // An argument that fits no field may well be a missing one under a wrong name, so the
            // report on missing fields is dropped for this literal.
            stray = true;
            if (a.label) {
                Diag d = Diag::new_(rules::code(Rule::type_struct_4), a.label->pos,
                                    "`" + label + "` has no field `" + a.label->name + "`");
                std::vector<std::string> names;
                for (const auto& f : fields) names.push_back(f.name);
                if (auto near = suggest(a.label->name, names))
                    d = d.did_you_mean(*near).with_fix("replace `" + a.label->name + "` with `" + *near + "`",
                                                       {fix::replace(a.label->pos, a.label->name, *near)});
                else if (!fields.empty())
                    d = d.with_help("`" + label + "` has the fields " + list_names(names) + "; remove `" +
                                    a.label->name + ":` and its value, or add the field to the struct");
                else
                    d = d.with_help("`" + label + "` has no fields: write `" + label + "()`");
                push(std::move(d));
            } else {
                err(Rule::type_struct_4, ap,
                    "too many arguments: `" + label + "` has " +
                        (fields.size() == 1 ? std::string("1 field") : std::to_string(fields.size()) + " fields"));
            }
            continue;
        }
        size_t f = size_t(s.field);
        if (given[f])
            err(Rule::type_struct_4, a.label ? a.label->pos : ap,
                "field `" + fields[f].name + "` is given more than once" +
                    (s.how == ArgKind::Shorthand ? " (a local named like it sets it too)" : ""));
        given[f] = true;
        Ty hint = subst_unknown(types[f], b);
        std::optional<Ty> h;
        if (!hint.is(K::Unknown)) h = hint;
        Ty t = expr(a.value, h);
        untyped = untyped || has_unknown(t);
        // A value whose failure isn't handled has been dealt with at this point. It is neither
        // consumed nor compared, and it binds no type parameter.
        if (unhandled_failure(t, ap)) continue;
        // Any field may take a `move`, so true is passed as the parameter's wish and a marked
        // value can't be refused. An unmarked value goes to `consume` with its type instead.
        if (a.moved) move_arg(a, true);
        else consume(a.value, t);
        check::bind(types[f], t, b);
        Ty wanted = subst_unknown(types[f], b);
        if (!accepts(wanted, t))
            err(Rule::type_struct_5, ap, "field `" + fields[f].name + "` is " + show(wanted) + ", but this is " + show(t));
    }
    std::vector<size_t> missing;
    // Fields with a default may be left out, and so may `all_headers` of `net.Response`, the one
    // exception by name.
    for (size_t f = 0; f < fields.size(); ++f)
        if (!given[f] && !fields[f].default_ && !(label == "net.Response" && fields[f].name == "all_headers"))
            missing.push_back(f);
    if (missing.empty() || stray) return untyped;
    std::vector<std::string> names, texts;
    bool all_opt = true;
    for (size_t f : missing) {
        names.push_back(fields[f].name);
        bool opt = f < types.size() && subst_unknown(types[f], b).is(K::Opt);
        all_opt = all_opt && opt;
        texts.push_back(fields[f].name + (opt ? ": none" : ": todo"));
    }
    Diag d = Diag::new_(rules::code(Rule::type_struct_4), at,
                        "`" + label + "(...)` is missing " + (missing.size() == 1 ? "field " : "fields ") +
                            list_names(names))
                 .with_help(fields_help(fields));
    if (!marked) {
        std::string joined = text::join(texts, ", ");
        std::string callee = label.substr(label.rfind('.') == std::string::npos ? 0 : label.rfind('.') + 1);
        std::string repl = args.empty() ? callee + "(" + joined + ")" : callee + "($a, " + joined + ")";
        fix::Edit e = fix::call_fix(at, callee, repl);
        d = all_opt ? d.with_sure_fix("give the optional fields `none`", {e})
                    : d.with_fix("give the missing fields a `todo` each", {e});
    }
    push(std::move(d));
    return untyped;
}


// List, map and set literals: element types from the expected type or from
// the elements, elements of another type, keys that can't be hashed and
// literal keys written twice.



// The key of a literal for the duplicate test, or none for any other
// expression.
static std::optional<std::string> literal_key(const ast::Expr& e) {
    // The leading letter keeps kinds apart, so the string `"1"` (`s1`) and the number `1` (`i1`)
    // aren't taken for the same key. What is compared is the literal's stored text.
    if (auto* s = std::get_if<ast::Expr::Str>(&e.v)) return "s" + s->value;
    if (auto* i = std::get_if<ast::Expr::Int>(&e.v)) return "i" + i->value;
    if (auto* c = std::get_if<ast::Expr::Char>(&e.v)) return "c" + c->value;
    if (auto* b = std::get_if<ast::Expr::Bool>(&e.v)) return std::string("b") + (b->value ? "true" : "false");
    // `-5` gives `i-5`. Minus zero is the same key as `0`, so it gives `i0` without the sign.
    if (auto* u = std::get_if<ast::Expr::Unary>(&e.v); u && u->op == ast::UnOp::Neg)
        if (auto* i = std::get_if<ast::Expr::Int>(&u->operand->v)) return i->value == "0" ? "i0" : "i-" + i->value;
    return std::nullopt;
}

void Checker::duplicate_literals(const std::vector<const ast::Expr*>& es, const std::string& noun) {
    std::vector<std::pair<std::string, ast::Pos>> seen;
    for (const ast::Expr* e : es) {
        auto k = literal_key(*e);
        if (!k) continue;
        auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == *k; });
        ast::Pos at = expr_pos(*e);
        if (it == seen.end()) {
            seen.push_back({*k, at});
            continue;
        }
        ast::Pos first = it->second;
        // Lines are numbered through the whole program; the remainder by `FILE_LINES` is the line
        // to show for the file.
        err_help(Rule::type_map_1, at, "this " + noun + " is written twice in the literal",
                 "the first is at " + ast::pos_text(ast::Pos{first.line % ast::FILE_LINES, first.col}) + "; remove one");
    }
}

// An element that fails without being handled counts for nothing.
bool Checker::failed_element(const Ty& t, const ast::Expr& e) { return unhandled_failure(t, expr_pos(e)); }

// Types a list in one of three ways: an empty list takes its type from the expected one or is an
// error, a fully known expected element type is checked against each item, and otherwise the items
// settle the type among themselves.
Ty Checker::list_literal(const std::vector<ast::Expr>& items, ast::Pos at, const std::optional<Ty>& want) {
    std::optional<Ty> elem;
    if (want) {
        Ty h = want->is(K::Opt) ? want->inner() : *want;
        if (h.is(K::ListOf)) elem = h.inner();
    }
    if (items.empty()) {
        if (elem) return Ty::wrap(K::ListOf, *elem);
        err_help(Rule::type_coll_3, at, "the element type of this empty list isn't known",
                 "use `[]` where a `List[...]` is expected, e.g. as an argument or struct field");
        return unknown_ty();
    }
    if (elem && !has_unknown(*elem)) {
        for (const auto& item : items) {
            Ty t = expr(item, *elem);
            if (failed_element(t, item)) continue;
            if (t.is(K::Unit)) err(Rule::type_coll_2, expr_pos(item), "a list element must be a value");
            else if (!accepts(*elem, t))
                err(Rule::type_coll_2, expr_pos(item),
                    "the elements of this list are " + show(*elem) + ", but this is " + show(t));
        }
        consume_elems(items, *elem);
        // The expected type is given back even after wrong items, so the place that expected it
        // has no second mismatch to report.
        return Ty::wrap(K::ListOf, *elem);
    }
    std::optional<Ty> first;
    for (const auto& item : items) {
        Ty t = expr(item, first ? first : elem);
        if (failed_element(t, item)) continue;
        if (t.is(K::Unit)) {
            err(Rule::type_coll_2, expr_pos(item), "a list element must be a value");
            continue;
        }
        // An item that doesn't return, such as a call of `unreachable`, says nothing about the
        // element type.
        if (t.is(K::Never)) continue;
        if (!first) {
            first = t;
        } else if (auto o = settled_opt(*first, t)) {
            // Asked before `same`, because this item may sharpen the type seen so far, as from the
            // unknown optional of `none` to `int?`; a plain comparison would come too early.
            first = o;
        } else if (!same(*first, t)) {
            err(Rule::type_coll_2, expr_pos(item),
                "list elements must all have one type: this is " + show(t) + ", the first is " + show(*first));
        }
    }
    Ty out = first ? *first : elem ? *elem : unknown_ty();
    consume_elems(items, out);
    return Ty::wrap(K::ListOf, out);
}

// `none` alone types as an optional of nothing known; a later element says
// what it holds, so `[none, 2]` and `[2, none]` are lists of `int?`.
std::optional<Ty> Checker::settled_opt(const Ty& first, const Ty& t) const {
    // The swap handles `[2, none]`: with `int` first and the bare `none` second it calls itself
    // with `none` first, wraps `int` and gives `int?`. It can't recurse twice, because the new
    // `first` is an optional.
    if (t.is(K::Opt) && t.inner().is(K::Unknown) && !first.is(K::Opt)) return settled_opt(t, first);
    if (!first.is(K::Opt) || !first.inner().is(K::Unknown)) return std::nullopt;
    if (t.is(K::Unknown) || t.is(K::Never) || t.is(K::Unit)) return std::nullopt;
    Ty o = t.is(K::Opt) ? t : Ty::wrap(K::Opt, t);
    // Two bare `none` settle nothing yet, and the empty result sends the caller on to its ordinary
    // comparison.
    if (o.inner().is(K::Unknown)) return std::nullopt;
    return o;
}

Ty Checker::elements(const std::vector<const ast::Expr*>& es, const std::optional<Ty>& hint, const std::string& noun) {
    // An expected type with an unknown in it is dropped here altogether, so the first usable
    // element decides instead.
    std::optional<Ty> use = hint && !has_unknown(*hint) ? hint : std::nullopt;
    std::optional<Ty> first;
    for (const ast::Expr* e : es) {
        std::optional<Ty> want = use ? use : first;
        Ty t = expr(*e, want);
        if (failed_element(t, *e)) continue;
        if (t.is(K::Unit)) {
            err(Rule::type_coll_2, expr_pos(*e), noun + " must be values");
            continue;
        }
        // `want` is the expected type or, without one, the type settled so far; when it is empty
        // no element before this one has settled anything.
        if (!want) {
            if (!t.is(K::Never)) first = t;
        } else if (auto o = use ? std::nullopt : settled_opt(*want, t)) {
            first = o;
        } else if (!accepts(*want, t)) {
            err(Rule::type_coll_2, expr_pos(*e),
                noun + " must all have one type: this is " + show(t) + ", the others are " + show(*want));
        }
    }
    return use ? *use : first ? *first : unknown_ty();
}

Ty Checker::map_literal(const std::vector<ast::MapEntry>& entries, ast::Pos at, const std::optional<Ty>& want) {
    Ty h = want ? (want->is(K::Opt) ? want->inner() : *want) : unknown_ty();
    if (entries.empty()) {
        // `{}` is the empty form of both a map and a set, so the expected type has to decide.
        if (h.is(K::SetOf) || h.is(K::MapOf)) return h;
        err_help(Rule::type_coll_3, at, "the type of this empty `{}` isn't known",
                 "use `{}` where a map or set is expected, or write `Map[K, V]()` or `Set[T]()`");
        return unknown_ty();
    }
    std::optional<Ty> kh, vh;
    if (h.is(K::MapOf)) kh = h.args[0], vh = h.args[1];
    std::vector<const ast::Expr*> keys, values;
    for (const auto& en : entries) keys.push_back(&en.key), values.push_back(&en.value);
    // Keys and values are typed entry by entry, as written.
    Ty kt = elements(keys, kh, "map keys");
    Ty vt = elements(values, vh, "map values");
    // Tested once on the common type of the keys instead of for each key.
    require_key(kt, at);
    duplicate_literals(keys, "key");
    Ty m = Ty::of(K::MapOf);
    m.args = {kt, vt};
    return m;
}

Ty Checker::set_literal(const std::vector<ast::Expr>& items, ast::Pos at, const std::optional<Ty>& want) {
    Ty h = want ? (want->is(K::Opt) ? want->inner() : *want) : unknown_ty();
    std::optional<Ty> eh;
    if (h.is(K::SetOf)) eh = h.inner();
    std::vector<const ast::Expr*> es;
    for (const auto& x : items) es.push_back(&x);
    Ty t = elements(es, eh, "set elements");
    require_key(t, at);
    duplicate_literals(es, "element");
    return Ty::wrap(K::SetOf, t);
}


// Method calls: a head name (a type, `bytes`, `char`) before the dot, else a
// receiver value whose candidates are its built-in methods, its own methods
// and the methods of traits; a name that matches nothing is reported with
// help of its own.



void Checker::type_args_after_error(const std::vector<ast::Arg>& args) {
    // A function literal among them can't learn its parameter types, and
    // that is not its fault.
    ++fn_lits.after_error;
    for (const auto& a : args) {
        expr(a.value);
        // The argument's own mark is passed as the parameter's, so neither mismatch of `move` can
        // be reported, while a marked argument is still taken.
        move_arg(a, a.moved);
    }
    // A counter and not a flag, because an argument can hold another call that ends up here; the
    // inner one must not switch the outer one off.
    --fn_lits.after_error;
}

// A type of the standard library (declared in the prelude or a `std`
// module), as opposed to one of the program's own modules.
bool Checker::std_declared(const Ty& t) const {
    ast::Pos at = t.is(K::Struct) ? prog.structs[size_t(t.index)].pos : t.is(K::Enum) ? prog.enums[size_t(t.index)].pos : ast::Pos{};
    return ast::in_prelude(at) || type_name_of(t).starts_with("std.");
}

// Empty for each kind but structs and enums. `method_call` leans on that: an empty name matches
// none of its standard types.
std::string Checker::type_name_of(const Ty& t) const {
    if (t.is(K::Struct)) return prog.structs[size_t(t.index)].name;
    if (t.is(K::Enum)) return prog.enums[size_t(t.index)].name;
    return "";
}

std::vector<Bind> zip_binds(const std::vector<int64_t>& ids, const std::vector<Ty>& types) {
    std::vector<Bind> out;
    for (size_t k = 0; k < ids.size() && k < types.size(); ++k) out.push_back(Bind{ids[k], types[k]});
    return out;
}

// Whether some trait has a method of the name; its calls need the impl
// table to resolve, so they stay unmodelled.
bool Checker::trait_has_method(const std::string& name) const {
    for (const auto& t : prog.traits)
        for (int64_t f : t.methods)
            if (prog.fns[size_t(f)].name == name) return true;
    return false;
}

// Whether an `impl` for the named type declares a function of the name.
bool Checker::impl_has_fn(const std::string& type, const std::string& name) const {
    for (const auto& im : prog.impls) {
        if (im.target.name != type) continue;
        for (int64_t f : im.methods)
            if (prog.fns[size_t(f)].name == name) return true;
    }
    return false;
}

// Calls a method declared on the receiver's own type, or refuses with Unknown when the function
// takes no receiver. The steps before `check_call` record the use: visibility, the move of the
// receiver, the symbol, deprecation, and the function picked, kept by position in `impl_targets`.
Ty Checker::inherent_call(int64_t f, const ast::Expr& recv, const Ty& rt, const std::string& name, ast::Pos at,
                          const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    private_fn(f, at);
    const Sig& s = sigs[size_t(f)];
    std::string tn = type_name_of(rt);
    if (!s.receiver) {
        args_only(args);
        err_help(Rule::trait_method_4, at, "`" + name + "` is an associated function, not a method",
                 "call it as `" + tn + "." + name + "(...)`");
        return unknown_ty();
    }
    // `receiver` has three states: empty for an associated function, false for `self`, true for
    // `mut self`. Reading it here relies on the empty case having returned above.
    if (*s.receiver) require_mutable(recv, Rule::trait_method_3, "the receiver of a `mut self` method");
    move_receiver(f, recv);
    symbols[check::pos_key(at)] = "method:" + tn + "." + name;
    note_deprecated(f, at);
    note_unsafe_call(f, at);
    if (gapped_fns.count(f) && s.ret.is(K::Res) && s.ret.errs_inferred) gap("calls a gapped method");
    impl_targets[check::pos_key(at)] = f;
    // The first `owner` ids belong to the type, and the receiver has already fixed them: a method
    // of `Box[T]` on a `Box[int]` starts with T as `int`, before any argument is typed.
    std::vector<int64_t> owner(s.generics.begin(), s.generics.begin() + std::min<int64_t>(s.owner, int64_t(s.generics.size())));
    return check_call(name, s, zip_binds(owner, rt.args), args, &recv, at, want);
}

// Resolves `T.name(...)`: a variant of the enum first, then a function declared on the type, then
// the built-in enum functions, impls and distinct types. Only when all of these come back empty
// can the name be an error, and not even then if some trait, or an impl for the type, has a
// function of that name.
Ty Checker::associated(const TypeDef& d, const std::optional<std::vector<Bind>>& given, const std::string& name,
                       ast::Pos at, const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    std::string tn = d.kind == TypeDef::Kind::DStruct ? prog.structs[size_t(d.index)].name : prog.enums[size_t(d.index)].name;
    if (d.kind == TypeDef::Kind::DEnum) {
        const auto& vs = prog.enums[size_t(d.index)].variants;
        for (size_t v = 0; v < vs.size(); ++v)
            if (vs[v].name == name) {
                symbols[check::pos_key(at)] = "variant:" + tn + "." + name;
                return variant_literal(d.index, int64_t(v), given, args, at, want);
            }
    }
    const int64_t* f = methods.find(tn + "." + name);
    if (!f && d.kind == TypeDef::Kind::DEnum)
        if (auto t = enum_static(d.index, name, at, args)) return *t;
    if (!f) {
        if (auto t = impl_assoc_call(d, given, name, at, args, want)) return *t;
        if (auto t = distinct_assoc(d, name, at, args, want)) return *t;
        // A function of that name exists in an impl or trait, or the type is distinct, so an error
        // could be false. The call is left as a gap, and function literals among its arguments
        // aren't blamed for missing types.
        if (impl_has_fn(tn, name) || trait_has_method(name) || is_distinct_type(d)) {
            type_args_after_error(args);
            return gap("an associated function of an impl");
        }
        args_only(args);
        std::vector<std::string> known;
        for (const auto& [key, idx] : methods)
            if (text::starts_with(key, tn + ".")) known.push_back(key.substr(tn.size() + 1));
        if (d.kind == TypeDef::Kind::DEnum)
            for (const auto& v : prog.enums[size_t(d.index)].variants) known.push_back(v.name);
        Diag diag = Diag::new_(rules::code(Rule::expr_name_1), at, "`" + tn + "` has no associated function `" + name + "`");
        if (auto near = suggest(name, known)) {
            diag = diag.replace_fix(name, *near);
        } else if (known.empty()) {
            diag = diag.with_help("`" + tn + "` has no associated functions; declare one with `fn " + tn + "." + name +
                                  "(...)`");
        } else {
            std::sort(known.begin(), known.end());
            diag = diag.with_help("`" + tn + "` has " + list_names(known) + "; `zyl api FILE` lists each signature");
        }
        push(std::move(diag));
        return unknown_ty();
    }
    private_fn(*f, at);
    const Sig& s = sigs[size_t(*f)];
    if (s.receiver) {
        args_only(args);
        err_help(Rule::trait_method_4, at, "`" + name + "` is a method, so it's called on a value",
                 "call it as `x." + name + "(...)` where `x` is a `" + tn + "`");
        return unknown_ty();
    }
    std::vector<Bind> b;
    // `given` is keyed by the ids of the type, while `check_call` looks for the ids in the
    // signature. The types are therefore taken in order and paired anew with the signature's first
    // `owner` ids.
    if (given) {
        std::vector<int64_t> owner(s.generics.begin(),
                                   s.generics.begin() + std::min<int64_t>(s.owner, int64_t(s.generics.size())));
        std::vector<Ty> types;
        for (const auto& x : *given) types.push_back(x.ty);
        b = zip_binds(owner, types);
    }
    note_deprecated(*f, at);
    note_unsafe_call(*f, at);
    symbols[check::pos_key(at)] = "method:" + tn + "." + name;
    if (gapped_fns.count(*f) && s.ret.is(K::Res) && s.ret.errs_inferred) gap("calls a gapped associated function");
    impl_targets[check::pos_key(at)] = *f;
    return check_call(tn + "." + name, s, b, args, nullptr, at, want);
}

bool Checker::is_distinct_type(const TypeDef& d) const {
    return d.kind == TypeDef::Kind::DStruct && prog.structs[size_t(d.index)].is_distinct;
}

Ty Checker::bytes_assoc(const std::string& name, ast::Pos at, const std::vector<ast::Arg>& args) {
    const Ty u8s = Ty::wrap(K::ListOf, Ty::sized("u8"));
    const Ty by = Ty::of(K::Bytes);
    std::optional<Sig> s;
    if (name == "from_list") s = plain_sig(std::nullopt, {u8s}, by);
    else if (name == "from_hex" || name == "from_base64") s = plain_sig(std::nullopt, {Ty::of(K::Str)}, Ty::wrap(K::Opt, by));
    else if (name == "zeros") s = plain_sig(std::nullopt, {Ty::of(K::Int)}, by);
    if (s) return check_call("bytes." + name, *s, {}, args, nullptr, at, std::nullopt);
    args_only(args);
    Diag d = Diag::new_(rules::code(Rule::type_bytes_13), at, "`bytes` has no associated function `" + name + "`")
                 .with_help("they are `from_list`, `from_hex`, `from_base64` and `zeros`");
    // Compares without underscores, so `fromhex` or `from_base_64` finds its real name and gets a
    // fix.
    auto bare = [](std::string x) { return text::replace_all(x, "_", ""); };
    for (const char* known : {"from_list", "from_hex", "from_base64", "zeros"})
        if (bare(name) == bare(known)) {
            d = d.with_fix(std::string("write `") + known + "`", {fix::replace(at, name, known)});
            break;
        }
    push(std::move(d));
    return unknown_ty();
}

const std::vector<std::string>& STD_MODULES() {
    static const std::vector<std::string> t{"compress", "crypto", "env",    "fs",     "hash", "hw",   "mem",
                                            "io",       "net",    "os",     "path",   "proc", "random", "regex",
                                            "tensor",   "task",   "time",   "tz",     "ui"};
    return t;
}

// Whether a name before a dot is something other than a value: a module, a
// type parameter, a trait or a built-in type.
bool Checker::names_module_or_kind(const std::string& head) const {
    if (std::count(STD_MODULES().begin(), STD_MODULES().end(), head) || trait_ids.has(head) ||
        is_builtin_type_name(head) || head.find('.') != std::string::npos)
        return true;
    for (const auto& s : scope)
        if (s.name == head) return true;
    // An import counts under its alias and under the last part of its path, even where an alias is
    // given.
    for (const auto& u : prog.uses)
        if ((u.alias && u.alias->name == head) || (!u.path.empty() && u.path.back().name == head)) return true;
    return false;
}

// The part before the dot is tried as a name first, and typed as a value only when no type, trait
// or module claims the call. After that the special standard types come before the general ones,
// the candidates follow, and the error for a missing method stands last. Calls that can't be
// resolved leave a note in `blind_calls` by position on their way out.
Ty Checker::method_call(const ast::Expr::Method& m, const std::optional<Ty>& want) {
    // Noted before the early returns below, so a local used just as a receiver counts as read on
    // each path.
    if (auto* r = std::get_if<ast::Expr::Name>(&m.recv->v))
        if (auto l = local(r->name); l && l->decl) note_read(*l->decl);
    if (auto t = pending_method(m)) return *t;
    const ast::Expr& recv = *m.recv;
    const std::string& name = m.name;
    ast::Pos at = m.name_pos;
    const auto& args = m.args;
    // Asked before the receiver is typed, as the local would otherwise be searched for a method
    // that belongs to the module.
    if (hidden_module(recv, name, at)) {
        args_only(args);
        return unknown_ty();
    }
    std::string head;
    const std::vector<ast::TypeRef>* targs = nullptr;
    // `head` stays empty for a local, which sends the call straight to the receiver path.
    if (auto* n = std::get_if<ast::Expr::Name>(&recv.v); n && !local(n->name)) head = n->name;
    if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&recv.v)) {
        head = ta->name;
        targs = &ta->args;
    }
    // `Self.f()` inside a method names the method's own type.
    if (head == "Self" && self_ty && (self_ty->is(K::Struct) || self_ty->is(K::Enum)))
        head = self_ty->is(K::Struct) ? prog.structs[size_t(self_ty->index)].name : prog.enums[size_t(self_ty->index)].name;
    // A constant is a value, so its name is no head although it isn't a local.
    if (!head.empty() && !const_ids.has(head)) {
        if (!targs)
            if (auto t = param_assoc_call(head, name, at, args, want)) return *t;
        if (const TypeDef* d = type_defs.find(head)) {
            std::optional<std::vector<Bind>> given;
            if (targs)
                given = explicit_args(head,
                                      d->kind == TypeDef::Kind::DStruct ? struct_params[size_t(d->index)]
                                                                        : enum_params[size_t(d->index)],
                                      *targs, at);
            return associated(*d, given, name, at, args, want);
        }
        if (head == "List" && targs && targs->size() == 1)
            if (auto t = builtin_assoc_call(Ty::wrap(K::ListOf, resolve_type((*targs)[0])), name, at, args, want))
                return *t;
        if (head == "bytes" && !targs) return bytes_assoc(name, at, args);
        if (head == "char" && !targs) {
            if (name == "from_code")
                return check_call("char.from_code",
                                  plain_sig(std::nullopt, {Ty::of(K::Int)}, Ty::wrap(K::Opt, Ty::of(K::Char))), {}, args,
                                  nullptr, at, std::nullopt);
            args_only(args);
            err(Rule::expr_name_1, at, "`char` has no associated function `" + name + "`");
            return unknown_ty();
        }
        if (!targs)
            if (const int64_t* tr = trait_ids.find(head)) return qualified(*tr, name, at, args);
        if (!targs)
            if (auto t = std_call(head, name, at, args, want)) return *t;
        // Modules, `List[T]`, type parameters and traits before the dot
        // have call rules of their own; any other name is a value.
        if (targs || names_module_or_kind(head)) {
            type_args_after_error(args);
            // A type parameter, trait or built-in type runs a method of that
            // name; a module function nobody typed may do anything.
            blind_calls[check::pos_key(at)] = !(targs || is_builtin_type_name(head) || trait_ids.has(head) ||
                                                std::any_of(scope.begin(), scope.end(),
                                                            [&](const Scoped& s) { return s.name == head; }));
            return gap("an associated or module call");
        }
    }
    Ty rt = expr(recv);
    if (unhandled_failure(rt, expr_pos(recv)) || rt.is(K::Unknown)) {
        // Without the receiver's type any method of that name may run.
        if (rt.is(K::Unknown)) blind_calls.emplace(check::pos_key(at), false);
        type_args_after_error(args);
        return unknown_ty();
    }
    // Methods are looked up on what a reference refers to; the kind tests below count on the
    // wrapper being gone.
    if (rt.is(K::RefOf)) rt = rt.inner();
    if (rt.is(K::Conc)) {
        ++effect_marks;
        (rt.name == "Atomic" ? atomic_sites : sync_sites).insert(check::pos_key(at));
    }
    std::string tn = type_name_of(rt);
    // These types have checkers of their own and must be tested before the general case for
    // standard types further down, which would leave their calls as gaps.
    if (is_tensor(rt)) return tensor_method(recv, rt, name, at, args, want);
    if (tn == "ui.Window" && rt.is(K::Struct)) return ui_method(recv, name, at, args, want);
    if (tn == "ui.KeyCode" && rt.is(K::Enum)) return key_method(recv, name, at, args, want);
    if (tn == "regex.Regex" && rt.is(K::Struct)) return regex_method(recv, name, at, args, want);
    if (tn == "proc.Output" && rt.is(K::Struct)) return output_method(name, at, args);
    // `net_method` gets the type's name without its first four characters, `net.`. A call it
    // doesn't settle goes on to the tests below.
    if (rt.is(K::Struct) && tn.rfind("net.", 0) == 0)
        if (auto t = net_method(recv, tn.substr(4), name, at, args, want)) return *t;
    if (rt.is(K::PtrOf)) return ptr_method(rt, name, at, args, want);
    if (rt.is(K::Conc)) {
        // Concurrency handles only block.
        blind_calls[check::pos_key(at)] = false;
        return conc_method(rt.name, rt.inner(), name, at, args);
    }
    if (tn.find('.') != std::string::npos && std_declared(rt)) {
        type_args_after_error(args);
        // The standard types may do anything.
        blind_calls[check::pos_key(at)] = !tn.starts_with("regex.");
        return gap("a method of a standard type");
    }
    // A key function on a collection that lacks the method is still a
    // keyed call, with its own report.
    if ((rt.is(K::SetOf) || rt.is(K::MapOf)) && !builtin_sig(rt, name) && wants_key(args, name))
        return keyed_call(recv, rt, name, at, args);
    if (explicit_drop_call(rt, name, at)) {
        args_only(args);
        return unknown_ty();
    }
    if (auto t = candidate_call(recv, rt, name, at, args, want)) return *t;
    if (auto t = enum_name_method(rt, name, at, args)) return *t;
    // What the implementation test doesn't know yet: the prelude traits'
    // methods on other types, impls of refused traits, unions.
    bool prelude_method = false;
    for (const auto& tr : prog.traits)
        if (ast::in_prelude(tr.pos))
            for (int64_t f : tr.methods) prelude_method = prelude_method || prog.fns[size_t(f)].name == name;
    if (prelude_method || (!tn.empty() && impl_has_fn(tn, name)) || rt.is(K::Union)) {
        type_args_after_error(args);
        blind_calls[check::pos_key(at)] = false;
        return gap("a trait method");
    }
    if (distinct_base(rt)) {
        args_only(args);
        distinct_no_method(rt, name, at);
        return unknown_ty();
    }
    bool swapped_join = false;
    // `",".join(xs)` has list and separator the wrong way round. The argument is typed here to see
    // whether it is a list, and `args_only` runs in the other branch alone, so nothing is typed
    // and reported twice.
    if (rt.is(K::Str) && name == "join" && args.size() == 1 && !args[0].label) {
        swapped_join = expr(args[0].value).is(K::ListOf);
    } else {
        args_only(args);
    }
    // `xs.iter()` on a list gives the list itself, so the conversion is refused but the rest of
    // the chain is checked against the real type. A later conversion in the same chain stays
    // silent: in `xs.iter().collect()` just `iter` is reported.
    bool noop = args.empty() && is_noop_conversion(rt, name);
    if (!(noop && chain_reported(at))) no_method(rt, name, at, recv, swapped_join, int64_t(args.size()));
    return noop ? rt : unknown_ty();
}


// A method call that names no method of its receiver: the error, and the
// help that says what to write instead.



const std::vector<std::string>& CONVERSION_NAMES() {
    static const std::vector<std::string> t{"iter",   "into_iter", "iter_mut", "stream", "collect",
                                            "to_vec", "cloned",    "copied",   "to_owned", "to_list"};
    return t;
}

bool is_noop_conversion(const Ty& t, const std::string& name) {
    return (t.is(K::ListOf) || t.is(K::SetOf)) &&
           std::count(CONVERSION_NAMES().begin(), CONVERSION_NAMES().end(), name);
}

bool is_pad_name(const std::string& n) {
    return n.find("pad") != std::string::npos || n.find("zfill") != std::string::npos ||
           n.find("zero_fill") != std::string::npos || n == "rjust" || n == "ljust";
}

bool Checker::chain_reported(ast::Pos at) const {
    // Works from the diagnostics already pushed: same line, further left, and a message ending in
    // the words that `no_method` writes. A change of that wording there would silently turn this
    // off.
    for (const char* opener : {"iter", "into_iter", "iter_mut", "stream"})
        for (const auto& d : diags)
            if (d.rule == rules::code(Rule::expr_name_1) && d.pos.line == at.line && d.pos.col < at.col &&
                text::ends_with(d.message, std::string("has no method `") + opener + "`"))
                return true;
    return false;
}

std::optional<std::vector<fix::Edit>> Checker::free_call_edits(const Ty& rt, const std::string& name, ast::Pos at) const {
    const int64_t* f = fns.find(name);
    if (!f) return std::nullopt;
    const Sig& s = sigs[size_t(*f)];
    // The edit turns `x.double()` into a call of the function `double`, so that must not be a
    // method and its first parameter must be exactly the receiver's type; one that would merely
    // accept it doesn't count.
    if (s.receiver || s.params.empty() || !(s.params[0] == rt)) return std::nullopt;
    return std::vector<fix::Edit>{fix::method_call_fix(at, name)};
}

// The names a receiver of the type answers to.
std::vector<std::string> Checker::known_methods(const Ty& rt) const {
    std::vector<std::string> out;
    std::string tn = type_name_of(rt);
    // Structs and enums list their declared methods by the `Type.` prefix of the key; types
    // without a name list the built-in ones. An `AnyOf` adds the methods of its trait.
    if (!tn.empty()) {
        for (const auto& [key, idx] : methods)
            if (text::starts_with(key, tn + ".")) out.push_back(key.substr(tn.size() + 1));
    } else {
        out = builtin_method_names(rt);
    }
    if (rt.is(K::AnyOf) && size_t(rt.index) < prog.traits.size())
        for (int64_t f : prog.traits[size_t(rt.index)].methods) out.push_back(prog.fns[size_t(f)].name);
    return out;
}

// Whether renaming another language's method keeps what the call does:
// `strip(chars)` strips given characters where `trim()` strips blanks, and
// `substr(pos, len)` counts a length where `slice(lo, hi)` takes an end.
bool rename_keeps_meaning(const std::string& name, int64_t argc) {
    if (name == "strip" || name == "lstrip" || name == "rstrip") return argc == 0;
    if (name == "substr" || name == "substring") return argc == 1;
    return true;
}

// Reports one error per call. The helps are tried from the particular to the general, and the
// first that fits ends the method, so a new case has to stand before the wider ones that would
// swallow it.
void Checker::no_method(const Ty& rt, const std::string& name, ast::Pos at, const ast::Expr& recv, bool swapped_join,
                        int64_t argc) {
    std::vector<std::string> known = known_methods(rt);
    if (int64_t fi = rt.is(K::Struct) ? field_index(prog.structs[size_t(rt.index)].fields, name) : -1; fi >= 0) {
        // A field that holds a function is called through parentheses.
        bool holds_fn = struct_fields(rt)[size_t(fi)].is(K::FnTy);
        auto* n = std::get_if<ast::Expr::Name>(&recv.v);
        std::string place = "(" + (n ? n->name : std::string("value")) + "." + name + ")(...)";
        err_help(Rule::expr_name_1, at, "`" + name + "` is a field of " + show(rt) + ", not a method",
                 holds_fn ? "the field holds a function; call it with the field in parentheses: `" + place + "`"
                          : "remove the `()`");
        return;
    }
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, show(rt) + " has no method `" + name + "`");
    // Edits that drop the call must take the dot along: with the name at column 8 they start at 7
    // and replace `.is_some()` as a whole, giving `x != none`. `max` keeps the column from going
    // below 0.
    ast::Pos dot{at.line, std::max<int64_t>(0, at.col - 1)};
    std::string call = "." + name + "()";
    auto done = [&](Diag x) { push(std::move(x)); };
    if (rt.is(K::Opt) && (name == "is_some" || name == "is_none"))
        return done(d.with_help("compare the value with `none`, e.g. `x != none`")
                        .with_sure_fix("compare with `none`",
                                       {fix::replace(dot, call, name == "is_some" ? " != none" : " == none")}));
    if (auto edits = free_call_edits(rt, name, at))
        return done(d.with_help("`" + name + "` is a function: call it with the value, `" + name + "(x)`, not as a method")
                        .with_sure_fix("write `" + name + "(x, ...)`", *edits));
    if (auto h = opt_fallback_help(rt, name, recv)) {
        Diag x = d.with_help(*h);
        if (auto f = opt_method_fix(rt, name, recv, at)) x = x.with_sure_fix(f->first, f->second);
        return done(x);
    }
    if (auto h = set_method_help(rt, name, recv, at)) {
        Diag x = d.with_help(h->help);
        if (!h->edits.empty()) x = x.with_sure_fix(h->title, h->edits);
        return done(x);
    }
    if (rt.is(K::MapOf) && (name == "items" || name == "entries"))
        return done(d.with_help("a map iterates as its entries: `for k, v in m`")
                        .with_sure_fix("drop `." + name + "()`", {fix::replace(dot, call, "")}));
    // For these three the fix can keep the call and turn the number into text first. Other padding
    // names, caught next, get help alone. The order of the two tests matters, as `pad_left` also
    // matches `is_pad_name` and would lose its fix.
    if (rt.is(K::Int) && (name == "pad_left" || name == "pad_right" || name == "center"))
        return done(d.with_help("`" + name + "` pads text, not a number: write the number as text first, `\"{x}\"." + name +
                                "(width, '0')`, or give a width in the interpolation, `\"{x:02}\"`")
                        .with_sure_fix("write the number as text first", {fix::int_text_fix(at)}));
    if (rt.is(K::Int) && is_pad_name(name))
        return done(d.with_help("an `int` has no `" + name +
                                "`; zero-pad a number by giving a width in the interpolation, `\"{x:02}\"` (width 2), or "
                                "write it as text first, `\"{x}\".pad_left(2, '0')`; methods can't be added to `int`, "
                                "so a helper is a function, `fn pad2(x int) str`"));
    if ((rt.is(K::Int) || rt.is(K::Float)) && (name == "abs_val" || name == "absolute") &&
        std::count(known.begin(), known.end(), "abs"))
        return done(d.with_help("write `.abs()`").with_sure_fix("write `abs`", {fix::replace(at, name, "abs")}));
    if (is_noop_conversion(rt, name))
        return done(d.with_help(dotted_method_help(rt, name).value_or("a list is iterable as it is"))
                        .with_sure_fix("drop `." + name + "()`", {fix::replace(dot, call, "")}));
    if (swapped_join)
        return done(d.with_help("write `xs.join(sep)`: the list is the receiver and the separator is the argument")
                        .with_sure_fix("write `xs.join(sep)`", {fix::join_swap_fix(at)}));
    if (auto word = method_word_help(rt, name)) {
        d = d.with_help("write `." + *word + "()`");
        std::vector<fix::Edit> edits{fix::replace(at, name, *word)};
        // The new name can be right and the meaning still differ: `s.strip("x")` turned into
        // `trim` would strip other characters, so with an argument there the fix is not a sure
        // one.
        return done(rename_keeps_meaning(name, argc) ? d.with_sure_fix("write `" + *word + "`", edits)
                                                     : d.with_fix("write `" + *word + "`", edits));
    }
    if (auto h = dotted_method_help(rt, name)) return done(d.with_help(*h));
    // Spelling comes after the helps for known names, since a near match could point to a method
    // that does something else.
    if (auto near = suggest(name, known)) return done(d.replace_fix(name, *near));
    if (rt.is(K::Param))
        return done(d.with_help("a type parameter has only the methods of its constraints; add one, e.g. `[" +
                                tparams[size_t(rt.index)].name + " Trait]`"));
    if (rt.is(K::Opt)) {
        std::string x = short_text(recv).value_or("x");
        return done(d.with_help("a value that can be `none` has no methods yet: get the value first, `v := " + x +
                                " else default` or `v := " + x + " else return`, then call `v." + name +
                                "(...)`; or on one line `(" + x + " else default)." + name + "(...)`"));
    }
    if (!known.empty()) {
        // Sorted before the cut, so a long list shows its first 24 names in order and then `,
        // ...`.
        std::sort(known.begin(), known.end());
        bool more = known.size() > 24;
        if (more) known.resize(24);
        return done(d.with_help(show(rt) + " has " + list_names(known) + (more ? ", ..." : "") +
                                "; `zyl ask std \"WORDS\"` finds a method by what it does"));
    }
    done(d.with_help(show(rt) + " has no methods; `zyl ask std \"WORDS\"` finds a std function by what it does"));
}

}  // namespace zyl::check

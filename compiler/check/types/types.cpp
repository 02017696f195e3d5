// Type resolution, type text, acceptance and the mismatch report.
#include <algorithm>
#include <charconv>

#include "ast/lines.hpp"
#include "ast/tables.hpp"
#include "check/late/lateext.hpp"
#include "check/stdlib/std_names.hpp"
#include "check/stdlib/stdlib.hpp"
#include "check/ffi/unsafety.hpp"
#include "check/calls/member.hpp"
#include "check/checker.hpp"
#include "check/conc/conc.hpp"
#include "host/near.hpp"
#include "host/text.hpp"
#include "check/core/collect.hpp"
#include "check/testing/fixtures.hpp"
#include "check/habits/habits.hpp"
#include "check/body/gen.hpp"
#include "check/errors/errsets.hpp"
#include "check/types/traits.hpp"
#include "check/types/types.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// The size test comes first because both sizes are unsigned: with a tail longer than `s` the
// subtraction would wrap around. Callers pass "." + name, so the match has to start at a module's
// dot: `Entry` finds `fs.Entry` and not `fs.DirEntry`.
static bool text_ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The sized rows of the base types, in their order.
const std::vector<std::string>& SIZED_NAMES() {
    // The lambda runs once, on the first call. The list then lives as long as the program, so
    // callers may keep the returned reference.
    static const std::vector<std::string> t = [] {
        std::vector<std::string> names;
        for (const ast::BaseType& b : ast::BASE_TYPES())
            if (b.kind == ast::BaseKind::Sized) names.push_back(b.name);
        return names;
    }();
    return t;
}

ZYL_MEMBERS_DEFS(Ty)

bool same(const Ty& a, const Ty& b) {
    // An unknown type matches everything, so a type that was already refused causes no second
    // error. This makes the relation non-transitive: `int` matches unknown and unknown matches
    // `str`, but `int` doesn't match `str`. Where a real duplicate or a set member is looked for,
    // the code below compares with `==` instead.
    if (a.is(K::Unknown) || b.is(K::Unknown)) return true;
    // `name` tells apart types that share a kind, such as two sized numbers or a `Channel` and a
    // `Mutex`. `index` does so for declarations, type parameters, traits and the values of const
    // arguments.
    if (a.kind != b.kind || a.name != b.name || a.index != b.index) return false;
    // Error lists are compared position by position, so `int ! A | B` and `int ! B | A` differ
    // here. A check that needs "these errors fit in those" goes through `add_errors`, as `accepts`
    // does.
    if (a.is(K::Res) && (a.errs_inferred != b.errs_inferred || !same_all(a.errs, b.errs))) return false;
    return same_all(a.args, b.args);
}

bool same_all(const std::vector<Ty>& a, const std::vector<Ty>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (!same(a[k], b[k])) return false;
    return true;
}

// A type parameter isn't numeric here, whatever its bounds say, and neither are `char` and `bool`.
bool is_numeric(const Ty& t) { return t.is(K::Int) || t.is(K::Float) || t.is(K::Sized); }

// A fallible type counts as a value even if its success part is empty, and so does an unknown
// type. `show` relies on this to write "no value" only for the two kinds named here.
bool has_value(const Ty& t) { return !t.is(K::Unit) && !t.is(K::Never); }


// The build forms `any` of a standard trait from the impls it meets: the
// program's own, or the standard ones for the base types (`impl ToJson for
// int`). `Eq`, `Ord`, `Hash` and `ToStr` need none: the built-in types have
// them, and a value of any type that has one joins the trait's implementers
// as it becomes `any`. A trait with neither (`Add`) has no `any` form.
static bool any_of_standard_trait_built(const Checker& c, int64_t tr) {
    if (!ast::in_prelude(c.prog.traits[size_t(tr)].pos)) return true;
    if (tr == c.eq || tr == c.ord || tr == c.std_hash || tr == c.to_str) return true;
    // An impl in the program counts for whatever type it names, while one in the prelude counts
    // only for a base type. A prelude impl for some other type doesn't settle the answer, so the
    // search goes on. An impl whose trait name isn't known is skipped.
    for (const auto& im : c.prog.impls) {
        auto k = c.trait_ids.find(im.trait_name);
        if (!k || *k != tr) continue;
        if (!ast::in_prelude(im.pos) || base_type_named(im.target.name)) return true;
    }
    return false;
}

// Turns a written type into a `Ty`, calling itself for each nested part. A part that is refused
// gets its error here and comes back as unknown, which `same` and `accepts` let through, so one
// bad type yields one report and not a chain of them.
Ty Checker::resolve_type(const ast::TypeRef& t) {
    WalkDepth g(depth);
    // Tested before anything nested is resolved, so a type written with extreme nesting ends in a
    // gap report and doesn't use up the call stack.
    if (depth > WALK_DEPTH_LIMIT) return gap("a type nested too deeply");
    using S = ast::TypeShape;
    switch (t.shape.kind()) {
        case S::Kind::Named: {
            const auto& n = std::get<S::Named>(t.shape.v);
            Ty r = resolve_named(*this, n.name, n.args, t.pos);
            // A tensor keeps its elements in the runtime, which stores numbers only.
            if (is_tensor(*this, r) && r.args.size() == 1 && !tensor_elem_ok(r.args[0]) &&
                !r.args[0].is(K::Unknown) && !r.args[0].is(K::Param)) {
                // Checked on the resolved type, since the element may be written as a parameter or
                // by another name. A type parameter passes because its type isn't known yet, and
                // an unknown element passes so that it isn't reported twice.
                err_help(Rule::std_tensor_1, t.pos, "a tensor holds `int` or `float` elements, not " + show(r.args[0]),
                         "write `tensor.Tensor[int]`, `tensor.Tensor[float]` or `tensor.Tensor[f32]`");
                return unknown_ty();
            }
            return r;
        }
        case S::Kind::Optional: {
            Ty x = resolve_type(*std::get<S::Optional>(t.shape.v).inner);
            // The inner type has to be resolved first, as the refusal depends on what it turns out
            // to be. Prelude declarations are exempt.
            if (no_optional_handle(x) && !ast::in_prelude(t.pos)) {
                refuse_optional_handle(*this, x, t.pos);
                return unknown_ty();
            }
            return Ty::wrap(K::Opt, x);
        }
        // A function's own result type doesn't come this way: `resolve_ret` takes the outermost `T
        // ! E` itself. What arrives here is one written elsewhere, such as in a field or as a type
        // argument, as in `List[int ! E]`.
        case S::Kind::Fallible:
            err_help(Rule::bootstrap_unsupported, t.pos, "`T ! E` is only a function's result type (err.type.1)",
                     "to keep a result in a variable or field, handle it with `else` or `?` first, or use `T?`");
            return unknown_ty();
        case S::Kind::AnyTrait: {
            const auto& a = std::get<S::AnyTrait>(t.shape.v);
            if (auto k = trait_named(*this, a.trait_name, t.pos, Rule::trait_any_1)) {
                if (!ast::in_prelude(t.pos) && !any_of_standard_trait_built(*this, *k)) {
                    err_help(Rule::native_subset_1, t.pos, "not in the native subset yet: `any " + a.trait_name + "`",
                             "the build holds `any` values of the program's own traits, of `Eq`, `Ord`, `Hash` and "
                             "`ToStr`, and of a standard trait that the program implements: declare a trait with the "
                             "methods you call, or use a type parameter `[T " +
                                 a.trait_name + "]`");
                    return unknown_ty();
                }
                // The index is the trait's position in `prog.traits`; `accepts` hands it to
                // `implements`, and `ty_name` reads the trait's name through it.
                return Ty::indexed(K::AnyOf, *k);
            }
            return unknown_ty();
        }
        case S::Kind::RefTo: {
            const ast::TypeRef& in = *std::get<S::RefTo>(t.shape.v).inner;
            Ty x = resolve_type(in);
            // Reported at the inner type's position, so the error points at the contents and not
            // at the word `ref`. Resolution goes on afterwards, and `ref_content_built` then
            // decides whether the type is kept.
            no_unique(*this, x, in.pos, "the contents of a `ref`");
            if (!ref_content_built(x)) {
                err(Rule::native_subset_1, t.pos, "not in the native subset yet: `ref` of a " + show(x));
                return unknown_ty();
            }
            return Ty::wrap(K::RefOf, x);
        }
        case S::Kind::PtrTo: {
            const ast::TypeRef& in = *std::get<S::PtrTo>(t.shape.v).inner;
            Ty x = resolve_type(in);
            ptr_target(*this, x, in.pos);
            return Ty::wrap(K::PtrOf, x);
        }
        case S::Kind::FnType: {
            const auto& f = std::get<S::FnType>(t.shape.v);
            // A function type keeps its parameters in `args` and its result as the last entry, so
            // the list is never empty: `fn(int, str) bool` is {int, str, bool} and `fn()` is
            // {unit}. `accepts` and `ty_name` take the last entry without a test and depend on
            // this.
            Ty out = Ty::of(K::FnTy);
            for (const auto& p : f.params) out.args.push_back(resolve_type(p));
            // -1 says that there is no function body to infer errors from, so a bare `!int` inside
            // a function type gets an empty error list.
            out.args.push_back(f.ret ? resolve_ret(*this, **f.ret, -1) : Ty::of(K::Unit));
            return out;
        }
        case S::Kind::TupleType: {
            Ty out = Ty::of(K::Tuple);
            const auto& elems = std::get<S::TupleType>(t.shape.v).elems;
            for (const auto& e : elems) out.args.push_back(resolve_type(e));
            // Each element pushed exactly one type above, so `out.args[k]` belongs to `elems[k]`
            // and the report lands on the right element.
            for (size_t k = 0; k < elems.size(); ++k) no_unique(*this, out.args[k], elems[k].pos, "an element of a tuple");
            return out;
        }
    }
    return unknown_ty();
}

// Resolves a result type, the one place where `T ! E` is allowed. `int ! A | B` gives `int` with
// {A, B}, and `!int` gives `int` with errors inferred for function `fn_index`. Anything that isn't
// fallible goes straight to `resolve_type`. A negative `fn_index` means that no declared function
// stands behind the type.
Ty resolve_ret(Checker& c, const ast::TypeRef& t, int64_t fn_index) {
    auto* f = std::get_if<ast::TypeShape::Fallible>(&t.shape.v);
    if (!f) return c.resolve_type(t);
    Ty ok = f->ok ? c.resolve_type(**f->ok) : Ty::of(K::Unit);
    // Without an error list the text after `!` has been read as the success type, so `!
    // ParseError` and `!int` look alike until `is_error_type` tells them apart.
    if (!f->errors) {
        // `! E` with an error type: no value, fails with E.
        if (is_error_type(c, ok)) return Ty::res(Ty::of(K::Unit), {ok});
        if (fn_index < 0) return Ty::res(ok, {});
        return Ty::res_inferred(ok, fn_index);
    }
    // This reports without returning, so mistakes in the error list that follows are still found
    // in the same run.
    if (is_error_type(c, ok))
        c.err_help(Rule::err_decl_3, t.pos, c.show(ok) + " is an error type, so it can't also be the success value",
                 "return it as an error, or declare the type without `error`");
    std::vector<Ty> errs;
    bool bad = false;
    for (const auto& e : *f->errors) {
        Ty et = c.resolve_type(e);
        // An unknown error type is left out of the list. Kept in, it would match any error and
        // hide real mismatches.
        if (et.is(K::Unknown)) continue;
        // Applies only when `str` is the sole error and also the success type. `int ! str` passes,
        // since there a text can only be the error.
        if (et.is(K::Str) && f->ok && ok.is(K::Str) && f->errors->size() == 1) {
            c.text_fail.str_str.insert(fn_index);
            if (fn_index >= 0) c.text_fail.str_str_at[fn_index] = e.pos;
            bool known = fn_index >= 0 && fn_index < int64_t(c.prog.fns.size());
            const ast::FnDecl* fd = known ? &c.prog.fns[size_t(fn_index)] : nullptr;
            // Builds the name for the help text: `Owner.method` for a method, the plain name for a
            // function, and `f` when the index names no function.
            std::string name = !fd ? "f" : fd->owner ? fd->owner->name + "." + fd->name : fd->name;
            c.err_help(Rule::err_str_2, e.pos, "`str ! str` can't tell the result from the error",
                     "write `fn " + name + "(...) str ! Fail`, keep the result as the last expression, and fail with "
                     "`return Fail(msg: \"...\")` (err.fail.1), or declare another result type");
            bad = true;
            continue;
        }
        // `str` is accepted as an error by this test alone, because `is_error_type` knows only
        // structs and enums.
        if (!et.is(K::Str) && !is_error_type(c, et)) {
            std::string okt = ok.is(K::Unit) ? "" : c.ty_name(ok) + " ";
            // The program's own struct or enum needs one word to be an error.
            bool own = (et.is(K::Struct) || et.is(K::Enum)) && !ast::in_prelude(e.pos);
            std::string kind = et.is(K::Enum) ? "enum" : "struct";
            c.err_help(Rule::err_decl_2, e.pos, c.show(et) + " isn't an error type",
                     own ? "declare it `error " + kind + " " + c.ty_name(et) + "` to fail with it"
                         : "declare an error type and fail with it:\n    error enum ParseError\n        BadNumber(text str)\n"
                           "then write `" + okt + "! ParseError` and `return ParseError.BadNumber(text: s)`");
            bad = true;
            continue;
        }
        // A repeated error is dropped and the first position kept, so `int ! A | B | A` gives {A,
        // B}. The comparison is `==` because `same` would merge two types that differ only in an
        // unknown argument.
        if (std::find(errs.begin(), errs.end(), et) == errs.end()) errs.push_back(et);
    }
    // Waits until the whole list has been read, so that each wrong entry gets its own report
    // before the type becomes unknown.
    if (bad) return unknown_ty();
    return Ty::res(ok, errs);
}

// Whether a type argument may stand for a const parameter: a number, a
// const parameter itself, or a type that is not known.
static bool is_const_arg_ty(const Checker& c, const Ty& t) {
    // Unknown passes so that an argument already refused isn't reported again. The parameter
    // lookup is reached only for `K::Param`, the kind whose index points into `tparams`.
    if (t.is(K::ConstArg) || t.is(K::Unknown)) return true;
    return t.is(K::Param) && c.tparams[size_t(t.index)].is_const;
}

// A const parameter takes a number, a type parameter a type.
static void const_arg_fits(Checker& c, const TParam& p, const Ty& t, const std::string& decl, ast::Pos at) {
    // The two branches are opposite mistakes. An unknown type triggers neither: `is_const_arg_ty`
    // is true for it, which keeps the first quiet, and the second excludes it by name.
    if (p.is_const && !is_const_arg_ty(c, t))
        c.err_help(Rule::gen_const_2, at,
                   "`" + p.name + "` is a const parameter of `" + decl + "`, so it takes an int literal or a const parameter",
                   "write a number, e.g. `" + decl + "[..., 3]`");
    else if (!p.is_const && !t.is(K::Unknown) && is_const_arg_ty(c, t))
        c.err_help(Rule::gen_const_2, at,
                   "`" + p.name + "` is a type parameter of `" + decl + "`, so it takes a type, not a const",
                   "write a type in its place");
}

// Element types the build can't put through a channel: its word 0 means
// "no value", so an optional has no word of its own, and functions, `any`
// values, handles and pointers aren't sent between tasks.
bool channel_refuses(const Ty& e) {
    // Channels, mutexes and atomics travel as their handle, which is never 0.
    if (e.is(K::Conc)) return e.name != "Channel" && e.name != "Mutex" && e.name != "Atomic";
    // A kind that isn't listed passes, a type parameter included; `refuse_channel_elem` notes that
    // one for a later check. Concurrency types were settled above, where `Task` and `TaskGroup`
    // are refused and the other three pass.
    static const K refused[] = {K::Opt, K::Unit, K::Never, K::FnTy, K::AnyOf, K::PtrOf, K::Res, K::Union};
    return std::find(std::begin(refused), std::end(refused), e.kind) != std::end(refused);
}

// Records a type parameter before testing, because `channel_refuses` says no to nothing it can't
// yet see: `Channel[T]` is fine for `int` and wrong for `int?`, and only a call tells which it is.
static void refuse_channel_elem(Checker& ck, const Ty& e, ast::Pos at) {
    // A generic body's channel is refused where a call binds its parameter.
    if (e.is(K::Param)) ck.chan_params.insert(e.index);
    if (!channel_refuses(e)) return;
    std::string help =
        e.is(K::Opt) ? "`recv` already gives `T?`, none once the channel is closed and drained: send plain values, or an enum with a variant for the missing case"
        : e.is(K::FnTy) ? "send data that says what to do (an enum or a record) and call the function in the receiving task"
        : "a channel carries values: numbers, text, bytes, collections, structs, enums, tuples, channels and mutexes";
    ck.err_help(Rule::conc_share_4, at, "a `Channel` can't carry " + ck.show(e), help);
}

// `fs.Error` of a module whose errors have their own name: the module's
// error type, or a near name of its types, or the list of them.
static void std_unknown_type(Checker& ck, const std::string& head, const std::string& m, const std::string& item,
                             ast::Pos at) {
    std::vector<std::string> types, errors;
    // Keeps the types directly inside the module. With `m` as `fs`, the search for a second dot
    // starts at index 3, so `fs.Entry` gives `Entry`, while a key such as `fs.sub.Entry` is passed
    // over.
    for (const auto& k : ck.type_defs.keys())
        if (text::starts_with(k, m + ".") && k.find('.', m.size() + 1) == std::string::npos) {
            types.push_back(k.substr(m.size() + 1));
            if (text_ends_with(types.back(), "Error")) errors.push_back(types.back());
        }
    std::string msg = "module `" + head + "` has no type `" + item + "`";
    bool error_word = item == "Error" || item == "Err" || item == "Exception" || text_ends_with(item, "Error");
    // With exactly one error type there is no doubt about what was meant, so the edit is a sure
    // fix. With several, the code falls through to the nearest name. The new text uses `head`, the
    // name the program wrote, so an alias stays an alias.
    if (error_word && errors.size() == 1)
        return ck.push(Diag::new_(rules::code(Rule::std_use_2), at, msg)
                           .with_help("its errors are `" + head + "." + errors[0] + "`")
                           .with_sure_fix("write `" + head + "." + errors[0] + "`",
                                          {fix::replace(at, head + "." + item, head + "." + errors[0])}));
    if (auto near = suggest(item, types))
        return ck.err_help(Rule::std_use_2, at, msg, "did you mean `" + head + "." + *near + "`?");
    if (types.empty()) return ck.err(Rule::std_use_2, at, msg);
    // Sorted so that the message doesn't depend on the order in which `type_defs` hands out its
    // keys.
    std::sort(types.begin(), types.end());
    ck.err_help(Rule::std_use_2, at, msg, "`std." + m + "` has the types " + list_names(types));
}

// Finds the type for a written name. The order of the tests decides which meaning wins: number,
// type parameter in scope, base type, built-in generic, trait, declared type, then
// module-qualified and short names. Moving a test changes what a program's own declaration can
// hide.
Ty resolve_named(Checker& ck, const std::string& name, const std::vector<ast::TypeRef>& args, ast::Pos at) {
    // A missing argument becomes unknown, which lets prelude code write a generic type bare. Each
    // call resolves the argument again and would repeat its errors, so every branch asks for a
    // given position once.
    auto arg = [&](size_t k) { return k < args.size() ? ck.resolve_type(args[k]) : unknown_ty(); };
    // A number in a type argument list stands for a const parameter.
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
        // Every 64-bit value is its own argument: a cut-off here would make wide ones equal.
        int64_t v = 0;
        // `from_chars` doesn't throw, and the result counts only if all of the text was read
        // without overflow. "12" gives 12; "9223372036854775808", one more than `int64_t` holds,
        // gives 0.
        auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), v);
        return Ty::indexed(K::ConstArg, ec == std::errc() && end == name.data() + name.size() ? v : 0);
    }
    // A written count of type arguments that the type doesn't take would
    // leave the missing ones unknown, which accepts anything.
    auto no_args = [&](bool param) {
        // Reports only. The caller still returns the type it found, with the extra arguments
        // dropped, so checking continues with a useful type.
        if (args.empty() || ast::in_prelude(at)) return;
        if (param)
            ck.err(Rule::gen_decl_1, at, "the type parameter `" + name + "` takes no type arguments");
        else
            ck.err(Rule::gram_generic_1, at, "`" + name + "` takes no type arguments");
    };
    // Searched from the back, so the parameter added last hides an earlier one of the same name.
    // Coming before the other lookups, a parameter `T` also hides a declared type `T`.
    for (auto it = ck.scope.rbegin(); it != ck.scope.rend(); ++it)
        if (it->name == name) {
            no_args(true);
            return Ty::indexed(K::Param, it->id);
        }
    if (auto b = base_type_named(name)) {
        no_args(false);
        return *b;
    }
    if (name == "never") return Ty::of(K::Never);
    // Inside a type, trait or impl `Self` is the current type itself. Without one, program code
    // gets the error further down, while prelude code goes on to the ordinary lookups.
    if (name == "Self" && ck.self_ty) {
        no_args(false);
        return *ck.self_ty;
    }
    // `Map[str]` has one argument where two are needed and is refused here. Left alone, its value
    // type would be unknown and would accept anything. Prelude code may leave arguments out.
    if (((name == "List" && args.size() != 1) || (name == "Set" && args.size() != 1) ||
         (name == "Map" && args.size() != 2)) &&
        !ast::in_prelude(at)) {
        size_t want = name == "Map" ? 2 : 1;
        ck.err_help(Rule::gram_generic_1, at,
                    "`" + name + "` takes " + plural(int64_t(want), "type argument") + ", but " +
                        was_were(int64_t(args.size())) + " given",
                    "write e.g. `" + std::string(name == "List" ? "List[int]" : name == "Map" ? "Map[str, int]" : "Set[str]") + "`");
        return unknown_ty();
    }
    if (name == "Self" && !ast::in_prelude(at)) {
        ck.err_help(Rule::trait_self_1, at, "`Self` is only a type in a trait, a method, or an `impl` block",
                    "write the type's name");
        return unknown_ty();
    }
    if (name == "List") {
        Ty e = arg(0);
        if (refuse_unbuilt_list(ck, e, at)) return unknown_ty();
        return Ty::wrap(K::ListOf, e);
    }
    if (name == "Set" || name == "Map") {
        Ty key = arg(0);
        // The guard matters for prelude code, the only place where the argument list can still be
        // empty here; `args[0]` wouldn't exist.
        if (!args.empty()) no_unique(ck, key, args[0].pos, "a map key or set element");
        if (name == "Set") return Ty::wrap(K::SetOf, key);
        Ty m = Ty::of(K::MapOf);
        // Key first, value second: `ty_name` reads the two by position.
        m.args = {key, arg(1)};
        require_map_value(ck, key, m.args[1], at);
        return m;
    }
    if (name == "Task" || name == "TaskGroup" || name == "Channel" || name == "Mutex" || name == "Atomic") {
        // A second argument would be dropped unread: `Channel[int, str]`
        // checked as a channel of `int`, which the build then refused.
        if (args.size() > 1 && !ast::in_prelude(at)) {
            if (name == "TaskGroup")
                ck.err(Rule::gram_generic_1, at, "`TaskGroup` takes at most 1 type argument, the type its tasks return");
            else
                ck.err_help(Rule::gram_generic_1, at,
                            "`" + name + "` takes 1 type argument, but " + was_were(int64_t(args.size())) + " given",
                            "write e.g. `" + name + "[int]`");
            return unknown_ty();
        }
        // The five types share one kind and are told apart by `name`. Without an argument the
        // inner type is unit, and `ty_name` uses that to print a plain `TaskGroup`.
        Ty c = Ty::wrap(K::Conc, args.empty() ? Ty::of(K::Unit) : arg(0));
        c.name = name;
        // A bare `Channel` must skip this test, as its inner type is unit and `channel_refuses`
        // rejects unit. There would also be no argument position to report at.
        if (name == "Channel" && !args.empty()) refuse_channel_elem(ck, c.inner(), args[0].pos);
        return c;
    }
    // Only the form with one argument has a direct rewrite as `T?`. Any other count goes on to the
    // lookups below.
    if (name == "Option" && args.size() == 1) {
        ck.push(Diag::new_(rules::code(Rule::type_opt_3), at, "an optional type is written `T?`, not `Option[T]`")
                    .with_help("write `int?` for `Option[int]`; the two mean the same and `T?` is the canonical form")
                    .with_fix("write `T?`", {fix::brackets_fix(at, "Option", "$1?")}));
        return unknown_ty();
    }
    // A declared type wins over a trait of the same name, so this report appears only where the
    // name could mean nothing but the trait.
    if (ck.trait_ids.find(name) && !ck.type_defs.find(name)) {
        // Java's and C#'s interface as a type: a value of any type implementing it.
        ck.push(Diag::new_(rules::code(Rule::trait_any_2), at, "`" + name + "` is a trait, not a type")
                    .with_help("for a value of any type implementing it, write `any " + name +
                               "`; or use a type parameter `[T " + name + "]`")
                    .with_sure_fix("write `any " + name + "`", {fix::insert(at, "any ")}));
        return unknown_ty();
    }
    // `d->index` counts structs or enums separately, so each use has to pick the table by
    // `d->kind`; the same number means a different declaration in the other table.
    if (const TypeDef* d = ck.type_defs.find(name)) {
        const auto& want = d->kind == TypeDef::Kind::DStruct ? ck.struct_params[size_t(d->index)]
                                                             : ck.enum_params[size_t(d->index)];
        // The standard types' own fields name their types bare, which a
        // program's type of that name may take over (`fs.Entry` beside a
        // program's `Entry[K, V]`): their count isn't the program's to fix.
        // A tensor is declared without parameters and takes its element type.
        const std::string& shown = d->kind == TypeDef::Kind::DStruct ? ck.prog.structs[size_t(d->index)].name
                                                                     : ck.prog.enums[size_t(d->index)].name;
        // `tensor.Tensor` has no declared parameters, so the general count test would refuse the
        // one argument it needs. It gets its own test and is exempt from the next one.
        bool tensor = d->kind == TypeDef::Kind::DStruct && shown == "tensor.Tensor";
        if (tensor && args.size() != 1 && !ast::in_prelude(at)) {
            ck.err_help(Rule::gram_generic_1, at,
                        "`tensor.Tensor` takes 1 type argument, but " + was_were(int64_t(args.size())) + " given",
                        "write `tensor.Tensor[int]`, `tensor.Tensor[float]` or `tensor.Tensor[f32]`");
            return unknown_ty();
        }
        // For `Entry[K, V]`, writing `Entry[int]` compares 1 with 2 and is refused, and the help
        // spells out `Entry[K, V]` from the parameters' own names.
        if (args.size() != want.size() && !tensor && !ast::in_prelude(at)) {
            if (want.empty()) {
                ck.err(Rule::gram_generic_1, at, "`" + shown + "` takes no type arguments");
            } else {
                std::vector<std::string> names;
                for (int64_t id : want) names.push_back(ck.tparams[size_t(id)].name);
                ck.err_help(Rule::gen_decl_1, at,
                            "`" + shown + "` takes " + plural(int64_t(want.size()), "type argument") + ", but " +
                                was_were(int64_t(args.size())) + " given",
                            "write `" + shown + "[" + text::join(names, ", ") + "]` with types in place of the parameters");
            }
            return unknown_ty();
        }
        // All arguments are resolved before any is checked, which keeps `targs[k]` in step with
        // `args[k]` and its position.
        std::vector<Ty> targs;
        for (size_t k = 0; k < args.size(); ++k) targs.push_back(arg(k));
        for (size_t k = 0; k < args.size(); ++k) no_unique(ck, targs[k], args[k].pos, "a type argument");
        const auto& ids = d->kind == TypeDef::Kind::DStruct ? ck.struct_params[size_t(d->index)]
                                                            : ck.enum_params[size_t(d->index)];
        const std::string& decl = d->kind == TypeDef::Kind::DStruct ? ck.prog.structs[size_t(d->index)].name
                                                                    : ck.prog.enums[size_t(d->index)].name;
        // The smaller count is needed because the two can differ: prelude code may give fewer
        // arguments, and a tensor has one argument with no declared parameter, so its loop doesn't
        // run.
        for (size_t k = 0; k < std::min(args.size(), ids.size()); ++k) {
            const TParam& p = ck.tparams[size_t(ids[k])];
            const_arg_fits(ck, p, targs[k], decl, args[k].pos);
            for (int64_t b : p.bounds) require(ck, targs[k], b, at, "`" + decl + "`'s parameter `" + p.name + "`");
        }
        while (targs.size() < ids.size()) targs.push_back(unknown_ty());
        // Parameters without an argument were filled with unknown above, so the list is never
        // shorter than the declaration's. A tensor keeps its single argument, which `resolve_type`
        // then checks as the element type.
        return Ty::indexed(d->kind == TypeDef::Kind::DStruct ? K::Struct : K::Enum, d->index, targs);
    }
    if (auto dot = name.find('.'); dot != std::string::npos) {
        // A standard module's type written without its `use` line.
        std::string head = name.substr(0, dot);
        // A built-in module, by its name or a `use` alias: its types are
        // declared under the module's own name, and no other is one.
        if (auto m = std_module(ck, head)) {
            std::string item = name.substr(dot + 1);
            // With `use` giving `fs` the alias `f`, `f.Entry` is looked up again as `fs.Entry`.
            // The call is made only when that key exists, so it ends at the declared type and
            // can't loop.
            if (ck.type_defs.find(*m + "." + item)) return resolve_named(ck, *m + "." + item, args, at);
            std_unknown_type(ck, head, *m, item, at);
            return unknown_ty();
        }
        const auto& mods = STD_MODULES();
        const auto& paths = STD_PACKAGE_PATHS();
        // `head` may be the name of a module or the last part of a package path, so both lists are
        // tried, the second with "std." put in front.
        bool std_head = std::count(mods.begin(), mods.end(), head) || std::count(paths.begin(), paths.end(), "std." + head);
        // A name counts as taken if a `use` line gives it as its alias or as the last part of its
        // path. The path is tested for being empty before `back()` is read. When taken, a "not
        // imported" report would be false.
        bool bound = std::any_of(ck.prog.uses.begin(), ck.prog.uses.end(), [&](const ast::Use& u) {
            return (u.alias && u.alias->name == head) || (!u.path.empty() && u.path.back().name == head);
        });
        if (std_head && !bound) {
            std_not_imported(ck, head, at);
            return unknown_ty();
        }
        return ck.gap("a standard-library type " + name);
    }
    // Inside a standard module its own types go by their short names.
    for (const auto& [key, d] : ck.type_defs) {
        // A suffix match alone isn't enough, since several modules may have an `Entry`. It counts
        // only if the declaration and the use are in the same file.
        if (!text_ends_with(key, "." + name)) continue;
        ast::Pos decl = d.kind == TypeDef::Kind::DStruct ? ck.prog.structs[size_t(d.index)].pos : ck.prog.enums[size_t(d.index)].pos;
        if (decl.line / ast::FILE_LINES == at.line / ast::FILE_LINES) return resolve_named(ck, key, args, at);
    }
    // The language's own declarations name what the checker may not model yet.
    if (ast::in_prelude(at)) return ck.gap("a prelude type " + name);
    unknown_type(ck, name, at);
    return unknown_ty();
}

// Gives back nothing when the name isn't one that `bigint_words` knows, and the caller goes on
// with its own `d`. Otherwise the fix holds every edit needed: the new name and, if the module
// isn't in use yet, its `use` line at the top of the file.
std::optional<Diag> bigint_help(const Checker& c, const Diag& d, const std::string& name, ast::Pos at) {
    auto b = bigint_words(name);
    if (!b) return std::nullopt;
    const auto& [text, module] = *b;
    std::vector<fix::Edit> edits{fix::replace(at, name, text)};
    std::string title = "write `" + text + "`";
    if (!uses_std(c, module)) {
        edits.push_back(fix::insert(file_top(c, at), "use std." + module + "\n"));
        title = "add `use std." + module + "` at the top of the file and " + title;
    }
    return d.with_help(title).with_sure_fix(title, edits);
}

// Tries the explanations from the most specific to the vaguest and stops at the first that fits,
// so one unknown name gives one diagnostic. The near-name search comes late because it would
// otherwise turn a known foreign word into some similar spelling.
void unknown_type(Checker& c, const std::string& name, ast::Pos at) {
    std::vector<std::string> cands;
    for (const auto& [k, v] : c.type_defs) cands.push_back(k);
    // The built-in names are added by hand because `resolve_named` recognizes them itself, without
    // going through `type_defs`.
    for (const char* b : {"int", "float", "str", "bytes", "char", "bool", "List", "Map", "Set"}) cands.push_back(b);
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "unknown type `" + name + "`");
    if (auto m = imported_item_help(c, d, name, at)) return c.push(*m);
    if (auto m = bigint_help(c, d, name, at)) return c.push(*m);
    // A module's type written without its module (`IoError` for `fs.IoError`).
    std::vector<std::string> qualified;
    // `rfind` with position 0 tests only the start of the key. A leading "std." is cut off, so the
    // text offered is the one a program writes after its `use` line.
    for (const auto& [k, v] : c.type_defs)
        if (text_ends_with(k, "." + name)) qualified.push_back(k.rfind("std.", 0) == 0 ? k.substr(4) : k);
    // Only a single match is certain enough for a sure fix. If two modules have a type of this
    // name, neither is chosen and the later helps get their turn.
    if (qualified.size() == 1) {
        const std::string& q = qualified[0];
        return c.push(d.with_help("`" + name + "` belongs to a module: write `" + q + "`")
                          .with_sure_fix("write `" + q + "`", {fix::replace(at, name, q)}));
    }
    // Offered with `with_fix` and not as a sure fix, since a word from another language is only a
    // likely match.
    if (auto w = type_words(name)) {
        std::string title = "write `" + *w + "`";
        return c.push(d.with_help(title).with_fix(title, {fix::replace(at, name, *w)}));
    }
    if (name == "Result")
        return c.push(d.with_help("a result type is written `T ! E`: `fn f(n int) int ! MyError`, where `MyError` is "
                                  "declared with `error enum`; the success value is returned as it is and the failure "
                                  "with `return Variant` (err.type.1)"));
    if (name == "Box" || name == "Rc" || name == "Arc" || name == "RefCell")
        return c.push(d.with_help("ZYL has no `" + name +
                                  "`: values are owned, the collector frees them, and shared mutation goes through "
                                  "`ref T` (own.ref.1)"));
    if (auto s = suggest(name, cands)) return c.push(d.replace_fix(name, *s));
    // Reached only when no similar name was found. A lone capital such as `T` is most likely a
    // type parameter that wasn't declared.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        d = d.with_help("to make it a type parameter, declare it after the name: `fn name[" + name + "](...)`");
    c.push(std::move(d));
}

// Inferred errors are read from the function's set at the time of the call, and that set grows as
// `accepts` adds to it, so an early answer may be smaller than a later one. An index outside the
// table gives an empty list, just like a function with no errors.
std::vector<Ty> errs_of(const Checker& c, const Ty& res) {
    if (!res.errs_inferred) return res.errs;
    if (res.errs_index >= 0 && size_t(res.errs_index) < c.inferred.size()) return c.inferred[size_t(res.errs_index)];
    return {};
}

static std::string joined(const std::vector<std::string>& xs, const std::string& sep) {
    std::string out;
    for (size_t k = 0; k < xs.size(); ++k) out += (k ? sep : "") + xs[k];
    return out;
}

// Writes a type the way a program would write it. The text also goes into suggested edits and into
// comparisons such as the one for `Json` in `conversion_help`, so a change of format reaches
// further than the messages.
std::string Checker::ty_name(const Ty& t) const {
    auto names = [&](const std::vector<Ty>& ts) {
        std::vector<std::string> out;
        for (const auto& x : ts) out.push_back(ty_name(x));
        return out;
    };
    auto with_args = [&](const std::string& n, const std::vector<Ty>& args) {
        return args.empty() ? n : n + "[" + joined(names(args), ", ") + "]";
    };
    switch (t.kind) {
        case K::Int: return "int";
        case K::Sized: return t.name;
        case K::Float: return "float";
        case K::Str: return "str";
        case K::Bytes: return "bytes";
        case K::Char: return "char";
        case K::Bool: return "bool";
        case K::Unit:
        case K::Never: return "no value";
        case K::Unknown: return "?";
        case K::Struct: return with_args(prog.structs[size_t(t.index)].name, t.args);
        case K::Enum: return with_args(prog.enums[size_t(t.index)].name, t.args);
        case K::ListOf: return "List[" + ty_name(t.inner()) + "]";
        case K::MapOf: return "Map[" + ty_name(t.args[0]) + ", " + ty_name(t.args[1]) + "]";
        case K::SetOf: return "Set[" + ty_name(t.inner()) + "]";
        // The `none` literal: an optional whose inner type nothing has settled.
        // `fn(int) int?` would read as a function that gives `int?`, and
        // `A | B?` as a union with `B?`: such an inner type is bracketed.
        case K::Opt: {
            const Ty& in = t.inner();
            if (in.is(K::Unknown)) return "none";
            // Only a type whose last part could take the `?` to itself needs brackets. An optional
            // `fn(int) int` prints as `(fn(int) int)?`, while one without a result prints as
            // `fn(int)?`.
            bool trailing = (in.is(K::FnTy) && !in.args.back().is(K::Unit)) || in.is(K::Union) || in.is(K::Res);
            return trailing ? "(" + ty_name(in) + ")?" : ty_name(in) + "?";
        }
        case K::Res: {
            auto errs = names(errs_of(*this, t));
            std::string okt = t.inner().is(K::Unit) ? "" : ty_name(t.inner()) + " ";
            if (!errs.empty()) return okt + "! " + joined(errs, " | ");
            // No error is known, so the short form is used. `okt` ends in a space meant for the
            // long form: "!int " is trimmed to "!int". With errors the result is `int ! A | B`,
            // and without a success value `! A`.
            std::string s = "!" + okt;
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        }
        case K::Union: return joined(names(t.args), " | ");
        case K::Param: return tparams[size_t(t.index)].name;
        case K::AnyOf: return "any " + prog.traits[size_t(t.index)].name;
        case K::RefOf: return "ref " + ty_name(t.inner());
        case K::PtrOf: return "*" + ty_name(t.inner());
        case K::Conc:
            if (t.name == "TaskGroup" && t.inner().is(K::Unit)) return "TaskGroup";
            return t.name + "[" + ty_name(t.inner()) + "]";
        case K::FnTy: {
            // The last entry is the result and is left out of the parameters. A unit result isn't
            // printed, so {int, unit} reads `fn(int)`.
            std::vector<Ty> ps(t.args.begin(), t.args.end() - 1);
            std::string head = "fn(" + joined(names(ps), ", ") + ")";
            return t.args.back().is(K::Unit) ? head : head + " " + ty_name(t.args.back());
        }
        case K::Tuple: return "(" + joined(names(t.args), ", ") + ")";
        case K::ConstArg: return std::to_string(t.index);
    }
    return "?";
}

std::string Checker::show(const Ty& t) const {
    if (!has_value(t)) return "no value";
    return "`" + ty_name(t) + "`";
}

bool is_error_type(const Checker& c, const Ty& t) {
    if (t.is(K::Struct)) return c.prog.structs[size_t(t.index)].is_error;
    if (t.is(K::Enum)) return c.prog.enums[size_t(t.index)].is_error;
    return false;
}

// Explains `! Point` where `Point` is a plain struct: `resolve_ret` took it as the success type
// with inferred errors, though the writer may have meant it as the error. An empty string means
// that this case doesn't apply.
std::string plain_error_help(const Checker& c, const Ty& ret) {
    if (!ret.is(K::Res) || !ret.errs_inferred) return "";
    const Ty& ok = ret.inner();
    if (!(ok.is(K::Struct) || ok.is(K::Enum)) || is_error_type(c, ok)) return "";
    std::string n = c.ty_name(ok), kind = ok.is(K::Enum) ? "enum" : "struct";
    return "`" + n + "` is a plain " + kind + ", not an error type, so `! " + n + "` gives back a `" + n +
           "` and infers the errors; to fail with it, declare it `error " + kind + " " + n + "`";
}

// The error types of `found` that the expected error part lacks; against an
// inferred part they are added to the function's set instead.
static std::vector<Ty> found_errors(const Checker& c, const Ty& got) {
    // A fallible value brings its whole error list, a union its members, and a single error type
    // itself. Any other type gives an empty list, `str` included.
    if (got.is(K::Res)) return errs_of(c, got);
    if (got.is(K::Union)) return got.args;
    if (is_error_type(c, got)) return {got};
    return {};
}

// Tells whether a value of type `got` may stand where `want` is expected. This isn't a pure
// question: if `want` has inferred errors, `add_errors` puts the new ones into the function's set.
// The order of the two arguments matters, since `int` fits `int?` but not the reverse.
bool Checker::accepts(const Ty& want, const Ty& got) {
    if (got.is(K::Never) || got.is(K::Unknown) || want.is(K::Unknown)) return true;
    switch (want.kind) {
        case K::Opt:
            if (got.is(K::Opt)) return same(want.inner(), got.inner());
            return accepts(want.inner(), got);
        case K::Res:
            // The success types are compared first, and `&&` stops there on a mismatch, so a value
            // that is refused adds no errors to an inferred set.
            if (got.is(K::Res)) return same(want.inner(), got.inner()) && add_errors(*this, want, errs_of(*this, got)).empty();
            if (got.is(K::Union) || is_error_type(*this, got)) return add_errors(*this, want, found_errors(*this, got)).empty();
            return accepts(want.inner(), got);
        case K::Union:
            // Each member of the found union must be among the wanted ones; their order doesn't
            // matter and `want` may have more.
            if (got.is(K::Union))
                return std::all_of(got.args.begin(), got.args.end(), [&](const Ty& m) {
                    return std::find(want.args.begin(), want.args.end(), m) != want.args.end();
                });
            return std::find(want.args.begin(), want.args.end(), got) != want.args.end();
        case K::AnyOf:
            // An `any` value is never turned into another trait's `any`, even if the type it holds
            // implements both.
            if (got.is(K::AnyOf)) return got.index == want.index;
            if (got.is(K::Unit) || got.is(K::Res)) return false;
            // Only a value of a type that implements the trait can be held.
            return implements(*this, got, want.index);
        case K::FnTy: {
            if (!got.is(K::FnTy)) return same(want, got);
            // The last entry of each list is the result and is compared separately below.
            // Parameters must match exactly: a function taking `int?` isn't accepted where one
            // taking `int` is wanted.
            std::vector<Ty> ps(want.args.begin(), want.args.end() - 1), qs(got.args.begin(), got.args.end() - 1);
            if (!same_all(ps, qs)) return false;
            const Ty& r = want.args.back();
            const Ty& s = got.args.back();
            if (same(r, s)) return true;
            // A function declared `!T` whose body raises nothing never fails,
            // so it goes where a plain one is wanted, as a local one does.
            if (!r.is(K::Res)) return s.is(K::Res) && errs_of(*this, s).empty() && same(r, s.inner());
            // Two fallible results follow the rules for values, so the found errors must fit among
            // the wanted ones.
            if (s.is(K::Res)) return accepts(r, s);
            // A function that can't fail fits where a fallible one is wanted, as long as its
            // result is the same as the success type.
            return same(r.inner(), s);
        }
        default:
            return same(want, got);
    }
}

// Chooses help text only and changes nothing. The first match wins, so the nested optional is
// tested before the general case of an absent value. With no match the mismatch is reported
// without help.
std::optional<std::string> conversion_help(const Checker& c, const Ty& want, const Ty& got) {
    if (want.is(K::Opt) && want.inner().is(K::Opt) && got.is(K::Opt))
        return "an optional doesn't convert to a nested optional, since its `none` would be ambiguous (type.opt.7)";
    // Covers `int?` where `int` is wanted: the types differ only in the optional, so a fallback is
    // enough.
    if (got.is(K::Opt) && same(got.inner(), want))
        return "this value may be absent; supply a fallback with `x := value else fallback`";
    if (want.is(K::Int) && got.is(K::Float))
        return "no implicit conversion: `x.to_int()` truncates toward zero; `x.round().to_int()` rounds";
    if (want.is(K::Float) && got.is(K::Int)) return "no implicit conversion: write `n.to_float()`";
    // The method's name comes from the type's: a wanted `f32` gives `x.to_f32()`.
    if (want.is(K::Sized) && (got.is(K::Int) || got.is(K::Float)))
        return "no implicit conversion: write `x.to_" + want.name + "()`";
    if ((want.is(K::Int) || want.is(K::Float)) && got.is(K::Sized))
        return std::string("no implicit conversion: write `x.") + (want.is(K::Int) ? "to_int" : "to_float") + "()`";
    if (want.is(K::Str) && got.is(K::Char)) return "make a one-character string with \"{c}\"";
    // A `Json` value, or a type of the program's own with a text method:
    // the generic help's `to_float()` would only mislead.
    if (want.is(K::Str) && (got.is(K::Struct) || got.is(K::Enum)))
        return has_method_named(c, got, "to_text") ? "its text is `x.to_text()`" : "its text is `\"{x}\"`";
    // The text of a JSON document where its `Json` value is wanted (a derived
    // `from_json` takes the value, not the text).
    if (got.is(K::Str) && want.is(K::Enum) && c.show(want) == "`Json`")
        return "JSON text is read into a `Json` with `parse_json(text)?`";
    // Here `seq_elem` serves only as a test of whether the value is a generator.
    if (want.is(K::ListOf) && seq_elem(c, got))
        return "a generator hands out its values one at a time, and isn't a list: `.collect()` gathers them into "
               "one, or read it with `for x in ...`";
    return std::nullopt;
}

// `before` is the number of diagnostics counted before the check. If none was added there was no
// mismatch, and otherwise the last one is amended, so this has to run before anything else is
// reported.
void offer_conversion(Checker& c, size_t before, const Ty& want, const Ty& got, const ast::Expr& v, bool shorthand) {
    if (c.diags.size() == before || !got.is(K::Int)) return;
    const auto* n = std::get_if<ast::Expr::Name>(&v.v);
    // Only a local variable's plain name is rewritten; the edit replaces exactly that name, which
    // wouldn't cover a longer expression.
    if (!n || !c.local(n->name)) return;
    // A sized integer's conversion stops the program where the value
    // doesn't fit, so it is offered, not applied on its own.
    std::string to = want.is(K::Sized) ? "to_" + want.name : want.is(K::Float) ? "to_float" : "";
    if (to.empty()) return;
    // In shorthand the name stands for both field and value, so the field has to be written out:
    // `x` becomes `x: x.to_float()`.
    std::string text = (shorthand ? n->name + ": " : "") + n->name + "." + to + "()";
    c.diags.back() = c.diags.back().with_fix("write `" + text + "`", {fix::replace(n->pos, n->name, text)});
}

// Reports one mismatch with the most fitting help. The cases return as soon as they match, so the
// narrow ones, which carry an exact edit, must stay ahead of the general conversion help.
void Checker::type_mismatch(Rule code, ast::Pos at, const Ty& want, const Ty& got) {
    // A fallible value where a plain one is wanted is reported as an unhandled failure instead,
    // since handling it is the actual task.
    if (!want.is(K::Res) && unhandled_failure(got, at)) return;
    // Two type parameters of one name: the second declaration is refused
    // where it stands, and "expected `T`, found `T`" would only puzzle.
    if (want.is(K::Param) && got.is(K::Param) && tparams[size_t(want.index)].name == tparams[size_t(got.index)].name) return;
    std::string message = "expected " + show(want) + ", found " + show(got);
    Diag d = Diag::new_(rules::code(code), at, message);
    if (want.is(K::Res)) {
        std::vector<Ty> missing = add_errors(*this, want, found_errors(*this, got));
        // Nothing is missing from the error part, so the difference lies in the success type and
        // the plain message already says it.
        if (missing.empty()) return push(std::move(d));
        std::vector<std::string> names;
        for (const auto& m : missing) names.push_back(ty_name(m));
        d.message += ": the error type doesn't include " + list_names(names);
        return push(d.with_help("add them to the return type, e.g. `T ! A | B`, or use `!T` to infer the errors"));
    }
    if (want.is(K::Char) && got.is(K::Str))
        return push(d.with_help("a character is written in single quotes: 'a'")
                        .with_sure_fix("write a character literal", {fix::char_literal_fix(at)}));
    // `else { 0 }` and `|x| { x > 2 }`: another language's block around a value.
    // Kotlin's and Swift's `{ it + 1 }` where a function is wanted.
    if (got.is(K::SetOf) && want.is(K::FnTy) && one_sets.count(check::pos_key(at)))
        return push(d.with_help("braces make a set; a function literal is written `|x| x + 1`, its parameters "
                                "between bars (Kotlin's `it` is named there too: `|it| it + 1`)"));
    // Not Kotlin's `{ it + 1 }` where a function is wanted: its element is unknown.
    if (got.is(K::SetOf) && !has_unknown(got.inner()) && same(got.inner(), want) && one_sets.count(check::pos_key(at)))
        return push(d.with_help("braces make a set, here of one value; a value stands alone, and a block is the "
                                "indented lines below its line")
                        .with_sure_fix("remove the braces", {fix::unbrace_one_fix(at)}));
    // For `[x]` where `x` itself is wanted: `List[int]` against `int` has the right inner type, so
    // dropping the brackets settles it.
    if (got.is(K::ListOf) && same(got.inner(), want))
        return push(d.with_help("pass the element itself, not a list of it")
                        .with_sure_fix("pass the element", {fix::unbracket_one_fix(at)}));
    if (want.is(K::AnyOf) && !got.is(K::AnyOf)) {
        const std::string& tr = prog.traits[size_t(want.index)].name;
        // Only these types can be named after `for`: a sized number, `bytes`,
        // a tuple, a map or an optional can't, so it has to be wrapped.
        std::optional<std::string> target;
        // These types are named as they are in the suggested `impl` line. For a list the text is
        // the general `List[T]`, not the element type at hand.
        if (got.is(K::Struct) || got.is(K::Enum) || got.is(K::Int) || got.is(K::Float) || got.is(K::Str) ||
            got.is(K::Char) || got.is(K::Bool))
            target = ty_name(got);
        else if (got.is(K::ListOf))
            target = "List[T]";
        if (!target)
            return push(d.with_help(show(got) + " can't implement a trait: pass a value of a type that implements `" + tr +
                                    "`, such as a struct that holds this one"));
        return push(d.with_help(show(got) + " doesn't implement `" + tr + "`: write `impl " + tr + " for " + *target +
                                "`, or pass a value of a type that does"));
    }
    if (auto h = conversion_help(*this, want, got)) return push(d.with_help(*h));
    push(std::move(d));
}

// Returns false, having reported nothing, when `t` can't fail, so a caller can go on with its own
// checks. True means that the error is already out and no second one is needed.
static bool report_unhandled(Checker& c, const Ty& t, ast::Pos at, std::optional<ast::Pos> mark_at) {
    if (!t.is(K::Res)) return false;
    // `?` hands the error to the caller, which works only if the current function's result is
    // fallible. Otherwise the help names the change to the return type first.
    std::string help = c.cur_ret.is(K::Res)
                           ? "pass the error on with `?`, or handle it with `x := ... else ...`"
                           : "handle it with `x := ... else d`, or declare this function's return type with `! E` "
                             "and pass the error on with `?`";
    c.err_help(Rule::err_use_1, at, "this can fail, and the failure isn't handled", help);
    try_fix_at(c, t, at, mark_at);
    return true;
}

bool Checker::unhandled_failure(const Ty& t, ast::Pos at) { return report_unhandled(*this, t, at, std::nullopt); }

// Same report as `unhandled_failure`, but `after` is passed on to `try_fix_at` as the place for
// the mark, for a failure in the middle of a longer expression.
bool Checker::unhandled_receiver(const Ty& t, ast::Pos at, ast::Pos after) {
    return report_unhandled(*this, t, at, after);
}

}  // namespace zyl::check

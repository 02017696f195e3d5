// Associated functions of traits (no `self`), called through a type
// parameter bounded by the trait, or through a type that implements it.
#include <algorithm>

#include "check/calls/args.hpp"
#include "check/checker.hpp"
#include "check/types/assoc.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

// Resolves calls of trait functions without `self`, written on a type parameter or on a struct or
// enum, and hands the chosen signature to `check_call`. Both ways look a name up through
// `assoc_fn`, and record what they chose in the checker's tables under the call's position. An
// empty result means the name isn't theirs to resolve, and nothing has been reported by then. A
// type parameter that lacks the function gets a diagnostic, with help that depends on where its
// bound can be written.
std::optional<std::pair<std::string, std::string>> owner_declaring(const Checker& c, const std::string& tn) {
    if (c.cur_fn < 0 || size_t(c.cur_fn) >= c.prog.fns.size()) return std::nullopt;
    const ast::FnDecl& f = c.prog.fns[size_t(c.cur_fn)];
    if (!f.owner) return std::nullopt;
    // The method's own type parameter hides one of the same name on its type, so the bound belongs
    // on the method and no owner is named.
    for (const auto& g : f.generics)
        if (g.name == tn) return std::nullopt;
    const TypeDef* d = c.type_defs.find(f.owner->name);
    if (!d) return std::nullopt;
    bool is_struct = d->kind == TypeDef::Kind::DStruct;
    const auto& gs = is_struct ? c.prog.structs[size_t(d->index)].generics : c.prog.enums[size_t(d->index)].generics;
    for (const auto& g : gs)
        if (g.name == tn) return std::pair<std::string, std::string>{f.owner->name, is_struct ? "struct" : "enum"};
    return std::nullopt;
}

using K = Ty::Kind;

// The result indexes both `prog.fns` and `sigs`, which run in parallel; callers use it for either.
std::optional<int64_t> trait_method(const Checker& c, int64_t t, const std::string& n) {
    for (int64_t f : c.prog.traits[size_t(t)].methods)
        if (c.prog.fns[size_t(f)].name == n) return f;
    return std::nullopt;
}

std::optional<int64_t> assoc_fn(const Checker& c, int64_t t, const std::string& n) {
    auto f = trait_method(c, t, n);
    // A trait method with a receiver is turned down here, so `T.n()` can't reach a function that
    // needs `self`.
    if (f && !c.sigs[size_t(*f)].receiver) return f;
    return std::nullopt;
}

std::optional<int64_t> trait_default(const Checker& c, int64_t t, const std::string& n) {
    auto f = assoc_fn(c, t, n);
    // A declaration without a body is no default; an impl has to supply that function itself.
    if (f && c.prog.fns[size_t(*f)].body) return f;
    return std::nullopt;
}

std::optional<Ty> param_assoc_call(Checker& c, const std::string& tn, const std::string& n, ast::Pos at,
                                            const std::vector<ast::Arg>& args, const std::optional<Ty>& expect) {
    std::optional<int64_t> p;
    // The loop runs to the end on purpose: when a name occurs twice in the scope, the later entry
    // wins.
    for (const auto& s : c.scope)
        if (s.name == tn) p = s.id;
    if (!p) return std::nullopt;
    std::vector<int64_t> traits;
    // Each bound is followed by its supertraits, and the first trait in this order that declares
    // `n` takes the call. With bounds `A` and `B`, a supertrait of `A` comes before `B`.
    for (int64_t b : c.tparams[size_t(*p)].bounds) {
        traits.push_back(b);
        traits.insert(traits.end(), c.supers[size_t(b)].begin(), c.supers[size_t(b)].end());
    }
    for (int64_t tr : traits) {
        auto f = assoc_fn(c, tr, n);
        if (!f) continue;
        c.symbols[check::pos_key(at)] = "method:" + c.prog.traits[size_t(tr)].name + "." + n;
        c.trait_calls[check::pos_key(at)] = tr;
        // The trait's `Self` is bound to the type parameter, so a function declared to return
        // `Self` returns `T` when called as `T.n()`.
        return check_call(c, tn + "." + n, c.sigs[size_t(*f)], {Bind{c.trait_self[size_t(tr)], Ty::indexed(K::Param, *p)}},
                          args, nullptr, at, expect);
    }
    args_only(c, args);
    std::optional<int64_t> offered;
    // The first trait in program order that declares `n` is the one the help suggests, though
    // others may declare it too.
    for (size_t t = 0; t < c.prog.traits.size() && !offered; ++t)
        if (assoc_fn(c, int64_t(t), n)) offered = int64_t(t);
    const auto& bounds = c.tparams[size_t(*p)].bounds;
    std::string help;
    if (tn == "Self" && bounds.size() == 1 && std::find(c.trait_self.begin(), c.trait_self.end(), *p) != c.trait_self.end()) {
        // A trait's own `Self` takes no bounds: the trait is what lacks the function.
        help = "`Self` here is any type that implements `" + c.prog.traits[size_t(bounds[0])].name +
               "`; declare `fn " + n + "(...)` without `self` in the trait to call it";
    } else if (offered) {
        const std::string& tr = c.prog.traits[size_t(*offered)].name;
        help = "add the bound `" + tr + "` to `" + tn + "`, whose trait declares `fn " + n + "`";
        // A method's `T` of its type's brackets takes its bounds there only.
        if (auto decl = owner_declaring(c, tn))
            help = "add the bound `" + tr + "` to `" + tn + "` where `" + decl->first + "` declares it: `" + decl->second +
                   " " + decl->first + "[" + tn + " " + tr + "]`, whose trait declares `fn " + n + "`";
    } else if (bounds.empty()) {
        help = "add a bound whose trait declares `fn " + n + "(...)`: `[" + tn + " Trait]`";
    } else {
        std::string names;
        for (size_t k = 0; k < bounds.size(); ++k)
            names += (k ? ", " : "") + ("`" + c.prog.traits[size_t(bounds[k])].name + "`");
        help = "`" + tn + "` is bound by " + names + "; add a bound whose trait declares `fn " + n + "(...)` without `self`";
    }
    c.err_help(Rule::trait_assoc_2, at, "`" + tn + "` has no associated function `" + n + "`", help);
    // The suggested trait's result type is still used, with `Self` unknown: a result of `int`
    // stays `int`, so the code around the call can be checked against it.
    if (offered)
        if (auto f = assoc_fn(c, *offered, n))
            return subst(c.sigs[size_t(*f)].ret, {Bind{c.trait_self[size_t(*offered)], unknown_ty()}});
    return unknown_ty();
}

std::optional<Ty> impl_assoc_call(Checker& c, const TypeDef& d, const std::optional<std::vector<Bind>>& targs,
                                           const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                                           const std::optional<Ty>& expect) {
    bool is_struct = d.kind == TypeDef::Kind::DStruct;
    const std::string& tn = is_struct ? c.prog.structs[size_t(d.index)].name : c.prog.enums[size_t(d.index)].name;
    std::optional<int64_t> f, tr;
    // Traits are tried in program order and the search ends at the first that declares `n` and has
    // an impl for this type.
    for (size_t t = 0; t < c.prog.traits.size() && !f; ++t) {
        if (!assoc_fn(c, int64_t(t), n)) continue;
        for (const auto& im : c.prog.impls) {
            const int64_t* k = c.trait_ids.find(im.trait_name);
            if (!k || *k != int64_t(t) || im.target.name != tn) continue;
            // The impl's own function is looked for first; the trait's default is taken only when
            // this finds none.
            for (int64_t m : im.methods)
                if (c.prog.fns[size_t(m)].name == n) f = m, tr = int64_t(t);
            // A default of the trait that the impl keeps.
            if (!f && (f = trait_default(c, int64_t(t), n))) tr = int64_t(t);
            if (f) break;
        }
    }
    if (!f) return std::nullopt;
    // A copy, because the signature may be rewritten below for this one call while the table must
    // keep the trait's form.
    Sig s = c.sigs[size_t(*f)];
    const auto& ids = is_struct ? c.struct_params[size_t(d.index)] : c.enum_params[size_t(d.index)];
    if (auto* in = std::get_if<ast::Within::InTrait>(&c.prog.fns[size_t(*f)].within.v); in && in->index == *tr) {
        // A function declared in the trait itself: its `Self` is the target.
        std::vector<Ty> own;
        // The target is written with its own type parameters, so for `Box[T]` a default returning
        // `Self` returns `Box[T]`, not a bare `Box`.
        for (int64_t id : ids) own.push_back(Ty::indexed(K::Param, id));
        std::vector<Bind> self{Bind{c.trait_self[size_t(*tr)], Ty::indexed(is_struct ? K::Struct : K::Enum, d.index, own)}};
        for (auto& p : s.params) p = subst(p, self);
        s.ret = subst(s.ret, self);
        // The type's parameters become the signature's owner parameters, which lets the explicit
        // type arguments below bind to them.
        s.generics = ids;
        s.owner = int64_t(ids.size());
    }
    std::vector<Bind> b;
    if (targs) {
        // The first `owner` entries of `generics` belong to the type, the rest to the function.
        // With generics `T, U` and an owner count of 1, the argument `int` binds `T` and leaves
        // `U` unbound here. The minimum keeps the range inside the list.
        std::vector<int64_t> owner(s.generics.begin(), s.generics.begin() + std::min<int64_t>(s.owner, int64_t(s.generics.size())));
        std::vector<Ty> types;
        // Only the types are taken from the given binds; they are paired anew, by position, with
        // the ids this signature uses.
        for (const auto& x : *targs) types.push_back(x.ty);
        b = zip_binds(owner, types);
    }
    c.symbols[check::pos_key(at)] = "method:" + tn + "." + n;
    c.impl_targets[check::pos_key(at)] = *f;
    return check_call(c, tn + "." + n, s, b, args, nullptr, at, expect);
}

}  // namespace zyl::check

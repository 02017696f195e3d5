// Method calls that resolve through traits: the candidates a name has on a
// receiver, calls of a trait's method on a value, the qualified form
// `Trait.name(x, ...)`, and associated functions of built-in types.
#include <algorithm>

#include "check/calls/args.hpp"
#include "check/methods/builtins.hpp"
#include "check/methods/methods.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/types/assoc.hpp"
#include "check/types/impls.hpp"
#include "check/types/optrait.hpp"
#include "check/types/traitcall.hpp"
#include "check/types/traits.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Collects what `name` could mean on a receiver of type `rt`, in a fixed order: a built-in method,
// the type's own method, then traits by index. The function does not choose between them.
// `candidate_call` treats an empty result as "not a method", one entry as the call to make, and
// two or more as an ambiguity to report.
std::vector<Cand> candidates(const Checker& c, const Ty& rt, const std::string& name) {
    std::vector<Cand> out;
    // The index 0 is a filler, since `candidate_call` reads no index for a built-in method.
    if (builtin_sig(rt, name)) out.push_back(Cand{Cand::Kind::CBuiltin, 0});
    std::string tn = type_name_of(c, rt);
    // Own methods are stored under `Type.method`, so a type for which `type_name_of` gives an
    // empty string is not looked up here.
    if (!tn.empty())
        if (const int64_t* f = c.methods.find(tn + "." + name)) out.push_back(Cand{Cand::Kind::CInherent, *f});
    // This loop must come after the two lookups above: the prelude test inside it sees just what
    // `out` already holds.
    for (size_t t = 0; t < c.prog.traits.size(); ++t) {
        int64_t tr = int64_t(t);
        if (!trait_method(c, tr, name)) continue;
        // The prelude's own traits never compete with another method.
        bool prelude = tr == c.eq || tr == c.ord || tr == c.to_str || tr == c.std_hash;
        if (prelude && !out.empty()) continue;
        bool found = false;
        if (rt.is(K::AnyOf)) {
            // An `any Trait` answers to its supertraits' methods too, as a bound does.
            const auto& ups = c.supers[size_t(rt.index)];
            // `implements` is stricter for an `any` value, as it wants the whole trait to be
            // callable through it. Here the trait is enough, so that `trait_call` can judge the
            // single method and explain a refusal.
            found = tr == rt.index || tr == c.to_str || std::find(ups.begin(), ups.end(), tr) != ups.end();
        } else {
            // `to_str` is found on a value with no text too, so that the call
            // is refused for the part that has none.
            std::vector<std::string> seen;
            found = tr == c.to_str ? !rt.is(K::Res) && !rt.is(K::Unit) : implements_in(c, rt, tr, seen);
        }
        if (found) out.push_back(Cand{Cand::Kind::CTrait, tr});
    }
    return out;
}

// Counts declarations by name without looking at types, so the result may hold names that clash on
// no type; `clash_names` narrows it down. Two traits that both declare `area` give a count of 2
// and put `area` in the set, even if no type implements both.
std::set<std::string> shared_method_names(const ast::Program& p) {
    std::map<std::string, int64_t> named;
    for (const auto& t : p.traits) {
        // Eq, Ord, ToStr and Hash are counted as what every type has.
        bool every = ast::in_prelude(t.pos) && (t.name == "Eq" || t.name == "Ord" || t.name == "ToStr" || t.name == "Hash");
        if (!every)
            for (int64_t m : t.methods) named[p.fns[size_t(m)].name]++;
    }
    // These names come with the prelude traits skipped above, so a program trait that declares
    // `eq` reaches 2 here. A name that no counted trait declares is not added.
    for (const char* n : {"eq", "to_str", "min", "max"})
        if (auto it = named.find(n); it != named.end()) it->second++;
    // Type methods raise a count but start none: two structs that each have a method `len`, with
    // no trait declaring it, leave `len` out of the map.
    for (const auto& f : p.fns)
        if (f.owner && f.within.kind() == ast::Within::Kind::TopLevel)
            if (auto it = named.find(f.name); it != named.end()) it->second++;
    std::set<std::string> out;
    for (const auto& [n, count] : named)
        if (count >= 2) out.insert(n);
    return out;
}

// Groups the sources of a method by type and name, then keeps the names for which some type has
// two distinct sources. It reads `c.methods` and `c.impl_info`, so `collect_impls` has to run
// first. `trait_call` consults the stored set to decide whether to fill `trait_picks`.
std::set<std::string> clash_names(const Checker& c) {
    // First by name alone: most programs have no trait method whose name
    // another trait, a type's own method or the prelude also gives.
    std::set<std::string> suspects = shared_method_names(c.prog);
    if (suspects.empty()) return {};
    // Per type and suspect name, its sources: the type itself (-1) or a trait.
    std::map<std::string, std::set<int64_t>> from;
    // The method name is what follows the last dot of the key, so a dot inside the type part does
    // no harm.
    for (const auto& key : c.methods.keys())
        if (suspects.count(key.substr(key.rfind('.') + 1))) from[key].insert(-1);
    for (const ImplInfo& in : c.impl_info) {
        if (!in.tr) continue;
        // The name has to be spelled as in the keys of `c.methods`, or the two sources of one
        // method would land in different entries. A type without such a name falls back on its
        // impl key, and one with neither is skipped.
        std::string tn = type_name_of(c, in.target);
        if (tn.empty()) tn = impl_type_key(in.target).value_or("");
        if (tn.empty()) continue;
        // Goes over the methods the trait declares, not those the impl writes, so that a default
        // the type merely inherits counts as a source too.
        for (int64_t m : c.prog.traits[size_t(*in.tr)].methods)
            if (suspects.count(c.prog.fns[size_t(m)].name)) from[tn + "." + c.prog.fns[size_t(m)].name].insert(*in.tr);
    }
    std::set<std::string> out;
    for (auto& [key, srcs] : from) {
        std::string word = key.substr(key.rfind('.') + 1);
        // Every type has these without a function of its own.
        int64_t unasked = word == "eq" ? c.eq : word == "to_str" ? c.to_str : word == "min" || word == "max" ? c.ord : -1;
        // The sources form a set, so adding the prelude trait twice changes nothing. A type `P`
        // with its own `eq` goes from {-1} to {-1, `c.eq`} and clashes, while a `P` that just has
        // `impl Eq` stays at one source. The index is negative when the prelude trait was not
        // found, and nothing is added then.
        if (unasked >= 0) srcs.insert(unasked);
        if (srcs.size() >= 2) out.insert(word);
    }
    return out;
}

// The call through the one candidate, a report for several, or none when
// the name has no candidate at all.
std::optional<Ty> candidate_call(Checker& ck, const ast::Expr& recv, const Ty& rt, const std::string& name, ast::Pos at,
                                          const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    std::vector<Cand> cs = candidates(ck, rt, name);
    // No value here means "not a method of this type", which differs from a refused call: that one
    // returns the unknown type after a report.
    if (cs.empty()) return std::nullopt;
    if (cs.size() == 1) {
        const Cand& c = cs[0];
        switch (c.kind) {
            case Cand::Kind::CBuiltin: return builtin_call(ck, recv, rt, name, at, args);
            case Cand::Kind::CInherent: return inherent_call(ck, c.index, recv, rt, name, at, args, want);
            case Cand::Kind::CTrait: {
                auto f = trait_method(ck, c.index, name);
                // A signature without `receiver` belongs to an associated function, which has no
                // `self` to pass the value to.
                if (f && !ck.sigs[size_t(*f)].receiver) {
                    args_only(ck, args);
                    ck.err_help(Rule::trait_assoc_2, at,
                             "`" + name + "` is an associated function of `" + ck.prog.traits[size_t(c.index)].name +
                                 "`, not a method",
                             "call it on the type: `" + ck.ty_name(rt) + "." + name + "(...)`");
                    // The unknown type counts as implementing traits in `implements_in`, so one
                    // refused call does not set off a chain of missing-trait errors.
                    return unknown_ty();
                }
                // The text every type has by `ToStr` needs text for each part.
                if (c.index == ck.to_str && name == "to_str" && args.empty() &&
                    refuse_textless(ck, rt, recv, Rule::mod_main_3, "for `to_str`"))
                    return Ty::of(K::Str);
                return trait_call(ck, c.index, rt, recv, name, at, args, want);
            }
        }
    }
    args_only(ck, args);
    std::vector<std::string> texts;
    // Spells each candidate the way the reader could write it. For a type `Sq` with its own `area`
    // and a trait `Shape` that has one too, the list holds `Sq.area` and `Shape.area(x)`.
    for (const auto& c : cs)
        texts.push_back(c.kind == Cand::Kind::CTrait ? ck.prog.traits[size_t(c.index)].name + "." + name + "(x)"
                                                     : ck.ty_name(rt) + "." + name);
    ck.err_help(Rule::trait_res_1, at, "`" + name + "` could mean any of " + list_names(texts) + " here",
             "call a trait's method in the qualified form, e.g. `Trait.name(x, ...)`");
    return unknown_ty();
}

// Both `candidate_call` and `qualified` end here once the trait is settled. The refusals come
// first, then the tables keyed by the call's position are filled, and `check_call` types the
// arguments last. A call refused with an early return thus leaves no entry in those tables.
Ty trait_call(Checker& c, int64_t tr, const Ty& rt, const ast::Expr& recv, const std::string& name, ast::Pos at,
                       const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    auto f = trait_method(c, tr, name);
    if (!f) return unknown_ty();
    const Sig& s = c.sigs[size_t(*f)];
    if (rt.is(K::AnyOf) && !callable_through_any(c, tr, *f)) {
        args_only(c, args);
        c.err_help(Rule::trait_any_4, at,
                 "`" + name + "` can't be called on " + c.show(rt) + ": its signature uses `Self` other than as the receiver",
                 "call it on a value of a concrete type, or use a type parameter `[T " + c.prog.traits[size_t(tr)].name +
                     "]` instead of `any`");
        return unknown_ty();
    }
    // `receiver` has two levels: its presence means the method takes `self`, and its value being
    // true means `mut self`. This check does not end the call, so the arguments are still checked
    // after it.
    if (s.receiver && *s.receiver) require_mutable(c, recv, Rule::trait_method_3, "the receiver of a `mut self` method");
    if (refuse_derived_method(c, tr, rt, name, at)) {
        args_only(c, args);
        return unknown_ty();
    }
    c.trait_calls[check::pos_key(at)] = tr;
    // `trait_calls` gets an entry for each call that comes this far, `trait_picks` just for names
    // that some type has from two sources.
    if (!c.clash_names.empty() && c.clash_names.count(name)) c.trait_picks[check::pos_key(at)] = tr;
    c.weak_symbols[check::pos_key(at)] = "method:" + c.prog.traits[size_t(tr)].name + "." + name;
    // A type parameter or an `any` value has no impl key, so no single impl can be recorded for
    // it. `impl_targets` then has no entry from this call.
    if (auto key = impl_type_key(rt))
        if (const int64_t* i = c.impl_index.find(impl_lookup_key(tr, *key))) record_impl_target(c, at, *i, tr, name);
    // Binding the trait's `Self` to the receiver's type turns a parameter declared as `Self` into
    // that type: for `add(self, other Self)` on a `V`, `other` must be a `V`. The receiver travels
    // separately from `args`.
    return check_call(c, name, s, {Bind{c.trait_self[size_t(tr)], rt}}, args, &recv, at, want);
}

// Finds the function that a call at `at` runs: the impl's own method if it wrote one, otherwise
// the trait's default. `impl` indexes `c.prog.impls`, which works because `collect_impls` keeps
// `impl_info` and the impls in step.
void record_impl_target(Checker& c, ast::Pos at, int64_t impl, int64_t tr, const std::string& name) {
    for (int64_t m : c.prog.impls[size_t(impl)].methods)
        if (c.prog.fns[size_t(m)].name == name) {
            c.impl_targets[check::pos_key(at)] = m;
            return;
        }
    // Without a body the trait's entry is a bare signature and nothing can be run, so no target is
    // recorded.
    for (int64_t m : c.prog.traits[size_t(tr)].methods)
        if (c.prog.fns[size_t(m)].name == name && c.prog.fns[size_t(m)].body) {
            c.impl_targets[check::pos_key(at)] = m;
            return;
        }
}

// Handles `Trait.name(x, ...)`, the form that the ambiguity report in `candidate_call` recommends.
// The first argument becomes the receiver and the rest go to `trait_call`, so `Shape.scale(s, 2)`
// is checked like `s.scale(2)` with the trait already chosen.
Ty qualified(Checker& c, int64_t tr, const std::string& name, ast::Pos at, const std::vector<ast::Arg>& args) {
    const std::string& tn = c.prog.traits[size_t(tr)].name;
    if (!trait_method(c, tr, name)) {
        args_only(c, args);
        std::vector<std::string> known;
        for (int64_t m : c.prog.traits[size_t(tr)].methods) known.push_back(c.prog.fns[size_t(m)].name);
        Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "`" + tn + "` has no method `" + name + "`");
        if (auto near = suggest(name, known)) d = d.replace_fix(name, *near);
        c.push(std::move(d));
        return unknown_ty();
    }
    if (args.empty()) {
        c.err_help(Rule::expr_call_1, at, "`" + tn + "." + name + "` needs the value to call it on as its first argument",
                 "write `" + tn + "." + name + "(x, ...)`");
        return unknown_ty();
    }
    const ast::Expr& first = args[0].value;
    // The receiver is split off because it is typed right below; leaving it in the list would have
    // it checked a second time as an ordinary argument.
    std::vector<ast::Arg> rest(args.begin() + 1, args.end());
    Ty t0 = c.expr(first);
    // An unknown type would pass the trait test below, so the call stops here and does not go on
    // with a receiver that has no usable type.
    if (c.unhandled_failure(t0, expr_pos(first)) || t0.is(K::Unknown)) {
        args_only(c, rest);
        return unknown_ty();
    }
    // An `any Trait` value is let through for its own trait even where `implements` says no,
    // because `trait_call` decides method by method what can be called on it.
    if (!implements(c, t0, tr) && !(t0.is(K::AnyOf) && t0.index == tr)) {
        args_only(c, rest);
        Diag d = Diag::new_(rules::code(Rule::gen_bound_3), expr_pos(first), c.show(t0) + " doesn't implement `" + tn + "`");
        if (auto h = how_to_implement(c, t0, tr)) d = d.with_help(*h);
        c.push(std::move(d));
        return unknown_ty();
    }
    return trait_call(c, tr, t0, first, name, at, rest, std::nullopt);
}

// Resolves a call on the type itself, such as `List[int].name(...)`, by searching the traits in
// index order for one that has an associated function `n` and an impl for this type. No result
// means that no such pair exists or that the type can take no impl.
std::optional<Ty> builtin_assoc_call(Checker& c, const Ty& ty, const std::string& n, ast::Pos at,
                                              const std::vector<ast::Arg>& args, const std::optional<Ty>& expect) {
    auto key = impl_type_key(ty);
    if (!key) return std::nullopt;
    std::optional<int64_t> f, found, tr;
    for (size_t t = 0; t < c.prog.traits.size() && !found; ++t) {
        if (!assoc_fn(c, int64_t(t), n)) continue;
        const int64_t* i = c.impl_index.find(impl_lookup_key(int64_t(t), *key));
        if (!i) continue;
        for (int64_t m : c.prog.impls[size_t(*i)].methods)
            if (c.prog.fns[size_t(m)].name == n) f = m, found = *i, tr = int64_t(t);
        // The default is tried after the impl's own functions, so a function written in the impl
        // wins.
        if (!found)
            if (auto d = trait_default(c, int64_t(t), n)) f = d, found = *i, tr = int64_t(t);
    }
    if (!found) return std::nullopt;
    const ImplInfo& info = c.impl_info[size_t(*found)];
    std::vector<Bind> b;
    // Matches the impl's target with the actual type to find its parameters: `List[T]` against
    // `List[int]` gives `T` = `int`.
    check::bind(info.target, ty, b);
    Sig s = c.sigs[size_t(*f)];
    // A default's signature speaks of the trait's `Self` and knows nothing of the impl's
    // parameters. Replacing `Self` by the target, say `List[T]`, and taking over the impl's
    // parameters as generics lets the bindings in `b` apply. A function written in the impl needs
    // no such step.
    if (auto* in = std::get_if<ast::Within::InTrait>(&c.prog.fns[size_t(*f)].within.v); in && in->index == *tr) {
        // A function declared in the trait itself: its `Self` is the target.
        std::vector<Bind> self{Bind{c.trait_self[size_t(*tr)], info.target}};
        for (auto& p : s.params) p = subst(p, self);
        s.ret = subst(s.ret, self);
        s.generics = info.params;
        s.owner = int64_t(info.params.size());
    }
    c.impl_targets[check::pos_key(at)] = *f;
    c.symbols[check::pos_key(at)] = "method:" + c.show(ty) + "." + n;
    Ty out = check_call(c, c.ty_name(ty) + "." + n, s, b, args, nullptr, at, expect);
    c.trait_calls[check::pos_key(at)] = *tr;
    return out;
}

}  // namespace zyl::check

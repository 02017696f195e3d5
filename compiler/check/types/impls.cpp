// Every impl held against its trait once all signatures are known, and the
// texts other diagnostics borrow: a method's signature, how a type comes to
// implement a trait, and what an `any Trait` value allows.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/types/assoc.hpp"
#include "check/types/derived.hpp"
#include "check/types/impls.hpp"
#include "check/types/traits.hpp"
#include "check/types/types.hpp"
#include "rules/rules.hpp"
#include "host/text.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Checks each impl against its trait and words the help for types that lack one. `check_impls`
// binds the trait's self type to the impl's target, compares every given method with the
// substituted signature, then looks for missing methods or passes an empty impl of a prelude trait
// to `check_derived`, and last checks the supertraits. `sig_subst` and `sig_text` make the
// signature that the help asks for. Impls and `impl_info`, functions and `sigs`, and traits with
// `trait_self` and `supers` are matched by index, so all of them must be filled before this runs.
Sig sig_subst(const Sig& sig, const std::vector<Bind>& binds) {
    Sig out = sig;
    for (auto& p : out.params) p = subst(p, binds);
    out.ret = subst(out.ret, binds);
    return out;
}

// Parameter names come from the declaration but types from `sig`, so a substituted signature shows
// the impl's own types, as in `fn add(self, other Money) Money`. A unit result is left out.
std::string sig_text(const Checker& c, int64_t f, const Sig& sig) {
    const auto& d = c.prog.fns[size_t(f)];
    std::vector<std::string> parts;
    // The receiver is kept apart from the parameters: unset means no `self`, and its value tells
    // whether it is `mut`.
    if (sig.receiver) parts.push_back(*sig.receiver ? "mut self" : "self");
    for (size_t k = 0; k < std::min(d.params.size(), sig.params.size()); ++k) {
        bool m = k < sig.mutables.size() && sig.mutables[k];
        parts.push_back(std::string(m ? "mut " : "") + d.params[k].name + " " + c.ty_name(sig.params[k]));
    }
    std::string joined;
    for (const auto& p : parts) joined += (joined.empty() ? "" : ", ") + p;
    return "fn " + d.name + "(" + joined + ")" + (sig.ret.is(K::Unit) ? "" : " " + c.ty_name(sig.ret));
}

// Behind an `any Trait` value the concrete type isn't known, so a method whose parameters or
// result mention the trait's self type can't be called. The receiver isn't among the parameters
// and doesn't count against it.
bool callable_through_any(const Checker& c, int64_t tr, int64_t f) {
    int64_t p = c.trait_self[size_t(tr)];
    const Sig& s = c.sigs[size_t(f)];
    if (mentions(s.ret, p)) return false;
    return std::none_of(s.params.begin(), s.params.end(), [&](const Ty& t) { return mentions(t, p); });
}

bool whole_trait_through_any(const Checker& c, int64_t tr) {
    for (int64_t m : c.prog.traits[size_t(tr)].methods)
        if (size_t(m) >= c.sigs.size() || !callable_through_any(c, tr, m)) return false;
    return true;
}

// Built-in types have no declaration and give "", which callers must expect.
static std::string type_decl_name(const Checker& c, const Ty& t) {
    if (t.is(K::Struct)) return c.prog.structs[size_t(t.index)].name;
    if (t.is(K::Enum)) return c.prog.enums[size_t(t.index)].name;
    return "";
}

std::string impl_help(const Checker& c, const Ty& t, int64_t tr) {
    std::string n = type_decl_name(c, t);
    // `Ord` and `ToJson` come before the general `derive` case because their texts say what the
    // derived impl does.
    if (tr == c.ord) return "add `impl Ord for " + n + "`; with no methods, it compares field by field";
    if (is_to_json(c, tr))
        return "add `impl ToJson for " + n + "`; with no methods, it writes the fields by name (" +
               rules::code(Rule::json_derive_1) + ")";
    const auto& trait = c.prog.traits[size_t(tr)];
    if (trait.derive) return "add `impl " + trait.name + " for " + n + "`; with no methods, it is derived";
    // `fn Sq.area(self)` written for each of the trait's methods: a method
    // of the type alone doesn't implement the trait.
    std::vector<std::string> own;
    for (int64_t m : trait.methods)
        if (c.methods.has(n + "." + c.prog.fns[size_t(m)].name)) own.push_back(c.prog.fns[size_t(m)].name);
    // All of the trait's methods must be found on the type. With one of two declared, moving it
    // wouldn't complete the impl, so the general help is given.
    if (!n.empty() && !own.empty() && own.size() == trait.methods.size())
        return "`" + n + "` declares " + list_names(own) + " on its own, which doesn't implement the trait: move " +
               (own.size() == 1 ? "it" : "them") + " into an `impl " + trait.name + " for " + n +
               "` block, indented below it and named without `" + n + ".`";
    return "add `impl " + trait.name + " for " + n + "` with the trait's methods indented below";
}

// An impl of the trait for the type that asks more of the type's arguments
// than this type has: which parameter bound is not met.
static std::optional<std::string> unmet_impl_bound(const Checker& c, const Ty& t, int64_t tr) {
    // No key or no impl in the index gives nullopt: then the trouble isn't a bound, and the caller
    // picks another text.
    auto key = impl_type_key(t);
    if (!key) return std::nullopt;
    const int64_t* i = c.impl_index.find(impl_lookup_key(tr, *key));
    if (!i) return std::nullopt;
    const ImplInfo& info = c.impl_info[size_t(*i)];
    // Type arguments pair with the impl's parameters by position. If `impl Show for Box` asks `T`
    // to implement `Show`, a `Box[Foo]` whose `Foo` doesn't is explained by naming `T`, `Show` and
    // `Foo`.
    for (size_t k = 0; k < std::min(t.args.size(), info.params.size()); ++k)
        for (int64_t b : c.tparams[size_t(info.params[k])].bounds)
            if (std::vector<std::string> seen; !meets_bound(c, t.args[k], b, seen))
                return "`impl " + c.prog.traits[size_t(tr)].name + " for " + type_decl_name(c, t) + "` needs `" +
                       c.tparams[size_t(info.params[k])].name + "` to implement `" + c.prog.traits[size_t(b)].name +
                       "`, and " + c.show(t.args[k]) + " doesn't";
    return std::nullopt;
}

// nullopt means there is no advice to give. The order of the cases matters, as the specific causes
// must come before the general "add an impl".
std::optional<std::string> how_to_implement(const Checker& c, const Ty& t, int64_t tr) {
    if (t.is(K::Param)) {
        const std::string& p = c.tparams[size_t(t.index)].name;
        return "add the constraint where `" + p + "` is declared, e.g. `[" + p + " " + c.prog.traits[size_t(tr)].name + "]`";
    }
    // Hash has its own explanation for every type but a type parameter, so the cases below never
    // see it.
    if (tr == c.std_hash) return hash_cause(c, t);
    if (t.is(K::Struct) || t.is(K::Enum)) {
        ast::Pos at = t.is(K::Struct) ? c.prog.structs[size_t(t.index)].pos : c.prog.enums[size_t(t.index)].pos;
        if (!ast::in_prelude(at))
            if (auto unmet = unmet_impl_bound(c, t, tr)) return *unmet;
        if (tr == c.eq) return c.show(t) + " has a field that can't be compared with `==`";
        // A prelude type isn't declared in the user's program, so advice to add an impl for it is
        // withheld.
        if (ast::in_prelude(at)) return std::nullopt;
        return impl_help(c, t, tr);
    }
    // For JSON the cause lies in what the container holds, so the search goes on inside: a list of
    // optional `Point` ends with the help for `Point`. A map is followed through its value type,
    // the second argument.
    if ((t.is(K::ListOf) || t.is(K::Opt)) && is_to_json(c, tr)) return how_to_implement(c, t.inner(), tr);
    if (t.is(K::MapOf) && is_to_json(c, tr)) return how_to_implement(c, t.args[1], tr);
    return std::nullopt;
}

// Error lists compare as sets: sorted by their text.
static std::vector<std::string> error_texts(const Checker& c, const Ty& res) {
    std::vector<std::string> out;
    for (const auto& e : errs_of(c, res)) out.push_back(c.ty_name(e));
    text::sort(out);
    return out;
}

// Parameter names may differ; receiver, parameter types, `mut` marks and result may not.
static bool sigs_agree(const Checker& c, const Sig& want, const Sig& given) {
    if (want.receiver.has_value() != given.receiver.has_value()) return false;
    if (want.receiver && *want.receiver != *given.receiver) return false;
    if (want.params.size() != given.params.size()) return false;
    for (size_t k = 0; k < want.params.size(); ++k) {
        // `mutables` can be shorter than `params`; a flag that isn't there means the parameter
        // isn't `mut`.
        bool wm = k < want.mutables.size() && want.mutables[k];
        bool gm = k < given.mutables.size() && given.mutables[k];
        if (wm != gm || !same(want.params[k], given.params[k])) return false;
    }
    // Two results that can fail are compared in parts, so the order in which the errors are listed
    // makes no difference.
    if (want.ret.is(K::Res) && given.ret.is(K::Res))
        return same(want.ret.inner(), given.ret.inner()) && error_texts(c, want.ret) == error_texts(c, given.ret);
    return same(want.ret, given.ret);
}

void check_impls(Checker& c) {
    for (size_t i = 0; i < c.prog.impls.size() && i < c.impl_info.size(); ++i) {
        const auto& imp = c.prog.impls[i];
        const auto& info = c.impl_info[i];
        // The impl's trait wasn't resolved, so there is nothing to hold it against.
        if (!info.tr) continue;
        int64_t tr = *info.tr;
        const Ty& target = info.target;
        const auto& decl = c.prog.traits[size_t(tr)];
        std::vector<Bind> binds{Bind{c.trait_self[size_t(tr)], target}};
        if (tr == c.std_hash) check_hash_uses(c, imp, target);
        std::vector<std::string> given;
        std::vector<std::string> trait_names;
        for (int64_t m : decl.methods) trait_names.push_back(c.prog.fns[size_t(m)].name);
        for (int64_t m : imp.methods) {
            const auto& f = c.prog.fns[size_t(m)];
            // Only the first definition of a name is compared with the trait; a repeat is reported
            // and skipped.
            if (std::count(given.begin(), given.end(), f.name)) {
                c.err(Rule::mod_unit_1, f.pos, "`" + f.name + "` is defined more than once in this `impl`");
                continue;
            }
            given.push_back(f.name);
            auto t = trait_method(c, tr, f.name);
            if (!t) {
                Diag d = Diag::new_(rules::code(Rule::trait_impl_5), f.pos,
                                    "`" + decl.name + "` has no method `" + f.name + "`");
                // Python's and Kotlin's names of the operator methods.
                static const std::pair<const char*, const char*> operators[] = {
                    {"__add__", "add"}, {"__sub__", "sub"},  {"__mul__", "mul"},   {"__truediv__", "div"},
                    {"__mod__", "rem"}, {"__neg__", "neg"},  {"__eq__", "eq"},     {"__str__", "to_str"},
                    {"plus", "add"},    {"minus", "sub"},    {"times", "mul"},     {"unaryMinus", "neg"},
                    {"equals", "eq"},   {"toString", "to_str"}, {"__repr__", "to_str"}};
                std::string op;
                // A foreign name is translated only if this trait has the method and the impl
                // doesn't define it already. `__add__` in an `impl Add` becomes `add`; if `add` is
                // there too, the rename would make a duplicate, so the spelling suggestion is
                // tried instead.
                for (auto [w, m] : operators)
                    if (f.name == w && std::count(trait_names.begin(), trait_names.end(), m) &&
                        !std::any_of(imp.methods.begin(), imp.methods.end(),
                                     [&](int64_t o) { return c.prog.fns[size_t(o)].name == m; }))
                        op = m;
                if (!op.empty())
                    d = d.replace_fix(f.name, op);
                else if (auto s = suggest(f.name, trait_names))
                    d = d.replace_fix(f.name, *s);
                else
                    d = d.with_help("a method that isn't part of the trait is declared on its own: `fn " +
                                    imp.target.name + "." + f.name + "(...)`");
                c.push(std::move(d));
                continue;
            }
            // A trait method with type parameters of its own is refused where
            // it is declared; no signature of an impl can match it.
            if (c.sigs[size_t(*t)].declared > 0) continue;
            // With the self type replaced by the target, the trait's signature can be compared
            // directly and also printed as the help.
            Sig want = sig_subst(c.sigs[size_t(*t)], binds);
            // Type parameters of its own would leave a call through the trait
            // nothing to bind them with.
            // (A parameter named like the impl's is the impl's: reported where
            // it is declared.)
            if (c.sigs[size_t(m)].declared > 0 || !sigs_agree(c, want, c.sigs[size_t(m)]))
                c.err_help(Rule::trait_impl_3, f.pos,
                         "`" + f.name + "` doesn't match its declaration in `" + decl.name + "`",
                         "write `" + sig_text(c, *t, want) + "`");
        }
        bool builtin = ast::in_prelude(decl.pos);
        // Nothing can be missing when a `derive` trait has an empty impl or declares no methods.
        bool skip_missing = decl.derive && (imp.methods.empty() || decl.methods.empty());
        // An empty impl of a prelude trait asks for derivation. `impl Hash` with a `uses` list is
        // kept out, as `check_hash_uses` has handled that list above.
        if (!skip_missing && builtin && imp.methods.empty() && !(tr == c.std_hash && !imp.uses.empty())) {
            check_derived(c, int64_t(i), tr, target);
        } else if (!skip_missing) {
            std::vector<std::string> missing, wanted;
            for (int64_t m : decl.methods) {
                const auto& f = c.prog.fns[size_t(m)];
                // A trait method with a body is a default, so the impl may leave it out. A name in
                // `given` counts even if its signature was wrong, which keeps one method from
                // being reported twice.
                if (f.body || std::count(given.begin(), given.end(), f.name)) continue;
                missing.push_back(f.name);
                wanted.push_back("`" + sig_text(c, m, sig_subst(c.sigs[size_t(m)], binds)) + "`");
            }
            if (!missing.empty()) {
                std::string add;
                for (const auto& w : wanted) add += (add.empty() ? "" : ", ") + w;
                c.err_help(Rule::trait_impl_3, imp.pos,
                         "`impl " + decl.name + " for " + imp.target.name + "` is missing " + list_names(missing),
                         "add " + add + " to the block" + (builtin ? "; or remove every method to derive it" : ""));
            }
        }
        // `Ord` without `==` gets its own rule here, and the loop below skips that pair so it
        // isn't reported again. `c.eq` is tested first because it can be negative.
        if (tr == c.ord && c.eq >= 0 && !implements(c, target, c.eq))
            c.err(Rule::trait_std_2, imp.pos, c.show(target) + " implements `Ord`, so it must also support `==`");
        for (int64_t s : c.supers[size_t(tr)]) {
            if (tr == c.ord && s == c.eq) continue;
            // A number has the operator traits' operators of its own.
            if (std::vector<std::string> seen; meets_bound(c, target, s, seen)) continue;
            const std::string& sn = c.prog.traits[size_t(s)].name;
            // `impl Rem for float` is refused too (trait.impl.4): say what's missing.
            bool scalar = target.is(K::Int) || target.is(K::Float) || target.is(K::Sized) || target.is(K::Str) ||
                          target.is(K::Bool) || target.is(K::Char);
            // When both the scalar and the required trait are built in, telling the user to add
            // that impl would be no help, so the text says the trait can't be required of the
            // type.
            bool both_builtin = ast::in_prelude(c.prog.traits[size_t(s)].pos) && scalar;
            c.err_help(Rule::trait_super_2, imp.pos,
                     c.show(target) + " implements `" + decl.name + "`, which requires `" + sn +
                         "`, but it doesn't implement `" + sn + "`",
                     both_builtin ? c.show(target) + " is built in and has no `" + sn +
                                        "` of its own, so `" + decl.name + "` can't require it of " +
                                        c.show(target)
                                  : "add `impl " + sn + " for " + imp.target.name + "`");
        }
    }
}

}  // namespace zyl::check

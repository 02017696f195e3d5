// Method calls that resolve through traits: the candidates a name has on a
// receiver, calls of a trait's method on a value, the qualified form
// `Trait.name(x, ...)`, and associated functions of built-in types.
#include <algorithm>

#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

std::vector<Cand> Checker::candidates(const Ty& rt, const std::string& name) const {
    std::vector<Cand> out;
    if (builtin_sig(rt, name)) out.push_back(Cand{Cand::Kind::CBuiltin, 0});
    std::string tn = type_name_of(rt);
    if (!tn.empty())
        if (const int64_t* f = methods.find(tn + "." + name)) out.push_back(Cand{Cand::Kind::CInherent, *f});
    for (size_t t = 0; t < prog.traits.size(); ++t) {
        int64_t tr = int64_t(t);
        if (!trait_method(tr, name)) continue;
        // The prelude's own traits never compete with another method.
        bool prelude = tr == eq || tr == ord || tr == to_str || tr == std_hash;
        if (prelude && !out.empty()) continue;
        bool found = false;
        if (rt.is(K::AnyOf)) {
            found = tr == rt.index || tr == to_str;
        } else {
            std::vector<std::string> seen;
            found = implements_in(rt, tr, seen);
        }
        if (found) out.push_back(Cand{Cand::Kind::CTrait, tr});
    }
    return out;
}

// The call through the one candidate, a report for several, or none when
// the name has no candidate at all.
std::optional<Ty> Checker::candidate_call(const ast::Expr& recv, const Ty& rt, const std::string& name, ast::Pos at,
                                          const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    std::vector<Cand> cs = candidates(rt, name);
    if (cs.empty()) return std::nullopt;
    if (cs.size() == 1) {
        const Cand& c = cs[0];
        switch (c.kind) {
            case Cand::Kind::CBuiltin: return builtin_call(recv, rt, name, at, args);
            case Cand::Kind::CInherent: return inherent_call(c.index, recv, rt, name, at, args, want);
            case Cand::Kind::CTrait: {
                auto f = trait_method(c.index, name);
                if (f && !sigs[size_t(*f)].receiver) {
                    args_only(args);
                    err_help(Rule::trait_assoc_2, at,
                             "`" + name + "` is an associated function of `" + prog.traits[size_t(c.index)].name +
                                 "`, not a method",
                             "call it on the type: `" + ty_name(rt) + "." + name + "(...)`");
                    return unknown_ty();
                }
                return trait_call(c.index, rt, recv, name, at, args, want);
            }
        }
    }
    args_only(args);
    std::vector<std::string> texts;
    for (const auto& c : cs)
        texts.push_back(c.kind == Cand::Kind::CTrait ? prog.traits[size_t(c.index)].name + "." + name + "(x)"
                                                     : ty_name(rt) + "." + name);
    err_help(Rule::trait_res_1, at, "`" + name + "` could mean any of " + list_names(texts) + " here",
             "call a trait's method in the qualified form, e.g. `Trait.name(x, ...)`");
    return unknown_ty();
}

Ty Checker::trait_call(int64_t tr, const Ty& rt, const ast::Expr& recv, const std::string& name, ast::Pos at,
                       const std::vector<ast::Arg>& args, const std::optional<Ty>& want) {
    auto f = trait_method(tr, name);
    if (!f) return unknown_ty();
    const Sig& s = sigs[size_t(*f)];
    if (rt.is(K::AnyOf) && !callable_through_any(tr, *f)) {
        args_only(args);
        err_help(Rule::trait_any_4, at,
                 "`" + name + "` can't be called on " + show(rt) + ": its signature uses `Self` other than as the receiver",
                 "call it on a value of a concrete type, or use a type parameter `[T " + prog.traits[size_t(tr)].name +
                     "]` instead of `any`");
        return unknown_ty();
    }
    if (s.receiver && *s.receiver) require_mutable(recv, Rule::trait_method_3, "the receiver of a `mut self` method");
    trait_calls[check::pos_key(at)] = tr;
    weak_symbols[check::pos_key(at)] = "method:" + prog.traits[size_t(tr)].name + "." + name;
    if (auto key = impl_type_key(rt))
        if (const int64_t* i = impl_index.find(impl_lookup_key(tr, *key))) record_impl_target(at, *i, tr, name);
    return check_call(name, s, {Bind{trait_self[size_t(tr)], rt}}, args, &recv, at, want);
}

void Checker::record_impl_target(ast::Pos at, int64_t impl, int64_t tr, const std::string& name) {
    for (int64_t m : prog.impls[size_t(impl)].methods)
        if (prog.fns[size_t(m)].name == name) {
            impl_targets[check::pos_key(at)] = m;
            return;
        }
    for (int64_t m : prog.traits[size_t(tr)].methods)
        if (prog.fns[size_t(m)].name == name && prog.fns[size_t(m)].body) {
            impl_targets[check::pos_key(at)] = m;
            return;
        }
}

Ty Checker::qualified(int64_t tr, const std::string& name, ast::Pos at, const std::vector<ast::Arg>& args) {
    const std::string& tn = prog.traits[size_t(tr)].name;
    if (!trait_method(tr, name)) {
        args_only(args);
        std::vector<std::string> known;
        for (int64_t m : prog.traits[size_t(tr)].methods) known.push_back(prog.fns[size_t(m)].name);
        Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "`" + tn + "` has no method `" + name + "`");
        if (auto near = suggest(name, known)) d = d.replace_fix(name, *near);
        push(std::move(d));
        return unknown_ty();
    }
    if (args.empty()) {
        err_help(Rule::expr_call_1, at, "`" + tn + "." + name + "` needs the value to call it on as its first argument",
                 "write `" + tn + "." + name + "(x, ...)`");
        return unknown_ty();
    }
    const ast::Expr& first = args[0].value;
    std::vector<ast::Arg> rest(args.begin() + 1, args.end());
    Ty t0 = expr(first);
    if (unhandled_failure(t0, expr_pos(first)) || t0.is(K::Unknown)) {
        args_only(rest);
        return unknown_ty();
    }
    if (!implements(t0, tr) && !(t0.is(K::AnyOf) && t0.index == tr)) {
        args_only(rest);
        Diag d = Diag::new_(rules::code(Rule::gen_bound_3), expr_pos(first), show(t0) + " doesn't implement `" + tn + "`");
        if (auto h = how_to_implement(t0, tr)) d = d.with_help(*h);
        push(std::move(d));
        return unknown_ty();
    }
    return trait_call(tr, t0, first, name, at, rest, std::nullopt);
}

std::optional<Ty> Checker::builtin_assoc_call(const Ty& ty, const std::string& n, ast::Pos at,
                                              const std::vector<ast::Arg>& args, const std::optional<Ty>& expect) {
    auto key = impl_type_key(ty);
    if (!key) return std::nullopt;
    std::optional<int64_t> f, found, tr;
    for (size_t t = 0; t < prog.traits.size() && !found; ++t) {
        if (!assoc_fn(int64_t(t), n)) continue;
        const int64_t* i = impl_index.find(impl_lookup_key(int64_t(t), *key));
        if (!i) continue;
        for (int64_t m : prog.impls[size_t(*i)].methods)
            if (prog.fns[size_t(m)].name == n) f = m, found = *i, tr = int64_t(t);
    }
    if (!found) return std::nullopt;
    const ImplInfo& info = impl_info[size_t(*found)];
    std::vector<Bind> b;
    check::bind(info.target, ty, b);
    Sig s = sigs[size_t(*f)];
    if (auto* in = std::get_if<ast::Within::InTrait>(&prog.fns[size_t(*f)].within.v); in && in->index == *tr) {
        // A function declared in the trait itself: its `Self` is the target.
        std::vector<Bind> self{Bind{trait_self[size_t(*tr)], info.target}};
        for (auto& p : s.params) p = subst(p, self);
        s.ret = subst(s.ret, self);
        s.generics = info.params;
        s.owner = int64_t(info.params.size());
    }
    impl_targets[check::pos_key(at)] = *f;
    symbols[check::pos_key(at)] = "method:" + show(ty) + "." + n;
    Ty out = check_call(show(ty) + "." + n, s, b, args, nullptr, at, expect);
    trait_calls[check::pos_key(at)] = *tr;
    return out;
}

}  // namespace zyl::check

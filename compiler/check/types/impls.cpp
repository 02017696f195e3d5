// Every impl held against its trait once all signatures are known, and the
// texts other diagnostics borrow: a method's signature, how a type comes to
// implement a trait, and what an `any Trait` value allows.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

Sig sig_subst(const Sig& sig, const std::vector<Bind>& binds) {
    Sig out = sig;
    for (auto& p : out.params) p = subst(p, binds);
    out.ret = subst(out.ret, binds);
    return out;
}

std::string Checker::sig_text(int64_t f, const Sig& sig) const {
    const auto& d = prog.fns[size_t(f)];
    std::vector<std::string> parts;
    if (sig.receiver) parts.push_back(*sig.receiver ? "mut self" : "self");
    for (size_t k = 0; k < std::min(d.params.size(), sig.params.size()); ++k) {
        bool m = k < sig.mutables.size() && sig.mutables[k];
        parts.push_back(std::string(m ? "mut " : "") + d.params[k].name + " " + ty_name(sig.params[k]));
    }
    std::string joined;
    for (const auto& p : parts) joined += (joined.empty() ? "" : ", ") + p;
    return "fn " + d.name + "(" + joined + ")" + (sig.ret.is(K::Unit) ? "" : " " + ty_name(sig.ret));
}

bool Checker::callable_through_any(int64_t tr, int64_t f) const {
    int64_t p = trait_self[size_t(tr)];
    const Sig& s = sigs[size_t(f)];
    if (mentions(s.ret, p)) return false;
    return std::none_of(s.params.begin(), s.params.end(), [&](const Ty& t) { return mentions(t, p); });
}

bool Checker::whole_trait_through_any(int64_t tr) const {
    for (int64_t m : prog.traits[size_t(tr)].methods)
        if (size_t(m) >= sigs.size() || !callable_through_any(tr, m)) return false;
    return true;
}

static std::string type_decl_name(const Checker& c, const Ty& t) {
    if (t.is(K::Struct)) return c.prog.structs[size_t(t.index)].name;
    if (t.is(K::Enum)) return c.prog.enums[size_t(t.index)].name;
    return "";
}

std::string Checker::impl_help(const Ty& t, int64_t tr) const {
    std::string n = type_decl_name(*this, t);
    if (tr == ord) return "add `impl Ord for " + n + "`; with no methods, it compares field by field";
    if (is_to_json(tr))
        return "add `impl ToJson for " + n + "`; with no methods, it writes the fields by name (" +
               rules::code(Rule::json_derive_1) + ")";
    return "add `impl " + prog.traits[size_t(tr)].name + " for " + n + "` with the trait's methods indented below";
}

std::optional<std::string> Checker::how_to_implement(const Ty& t, int64_t tr) const {
    if (t.is(K::Param)) {
        const std::string& p = tparams[size_t(t.index)].name;
        return "add the constraint where `" + p + "` is declared, e.g. `[" + p + " " + prog.traits[size_t(tr)].name + "]`";
    }
    if (tr == std_hash) return hash_cause(t);
    if (t.is(K::Struct) || t.is(K::Enum)) {
        if (tr == eq) return show(t) + " has a field that can't be compared with `==`";
        ast::Pos at = t.is(K::Struct) ? prog.structs[size_t(t.index)].pos : prog.enums[size_t(t.index)].pos;
        if (ast::in_prelude(at)) return std::nullopt;
        return impl_help(t, tr);
    }
    if ((t.is(K::ListOf) || t.is(K::Opt)) && is_to_json(tr)) return how_to_implement(t.inner(), tr);
    if (t.is(K::MapOf) && is_to_json(tr)) return how_to_implement(t.args[1], tr);
    return std::nullopt;
}

// Error lists compare as sets: sorted by their text.
static std::vector<std::string> error_texts(const Checker& c, const Ty& res) {
    std::vector<std::string> out;
    for (const auto& e : c.errs_of(res)) out.push_back(c.ty_name(e));
    std::sort(out.begin(), out.end());
    return out;
}

static bool sigs_agree(const Checker& c, const Sig& want, const Sig& given) {
    if (want.receiver.has_value() != given.receiver.has_value()) return false;
    if (want.receiver && *want.receiver != *given.receiver) return false;
    if (want.params.size() != given.params.size()) return false;
    for (size_t k = 0; k < want.params.size(); ++k) {
        bool wm = k < want.mutables.size() && want.mutables[k];
        bool gm = k < given.mutables.size() && given.mutables[k];
        if (wm != gm || !same(want.params[k], given.params[k])) return false;
    }
    if (want.ret.is(K::Res) && given.ret.is(K::Res))
        return same(want.ret.inner(), given.ret.inner()) && error_texts(c, want.ret) == error_texts(c, given.ret);
    return same(want.ret, given.ret);
}

void Checker::check_impls() {
    for (size_t i = 0; i < prog.impls.size() && i < impl_info.size(); ++i) {
        const auto& imp = prog.impls[i];
        const auto& info = impl_info[i];
        if (!info.tr) continue;
        int64_t tr = *info.tr;
        const Ty& target = info.target;
        const auto& decl = prog.traits[size_t(tr)];
        std::vector<Bind> binds{Bind{trait_self[size_t(tr)], target}};
        if (tr == std_hash) check_hash_uses(imp, target);
        std::vector<std::string> given;
        std::vector<std::string> trait_names;
        for (int64_t m : decl.methods) trait_names.push_back(prog.fns[size_t(m)].name);
        for (int64_t m : imp.methods) {
            const auto& f = prog.fns[size_t(m)];
            if (std::count(given.begin(), given.end(), f.name)) {
                err(Rule::mod_unit_1, f.pos, "`" + f.name + "` is defined more than once in this `impl`");
                continue;
            }
            given.push_back(f.name);
            auto t = trait_method(tr, f.name);
            if (!t) {
                Diag d = Diag::new_(rules::code(Rule::trait_impl_5), f.pos,
                                    "`" + decl.name + "` has no method `" + f.name + "`");
                if (auto s = suggest(f.name, trait_names))
                    d = d.replace_fix(f.name, *s);
                else
                    d = d.with_help("a method that isn't part of the trait is declared on its own: `fn " +
                                    imp.target.name + "." + f.name + "(...)`");
                push(std::move(d));
                continue;
            }
            Sig want = sig_subst(sigs[size_t(*t)], binds);
            if (!sigs_agree(*this, want, sigs[size_t(m)]))
                err_help(Rule::trait_impl_3, f.pos,
                         "`" + f.name + "` doesn't match its declaration in `" + decl.name + "`",
                         "write `" + sig_text(*t, want) + "`");
        }
        bool builtin = ast::in_prelude(decl.pos);
        bool skip_missing = decl.derive && (imp.methods.empty() || decl.methods.empty());
        if (!skip_missing && builtin && imp.methods.empty() && !(tr == std_hash && !imp.uses.empty())) {
            check_derived(int64_t(i), tr, target);
        } else if (!skip_missing) {
            std::vector<std::string> missing, wanted;
            for (int64_t m : decl.methods) {
                const auto& f = prog.fns[size_t(m)];
                if (f.body || std::count(given.begin(), given.end(), f.name)) continue;
                missing.push_back(f.name);
                wanted.push_back("`" + sig_text(m, sig_subst(sigs[size_t(m)], binds)) + "`");
            }
            if (!missing.empty()) {
                std::string add;
                for (const auto& w : wanted) add += (add.empty() ? "" : ", ") + w;
                err_help(Rule::trait_impl_3, imp.pos,
                         "`impl " + decl.name + " for " + imp.target.name + "` is missing " + list_names(missing),
                         "add " + add + " to the block" + (builtin ? "; or remove every method to derive it" : ""));
            }
        }
        if (tr == ord && eq >= 0 && !implements(target, eq))
            err(Rule::trait_std_2, imp.pos, show(target) + " implements `Ord`, so it must also support `==`");
        for (int64_t s : supers[size_t(tr)]) {
            if (tr == ord && s == eq) continue;
            if (implements(target, s)) continue;
            const std::string& sn = prog.traits[size_t(s)].name;
            err_help(Rule::trait_super_2, imp.pos,
                     show(target) + " implements `" + decl.name + "`, which requires `" + sn +
                         "`, but it doesn't implement `" + sn + "`",
                     "add `impl " + sn + " for " + imp.target.name + "`");
        }
    }
}

}  // namespace zyl::check

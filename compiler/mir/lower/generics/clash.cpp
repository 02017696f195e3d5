// Two methods of one name for one type: two traits' methods, or a trait's
// beside the type's own. Each is a function of its own: a trait's method is
// renamed "Trait::name" (its trait key with "::" for dots) before anything
// is declared, and the calls that know the trait (qualified calls, `any`
// dispatch, operators, calls in code bounded by the trait or in the trait's
// own defaults) name that function; a call by the bare name runs the trait
// the check resolved it through, or else the one the bounds around it tell.
// A program without such a pair keeps every name.
#include "ast/narrow.hpp"
#include "host/text.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/core/distinct.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/generics/generics.hpp"

namespace zyl::mir {

std::string mangled_method(const std::string& tk, const std::string& name) {
    return text::join(text::split(tk, "."), "::") + "::" + name;
}

std::string plain_method(const std::string& name) {
    size_t at = name.rfind("::");
    return at == std::string::npos ? name : name.substr(at + 2);
}

namespace {

struct Source_ {
    std::string prefix;
    OrderedMap<std::string, std::string> aliases;
};

// The key of a trait as the impl of file k writes it: through a module
// alias, the file's own trait, or else a prelude trait by its bare name.
std::string canon_trait(const OrderedSet& declared, const Source_& s, const std::string& written) {
    auto parts = text::split(written, ".");
    std::string key = s.prefix + written;
    if (parts.size() >= 2)
        if (const std::string* m = s.aliases.find(parts[0])) {
            std::vector<std::string> rest(parts.begin() + 1, parts.end());
            key = *m + "." + text::join(rest, ".");
        }
    if (declared.has(key)) return key;
    return parts.back();
}

// The prelude's methods a type may have with no function declared.
const OrderedMap<std::string, std::string>& IMPLICIT_TRAITS() {
    static const OrderedMap<std::string, std::string> t = [] {
        OrderedMap<std::string, std::string> m;
        m.set("eq", "Eq");
        m.set("to_str", "ToStr");
        m.set("min", "Ord");
        m.set("max", "Ord");
        return m;
    }();
    return t;
}

struct Found {
    bool own = false;
    std::vector<std::string> traits;
};

}  // namespace

ClashSet split_method_names(std::vector<Source>& srcs) {
    ClashSet out;
    std::vector<Source_> info;
    OrderedSet declared;
    for (const auto& s : srcs) {
        Source_ si;
        si.prefix = s.module.empty() ? "" : s.module + ".";
        si.aliases = distinct_imports(s.prog);
        for (const auto& t : s.prog.traits) declared.add(si.prefix + t.name);
        info.push_back(std::move(si));
    }
    // Every method name of every type, by where it comes from.
    OrderedMap<std::string, Found> names;
    OrderedSet ord_types;
    auto note = [&](const std::string& key, const std::string& tk) {
        Found f = names.get_or(key, {});
        if (tk.empty())
            f.own = true;
        else if (std::find(f.traits.begin(), f.traits.end(), tk) == f.traits.end())
            f.traits.push_back(tk);
        names.set(key, f);
    };
    // The trait defaults an impl takes from a trait of its own file.
    auto local_defaults = [&](const ast::Program& p, const ast::ImplDecl& im, const OrderedSet& defined) {
        std::vector<int64_t> out_;
        for (const auto& t : p.traits)
            if (t.name == im.trait_name)
                for (int64_t m : t.methods)
                    if (p.fns[m].body && !defined.has(p.fns[m].name)) out_.push_back(m);
        return out_;
    };
    for (size_t k = 0; k < srcs.size(); k++) {
        const ast::Program& p = srcs[k].prog;
        for (const auto& t : p.traits) {
            std::vector<std::string> sup;
            for (const auto& s : t.supers) sup.push_back(canon_trait(declared, info[k], s.name));
            out.supers.set(info[k].prefix + t.name, sup);
        }
        for (const auto& f : p.fns)
            if (f.owner && f.within.kind() == ast::Within::Kind::TopLevel)
                note(prefix_name(f.owner->name, info[k].prefix) + "." + f.name, "");
        for (const auto& im : p.impls) {
            std::string ty = prefix_name(im.target.name, info[k].prefix);
            std::string tk = im.trait_name.empty() ? "" : canon_trait(declared, info[k], im.trait_name);
            if (tk == "Ord") ord_types.add(ty);
            OrderedSet defined;
            for (int64_t m : im.methods) {
                defined.add(p.fns[m].name);
                note(ty + "." + p.fns[m].name, tk);
            }
            for (int64_t m : local_defaults(p, im, defined)) note(ty + "." + p.fns[m].name, tk);
        }
    }
    // Every type has Eq's `eq` and ToStr's `to_str`, and an implementer of
    // Ord its `min` and `max`, without a function of their own: a user
    // trait's method of such a name stands beside them.
    for (const auto& key : names.keys()) {
        std::string ty = key.substr(0, key.rfind('.'));
        std::string word = key.substr(key.rfind('.') + 1);
        const std::string* pre = IMPLICIT_TRAITS().find(word);
        if (pre && (*pre != "Ord" || ord_types.has(ty))) note(key, *pre);
    }
    OrderedSet clash_types;
    for (const auto& [key, f] : names.entries()) {
        if (f.traits.size() + (f.own ? 1 : 0) < 2) continue;
        out.names.set(key, ClashSet::Entry{f.own, f.traits});
        clash_types.add(key.substr(0, key.rfind('.')));
    }
    if (out.names.empty()) return out;
    for (size_t k = 0; k < srcs.size(); k++)
        for (const auto& [key, tk] : srcs[k].trait_picks) out.picks.set(int64_t(k) * ast::NARROW_FILE + key, tk);
    // Rename the clashing trait methods; a default an impl takes is copied
    // into the impl first, so that it can take the trait's name.
    for (size_t k = 0; k < srcs.size(); k++) {
        ast::Program& p = srcs[k].prog;
        for (size_t i = 0; i < p.impls.size(); i++) {
            std::string ty = prefix_name(p.impls[i].target.name, info[k].prefix);
            if (!clash_types.has(ty) || p.impls[i].trait_name.empty()) continue;
            std::string tk = canon_trait(declared, info[k], p.impls[i].trait_name);
            OrderedSet defined;
            for (int64_t m : p.impls[i].methods) defined.add(p.fns[m].name);
            for (int64_t m : local_defaults(p, p.impls[i], defined)) {
                if (!out.names.has(ty + "." + p.fns[m].name)) continue;
                ast::FnDecl copy = p.fns[m];
                copy.owner = p.impls[i].target;
                p.fns.push_back(std::move(copy));
                p.impls[i].methods.push_back((int64_t)p.fns.size() - 1);
            }
            for (int64_t m : p.impls[i].methods) {
                ast::FnDecl& f = p.fns[m];
                if (out.names.has(ty + "." + f.name)) f.name = mangled_method(tk, f.name);
                out.fn_trait.set(ty + "." + f.name, tk);
            }
            // The defaults left in the trait are owned by each impl as listed.
            OrderedSet taken;
            for (int64_t m : p.impls[i].methods) taken.add(plain_method(p.fns[m].name));
            for (int64_t m : local_defaults(p, p.impls[i], taken)) out.fn_trait.set(ty + "." + p.fns[m].name, tk);
        }
    }
    return out;
}

namespace {

// The name a type's methods are declared under: a generic type's instance
// by its generic, a built-in type by its word.
std::string clash_base(const Lower& lw, const Ty& t) {
    if (tag_in(t, {TyTag::Struct, TyTag::Enum})) {
        if (const std::string* b = lw.gen.bases.find(t.n)) return *b;
        return t.n;
    }
    if (t.tag == TyTag::List) return "List";
    return t.name();
}

std::string canon_key(const Lower& lw, const std::string& tk) {
    if (lw.trait_keys.has(tk) || tk.find('.') == std::string::npos) return tk;
    return tk.substr(tk.rfind('.') + 1);
}

void add_with_supers(const Lower& lw, const std::string& tk, std::vector<std::string>& out, int depth = 0) {
    std::string k = canon_key(lw, tk);
    if (depth > 64 || std::find(out.begin(), out.end(), k) != out.end()) return;
    out.push_back(k);
    for (const auto& s : lw.clash.supers.get_or(k, {})) add_with_supers(lw, s, out, depth + 1);
}

// The traits a generic parameter's bounds name, from the file they are written in.
void bounds_of(Lower& lw, const ast::GenericParam& gp, std::vector<std::string>& out) {
    if (gp.is_const) return;
    for (const auto& b : gp.bounds) add_with_supers(lw, trait_key(lw, b.name), out);
}

std::string type_word(const ast::TypeRef& t) {
    const auto* n = std::get_if<ast::TypeShape::Named>(&t.shape.v);
    return n && n->args.empty() ? n->name : "";
}

const ast::GenericParam* param_named(const ast::FnDecl& f, const std::string& n) {
    for (const auto& gp : f.generics)
        if (gp.name == n) return &gp;
    if (f.owner && f.owner->params)
        for (const auto& gp : *f.owner->params)
            if (gp.name == n) return &gp;
    return nullptr;
}

// The traits the code around a call knows a receiver of type t by: the
// trait whose default is lowered (for its `Self`), the bounds of the type
// parameters bound to t; narrowed to one parameter's bounds when the
// receiver is that parameter, or a value written with its type.
std::vector<std::string> known_traits(Lower& lw, const Ty& t, const ast::Expr* recv) {
    std::vector<std::string> out;
    const ast::FnDecl* f = lw.clash_decl;
    std::string name;
    // An element of a parameter written `List[T]` has the type T.
    bool element = recv && recv->kind() == ast::Expr::Kind::Index;
    if (element) recv = &std::get<ast::Expr::Index>(recv->v).recv.get();
    if (!recv)
        name = "self";
    else if (recv->kind() == ast::Expr::Kind::Name)
        name = std::get<ast::Expr::Name>(recv->v).name;
    if (f && !name.empty()) {
        std::string written = element ? "" : name;
        for (const auto& p : f->params) {
            const auto* n = std::get_if<ast::TypeShape::Named>(&p.ty.shape.v);
            if (p.name != name || !n) continue;
            written = n->name;
            if (element) written = n->name == "List" && n->args.size() == 1 ? type_word(n->args[0]) : "";
        }
        if (const ast::GenericParam* gp = written.empty() ? nullptr : param_named(*f, written)) {
            bounds_of(lw, *gp, out);
            return out;
        }
    }
    bool self_typed = !lw.self_ty.empty() && lw.named_ty(lw.self_ty).name() == t.name();
    if (!lw.clash_trait.empty() && self_typed) add_with_supers(lw, lw.clash_trait, out);
    if (!f) return out;
    auto bound_here = [&](const ast::GenericParam& gp) {
        const Ty* b = lw.gen.tsubst.find(gp.name);
        if (b && b->name() == t.name()) bounds_of(lw, gp, out);
    };
    for (const auto& gp : f->generics) bound_here(gp);
    if (f->owner && f->owner->params)
        for (const auto& gp : *f->owner->params) bound_here(gp);
    return out;
}

const OrderedMap<std::string, std::string>& OPERATOR_TRAITS() {
    static const OrderedMap<std::string, std::string> t = [] {
        OrderedMap<std::string, std::string> m;
        for (const auto& [n, tr] : std::vector<std::pair<std::string, std::string>>{
                 {"eq", "Eq"}, {"cmp", "Ord"}, {"min", "Ord"}, {"max", "Ord"}, {"to_str", "ToStr"}, {"drop", "Drop"},
                 {"add", "Add"}, {"sub", "Sub"}, {"mul", "Mul"}, {"div", "Div"}, {"rem", "Rem"}, {"neg", "Neg"}})
            m.set(n, tr);
        return m;
    }();
    return t;
}

}  // namespace

const ClashSet::Entry* clash_entry(const Lower& lw, const Ty& t, const std::string& name) {
    if (lw.clash.names.empty()) return nullptr;
    return lw.clash.names.find(clash_base(lw, t) + "." + name);
}

std::string trait_method_name(const Lower& lw, const Ty& t, const std::string& tk, const std::string& name) {
    const ClashSet::Entry* e = clash_entry(lw, t, name);
    if (!e) return name;
    std::string k = canon_key(lw, tk);
    if (std::find(e->traits.begin(), e->traits.end(), k) == e->traits.end()) return name;
    return mangled_method(k, name);
}

std::string operator_method_name(const Lower& lw, const Ty& t, const std::string& name) {
    const std::string* tr = OPERATOR_TRAITS().find(name);
    return tr ? trait_method_name(lw, t, *tr, name) : name;
}

std::optional<std::string> clash_name(Lower& lw, const Ty& t, const std::string& name, const ast::Expr* recv,
                                      const ast::Pos& pos, bool quiet) {
    const ClashSet::Entry* e = clash_entry(lw, t, name);
    if (!e) return std::nullopt;
    if (!lw.in_rt && !lw.clash.picks.empty())
        if (const std::string* tk = lw.clash.picks.find(lw.file * ast::NARROW_FILE + ast::narrow_key(pos))) {
            std::string k = canon_key(lw, *tk);
            if (std::find(e->traits.begin(), e->traits.end(), k) != e->traits.end()) return mangled_method(k, name);
        }
    std::vector<std::string> fit;
    for (const auto& k : known_traits(lw, t, recv))
        if (std::find(e->traits.begin(), e->traits.end(), k) != e->traits.end()) fit.push_back(k);
    if (fit.size() == 1) return mangled_method(fit[0], name);
    if (fit.empty() && e->own) return name;
    // A bare `v.to_str()` beside a trait's `to_str` is as unsure as any
    // other: the prelude's method competes with the trait's, as in the check.
    if (quiet) return "";
    // Left to a build without the check's picks: the check resolves each
    // such call it accepts and hands its trait over.
    lw.unsupported(pos, "`." + name + "()` on `" + t.name() + "`, where more than one trait's method `" + name + "` fits");
    return "";
}

bool clash_declared(Lower& lw, const Ty& t, const std::string& mname) {
    std::string base = clash_base(lw, t);
    return lw.sigs.has(t.name() + "." + mname) || lw.refused.has(t.name() + "." + mname) ||
           lw.gen.fns.has(base + "." + mname) || lw.sigs.has(base + "." + mname);
}

OptVal clash_call(Lower& lw, const Val& r, const std::string& mname, const std::vector<ast::Arg>& args,
                  const ast::Pos& npos, const ast::Expr& recv, int64_t ref_cell) {
    const Ty& t = r.ty;
    std::string shown = plain_method(mname);
    if (tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Char})) {
        std::string key = t.name() + "." + mname;
        if (lw.sigs.has(key) || lw.refused.has(key)) return lw.call_fn(key, shown, r, args, npos, npos);
    }
    if (auto key = instance_method(lw, t, mname)) return lw.call_fn(*key, shown, r, args, npos, npos, &recv);
    if (t.tag == TyTag::List)
        if (auto key = builtin_method(lw, t, mname)) return lw.call_fn(*key, shown, r, args, npos, npos, &recv);
    size_t before = lw.problems.size();
    if (auto v = own_generic_method(lw, r, mname, args, npos, &recv)) return v;
    if (lw.problems.size() > before) return std::nullopt;
    std::string key = t.n + "." + mname;
    if (tag_in(t, {TyTag::Struct, TyTag::Enum}) && (lw.sigs.has(key) || lw.refused.has(key))) {
        lw.ref_enter = refcell_mutates(lw, ref_cell, key) ? ref_cell : -1;
        return lw.call_fn(key, shown, r, args, npos, npos, ref_cell >= 0 ? nullptr : &recv);
    }
    return lw.unsupported(npos, "`." + shown + "()` on `" + t.name() + "`");
}

}  // namespace zyl::mir

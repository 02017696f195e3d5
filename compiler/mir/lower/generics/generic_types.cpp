// Generic structs and enums: values of their instances, their variants and
// the methods of generic types, instantiated for the owner's type
// arguments.
#include <algorithm>
#include <set>

#include "host/text.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

OptVal generic_struct(Lower& lw, const std::string& g, const std::vector<ast::TypeRef>& targs,
                             const std::vector<ast::Arg>& args, const ast::Pos& pos, const std::optional<Ty>& want) {
    GenType gt = *lw.gen.types.find(g);
    if (!gt.sdecl) return lw.unsupported(pos, "this call");
    const ast::StructDecl& s = *gt.sdecl;
    auto binds = explicit_binds(lw, gt.params, targs, pos);
    if (!binds) return std::nullopt;
    binds_from_want(lw, g, gt.params, want, *binds);
    bool defaults = false;
    for (const auto& f : s.fields)
        defaults = defaults || f.default_.has_value();
    if (args.size() != s.fields.size() && !defaults)
        return lw.unsupported(pos, "`" + s.name + "(...)` without every field");
    std::vector<std::string> names;
    for (const auto& f : s.fields)
        names.push_back(f.name);
    std::vector<int64_t> at = arg_fields(names, args);
    std::vector<Val> vs;
    for (size_t k = 0; k < args.size(); k++) {
        if (at[k] < 0) {
            if (args[k].label)
                return lw.unsupported(args[k].label->pos, "field `" + args[k].label->name + "` of `" + s.name + "`");
            return lw.unsupported(expr_pos(args[k].value), "too many arguments for `" + s.name + "(...)`");
        }
        if (std::find(at.begin(), at.begin() + (std::ptrdiff_t)k, at[k]) != at.begin() + (std::ptrdiff_t)k) {
            lw.problem(args[k].label ? args[k].label->pos : expr_pos(args[k].value),
                       "field `" + s.fields[at[k]].name + "` of `" + s.name + "` is given twice");
            return std::nullopt;
        }
        const ast::TypeRef& ft = s.fields[at[k]].ty;
        auto v = lw.lower_value(args[k].value, decl_type(lw, ft, *binds, gt.params, gt.file));
        if (!v) return std::nullopt;
        unify(lw, ft, v->ty, gt.params, *binds);
        vs.push_back(Val{lw.copy_if_place(args[k].value, *v), v->ty});
    }
    if (!binds_complete(lw, gt.params, *binds, s.name, pos)) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& p : gt.params)
        tys.push_back(*binds->find(p));
    auto t = instance_type(lw, g, tys);
    if (!t || t->tag != TyTag::Struct) return lw.unsupported(pos, "this struct");
    auto slots = lw.structs.get_or(t->n, {});
    Ids ids(slots.size(), -1);
    for (size_t k = 0; k < args.size(); k++)
        ids[at[k]] = lw.convert(vs[k], slots[at[k]].second, expr_pos(args[k].value));
    if (!fill_defaults(lw, t->n, slots, ids)) return std::nullopt;
    for (size_t k = 0; k < slots.size(); k++)
        if (ids[k] == -1) {
            lw.problem(pos, "field `" + slots[k].first + "` of `" + s.name + "` is missing");
            return std::nullopt;
        }
    int64_t size = lw.konst(8 * (int64_t)std::max<size_t>(slots.size(), 1), Ty::Int());
    int64_t obj = lw.call("rt.obj_new", {size, lw.konst(RECORD_KIND, Ty::Int())}, *t);
    for (size_t k = 0; k < slots.size(); k++)
        store(lw, obj, (int64_t)k, ids[k]);
    check_invariants(lw, t->n, obj, pos, "", pos);
    return Val{obj, *t};
}

OptVal generic_variant(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::Arg>* given,
                              const ast::Pos& pos, const std::optional<Ty>& want) {
    GenType gt = *lw.gen.types.find(g);
    if (!gt.edecl) return lw.unsupported(pos, "this variant");
    const ast::EnumDecl& e = *gt.edecl;
    int64_t k = -1;
    for (size_t j = 0; j < e.variants.size(); j++)
        if (e.variants[j].name == name) k = (int64_t)j;
    if (k < 0) return lw.unsupported(pos, "`" + e.name + "` has no variant `" + name + "`");
    const auto& fields = e.variants[k].fields;
    Binds binds;
    binds_from_want(lw, g, gt.params, want, binds);
    std::vector<ast::Arg> none;
    const std::vector<ast::Arg>& args = given ? *given : none;
    if (args.size() != fields.size()) return lw.unsupported(pos, "`" + name + "(...)` without every field");
    std::vector<std::string> names;
    for (const auto& f : fields)
        names.push_back(f.name);
    std::vector<int64_t> slot = arg_fields(names, args);
    std::vector<size_t> at;
    for (size_t i = 0; i < args.size(); i++) {
        if (slot[i] < 0) {
            if (args[i].label)
                return lw.unsupported(args[i].label->pos, "field `" + args[i].label->name + "` of `" + name + "`");
            return lw.unsupported(expr_pos(args[i].value), "too many arguments for `" + name + "(...)`");
        }
        size_t j = (size_t)slot[i];
        // Two arguments for one field would leave another field unset.
        if (std::find(at.begin(), at.end(), j) != at.end()) {
            lw.problem(args[i].label ? args[i].label->pos : expr_pos(args[i].value),
                       "field `" + fields[j].name + "` of `" + name + "` is given twice");
            return std::nullopt;
        }
        at.push_back(j);
    }
    // A bare variant of a generic enum (`Tree.Leaf`) tells nothing about
    // the type arguments: the other fields bind them first.
    std::vector<Val> vs(args.size());
    for (int pass = 0; pass < 2; pass++)
        for (size_t i = 0; i < args.size(); i++) {
            const ast::Expr& x = args[i].value;
            bool bare = x.kind() == ast::Expr::Kind::Member &&
                        generic_enum_ref(lw, *std::get<ast::Expr::Member>(x.v).recv).has_value();
            if (bare != (pass == 1)) continue;
            auto v = lw.lower_value(x, decl_type(lw, fields[at[i]].ty, binds, gt.params, gt.file));
            if (!v) return std::nullopt;
            unify(lw, fields[at[i]].ty, v->ty, gt.params, binds);
            vs[i] = Val{lw.copy_if_place(x, *v), v->ty};
        }
    if (!binds_complete(lw, gt.params, binds, e.name, pos)) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& p : gt.params)
        tys.push_back(*binds.find(p));
    auto t = instance_type(lw, g, tys);
    if (!t || t->tag != TyTag::Enum) return lw.unsupported(pos, "this enum");
    VariantRef ref{t->n, k};
    if (fields.empty()) return new_variant(lw, ref, nullptr, pos);
    const auto cases = *lw.enums.find(t->n);
    Ids ids(fields.size(), -1);
    for (size_t i = 0; i < vs.size(); i++)
        ids[at[i]] = lw.convert(vs[i], cases[k].fields[at[i]].ty, expr_pos(args[i].value));
    return build_variant(lw, ref, ids);
}

std::optional<std::string> generic_enum_ref(Lower& lw, const ast::Expr& e) {
    std::string p;
    if (e.kind() == ast::Expr::Kind::TypeArgs) {
        p = std::get<ast::Expr::TypeArgs>(e.v).name;
    } else if (auto q = path_of(e)) {
        p = *q;
    } else {
        return std::nullopt;
    }
    if (lw.lookup(text::split(p, ".")[0])) return std::nullopt;
    auto g = generic_type_key(lw, p);
    if (!g || !lw.gen.types.find(*g)->edecl) return std::nullopt;
    return g;
}

// The owner's type parameters bound to an instance's type arguments; a
// method may write the owner with names of its own, bound by position.
Binds owner_binds(Lower& lw, const ast::FnDecl& f, const std::string& base, const std::string& inst) {
    std::vector<std::string> names = lw.gen.types.find(base)->params;
    if (f.owner && f.owner->params && f.owner->params->size() == names.size()) {
        names.clear();
        for (const auto& p : *f.owner->params)
            names.push_back(p.name);
    }
    const auto targs = lw.gen.targs.get_or(inst, {});
    Binds binds;
    for (size_t k = 0; k < names.size() && k < targs.size(); k++)
        binds.set(names[k], targs[k]);
    return binds;
}

// A method with type parameters of its own, on an instance of a generic
// type or on an ordinary owner: its own arguments name its instance,
// "Pair[int, str].map[str]".
OptVal generic_method_call(Lower& lw, const std::string& gk, const std::string& mkey, const Val& recv,
                                  const std::vector<ast::Arg>& args, const ast::Pos& pos, Binds binds,
                                  const ast::Expr* recv_place) {
    GenFn gf = *lw.gen.fns.find(gk);
    const ast::FnDecl& f = gf.decl;
    auto mnames = generic_names(f.generics);
    // Labels dropped and defaults filled in, as for any declared method.
    if (!labels_name_params(lw, f, args)) return std::nullopt;
    if (auto ordered = order_by_params(args, f.params))
        return generic_method_call(lw, gk, mkey, recv, *ordered, pos, std::move(binds), recv_place);
    if (args.size() != f.params.size())
        return lw.unsupported(pos, "calling `" + mkey + "` with " + std::to_string(args.size()) + " arguments instead of " +
                                    std::to_string(f.params.size()));
    std::vector<Val> vs;
    for (size_t k = 0; k < args.size(); k++) {
        if (args[k].label) return lw.unsupported(pos, "calling `" + mkey + "` with a labelled argument");
        const ast::TypeRef& pt = f.params[k].ty;
        auto w = decl_type(lw, pt, binds, mnames, gf.file);
        if (!w) w = partial_fn_want(lw, pt, binds, mnames, gf.file);
        auto v = lw.lower_value(args[k].value, w);
        if (!v) return std::nullopt;
        unify(lw, pt, v->ty, mnames, binds);
        if (is_shared_ty(v->ty) &&
            (overlaps_mut(args, k) || overlaps_recv(&f, recv_place, args[k]) || reads_through_ref(lw, args[k].value)))
            v->id = copy_value(lw, *v);
        vs.push_back(*v);
    }
    check_mut_overlap(lw, args, pos);
    if (!binds_complete(lw, mnames, binds, f.name, pos)) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& p : mnames)
        tys.push_back(*binds.find(p));
    std::string full = instance_key(mkey, tys);
    std::string self = mkey.substr(0, mkey.size() - f.name.size() - 1);
    auto sig = instance_sig(lw, full, f, binds, self, gf.file);
    if (!sig) return std::nullopt;
    lw.gen.inst_of.set(full, {gk, binds});
    // Its `else` and `?` look the error type up under the method's name,
    // or the generic method's when the receiver's instance isn't known.
    if (const Ty* e = lw.call_errs.find(full)) {
        lw.call_errs.set(mkey, *e);
        lw.call_errs.set(gk, *e);
    }
    std::vector<Cell> cells;
    Ids ids;
    if (f.receiver)
        ids.push_back(shield_recv(lw, full, recv_place, args, Val{lw.convert(recv, sig->params[0], pos), recv.ty}));
    Ids rest = generic_arg_ids(lw, args, vs, sig->params, f.receiver ? 1 : 0, cells);
    ids.insert(ids.end(), rest.begin(), rest.end());
    check_requires(lw, full, ids, pos);
    int64_t r = lw.call_direct(full, ids, sig->ret, pos, full);
    cells_back(lw, cells);
    if (sig->ret.is_unit()) return Val{-1, Ty::Unit()};
    return Val{r, sig->ret};
}

OptVal own_generic_method(Lower& lw, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                                 const ast::Pos& pos, const ast::Expr* recv_place) {
    std::string owner = r.ty.tag == TyTag::Int     ? "int"
                        : r.ty.tag == TyTag::Float ? "float"
                        : r.ty.tag == TyTag::Bool  ? "bool"
                        : r.ty.tag == TyTag::Str   ? "str"
                        : tag_in(r.ty, {TyTag::Struct, TyTag::Enum}) ? r.ty.n
                                                                     : "";
    if (owner.empty()) return std::nullopt;
    if (const std::string* base = lw.gen.bases.find(owner)) {
        const GenFn* gf = lw.gen.fns.find(*base + "." + name);
        if (!gf || gf->decl.generics.empty()) return std::nullopt;
        return generic_method_call(lw, *base + "." + name, owner + "." + name, r, args, pos,
                                   owner_binds(lw, gf->decl, *base, owner), recv_place);
    }
    const GenFn* gf = lw.gen.fns.find(owner + "." + name);
    if (!gf || gf->decl.generics.empty()) return std::nullopt;
    return generic_method_call(lw, owner + "." + name, owner + "." + name, r, args, pos, {}, recv_place);
}

// A method declared on the generic owner `List[T]`, instantiated for the
// list type of the receiver: "List[int].sum".
std::optional<std::string> builtin_method(Lower& lw, const Ty& t, const std::string& name) {
    if (t.tag != TyTag::List || t.e().is_unknown()) return std::nullopt;
    std::string key = t.name() + "." + name;
    if (lw.sigs.has(key) || lw.failed.has(key)) return key;
    const GenFn* gf = lw.gen.fns.find("List." + name);
    if (!gf) return std::nullopt;
    GenFn fn = *gf;
    lw.gen.builtin_tys.set(t.name(), t);
    Binds binds;
    binds.set((*fn.decl.owner->params)[0].name, t.e());
    if (!instance_sig(lw, key, fn.decl, binds, t.name(), fn.file)) return std::nullopt;
    lw.gen.inst_of.set(key, {"List." + name, binds});
    return key;
}

// `Shape.area(c)` on a struct or enum value calls its type's method.
OptVal trait_static(Lower& lw, const std::string& tk, const std::string& name, const std::vector<ast::Arg>& args,
                    const ast::Pos& pos) {
    if (args.empty() || args[0].label || args[0].mutable_) return lw.unsupported(pos, "this trait call");
    auto v = lw.lower_value(args[0].value, std::nullopt);
    if (!v) return std::nullopt;
    std::vector<ast::Arg> rest(args.begin() + 1, args.end());
    // An `any` value dispatches through its trait.
    if (v->ty.tag == TyTag::Any) return any_call(lw, v->ty.n, *v, name, rest, pos, &args[0].value);
    std::string mn = trait_method_name(lw, v->ty, tk, name);
    // `Named.name(5)`: the method an impl for a built-in type declares.
    if (tag_in(v->ty, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Char}) &&
        lw.sigs.has(v->ty.name() + "." + mn))
        return lw.call_fn(v->ty.name() + "." + mn, name, *v, rest, pos, pos, &args[0].value);
    if (!tag_in(v->ty, {TyTag::Struct, TyTag::Enum}))
        return lw.unsupported(pos, "a trait call on a `" + v->ty.name() + "`");
    std::string key = v->ty.n + "." + mn;
    if (auto ik = instance_method(lw, v->ty, mn)) key = *ik;
    return lw.call_fn(key, key, *v, rest, pos, pos, &args[0].value);
}

// The type a receiver name stands for in a static call: `Self` inside a
// method, a type parameter inside an instance.
std::optional<std::string> self_type_key(Lower& lw, const ast::Expr& recv) {
    if (recv.kind() != ast::Expr::Kind::Name) return std::nullopt;
    const std::string& n = std::get<ast::Expr::Name>(recv.v).name;
    if (lw.lookup(n)) return std::nullopt;
    if (n == "Self" && !lw.self_ty.empty()) return lw.self_ty;
    const Ty* t = lw.gen.tsubst.find(n);
    // `int.from_json(j)`: a built-in type named by its word.
    if (!t && (n == "int" || n == "float" || n == "bool" || n == "str" || n == "char")) return n;
    if (!t) return std::nullopt;
    if (tag_in(*t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Char})) return t->name();
    if (tag_in(*t, {TyTag::Struct, TyTag::Enum})) return t->n;
    return std::nullopt;
}

namespace {

// The key of the trait a bound written in file f names.
std::string bound_trait(const Lower& lw, const std::string& name, int64_t f) {
    bool known = f >= 0 && f < (int64_t)lw.file_prefix.size() && f < (int64_t)lw.file_aliases.size();
    auto parts = text::split(name, ".");
    if (known && parts.size() >= 2)
        if (const std::string* mod = lw.file_aliases[size_t(f)].find(parts[0])) {
            std::vector<std::string> rest(parts.begin() + 1, parts.end());
            std::string k = *mod + "." + text::join(rest, ".");
            if (lw.trait_keys.has(k)) return k;
        }
    if (known && lw.trait_keys.has(lw.file_prefix[size_t(f)] + name)) return lw.file_prefix[size_t(f)] + name;
    // A trait of the prelude, which the round declares only when it lowers it.
    return name;
}

bool has_trait(const Lower& lw, const Ty& t, const std::string& tk, std::set<std::string>& seen);

// Whether the arguments of an instance meet the bounds an impl's target (or
// a method's owner) writes, by position; a bound the tables can't tell
// about counts as met.
bool args_meet(const Lower& lw, const std::vector<std::vector<std::string>>& bounds, int64_t file,
               const std::vector<Ty>& targs, std::set<std::string>& seen) {
    for (size_t k = 0; k < bounds.size() && k < targs.size(); k++)
        for (const auto& b : bounds[k])
            if (!has_trait(lw, targs[k], bound_trait(lw, b, file), seen)) return false;
    return true;
}

// The keys an impl of trait tk for the type named n may be listed under: an
// impl written in a module lists a prelude trait with the module's prefix.
std::vector<std::string> impl_keys(const std::string& tk, const std::string& n) {
    std::vector<std::string> out{tk};
    std::string head = n.substr(0, n.find('['));
    size_t dot = head.rfind('.');
    if (dot != std::string::npos && tk.find('.') == std::string::npos) out.push_back(head.substr(0, dot + 1) + tk);
    return out;
}

// The bounds of the generic impl of tk that covers the instance t, if any.
const std::pair<std::vector<std::vector<std::string>>, int64_t>* generic_impl(const Lower& lw, const Ty& t,
                                                                               const std::string& tk) {
    const std::string* base = lw.gen.bases.find(t.n);
    if (!base) return nullptr;
    for (const auto& k : impl_keys(tk, t.n))
        if (const auto* ib = lw.impl_bounds.find(k + " " + *base)) return ib;
    return nullptr;
}

// A struct or enum has a trait by an impl of its own, or by a generic impl
// whose bounds its arguments meet.
bool impl_of(const Lower& lw, const Ty& t, const std::string& tk, std::set<std::string>& seen) {
    if (const auto* ib = generic_impl(lw, t, tk))
        return !seen.insert(tk + " " + t.n).second ||
               args_meet(lw, ib->first, ib->second, lw.gen.targs.get_or(t.n, {}), seen);
    for (const auto& k : impl_keys(tk, t.n)) {
        const auto names = lw.trait_impls.get_or(k, {});
        if (std::find(names.begin(), names.end(), t.n) != names.end()) return true;
    }
    return false;
}

// What the checker lets a bound take, as far as the round's tables tell.
bool has_trait(const Lower& lw, const Ty& t, const std::string& tk, std::set<std::string>& seen) {
    if (tk == "ToStr") return true;
    // Numbers have the arithmetic operators without an impl.
    static const std::set<std::string> arith{"Add", "Sub", "Mul", "Div", "Rem", "Neg"};
    bool named = tag_in(t, {TyTag::Struct, TyTag::Enum});
    if (arith.count(tk))
        return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Sized, TyTag::U8, TyTag::F32}) || (named && impl_of(lw, t, tk, seen));
    if (tk == "Eq" || tk == "Hash") {
        // Equality and hashing come field by field unless a generic impl
        // says otherwise.
        return !named || !generic_impl(lw, t, tk) || impl_of(lw, t, tk, seen);
    }
    if (tk == "Ord") {
        switch (t.tag) {
            case TyTag::Bool: return false;
            case TyTag::List: return t.e().is_unknown() || has_trait(lw, t.e(), tk, seen);
            case TyTag::Tuple:
                for (const Ty& e : t.ts)
                    if (!has_trait(lw, e, tk, seen)) return false;
                return true;
            case TyTag::Struct:
            case TyTag::Enum: return impl_of(lw, t, tk, seen);
            default: return true;
        }
    }
    // A struct or enum has no other trait without an impl; of the built-in
    // types, what the prelude's traits take is left to the check.
    if (named) return impl_of(lw, t, tk, seen);
    if (!lw.own_traits.has(tk)) return true;
    if (t.tag == TyTag::List) {
        // `impl Named for List[T Named]`.
        const auto* ib = lw.impl_bounds.find(tk + " List");
        return ib && !t.e().is_unknown() && args_meet(lw, ib->first, ib->second, {t.e()}, seen);
    }
    if (t.tag == TyTag::Any) return t.n == tk;
    const auto names = lw.trait_impls.get_or(tk, {});
    return std::find(names.begin(), names.end(), t.name()) != names.end();
}

// Whether a method of a generic type's impl (`impl ToStr for Box[T Named]`)
// is the instance's: its arguments meet the bounds written on the owner.
bool owner_bounds_met(const Lower& lw, const ast::FnDecl& f, int64_t file, const std::string& inst) {
    if (!f.owner || !f.owner->params) return true;
    std::vector<std::vector<std::string>> bounds;
    for (const auto& gp : *f.owner->params) {
        bounds.emplace_back();
        if (!gp.is_const)
            for (const auto& b : gp.bounds) bounds.back().push_back(b.name);
    }
    std::set<std::string> seen;
    return args_meet(lw, bounds, file, lw.gen.targs.get_or(inst, {}), seen);
}

}  // namespace

std::optional<std::string> instance_method(Lower& lw, const Ty& t, const std::string& name) {
    if (!tag_in(t, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    const std::string* base = lw.gen.bases.find(t.n);
    if (!base) return std::nullopt;
    std::string gk = *base + "." + name;
    const GenFn* gf = lw.gen.fns.find(gk);
    if (!gf) return std::nullopt;
    GenFn fn = *gf;
    if (!fn.decl.generics.empty() || !owner_bounds_met(lw, fn.decl, fn.file, t.n)) return std::nullopt;
    Binds binds = owner_binds(lw, fn.decl, *base, t.n);
    std::string key = t.n + "." + name;
    if (!instance_sig(lw, key, fn.decl, binds, t.n, fn.file)) return std::nullopt;
    lw.gen.inst_of.set(key, {gk, binds});
    if (const Ty* e = lw.call_errs.find(key)) lw.call_errs.set(gk, *e);
    return key;
}

std::optional<std::string> own_method(Lower& lw, const Ty& t, const std::string& name) {
    if (!tag_in(t, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    // An operator, a print or a drop calls its prelude trait's method.
    if (std::string on = operator_method_name(lw, t, name); on != name)
        if (auto k = own_method(lw, t, on)) return k;
    std::string key = t.n + "." + name;
    if (lw.sigs.has(key)) return key;
    return instance_method(lw, t, name);
}

bool declares_method(const Lower& lw, const Ty& t, const std::string& name) {
    if (!tag_in(t, {TyTag::Struct, TyTag::Enum})) return false;
    if (std::string on = operator_method_name(lw, t, name); on != name && declares_method(lw, t, on)) return true;
    if (lw.sigs.has(t.n + "." + name)) return true;
    const std::string* base = lw.gen.bases.find(t.n);
    if (!base) return false;
    const GenFn* gf = lw.gen.fns.find(*base + "." + name);
    return gf && gf->decl.generics.empty() && owner_bounds_met(lw, gf->decl, gf->file, t.n);
}

OptVal generic_static(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::Arg>& args,
                             const ast::Pos& pos, const std::optional<Ty>& want) {
    const GenFn* found = lw.gen.fns.find(g + "." + name);
    if (!found) return lw.unsupported(pos, "`" + g + "." + name + "`");
    GenFn gf = *found;
    GenType gt = *lw.gen.types.find(g);
    const ast::FnDecl& f = gf.decl;
    if (!labels_name_params(lw, f, args)) return std::nullopt;
    if (!f.receiver)
        if (auto ordered = order_by_params(args, f.params)) return generic_static(lw, g, name, *ordered, pos, want);
    // A static function with type parameters of its own is called by its own name only.
    if (f.receiver || !f.generics.empty() || args.size() != f.params.size())
        return lw.unsupported(pos, "`" + g + "." + name + "`");
    Binds binds;
    std::vector<Val> vs;
    for (size_t k = 0; k < args.size(); k++) {
        if (args[k].label) return lw.unsupported(pos, "labelled arguments");
        const ast::TypeRef& pt = f.params[k].ty;
        auto v = lw.lower_value(args[k].value, decl_type(lw, pt, binds, gt.params, gf.file));
        if (!v) return std::nullopt;
        unify(lw, pt, v->ty, gt.params, binds);
        if (is_shared_ty(v->ty) && (overlaps_mut(args, k) || reads_through_ref(lw, args[k].value)))
            v->id = copy_value(lw, *v);
        vs.push_back(*v);
    }
    check_mut_overlap(lw, args, pos);
    binds_from_want(lw, g, gt.params, want, binds);
    if (!binds_complete(lw, gt.params, binds, g, pos)) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& p : gt.params)
        tys.push_back(*binds.find(p));
    auto t = instance_type(lw, g, tys);
    if (!t) return lw.unsupported(pos, "`" + g + "` with these type arguments");
    size_t before = lw.problems.size();
    auto key = instance_method(lw, *t, name);
    if (!key) return lw.problems.size() > before ? std::nullopt : lw.unsupported(pos, "`" + g + "." + name + "`");
    if (const Ty* e = lw.call_errs.find(*key)) lw.call_errs.set(g + "." + name, *e);
    Sig sig = *lw.sigs.find(*key);
    std::vector<Cell> cells;
    Ids ids = generic_arg_ids(lw, args, vs, sig.params, 0, cells);
    check_requires(lw, *key, ids, pos);
    int64_t r = lw.call_direct(*key, ids, sig.ret, pos, *key);
    cells_back(lw, cells);
    if (sig.ret.is_unit()) return Val{-1, Ty::Unit()};
    return Val{r, sig.ret};
}

}  // namespace zyl::mir

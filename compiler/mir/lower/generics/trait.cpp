// Trait values and the display text of values. An `any` value is a record
// of two words: the implementer's tag (its index among the trait's
// implementers) and the value; a method call on it goes through one
// generated "any." dispatch function per trait method. The text of a
// struct or enum is its own `to_str`, else one generated "text." function
// per type that shows the fields (`P(x: 1, name: "a")`) or the variant.
#include <algorithm>
#include <functional>

#include "host/text.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

constexpr int64_t ANY_BYTES = 16;
const std::string TO_STR = "ToStr";

// The standard traits the built-in types have without an impl; the check
// let only a type that has one become `any` of it.
bool every_type_may_have(const std::string& t) { return t == TO_STR || t == "Eq" || t == "Ord" || t == "Hash"; }

// A map or an optional has `ToJson` when its values do, by the standard
// generic functions rather than an impl.
bool json_by_shape(const std::string& t, const Ty& v) {
    return t == "ToJson" && tag_in(v, {TyTag::Map, TyTag::Opt});
}

// `to_str` of an implementer of `ToStr` without a method of its own: its text.
bool text_to_str(Lower& lw, const std::string& t, const std::string& name, const std::string& key) {
    return t == TO_STR && name == "to_str" && !lw.sigs.has(key);
}

}  // namespace

// Methods of an impl become methods of the implementing type. The trait's
// own declarations stay in place (other declarations refer to them by
// index) and produce no code.
void impl_owned(std::vector<Source>& srcs) {
    for (auto& src : srcs) {
        ast::Program& p = src.prog;
        // `impl Add for g.Vec` under `use geo as g` owns `geo.Vec.add`.
        for (auto& im : p.impls)
            if (size_t dot = im.target.name.find('.'); dot != std::string::npos)
                for (const auto& u : p.uses) {
                    if (!u.alias || u.alias->name != im.target.name.substr(0, dot)) continue;
                    std::vector<std::string> parts;
                    for (const auto& id : u.path) parts.push_back(id.name);
                    im.target.name = text::join(parts, ".") + im.target.name.substr(dot);
                    break;
                }
        // `impl X for List` is for lists of any element, as `List[T]` is:
        // its methods are generic over a parameter no source can name.
        for (auto& im : p.impls)
            if (im.target.name == "List" && !im.target.params)
                im.target.params = std::vector<ast::GenericParam>{ast::GenericParam("#elem", im.target.pos)};
        for (const auto& im : p.impls)
            for (int64_t m : im.methods)
                if (m >= 0 && m < (int64_t)p.fns.size() && !p.fns[m].owner) p.fns[m].owner = im.target;
    }
}

std::string trait_key(Lower& lw, const std::string& name) {
    auto parts = text::split(name, ".");
    if (parts.size() >= 2)
        if (const std::string* mod = lw.aliases.find(parts[0])) {
            std::vector<std::string> rest(parts.begin() + 1, parts.end());
            return *mod + "." + text::join(rest, ".");
        }
    // A module names the prelude's traits (`ToStr`) as the main file does.
    if (parts.size() == 1 && !lw.prefix.empty() && !lw.trait_keys.has(lw.prefix + name)) return name;
    return lw.prefix + name;
}

void declare_impls(Lower& lw, const ast::Program& prog) {
    for (const auto& t : prog.traits)
        if (!lw.trait_impls.has(lw.prefix + t.name)) lw.trait_impls.set(lw.prefix + t.name, {});
    for (const auto& im : prog.impls) {
        if (im.trait_name == "Hash" && !im.uses.empty()) {
            std::string base = generic_type_key(lw, im.target.name).value_or(
                lw.type_key(im.target.name).value_or(lw.prefix + im.target.name));
            std::vector<std::string> names;
            for (const auto& u : im.uses) names.push_back(u.name);
            lw.hashed_fields.set(base, names);
        }
        // `impl T for Box` names a generic type without its parameters, as
        // `impl T for Box[T]` does.
        auto generic = generic_type_key(lw, im.target.name);
        if ((im.target.params && !im.target.params->empty()) || generic) {
            // Every instance implements the trait; an instance joins the
            // list when a value of it first becomes `any`.
            std::string base = generic.value_or(lw.prefix + im.target.name);
            std::string tk = trait_key(lw, im.trait_name);
            auto list = lw.generic_impls.get_or(tk, {});
            list.push_back(base);
            lw.generic_impls.set(tk, list);
            lw.impl_at.set(tk + " " + base, {im.pos, lw.file});
            std::vector<std::vector<std::string>> bounds;
            if (im.target.params)
                for (const auto& gp : *im.target.params) {
                    bounds.emplace_back();
                    if (!gp.is_const)
                        for (const auto& b : gp.bounds) bounds.back().push_back(b.name);
                }
            lw.impl_bounds.set(tk + " " + base, {bounds, lw.file});
            continue;
        }
        std::string name;
        if (auto k = lw.type_key(im.target.name))
            name = *k;
        else if (auto e = enum_key(lw, im.target.name))
            name = *e;
        else if (base_with_methods(im.target.name))
            name = im.target.name;
        else
            continue;
        std::string tk = trait_key(lw, im.trait_name);
        auto list = lw.trait_impls.get_or(tk, {});
        list.push_back(name);
        lw.trait_impls.set(tk, list);
        lw.impl_at.set(tk + " " + name, {im.pos, lw.file});
    }
}

void declare_any_instances(Lower& lw) {
    // A value of any type may become `any` of these without an impl.
    for (const char* t : {"ToStr", "Eq", "Ord", "Hash"})
        if (!lw.trait_impls.has(t)) lw.trait_impls.set(t, {});
    // Code may read the implementers before the built-in one is boxed again.
    for (const auto& [n, t] : lw.flat.any_tys.entries()) lw.gen.builtin_tys.set(n, t);
    for (const auto& [tk, names] : lw.flat.any_instances.entries()) {
        auto list = lw.trait_impls.get_or(tk, {});
        for (const auto& n : names)
            if (std::find(list.begin(), list.end(), n) == list.end()) list.push_back(n);
        lw.trait_impls.set(tk, list);
    }
}

namespace {

// The tag of an instance of a generic type whose impl covers it, added to
// the trait's list; -1 when no impl does, or when code already read the
// list (then the next round starts with the instance known).
int64_t add_any_instance(Lower& lw, const std::string& t, const std::string& name) {
    static const std::string LIST = "List";
    const std::string* base = lw.gen.bases.find(name);
    // `impl Named for List[T Named]` covers the lists.
    if (const Ty* b = lw.gen.builtin_tys.find(name); !base && b && b->tag == TyTag::List) base = &LIST;
    // Every value has a text: any type implements `ToStr`, by its own
    // `to_str` or by the text `print` shows. The methods of `Eq`, `Ord`
    // and `Hash` take `Self`, so no call on the `any` value reaches the
    // implementer: only its text does.
    const Ty* shaped = lw.gen.builtin_tys.find(name);
    bool every = every_type_may_have(t) || (shaped && json_by_shape(t, *shaped));
    if (!base && !every) return -1;
    const auto bases = lw.generic_impls.get_or(t, {});
    if (!every && std::find(bases.begin(), bases.end(), *base) == bases.end()) return -1;
    auto found = lw.flat.any_instances.get_or(t, {});
    if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
    lw.flat.any_instances.set(t, found);
    if (lw.enums.has(name)) lw.flat.any_enums.add(name);
    if (const auto* targs = lw.gen.targs.find(name); targs && base) lw.flat.any_args.set(name, {*base, *targs});
    if (const Ty* b = lw.gen.builtin_tys.find(name)) lw.flat.any_tys.set(name, *b);
    if (lw.any_read.has(t)) {
        if (!lw.flat.last) lw.flat.any_retry = true;
        return -1;
    }
    auto list = lw.trait_impls.get_or(t, {});
    list.push_back(name);
    lw.trait_impls.set(t, list);
    lw.impl_at.set(t + " " + name, lw.impl_at.get_or(t + " " + (base ? *base : name), {ast::Pos{1, 1}, 0}));
    return (int64_t)list.size() - 1;
}

// The implementers of a trait, for code that branches on an `any` value's tag.
std::vector<std::string> read_impls(Lower& lw, const std::string& t) {
    lw.any_read.add(t);
    return lw.trait_impls.get_or(t, {});
}

}  // namespace

std::optional<Ty> any_type_of(Lower& lw, const std::string& name) {
    std::string t = trait_key(lw, name);
    if (!lw.trait_impls.has(t)) return std::nullopt;
    return Ty::Any(t);
}

Ty impl_ty(Lower& lw, const std::string& name) {
    if (const Ty* b = lw.gen.builtin_tys.find(name)) return *b;
    if (name == "int") return Ty::Int();
    if (name == "float") return Ty::Float();
    if (name == "bool") return Ty::Bool();
    if (name == "str") return Ty::Str();
    if (name == "char") return Ty::Char();
    if (lw.enums.has(name) || lw.flat.any_enums.has(name)) return Ty::Enum(name);
    return Ty::Struct(name);
}

int64_t box_any(Lower& lw, const Val& v, const std::string& t, const ast::Pos& pos, bool owned) {
    std::string name;
    if (tag_in(v.ty, {TyTag::Struct, TyTag::Enum}))
        name = v.ty.n;
    else if (tag_in(v.ty, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Char}))
        name = v.ty.name();
    else if (v.ty.tag == TyTag::List && !v.ty.e().is_unknown()) {
        name = v.ty.name();
        lw.gen.builtin_tys.set(name, v.ty);
    } else if (json_by_shape(t, v.ty)) {
        name = v.ty.name();
        lw.gen.builtin_tys.set(name, v.ty);
    } else if (every_type_may_have(t) && tag_in(v.ty, {TyTag::Sized, TyTag::F32, TyTag::Bytes, TyTag::Opt, TyTag::Map,
                                                       TyTag::Set, TyTag::Tuple, TyTag::Ref, TyTag::Atomic,
                                                       TyTag::Tensor})) {
        // Any value has a text; the ones below are implementers by name.
        name = v.ty.name();
        lw.gen.builtin_tys.set(name, v.ty);
    }
    if (name.empty()) {
        lw.unsupported(pos, "converting a `" + v.ty.name() + "` to `any " + t + "`");
        return v.id;
    }
    const auto impls = lw.trait_impls.get_or(t, {});
    int64_t tag = -1;
    for (size_t k = 0; k < impls.size(); k++)
        if (impls[k] == name) tag = (int64_t)k;
    if (tag < 0) tag = add_any_instance(lw, t, name);
    if (tag < 0 && lw.flat.any_retry) return v.id;
    if (tag < 0) {
        lw.unsupported(pos, "converting a `" + name + "` to `any " + t + "`");
        return v.id;
    }
    int64_t inner = owned ? v.id
                    : tag_in(v.ty, {TyTag::Struct, TyTag::List, TyTag::Map, TyTag::Set, TyTag::Tuple}) ? copy_value(lw, v)
                    : v.ty.tag == TyTag::Opt && tag_in(v.ty.t(), {TyTag::Struct, TyTag::List, TyTag::Map, TyTag::Set,
                                                                  TyTag::Tuple})
                        ? copy_present(lw, v)
                        : v.id;
    int64_t obj = lw.call("rt.obj_new", {lw.konst(ANY_BYTES, Ty::Int()), lw.konst(RECORD_KIND, Ty::Int())}, Ty::Any(t));
    store(lw, obj, 0, lw.konst(tag, Ty::Int()));
    store(lw, obj, 1, inner);
    return obj;
}

namespace {

// The method an implementer's impl of trait tk gives it: a list's from
// `impl T for List[...]`.
std::optional<std::string> impl_method(Lower& lw, const Ty& t, const std::string& tk, const std::string& name_) {
    std::string name = trait_method_name(lw, t, tk, name_);
    if (t.tag == TyTag::List) return builtin_method(lw, t, name);
    if (json_by_shape(tk, t)) return json_method(lw, t, name);
    // An instance a past round held in `any` is made here when nothing has
    // named its type yet.
    if (const auto* a = lw.flat.any_args.find(t.n); a && !lw.gen.bases.has(t.n)) {
        auto args = *a;
        instance_type(lw, args.first, args.second);
    }
    return own_method(lw, t, name);
}

}  // namespace

std::optional<std::string> any_method_key(Lower& lw, const std::string& t, const std::string& name) {
    const auto impls = lw.trait_impls.get_or(t, {});
    if (impls.empty()) return std::nullopt;
    std::string key = "any." + t + "." + name;
    if (lw.sigs.has(key)) return key;
    Ty first_ty = impl_ty(lw, impls[0]);
    auto first_key = impl_method(lw, first_ty, t, name).value_or(impls[0] + "." + trait_method_name(lw, first_ty, t, name));
    if (text_to_str(lw, t, name, first_key)) {
        lw.sigs.set(key, Sig{{Ty::Any(t)}, Ty::Str(), false});
        lw.dispatch_fns.set(key, {t, name});
        return key;
    }
    const Sig* first = lw.sigs.find(first_key);
    if (!first || first->params.empty()) return std::nullopt;
    Sig d = *first;
    d.params[0] = Ty::Any(t);
    lw.sigs.set(key, d);
    lw.dispatch_fns.set(key, {t, name});
    // A failable method fails with the first implementer's error type.
    if (const Ty* e = lw.call_errs.find(first_key)) lw.call_errs.set(key, *e);
    return key;
}

OptVal any_call(Lower& lw, const std::string& t, const Val& r, const std::string& name, const std::vector<ast::Arg>& args,
                       const ast::Pos& pos, const ast::Expr* recv_place) {
    if (lw.trait_impls.get_or(t, {}).empty()) {
        // Instances of a generic implementer join the list as they become
        // `any`, maybe later in the round: one that does asks for a round
        // that knows it from the start.
        if (lw.generic_impls.has(t)) lw.any_read.add(t);
        return lw.unsupported(pos, "`." + name + "()` on `any " + t + "`, which nothing implements");
    }
    auto key = any_method_key(lw, t, name);
    if (!key) return lw.unsupported(pos, "`." + name + "()` on `any " + t + "`");
    return lw.call_fn(*key, name, r, args, pos, pos, recv_place);
}

// Loads the wrapped value as the implementer's type and calls its method.
// A `mut self` of an enum travels in a cell: the wrapped value goes in one
// and the changed value back into the `any` box.
void any_tail(Lower& lw, const std::string& tk, const Sig& target, const Ids& ps) {
    auto ct = cell_ty(target.params[0]);
    int64_t cell = ct ? new_cell(lw, load(lw, ps[0], 1, *ct)) : -1;
    Ids args{ct ? cell : load(lw, ps[0], 1, target.params[0])};
    for (size_t k = 1; k < ps.size(); k++)
        args.push_back(ps[k]);
    int64_t r = lw.call(tk, args, target.ret);
    if (ct) store(lw, ps[0], 1, lw.emit(packed(-1, Opcode::Load, {cell}, 0, 0.0, "", -1), *ct));
    lw.finish(return_of(target.ret.is_unit() ? -1 : r));
}

void gen_dispatch(Lower& lw) {
    for (; lw.dispatch_next < lw.dispatch_fns.size(); lw.dispatch_next++) {
        std::string key = lw.dispatch_fns.keys()[lw.dispatch_next];
        auto [t, name] = *lw.dispatch_fns.find(key);
        Sig sig = *lw.sigs.find(key);
        Ids ps = lw.begin_fn(key, sig.ret, sig.params);
        int64_t tag = load(lw, ps[0], 0, Ty::Int());
        const auto impls = read_impls(lw, t);
        for (size_t k = 0; k < impls.size(); k++) {
            Ty it = impl_ty(lw, impls[k]);
            std::string tk = impl_method(lw, it, t, name).value_or(impls[k] + "." + trait_method_name(lw, it, t, name));
            if (text_to_str(lw, t, name, tk)) {
                int64_t here = -1, no = -1;
                if (k + 1 < impls.size()) {
                    here = lw.new_block(), no = lw.new_block();
                    lw.branch(lw.op(Opcode::Eq, {tag, lw.konst((int64_t)k, Ty::Int())}, Ty::Bool()), here, {}, no, {});
                    lw.sealed[here] = lw.sealed[no] = true;
                    lw.cur = here;
                }
                Ty st = impl_ty(lw, impls[k]);
                Val inner{load(lw, ps[0], 1, st), st};
                lw.finish(return_of(is_compound_text(st) ? compound_text(lw, inner) : plain_text(lw, inner)));
                if (no >= 0) lw.cur = no;
                continue;
            }
            const Sig* target = lw.sigs.find(tk);
            // An impl method that doesn't take the trait's parameters (no
            // `self`, say) is refused by check; unchecked lowering says so too.
            bool unfit = target && target->params.size() != sig.params.size();
            if (!target || lw.refused.has(tk) || unfit) {
                // A trait default the implementer relies on, or a method that
                // failed to declare: the dispatch can't be made, so say so.
                auto at = lw.impl_at.get_or(t + " " + impls[k], {ast::Pos{1, 1}, 0});
                int64_t saved = lw.file;
                lw.note_problem_files();
                lw.file = at.second;
                if (unfit)
                    lw.unsupported(at.first, "`" + impls[k] + "." + name + "`, which doesn't take the parameters of `" +
                                                 t + "." + name + "`");
                else if (!lw.refused.has(tk))
                    lw.unsupported(at.first, "the trait default `" + name + "` of `" + t + "`, used by `" + impls[k] + "`");
                else
                    lw.broken = true;
                lw.note_problem_files();
                lw.file = saved;
                continue;
            }
            Sig ts = *target;
            if (k + 1 < impls.size()) {
                int64_t yes = lw.new_block(), no = lw.new_block();
                lw.branch(lw.op(Opcode::Eq, {tag, lw.konst((int64_t)k, Ty::Int())}, Ty::Bool()), yes, {}, no, {});
                lw.sealed[yes] = lw.sealed[no] = true;
                lw.cur = yes;
                any_tail(lw, tk, ts, ps);
                lw.cur = no;
            } else {
                any_tail(lw, tk, ts, ps);
            }
        }
        for (size_t b = 0; b < lw.sealed.size(); b++)
            lw.sealed[b] = true;
        lw.end_fn(key, {1, 1});
    }
    gen_texts(lw);
}

void gen_any_copy(Lower& lw, int64_t x, const std::string& t) {
    int64_t tag = load(lw, x, 0, Ty::Int());
    auto new_box = [&] {
        int64_t b = lw.call("rt.obj_new", {lw.konst(ANY_BYTES, Ty::Int()), lw.konst(RECORD_KIND, Ty::Int())}, Ty::Any(t));
        store(lw, b, 0, tag);
        return b;
    };
    // Each implementer's box is made after its record's copy, so that the
    // record can be made inside it.
    bool late = lw.opts.on("anybox");
    int64_t out = late ? -1 : new_box();
    const auto impls = read_impls(lw, t);
    for (size_t k = 0; k < impls.size(); k++) {
        Ty st = impl_ty(lw, impls[k]);
        int64_t no = -1;
        if (k + 1 < impls.size()) {
            int64_t yes = lw.new_block();
            no = lw.new_block();
            lw.branch(lw.op(Opcode::Eq, {tag, lw.konst((int64_t)k, Ty::Int())}, Ty::Bool()), yes, {}, no, {});
            lw.sealed[yes] = lw.sealed[no] = true;
            lw.cur = yes;
        }
        int64_t inner = load(lw, x, 1, st);
        if (tag_in(st, {TyTag::Struct, TyTag::List})) inner = copy_value(lw, Val{inner, st});
        int64_t box = late ? new_box() : out;
        store(lw, box, 1, inner);
        lw.finish(return_of(box));
        if (no >= 0) lw.cur = no;
    }
    if (impls.empty()) lw.finish(return_of(late ? new_box() : out));
    else if (!late) lw.finish(return_of(out));
    for (size_t b = 0; b < lw.sealed.size(); b++)
        lw.sealed[b] = true;
}

int64_t any_text(Lower& lw, const std::string& t, const Val& v) {
    int64_t b = new_builder(lw);
    put_any_text(lw, b, t, v);
    return built_text(lw, b);
}

// The text of the implementer the tag names.
void put_any_text(Lower& lw, int64_t b, const std::string& t, const Val& v) {
    const auto impls = read_impls(lw, t);
    int64_t join = lw.new_block();
    tag_chain(lw, load(lw, v.id, 0, Ty::Int()), impls.size(), [&](size_t k) {
        Ty st = impl_ty(lw, impls[k]);
        // Text inside an `any` is nested text: a string is quoted, as in a list.
        put_value_text(lw, b, Val{load(lw, v.id, 1, st), st});
        lw.jump(join, {});
        return true;
    });
    if (!lw.done()) lw.jump(join, {});
    lw.seal(join);
    lw.cur = join;
}

// Why a value of this type has no text yet, or "" when it has one. Each
// named type is looked into once, so types that hold themselves end, and a
// type already answered for answers at once.
std::string text_gap(Lower& lw, const Ty& t, OrderedSet& seen) {
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Sized:
        case TyTag::Float:
        case TyTag::Bool:
        case TyTag::Str:
        case TyTag::Char:
        case TyTag::Bytes:
        case TyTag::F32:
        case TyTag::Tensor:
        case TyTag::Atomic: return "";
        case TyTag::Ref: return text_gap(lw, t.t(), seen);
        case TyTag::Any:
        case TyTag::Struct:
        case TyTag::Enum: {
            std::string key = t.name();
            if (const std::string* g = lw.text_gaps.find(key)) return *g;
            if (seen.has(key)) return "";
            seen.add(key);
            if (t.tag == TyTag::Any) {
                for (const auto& n : read_impls(lw, t.n))
                    if (auto g = text_gap(lw, impl_ty(lw, n), seen); !g.empty()) return g;
                return "";
            }
            if (own_to_str(lw, t)) return "";
            if (t.tag == TyTag::Struct) {
                for (const auto& [n, ft] : lw.structs.get_or(t.n, {}))
                    if (auto g = text_gap(lw, ft, seen); !g.empty()) return g;
                return "";
            }
            for (const auto& c : lw.enums.get_or(t.n, {}))
                for (const auto& f : c.fields)
                    if (auto g = text_gap(lw, f.ty, seen); !g.empty()) return g;
            return "";
        }
        case TyTag::Opt: return text_gap(lw, t.t(), seen);
        case TyTag::List:
        case TyTag::Set: return t.e().is_unknown() ? "" : text_gap(lw, t.e(), seen);
        case TyTag::Map: {
            if (auto g = text_gap(lw, t.k(), seen); !g.empty()) return g;
            return text_gap(lw, t.v(), seen);
        }
        case TyTag::Tuple:
            for (const Ty& x : t.ts)
                if (auto g = text_gap(lw, x, seen); !g.empty()) return g;
            return "";
        default: return t.name();
    }
}

std::string text_gap(Lower& lw, const Ty& t) {
    std::string key = t.name();
    if (const std::string* g = lw.text_gaps.find(key)) return *g;
    OrderedSet seen;
    std::string g = text_gap(lw, t, seen);
    std::vector<std::string> met = seen.keys();
    if (std::any_of(met.begin(), met.end(), [](const std::string& k) { return text::starts_with(k, "any "); }))
        return g;
    lw.text_gaps.set(key, g);
    // With no gap found, every type the walk looked into was looked into
    // whole, and has none either.
    if (g.empty())
        for (const auto& k : met) lw.text_gaps.set(k, "");
    return g;
}

int64_t value_text(Lower& lw, const Val& v) {
    switch (v.ty.tag) {
        case TyTag::Str: return lw.call("rt.str_quoted", {v.id}, Ty::Str());
        case TyTag::Char: return lw.call("rt.char_quoted", {v.id}, Ty::Str());
        default: return is_compound_text(v.ty) ? compound_text(lw, v) : plain_text(lw, v);
    }
}

std::optional<std::string> own_to_str(Lower& lw, const Ty& t) { return own_method(lw, t, "to_str"); }

void put_value_text(Lower& lw, int64_t b, const Val& v) {
    switch (v.ty.tag) {
        case TyTag::Str:
        case TyTag::Char: return put_str(lw, b, value_text(lw, v));
        default:
            if (is_compound_text(v.ty)) return put_compound_text(lw, b, v);
            return put_plain_text(lw, b, v);
    }
}

// plain_text's text, appended: a struct, enum, `any` or `ref` value without
// its own `to_str` writes into the builder through its text function.
void put_plain_text(Lower& lw, int64_t b, const Val& v) {
    switch (v.ty.tag) {
        case TyTag::Struct:
        case TyTag::Enum:
            if (own_to_str(lw, v.ty) || fixed_error_text(v.ty) || (is_error_ty(lw, v.ty) && !text_gap(lw, v.ty).empty()))
                break;
            return text_into(lw, b, v.ty.n, v);
        case TyTag::Any: return put_any_text(lw, b, v.ty.n, v);
        case TyTag::Ref: return ref_text_into(lw, b, v.ty, v.id);
        default: break;
    }
    int64_t s = plain_text(lw, v);
    if (s >= 0) put_str(lw, b, s);
}

// The text `print` shows for the value; -1 for a type without one.
int64_t plain_text(Lower& lw, const Val& v) {
    switch (v.ty.tag) {
        case TyTag::Int: return lw.call("rt.fmt_int", {v.id}, Ty::Str());
        case TyTag::Sized: return lw.call(v.ty.is_sized(IntKind::U64) ? "rt.fmt_u64" : "rt.fmt_int", {v.id}, Ty::Str());
        case TyTag::Float: return lw.call("rt.fmt_float", {v.id}, Ty::Str());
        case TyTag::Bool: return lw.call("rt.fmt_bool", {v.id}, Ty::Str());
        case TyTag::Str: return v.id;
        case TyTag::Char: return lw.call("rt.str_char", {v.id}, Ty::Str());
        case TyTag::Bytes: return lw.call("rt.bytes_show", {v.id}, Ty::Str());
        case TyTag::F32: return lw.call("rt.fmt_f32", {v.id}, Ty::Str());
        case TyTag::Tensor: return lw.call("rt.tensor_text", {v.id}, Ty::Str());
        case TyTag::Struct:
        case TyTag::Enum: {
            if (auto own = own_to_str(lw, v.ty)) return lw.call(*own, {v.id}, Ty::Str());
            // An error value shows the text it is raised with.
            if (is_error_ty(lw, v.ty))
                if (auto d = display_call(lw, v, {0, 0})) return *d;
            return text_fn_for(lw, v.ty.n, v);
        }
        case TyTag::Any: return any_text(lw, v.ty.n, v);
        case TyTag::Ref: return ref_text_call(lw, v.ty, v.id);
        case TyTag::Atomic: {
            // Its current value: one atomic read of the cell.
            bool flag = v.ty.e().tag == TyTag::Bool;
            int64_t w = rawop(lw, Prim::AtomicLoad, {v.id}, flag ? Ty::Bool() : Ty::Int());
            return lw.call(flag ? "rt.fmt_bool" : "rt.fmt_int", {w}, Ty::Str());
        }
        default: return -1;
    }
}

// The text functions of a key: "text." gives the text, "textb." appends
// it to the builder it is given; both are generated together.
void queue_text_fns(Lower& lw, const std::string& key, const Ty& t) {
    if (lw.sigs.has("text." + key)) return;
    lw.sigs.set("text." + key, Sig{{t}, Ty::Str(), false});
    lw.sigs.set("textb." + key, Sig{{builder_ty(), t}, Ty::Unit(), false});
    lw.text_queue.push_back(key);
}

int64_t text_fn_for(Lower& lw, const std::string& key, const Val& v) {
    queue_text_fns(lw, key, v.ty);
    return lw.call("text." + key, {v.id}, Ty::Str());
}

void text_into(Lower& lw, int64_t b, const std::string& key, const Val& v) {
    queue_text_fns(lw, key, v.ty);
    call_guarded(lw, "textb." + key, {b, v.id}, Ty::Unit());
}

void gen_texts(Lower& lw) {
    for (; lw.text_next < lw.text_queue.size(); lw.text_next++) {
        std::string key = lw.text_queue[lw.text_next];
        if (const Ty* rt = lw.ref_texts.find("text." + key)) {
            // A copy: the text it builds may queue more.
            Ty inner = *rt;
            gen_ref_text(lw, key, inner);
            continue;
        }
        bool is_enum = lw.enums.has(key);
        Ty t = is_enum ? Ty::Enum(key) : Ty::Struct(key);
        std::string name = "text." + key;
        Ids ps = lw.begin_fn(name, Ty::Str(), {t});
        if (std::string gap = text_gap(lw, t); !gap.empty()) {
            // Never a call of a function that isn't there: say what is missing.
            lw.problem({1, 1}, "not in the native subset yet: the text of a `" + gap + "` inside a `" + key + "`");
            lw.end_fn(name, {1, 1});
            continue;
        }
        gen_text_pair(lw, key, t, ps[0], [&](int64_t b, int64_t v) {
            // The shown type name and the fields, as an error value shows.
            put_default_text(lw, b, key, Val{v, t}, {1, 1});
        });
    }
}

// Ends the begun "text." function of key as a builder filled by its
// "textb." twin, and generates the twin with fill as its body.
void gen_text_pair(Lower& lw, const std::string& key, const Ty& t, int64_t param,
                   const std::function<void(int64_t, int64_t)>& fill) {
    int64_t b = new_builder(lw);
    call_guarded(lw, "textb." + key, {b, param}, Ty::Unit());
    lw.finish(return_of(built_text(lw, b)));
    lw.end_fn("text." + key, {1, 1});
    Ids ps = lw.begin_fn("textb." + key, Ty::Unit(), {builder_ty(), t});
    fill(ps[0], ps[1]);
    if (!lw.done()) lw.finish(return_of(-1));
    lw.end_fn("textb." + key, {1, 1});
}

}  // namespace zyl::mir

// Generic code, lowered by instantiation: generic functions and the
// methods of generic types are set aside when declared; a use with concrete
// type arguments makes one instance per distinct list of them, named by the
// generic's key and the type names in brackets ("Pair[int, str]"), whose
// body is lowered later in the same round. The calls of generic functions
// are in generic_calls.cpp, the generic types in generic_types.cpp.
#include <algorithm>

#include "ast/limits.hpp"
#include "ast/lines.hpp"
#include "host/text.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/core/declare.hpp"
#include "mir/lower/core/distinct.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

std::vector<std::string> generic_names(const std::vector<ast::GenericParam>& ps) {
    std::vector<std::string> out;
    for (const auto& p : ps)
        out.push_back(p.name);
    return out;
}

std::string instance_key(const std::string& g, const std::vector<Ty>& tys) {
    std::vector<std::string> names;
    for (const auto& t : tys)
        names.push_back(t.name());
    return g + "[" + text::join(names, ", ") + "]";
}

// A generic that uses itself with ever larger type arguments would make
// instances without end; past this nesting of brackets it is refused. A
// type as deep as a written one may nest still builds.
constexpr int64_t MAX_TYPE_NESTING = ast::TYPE_DEPTH_LIMIT;

bool too_nested(const std::string& key) {
    int64_t depth = 0;
    int64_t most = 0;
    for (char c : key) {
        if (c == '[') most = std::max(most, ++depth);
        if (c == ']') depth--;
    }
    return most > MAX_TYPE_NESTING;
}

namespace {

bool builtin_owner(const std::string& n) {
    return n == "int" || n == "float" || n == "bool" || n == "str" || n == "char" || n == "List";
}

}  // namespace

// ---- Tables ----

// The functions a program declares: top-level ones, then per impl its own
// methods and the trait defaults it doesn't override, owned by the impl's type.
FnList program_fns(const ast::Program& prog) {
    FnList out;
    auto owned_by = [&](const ast::FnDecl& f, const ast::Owner& owner) {
        if (f.owner && *f.owner == owner) return &f;
        ast::FnDecl& copy = out.copies.emplace_back(f);
        copy.owner = owner;
        return static_cast<const ast::FnDecl*>(&copy);
    };
    for (const auto& f : prog.fns)
        if (f.within.kind() == ast::Within::Kind::TopLevel) out.items.push_back(&f);
    for (const auto& im : prog.impls) {
        OrderedSet defined;
        for (int64_t m : im.methods) {
            defined.add(plain_method(prog.fns[m].name));
            out.items.push_back(owned_by(prog.fns[m], im.target));
        }
        for (const auto& t : prog.traits) {
            if (t.name != im.trait_name) continue;
            for (int64_t m : t.methods) {
                const ast::FnDecl& f = prog.fns[m];
                if (!f.body || defined.has(f.name)) continue;
                out.items.push_back(owned_by(f, im.target));
            }
        }
    }
    return out;
}

void declare_generic_types(Lower& lw, const ast::Program& prog) {
    for (const auto& t : prog.traits) {
        lw.trait_keys.add(lw.prefix + t.name);
        if (!ast::in_prelude(t.pos) && lw.file < lw.lazy_from) lw.own_traits.add(lw.prefix + t.name);
    }
    for (const auto& s : prog.structs)
        if (!s.generics.empty()) lw.gen.types.set(lw.prefix + s.name, GenType{generic_names(s.generics), lw.file, s, {}});
    for (const auto& e : prog.enums)
        if (!e.generics.empty()) lw.gen.types.set(lw.prefix + e.name, GenType{generic_names(e.generics), lw.file, {}, e});
}

bool declare_generic_fn(Lower& lw, const ast::FnDecl& f) { return declare_generic(lw, f, lw.prefix); }

bool declare_generic(Lower& lw, const ast::FnDecl& f, const std::string& pfx) {
    if (pfx == "rt.") return false;
    if (f.owner) {
        if (lw.gen.types.has(pfx + f.owner->name)) {
            lw.gen.fns.set(decl_key(f, pfx), GenFn{f, lw.file});
            return true;
        }
        if (f.owner->name == "List" && f.owner->params && f.owner->params->size() == 1 && f.generics.empty()) {
            // A method of every list, `fn List[T].sum(self) T`.
            lw.gen.fns.set("List." + f.name, GenFn{f, lw.file});
            return true;
        }
        if (f.generics.empty()) return false;
        if (builtin_owner(f.owner->name)) {
            lw.problem(f.pos, "`" + f.owner->name + "." + f.name + "`: generic methods aren't in the native subset yet");
            return true;
        }
        lw.gen.fns.set(decl_key(f, pfx), GenFn{f, lw.file});
        return true;
    }
    if (f.generics.empty()) return false;
    lw.gen.fns.set(decl_key(f, pfx), GenFn{f, lw.file});
    note_generic_errs(lw, f, decl_key(f, pfx));
    return true;
}

namespace {

// A type written in another module, named by its full key: the importing
// program's own names can't capture it.
ast::TypeRef qualify_ty(const ast::TypeRef& t, const OrderedSet& tys, const std::string& alias) {
    ast::TypeRef q = t;
    if (t.shape.kind() == ast::TypeShape::Kind::Named) {
        auto n = std::get<ast::TypeShape::Named>(t.shape.v);
        if (tys.has(n.name)) n.name = alias + "." + n.name;
        for (auto& a : n.args)
            a = qualify_ty(a, tys, alias);
        q.shape.v = n;
    } else if (t.shape.kind() == ast::TypeShape::Kind::Optional) {
        auto o = std::get<ast::TypeShape::Optional>(t.shape.v);
        o.inner = Box<ast::TypeRef>(qualify_ty(*o.inner, tys, alias));
        q.shape.v = o;
    }
    return q;
}

}  // namespace

// An impl of a trait declared in another module gets that trait's default
// methods, with the types they name qualified by the module's alias.
// Only the impls of source k grow, and the methods read from another
// source are its trait declarations, which never change: one pass in place.
void share_trait_defaults(std::vector<Source>& srcs) {
    for (size_t k = 0; k < srcs.size(); k++) {
        ast::Program& prog = srcs[k].prog;
        for (auto& im : prog.impls) {
            auto parts = text::split(im.trait_name, ".");
            const std::string& tname = parts.back();
            // A trait named through a module (`z.Named`) is that module's,
            // though this file may declare a trait of the same name.
            std::string from;
            if (parts.size() >= 2) {
                auto uses = distinct_imports(prog);
                const std::string* used = uses.find(parts[0]);
                from = used ? *used : parts[0];
                for (size_t i = 1; i + 1 < parts.size(); i++) from += "." + parts[i];
                // A module no source is (a name the loader resolves its own
                // way) leaves the trait found by its name alone, as before.
                if (std::none_of(srcs.begin(), srcs.end(), [&](const Source& s) { return s.module == from; })) from.clear();
            }
            if (from.empty()) {
                bool own = false;
                for (const auto& t : prog.traits)
                    own = own || t.name == tname;
                if (own) continue;
            }
            OrderedSet defined;
            for (int64_t m : im.methods)
                defined.add(prog.fns[m].name);
            for (size_t j = 0; j < srcs.size(); j++) {
                if (j == k || (!from.empty() && srcs[j].module != from)) continue;
                const ast::Program& other = srcs[j].prog;
                std::string alias = srcs[j].module;
                OrderedSet tys;
                for (const auto& s : other.structs)
                    tys.add(s.name);
                for (const auto& e : other.enums)
                    tys.add(e.name);
                for (const auto& t : other.traits) {
                    if (t.name != tname) continue;
                    for (int64_t m : t.methods) {
                        if (!other.fns[m].body || defined.has(other.fns[m].name)) continue;
                        ast::FnDecl f = other.fns[m];
                        defined.add(f.name);
                        for (auto& p : f.params)
                            p.ty = qualify_ty(p.ty, tys, alias);
                        if (f.ret) f.ret = qualify_ty(*f.ret, tys, alias);
                        prog.fns.push_back(f);
                        im.methods.push_back((int64_t)prog.fns.size() - 1);
                    }
                }
            }
        }
    }
}

std::optional<std::string> generic_type_key(Lower& lw, const std::string& name) {
    std::string cand = lw.prefix + name;
    auto parts = text::split(name, ".");
    if (parts.size() >= 2) {
        const std::string* m = lw.aliases.find(parts[0]);
        if (!m) return std::nullopt;
        cand = *m + "." + name.substr(parts[0].size() + 1);
    }
    if (lw.gen.types.has(cand)) return cand;
    // The prelude's generic types (`Seq`, `Deque`, ...) have no module
    // prefix: every module names them as the root does.
    if (parts.size() < 2 && lw.gen.types.has(name)) return name;
    return std::nullopt;
}

std::optional<std::string> generic_fn_key(Lower& lw, const std::string& name) {
    if (lw.lookup(name)) return std::nullopt;
    auto parts = text::split(name, ".");
    if (parts.size() >= 2) {
        const std::string* m = lw.aliases.find(parts[0]);
        if (!m) return std::nullopt;
        std::string cand = *m + "." + name.substr(parts[0].size() + 1);
        if (lw.gen.fns.has(cand)) return cand;
        return std::nullopt;
    }
    if (!lw.self_ty.empty() && lw.sigs.has(lw.self_ty + "." + name)) return std::nullopt;
    if (lw.gen.fns.has(lw.prefix + name) && !lw.gen.fns.find(lw.prefix + name)->decl.owner) return lw.prefix + name;
    return std::nullopt;
}

std::optional<Ty> generic_type(Lower& lw, const std::string& name, const std::vector<ast::TypeRef>& args) {
    if (args.empty()) {
        if (const Ty* t = lw.gen.tsubst.find(name)) return *t;
        return std::nullopt;
    }
    auto g = generic_type_key(lw, name);
    if (!g) return std::nullopt;
    std::vector<Ty> tys;
    for (const auto& a : args) {
        auto t = lw.type_of(a);
        if (!t) return std::nullopt;
        tys.push_back(*t);
    }
    return instance_type(lw, *g, tys);
}

std::optional<std::string> generic_base(Lower& lw, const std::string& key) {
    const std::string* g = lw.gen.bases.find(key);
    if (!g) return std::nullopt;
    return *g;
}

std::optional<Ty> instance_type(Lower& lw, const std::string& g, const std::vector<Ty>& tys) {
    const GenType* found = lw.gen.types.find(g);
    if (!found || found->params.size() != tys.size()) return std::nullopt;
    GenType gt = *found;
    std::string key = instance_key(g, tys);
    if (lw.structs.has(key)) return Ty::Struct(key);
    if (lw.enums.has(key)) return Ty::Enum(key);
    if (too_nested(key)) {
        if (!lw.failed.has(g)) lw.problem(gt.sdecl ? gt.sdecl->pos : gt.edecl->pos,
                                    "`" + g + "` needs ever deeper type arguments of itself");
        lw.failed.add(g);
        return std::nullopt;
    }
    lw.gen.bases.set(key, g);
    lw.gen.targs.set(key, tys);
    Binds binds;
    for (size_t k = 0; k < tys.size(); k++)
        binds.set(gt.params[k], tys[k]);
    DeclCtx ctx = enter_decl(lw, gt.file, binds);
    auto field_ty = [&](const ast::Field& f) {
        auto t = lw.type_of(f.ty);
        if (t) return *t;
        lw.problem(f.pos, "field `" + f.name + "`: its type isn't in the native subset yet");
        return Ty::Unknown();
    };
    if (gt.sdecl) {
        // Entered first, so that a field naming the instance itself finds it.
        lw.structs.set(key, {});
        std::vector<std::pair<std::string, Ty>> slots;
        std::vector<std::optional<ast::Expr>> defaults;
        bool any_default = false;
        for (const auto& f : gt.sdecl->fields) {
            slots.push_back({f.name, field_ty(f)});
            defaults.push_back(std::optional<ast::Expr>(f.default_));
            any_default = any_default || f.default_.has_value();
        }
        lw.structs.set(key, slots);
        if (any_default) lw.field_defaults.set(key, defaults);
        if (gt.sdecl->is_unique) lw.uniq_types.add(key);
        if (!gt.sdecl->invariants.empty()) {
            lw.invariants.set(key, gt.sdecl->invariants);
            lw.inv_file.set(key, gt.file);
        }
    } else {
        lw.enums.set(key, {});
        std::vector<Case> cases;
        for (const auto& v : gt.edecl->variants) {
            Case c{v.name, {}};
            for (const auto& f : v.fields)
                c.fields.push_back(Slot{f.name, field_ty(f)});
            cases.push_back(c);
        }
        lw.enums.set(key, cases);
        if (gt.edecl->is_unique) lw.uniq_types.add(key);
    }
    leave_decl(lw, ctx);
    if (lw.structs.has(key)) return Ty::Struct(key);
    return Ty::Enum(key);
}

}  // namespace zyl::mir

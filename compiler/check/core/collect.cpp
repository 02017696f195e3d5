// Declaration collection: traits and their supertraits, type parameters,
// structs and enums with their fields, functions and methods, constants.
#include "check/checker.hpp"
#include "check/core/collect.hpp"
#include "check/core/expr.hpp"
#include "check/core/privacy.hpp"
#include "check/types/types.hpp"

#include <algorithm>

#include "ast/lines.hpp"
#include "ast/walk.hpp"

namespace zyl::check {

static bool has(const std::vector<std::string>& xs, const std::string& x) {
    return std::find(xs.begin(), xs.end(), x) != xs.end();
}

void collect_traits(Checker& c) {
    for (size_t i = 0; i < c.prog.traits.size(); ++i) {
        const auto& t = c.prog.traits[i];
        if (const int64_t* j = c.trait_ids.find(t.name)) {
            bool builtin = ast::in_prelude(c.prog.traits[size_t(*j)].pos);
            c.err(Rule::mod_unit_1, t.pos,
                "`" + t.name + (builtin ? "` is already a built-in trait" : "` is declared more than once in this module"));
        } else {
            c.trait_ids.set(t.name, int64_t(i));
        }
        c.trait_self.push_back(c.add_tparam("Self", {int64_t(i)}));
        for (size_t k = 0; k < t.methods.size(); ++k) {
            const auto& f = c.prog.fns[size_t(t.methods[k])];
            for (size_t e = 0; e < k; ++e)
                if (c.prog.fns[size_t(t.methods[e])].name == f.name) {
                    c.err(Rule::mod_unit_1, f.pos, "`" + t.name + "." + f.name + "` is declared more than once");
                    break;
                }
        }
    }
    collect_supers(c);
}

std::optional<int64_t> trait_named(Checker& c, const std::string& name, ast::Pos at, Rule rule) {
    if (const int64_t* k = c.trait_ids.find(name)) return *k;
    if (c.type_defs.has(name) || is_builtin_type_name(name)) {
        c.err_help(rule, at, "`" + name + "` is a type, not a trait", "a constraint or `impl` names a trait, e.g. `Ord`");
        return std::nullopt;
    }
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "unknown trait `" + name + "`");
    std::vector<std::string> names;
    for (const auto& [k, v] : c.trait_ids) names.push_back(k);
    if (auto s = suggest(name, names)) d = d.replace_fix(name, *s);
    c.push(std::move(d));
    return std::nullopt;
}

void collect_supers(Checker& c) {
    std::vector<std::vector<int64_t>> direct;
    for (const auto& t : c.prog.traits) {
        std::vector<int64_t> ds;
        for (const auto& s : t.supers)
            if (auto k = trait_named(c, s.name, s.pos, Rule::trait_super_1)) ds.push_back(*k);
        direct.push_back(std::move(ds));
    }
    for (size_t i = 0; i < c.prog.traits.size(); ++i) {
        std::vector<int64_t> all, work = direct[i];
        while (!work.empty()) {
            int64_t s = work.back();
            work.pop_back();
            if (std::count(all.begin(), all.end(), s)) continue;
            all.push_back(s);
            work.insert(work.end(), direct[size_t(s)].begin(), direct[size_t(s)].end());
        }
        if (auto it = std::find(all.begin(), all.end(), int64_t(i)); it != all.end()) {
            c.err_help(Rule::trait_super_1, c.prog.traits[i].pos,
                     "`" + c.prog.traits[i].name + "` requires itself through its supertraits",
                     "remove one of the supertraits so they don't form a cycle");
            all.erase(it);
        }
        c.supers.push_back(std::move(all));
    }
}

std::vector<int64_t> declare_generics(Checker& c, const std::vector<ast::GenericParam>& gs) {
    std::vector<int64_t> ids;
    for (size_t k = 0; k < gs.size(); ++k) {
        const auto& g = gs[k];
        bool outer = std::any_of(c.scope.begin(), c.scope.end(), [&](const Scoped& x) { return x.name == g.name; });
        bool repeated = outer || std::any_of(gs.begin(), gs.begin() + int64_t(k),
                                             [&](const ast::GenericParam& x) { return x.name == g.name; });
        if (outer) {
            // `fn Box.add[T]` on `Box[T]`: the method has the type's `T` already.
            Diag d = Diag::new_(rules::code(Rule::gen_decl_2), g.pos,
                                "the type parameter `" + g.name + "` is declared twice")
                         .with_help("a method of a generic type has the type's parameters in scope: use `" + g.name +
                                    "` without declaring it again, or give a parameter of the method's own another "
                                    "name");
            // Whether the method's own `T` was meant as a second type is not
            // known, so the removal is only offered.
            if (gs.size() == 1)
                d = d.with_fix("remove `[" + g.name + "]`",
                               {fix::replace(ast::Pos{g.pos.line, std::max<int64_t>(1, g.pos.col - 1)},
                                             "[" + g.name + "]", "")});
            c.push(std::move(d));
        } else if (repeated) {
            c.err_help(Rule::gen_decl_2, g.pos, "the type parameter `" + g.name + "` is declared twice",
                       "give each type parameter of the list its own name");
        } else if (ast::in_prelude(g.pos) && c.type_defs.has(g.name)) {
            prelude_param_clash(c, g.name);
        } else if (!ast::in_prelude(g.pos) && (c.type_defs.has(g.name) || is_builtin_type_name(g.name) || g.name == "Self")) {
            c.err_help(Rule::gen_decl_2, g.pos, "`" + g.name + "` is already a type",
                     "choose another name for the type parameter, e.g. `T`");
        } else if (c.trait_ids.has(g.name)) {
            c.err_help(Rule::gen_decl_2, g.pos, "`" + g.name + "` is a trait, so it can't name a type parameter",
                     "to require the trait, write `[T " + g.name + "]`");
        }
        if (g.is_const) {
            if (g.bounds.size() != 1 || g.bounds[0].name != "int")
                c.err_help(Rule::gen_const_1, g.pos, "the const parameter `" + g.name + "` must have type `int`",
                         "write `const " + g.name + " int`");
            ids.push_back(c.add_tparam(g.name, {}));
            c.tparams.back().is_const = true;
            continue;
        }
        std::vector<int64_t> bounds;
        for (const auto& b : g.bounds)
            if (auto t = trait_named(c, b.name, b.pos, Rule::gen_bound_1)) bounds.push_back(*t);
        ids.push_back(c.add_tparam(g.name, bounds));
    }
    return ids;
}

const std::vector<std::string>& PRELUDE_TYPE_NAMES() {
    static const std::vector<std::string> t{"i8", "i16", "i32", "u8", "u16", "u32", "u64", "f32", "Option"};
    return t;
}

// The associated functions that the prelude's impls give built-in types
// (`int.from_json(j)`, `str.default()`), as "type.name": a program holds only
// the prelude sections it names, so its impls may lack them.
const std::vector<std::string>& PRELUDE_ASSOC_FNS() {
    static const std::vector<std::string> t{"str.from_json", "int.from_json", "float.from_json", "bool.from_json",
                                            "List.from_json", "int.default",  "float.default",   "str.default",
                                            "bool.default",   "List.default"};
    return t;
}

// The name to offer for a program type that the prelude already uses.
std::string rename_suggestion(const std::string& name) {
    static const std::vector<std::pair<std::string, std::string>> t{
        {"Task", "Job"},       {"TaskGroup", "JobGroup"}, {"Channel", "Pipe"},  {"Mutex", "Lock"},
        {"Atomic", "Counter"}, {"Heap", "PriorityQueue"}, {"Deque", "DoubleQueue"}, {"Seq", "Sequence"},
        {"Grid", "Board"},     {"List", "Items"},         {"Map", "Table"},     {"Set", "Group"},
    };
    for (const auto& [n, s] : t)
        if (n == name) return s;
    return "My" + name;
}

// Registers one struct or enum unless its name is taken; a name of the
// prelude gets the rename fix, since the program can't use both.
static void register_type(Checker& c, const std::string& n, ast::Pos p, TypeDef def) {
    const TypeDef* prev = c.type_defs.find(n);
    auto pos_of = [&](const TypeDef& d) {
        return d.kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(d.index)].pos : c.prog.enums[size_t(d.index)].pos;
    };
    bool prelude_type = prev && ast::in_prelude(pos_of(*prev));
    const int64_t* trait = c.trait_ids.find(n);
    bool prelude_trait = trait && ast::in_prelude(c.prog.traits[size_t(*trait)].pos);
    if (!ast::in_prelude(p) &&
        (is_builtin_type_name(n) || has(PRELUDE_TYPE_NAMES(), n) || prelude_type || prelude_trait)) {
        std::string s = rename_suggestion(n);
        bool as_trait = prelude_trait && !is_builtin_type_name(n) && !has(PRELUDE_TYPE_NAMES(), n) && !prelude_type;
        std::string message = as_trait ? "`" + n + "` is a prelude trait; rename your type, e.g. `" + s + "`"
                                       : "`" + n + "` is a prelude type; rename yours, e.g. `" + s + "`";
        c.push(Diag::new_(rules::code(Rule::mod_unit_1), p, message)
                   .with_fix("rename `" + n + "` to `" + s + "` in this file",
                             {fix::make_edit(p, p, n, "rename_all", s)}));
        return;
    }
    if (prev || trait) {
        Diag d = Diag::new_(rules::code(Rule::mod_unit_1), p, "`" + n + "` is declared more than once in this module");
        if (prev) d = d.with_note(pos_of(*prev), "`" + n + "` is first declared here");
        c.push(std::move(d));
        return;
    }
    c.type_defs.set(n, def);
}

void collect_types(Checker& c) {
    for (size_t i = 0; i < c.prog.structs.size(); ++i)
        register_type(c, c.prog.structs[i].name, c.prog.structs[i].pos, TypeDef{TypeDef::Kind::DStruct, int64_t(i)});
    for (size_t i = 0; i < c.prog.enums.size(); ++i)
        register_type(c, c.prog.enums[i].name, c.prog.enums[i].pos, TypeDef{TypeDef::Kind::DEnum, int64_t(i)});
    // A refused definition still declares its parameters, so the lists stay
    // aligned with the program's.
    for (const auto& s : c.prog.structs) c.struct_params.push_back(declare_generics(c, s.generics));
    for (const auto& e : c.prog.enums) c.enum_params.push_back(declare_generics(c, e.generics));
}

// The type parameters of a declaration become visible while its parts resolve.

static std::vector<Scoped> scoped_of(const Checker& c, const std::vector<int64_t>& ids) {
    std::vector<Scoped> out;
    for (int64_t id : ids) out.push_back(Scoped{c.tparams[size_t(id)].name, id});
    return out;
}

void resolve_fields(Checker& c) {
    for (size_t i = 0; i < c.prog.structs.size(); ++i) {
        c.scope = scoped_of(c, c.struct_params[i]);
        std::vector<Ty> tys;
        std::set<std::string> seen;
        for (const auto& f : c.prog.structs[i].fields) {
            if (!seen.insert(f.name).second)
                c.err(Rule::type_struct_5, f.pos,
                    "field `" + f.name + "` is declared twice in `" + c.prog.structs[i].name + "`");
            tys.push_back(c.resolve_type(f.ty));
        }
        c.field_types.push_back(std::move(tys));
    }
    for (size_t i = 0; i < c.prog.enums.size(); ++i) {
        c.scope = scoped_of(c, c.enum_params[i]);
        std::vector<std::vector<Ty>> vs;
        std::set<std::string> seen;
        for (const auto& v : c.prog.enums[i].variants) {
            if (!seen.insert(v.name).second)
                c.err(Rule::type_enum_5, v.pos,
                    "variant `" + v.name + "` is declared twice in `" + c.prog.enums[i].name + "`");
            std::vector<Ty> tys;
            for (const auto& f : v.fields) tys.push_back(c.resolve_type(f.ty));
            vs.push_back(std::move(tys));
        }
        c.variant_types.push_back(std::move(vs));
    }
    c.scope.clear();
}

// Whether a result type is `! E` on nothing: it can only fail.
bool fails_only(const Ty& t) { return t.is(Ty::Kind::Res) && t.inner().is(Ty::Kind::Unit); }

static bool is_never(const ast::TypeRef& t) {
    auto* n = std::get_if<ast::TypeShape::Named>(&t.shape.v);
    return n && n->name == "never" && n->args.empty();
}

void collect_fns(Checker& c) {
    c.sigs.assign(c.prog.fns.size(), Sig{});
    c.fn_scopes.assign(c.prog.fns.size(), {});
    c.fn_self.assign(c.prog.fns.size(), std::nullopt);
    for (size_t i = 0; i < c.prog.fns.size(); ++i) {
        const auto& f = c.prog.fns[i];
        std::vector<Scoped> sc;
        if (f.owner) {
            if (auto* d = c.type_defs.find(f.owner->name)) {
                const auto& ids = d->kind == TypeDef::Kind::DStruct ? c.struct_params[size_t(d->index)]
                                                                    : c.enum_params[size_t(d->index)];
                sc = scoped_of(c, ids);
                // `fn Pair[X, Y].f` names the owner's parameters its own way.
                if (f.owner->params && f.owner->params->size() == sc.size())
                    for (size_t k = 0; k < sc.size(); ++k) sc[k].name = (*f.owner->params)[k].name;
                // Constraints written there hold in this method only: its
                // owner parameters are fresh ones that carry them too.
                std::vector<int64_t> own_ids = ids;
                bool constrained = f.owner->params && f.owner->params->size() == ids.size() &&
                                   std::any_of(f.owner->params->begin(), f.owner->params->end(),
                                               [](const ast::GenericParam& g) { return !g.bounds.empty(); });
                if (constrained) {
                    for (size_t k = 0; k < ids.size(); ++k) {
                        TParam p = c.tparams[size_t(ids[k])];
                        if (!p.is_const)
                            for (const auto& b : (*f.owner->params)[k].bounds)
                                if (auto t = trait_named(c, b.name, b.pos, Rule::gen_bound_1))
                                    if (std::find(p.bounds.begin(), p.bounds.end(), *t) == p.bounds.end())
                                        p.bounds.push_back(*t);
                        p.name = sc[k].name;
                        c.tparams.push_back(p);
                        own_ids[k] = int64_t(c.tparams.size()) - 1;
                        sc[k].id = own_ids[k];
                    }
                }
                std::vector<Ty> args;
                for (int64_t id : own_ids) args.push_back(Ty::indexed(Ty::Kind::Param, id));
                c.fn_self[i] = Ty::indexed(d->kind == TypeDef::Kind::DStruct ? Ty::Kind::Struct : Ty::Kind::Enum,
                                         d->index, args);
            }
        }
        if (auto* tr = std::get_if<ast::Within::InTrait>(&f.within.v)) {
            c.fn_self[i] = Ty::indexed(Ty::Kind::Param, c.trait_self[size_t(tr->index)]);
        } else if (auto* im = std::get_if<ast::Within::InImpl>(&f.within.v); im && !f.owner) {
            const auto& target = c.prog.impls[size_t(im->index)].target;
            std::vector<int64_t> ids;
            if (size_t(im->index) < c.impl_info.size()) ids = c.impl_info[size_t(im->index)].params;
            else if (target.params)
                for (const auto& g : *target.params) ids.push_back(c.add_tparam(g.name, {}));
            sc = scoped_of(c, ids);
            c.scope = sc;
            std::vector<ast::TypeRef> args;
            for (int64_t id : ids) {
                ast::TypeRef r;
                r.shape.v = ast::TypeShape::Named{c.tparams[size_t(id)].name, {}};
                args.push_back(r);
            }
            if (size_t(im->index) < c.impl_info.size())
                c.fn_self[i] = c.impl_info[size_t(im->index)].target;
            else
                c.fn_self[i] = target.name == "List" ? Ty::wrap(Ty::Kind::ListOf, Ty::indexed(Ty::Kind::Param, c.list_param))
                                                   : resolve_named(c, target.name, args, target.pos);
        }
        c.scope = sc;
        std::vector<int64_t> own = declare_generics(c, f.generics);
        for (size_t k = 0; k < own.size(); ++k) sc.push_back(Scoped{f.generics[k].name, own[k]});
        c.scope = sc;
        c.self_ty = c.fn_self[i];
        Sig s;
        s.tparams = sc;
        s.has_self = f.receiver.has_value();
        if (f.receiver) s.receiver = f.receiver->mutable_;
        for (const auto& x : sc) s.generics.push_back(x.id);
        s.declared = int64_t(own.size());
        s.owner = int64_t(sc.size()) - s.declared;
        bool any_move = false;
        for (const auto& p : f.params) {
            s.names.push_back(p.name);
            s.params.push_back(c.resolve_type(p.ty));
            s.mutables.push_back(p.mutable_);
            s.moves.push_back(p.moved);
            any_move = any_move || p.moved;
            if (!p.default_) ++s.required;
        }
        if (!any_move) s.moves.clear();
        if (f.ret) s.ret = is_never(*f.ret) ? Ty::of(Ty::Kind::Never) : resolve_ret(c, *f.ret, int64_t(i));
        bool top = !f.owner && f.within.kind() == ast::Within::Kind::TopLevel;
        bool is_public = std::binary_search(c.prog.public_.begin(), c.prog.public_.end(), f.pos.line);
        if (f.ret && s.ret.is(Ty::Kind::Res) && s.ret.errs_inferred && is_public && c.prog.files.size() > 1 &&
            !(top && f.name == "main"))
            c.err_help(Rule::err_type_3, f.ret->pos,
                     "`" + f.name + "` is public, so its return type must name the errors it can fail with",
                     "write `T ! E` (or `! E`) with the error types, e.g. `int ! ParseError | IoError`");
        if (f.within.kind() == ast::Within::Kind::InTrait && !f.generics.empty())
            c.err_help(Rule::bootstrap_unsupported, f.pos, "a trait method can't have type parameters of its own",
                       "declare a generic free function `fn f[T](x T)`, or put the parameter on the implementors");
        // Any other result of `main` is reported by the main rule.
        if (top && f.name == "main" && !fails_only(s.ret)) s.ret = Ty::of(Ty::Kind::Unit);
        c.sigs[i] = std::move(s);
        c.fn_scopes[i] = sc;
        if (f.owner) {
            register_method(c, int64_t(i));
        } else if (top) {
            register_fn(c, int64_t(i));
        }
    }
    c.scope.clear();
    c.self_ty.reset();
}

void register_fn(Checker& c, int64_t i) {
    const auto& f = c.prog.fns[size_t(i)];
    const std::string& n = f.name;
    const auto& builtins = BUILTIN_FN_NAMES();
    if (std::find(builtins.begin(), builtins.end(), n) != builtins.end()) {
        c.err_help(Rule::bootstrap_unsupported, f.pos, "`" + n + "` is a built-in function and can't be redeclared",
                 "choose another name, e.g. `my_" + n + "`");
        return;
    }
    if (c.fns.has(n) || c.type_defs.has(n) || c.trait_ids.has(n)) {
        Diag d = Diag::new_(rules::code(Rule::mod_unit_1), f.pos, "`" + n + "` is declared more than once in this module");
        if (const int64_t* j = c.fns.find(n)) d = d.with_note(c.prog.fns[size_t(*j)].pos, "`" + n + "` is first declared here");
        else if (const TypeDef* t = c.type_defs.find(n))
            d = d.with_note(t->kind == TypeDef::Kind::DStruct ? c.prog.structs[size_t(t->index)].pos : c.prog.enums[size_t(t->index)].pos,
                            "`" + n + "` is first declared here");
        c.push(std::move(d));
        return;
    }
    c.fns.set(n, i);
}

// The type a method on a built-in type takes as its first parameter when it
// is rewritten into a free function, when that rewrite is safe.
std::optional<std::string> free_fn_owner(const Checker& c, int64_t i) {
    const auto& f = c.prog.fns[size_t(i)];
    const std::string& n = f.name;
    if (!f.receiver || !f.generics.empty() || c.fns.has(n) || c.type_defs.has(n) || c.trait_ids.has(n) ||
        has(BUILTIN_FN_NAMES(), n))
        return std::nullopt;
    std::string t = type_words(f.owner->name).value_or(f.owner->name);
    if (!has({"int", "float", "str", "bool", "char"}, t)) return std::nullopt;
    Ty ty = t == "int" ? Ty::of(Ty::Kind::Int)
            : t == "float" ? Ty::of(Ty::Kind::Float)
            : t == "str" ? Ty::of(Ty::Kind::Str)
            : t == "bool" ? Ty::of(Ty::Kind::Bool)
                          : Ty::of(Ty::Kind::Char);
    if (has(builtin_method_names(ty), n)) return std::nullopt;
    return t;
}

void register_method(Checker& c, int64_t i) {
    const auto& f = c.prog.fns[size_t(i)];
    const std::string& n = f.name;
    const std::string& o = f.owner->name;
    if (c.type_defs.has(o)) {
        if (n == "eq" && !ast::in_prelude(f.pos))
            c.err_help(Rule::trait_auto_4, f.pos, "`eq` is the method of the standard trait `Eq`, which every type has",
                     "to replace `" + o + "`'s, write `impl Eq for " + o + "` with `fn eq(self, other Self) bool` indented below");
        if (n == "to_str" && !ast::in_prelude(f.pos))
            c.err_help(Rule::trait_auto_4, f.pos, "`to_str` is the method of the standard trait `ToStr`, which every type has",
                     "to replace `" + o + "`'s, write `impl ToStr for " + o + "` with `fn to_str(self) str` indented below");
        std::string key = o + "." + n;
        if (const int64_t* j = c.methods.find(key))
            c.push(Diag::new_(rules::code(Rule::mod_unit_1), f.pos, "`" + key + "` is declared more than once")
                     .with_note(c.prog.fns[size_t(*j)].pos, "`" + key + "` is first declared here"));
        else
            c.methods.set(key, i);
        return;
    }
    if (ast::in_prelude(f.pos)) return;
    if (is_builtin_type_name(o) || has(PRELUDE_TYPE_NAMES(), o)) {
        Diag d = Diag::new_(rules::code(Rule::trait_method_5), f.owner->pos,
                            "methods of `" + o + "` can only be declared where `" + o + "` is declared")
                     .with_help("write a function and call it with the value, `fn " + n + "(x " + o + ") ...` called as `" +
                                n + "(v)`");
        if (auto t = free_fn_owner(c, i))
            d = d.with_sure_fix("write a function and call it with the value",
                                {fix::method_decl_fix(f.owner->pos, n, *t)});
        c.push(std::move(d));
        return;
    }
    if (c.trait_ids.has(o)) {
        c.err_help(Rule::trait_impl_1, f.owner->pos, "`" + o + "` is a trait; its methods are declared in its `trait` block",
                 "to implement it for a type, write `impl " + o + " for Type` with the methods indented below");
        return;
    }
    unknown_type(c, o, f.owner->pos);
}

void collect_consts(Checker& ck) {
    for (size_t i = 0; i < ck.prog.consts.size(); ++i) {
        const auto& k = ck.prog.consts[i];
        const std::string& n = k.name;
        bool builtin = std::count(BUILTIN_FN_NAMES().begin(), BUILTIN_FN_NAMES().end(), n) || is_builtin_type_name(n);
        if (ck.const_ids.has(n) || ck.fns.has(n) || ck.type_defs.has(n) || ck.trait_ids.has(n) || builtin) {
            Diag d = Diag::new_(rules::code(Rule::mod_unit_1), k.pos, "`" + n + "` is declared more than once in this module");
            std::optional<ast::Pos> first;
            if (const int64_t* c = ck.const_ids.find(n)) first = ck.prog.consts[size_t(*c)].pos;
            else if (const int64_t* f = ck.fns.find(n)) first = ck.prog.fns[size_t(*f)].pos;
            else if (const TypeDef* t = ck.type_defs.find(n))
                first = t->kind == TypeDef::Kind::DStruct ? ck.prog.structs[size_t(t->index)].pos : ck.prog.enums[size_t(t->index)].pos;
            if (first) d = d.with_note(*first, "`" + n + "` is first declared here");
            ck.push(std::move(d));
        } else {
            ck.const_ids.set(n, int64_t(i));
        }
        size_t before = ck.diags.size();
        constant_expr(ck, k.value);
        // A value refused here is not typed as well.
        if (ck.diags.size() != before) ck.const_types[i] = unknown_ty();
    }
    for (size_t i = 0; i < ck.prog.consts.size(); ++i) {
        ck.gapped = false;
        const_type(ck, int64_t(i));
        if (ck.gapped) ck.gapped_consts.insert(int64_t(i));
    }
    ck.gapped = false;
}

void const_unsupported(Checker& c, ast::Pos pos, const std::string& what, Rule code) {
    c.err_help(Rule::bootstrap_unsupported, pos, what + " isn't allowed in a constant (" + rules::code(code) + ")",
             "move the logic into a function and call it: `NAME := build()`");
}

void constant_expr(Checker& ck, const ast::Expr& e) {
    WalkDepth g(ck.depth);
    if (ck.depth > WALK_DEPTH_LIMIT) {
        ck.gap("a constant nested too deeply");
        return;
    }
    using E = ast::Expr;
    ast::Pos at = expr_pos(e);
    switch (e.kind()) {
        case E::Kind::OrElse: {
            const auto& o = std::get<E::OrElse>(e.v);
            if (auto* fb = std::get_if<ast::Else::Fallback>(&o.otherwise->v)) {
                constant_expr(ck, *o.value);
                constant_expr(ck, fb->value);
            } else {
                const_unsupported(ck, at, "`else` with a block or a jump", Rule::ct_const_1);
            }
            return;
        }
        case E::Kind::If: const_unsupported(ck, at, "`if`", Rule::ct_const_1); return;
        case E::Kind::Match: const_unsupported(ck, at, "`match`", Rule::ct_const_1); return;
        case E::Kind::Try: const_unsupported(ck, at, "`?`", Rule::ct_const_3); return;
        case E::Kind::NewRef:
            ck.err_help(Rule::mod_const_2, at, "a constant's value can't contain a `ref` cell",
                     "a constant is shared by the whole program; make the cell inside a function");
            return;
        case E::Kind::Closure:
            ck.err_help(Rule::mod_const_2, at, "a constant's value can't be a function literal",
                     "declare a function and name it where the value is needed");
            return;
        case E::Kind::Comp: return;
        default:
            // No kind left here holds statements.
            ast::for_each_child(
                e, [&](const ast::Expr& x) { constant_expr(ck, x); }, [](const ast::Stmt&) {});
            return;
    }
}


}  // namespace zyl::check

// Declaration collection of functions and methods: their signatures in
// the scope of their owner's type parameters, and their names registered
// with the module or their type.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/core/collect.hpp"
#include "check/expr/expr.hpp"
#include "check/core/privacy.hpp"
#include "check/types/types.hpp"

namespace zyl::check {

// Whether a result type is `! E` on nothing: it can only fail.
bool fails_only(const Ty& t) { return t.is(Ty::Kind::Res) && t.inner().is(Ty::Kind::Unit); }

// Matches the bare name alone: `never` with type arguments, or inside any other shape of type, is
// left to the ordinary resolver.
static bool is_never(const ast::TypeRef& t) {
    auto* n = std::get_if<ast::TypeShape::Named>(&t.shape.v);
    return n && n->name == "never" && n->args.empty();
}

// Fills three tables that share the index of c.prog.fns: signatures, type parameters in scope and
// the type of `self`. Each round settles the parameters of the owner or impl, adds the function's
// own, resolves parameter and result types in that scope, and registers the name last. c.scope and
// c.self_ty are working state that changes with every function.
void collect_fns(Checker& c) {
    // Sized up front so that each round can write by index. An entry of fn_self stays none when no
    // owner type, trait or impl gives the function a `self` type.
    c.sigs.assign(c.prog.fns.size(), Sig{});
    c.fn_scopes.assign(c.prog.fns.size(), {});
    c.fn_self.assign(c.prog.fns.size(), std::nullopt);
    for (size_t i = 0; i < c.prog.fns.size(); ++i) {
        const auto& f = c.prog.fns[i];
        std::vector<Scoped> sc;
        if (f.owner) {
            // An owner that isn't in c.type_defs adds no parameters and no `self` type here;
            // register_method deals with it at the end of the round.
            if (auto* d = c.type_defs.find(f.owner->name)) {
                const auto& ids = d->kind == TypeDef::Kind::DStruct ? c.struct_params[size_t(d->index)]
                                                                    : c.enum_params[size_t(d->index)];
                // The loops below index `sc` and `ids` with the same k, so position ties a written
                // name to its parameter, whatever the type's declaration calls it.
                sc = scoped_of(c, ids);
                // `fn Pair[X, Y].f` names the owner's parameters its own way.
                if (f.owner->params && f.owner->params->size() == sc.size())
                    for (size_t k = 0; k < sc.size(); ++k) sc[k].name = (*f.owner->params)[k].name;
                // Constraints written there hold in this method only: its
                // owner parameters are fresh ones that carry them too.
                std::vector<int64_t> own_ids = ids;
                // The traits of each owner parameter in this method: written
                // after the type's name, or on a method parameter that
                // declares the owner's again (an error that declare_generics
                // reports, with any unknown trait; the body then checks as
                // the help writes it).
                std::vector<std::vector<int64_t>> traits(ids.size());
                // Stays false for a method that writes no bounds and repeats no owner parameter.
                // Such a method shares the type's own parameter ids, and nothing is added to
                // c.tparams for it.
                bool constrained = false;
                if (f.owner->params && f.owner->params->size() == ids.size())
                    for (size_t k = 0; k < ids.size(); ++k)
                        for (const auto& b : (*f.owner->params)[k].bounds) {
                            // Set even for a const parameter or an unknown trait: the fresh copies
                            // are still made, and just the trait is left out.
                            constrained = true;
                            if (!c.tparams[size_t(ids[k])].is_const)
                                if (auto t = trait_named(c, b.name, b.pos, Rule::gen_bound_1)) traits[k].push_back(*t);
                        }
                for (const auto& g : f.generics)
                    for (size_t k = 0; k < sc.size(); ++k)
                        if (sc[k].name == g.name && !g.is_const) {
                            constrained = true;
                            // A trait that isn't found is skipped silently here, because
                            // declare_generics goes over the same bounds later and a second report
                            // would repeat it.
                            for (const auto& b : g.bounds)
                                if (const int64_t* t = c.trait_ids.find(b.name)) traits[k].push_back(*t);
                        }
                if (constrained) {
                    // Copies every owner parameter, also those without a new bound. For `fn Pair[X
                    // Ord, Y].f` on a type with ids 4 and 5, and 10 entries in c.tparams, X
                    // becomes 10 with `Ord` added and Y becomes 11 as a plain copy.
                    for (size_t k = 0; k < ids.size(); ++k) {
                        // A copy by value, not a reference: the push_back below may move the
                        // vector's storage.
                        TParam p = c.tparams[size_t(ids[k])];
                        // The find keeps a trait that both the type and the method name from being
                        // listed twice.
                        if (!p.is_const)
                            for (int64_t t : traits[k])
                                if (std::find(p.bounds.begin(), p.bounds.end(), t) == p.bounds.end())
                                    p.bounds.push_back(t);
                        p.name = sc[k].name;
                        c.tparams.push_back(p);
                        own_ids[k] = int64_t(c.tparams.size()) - 1;
                        // The scope must follow the fresh id. If it kept the old one, a `T` in the
                        // signature would be another type than the `T` inside `self`, which is
                        // built from own_ids.
                        sc[k].id = own_ids[k];
                    }
                }
                std::vector<Ty> args;
                for (int64_t id : own_ids) args.push_back(Ty::indexed(Ty::Kind::Param, id));
                // With own_ids 10 and 11 `self` is `Pair` over parameters 10 and 11; without
                // constraints own_ids equals ids and `self` is the type over its own parameters.
                c.fn_self[i] = Ty::indexed(d->kind == TypeDef::Kind::DStruct ? Ty::Kind::Struct : Ty::Kind::Enum,
                                         d->index, args);
            }
        }
        if (auto* tr = std::get_if<ast::Within::InTrait>(&f.within.v)) {
            // Inside a trait the implementing type is still open, so the trait's own parameter for
            // it stands in as `self`.
            c.fn_self[i] = Ty::indexed(Ty::Kind::Param, c.trait_self[size_t(tr->index)]);
        } else if (auto* im = std::get_if<ast::Within::InImpl>(&f.within.v); im && !f.owner) {
            const auto& target = c.prog.impls[size_t(im->index)].target;
            std::vector<int64_t> ids;
            // The ids already recorded for the impl are reused, so that all its methods speak of
            // the same parameters. An impl with no entry in the table gets new ones, without
            // bounds, from the names written on its target.
            if (size_t(im->index) < c.impl_info.size()) ids = c.impl_info[size_t(im->index)].params;
            else if (target.params)
                for (const auto& g : *target.params) ids.push_back(c.add_tparam(g.name, {}));
            sc = scoped_of(c, ids);
            // The type arguments built below are bare names, so the impl's parameters have to be
            // in scope before resolve_named receives them.
            c.scope = sc;
            std::vector<ast::TypeRef> args;
            for (int64_t id : ids) {
                ast::TypeRef r;
                r.shape.v = ast::TypeShape::Named{c.tparams[size_t(id)].name, {}};
                args.push_back(r);
            }
            // A recorded target is taken as it is. Otherwise the target is resolved from its name,
            // except `List`, which is built directly as a list over c.list_param.
            if (size_t(im->index) < c.impl_info.size())
                c.fn_self[i] = c.impl_info[size_t(im->index)].target;
            else
                c.fn_self[i] = target.name == "List" ? Ty::wrap(Ty::Kind::ListOf, Ty::indexed(Ty::Kind::Param, c.list_param))
                                                   : resolve_named(c, target.name, args, target.pos);
            // `fn top[T Ord]` in `impl Top for Box[T]` declares the impl's
            // `T` again (declare_generics reports it): the body is checked
            // with the impl's `T` and the bound it wrote, on fresh parameters
            // of this method alone.
            std::vector<Bind> fresh;
            // Repeating the impl's parameter without a bound makes no copy: the method then keeps
            // the impl's own id.
            for (const auto& g : f.generics)
                for (size_t k = 0; k < sc.size(); ++k)
                    if (sc[k].name == g.name && !g.is_const && !g.bounds.empty() &&
                        !c.tparams[size_t(sc[k].id)].is_const) {
                        TParam p = c.tparams[size_t(sc[k].id)];
                        for (const auto& b : g.bounds)
                            if (const int64_t* t = c.trait_ids.find(b.name))
                                if (std::find(p.bounds.begin(), p.bounds.end(), *t) == p.bounds.end())
                                    p.bounds.push_back(*t);
                        c.tparams.push_back(p);
                        int64_t id = int64_t(c.tparams.size()) - 1;
                        // Must read the old id before the next line replaces it. If `T` was 6 and
                        // its copy is 12, the pair maps 6 to parameter 12, and subst below turns
                        // `Box` over 6 into `Box` over 12.
                        fresh.push_back(Bind{sc[k].id, Ty::indexed(Ty::Kind::Param, id)});
                        sc[k].id = id;
                    }
            // Replaces `self` for this method alone; the target stored in impl_info keeps the
            // impl's parameters for the other methods.
            if (!fresh.empty() && c.fn_self[i]) c.fn_self[i] = subst(*c.fn_self[i], fresh);
        }
        // Both paths meet here, and the scope is set again because ids in `sc` may have been
        // replaced since. It must hold the owner's parameters before the function's own are
        // declared.
        c.scope = sc;
        const auto* im = std::get_if<ast::Within::InImpl>(&f.within.v);
        // The result runs parallel to f.generics, which is how the loop below pairs own[k] with a
        // name.
        std::vector<int64_t> own =
            declare_generics(c, f.generics, im && !f.owner ? &c.prog.impls[size_t(im->index)] : nullptr);
        // A method parameter named like its owner's (or its impl's) stands
        // for that one (declare_generics reported it): a second `T` would
        // make `self`'s `Box[T]` another type than the body's.
        const size_t owner_params =
            f.owner || f.within.kind() == ast::Within::Kind::InImpl ? sc.size() : 0;
        int64_t declared = 0;
        // The search covers just the first owner_params entries, so own parameters are compared
        // with the owner's and not with each other. For `fn Box[T].f[T, U]` the scope starts with
        // T, U alone is added, and `declared` ends at 1.
        for (size_t k = 0; k < own.size(); ++k)
            if (std::none_of(sc.begin(), sc.begin() + int64_t(owner_params),
                             [&](const Scoped& x) { return x.name == f.generics[k].name; })) {
                sc.push_back(Scoped{f.generics[k].name, own[k]});
                ++declared;
            }
        // Parameter and result types may name the function's own type parameters, so the finished
        // scope goes in before the first resolve_type.
        c.scope = sc;
        c.self_ty = c.fn_self[i];
        Sig s;
        s.tparams = sc;
        s.has_self = f.receiver.has_value();
        if (f.receiver) s.receiver = f.receiver->mutable_;
        for (const auto& x : sc) s.generics.push_back(x.id);
        s.declared = declared;
        // The owner's parameters come first in `sc`, so what isn't declared here is theirs: a
        // scope of T and U with one declared gives owner 1.
        s.owner = int64_t(sc.size()) - s.declared;
        bool any_move = false;
        for (size_t k = 0; k < f.params.size(); ++k) {
            const auto& p = f.params[k];
            s.names.push_back(p.name);
            if (ast::is_untyped_param(p.ty)) {
                auto& seen = c.untyped_args[int64_t(i)];
                // One empty list per parameter, typed ones included, so the lists can be indexed
                // by parameter position. A second untyped parameter resizes to the same length and
                // changes nothing.
                seen.resize(f.params.size());
                s.params.push_back(unknown_ty());
            } else {
                s.params.push_back(c.resolve_type(p.ty));
            }
            s.mutables.push_back(p.mutable_);
            s.moves.push_back(p.moved);
            any_move = any_move || p.moved;
            // A parameter with a default isn't counted: two parameters of which the second has one
            // give 1.
            if (!p.default_) ++s.required;
        }
        // Sig promises an empty list when nothing takes `move`, so a list of nothing but false is
        // dropped.
        if (!any_move) s.moves.clear();
        // `never` is picked out before resolve_ret sees it. With no written result, the Unit that
        // Sig starts with stays.
        if (f.ret) s.ret = is_never(*f.ret) ? Ty::of(Ty::Kind::Never) : resolve_ret(c, *f.ret, int64_t(i));
        bool top = !f.owner && f.within.kind() == ast::Within::Kind::TopLevel;
        // public_ holds the lines of public declarations and must be sorted for this search.
        bool is_public = std::binary_search(c.prog.public_.begin(), c.prog.public_.end(), f.pos.line);
        // Inferred errors are accepted in a program of one file and on a top-level `main`. The
        // report doesn't stop the round, so the signature is still stored and the function still
        // registered.
        if (f.ret && s.ret.is(Ty::Kind::Res) && s.ret.errs_inferred && is_public && c.prog.files.size() > 1 &&
            !(top && f.name == "main"))
            c.err_help(Rule::err_type_3, f.ret->pos,
                     "`" + f.name + "` is public, so its return type must name the errors it can fail with",
                     "write `T ! E` (or `! E`) with the error types, e.g. `int ! ParseError | IoError`");
        if (f.within.kind() == ast::Within::Kind::InTrait && !f.generics.empty())
            c.err_help(Rule::bootstrap_unsupported, f.pos, "a trait method can't have type parameters of its own",
                       "declare a generic free function `fn f[T](x T)`, or put the parameter on the implementors");
        // Any other result of `main` is reported by the main rule.
        if (top && f.name == "main" && !fails_only(s.ret)) {
            // `int ! E` becomes `! E` by putting Unit in place of the success type in args[0], and
            // the flag is set. A plain `int` becomes Unit with the flag false, and a `main`
            // without a result passes through here unchanged.
            c.main_value_dropped = s.ret.is(Ty::Kind::Res);
            if (c.main_value_dropped) {
                Ty failing = s.ret;
                failing.args[0] = Ty::of(Ty::Kind::Unit);
                s.ret = failing;
            } else {
                s.ret = Ty::of(Ty::Kind::Unit);
            }
        }
        // Moves `s` away, so nothing below may read it.
        c.sigs[i] = std::move(s);
        c.fn_scopes[i] = sc;
        // A function in a trait or impl block without an owner name gets its signature but no
        // entry in c.fns or c.methods here.
        if (f.owner) {
            register_method(c, int64_t(i));
        } else if (top) {
            register_fn(c, int64_t(i));
        }
    }
    // The scope and `self` type of the last function must not leak into whatever is resolved next.
    c.scope.clear();
    c.self_ty.reset();
}

// The first declaration of a name wins. A refused function is reported and left out of c.fns,
// while its signature stays in c.sigs under its index.
void register_fn(Checker& c, int64_t i) {
    const auto& f = c.prog.fns[size_t(i)];
    const std::string& n = f.name;
    const auto& builtins = BUILTIN_FN_NAMES();
    // A module's functions carry their module's name; a bare call of `print`
    // in that module is still the built-in one, so its own name counts.
    const std::string own = n.substr(n.rfind('.') + 1);
    // `own` is the part after the last dot: `geo.print` gives `print`. Without a dot, rfind
    // returns npos, adding 1 wraps to 0, and the whole name is compared.
    if (std::find(builtins.begin(), builtins.end(), own) != builtins.end()) {
        c.err_help(Rule::bootstrap_unsupported, f.pos, "`" + own + "` is a built-in function and can't be redeclared",
                 "choose another name, e.g. `my_" + own + "`");
        return;
    }
    // Functions, types and traits share one set of names, so a clash with any of the three is
    // refused.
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
    // A rewrite needs a `self` to turn into the first parameter, no type parameters of its own,
    // and a name that no function, type, trait or built-in function has taken.
    if (!f.receiver || !f.generics.empty() || c.fns.has(n) || c.type_defs.has(n) || c.trait_ids.has(n) ||
        names_hold(BUILTIN_FN_NAMES(), n))
        return std::nullopt;
    std::string t = type_words(f.owner->name).value_or(f.owner->name);
    if (!names_hold({"int", "float", "str", "bool", "char"}, t)) return std::nullopt;
    // The last case needs no test: the check above leaves `char` as the one name still possible.
    Ty ty = t == "int" ? Ty::of(Ty::Kind::Int)
            : t == "float" ? Ty::of(Ty::Kind::Float)
            : t == "str" ? Ty::of(Ty::Kind::Str)
            : t == "bool" ? Ty::of(Ty::Kind::Bool)
                          : Ty::of(Ty::Kind::Char);
    if (names_hold(builtin_method_names(ty), n)) return std::nullopt;
    return t;
}

// The owner decides the outcome and the first case that matches ends it: a declared type, a
// prelude declaration, a built-in or prelude type, a trait, and last an unknown name.
void register_method(Checker& c, int64_t i) {
    const auto& f = c.prog.fns[size_t(i)];
    const std::string& n = f.name;
    const std::string& o = f.owner->name;
    if (c.type_defs.has(o)) {
        // Reported but not refused: the method is still entered below under its key.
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
    // Has to stand after the branch for declared types, whose prelude methods are registered, and
    // before the reports, which are meant for the program's own declarations.
    if (ast::in_prelude(f.pos)) return;
    if (is_builtin_type_name(o) || names_hold(PRELUDE_TYPE_NAMES(), o)) {
        Diag d = Diag::new_(rules::code(Rule::trait_method_5), f.owner->pos,
                            "methods of `" + o + "` can only be declared where `" + o + "` is declared")
                     .with_help("write a function and call it with the value, `fn " + n + "(x " + o + ") ...` called as `" +
                                n + "(v)`");
        // The help text is given in any case; the automatic fix is attached just when
        // free_fn_owner finds the rewrite possible.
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

}  // namespace zyl::check

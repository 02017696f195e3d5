// Type-argument inference: a one-way match of written types against the
// MIR types of what a call holds. The first binding of a parameter wins;
// a later disagreement shows when the value is converted to the instance's
// parameter type.
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

// Fills a Binds table for a generic declaration's type parameters from three sources: type
// arguments written at the call (explicit_binds), the types of the values passed (unify) and the
// type the context wants (binds_from_want). The last two skip a name that is already bound, so
// whichever source runs first decides it. binds_complete then reports a parameter that none of
// them settled. decl_type and partial_fn_want read a partly filled table, to type a parameter
// while others are still open. Types written in the declaration are resolved between enter_decl
// and leave_decl, which swap the lowering state in lw to the declaring file and back.
bool has_name(const std::vector<std::string>& params, const std::string& name) {
    for (const auto& p : params)
        if (p == name) return true;
    return false;
}

}  // namespace

// The bindings are replaced, not merged, so names bound by an outer declaration aren't visible
// inside. An f outside the file table, such as -1, or lowering with in_rt set keeps the current
// file, prefix and aliases and swaps only the bindings.
DeclCtx enter_decl(Lower& lw, int64_t f, const Binds& binds) {
    DeclCtx saved{lw.file, lw.prefix, lw.aliases, lw.gen.tsubst, lw.path};
    if (!lw.in_rt && f >= 0 && f < (int64_t)lw.file_prefix.size()) {
        // Has to run before lw.file changes, while the problems gathered so far still belong to
        // the file being left; leave_decl does the same on the way back.
        lw.note_problem_files();
        lw.file = f;
        lw.prefix = lw.file_prefix[f];
        lw.aliases = lw.file_aliases[f];
        if (f < (int64_t)lw.src_paths.size()) lw.path = lw.src_paths[f];
    }
    lw.gen.tsubst = binds;
    return saved;
}

// Restores all five fields whether or not enter_decl changed the file. Nothing calls this
// automatically: code between the two must not return early, and nested pairs must close in
// reverse order.
void leave_decl(Lower& lw, const DeclCtx& saved) {
    lw.note_problem_files();
    lw.file = saved.file;
    lw.prefix = saved.prefix;
    lw.aliases = saved.aliases;
    lw.gen.tsubst = saved.tsubst;
    lw.path = saved.path;
}

namespace {

// Whether a written type names a parameter of params that binds lacks.
bool names_unbound(const ast::TypeRef& t, const Binds& binds, const std::vector<std::string>& params) {
    using K = ast::TypeShape::Kind;
    switch (t.shape.kind()) {
        case K::Named: {
            const auto& n = std::get<ast::TypeShape::Named>(t.shape.v);
            // Only a name without arguments can be a parameter. With params {T, U} and T bound,
            // `T` gives false, `U` true, and `List[U]` true through the loop below.
            if (n.args.empty()) return has_name(params, n.name) && !binds.has(n.name);
            for (const auto& a : n.args)
                if (names_unbound(a, binds, params)) return true;
            return false;
        }
        case K::Optional:
            return names_unbound(*std::get<ast::TypeShape::Optional>(t.shape.v).inner, binds, params);
        case K::FnType: {
            const auto& f = std::get<ast::TypeShape::FnType>(t.shape.v);
            for (const auto& p : f.params)
                if (names_unbound(p, binds, params)) return true;
            // A function type without a written result has nothing left to bind there.
            return f.ret && names_unbound(**f.ret, binds, params);
        }
        default: return false;
    }
}

}  // namespace

// None means either that a parameter is still open or that type_of couldn't resolve the type. The
// open case is tested first, so type_of isn't asked about a name that has no binding yet.
std::optional<Ty> decl_type(Lower& lw, const ast::TypeRef& t, const Binds& binds, const std::vector<std::string>& params,
                                   int64_t f) {
    if (names_unbound(t, binds, params)) return std::nullopt;
    DeclCtx ctx = enter_decl(lw, f, binds);
    auto ty = lw.type_of(t);
    leave_decl(lw, ctx);
    return ty;
}

// Never reports and never fails: a shape that doesn't fit leaves binds as it was, and
// binds_complete or the later conversion brings the problem to light.
void unify(Lower& lw, const ast::TypeRef& t, const Ty& ty, const std::vector<std::string>& params, Binds& binds) {
    using K = ast::TypeShape::Kind;
    switch (t.shape.kind()) {
        case K::Named: {
            const auto& n = std::get<ast::TypeShape::Named>(t.shape.v);
            if (n.args.empty()) {
                // An unknown type doesn't take the slot, so a later argument can still bind the
                // parameter.
                if (has_name(params, n.name) && !binds.has(n.name) && !ty.is_unknown()) binds.set(n.name, ty);
                return;
            }
            // Built-in containers return even when the value has another tag, so they never reach
            // the lookup of struct and enum instances below.
            if (n.name == "List" && n.args.size() == 1) {
                if (ty.tag == TyTag::List) unify(lw, n.args[0], ty.e(), params, binds);
                return;
            }
            if (n.name == "Map" && n.args.size() == 2) {
                if (ty.tag == TyTag::Map) {
                    unify(lw, n.args[0], ty.ts[0], params, binds);
                    unify(lw, n.args[1], ty.v(), params, binds);
                }
                return;
            }
            if (n.name == "Set" && n.args.size() == 1) {
                if (ty.tag == TyTag::Set) unify(lw, n.args[0], ty.ts[0], params, binds);
                return;
            }
            // A handle's element binds as a list's does: `relay[T](a Channel[T])`.
            static const std::vector<std::pair<const char*, TyTag>> handles = {
                {"Channel", TyTag::Chan}, {"Mutex", TyTag::Mutex}, {"TaskGroup", TyTag::GroupOf}, {"Atomic", TyTag::Atomic}};
            for (const auto& [name, tag] : handles)
                if (n.name == name && n.args.size() == 1) {
                    if (ty.tag == tag) unify(lw, n.args[0], ty.e(), params, binds);
                    return;
                }
            if (!tag_in(ty, {TyTag::Struct, TyTag::Enum})) return;
            // A struct or enum instance carries its arguments in this table, under its own name.
            // Written `Pair[A, B]` against an instance made with int and str binds A to int and B
            // to str; a type that isn't an instance has no entry and binds nothing.
            const auto* targs = lw.gen.targs.find(ty.n);
            if (!targs || targs->size() != n.args.size()) return;
            for (size_t k = 0; k < n.args.size(); k++)
                unify(lw, n.args[k], (*targs)[k], params, binds);
            return;
        }
        case K::Optional: {
            // A plain value passed for `T?` is wrapped, so it binds T itself.
            const ast::TypeRef& inner = *std::get<ast::TypeShape::Optional>(t.shape.v).inner;
            // One optional layer is taken off: `T?` given an `int?` binds T to int, not to `int?`.
            unify(lw, inner, ty.tag == TyTag::Opt ? ty.t() : ty, params, binds);
            return;
        }
        case K::FnType: {
            // The error part of a function type is never matched.
            const auto& f = std::get<ast::TypeShape::FnType>(t.shape.v);
            // With a different parameter count nothing binds, not even the result.
            if (!ty.is_fn() || ty.params().size() != f.params.size()) return;
            for (size_t k = 0; k < f.params.size(); k++)
                unify(lw, f.params[k], ty.params()[k], params, binds);
            if (!f.ret) return;
            const ast::TypeRef& r = **f.ret;
            // A MIR function type keeps its ok type in ret() and its error type apart, so a
            // fallible result is matched through its ok part alone.
            if (r.shape.kind() != K::Fallible) {
                unify(lw, r, ty.ret(), params, binds);
                return;
            }
            const auto& fl = std::get<ast::TypeShape::Fallible>(r.shape.v);
            if (fl.ok && fl.errors) unify(lw, **fl.ok, ty.ret(), params, binds);
            return;
        }
        case K::RefTo:
            if (ty.tag == TyTag::Ref) unify(lw, *std::get<ast::TypeShape::RefTo>(t.shape.v).inner, ty.t(), params, binds);
            return;
        case K::TupleType: {
            const auto& tt = std::get<ast::TypeShape::TupleType>(t.shape.v);
            if (ty.tag != TyTag::Tuple || ty.ts.size() != tt.elems.size()) return;
            for (size_t k = 0; k < tt.elems.size(); k++)
                unify(lw, tt.elems[k], ty.ts[k], params, binds);
            return;
        }
        default: return;
    }
}

// The wanted type of a closure argument whose declared function type names
// parameters not bound yet: its parameter types must all be known; a result
// that names an unbound parameter stays unknown, for the closure to give.
std::optional<Ty> partial_fn_want(Lower& lw, const ast::TypeRef& pt, const Binds& binds,
                                         const std::vector<std::string>& params, int64_t file) {
    using K = ast::TypeShape::Kind;
    if (pt.shape.kind() != K::FnType) return std::nullopt;
    const auto& f = std::get<ast::TypeShape::FnType>(pt.shape.v);
    std::vector<Ty> ps;
    for (const auto& p : f.params) {
        auto t = decl_type(lw, p, binds, params, file);
        if (!t) return std::nullopt;
        ps.push_back(*t);
    }
    Ty r = Ty::Unit(), err = Ty::Unit();
    if (f.ret) {
        const ast::TypeRef& rt = **f.ret;
        bool fallible = rt.shape.kind() == K::Fallible;
        // Entered once for both the ok and the error type. The decl_type calls above have already
        // left their own contexts, so the two don't nest.
        DeclCtx ctx = enter_decl(lw, file, binds);
        auto t = names_unbound(rt, binds, params) ? std::nullopt : fallible ? ok_ty_of(lw, rt) : lw.type_of(rt);
        // A result type that can't be resolved also becomes unknown here, instead of failing the
        // whole function type.
        r = t.value_or(Ty::Unknown());
        if (fallible) err = error_ty_of(lw, rt);
        leave_decl(lw, ctx);
    }
    return Ty::Fn(ps, r, err);
}

// Empty binds mean that no type arguments were written and inference has to find them; none means
// a problem was already reported. Arguments are given in full or not at all: one for two
// parameters is refused.
std::optional<Binds> explicit_binds(Lower& lw, const std::vector<std::string>& params,
                                           const std::vector<ast::TypeRef>& targs, const ast::Pos& pos) {
    Binds b;
    if (targs.empty()) return b;
    if (targs.size() != params.size()) {
        lw.problem(pos, "expected " + std::to_string(params.size()) + " type arguments, found " +
                         std::to_string(targs.size()));
        return std::nullopt;
    }
    for (size_t k = 0; k < targs.size(); k++) {
        // Resolved in the current context, without enter_decl, because these types are written at
        // the call and use the names of its file.
        auto t = lw.type_of(targs[k]);
        if (!t) {
            lw.problem(targs[k].pos, "this type isn't in the native subset yet");
            return std::nullopt;
        }
        b.set(params[k], *t);
    }
    return b;
}

void binds_from_want(Lower& lw, const std::string& g, const std::vector<std::string>& params,
                            const std::optional<Ty>& want0, Binds& binds) {
    // A value wanted as `T?` is wrapped later, so T's arguments bind.
    if (!want0) return;
    const Ty* want = want0->tag == TyTag::Opt ? &want0->t() : &*want0;
    if (!tag_in(*want, {TyTag::Struct, TyTag::Enum})) return;
    // Arguments are taken over by position, so they mean something only when the wanted type is an
    // instance of g itself.
    const std::string* base = lw.gen.bases.find(want->n);
    const auto* targs = lw.gen.targs.find(want->n);
    if (!base || *base != g || !targs) return;
    // With A already bound and `Pair[int, str]` wanted, only B is filled, with str.
    for (size_t k = 0; k < params.size() && k < targs->size(); k++)
        if (!binds.has(params[k])) binds.set(params[k], (*targs)[k]);
}

bool binds_complete(Lower& lw, const std::vector<std::string>& params, const Binds& binds, const std::string& name,
                           const ast::Pos& pos) {
    // Stops at the first parameter missing, so a call gets one such problem even when several are
    // open.
    for (const auto& p : params)
        if (!binds.has(p)) {
            lw.problem(pos, "can't tell `" + p + "` of `" + name + "` here: give it, as in `" + name + "[T](...)`");
            return false;
        }
    return true;
}

}  // namespace zyl::mir

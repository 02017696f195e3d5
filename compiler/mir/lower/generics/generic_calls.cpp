// Calls of generic functions: the type arguments written or inferred from
// the arguments, the instance they name and its signature, and the
// instances lowered in each round.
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

// Lowers a call whose callee names a generic function or type into a direct call of one concrete
// instance. The arguments are lowered in order while their types bind the type parameters, and the
// finished bindings form the instance's key. Making the signature for that key also queues the
// instance, and gen_instances later lowers the queued bodies. Signatures, failed keys and error
// types sit in tables of Lower, so later calls with the same key reuse them.
bool is_generic_callee(Lower& lw, const ast::Expr& callee) {
    std::string name;
    if (callee.kind() == ast::Expr::Kind::Name) name = std::get<ast::Expr::Name>(callee.v).name;
    else if (callee.kind() == ast::Expr::Kind::TypeArgs) name = std::get<ast::Expr::TypeArgs>(callee.v).name;
    else if (callee.kind() == ast::Expr::Kind::Member) name = path_of(callee).value_or("");
    if (name.empty()) return false;
    if (generic_fn_key(lw, name)) return true;
    // A generic type counts only when lookup finds nothing under the name; a generic function has
    // already matched without that test.
    return !lw.lookup(name) && generic_type_key(lw, name).has_value();
}

// Only a callee with written type arguments fills targs; a plain name or dotted path leaves it
// empty, so everything is inferred from the arguments and want.
OptVal lower_generic_callee(Lower& lw, const ast::Expr& callee, const std::vector<ast::Arg>& args, const ast::Pos& pos,
                                   const std::optional<Ty>& want) {
    std::string name;
    std::vector<ast::TypeRef> targs;
    ast::Pos at = pos;
    if (callee.kind() == ast::Expr::Kind::Name) {
        const auto& n = std::get<ast::Expr::Name>(callee.v);
        name = n.name;
        at = n.pos;
    } else if (callee.kind() == ast::Expr::Kind::TypeArgs) {
        const auto& ta = std::get<ast::Expr::TypeArgs>(callee.v);
        name = ta.name;
        targs = ta.args;
        at = ta.pos;
    } else if (auto p = path_of(callee)) {
        name = *p;
        at = std::get<ast::Expr::Member>(callee.v).name_pos;
    } else {
        return lw.unsupported(pos, "this call");
    }
    if (auto g = generic_fn_key(lw, name)) return generic_call(lw, *g, name, targs, args, at, want);
    if (auto g = generic_type_key(lw, name)) return generic_struct(lw, *g, targs, args, at, want);
    return lw.unsupported(pos, "this call");
}

// skip is the number of leading parameters without a written argument: with 1, for a method's
// receiver, args[0] is converted to params[1].
Ids generic_arg_ids(Lower& lw, const std::vector<ast::Arg>& args, const std::vector<Val>& vs,
                    const std::vector<Ty>& params, size_t skip, std::vector<Cell>& cells) {
    Ids ids;
    for (size_t k = 0; k < vs.size(); k++) {
        ast::Pos at = expr_pos(args[k].value);
        const Ty& pt = params[k + skip];
        auto t = cell_ty(pt);
        // Both sides must agree: the argument is marked mutable and the parameter's type is a
        // cell. The callee then gets a new cell holding the converted value, and the caller passes
        // cells to cells_back after the call.
        if (t && args[k].mutable_) {
            Cell c;
            if (args[k].value.kind() == ast::Expr::Kind::Name)
                c.key = lw.lookup(std::get<ast::Expr::Name>(args[k].value.v).name).value_or("");
            // Without a key from a plain name, the cell keeps the argument expression itself as
            // its place.
            if (c.key.empty()) c.place = args[k].value;
            c.cell = new_cell(lw, lw.convert(vs[k], *t, at));
            c.ty = *t;
            c.pos = at;
            cells.push_back(c);
            ids.push_back(c.cell);
            continue;
        }
        ids.push_back(lw.convert(vs[k], pt, at));
    }
    return ids;
}

// Arguments must already be in parameter order and equal in number, since f.params[k] is read
// unchecked; generic_call sees to both.
std::optional<BoundCall> bind_generic_call(Lower& lw, const std::string& g, const std::string& name,
                                          const std::vector<ast::TypeRef>& targs, const std::vector<ast::Arg>& args,
                                          const ast::Pos& at, const std::optional<Ty>& want) {
    // A copy, so f stays valid whatever lowering the arguments does to the table.
    GenFn gf = *lw.gen.fns.find(g);
    const ast::FnDecl& f = gf.decl;
    auto params = generic_names(f.generics);
    auto binds = explicit_binds(lw, params, targs, at);
    if (!binds) return std::nullopt;
    BoundCall b;
    for (size_t k = 0; k < args.size(); k++) {
        const ast::TypeRef& pt = f.params[k].ty;
        // Bindings grow from left to right: if two parameters are both T and the first argument
        // comes out as int, the second is lowered with int as its expected type.
        auto w = decl_type(lw, pt, *binds, params, gf.file);
        if (!w) w = partial_fn_want(lw, pt, *binds, params, gf.file);
        auto v = lw.lower_value(args[k].value, w);
        if (!v) return std::nullopt;
        unify(lw, pt, v->ty, params, *binds);
        if (is_shared_ty(v->ty) && (overlaps_mut(args, k) || reads_through_ref(lw, args[k].value)))
            v->id = copy_value(lw, *v);
        b.vs.push_back(*v);
    }
    check_mut_overlap(lw, args, at);
    // The expected type is used after the arguments, which helps a T that appears in the result
    // alone. A unit want is skipped.
    if (f.ret && want && !want->is_unit()) unify(lw, *f.ret, *want, params, *binds);
    if (!binds_complete(lw, params, *binds, name, at)) return std::nullopt;
    std::vector<Ty> tys;
    // Declaration order, not binding order, fixes the key, so equal type arguments name the same
    // instance. Each find is dereferenced, so binds_complete must have passed.
    for (const auto& p : params)
        tys.push_back(*binds->find(p));
    b.key = instance_key(g, tys);
    auto sig = instance_sig(lw, b.key, f, *binds, "", gf.file);
    if (!sig) return std::nullopt;
    b.sig = *sig;
    lw.gen.inst_of.set(b.key, {g, *binds});
    // Also filed under the generic's own key, where each call replaces the entry of an earlier
    // instance.
    if (const Ty* e = lw.call_errs.find(b.key)) lw.call_errs.set(g, *e);
    return b;
}

OptVal generic_call(Lower& lw, const std::string& g, const std::string& name, const std::vector<ast::TypeRef>& targs,
                           const std::vector<ast::Arg>& args, const ast::Pos& at, const std::optional<Ty>& want) {
    const ast::FnDecl& f = lw.gen.fns.find(g)->decl;
    // Labels dropped and defaults filled in, as for any declared function;
    // a label that names no parameter would vanish with them.
    if (!labels_name_params(lw, f, args)) return std::nullopt;
    // A reordered list starts the call over; the recursion ends once there is nothing left to
    // reorder.
    if (auto ordered = order_by_params(args, f.params)) return generic_call(lw, g, name, targs, *ordered, at, want);
    if (args.size() != f.params.size()) return lw.unsupported(at, "this call");
    for (const auto& a : args)
        if (a.label) return lw.unsupported(at, "labelled arguments");
    auto b = bind_generic_call(lw, g, name, targs, args, at, want);
    if (!b) return std::nullopt;
    std::vector<Cell> cells;
    Ids ids = generic_arg_ids(lw, args, b->vs, b->sig.params, 0, cells);
    // The clauses of a generic function hold for every instance.
    check_requires(lw, b->key, ids, at);
    int64_t r = lw.call_direct(b->key, ids, b->sig.ret, at, name);
    cells_back(lw, cells);
    if (b->sig.ret.is_unit()) return Val{-1, Ty::Unit()};
    return Val{r, b->sig.ret};
}

std::optional<Sig> instance_sig(Lower& lw, const std::string& key, const ast::FnDecl& decl, const Binds& binds,
                                       const std::string& self, int64_t f) {
    if (const Sig* s = lw.sigs.find(key)) return *s;
    // The problem was reported when the key first failed, so only the flag is set here.
    if (lw.failed.has(key)) {
        lw.broken = true;
        return std::nullopt;
    }
    // Stops a function that calls itself with a larger type, such as T then List[T], from queueing
    // instances without end.
    if (too_nested(key)) {
        lw.problem(decl.pos, "`" + decl.name + "` needs ever deeper type arguments of itself");
        lw.failed.add(key);
        return std::nullopt;
    }
    std::vector<Ty> params;
    std::string saved_self = lw.self_ty;
    if (!self.empty()) lw.self_ty = self;
    if (!self.empty() && decl.receiver) params.push_back(receiver_ty(lw, decl, self));
    bool ok = true;
    for (const auto& p : decl.params) {
        auto t = decl_type(lw, p.ty, binds, {}, f);
        if (!t) {
            lw.problem(p.pos, "parameter `" + p.name + "`: its type isn't in the native subset yet");
            ok = false;
            break;
        }
        // A mutable parameter takes the cell type where there is one, which is what
        // generic_arg_ids tests for.
        auto c = cell_of(*t);
        params.push_back(p.mutable_ && c ? *c : *t);
    }
    Ty result = Ty::Unit();
    bool fallible = decl.ret && decl.ret->shape.kind() == ast::TypeShape::Kind::Fallible;
    if (ok && decl.ret) {
        // For a result `int ! E` the signature holds int alone; E goes to call_errs below.
        auto t = fallible ? instance_ok_ty(lw, *decl.ret, binds, f) : decl_type(lw, *decl.ret, binds, {}, f);
        if (!t) {
            lw.problem(decl.ret->pos, "`" + decl.name + "`: its result type isn't in the native subset yet");
            ok = false;
        } else {
            result = *t;
        }
    }
    // Restored before the failure return, which is why the parameter loop breaks instead of
    // returning.
    lw.self_ty = saved_self;
    if (!ok) {
        lw.failed.add(key);
        return std::nullopt;
    }
    if (fallible) {
        DeclCtx ctx = enter_decl(lw, f, binds);
        lw.call_errs.set(key, error_ty_of(lw, *decl.ret));
        leave_decl(lw, ctx);
    }
    Sig sig{params, result, fallible};
    // Recorded before the body is lowered, so a recursive call finds the signature and doesn't
    // queue the instance again.
    lw.sigs.set(key, sig);
    lw.gen.queue.push_back(Instance{key, decl, binds, self, f});
    return sig;
}

// The success type of an instance's `T ! E` result: none written, or an
// error type written alone (`! E`), is no value.
std::optional<Ty> instance_ok_ty(Lower& lw, const ast::TypeRef& r, const Binds& binds, int64_t file) {
    DeclCtx ctx = enter_decl(lw, file, binds);
    auto t = ok_ty_of(lw, r);
    leave_decl(lw, ctx);
    return t;
}

bool decl_fails(Lower& lw, const std::string& key) {
    const GenFn* g = lw.gen.fns.find(key);
    return g && g->decl.ret && g->decl.ret->shape.kind() == ast::TypeShape::Kind::Fallible;
}

// Instances queued while a body is lowered join the same queue, last
// queued first; each is queued once, when its signature is made.
void gen_instances(Lower& lw) {
    while (!lw.gen.queue.empty()) {
        // Copied out before the pop, because lowering the body can push to this queue.
        Instance inst = lw.gen.queue.back();
        lw.gen.queue.pop_back();
        DeclCtx ctx = enter_decl(lw, inst.file, inst.binds);
        lw.lower_fn_as(inst.decl, inst.key, inst.key, inst.self_ty);
        leave_decl(lw, ctx);
    }
}

}  // namespace zyl::mir

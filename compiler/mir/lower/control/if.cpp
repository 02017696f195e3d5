// `if` / `elif` / `else` as a statement or a value: every branch meets in
// one join block, whose one parameter takes each branch's value.
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

bool ends_with_none(const std::vector<ast::Stmt>& body) {
    if (body.empty()) return false;
    auto e = final_expr(body.back());
    return e && e->kind() == ast::Expr::Kind::NoneLit;
}

bool pending_coll(const Ty& t) { return (t.tag == TyTag::List || t.tag == TyTag::Set) && t.e().is_unknown(); }

// The join type before any branch: the wanted type, else an optional when
// some body ends with `none`, else open.
Ty arms_start(const std::optional<Ty>& want, const std::vector<ast::Branch>& branches,
              const ast::OptBox<std::vector<ast::Stmt>>& els) {
    if (want && !pending_coll(*want)) return *want;
    bool none = els && ends_with_none(*els);
    for (const auto& b : branches)
        none = none || ends_with_none(b.body);
    return none ? Ty::Opt(Ty::Unknown()) : Ty::Unknown();
}

}  // namespace

Ty join_arm_ty(const Ty& t, const Ty& v) {
    if (t.tag == TyTag::Opt) {
        if (v.tag == TyTag::Opt) return v.t().is_unknown() ? t : v;
        return can_be_optional(v) ? Ty::Opt(v) : v;
    }
    return v;
}

OptVal lower_if(Lower& lw, const std::vector<ast::Branch>& branches, const ast::OptBox<std::vector<ast::Stmt>>& els,
                       const ast::OptBox<ast::Ident>& else_err, const ast::Pos& pos, const std::optional<Ty>& want) {
    int64_t join = lw.new_block();
    bool gives = els.has_value() && !(want && want->is_unit());
    int64_t param = -1;
    Ty t = Ty::Unit();
    if (gives) {
        param = lw.new_value(Ty::Unknown(), "");
        lw.blocks[join].params.push_back(param);
        t = arms_start(want, branches, els);
    }
    bool tupled = els && tuple_none_end(*els);
    for (const auto& b : branches)
        tupled = tupled || tuple_none_end(b.body);
    auto arm = [&](const std::vector<ast::Stmt>& body) {
        lw.tail_ty = arm_tail(gives, t, tupled && !want);
        auto v = lw.lower_block(body, gives);
        t = arm_end(lw, join, gives, v, pos, t);
    };
    // The error of a failed call in an `if name := f()` goes to `else err`.
    std::optional<Ty> err_ty;
    for (const auto& b : branches) {
        std::optional<Val> bound;
        int64_t test;
        bool failed_call = false, raw = false;
        int64_t entry = -1;
        Ty entry_ty;
        if (b.cond.kind() == ast::Cond::Kind::Test) {
            auto c = lw.lower_value(std::get<ast::Cond::Test>(b.cond.v).value, Ty::Bool());
            if (!c) return std::nullopt;
            test = lw.convert(*c, Ty::Bool(), pos);
        } else {
            const auto& bd = std::get<ast::Cond::Bind>(b.cond.v);
            Ty vt;
            if (int64_t e = map_get_entry(lw, bd.value, vt); e >= 0) {
                entry = e;
                entry_ty = vt;
                test = lw.op(Opcode::Ne, {e, lw.konst(0, Ty::Int())}, Ty::Bool());
            } else if (const auto* rd = list_read_call(lw, bd.value)) {
                // A list read: those of scalars give the element (or
                // index) and its flag with no optional between.
                int64_t found = -1;
                auto o = read_with_flag(lw, bd.value, *rd, found);
                if (!o) return std::nullopt;
                if (found < 0 && o->ty.tag != TyTag::Opt) return lw.unsupported(pos, "this `if` binding");
                bound = *o;
                raw = found >= 0;
                test = raw ? found : lw.op(Opcode::Ne, {o->id, lw.konst(0, o->ty)}, Ty::Bool());
            } else {
                auto m = lower_maybe(lw, bd.value);
                if (!m) return std::nullopt;
                bound = m->val;
                test = m->ok;
                failed_call = !m->opt;
                if (failed_call && !err_ty) err_ty = m->err;
            }
        }
        int64_t yes = lw.new_block();
        int64_t no = lw.new_block();
        lw.branch(test, yes, {}, no, {});
        lw.seal(yes);
        lw.seal(no);
        lw.cur = yes;
        lw.push_scope();
        if (entry >= 0) {
            bound = Val{entry_value(lw, entry, entry_ty), entry_ty};
            raw = true;
        }
        if (bound) {
            // Opened only where it is present.
            Val inner = failed_call || raw ? *bound : unwrap(lw, *bound);
            const auto& bd = std::get<ast::Cond::Bind>(b.cond.v);
            // An element the body stores back before reading the container
            // again is taken, and the name owns it.
            bool take = reads_element(lw, bd.value) && take_bind(lw, bd.name, bd.value, b.body);
            // `if v := m.get(k)` whose body leaves the map as it is binds the element in place.
            bool share = !take && !raw && !failed_call && get_shares(lw, bd.value) &&
                         get_in_place(lw, bd.value, b.body, 0) && get_share_ty(lw, inner.ty);
            if (reads_element(lw, bd.value) && !take && !share) inner.id = own_copy(lw, inner);
            std::string key = lw.declare(bd.name, inner.ty, inner.id);
            if (take) lw.movable.add(lw.fn_name + "|" + key);
            // A value made by the condition (a call) is owned by the name
            // it binds; one read from a place stays with that place, so
            // returning the name copies.
            using EK = ast::Expr::Kind;
            if (share)
                share_got(lw, bd.value, key, inner.ty);
            else if (bd.value.kind() != EK::Name && bd.value.kind() != EK::Member && bd.value.kind() != EK::Index) {
                uniq_declared(lw, bd.name, &bd.value);
                // So its copies where it is read for the last time are
                // moves, as a `name := f() else ...` binding's are.
                if (!take && !raw && lw.opts.on("bindmove") && !is_uniq(lw, inner.ty) && !lw.in_rt &&
                    move_source(lw, bd.value))
                    lw.movable.add(lw.fn_name + "|" + key);
            } else
                lw.param_keys.add(key);
        }
        arm(b.body);
        lw.pop_scope();
        lw.cur = no;
        if (failed_call && !else_err) lw.call("rt.err_clear", {}, Ty::Unit());
    }
    if (els) {
        lw.push_scope();
        if (else_err) {
            if (err_ty)
                bind_error(lw, else_err->name, *err_ty);
            else
                lw.problem(else_err->pos, "an absent value has no error to bind");
        }
        arm(*els);
        lw.pop_scope();
    } else {
        lw.jump(join, {});
    }
    lw.seal(join);
    lw.cur = join;
    if (!gives) return Val{-1, Ty::Unit()};
    lw.vals[param] = t;
    return Val{param, t};
}

Ty arm_end(Lower& lw, int64_t join, bool gives, const OptVal& v, const ast::Pos& pos, const Ty& t) {
    if (lw.done()) return t;
    // The arm left by `return` before its last statements: they give nothing.
    if (lw.unreached()) {
        lw.finish(Term{});
        return t;
    }
    if (!gives) {
        lw.jump(join, {});
        return t;
    }
    if (!v) {
        if (!lw.failing()) lw.problem(pos, "this `if` needs a value in every branch");
        lw.jump(join, {});
        return t;
    }
    Ty nt = t;
    if (nt.is_unknown() || (nt.tag == TyTag::Opt && nt.t().is_unknown()))
        nt = join_arm_ty(nt, v->ty);
    else
        nt = settle_arms(lw, join, *v, nt, pos);
    lw.jump(join, {settle_tuple(lw, *v, nt, pos)});
    return nt;
}

}  // namespace zyl::mir

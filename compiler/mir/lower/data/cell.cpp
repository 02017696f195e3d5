// Cells: how a `mut` argument of a value type reaches the callee and comes
// back. The caller fills a one-word heap object before the call, the callee
// stores through it at every assignment, and the caller reads it back after.
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

std::optional<Ty> cell_of(const Ty& t) {
    // Sized numbers, f32 and `any` values are replaced whole by an assignment
    // just like ints: without a cell the caller would never see the write.
    // So are the one-word handles: bytes, a `ref`, a function value, a C
    // pointer, a tensor and the objects of tasks and channels.
    if (!tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Char, TyTag::Opt, TyTag::Enum,
                    TyTag::Sized, TyTag::F32, TyTag::Any, TyTag::Bytes, TyTag::Ref, TyTag::Fn, TyTag::Chan,
                    TyTag::Atomic, TyTag::Mutex, TyTag::Group, TyTag::GroupOf, TyTag::Ptr, TyTag::Tensor}))
        return std::nullopt;
    return Ty::Ptr(Ty::Tuple({t}));
}

std::optional<Ty> cell_ty(const Ty& t) {
    if (!is_cell_ty(t)) return std::nullopt;
    return t.t().ts[0];
}

int64_t new_cell(Lower& lw, int64_t v) {
    int64_t size = lw.konst(8, Ty::Int());
    // A string, optional or enum in the cell is a pointer: the cell must be
    // of a kind whose words the collector follows.
    int64_t kind = lw.konst(CELL_KIND, Ty::Int());
    int64_t c = lw.call("rt.alloc", {size, kind}, Ty::Int());
    lw.emit_void(packed(-1, Opcode::Store, {c, v}, 0, 0.0, "", -1));
    return c;
}

OptVal cell_arg(Lower& lw, const ast::Arg& a, const Ty& t, std::vector<Cell>& cells) {
    ast::Pos pos = expr_pos(a.value);
    if (!a.mutable_) {
        lw.problem(pos, "an argument for a `mut` parameter without `mut`");
        return std::nullopt;
    }
    Cell rec;
    rec.ty = t;
    rec.pos = pos;
    std::optional<std::string> key;
    if (a.value.kind() == ast::Expr::Kind::Name) key = lw.lookup(std::get<ast::Expr::Name>(a.value.v).name);
    if (key) {
        rec.key = *key;
        // A `mut` parameter passed on as `mut` lends its own cell, which every
        // assignment keeps current: the write-back after the call is the same.
        if (const auto* mp = lw.mut_params.find(*key); mp && mp->second && lw.opts.on("cellpass")) {
            rec.cell = mp->first;
            cells.push_back(rec);
            return Val{rec.cell, Ty::Ptr(Ty::Tuple({t}))};
        }
    } else if (place_path(a.value) && a.value.kind() != ast::Expr::Kind::Name) {
        // The indexes are computed once: the write-back after the call
        // reaches the same element the call read.
        rec.place = hoist_place(lw, a.value);
        if (!rec.place) return std::nullopt;
    } else {
        lw.problem(pos, "this `mut` argument isn't a variable, field or element");
        return std::nullopt;
    }
    auto v = lw.lower_value(rec.place ? *rec.place : a.value, t);
    if (!v) return std::nullopt;
    int64_t id = -1;
    // A record lent as `mut any` comes back out of the box after the call.
    // It goes in the box itself, as it goes to a `mut` record parameter:
    // the callee's changes are the record's, and no copy of all it holds
    // is made.
    if (t.tag == TyTag::Any && v->ty.tag == TyTag::Struct) {
        id = box_any(lw, *v, t.n, pos, lw.opts.on("anymutlend"));
        rec.boxed = v->ty;
        rec.was = id;
        rec.tag = load(lw, id, 0, Ty::Int());
    } else {
        id = lw.convert(*v, t, pos);
    }
    rec.cell = new_cell(lw, id);
    cells.push_back(rec);
    return Val{rec.cell, Ty::Ptr(Ty::Tuple({t}))};
}

void cells_back(Lower& lw, const std::vector<Cell>& cells) {
    for (const auto& c : cells) {
        int64_t v = lw.emit(packed(-1, Opcode::Load, {c.cell}, 0, 0.0, "", -1), c.ty);
        Ty ty = c.ty;
        if (c.boxed) {
            // The record in the box, unless the callee put another kind of
            // value there: then the record as the first box holds it, with
            // the changes made to it before.
            int64_t same = lw.op(Opcode::Eq, {load(lw, v, 0, Ty::Int()), c.tag}, Ty::Bool());
            int64_t box = lw.op(Opcode::Select, {same, v, c.was}, c.ty);
            v = load(lw, box, 1, *c.boxed);
            ty = *c.boxed;
        }
        if (c.place) {
            lw.nvars++;
            std::string tmp = "#cell" + std::to_string(lw.nvars);
            lw.declare(tmp, ty, v);
            lower_assign_body(lw, *c.place, std::nullopt, ast::Expr{ast::Expr::Name{tmp, c.pos}}, c.pos);
            continue;
        }
        // A `mut` parameter passed on: the write travels on to our caller.
        if (const auto* mp = lw.mut_params.find(c.key); mp && mp->second)
            lw.emit_void(packed(-1, Opcode::Store, {mp->first, v}, 0, 0.0, "", -1));
        lw.write_var(c.key, lw.cur, v);
        // A `for mut` element goes back into its list.
        if (const auto* fm = lw.for_mut.find(c.key)) {
            int64_t i = lw.read_var(fm->second, lw.cur);
            lw.emit_void(packed(-1, Opcode::Set, {fm->first, i, v}, 0, 0.0, "", lw.bounds_site(c.pos)));
        }
    }
}

// A `mut self` of an enum method travels in a cell like any `mut` enum.
Ty receiver_ty(Lower& lw, const ast::FnDecl& f, const std::string& owner) {
    Ty t = lw.named_ty(owner);
    if (f.receiver && f.receiver->mutable_ && t.tag == TyTag::Enum) return *cell_of(t);
    return t;
}

void declare_self(Lower& lw, const ast::Receiver& r, const Ty& t, int64_t param) {
    std::string key;
    if (auto u = cell_ty(t)) {
        int64_t v = lw.emit(packed(-1, Opcode::Load, {param}, 0, 0.0, "", -1), *u);
        key = lw.declare("self", *u, v);
        lw.self_val = v;
    } else {
        key = lw.declare("self", t, param);
        lw.self_val = param;
    }
    lw.param_keys.add(key);
    if (r.mutable_)
        lw.mut_params.set(key, {param, is_cell_ty(t)});
    else if (!cell_ty(t) && !lw.opts.off("paramwalk"))
        note_plain_param(lw, key);
    else
        note_read_only(lw, key);
}

}  // namespace zyl::mir

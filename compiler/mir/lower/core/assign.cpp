// Assignments to variables and list elements, and the order in which a
// nested element assignment evaluates when its right side may change the
// place it assigns.
#include <algorithm>

#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/instr/instr.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/own/unique.hpp"
#include "ast/walk.hpp"

namespace zyl::mir {

// Walks from the outermost step in to the root name, so the steps are gathered backwards and
// reversed at the end: `t.nodes[i].left` gives {"t", ".nodes", "[]", ".left"}. The index itself
// isn't kept. A place rooted in anything but a name, such as a call's result, has no path.
std::optional<std::vector<std::string>> place_path(const ast::Expr& e) {
    std::vector<std::string> steps;
    const ast::Expr* x = &e;
    while (true) {
        switch (x->kind()) {
            case ast::Expr::Kind::Name:
                steps.push_back(std::get<ast::Expr::Name>(x->v).name);
                std::reverse(steps.begin(), steps.end());
                return steps;
            case ast::Expr::Kind::Member: {
                const auto& m = std::get<ast::Expr::Member>(x->v);
                steps.push_back("." + m.name);
                x = &*m.recv;
                break;
            }
            case ast::Expr::Kind::Index:
                steps.push_back("[]");
                x = &*std::get<ast::Expr::Index>(x->v).recv;
                break;
            default: return std::nullopt;
        }
    }
}

// Two places may share storage when one path is a prefix of the other;
// element steps may name any element.
bool paths_overlap(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Only the shared length is compared, so {"t"} overlaps {"t", ".nodes", "[]"}, while {"t",
    // ".a"} and {"t", ".b"} part at step 1. `xs[0]` and `xs[1]` count as overlapping, which at
    // worst costs an unneeded reordering.
    size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; k++)
        if (a[k] != b[k] && a[k] != "[]" && b[k] != "[]") return false;
    return true;
}

namespace {

bool mut_args_touch(const std::vector<ast::Arg>& args, const std::vector<std::string>& target) {
    for (const auto& a : args) {
        if (!a.mutable_) continue;
        // An argument without a path isn't rooted in a name, so it can't overlap the target and is
        // passed over.
        auto p = place_path(a.value);
        if (p && paths_overlap(*p, target)) return true;
    }
    return false;
}

// Declared ahead because the two walks call each other: an expression may hold statements, and
// those hold expressions again.
bool stmt_touches(const ast::Stmt& s, const std::vector<std::string>& target);

// A call anywhere in the right side may change the place: `1 + f(mut a)`
// as much as `f(mut a)`.
bool rhs_touches(const ast::Expr& x, const std::vector<std::string>& target) {
    if (x.kind() == ast::Expr::Kind::Call && mut_args_touch(std::get<ast::Expr::Call>(x.v).args, target)) return true;
    if (x.kind() == ast::Expr::Kind::Method) {
        const auto& m = std::get<ast::Expr::Method>(x.v);
        // The receiver counts as touched whatever the method does, since nothing here tells
        // whether it changes its receiver. `t.nodes[i].left = t.size()` is therefore reordered
        // too.
        auto p = place_path(*m.recv);
        if (p && paths_overlap(*p, target)) return true;
        if (mut_args_touch(m.args, target)) return true;
    }
    return ast::for_each_child(
        x, [&](const ast::Expr& c) { return rhs_touches(c, target); },
        [&](const ast::Stmt& s) { return stmt_touches(s, target); });
}

bool stmt_touches(const ast::Stmt& s, const std::vector<std::string>& target) {
    return ast::for_each_child(
        s, [&](const ast::Expr& c) { return rhs_touches(c, target); },
        [&](const ast::Stmt& t) { return stmt_touches(t, target); });
}

// A bare name is no part place: it is a variable and not a spot inside another value's storage, so
// assign_after_rhs leaves targets like `xs[i]` to the plain order.
bool is_part_place(const ast::Expr& e) {
    return e.kind() == ast::Expr::Kind::Member || e.kind() == ast::Expr::Kind::Index;
}

ast::Expr name_expr_assign(const std::string& name, const ast::Pos& pos) { return ast::Expr{ast::Expr::Name{name, pos}}; }

}  // namespace

// The value an assignment stores: for a compound assignment the operation
// on the old value and the right side; else the right side converted to the
// place's type and copied when it reads another place.
std::optional<int64_t> assigned(Lower& lw, const std::optional<ast::BinOp>& opr, int64_t old, const ast::Expr& value,
                                       const Ty& ty, const ast::Pos& pos) {
    // `old` was read by the caller before this point, so a compound assignment works on the value
    // from before the right side ran. For a plain assignment it is -1 and must not be used. An
    // empty result means the caller stores nothing.
    auto r = lw.lower_value(value, ty);
    if (!r) return std::nullopt;
    if (opr) {
        auto nv = lw.binary(*opr, Val{old, ty}, *r, pos);
        if (!nv) return std::nullopt;
        return nv->id;
    }
    return lw.stored_value(value, *r, ty, pos);
}

void lower_assign(Lower& lw, const ast::Expr& target, const std::optional<ast::BinOp>& opr, const ast::Expr& value,
                         const ast::Pos& pos) {
    // The body calls itself for rewritten targets (a field of self, a grid cell, a hoisted place).
    // Keeping track_sum out here makes it run once per source assignment, on the target as
    // written.
    lower_assign_body(lw, target, opr, value, pos);
    if (lw.tk.in_chunk) track_sum(lw, target);
}

void lower_assign_body(Lower& lw, const ast::Expr& target, const std::optional<ast::BinOp>& opr, const ast::Expr& value,
                              const ast::Pos& pos) {
    switch (target.kind()) {
        case ast::Expr::Kind::Name: {
            const auto& n = std::get<ast::Expr::Name>(target.v);
            auto key = lw.lookup(n.name);
            // The lookup comes first, so a local of the same name hides the field.
            if (!key && is_self_field(lw, n.name)) {
                // `size += 1` in a method assigns the field, as `self.size += 1`.
                ast::Expr field{ast::Expr::Member{ast::Expr{ast::Expr::Name{"self", n.pos}}, n.name, n.pos}};
                lower_assign_body(lw, field, opr, value, pos);
                return;
            }
            if (!key) {
                lw.problem(n.pos, "unknown name `" + n.name + "`");
                return;
            }
            Ty ty = lw.var_ty.get_or(*key, Ty::Unknown());
            // This and the next special form replace a plain store as a whole, so each returns at
            // once. A compound assignment needs the old value and skips them.
            if (!opr && drop_front_assign(lw, target, ty, value)) return;
            if (!opr)
                if (auto shared = rebind_assign(lw, *key, ty, value, pos)) {
                    // NO_VALUE means the assignment is done but the variable has no new value to
                    // take.
                    if (*shared != NO_VALUE) lw.write_var(*key, lw.cur, *shared);
                    return;
                }
            if (!opr) mark_dying_big(lw, *key, n.name, value);
            // Expressions assign no variables: the value before the right
            // side is the value after it.
            // `mut xs := []` then `xs = ys`: the value settles the list's element
            // type as a first push does.
            bool pending_list = ty.tag == TyTag::List && ty.e().is_unknown();
            // An open type can't serve as the type to convert to, so pending maps, pending lists
            // and optionals of unknown type take their own routes. A compound assignment goes to
            // `assigned` whatever the type, with the old value read first.
            auto stored = !opr && (is_pending_map(ty) || pending_list) ? settle_coll(lw, *key, value, pos)
                          : !opr && ty.tag == TyTag::Opt && ty.t().is_unknown()
                              ? assign_open_opt(lw, target, value, ty, pos)
                              : assigned(lw, opr, opr ? lw.read_var(*key, lw.cur) : -1, value, ty, pos);
            // Cleared before the failure check, so the mark set for this right side can't reach
            // the next statement even when lowering failed.
            clear_dying_big();
            if (!stored) return;
            int64_t id = *stored;
            if (!opr) end_called_group(lw, value, Val{id, ty});
            // From here on only the id that assign_param gives back may be used. uniq_reassign
            // sees it while the variable still holds its old value, so it must stay ahead of
            // write_var.
            id = assign_param(lw, *key, ty, id, pos);
            uniq_reassign(lw, *key, id);
            lw.write_var(*key, lw.cur, id);
            if (opr) {
                lw.movable.remove(lw.fn_name + "|" + *key);
            } else {
                note_assigned(lw, *key, value);
            }
            // Here the variable stands for a list element: `first` is the list's value and
            // `second` the variable holding the index. The new value is also written back into the
            // list, else the list would keep the old element.
            if (const auto* fm = lw.for_mut.find(*key)) {
                int64_t i = lw.read_var(fm->second, lw.cur);
                lw.emit_void(packed(-1, Opcode::Set, {fm->first, i, id}, 0, 0.0, "", lw.bounds_site(pos)));
            }
            return;
        }
        case ast::Expr::Kind::Index: {
            const auto& ix = std::get<ast::Expr::Index>(target.v);
            if (!opr)
                if (auto t = path_ty(lw, target); t && drop_front_assign(lw, target, *t, value)) return;
            if (auto cell = grid_place(lw, *ix.recv, *ix.index, ix.pos)) {
                lower_assign_body(lw, *cell, opr, value, pos);
                return;
            }
            // Must come before the receiver is lowered: a receiver loaded now could be out of date
            // once the right side has changed the list.
            if (assign_after_rhs(lw, target, opr, value, pos)) return;
            auto r = lw.lower_value(*ix.recv, std::nullopt);
            if (!r) return;
            ast::Pos ipos = expr_pos(*ix.index);
            if (r->ty.is_coll()) {
                lower_map_assign(lw, *r, *ix.index, opr, value, pos, ipos, with_log_mutex(lw, *ix.recv));
                return;
            }
            if (r->ty.tag != TyTag::List || r->ty.e().is_unknown()) {
                lw.problem(ipos, "indexing a `" + r->ty.name() + "` isn't in the native subset yet");
                return;
            }
            if (flat_assign(lw, *r, *ix.index, opr, value, pos)) return;
            auto i = lw.lower_value(*ix.index, Ty::Int());
            if (!i) return;
            int64_t iv = lw.convert(*i, Ty::Int(), ipos);
            Ty e = r->ty.e();
            // For `xs[i] += f()` the order is receiver, index, old element, `f()`, store. An index
            // out of range thus traps before `f()` runs.
            int64_t old = opr ? lw.checked(Opcode::Get, {r->id, iv}, lw.bounds_site(ipos), e) : -1;
            auto stored = assigned(lw, opr, old, value, e, pos);
            if (!stored) return;
            // Done after the right side, which may still read the old element, and before the Set
            // that overwrites it.
            if (!opr) uniq_drop_elem(lw, r->id, iv, e, ipos);
            // A negative result means there is no log to write for this receiver. The log entry
            // has to come before the Set, while the old element is still in place.
            if (int64_t mx = with_log_mutex(lw, *ix.recv); mx >= 0) {
                // The index is checked before the log reads the element.
                if (!opr) lw.checked(Opcode::Get, {r->id, iv}, lw.bounds_site(ipos), e);
                with_log_elem(lw, mx, r->id, iv, e);
            }
            lw.emit_void(packed(-1, Opcode::Set, {r->id, iv, *stored}, 0, 0.0, "", lw.bounds_site(ipos)));
            watch_note(lw, pos, *r, "set", Val{*stored, e}, "index", Val{iv, Ty::Int()});
            return;
        }
        case ast::Expr::Kind::Member: {
            const auto& m = std::get<ast::Expr::Member>(target.v);
            if (!opr)
                if (auto t = place_ty(lw, target); t && drop_front_assign(lw, target, *t, value)) return;
            if (assign_after_rhs(lw, target, opr, value, pos)) return;
            assign_member(lw, *m.recv, m.name, opr, value, m.name_pos, pos);
            return;
        }
        default: lw.problem(pos, "this assignment target isn't in the native subset yet"); return;
    }
}

// True means the assignment was dealt with here, also when lowering failed, so the caller must
// stop. False means nothing was emitted and the caller goes on as usual.
bool assign_after_rhs(Lower& lw, const ast::Expr& target, const std::optional<ast::BinOp>& opr, const ast::Expr& value,
                             const ast::Pos& pos) {
    // A field of an element, `t.nodes[i].left = t.insert(..)`, is a place
    // in the list's storage that the right side may move as much as an
    // element of an element is.
    const auto* ix = std::get_if<ast::Expr::Index>(&target.v);
    const auto* m = std::get_if<ast::Expr::Member>(&target.v);
    if (opr || (!ix && !m)) return false;
    const ast::Expr& recv0 = ix ? *ix->recv : *m->recv;
    if (!is_part_place(recv0)) return false;
    auto path = place_path(target);
    // In `t.nodes[i].left = t.insert(..)` the receiver's path {"t"} is a prefix of the target's,
    // so the right side runs first. With `u.insert(..)` the paths differ at step 0 and the plain
    // order stays.
    if (!path || !rhs_touches(value, *path)) return false;
    // The indexes are still evaluated before the right side, as written, and just once. Only the
    // loads that lead to the place wait until afterwards.
    auto recv = hoist_place(lw, recv0);
    if (!recv) return true;
    std::optional<ast::Expr> index;
    if (ix) {
        index = hoist_value(lw, *ix->index);
        if (!index) return true;
    }
    // No type is asked for, since the place hasn't been loaded yet. The conversion happens when
    // the hidden local is assigned below.
    auto r = lw.lower_value(value, std::nullopt);
    if (!r) return true;
    std::string hidden = "~r" + std::to_string(lw.nvars);
    lw.declare(hidden, r->ty, r->id);
    ast::Expr place = ix ? ast::Expr{ast::Expr::Index{*recv, *index, ix->pos}}
                         : ast::Expr{ast::Expr::Member{*recv, m->name, m->name_pos}};
    // The right side is now a bare name that touches nothing, so assign_after_rhs answers false
    // this time and the recursion ends.
    lower_assign_body(lw, place, std::nullopt, name_expr_assign(hidden, expr_pos(value)), pos);
    return true;
}

// Rebuilds the place with each index replaced by a hidden local, receivers first, so indexes run
// from left to right. With nvars at 7 once `f()` is lowered, `a[f()].b` becomes `a[~h7].b`. Names
// and fields stay as they are and are read anew after the right side.
std::optional<ast::Expr> hoist_place(Lower& lw, const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Index) {
        const auto& ix = std::get<ast::Expr::Index>(e.v);
        auto recv = hoist_place(lw, *ix.recv);
        if (!recv) return std::nullopt;
        auto index = hoist_value(lw, *ix.index);
        if (!index) return std::nullopt;
        return ast::Expr{ast::Expr::Index{*recv, *index, ix.pos}};
    }
    if (e.kind() == ast::Expr::Kind::Member) {
        const auto& m = std::get<ast::Expr::Member>(e.v);
        auto recv = hoist_place(lw, *m.recv);
        if (!recv) return std::nullopt;
        return ast::Expr{ast::Expr::Member{*recv, m.name, m.name_pos}};
    }
    // The caller has already found a path for the target, so what arrives here is the root name.
    return e;
}

std::optional<ast::Expr> hoist_value(Lower& lw, const ast::Expr& e) {
    // The local keeps the index as it was: if the right side changes `i`, the place still uses the
    // value from before.
    auto v = lw.lower_value(e, std::nullopt);
    if (!v) return std::nullopt;
    std::string hidden = "~h" + std::to_string(lw.nvars);
    lw.declare(hidden, v->ty, v->id);
    return name_expr_assign(hidden, expr_pos(e));
}

}  // namespace zyl::mir

// `q = q[a..b]` and `q = q.concat(ys)` on a list variable or field, or on a
// list element or map entry (`b[i] = b[i][1..]`, `m[k] = m[k][1..]`): the
// old list is gone once the new one is stored, so the elements outside a..b
// are dropped, or ys appended, where the list lies instead of copying the
// rest (a queue popped from the front, a stack cut from the back, a list
// grown by concatenation, stay linear).
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// A field path on a variable, `q.items` or `a.b.items`: read twice, it
// names one list.
bool field_path(const ast::Expr& e) {
    const ast::Expr* x = &e;
    while (const auto* m = std::get_if<ast::Expr::Member>(&x->v)) x = &*m->recv;
    return x->kind() == ast::Expr::Kind::Name;
}

// The range of `target[a..b]` with either bound left out, or null.
const ast::Expr::Range* keep_range(const ast::Expr& value, const ast::Expr& target) {
    const auto* ix = std::get_if<ast::Expr::Index>(&value.v);
    if (!ix || !same_expr(*ix->recv, target)) return nullptr;
    const auto* r = std::get_if<ast::Expr::Range>(&ix->index->v);
    if (!r || (!r->lo && !r->hi)) return nullptr;
    return r;
}

// An element or entry of a list or map on a field path, `b[i]` or
// `a.m[k]`, its key of names, literals and arithmetic: read twice, it names
// one list while the names keep their values (added to keys).
bool element_path(const ast::Expr& e, std::vector<std::string>& keys) {
    const auto* ix = std::get_if<ast::Expr::Index>(&e.v);
    return ix && ix->index->kind() != ast::Expr::Kind::Range && field_path(*ix->recv) &&
           stable_key(*ix->index, keys, 0);
}

bool mutates_any(const ast::Expr& e, const std::vector<std::string>& names) {
    for (const auto& n : names)
        if (expr_mutates(e, n)) return true;
    return false;
}

bool bound_mutates(const std::optional<Box<ast::Expr>>& b, const std::vector<std::string>& names) {
    return b && mutates_any(**b, names);
}

// The argument of `target.concat(ys)`, or null.
const ast::Expr* concat_arg(const ast::Expr& value, const ast::Expr& target) {
    const auto* m = std::get_if<ast::Expr::Method>(&value.v);
    if (!m || m->name != "concat" || m->args.size() != 1 || m->args[0].label || m->args[0].mutable_ || m->args[0].moved ||
        !same_expr(*m->recv, target))
        return nullptr;
    return &m->args[0].value;
}

// Whether the list at target may change where it lies: a local or a field
// path on one, of a list kind the runtime edits in place. Records kept in
// place, lists that own resources, a loop's element written back and names
// that borrow their storage keep the copy; a `mut` parameter's list is the
// caller's to change. Records kept in place may still be cut to a range:
// the collector reads no record past the length.
bool in_place_list(Lower& lw, const Ty& ty, const std::string& key, bool range) {
    bool borrowed = lw.param_keys.has(key) && !lw.mut_params.find(key);
    return !((!range && flat_list_struct(lw, ty)) || is_uniq(lw, ty) || is_uniq(lw, ty.e()) ||
             lw.for_mut.find(key) || borrowed || lw.tk.in_chunk);
}

void drop_front(Lower& lw, const Ty& ty, int64_t list, int64_t k) {
    if (auto fs = flat_list_struct(lw, ty)) {
        int64_t eb = 8 * (int64_t)flat_slots(lw, *fs).size();
        int64_t kind = flat_has_refs(lw, *fs) ? 32 + eb / 8 : 11;
        lw.call("rt.flat_drop_front", {list, k, lw.konst(eb, Ty::Int()), lw.konst(kind, Ty::Int())}, Ty::Unit());
        return;
    }
    lw.call("rt.list_drop_front", {list, k, width_of(lw, ty.e())}, Ty::Unit());
}

void rebound(Lower& lw, const ast::Expr& target, const std::string& key, const Val& l, const ast::Expr& value) {
    if (target.kind() != ast::Expr::Kind::Name) return;
    lw.write_var(key, lw.cur, l.id);
    note_assigned(lw, key, value);
}

}  // namespace

bool drop_front_assign(Lower& lw, const ast::Expr& target, const Ty& ty, const ast::Expr& value) {
    if (!lw.opts.on("dropfront") || ty.tag != TyTag::List || ty.e().is_unknown()) return false;
    auto root = path_root(target);
    auto key = root ? lw.lookup(*root) : std::nullopt;
    if (!key) return false;
    // The names a bound must leave alone: the root, and an element's key.
    std::vector<std::string> names{*root};
    if (!field_path(target) && !element_path(target, names)) return false;
    const auto* r = keep_range(value, target);
    if (!in_place_list(lw, ty, *key, r != nullptr)) return false;
    // The list is read where the right side reads it, with that read's
    // checks and trap (an element out of range, a missing key).
    auto read_list = [&](const ast::Expr& recv) { return lw.lower_value(recv, std::nullopt); };
    if (r) {
        // A bound that changes the list is evaluated after the list is read.
        if (bound_mutates(r->lo, names) || bound_mutates(r->hi, names)) return false;
        auto l = read_list(*std::get<ast::Expr::Index>(value.v).recv);
        if (!l) return true;
        int64_t len = lw.op(Opcode::Len, {l->id}, Ty::Int());
        // The slice's own checks and trap.
        auto bs = slice_bounds(lw, len, r->lo, r->hi, r->inclusive, r->pos, RULE_BOUNDS, 7);
        if (!bs) return true;
        if (r->hi) lw.call("rt.list_truncate", {l->id, bs->end}, Ty::Unit());
        if (r->lo) drop_front(lw, ty, l->id, bs->lo);
        rebound(lw, target, *key, *l, value);
        return true;
    }
    const ast::Expr* ys = concat_arg(value, target);
    if (!ys || mutates_any(*ys, names)) return false;
    auto l = read_list(*std::get<ast::Expr::Method>(value.v).recv);
    if (!l) return true;
    auto v = lw.lower_value(*ys, ty);
    if (!v) return true;
    if (!same_ty(v->ty, ty)) {
        lw.unsupported(expr_pos(value), "`.concat()` of a `" + v->ty.name() + "` onto a `" + ty.name() + "`");
        return true;
    }
    // The elements of a list still named elsewhere are copied, as the new
    // list's would be.
    lw.call("rt.list_extend", {l->id, lw.copy_if_place(*ys, *v), width_of(lw, ty.e())}, Ty::Unit());
    rebound(lw, target, *key, *l, value);
    return true;
}

}  // namespace zyl::mir

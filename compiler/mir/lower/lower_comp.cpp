// List slices and the inline check every bounds test of the lowering uses.
#include <limits>

#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

void Lower::check(int64_t cond, int64_t fail) {
    int64_t ok = new_block();
    branch(cond, ok, {}, fail, {});
    seal(ok);
    cur = ok;
}

std::optional<Lower::Bounds> Lower::slice_bounds(int64_t len, const std::optional<Box<ast::Expr>>& lo,
                                                 const std::optional<Box<ast::Expr>>& hi, bool inclusive,
                                                 const ast::Pos& pos, const std::string& rule, int64_t trap) {
    int64_t zero = konst(0, Ty::Int());
    int64_t a = zero;
    if (lo) {
        auto v = lower_value(**lo, Ty::Int());
        if (!v) return std::nullopt;
        a = convert(*v, Ty::Int(), expr_pos(**lo));
    }
    int64_t h = len, b = len;
    if (hi) {
        auto v = lower_value(**hi, Ty::Int());
        if (!v) return std::nullopt;
        h = convert(*v, Ty::Int(), expr_pos(**hi));
        b = inclusive ? op("add", {h, konst(1, Ty::Int())}, Ty::Int()) : h;
    }
    bool closed_hi = inclusive && hi;
    int64_t fail = new_block();
    check(op("le", {zero, a}, Ty::Bool()), fail);
    // h + 1 must not overflow.
    if (closed_hi) check(op("ne", {h, konst(std::numeric_limits<int64_t>::max(), Ty::Int())}, Ty::Bool()), fail);
    check(op("le", {a, b}, Ty::Bool()), fail);
    check(op("le", {b, len}, Ty::Bool()), fail);
    int64_t pass = cur;
    seal(fail);
    cur = fail;
    call("rt.note_len", {len}, Ty::Unit());
    std::string opname = closed_hi ? "..=" : "..";
    int64_t site = add_site(rule, "slice", opname, pos);
    emit_void(packed(-1, "trap", {a, h}, trap, 0.0, opname, site));
    finish(unreachable_term());
    cur = pass;
    return Bounds{a, b};
}

OptVal Lower::lower_slice(const Val& list, const ast::Expr::Range& r, const ast::Pos& pos) {
    if (list.ty.tag != TyTag::List || list.ty.e().is_unknown())
        return unsupported(pos, "slicing a `" + list.ty.name() + "`");
    int64_t len = op("len", {list.id}, Ty::Int());
    auto bs = slice_bounds(len, r.lo, r.hi, r.inclusive, pos, RULE_BOUNDS, 7);
    if (!bs) return std::nullopt;
    const Ty& e = list.ty.e();
    int64_t w = konst(e.elem_bytes(), Ty::Int());
    int64_t s = call("rt.list_slice", {list.id, bs->lo, bs->end, w}, list.ty);
    // The slice must not share its elements' objects with the list.
    if (is_shared_ty(e)) s = copy_value(Val{s, list.ty});
    return Val{s, list.ty};
}

}  // namespace zyl::mir

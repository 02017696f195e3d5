// The vocabulary the list runtime entries are driven by: element widths,
// comparison kinds, widening narrow lists to words, and the optional of an
// element read from a list.
#include "mir/lower/data/enums.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

int64_t ord_kind(const Ty& t) {
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Char: return 0;
        // u64 words order unsigned; the other sized kinds reach the runtime
        // as words holding their value (narrow lists widened first).
        case TyTag::Sized: return t.is_sized(IntKind::U64) ? 3 : 0;
        case TyTag::Str: return 1;
        case TyTag::Float:
        case TyTag::F32: return 2;
        case TyTag::List: {
            int64_t k = ord_kind(t.e());
            if (k < 0 || k >= 8) return -1;
            // Rows in narrow storage: their width and signedness above the kind.
            int64_t w = t.e().elem_bytes();
            if (w < 8) k += 64 * w + (narrow_signed_elem(t.e()) ? 32 : 0);
            return k + 8;
        }
        default: return -1;
    }
}

int64_t elem_kind(const Ty& t) {
    if (t.tag == TyTag::Bool) return 0;
    return ord_kind(t);
}

// Sorting and extremes of bools: false (0) before true (1) as plain words.
int64_t sort_kind(const Ty& t) { return t.tag == TyTag::Bool ? 0 : ord_kind(t); }

// The sized u8 boxes like every sized integer; only the byte of `bytes` has no optional.
bool has_optional_form(const Ty& t) {
    return !tag_in(t, {TyTag::U8, TyTag::Ptr, TyTag::Any, TyTag::Unknown, TyTag::Unit, TyTag::Group, TyTag::GroupOf,
                       TyTag::Vec2, TyTag::Vec4});
}

int64_t width_of(Lower& lw, const Ty& e) { return lw.konst(e.elem_bytes(), Ty::Int()); }

bool narrow_signed_elem(const Ty& e) {
    return e.is_sized() && int_kind_signed(e.int_kind) && e.elem_bytes() < 8;
}

int64_t widen_list(Lower& lw, const Val& l, const Ty& e) {
    if (e.elem_bytes() == 8) return l.id;
    const char* entry = narrow_signed_elem(e) ? "rt.list_widen_signed" : "rt.list_widen";
    return lw.call(entry, {l.id, width_of(lw, e)}, l.ty);
}

// The word a runtime search compares: floats by their bits.
int64_t elem_word(Lower& lw, const Val& v, const Ty& e, const ast::Pos& pos) {
    int64_t x = lw.convert(v, e, pos);
    if (!e.is_float()) return x;
    return lw.emit(prim_inst(Prim::FloatBits, {x}), Ty::Int());
}

// == and != of lists whose elements the runtime compares by itself.
OptVal list_equal(Lower& lw, ast::BinOp opr, const Val& l, const Val& r) {
    if (l.ty.tag != TyTag::List || (opr != ast::BinOp::Eq && opr != ast::BinOp::Ne)) return std::nullopt;
    const Ty& e = l.ty.e();
    int64_t k = elem_kind(e);
    if (k < 0) return std::nullopt;
    int64_t eq = lw.call("rt.list_eq", {l.id, r.id, lw.konst(k, Ty::Int()), width_of(lw, e)}, Ty::Bool());
    if (opr == ast::BinOp::Ne) eq = lw.op(Opcode::Not, {eq}, Ty::Bool());
    return Val{eq, Ty::Bool()};
}

Val present(Lower& lw, const Val& v) {
    Ty o = Ty::Opt(v.ty);
    const Ty& t = v.ty;
    if (tag_in(t, {TyTag::Int, TyTag::Char, TyTag::Sized}) || (t.tag == TyTag::Enum && is_flat(lw, t.n)))
        return Val{lw.call("rt.box", {v.id}, o), o};
    if (t.is_float()) return Val{lw.call("rt.boxf", {v.id}, o), o};
    if (t.tag == TyTag::Bool) return Val{lw.call("rt.box_bool", {v.id}, o), o};
    if (t.tag == TyTag::Opt) return Val{lw.op(Opcode::Copy, {lw.call("rt.box_opt", {v.id}, Ty::Int())}, o), o};
    return Val{lw.op(Opcode::Copy, {v.id}, o), o};
}

int64_t unwrap_word(Lower& lw, const Val& o) {
    const Ty& t = o.ty.t();
    if (tag_in(t, {TyTag::Int, TyTag::Char, TyTag::Sized})) return lw.call("rt.unbox", {o.id}, t);
    if (t.is_float()) return lw.call("rt.unboxf", {o.id}, t);
    if (t.tag == TyTag::Bool) return lw.call("rt.unbox_bool", {o.id}, t);
    if ((t.tag == TyTag::Enum && is_flat(lw, t.n)) || t.tag == TyTag::Opt)
        return lw.op(Opcode::Copy, {lw.call("rt.unbox", {o.id}, Ty::Int())}, t);
    return lw.op(Opcode::Copy, {o.id}, t);
}

bool raw_scalar(const Ty& t) { return tag_in(t, {TyTag::Int, TyTag::Char, TyTag::Sized, TyTag::Bool, TyTag::Float}); }

// The element at i where c holds (i itself with flag), else none; raw, the
// element or zero of its type with the found flag in `raw_found`, for an
// `else` or an `if` that opens the read at once with no optional between.
Val read_where(Lower& lw, const Val& r, int64_t c, int64_t i, const Ty& t, bool flag, bool drop_last, bool raw) {
    Ty o = raw ? t : Ty::Opt(t);
    int64_t join = lw.new_block();
    int64_t p = lw.new_value(o, ""), found = raw ? lw.new_value(Ty::Bool(), "") : -1;
    lw.blocks[join].params.push_back(p);
    if (raw) lw.blocks[join].params.push_back(found);
    int64_t yes = lw.new_block(), no = lw.new_block();
    lw.branch(c, yes, {}, no, {});
    lw.seal(yes);
    lw.seal(no);
    lw.cur = yes;
    int64_t v = flag ? i : list_elem_in_range(lw, r.id, i, t);
    if (drop_last) lw.call("rt.list_drop_last", {r.id}, Ty::Unit());
    if (raw)
        lw.jump(join, {v, lw.konst(1, Ty::Bool())});
    else
        lw.jump(join, {present(lw, Val{v, t}).id});
    lw.cur = no;
    if (raw)
        lw.jump(join, {t.tag == TyTag::Float ? lw.fkonst(0.0) : lw.konst(0, t), lw.konst(0, Ty::Bool())});
    else
        lw.jump(join, {lw.konst(0, o)});
    lw.seal(join);
    lw.cur = join;
    if (raw) lw.raw_found = found;
    return Val{p, o};
}

OptVal opt_at(Lower& lw, const Val& r, int64_t c, int64_t i, const Ty& t, bool flag, const ast::Pos& pos) {
    if (!has_optional_form(t)) return lw.unsupported(pos, "an optional `" + t.name() + "`");
    bool raw = lw.raw_opt && raw_scalar(t);
    lw.raw_opt = false;
    return read_where(lw, r, c, i, t, flag, false, raw);
}

// The else part of a read that found nothing: a fallback value jumps to the
// join, a leaving statement must leave.
void else_part(Lower& lw, const ast::Else& els, const Ty& t, int64_t join, const ast::Pos& pos) {
    switch (els.kind()) {
        case ast::Else::Kind::Fallback: lw.fallback_jump(std::get<ast::Else::Fallback>(els.v).value, t, join, pos); break;
        case ast::Else::Kind::Leave: {
            // `break` and `continue` leave into a fresh unreachable block.
            int64_t from = lw.cur;
            lw.lower_stmt(*std::get<ast::Else::Leave>(els.v).stmt);
            if (!left_since(lw, from)) lw.problem(pos, "this `else` must leave: `return`, `break` or `continue`");
            break;
        }
        case ast::Else::Kind::Handler: handler_jump(lw, std::get<ast::Else::Handler>(els.v), t, join); break;
    }
}

}  // namespace zyl::mir

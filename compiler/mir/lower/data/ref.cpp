// `ref` values: a struct, list, map or set is shared as the heap object it
// already is (after the copy that value semantics asks for); a number,
// bool, char, string, enum, optional, bytes or tuple goes into a fresh
// one-word cell.
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

bool is_cell_content(const Ty& t) {
    return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Char, TyTag::Sized, TyTag::F32,
                      TyTag::Enum, TyTag::Opt, TyTag::Bytes, TyTag::Tuple});
}

bool ref_inner_ok(const Ty& t) {
    return tag_in(t, {TyTag::Struct, TyTag::List, TyTag::Map, TyTag::Set}) || is_cell_content(t);
}

}  // namespace

std::optional<Ty> ref_inner(const Ty& t) {
    if (t.tag != TyTag::Ref) return std::nullopt;
    return t.t();
}

// A receiver read through a `ref`: the content, after checking that no `mut`
// access through another copy of the reference is half way through.
Val deref_use(Lower& lw, const Val& v, const ast::Pos& pos) {
    auto inner = ref_inner(v.ty);
    if (!inner) {
        lw.ref_recv = -1;
        return v;
    }
    int64_t busy = lw.call("rt.refcell_busy", {v.id}, Ty::Bool());
    int64_t ok = check_branch(lw, lw.op(Opcode::Not, {busy}, Ty::Bool()));
    trap_open(lw, RULE_REF_BUSY, pos);
    say(lw, "this `ref` cell is used while a `mut` access to it is in progress (another copy of the reference is being "
        "changed)");
    trap_close(lw, pos);
    lw.cur = ok;
    lw.ref_recv = v.id;
    if (is_cell_content(*inner)) return Val{load(lw, v.id, 0, *inner), *inner};
    return Val{v.id, *inner};
}

bool refcell_mutates(Lower& lw, int64_t cell, const std::string& key) {
    const ast::FnDecl* d = lw.fn_decl.find(key);
    return cell >= 0 && d && d->receiver && d->receiver->mutable_;
}

int64_t refcell_enter(Lower& lw, int64_t cell) {
    return cell < 0 ? -1 : lw.call("rt.refcell_enter", {cell}, Ty::Int());
}

void refcell_leave(Lower& lw, int64_t cell, int64_t token) {
    if (token >= 0) lw.call("rt.refcell_leave", {cell, token}, Ty::Unit());
}

namespace {

// The "text.ref." and "textb.ref." functions of a `ref` type, queued once.
std::string queue_ref_text(Lower& lw, const Ty& t, const Ty& inner) {
    std::string key = "ref." + inner.name();
    if (!lw.sigs.has("text." + key)) {
        lw.sigs.set("text." + key, Sig{{t}, Ty::Str(), false});
        lw.sigs.set("textb." + key, Sig{{builder_ty(), t}, Ty::Unit(), false});
        lw.text_queue.push_back(key);
        lw.ref_texts.set("text." + key, t);
    }
    return key;
}

}  // namespace

int64_t ref_text_call(Lower& lw, const Ty& t, int64_t v) {
    auto inner = ref_inner(t);
    if (!inner) return lw.str_value("");
    return lw.call("text." + queue_ref_text(lw, t, *inner), {v}, Ty::Str());
}

void ref_text_into(Lower& lw, int64_t b, const Ty& t, int64_t v) {
    auto inner = ref_inner(t);
    if (!inner) return;
    call_guarded(lw, "textb." + queue_ref_text(lw, t, *inner), {b, v}, Ty::Unit());
}

// "ref " and the content's text; a cell met again while it is being shown
// (a cycle through references) shows as "ref ...".
bool gen_ref_text(Lower& lw, const std::string& key, const Ty& t) {
    auto inner = ref_inner(t);
    if (!inner) return false;
    Ids ps = lw.begin_fn("text." + key, Ty::Str(), {t});
    gen_text_pair(lw, key, t, ps[0], [&](int64_t b, int64_t o) {
        int64_t shown = lw.call("rt.refcell_show", {o}, Ty::Int());
        int64_t cyc = lw.new_block(), body = lw.new_block();
        lw.branch(lw.op(Opcode::Ne, {shown, lw.konst(0, Ty::Int())}, Ty::Bool()), cyc, {}, body, {});
        lw.seal(cyc);
        lw.seal(body);
        lw.cur = cyc;
        put_const(lw, b, "ref ...");
        lw.finish(return_of(-1));
        lw.cur = body;
        put_const(lw, b, "ref ");
        put_value_text(lw, b, is_cell_content(*inner) ? Val{load(lw, o, 0, *inner), *inner} : Val{o, *inner});
        lw.call("rt.refcell_unshow", {o}, Ty::Unit());
    });
    return true;
}

std::optional<Ty> ref_type(Lower& lw, const ast::TypeRef& inner) {
    auto t = lw.type_of(inner);
    if (!t || !ref_inner_ok(*t)) return std::nullopt;
    return Ty::Ref(*t);
}

OptVal lower_new_ref(Lower& lw, const ast::Expr::NewRef& r, const std::optional<Ty>& want) {
    std::optional<Ty> inner;
    if (want && want->tag == TyTag::Ref && !want->t().is_unknown()) inner = want->t();
    auto v = lw.lower_value(*r.value, inner);
    if (!v) return std::nullopt;
    Ty t = Ty::Ref(v->ty);
    // A record's or a collection's own block is the cell: the value is
    // retyped, so a loop that carries the cell passes a `ref` on its edges.
    switch (v->ty.tag) {
        case TyTag::Struct: return Val{lw.op(Opcode::Copy, {copy_value(lw, *v)}, t), t};
        case TyTag::List:
        case TyTag::Map:
        case TyTag::Set: return Val{lw.op(Opcode::Copy, {lw.copy_if_place(*r.value, *v)}, t), t};
        default: {
            // Any other value the check lets a `ref` hold goes into a cell
            // of its own: an enum, an optional, bytes or a tuple (copied,
            // since a tuple's elements can be assigned).
            if (!is_cell_content(v->ty)) return lw.unsupported(r.pos, "`ref` of a `" + v->ty.name() + "`");
            int64_t inner = v->ty.tag == TyTag::Tuple ? lw.copy_if_place(*r.value, *v) : v->id;
            int64_t c = lw.call("rt.obj_new", {lw.konst(8, Ty::Int()), lw.konst(RECORD_KIND, Ty::Int())}, t);
            store(lw, c, 0, inner);
            return Val{c, t};
        }
    }
}

}  // namespace zyl::mir

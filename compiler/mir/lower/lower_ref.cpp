// `ref` values: a struct, list, map or set is shared as the heap object it
// already is (after the copy that value semantics asks for); a number,
// bool, char or string goes into a fresh one-word cell.
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

namespace {

bool ref_inner_ok(const Ty& t) {
    return tag_in(t, {TyTag::Struct, TyTag::List, TyTag::Map, TyTag::Set, TyTag::Int, TyTag::Float, TyTag::Bool,
                      TyTag::Str, TyTag::Char, TyTag::Sized});
}

bool is_cell_content(const Ty& t) {
    return tag_in(t, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::Str, TyTag::Char, TyTag::Sized});
}

}  // namespace

std::optional<Ty> ref_inner(const Ty& t) {
    if (t.tag != TyTag::Ref) return std::nullopt;
    return t.t();
}

// A receiver read through a `ref`: the content, after checking that no `mut`
// access through another copy of the reference is half way through.
Val Lower::deref_use(const Val& v, const ast::Pos& pos) {
    auto inner = ref_inner(v.ty);
    if (!inner) {
        ref_recv = -1;
        return v;
    }
    int64_t busy = call("rt.refcell_busy", {v.id}, Ty::Bool());
    int64_t ok = check_branch(op(Opcode::Not, {busy}, Ty::Bool()));
    trap_open(RULE_REF_BUSY, pos);
    say("this `ref` cell is used while a `mut` access to it is in progress (another copy of the reference is being "
        "changed)");
    trap_close(pos);
    cur = ok;
    ref_recv = v.id;
    if (is_cell_content(*inner)) return Val{load(v.id, 0, *inner), *inner};
    return Val{v.id, *inner};
}

int64_t Lower::refcell_enter(int64_t cell, const std::string& key) {
    const ast::FnDecl* d = fn_decl.find(key);
    if (cell < 0 || !d || !d->receiver || !d->receiver->mutable_) return -1;
    return call("rt.refcell_enter", {cell}, Ty::Int());
}

void Lower::refcell_leave(int64_t cell, int64_t token) {
    if (token >= 0) call("rt.refcell_leave", {cell, token}, Ty::Unit());
}

int64_t Lower::ref_text_call(const Ty& t, int64_t v) {
    auto inner = ref_inner(t);
    if (!inner) return str_value("");
    std::string name = "text.ref." + inner->name();
    if (!sigs.has(name)) {
        sigs.set(name, Sig{{t}, Ty::Str(), false});
        text_queue.push_back("ref." + inner->name());
        ref_texts.set(name, t);
    }
    return call(name, {v}, Ty::Str());
}

// "ref " and the content's text; a cell met again while it is being shown
// (a cycle through references) shows as "ref ...".
bool Lower::gen_ref_text(const std::string& name, const Ty& t) {
    auto inner = ref_inner(t);
    if (!inner) return false;
    Ids ps = begin_fn(name, Ty::Str(), {t});
    int64_t o = ps[0];
    int64_t shown = call("rt.refcell_show", {o}, Ty::Int());
    int64_t cyc = new_block(), body = new_block();
    branch(op(Opcode::Ne, {shown, konst(0, Ty::Int())}, Ty::Bool()), cyc, {}, body, {});
    seal(cyc);
    seal(body);
    cur = cyc;
    finish(return_of(str_value("ref ...")));
    cur = body;
    Val content = is_cell_content(*inner) ? Val{load(o, 0, *inner), *inner} : Val{o, *inner};
    int64_t txt = value_text(content);
    if (txt < 0) txt = str_value("");
    call("rt.refcell_unshow", {o}, Ty::Unit());
    finish(return_of(call("rt.str_cat", {str_value("ref "), txt}, Ty::Str())));
    end_fn(name, {1, 1});
    return true;
}

std::optional<Ty> Lower::ref_type(const ast::TypeRef& inner) {
    auto t = type_of(inner);
    if (!t || !ref_inner_ok(*t)) return std::nullopt;
    return Ty::Ref(*t);
}

OptVal Lower::lower_new_ref(const ast::Expr::NewRef& r, const std::optional<Ty>& want) {
    std::optional<Ty> inner;
    if (want && want->tag == TyTag::Ref && !want->t().is_unknown()) inner = want->t();
    auto v = lower_value(*r.value, inner);
    if (!v) return std::nullopt;
    Ty t = Ty::Ref(v->ty);
    switch (v->ty.tag) {
        case TyTag::Struct: return Val{copy_value(*v), t};
        case TyTag::List:
        case TyTag::Map:
        case TyTag::Set: return Val{copy_if_place(*r.value, *v), t};
        case TyTag::Int:
        case TyTag::Float:
        case TyTag::Bool:
        case TyTag::Str:
        case TyTag::Char:
        case TyTag::Sized: {
            int64_t c = call("rt.obj_new", {konst(8, Ty::Int()), konst(RECORD_KIND, Ty::Int())}, t);
            store(c, 0, v->id);
            return Val{c, t};
        }
        default: return unsupported(r.pos, "`ref` of a `" + v->ty.name() + "`");
    }
}

}  // namespace zyl::mir

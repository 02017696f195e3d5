// `ref` values: a struct, list, map or set is shared as the heap object it
// already is (after the copy that value semantics asks for); a number,
// bool, char or string goes into a fresh one-word cell.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

namespace {

bool ref_inner_ok(const Ty& t) {
    return tag_in(t, {TyTag::Struct, TyTag::List, TyTag::Map, TyTag::Set, TyTag::Int, TyTag::Float, TyTag::Bool,
                      TyTag::Str, TyTag::Char, TyTag::Sized});
}

}  // namespace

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

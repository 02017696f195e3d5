// `min` and `max` of struct and enum values that can be ordered: through
// the type's own `cmp`, else the generated ordering. A type that declares
// its own `min` or `max` keeps it.
#include "host/text.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

bool is_ord_minmax(Lower& lw, const std::string& key, const Ty& t, const std::vector<ast::Arg>& args) {
    if (args.size() != 1 || args[0].label || lw.sigs.has(key)) return false;
    if (!text::ends_with(key, ".min") && !text::ends_with(key, ".max")) return false;
    return tag_in(t, {TyTag::Struct, TyTag::Enum});
}

OptVal ord_minmax(Lower& lw, const std::string& key, const Val& a, const ast::Arg& arg, const ast::Pos& pos) {
    auto b = lw.lower_value(arg.value, a.ty);
    if (!b) return std::nullopt;
    if (!same_ty(a.ty, b->ty)) return lw.unsupported(pos, "`" + key + "` with an argument of another type");
    // The argument is compared with the receiver: equal values give the
    // receiver.
    int64_t c;
    if (auto key = own_method(lw, a.ty, "cmp")) {
        c = lw.call_direct(*key, {b->id, a.id}, Ty::Enum("Ordering"), pos, "cmp");
    } else {
        auto o = lower_cmp(lw, *b, a, pos);
        if (!o) return std::nullopt;
        c = o->id;
    }
    int64_t want = lw.konst(text::ends_with(key, ".max") ? 2 : 0, Ty::Int());
    int64_t pick = lw.op(Opcode::Eq, {c, want}, Ty::Bool());
    int64_t join = lw.new_block();
    int64_t r = lw.new_value(a.ty, "");
    lw.blocks[join].params.push_back(r);
    int64_t other = lw.new_block();
    int64_t bv = lw.copy_if_place(arg.value, *b);
    lw.branch(pick, join, {bv}, other, {});
    lw.seal(other);
    lw.cur = other;
    lw.jump(join, {a.id});
    lw.seal(join);
    lw.cur = join;
    return Val{r, a.ty};
}

}  // namespace zyl::mir

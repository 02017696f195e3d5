// `min` and `max` of struct and enum values that can be ordered: through
// the type's own `cmp`, else the generated ordering. A type that declares
// its own `min` or `max` keeps it.
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool Lower::is_ord_minmax(const std::string& key, const Ty& t, const std::vector<ast::Arg>& args) {
    if (args.size() != 1 || args[0].label || this->sigs.has(key)) return false;
    if (!text::ends_with(key, ".min") && !text::ends_with(key, ".max")) return false;
    return tag_in(t, {TyTag::Struct, TyTag::Enum});
}

OptVal Lower::ord_minmax(const std::string& key, const Val& a, const ast::Arg& arg, const ast::Pos& pos) {
    auto b = this->lower_value(arg.value, a.ty);
    if (!b) return std::nullopt;
    if (!same_ty(a.ty, b->ty)) return this->unsupported(pos, "`" + key + "` with an argument of another type");
    // The argument is compared with the receiver: equal values give the
    // receiver.
    int64_t c;
    if (this->sigs.has(a.ty.n + ".cmp")) {
        c = this->call_direct(a.ty.n + ".cmp", {b->id, a.id}, Ty::Enum("Ordering"), pos, "cmp");
    } else {
        auto o = this->lower_cmp(*b, a, pos);
        if (!o) return std::nullopt;
        c = o->id;
    }
    int64_t want = this->konst(text::ends_with(key, ".max") ? 2 : 0, Ty::Int());
    int64_t pick = this->op("eq", {c, want}, Ty::Bool());
    int64_t join = this->new_block();
    int64_t r = this->new_value(a.ty, "");
    this->blocks[join].params.push_back(r);
    int64_t other = this->new_block();
    int64_t bv = this->copy_if_place(arg.value, *b);
    this->branch(pick, join, {bv}, other, {});
    this->seal(other);
    this->cur = other;
    this->jump(join, {a.id});
    this->seal(join);
    this->cur = join;
    return Val{r, a.ty};
}

}  // namespace zyl::mir

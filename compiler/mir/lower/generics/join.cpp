// `xs.join(sep)` on a list of struct or enum values: each element's text,
// as its `to_str` method or printing gives it, joined with the separator in
// one pass.
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

OptVal join_shown(Lower& lw, const Val& list, const Ty& elem, int64_t sep) {
    if (!tag_in(elem, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    std::string show = own_to_str(lw, elem).value_or(elem.n + ".to_str");
    const Sig* sig = lw.sigs.find(show);
    bool own = sig && sig->params.size() == 1 && sig->ret.tag == TyTag::Str;
    // Without its own `to_str`, the text that printing the value shows.
    if (!own && (lw.sigs.has(show) || !text_gap(lw, elem).empty())) return std::nullopt;
    int64_t b = new_builder(lw);
    join_loop(lw, b, list, sep, [&](int64_t i) {
        int64_t x = lw.op(Opcode::Get, {list.id, i}, elem);
        return own ? lw.call(show, {x}, Ty::Str()) : plain_text(lw, Val{x, elem});
    });
    return Val{built_text(lw, b), Ty::Str()};
}

}  // namespace zyl::mir

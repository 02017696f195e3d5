// `xs.join(sep)` on a list of struct or enum values: each element's text,
// as its `to_str` method or printing gives it, joined with the separator in
// one pass.
#include "mir/lower/generics.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/strings.hpp"
#include "mir/lower/types.hpp"

namespace zyl::mir {

OptVal join_shown(Lower& lw, const Val& list, const Ty& elem, int64_t sep) {
    if (!tag_in(elem, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    std::string show = elem.n + ".to_str";
    const Sig* sig = lw.sigs.find(show);
    bool own = sig && sig->params.size() == 1 && sig->ret.tag == TyTag::Str;
    // Without its own `to_str`, the text that printing the value shows.
    if (!own && (lw.sigs.has(show) || !text_gap(lw, elem).empty())) return std::nullopt;
    Ty i_t = Ty::Int();
    int64_t n = lw.op(Opcode::Len, {list.id}, i_t);
    int64_t head = lw.new_block();
    int64_t i = lw.new_value(i_t, "");
    int64_t acc = lw.new_value(Ty::Str(), "");
    lw.blocks[head].params = {i, acc};
    lw.jump(head, {lw.konst(0, i_t), lw.str_value("")});
    lw.cur = head;
    int64_t body = lw.new_block();
    int64_t out = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, out, {});
    lw.cur = body;
    int64_t x = lw.op(Opcode::Get, {list.id, i}, elem);
    int64_t s = own ? lw.call(show, {x}, Ty::Str()) : plain_text(lw, Val{x, elem});
    // The separator goes before every piece but the first.
    int64_t with_sep = lw.new_block();
    int64_t join = lw.new_block();
    int64_t piece = lw.new_value(Ty::Str(), "");
    lw.blocks[join].params = {piece};
    lw.branch(lw.op(Opcode::Eq, {i, lw.konst(0, i_t)}, Ty::Bool()), join, {acc}, with_sep, {});
    lw.cur = with_sep;
    lw.jump(join, {lw.call("rt.str_cat", {acc, sep}, Ty::Str())});
    lw.cur = join;
    int64_t next = lw.call("rt.str_cat", {piece, s}, Ty::Str());
    lw.jump(head, {lw.op(Opcode::Add, {i, lw.konst(1, i_t)}, i_t), next});
    for (int64_t b : {body, with_sep, join, head, out})
        lw.seal(b);
    lw.cur = out;
    return Val{acc, Ty::Str()};
}

}  // namespace zyl::mir

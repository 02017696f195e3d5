// `xs.join(sep)` on a list of struct or enum values: each element's text,
// as its `to_str` method or printing gives it, joined with the separator in
// one pass.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

OptVal Lower::join_shown(const Val& list, const Ty& elem, int64_t sep) {
    if (!tag_in(elem, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    std::string show = elem.n + ".to_str";
    const Sig* sig = sigs.find(show);
    bool own = sig && sig->params.size() == 1 && sig->ret.tag == TyTag::Str;
    // Without its own `to_str`, the text that printing the value shows.
    if (!own && (sigs.has(show) || !text_gap(elem).empty())) return std::nullopt;
    Ty i_t = Ty::Int();
    int64_t n = op(Opcode::Len, {list.id}, i_t);
    int64_t head = new_block();
    int64_t i = new_value(i_t, "");
    int64_t acc = new_value(Ty::Str(), "");
    blocks[head].params = {i, acc};
    jump(head, {konst(0, i_t), str_value("")});
    cur = head;
    int64_t body = new_block();
    int64_t out = new_block();
    branch(op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, out, {});
    cur = body;
    int64_t x = op(Opcode::Get, {list.id, i}, elem);
    int64_t s = own ? call(show, {x}, Ty::Str()) : plain_text(Val{x, elem});
    // The separator goes before every piece but the first.
    int64_t with_sep = new_block();
    int64_t join = new_block();
    int64_t piece = new_value(Ty::Str(), "");
    blocks[join].params = {piece};
    branch(op(Opcode::Eq, {i, konst(0, i_t)}, Ty::Bool()), join, {acc}, with_sep, {});
    cur = with_sep;
    jump(join, {call("rt.str_cat", {acc, sep}, Ty::Str())});
    cur = join;
    int64_t next = call("rt.str_cat", {piece, s}, Ty::Str());
    jump(head, {op(Opcode::Add, {i, konst(1, i_t)}, i_t), next});
    for (int64_t b : {body, with_sep, join, head, out})
        seal(b);
    cur = out;
    return Val{acc, Ty::Str()};
}

}  // namespace zyl::mir

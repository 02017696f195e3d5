// `xs.join(sep)` on a list of struct or enum values: each element's text,
// as its `to_str` method or printing gives it, joined with the separator in
// one pass.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

OptVal Lower::join_shown(const Val& list, const Ty& elem, int64_t sep) {
    if (!tag_in(elem, {TyTag::Struct, TyTag::Enum})) return std::nullopt;
    std::string show = elem.n + ".to_str";
    const Sig* sig = this->sigs.find(show);
    bool own = sig && sig->params.size() == 1 && sig->ret.tag == TyTag::Str;
    // Without its own `to_str`, the text that printing the value shows.
    if (!own && (this->sigs.has(show) || !this->text_gap(elem).empty())) return std::nullopt;
    Ty i_t = Ty::Int();
    int64_t n = this->op("len", {list.id}, i_t);
    int64_t head = this->new_block();
    int64_t i = this->new_value(i_t, "");
    int64_t acc = this->new_value(Ty::Str(), "");
    this->blocks[head].params = {i, acc};
    this->jump(head, {this->konst(0, i_t), this->str_value("")});
    this->cur = head;
    int64_t body = this->new_block();
    int64_t out = this->new_block();
    this->branch(this->op("lt", {i, n}, Ty::Bool()), body, {}, out, {});
    this->cur = body;
    int64_t x = this->op("get", {list.id, i}, elem);
    int64_t s = own ? this->call(show, {x}, Ty::Str()) : this->plain_text(Val{x, elem});
    // The separator goes before every piece but the first.
    int64_t with_sep = this->new_block();
    int64_t join = this->new_block();
    int64_t piece = this->new_value(Ty::Str(), "");
    this->blocks[join].params = {piece};
    this->branch(this->op("eq", {i, this->konst(0, i_t)}, Ty::Bool()), join, {acc}, with_sep, {});
    this->cur = with_sep;
    this->jump(join, {this->call("rt.str_cat", {acc, sep}, Ty::Str())});
    this->cur = join;
    int64_t next = this->call("rt.str_cat", {piece, s}, Ty::Str());
    this->jump(head, {this->op("add", {i, this->konst(1, i_t)}, i_t), next});
    for (int64_t b : {body, with_sep, join, head, out})
        this->seal(b);
    this->cur = out;
    return Val{acc, Ty::Str()};
}

}  // namespace zyl::mir

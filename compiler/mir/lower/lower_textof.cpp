// Texts of lists, tuples, maps, sets and optionals built at run time, the
// same text that `print` writes for them: lists in brackets, tuples in
// parentheses, maps and sets in braces in insertion order, every element
// in its nested text (strings and chars quoted, an absent optional "none").
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/maps.hpp"

namespace zyl::mir {

bool is_compound_text(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Tuple, TyTag::Map, TyTag::Set, TyTag::Opt});
}

int64_t Lower::compound_text(const Val& v) {
    const Ty& t = v.ty;
    switch (t.tag) {
        case TyTag::Opt: {
            int64_t r = -1;
            int64_t join = join_of(*this, Ty::Str(), r);
            int64_t present = this->new_block();
            this->branch(this->op("eq", {v.id, this->konst(0, Ty::Int())}, Ty::Bool()), join, {this->str_value("none")}, present, {});
            this->seal(present);
            this->cur = present;
            this->jump(join, {this->value_text(Val{this->opt_unwrap(v), t.t()})});
            this->seal(join);
            this->cur = join;
            return r;
        }
        case TyTag::Tuple: {
            Ids parts{this->str_value("(")};
            for (size_t k = 0; k < t.ts.size(); k++) {
                if (k > 0) parts.push_back(this->str_value(", "));
                parts.push_back(this->value_text(Val{this->load(v.id, (int64_t)k, t.ts[k]), t.ts[k]}));
            }
            parts.push_back(this->str_value(")"));
            int64_t s = parts[0];
            for (size_t k = 1; k < parts.size(); k++)
                s = this->call("rt.str_cat", {s, parts[k]}, Ty::Str());
            return s;
        }
        case TyTag::List: {
            if (t.e().is_unknown()) return this->str_value("[]");
            int64_t n = this->op("len", {v.id}, Ty::Int());
            return this->text_loop(n, "[", "]", [&](int64_t i) {
                const Ty& e = t.e();
                return std::pair<int64_t, int64_t>{this->value_text(Val{this->list_elem_in_range(v.id, i, e), e}), -1};
            });
        }
        case TyTag::Map:
        case TyTag::Set: {
            // Removed entries leave holes in the entry array; they add nothing.
            int64_t n = this->call("rt.map_used", {v.id}, Ty::Int());
            return this->text_loop(n, "{", "}", [&](int64_t i) { return this->entry_text(v, i); });
        }
        default: return this->str_value("");
    }
}

// The text of entry i and whether it is live: a removed entry adds nothing,
// not even a separator.
std::pair<int64_t, int64_t> Lower::entry_text(const Val& m, int64_t i) {
    int64_t zero = this->konst(0, Ty::Int());
    int64_t e = this->call("rt.map_live", {m.id, i}, Ty::Int());
    int64_t r = -1;
    int64_t join = join_of(*this, Ty::Str(), r);
    int64_t live = this->new_block();
    this->branch(this->op("ne", {e, zero}, Ty::Bool()), live, {}, join, {this->str_value("")});
    this->seal(live);
    this->cur = live;
    bool map = m.ty.tag == TyTag::Map;
    const Ty kt = map ? m.ty.k() : m.ty.e();
    int64_t text = this->value_text(Val{this->table_word(this->op("add", {e, this->konst(8, Ty::Int())}, Ty::Int()), kt), kt});
    if (map) {
        const Ty vt = m.ty.v();
        int64_t vtext = this->value_text(Val{this->table_word(this->op("add", {e, this->konst(16, Ty::Int())}, Ty::Int()), vt), vt});
        text = this->call("rt.str_cat3", {text, this->str_value(": "), vtext}, Ty::Str());
    }
    this->jump(join, {text});
    this->seal(join);
    this->cur = join;
    return {r, this->op("ne", {e, zero}, Ty::Bool())};
}

// The word at the address read as a value of the type: floats from their
// bits, bools as any non-zero word.
int64_t Lower::table_word(int64_t addr, const Ty& t) {
    int64_t w = rawop(*this, "load64", {addr}, Ty::Int());
    if (t.tag == TyTag::Float || t.tag == TyTag::F32) return rawop(*this, "bits_float", {w}, Ty::Float());
    if (t.tag == TyTag::Bool) return this->op("ne", {w, this->konst(0, Ty::Int())}, Ty::Bool());
    return this->op("copy", {w}, t);
}

// open, the pieces of 0 .. n-1 separated by ", ", close. A piece comes
// with the flag that it is there, or -1 when it always is.
int64_t Lower::text_loop(int64_t n, const std::string& open, const std::string& close,
                         const std::function<std::pair<int64_t, int64_t>(int64_t)>& piece) {
    int64_t head = this->new_block();
    int64_t i = this->new_value(Ty::Int(), "");
    int64_t acc = this->new_value(Ty::Str(), "");
    int64_t any = this->new_value(Ty::Bool(), "");
    this->blocks[head].params = {i, acc, any};
    this->jump(head, {this->konst(0, Ty::Int()), this->str_value(""), this->konst(0, Ty::Bool())});
    this->cur = head;
    int64_t body = this->new_block(), exit = this->new_block();
    this->branch(this->op("lt", {i, n}, Ty::Bool()), body, {}, exit, {});
    this->seal(body);
    this->cur = body;
    auto [p, there] = piece(i);
    int64_t some = there >= 0 ? there : this->konst(1, Ty::Bool());
    int64_t sep = this->op("select", {any, this->str_value(", "), this->str_value("")}, Ty::Str());
    sep = this->op("select", {some, sep, this->str_value("")}, Ty::Str());
    int64_t a = this->call("rt.str_cat3", {acc, sep, p}, Ty::Str());
    int64_t any1 = this->op("select", {some, this->konst(1, Ty::Bool()), any}, Ty::Bool());
    this->jump(head, {this->op("add", {i, this->konst(1, Ty::Int())}, Ty::Int()), a, any1});
    this->seal(head);
    this->seal(exit);
    this->cur = exit;
    return this->call("rt.str_cat3", {this->str_value(open), acc, this->str_value(close)}, Ty::Str());
}

}  // namespace zyl::mir

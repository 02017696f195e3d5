// Texts of lists, tuples, maps, sets and optionals built at run time, the
// same text that `print` writes for them: lists in brackets, tuples in
// parentheses, maps and sets in braces in insertion order, every element
// in its nested text (strings and chars quoted, an absent optional "none").
#include "mir/lower/flat.hpp"
#include "mir/lower/generics.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/maps.hpp"
#include "mir/lower/strings.hpp"
#include "mir/lower/structs.hpp"
#include "mir/lower/types.hpp"

namespace zyl::mir {

bool is_compound_text(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Tuple, TyTag::Map, TyTag::Set, TyTag::Opt});
}

int64_t compound_text(Lower& lw, const Val& v) {
    const Ty& t = v.ty;
    switch (t.tag) {
        case TyTag::Opt: {
            int64_t r = -1;
            int64_t join = join_of(lw, Ty::Str(), r);
            int64_t present = lw.new_block();
            lw.branch(lw.op(Opcode::Eq, {v.id, lw.konst(0, Ty::Int())}, Ty::Bool()), join, {lw.str_value("none")}, present, {});
            lw.seal(present);
            lw.cur = present;
            lw.jump(join, {value_text(lw, Val{opt_unwrap(lw, v), t.t()})});
            lw.seal(join);
            lw.cur = join;
            return r;
        }
        case TyTag::Tuple: {
            Ids parts{lw.str_value("(")};
            for (size_t k = 0; k < t.ts.size(); k++) {
                if (k > 0) parts.push_back(lw.str_value(", "));
                parts.push_back(value_text(lw, Val{load(lw, v.id, (int64_t)k, t.ts[k]), t.ts[k]}));
            }
            parts.push_back(lw.str_value(")"));
            int64_t s = parts[0];
            for (size_t k = 1; k < parts.size(); k++)
                s = lw.call("rt.str_cat", {s, parts[k]}, Ty::Str());
            return s;
        }
        case TyTag::List: {
            if (t.e().is_unknown()) return lw.str_value("[]");
            int64_t n = lw.op(Opcode::Len, {v.id}, Ty::Int());
            return text_loop(lw, n, "[", "]", [&](int64_t i) {
                const Ty& e = t.e();
                return std::pair<int64_t, int64_t>{value_text(lw, Val{list_elem_in_range(lw, v.id, i, e), e}), -1};
            });
        }
        case TyTag::Map:
        case TyTag::Set: {
            // Removed entries leave holes in the entry array; they add nothing.
            int64_t n = lw.call("rt.map_used", {v.id}, Ty::Int());
            return text_loop(lw, n, "{", "}", [&](int64_t i) { return entry_text(lw, v, i); });
        }
        default: return lw.str_value("");
    }
}

// The text of entry i and whether it is live: a removed entry adds nothing,
// not even a separator.
std::pair<int64_t, int64_t> entry_text(Lower& lw, const Val& m, int64_t i) {
    int64_t zero = lw.konst(0, Ty::Int());
    int64_t e = lw.call("rt.map_live", {m.id, i}, Ty::Int());
    int64_t r = -1;
    int64_t join = join_of(lw, Ty::Str(), r);
    int64_t live = lw.new_block();
    lw.branch(lw.op(Opcode::Ne, {e, zero}, Ty::Bool()), live, {}, join, {lw.str_value("")});
    lw.seal(live);
    lw.cur = live;
    bool map = m.ty.tag == TyTag::Map;
    const Ty kt = map ? m.ty.k() : m.ty.e();
    int64_t text = value_text(lw, Val{table_word(lw, lw.op(Opcode::Add, {e, lw.konst(8, Ty::Int())}, Ty::Int()), kt), kt});
    if (map) {
        const Ty vt = m.ty.v();
        int64_t vtext = value_text(lw, Val{table_word(lw, lw.op(Opcode::Add, {e, lw.konst(16, Ty::Int())}, Ty::Int()), vt), vt});
        text = lw.call("rt.str_cat3", {text, lw.str_value(": "), vtext}, Ty::Str());
    }
    lw.jump(join, {text});
    lw.seal(join);
    lw.cur = join;
    return {r, lw.op(Opcode::Ne, {e, zero}, Ty::Bool())};
}

// The word at the address read as a value of the type: floats from their
// bits, bools as any non-zero word.
int64_t table_word(Lower& lw, int64_t addr, const Ty& t) {
    int64_t w = rawop(lw, "load64", {addr}, Ty::Int());
    if (t.tag == TyTag::Float || t.tag == TyTag::F32) return rawop(lw, "bits_float", {w}, Ty::Float());
    if (t.tag == TyTag::Bool) return lw.op(Opcode::Ne, {w, lw.konst(0, Ty::Int())}, Ty::Bool());
    return lw.op(Opcode::Copy, {w}, t);
}

// open, the pieces of 0 .. n-1 separated by ", ", close. A piece comes
// with the flag that it is there, or -1 when it always is.
int64_t text_loop(Lower& lw, int64_t n, const std::string& open, const std::string& close,
                         const std::function<std::pair<int64_t, int64_t>(int64_t)>& piece) {
    int64_t head = lw.new_block();
    int64_t i = lw.new_value(Ty::Int(), "");
    int64_t acc = lw.new_value(Ty::Str(), "");
    int64_t any = lw.new_value(Ty::Bool(), "");
    lw.blocks[head].params = {i, acc, any};
    lw.jump(head, {lw.konst(0, Ty::Int()), lw.str_value(""), lw.konst(0, Ty::Bool())});
    lw.cur = head;
    int64_t body = lw.new_block(), exit = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, exit, {});
    lw.seal(body);
    lw.cur = body;
    auto [p, there] = piece(i);
    int64_t some = there >= 0 ? there : lw.konst(1, Ty::Bool());
    int64_t sep = lw.op(Opcode::Select, {any, lw.str_value(", "), lw.str_value("")}, Ty::Str());
    sep = lw.op(Opcode::Select, {some, sep, lw.str_value("")}, Ty::Str());
    int64_t a = lw.call("rt.str_cat3", {acc, sep, p}, Ty::Str());
    int64_t any1 = lw.op(Opcode::Select, {some, lw.konst(1, Ty::Bool()), any}, Ty::Bool());
    lw.jump(head, {lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int()), a, any1});
    lw.seal(head);
    lw.seal(exit);
    lw.cur = exit;
    return lw.call("rt.str_cat3", {lw.str_value(open), acc, lw.str_value(close)}, Ty::Str());
}

}  // namespace zyl::mir

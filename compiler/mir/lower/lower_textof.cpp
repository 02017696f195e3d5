// Texts of lists, tuples, maps, sets and optionals built at run time, the
// same text that `print` writes for them: lists in brackets, tuples in
// parentheses, maps and sets in braces in insertion order, every element
// in its nested text (strings and chars quoted, an absent optional "none").
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool is_compound_text(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Tuple, TyTag::Map, TyTag::Set, TyTag::Opt});
}

int64_t Lower::compound_text(const Val& v) {
    const Ty& t = v.ty;
    switch (t.tag) {
        case TyTag::Opt: {
            int64_t r = -1;
            int64_t join = join_of(Ty::Str(), r);
            int64_t present = new_block();
            branch(op(Opcode::Eq, {v.id, konst(0, Ty::Int())}, Ty::Bool()), join, {str_value("none")}, present, {});
            seal(present);
            cur = present;
            jump(join, {value_text(Val{opt_unwrap(v), t.t()})});
            seal(join);
            cur = join;
            return r;
        }
        case TyTag::Tuple: {
            Ids parts{str_value("(")};
            for (size_t k = 0; k < t.ts.size(); k++) {
                if (k > 0) parts.push_back(str_value(", "));
                parts.push_back(value_text(Val{load(v.id, (int64_t)k, t.ts[k]), t.ts[k]}));
            }
            parts.push_back(str_value(")"));
            int64_t s = parts[0];
            for (size_t k = 1; k < parts.size(); k++)
                s = call("rt.str_cat", {s, parts[k]}, Ty::Str());
            return s;
        }
        case TyTag::List: {
            if (t.e().is_unknown()) return str_value("[]");
            int64_t n = op(Opcode::Len, {v.id}, Ty::Int());
            return text_loop(n, "[", "]", [&](int64_t i) {
                const Ty& e = t.e();
                return std::pair<int64_t, int64_t>{value_text(Val{list_elem_in_range(v.id, i, e), e}), -1};
            });
        }
        case TyTag::Map:
        case TyTag::Set: {
            // Removed entries leave holes in the entry array; they add nothing.
            int64_t n = call("rt.map_used", {v.id}, Ty::Int());
            return text_loop(n, "{", "}", [&](int64_t i) { return entry_text(v, i); });
        }
        default: return str_value("");
    }
}

// The text of entry i and whether it is live: a removed entry adds nothing,
// not even a separator.
std::pair<int64_t, int64_t> Lower::entry_text(const Val& m, int64_t i) {
    int64_t zero = konst(0, Ty::Int());
    int64_t e = call("rt.map_live", {m.id, i}, Ty::Int());
    int64_t r = -1;
    int64_t join = join_of(Ty::Str(), r);
    int64_t live = new_block();
    branch(op(Opcode::Ne, {e, zero}, Ty::Bool()), live, {}, join, {str_value("")});
    seal(live);
    cur = live;
    bool map = m.ty.tag == TyTag::Map;
    const Ty kt = map ? m.ty.k() : m.ty.e();
    int64_t text = value_text(Val{table_word(op(Opcode::Add, {e, konst(8, Ty::Int())}, Ty::Int()), kt), kt});
    if (map) {
        const Ty vt = m.ty.v();
        int64_t vtext = value_text(Val{table_word(op(Opcode::Add, {e, konst(16, Ty::Int())}, Ty::Int()), vt), vt});
        text = call("rt.str_cat3", {text, str_value(": "), vtext}, Ty::Str());
    }
    jump(join, {text});
    seal(join);
    cur = join;
    return {r, op(Opcode::Ne, {e, zero}, Ty::Bool())};
}

// The word at the address read as a value of the type: floats from their
// bits, bools as any non-zero word.
int64_t Lower::table_word(int64_t addr, const Ty& t) {
    int64_t w = rawop("load64", {addr}, Ty::Int());
    if (t.tag == TyTag::Float || t.tag == TyTag::F32) return rawop("bits_float", {w}, Ty::Float());
    if (t.tag == TyTag::Bool) return op(Opcode::Ne, {w, konst(0, Ty::Int())}, Ty::Bool());
    return op(Opcode::Copy, {w}, t);
}

// open, the pieces of 0 .. n-1 separated by ", ", close. A piece comes
// with the flag that it is there, or -1 when it always is.
int64_t Lower::text_loop(int64_t n, const std::string& open, const std::string& close,
                         const std::function<std::pair<int64_t, int64_t>(int64_t)>& piece) {
    int64_t head = new_block();
    int64_t i = new_value(Ty::Int(), "");
    int64_t acc = new_value(Ty::Str(), "");
    int64_t any = new_value(Ty::Bool(), "");
    blocks[head].params = {i, acc, any};
    jump(head, {konst(0, Ty::Int()), str_value(""), konst(0, Ty::Bool())});
    cur = head;
    int64_t body = new_block(), exit = new_block();
    branch(op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, exit, {});
    seal(body);
    cur = body;
    auto [p, there] = piece(i);
    int64_t some = there >= 0 ? there : konst(1, Ty::Bool());
    int64_t sep = op(Opcode::Select, {any, str_value(", "), str_value("")}, Ty::Str());
    sep = op(Opcode::Select, {some, sep, str_value("")}, Ty::Str());
    int64_t a = call("rt.str_cat3", {acc, sep, p}, Ty::Str());
    int64_t any1 = op(Opcode::Select, {some, konst(1, Ty::Bool()), any}, Ty::Bool());
    jump(head, {op(Opcode::Add, {i, konst(1, Ty::Int())}, Ty::Int()), a, any1});
    seal(head);
    seal(exit);
    cur = exit;
    return call("rt.str_cat3", {str_value(open), acc, str_value(close)}, Ty::Str());
}

}  // namespace zyl::mir

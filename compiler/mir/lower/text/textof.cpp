// Texts of lists, tuples, maps, sets and optionals built at run time, the
// same text that `print` writes for them: lists in brackets, tuples in
// parentheses, maps and sets in braces in insertion order, every element
// in its nested text (strings and chars quoted, an absent optional "none").
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

bool is_compound_text(const Ty& t) {
    return tag_in(t, {TyTag::List, TyTag::Tuple, TyTag::Map, TyTag::Set, TyTag::Opt});
}

// The text of a value is appended to a builder (a byte list of the
// runtime) that the text functions of nested values share, so that a text
// is written once however deep its value is nested.
Ty builder_ty() { return Ty::List(Ty::Int()); }

int64_t new_builder(Lower& lw) { return lw.call("rt.tb_new", {}, builder_ty()); }

int64_t built_text(Lower& lw, int64_t b) { return lw.call("rt.tb_text", {b}, Ty::Str()); }

void put_str(Lower& lw, int64_t b, int64_t s) { lw.call("rt.tb_str", {b, s}, Ty::Unit()); }

void put_const(Lower& lw, int64_t b, const std::string& s) { put_str(lw, b, lw.str_value(s)); }

int64_t compound_text(Lower& lw, const Val& v) {
    int64_t b = new_builder(lw);
    put_compound_text(lw, b, v);
    return built_text(lw, b);
}

void put_compound_text(Lower& lw, int64_t b, const Val& v) {
    const Ty& t = v.ty;
    switch (t.tag) {
        case TyTag::Opt: {
            int64_t absent = lw.new_block(), present = lw.new_block(), join = lw.new_block();
            lw.branch(lw.op(Opcode::Eq, {v.id, lw.konst(0, Ty::Int())}, Ty::Bool()), absent, {}, present, {});
            lw.seal(absent);
            lw.seal(present);
            lw.cur = absent;
            put_const(lw, b, "none");
            lw.jump(join, {});
            lw.cur = present;
            put_value_text(lw, b, Val{opt_unwrap(lw, v), t.t()});
            lw.jump(join, {});
            lw.seal(join);
            lw.cur = join;
            return;
        }
        case TyTag::Tuple: {
            put_const(lw, b, "(");
            for (size_t k = 0; k < t.ts.size(); k++) {
                if (k > 0) put_const(lw, b, ", ");
                put_value_text(lw, b, Val{load(lw, v.id, (int64_t)k, t.ts[k]), t.ts[k]});
            }
            put_const(lw, b, ")");
            return;
        }
        case TyTag::List: {
            if (t.e().is_unknown()) return put_const(lw, b, "[]");
            int64_t n = lw.op(Opcode::Len, {v.id}, Ty::Int());
            put_text_loop(lw, b, n, "[", "]", [&](int64_t i, const std::function<void()>& sep) {
                const Ty& e = t.e();
                Val x{list_elem_in_range(lw, v.id, i, e), e};
                sep();
                put_value_text(lw, b, x);
                return int64_t(-1);
            });
            return;
        }
        case TyTag::Map:
        case TyTag::Set: {
            // Removed entries leave holes in the entry array; they add nothing.
            int64_t n = lw.call("rt.map_used", {v.id}, Ty::Int());
            put_text_loop(lw, b, n, "{", "}", [&](int64_t i, const std::function<void()>& sep) {
                return put_entry_text(lw, b, v, i, sep);
            });
            return;
        }
        default: return;
    }
}

// The text of entry i after the separator, when the entry is live; the
// flag that it is: a removed entry adds nothing, not even a separator.
int64_t put_entry_text(Lower& lw, int64_t b, const Val& m, int64_t i, const std::function<void()>& sep) {
    int64_t zero = lw.konst(0, Ty::Int());
    int64_t e = lw.call("rt.map_live", {m.id, i}, Ty::Int());
    int64_t live = lw.new_block(), join = lw.new_block();
    lw.branch(lw.op(Opcode::Ne, {e, zero}, Ty::Bool()), live, {}, join, {});
    lw.seal(live);
    lw.cur = live;
    bool map = m.ty.tag == TyTag::Map;
    const Ty kt = map ? m.ty.k() : m.ty.e();
    sep();
    put_value_text(lw, b, Val{table_word(lw, lw.op(Opcode::Add, {e, lw.konst(8, Ty::Int())}, Ty::Int()), kt), kt});
    if (map) {
        const Ty vt = m.ty.v();
        put_const(lw, b, ": ");
        put_value_text(lw, b, Val{table_word(lw, lw.op(Opcode::Add, {e, lw.konst(16, Ty::Int())}, Ty::Int()), vt), vt});
    }
    lw.jump(join, {});
    lw.seal(join);
    lw.cur = join;
    return lw.op(Opcode::Ne, {e, zero}, Ty::Bool());
}

// The word at the address read as a value of the type: floats from their
// bits, bools as any non-zero word.
int64_t table_word(Lower& lw, int64_t addr, const Ty& t) {
    int64_t w = rawop(lw, Prim::Load64, {addr}, Ty::Int());
    if (t.tag == TyTag::Float || t.tag == TyTag::F32) return rawop(lw, Prim::BitsFloat, {w}, Ty::Float());
    if (t.tag == TyTag::Bool) return lw.op(Opcode::Ne, {w, lw.konst(0, Ty::Int())}, Ty::Bool());
    return lw.op(Opcode::Copy, {w}, t);
}

// open, the pieces of 0 .. n-1 separated by ", ", close. A piece calls
// sep just before it writes anything and gives the flag that it wrote, or
// -1 when it always does.
void put_text_loop(Lower& lw, int64_t b, int64_t n, const std::string& open, const std::string& close,
                   const std::function<int64_t(int64_t, const std::function<void()>&)>& piece) {
    put_const(lw, b, open);
    int64_t head = lw.new_block();
    int64_t i = lw.new_value(Ty::Int(), "");
    int64_t any = lw.new_value(Ty::Bool(), "");
    lw.blocks[head].params = {i, any};
    lw.jump(head, {lw.konst(0, Ty::Int()), lw.konst(0, Ty::Bool())});
    lw.cur = head;
    int64_t body = lw.new_block(), exit = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, exit, {});
    lw.seal(body);
    lw.cur = body;
    int64_t there = piece(i, [&] { put_str(lw, b, lw.op(Opcode::Select, {any, lw.str_value(", "), lw.str_value("")}, Ty::Str())); });
    int64_t any1 = there >= 0 ? lw.op(Opcode::Select, {there, lw.konst(1, Ty::Bool()), any}, Ty::Bool()) : lw.konst(1, Ty::Bool());
    lw.jump(head, {lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int()), any1});
    lw.seal(head);
    lw.seal(exit);
    lw.cur = exit;
    put_const(lw, b, close);
}

}  // namespace zyl::mir

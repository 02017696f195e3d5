// Equality of maps and sets: the same number of live entries, and every
// key of the first found in the second by the second's own key test, with
// an equal value for maps. Insertion order plays no part.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

void Lower::gen_table_eq(const std::string& name, const Ty& t) {
    Ids ps = begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = new_block(), no = new_block();
    int64_t zero = konst(0, Ty::Int());
    int64_t ca = rawop("load64", {ps[0]}, Ty::Int());
    int64_t cb = rawop("load64", {ps[1]}, Ty::Int());
    int64_t same = new_block();
    branch(op(Opcode::Eq, {ca, cb}, Ty::Bool()), same, {}, no, {});
    cur = same;
    // Removed entries leave holes in the entry array; only live ones count.
    int64_t used = call("rt.map_used", {ps[0]}, Ty::Int());
    index_loop(used, [&](int64_t i) {
        int64_t ea = call("rt.map_live", {ps[0], i}, Ty::Int());
        int64_t live = new_block(), next = new_block();
        branch(op(Opcode::Ne, {ea, zero}, Ty::Bool()), live, {}, next, {});
        cur = live;
        int64_t key = rawop("load64", {op(Opcode::Add, {ea, konst(8, Ty::Int())}, Ty::Int())}, Ty::Int());
        int64_t eb = call("rt.map_find", {ps[1], key}, Ty::Int());
        int64_t found = new_block();
        branch(op(Opcode::Eq, {eb, zero}, Ty::Bool()), no, {}, found, {});
        cur = found;
        if (t.tag == TyTag::Map) {
            const Ty vt = t.v();
            int64_t va = -1, vb = -1;
            if (vt.tag == TyTag::Bool) {
                // A stored bool is a whole word; any non-zero word is true.
                va = op(Opcode::Ne, {entry_value(ea, Ty::Int()), zero}, Ty::Bool());
                vb = op(Opcode::Ne, {entry_value(eb, Ty::Int()), zero}, Ty::Bool());
            } else {
                va = entry_value(ea, vt);
                vb = entry_value(eb, vt);
            }
            int64_t same_value = new_block();
            branch(field_eq(vt, va, vb), same_value, {}, no, {});
            cur = same_value;
        }
        jump(next, {});
        cur = next;
    });
    jump(yes, {});
    end_eq(name, yes, no);
}

}  // namespace zyl::mir

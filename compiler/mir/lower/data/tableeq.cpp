// Equality of maps and sets: the same number of live entries, and every
// key of the first found in the second by the second's own key test, with
// an equal value for maps. Insertion order plays no part.
#include "mir/lower/data/equality.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"

namespace zyl::mir {

void gen_table_eq(Lower& lw, const std::string& name, const Ty& t) {
    Ids ps = lw.begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = lw.new_block(), no = lw.new_block();
    int64_t zero = lw.konst(0, Ty::Int());
    int64_t ca = rawop(lw, Prim::Load64, {ps[0]}, Ty::Int());
    int64_t cb = rawop(lw, Prim::Load64, {ps[1]}, Ty::Int());
    int64_t same = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {ca, cb}, Ty::Bool()), same, {}, no, {});
    lw.cur = same;
    // Removed entries leave holes in the entry array; only live ones count.
    int64_t used = lw.call("rt.map_used", {ps[0]}, Ty::Int());
    index_loop(lw, used, [&](int64_t i) {
        int64_t ea = lw.call("rt.map_live", {ps[0], i}, Ty::Int());
        int64_t live = lw.new_block(), next = lw.new_block();
        lw.branch(lw.op(Opcode::Ne, {ea, zero}, Ty::Bool()), live, {}, next, {});
        lw.cur = live;
        int64_t key = rawop(lw, Prim::Load64, {lw.op(Opcode::Add, {ea, lw.konst(8, Ty::Int())}, Ty::Int())}, Ty::Int());
        int64_t eb = lw.call("rt.map_find", {ps[1], key}, Ty::Int());
        int64_t found = lw.new_block();
        lw.branch(lw.op(Opcode::Eq, {eb, zero}, Ty::Bool()), no, {}, found, {});
        lw.cur = found;
        if (t.tag == TyTag::Map) {
            const Ty vt = t.v();
            int64_t va = -1, vb = -1;
            if (vt.tag == TyTag::Bool) {
                // A stored bool is a whole word; any non-zero word is true.
                va = lw.op(Opcode::Ne, {entry_value(lw, ea, Ty::Int()), zero}, Ty::Bool());
                vb = lw.op(Opcode::Ne, {entry_value(lw, eb, Ty::Int()), zero}, Ty::Bool());
            } else {
                va = entry_value(lw, ea, vt);
                vb = entry_value(lw, eb, vt);
            }
            int64_t same_value = lw.new_block();
            lw.branch(field_eq(lw, vt, va, vb), same_value, {}, no, {});
            lw.cur = same_value;
        }
        lw.jump(next, {});
        lw.cur = next;
    });
    lw.jump(yes, {});
    end_eq(lw, name, yes, no);
}

}  // namespace zyl::mir

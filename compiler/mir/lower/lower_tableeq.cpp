// Equality of maps and sets: the same number of live entries, and every
// key of the first found in the second by the second's own key test, with
// an equal value for maps. Insertion order plays no part.
#include "mir/lower/lists.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/maps.hpp"

namespace zyl::mir {

void Lower::gen_table_eq(const std::string& name, const Ty& t) {
    Ids ps = this->begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = this->new_block(), no = this->new_block();
    int64_t zero = this->konst(0, Ty::Int());
    int64_t ca = rawop(*this, "load64", {ps[0]}, Ty::Int());
    int64_t cb = rawop(*this, "load64", {ps[1]}, Ty::Int());
    int64_t same = this->new_block();
    this->branch(this->op("eq", {ca, cb}, Ty::Bool()), same, {}, no, {});
    this->cur = same;
    // Removed entries leave holes in the entry array; only live ones count.
    int64_t used = this->call("rt.map_used", {ps[0]}, Ty::Int());
    index_loop(*this, used, [&](int64_t i) {
        int64_t ea = this->call("rt.map_live", {ps[0], i}, Ty::Int());
        int64_t live = this->new_block(), next = this->new_block();
        this->branch(this->op("ne", {ea, zero}, Ty::Bool()), live, {}, next, {});
        this->cur = live;
        int64_t key = rawop(*this, "load64", {this->op("add", {ea, this->konst(8, Ty::Int())}, Ty::Int())}, Ty::Int());
        int64_t eb = this->call("rt.map_find", {ps[1], key}, Ty::Int());
        int64_t found = this->new_block();
        this->branch(this->op("eq", {eb, zero}, Ty::Bool()), no, {}, found, {});
        this->cur = found;
        if (t.tag == TyTag::Map) {
            const Ty vt = t.v();
            int64_t va = -1, vb = -1;
            if (vt.tag == TyTag::Bool) {
                // A stored bool is a whole word; any non-zero word is true.
                va = this->op("ne", {entry_value(*this, ea, Ty::Int()), zero}, Ty::Bool());
                vb = this->op("ne", {entry_value(*this, eb, Ty::Int()), zero}, Ty::Bool());
            } else {
                va = entry_value(*this, ea, vt);
                vb = entry_value(*this, eb, vt);
            }
            int64_t same_value = this->new_block();
            this->branch(this->field_eq(vt, va, vb), same_value, {}, no, {});
            this->cur = same_value;
        }
        this->jump(next, {});
        this->cur = next;
    });
    this->jump(yes, {});
    this->end_eq(name, yes, no);
}

}  // namespace zyl::mir

// `==` and `!=` on enums with fields: against a unit variant the test is a
// load of the tag and one integer comparison; against a variant built in
// place, the tag and that variant's fields; otherwise the enum's equality
// function.
#include "mir/lower/data/enums.hpp"
#include "mir/lower/data/equality.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"

namespace zyl::mir {

namespace {

// The defining instruction of every value of the function being lowered.
OrderedMap<int64_t, Inst> definitions(const std::vector<Block>& blocks) {
    OrderedMap<int64_t, Inst> out;
    for (const auto& b : blocks)
        for (const auto& i : b.insts)
            if (i.dst >= 0) out.set(i.dst, i);
    return out;
}

}  // namespace

// The global slot whose word v was read from, if it was.
static std::optional<int64_t> global_read(Lower& lw, int64_t v) {
    auto defs = definitions(lw.blocks);
    const Inst* ld = defs.find(v);
    if (!ld || ld->opcode != Opcode::Load || ld->imm != 0 || ld->argc() < 1) return std::nullopt;
    const Inst* g = defs.find(ld->arg(0));
    if (!g || g->prim != Prim::Global || g->argc() < 1) return std::nullopt;
    const Inst* c = defs.find(g->arg(0));
    if (!c || c->opcode != Opcode::Const) return std::nullopt;
    return c->imm;
}

std::optional<int64_t> singleton_tag(Lower& lw, int64_t v) {
    auto at = global_read(lw, v);
    if (!at) return std::nullopt;
    for (const auto& s : lw.singletons) {
        const GlobalSlot* slot = lw.globals.find("enum:" + s.en + "." + (*lw.enums.find(s.en))[s.k].name);
        if (slot && slot->slot == *at) return s.k;
    }
    return std::nullopt;
}

// The tag of a shared variant of constant fields that v was read as.
static std::optional<int64_t> const_variant_tag(Lower& lw, int64_t v) {
    auto at = global_read(lw, v);
    if (!at) return std::nullopt;
    for (const auto& cv : lw.const_variants) {
        const GlobalSlot* slot = lw.globals.find(cv.name);
        if (slot && slot->slot == *at) return cv.v.k;
    }
    return std::nullopt;
}

std::optional<int64_t> built_tag(Lower& lw, int64_t v) {
    auto defs = definitions(lw.blocks);
    int64_t tag = -1;
    for (const auto& b : lw.blocks)
        for (const auto& i : b.insts)
            if (i.opcode == Opcode::Store && i.imm == 0 && i.argc() >= 2 && i.arg(0) == v)
                if (const Inst* c = defs.find(i.arg(1)); c && c->opcode == Opcode::Const) tag = c->imm;
    const Inst* made = defs.find(v);
    if (!made || made->opcode != Opcode::Call || made->name != "rt.obj_new" || tag < 0 || made->argc() < 2)
        return std::nullopt;
    const Inst* kind = defs.find(made->arg(1));
    if (!kind || kind->opcode != Opcode::Const || kind->imm != VARIANT_KIND) return std::nullopt;
    return tag;
}

// Whether x is the variant v with the fields of `built`, that variant's
// own object.
int64_t variant_eq(Lower& lw, int64_t x, int64_t built, const VariantRef& v) {
    const Case c = (*lw.enums.find(v.en))[v.k];
    int64_t join = lw.new_block();
    lw.blocks[join].params.push_back(lw.new_value(Ty::Bool(), ""));
    int64_t no = lw.konst(0, Ty::Bool());
    int64_t fields = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {load(lw, x, 0, Ty::Int()), lw.konst(v.k, Ty::Int())}, Ty::Bool()), fields, {}, join, {no});
    lw.seal(fields);
    lw.cur = fields;
    for (size_t j = 0; j < c.fields.size(); j++) {
        const Ty& ft = c.fields[j].ty;
        int64_t ok = lw.new_block();
        lw.branch(field_eq(lw, ft, load(lw, x, (int64_t)j + 1, ft), load(lw, built, (int64_t)j + 1, ft)), ok, {}, join, {no});
        lw.seal(ok);
        lw.cur = ok;
    }
    lw.jump(join, {lw.konst(1, Ty::Bool())});
    lw.seal(join);
    lw.cur = join;
    return lw.blocks[join].params[0];
}

int64_t enum_compare(Lower& lw, bool equal, const Val& l, const Val& r) {
    const std::string& en = l.ty.n;
    Opcode test = equal ? Opcode::Eq : Opcode::Ne;
    if (auto k = singleton_tag(lw, r.id)) return lw.op(test, {enum_tag(lw, en, l.id), lw.konst(*k, Ty::Int())}, Ty::Bool());
    if (auto k = singleton_tag(lw, l.id)) return lw.op(test, {enum_tag(lw, en, r.id), lw.konst(*k, Ty::Int())}, Ty::Bool());
    std::optional<int64_t> built;
    int64_t x = l.id, b = r.id;
    if ((built = built_tag(lw, r.id)) || (built = const_variant_tag(lw, r.id))) {
    } else if ((built = built_tag(lw, l.id)) || (built = const_variant_tag(lw, l.id))) {
        x = r.id;
        b = l.id;
    }
    int64_t eq = built ? variant_eq(lw, x, b, VariantRef{en, *built}) : field_eq(lw, l.ty, l.id, r.id);
    return equal ? eq : lw.op(Opcode::Not, {eq}, Ty::Bool());
}

}  // namespace zyl::mir

// `==` and `!=` on enums with fields: against a unit variant the test is a
// load of the tag and one integer comparison; against a variant built in
// place, the tag and that variant's fields; otherwise the enum's equality
// function.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

namespace {

// The defining instruction of every value of the function being lowered.
OrderedMap<int64_t, Inst> definitions(const std::vector<Block>& blocks) {
    // Block parameters have no defining instruction and are missing from the map, so the pattern
    // tests below find nothing for them and give up.
    OrderedMap<int64_t, Inst> out;
    for (const auto& b : blocks)
        for (const auto& i : b.insts)
            if (i.dst >= 0) out.set(i.dst, i);
    return out;
}

}  // namespace

// Recognises a unit variant's singleton by how v was computed: a load at offset 0 from a global
// whose slot number is a constant. That number is matched with the slots of the known singletons,
// and the result is the variant's index.
std::optional<int64_t> Lower::singleton_tag(int64_t v) {
    auto defs = definitions(this->blocks);
    const Inst* ld = defs.find(v);
    if (!ld || ld->op != "load" || ld->imm != 0 || ld->argc() < 1) return std::nullopt;
    const Inst* g = defs.find(ld->arg(0));
    if (!g || g->op != "prim" || g->name != "global" || g->argc() < 1) return std::nullopt;
    const Inst* c = defs.find(g->arg(0));
    if (!c || c->op != "const") return std::nullopt;
    for (const auto& s : this->singletons) {
        const GlobalSlot* slot = this->globals.find("enum:" + s.en + "." + (*this->enums.find(s.en))[s.k].name);
        if (slot && slot->slot == c->imm) return s.k;
    }
    return std::nullopt;
}

std::optional<int64_t> Lower::built_tag(int64_t v) {
    auto defs = definitions(this->blocks);
    int64_t tag = -1;
    for (const auto& b : this->blocks)
        for (const auto& i : b.insts)
            if (i.op == "store" && i.imm == 0 && i.argc() >= 2 && i.arg(0) == v)
                if (const Inst* c = defs.find(i.arg(1)); c && c->op == "const") tag = c->imm;
    const Inst* made = defs.find(v);
    // A constant in slot 0 proves nothing alone, since another kind of object may have one there;
    // v must also come from rt.obj_new with the variant kind as its second argument.
    if (!made || made->op != "call" || made->name != "rt.obj_new" || tag < 0 || made->argc() < 2)
        return std::nullopt;
    const Inst* kind = defs.find(made->arg(1));
    if (!kind || kind->op != "const" || kind->imm != VARIANT_KIND) return std::nullopt;
    return tag;
}

// Whether x is the variant v with the fields of `built`, that variant's
// own object.
int64_t Lower::variant_eq(int64_t x, int64_t built, const VariantRef& v) {
    const Case c = (*this->enums.find(v.en))[v.k];
    int64_t join = this->new_block();
    this->blocks[join].params.push_back(this->new_value(Ty::Bool(), ""));
    int64_t no = this->konst(0, Ty::Bool());
    int64_t fields = this->new_block();
    // The built side's tag is known, so only x's is tested. x's fields are loaded after that test,
    // because another variant may hold something else in those slots. For v.k = 2 with two fields
    // the chain is tag == 2, slot 1, slot 2, and the first mismatch goes to join with `no`.
    this->branch(this->op("eq", {this->load(x, 0, Ty::Int()), this->konst(v.k, Ty::Int())}, Ty::Bool()), fields, {}, join, {no});
    this->seal(fields);
    this->cur = fields;
    for (size_t j = 0; j < c.fields.size(); j++) {
        const Ty& ft = c.fields[j].ty;
        int64_t ok = this->new_block();
        this->branch(this->field_eq(ft, this->load(x, (int64_t)j + 1, ft), this->load(built, (int64_t)j + 1, ft)), ok, {}, join, {no});
        this->seal(ok);
        this->cur = ok;
    }
    this->jump(join, {this->konst(1, Ty::Bool())});
    // Each failed test adds an edge to join, so it can be sealed only after the last one.
    this->seal(join);
    this->cur = join;
    return this->blocks[join].params[0];
}

int64_t Lower::enum_compare(bool equal, const Val& l, const Val& r) {
    const std::string& en = l.ty.n;
    const char* test = equal ? "eq" : "ne";
    // A unit variant has no fields, so the tags decide, and eq or ne is emitted directly without a
    // `not`.
    if (auto k = this->singleton_tag(r.id)) return this->op(test, {this->enum_tag(en, l.id), this->konst(*k, Ty::Int())}, Ty::Bool());
    if (auto k = this->singleton_tag(l.id)) return this->op(test, {this->enum_tag(en, r.id), this->konst(*k, Ty::Int())}, Ty::Bool());
    std::optional<int64_t> built;
    int64_t x = l.id, b = r.id;
    // x and b already fit a variant built on the right; one built on the left swaps them, since
    // variant_eq takes the built object second.
    if ((built = this->built_tag(r.id))) {
    } else if ((built = this->built_tag(l.id))) {
        x = r.id;
        b = l.id;
    }
    int64_t eq = built ? this->variant_eq(x, b, VariantRef{en, *built}) : this->field_eq(l.ty, l.id, r.id);
    return equal ? eq : this->op("not", {eq}, Ty::Bool());
}

}  // namespace zyl::mir

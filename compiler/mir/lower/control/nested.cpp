// Patterns that look inside a record: a variant with sub-patterns per
// field, a pattern with field labels (on a variant or a struct), and a
// variant-shaped pattern written on a struct, whose names are field names.
#include "mir/lower/data/enums.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/control/match.hpp"
#include "mir/lower/data/structs.hpp"

namespace zyl::mir {

namespace {

}  // namespace

// A bare word among sub-patterns binds a name, unless it names a variant of
// the field's enum; so does a lone word after a label (`x: a`), which may
// also name the field's struct.
bool is_name_pat(const Lower& lw, const ast::Pattern& p, const Ty& t) {
    // A qualifier or a binding list shows that a variant is meant. A bare word is stored in the
    // same form and can be settled only by the field's type.
    if (const auto* v = std::get_if<ast::Pattern::Variant>(&p.v)) {
        if (v->qualifier || v->bindings) return false;
        if (t.tag == TyTag::Enum) return case_index(lw, t.n, v->name) < 0;
        // The prefix check covers generic structs: on a field of type `Pair[Int]`, the word `Pair`
        // names the struct and binds nothing.
        return t.tag != TyTag::Struct || (t.n != v->name && t.n.rfind(v->name + "[", 0) != 0);
    }
    if (p.kind() != ast::Pattern::Kind::BindName) return false;
    return t.tag != TyTag::Enum || case_index(lw, t.n, std::get<ast::Pattern::BindName>(p.v).name) < 0;
}

// A sub-pattern against one field: a name or `_` matches anything, every
// other form is a pattern test of its own.
bool elem_test(Lower& lw, const ast::Pattern& p, const Val& v, int64_t yes, int64_t no) {
    if (is_name_pat(lw, p, v.ty) || p.kind() == ast::Pattern::Kind::Wildcard) {
        lw.jump(yes, {});
        return true;
    }
    // The field's own tag is read here, since the `tag` passed around by outer tests belongs to
    // the enclosing value.
    int64_t tag = v.ty.tag == TyTag::Enum ? enum_tag(lw, v.ty.n, v.id) : v.id;
    if (p.kind() == ast::Pattern::Kind::BindName) {
        const auto& b = std::get<ast::Pattern::BindName>(p.v);
        // A name that reaches this point is a variant of the field's enum. It is rebuilt as a
        // variant pattern because test_pattern reports a plain name as unsupported.
        return test_pattern(lw, ast::Pattern{ast::Pattern::Variant{std::nullopt, b.name, std::nullopt, b.pos}}, v, tag,
                            yes, no);
    }
    return test_pattern(lw, p, v, tag, yes, no);
}

void bind_elem(Lower& lw, const ast::Pattern& p, const Val& v) {
    // Must make the same choice as elem_test: a word tested as a variant must not also become a
    // local.
    if (p.kind() == ast::Pattern::Kind::BindName && !is_name_pat(lw, p, v.ty)) return;
    if (is_name_pat(lw, p, v.ty)) {
        const auto* b = std::get_if<ast::Pattern::BindName>(&p.v);
        const std::string& name = b ? b->name : std::get<ast::Pattern::Variant>(p.v).name;
        if (name == "_") return;
        // The name views the matched value; returning it copies.
        lw.param_keys.add(lw.declare(name, v.ty, v.id));
        return;
    }
    // Any other form may hold names deeper down, so binding goes on with the field as the matched
    // value.
    bind_fields(lw, p, v);
}

// Tests each field in turn, left to right; a failing field skips the loads
// of the later ones.
bool fields_test(Lower& lw, const std::vector<ast::Pattern>& subs, const Val& s, const std::vector<int64_t>& slots,
                        const std::vector<Ty>& tys, int64_t yes, int64_t no) {
    if (subs.empty()) {
        lw.jump(yes, {});
        return true;
    }
    for (size_t j = 0; j < subs.size(); j++) {
        // The load goes into the block reached once the earlier fields have matched. The caller
        // must have checked the tag first, as the slots belong to one variant.
        Val f{load(lw, s.id, slots[j], tys[j]), tys[j]};
        bool last = j + 1 == subs.size();
        // Only the last field leads to `yes`; each earlier one leads to a fresh block that tests
        // the next.
        int64_t ok = last ? yes : lw.new_block();
        if (!elem_test(lw, subs[j], f, ok, no)) return false;
        if (!last) {
            lw.seal(ok);
            lw.cur = ok;
        }
    }
    return true;
}

// Unlike test_pattern, this leaves an open block current, reached only when the tag is `k`, so the
// caller can go on to load that variant's fields.
void tag_test(Lower& lw, int64_t tag, int64_t k, int64_t no) {
    int64_t next = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {tag, lw.konst(k, Ty::Int())}, Ty::Bool()), next, {}, no, {});
    lw.seal(next);
    lw.cur = next;
}

bool nested_test(Lower& lw, const ast::Pattern::Nested& p, const Val& s, int64_t tag, int64_t yes, int64_t no) {
    if (s.ty.tag != TyTag::Enum) {
        lw.problem(p.pos, "variant pattern `" + p.name + "` on `" + s.ty.name() + "`");
        return false;
    }
    int64_t k = case_index(lw, s.ty.n, p.name);
    if (k < 0) {
        lw.problem(p.pos, "`" + s.ty.n + "` has no variant `" + p.name + "`");
        return false;
    }
    const auto fields = lw.enums.find(s.ty.n)->at(k).fields;
    // fields_test indexes slots and types by sub-pattern, so the counts have to agree before it
    // runs.
    if (fields.size() != p.fields.size()) {
        lw.problem(p.pos, "`" + p.name + "` has " + std::to_string(fields.size()) + " fields, not " +
                           std::to_string(p.fields.size()));
        return false;
    }
    // Comes before any field load, because another variant may lay out its slots differently.
    tag_test(lw, tag, k, no);
    std::vector<int64_t> slots;
    std::vector<Ty> tys;
    for (size_t j = 0; j < fields.size(); j++) {
        slots.push_back((int64_t)j + 1);
        tys.push_back(fields[j].ty);
    }
    return fields_test(lw, p.fields, s, slots, tys, yes, no);
}

// Resolves labels to slots without emitting code, so the test and the binding can both call it.
// Labels may be in any order and leave fields out. With fields x and y, labels `y, x` give slots
// 1, 0 on a struct and 2, 1 on a variant.
std::optional<LabelReads> label_reads(Lower& lw, const Val& s, const std::string& name,
                                                     const std::vector<std::string>& labels, const ast::Pos& pos) {
    std::vector<Slot> fields;
    int64_t base = 0;
    if (s.ty.tag == TyTag::Struct) {
        for (const auto& [n, t] : lw.structs.get_or(s.ty.n, {}))
            fields.push_back(Slot{n, t});
    } else if (s.ty.tag == TyTag::Enum) {
        int64_t k = case_index(lw, s.ty.n, name);
        if (k < 0) {
            lw.problem(pos, "`" + s.ty.n + "` has no variant `" + name + "`");
            return std::nullopt;
        }
        fields = lw.enums.find(s.ty.n)->at(k).fields;
        // A variant's fields start at slot 1, a struct's at slot 0.
        base = 1;
    } else {
        lw.problem(pos, "pattern `" + name + "(...)` on `" + s.ty.name() + "`");
        return std::nullopt;
    }
    LabelReads r;
    for (const auto& l : labels) {
        size_t j = 0;
        while (j < fields.size() && fields[j].name != l)
            j++;
        if (j == fields.size()) {
            lw.problem(pos, "`" + name + "` has no field `" + l + "`");
            return std::nullopt;
        }
        r.slots.push_back((int64_t)j + base);
        r.tys.push_back(fields[j].ty);
    }
    return r;
}

bool labeled_test(Lower& lw, const ast::Pattern::StructPat& p, const Val& s, int64_t tag, int64_t yes, int64_t no) {
    auto reads = label_reads(lw, s, p.name, p.labels, p.pos);
    if (!reads) return false;
    // A struct has no tag to check. For an enum the index can't be negative here, since
    // label_reads has already found the variant.
    if (s.ty.tag == TyTag::Enum) tag_test(lw, tag, case_index(lw, s.ty.n, p.name), no);
    return fields_test(lw, p.fields, s, reads->slots, reads->tys, yes, no);
}

void nested_bind(Lower& lw, const ast::Pattern::Nested& p, const Val& s) {
    if (s.ty.tag != TyTag::Enum) return;
    int64_t k = case_index(lw, s.ty.n, p.name);
    if (k < 0) return;
    const auto fields = lw.enums.find(s.ty.n)->at(k).fields;
    // The fields are loaded anew in the arm's block; the values loaded by the test are not passed
    // on.
    for (size_t j = 0; j < p.fields.size() && j < fields.size(); j++)
        bind_elem(lw, p.fields[j], Val{load(lw, s.id, (int64_t)j + 1, fields[j].ty), fields[j].ty});
}

void labeled_bind(Lower& lw, const ast::Pattern::StructPat& p, const Val& s) {
    // label_reads reports problems as it goes. Cutting the list back to its earlier length keeps
    // binding from reporting again what the test has already reported.
    size_t mark = lw.problems.size();
    auto reads = label_reads(lw, s, p.name, p.labels, p.pos);
    lw.problems.resize(mark);
    if (!reads) return;
    for (size_t j = 0; j < p.fields.size() && j < reads->slots.size(); j++)
        bind_elem(lw, p.fields[j], Val{load(lw, s.id, reads->slots[j], reads->tys[j]), reads->tys[j]});
}

// Each name is looked up among the struct's field names, so its position in the pattern doesn't
// matter: with fields x and y, a lone `y` loads slot 1.
void record_bind(Lower& lw, const std::vector<ast::Ident>& names, const Val& s) {
    if (s.ty.tag != TyTag::Struct) return;
    const auto slots = lw.structs.get_or(s.ty.n, {});
    for (const auto& b : names) {
        if (b.name == "_") continue;
        for (size_t k = 0; k < slots.size(); k++)
            if (slots[k].first == b.name) {
                lw.param_keys.add(lw.declare(b.name, slots[k].second, load(lw, s.id, (int64_t)k, slots[k].second)));
                break;
            }
    }
}

}  // namespace zyl::mir

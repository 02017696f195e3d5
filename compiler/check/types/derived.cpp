// Impls of prelude traits with an empty body, which derive the trait field by
// field; the `uses` field list of `impl Hash`; why a type isn't `Hash`.
#include <algorithm>

#include "check/checker.hpp"
#include "check/types/derived.hpp"
#include "check/types/impls.hpp"
#include "check/types/traits.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Checks whether traits can be derived and hashed part by part, and explains why a type isn't
// `Hash`. A derived impl is tested field by field against the trait, while a `uses` list is tested
// against the struct's fields. The explanation is a recursive walk: `hash_cause_in` judges one
// type and `hash_parts_in` goes through the fields of a struct or enum, and they share the stack
// `explaining`, which ends the walk on recursive types.
void check_derived(Checker& c, int64_t i, int64_t tr, const Ty& target) {
    const auto& imp = c.prog.impls[size_t(i)];
    std::vector<std::pair<std::string, Ty>> parts;
    if (target.is(K::Struct) && size_t(target.index) < c.field_types.size()) {
        // Field types are stored in terms of the type's own parameters; for a target `Box[int]` a
        // field of type `T` is tested as `int`.
        auto b = binds_of(c.struct_params[size_t(target.index)], target.args);
        const auto& s = c.prog.structs[size_t(target.index)];
        // Both lengths bound the loop, so a field without a recorded type is passed over instead
        // of read out of range.
        for (size_t k = 0; k < s.fields.size() && k < c.field_types[size_t(target.index)].size(); ++k)
            parts.emplace_back(s.fields[k].name, subst(c.field_types[size_t(target.index)][k], b));
    } else if (target.is(K::Enum) && size_t(target.index) < c.variant_types.size()) {
        auto b = binds_of(c.enum_params[size_t(target.index)], target.args);
        const auto& e = c.prog.enums[size_t(target.index)];
        const auto& vts = c.variant_types[size_t(target.index)];
        for (size_t v = 0; v < e.variants.size() && v < vts.size(); ++v)
            for (size_t k = 0; k < e.variants[v].fields.size() && k < vts[v].size(); ++k)
                parts.emplace_back(e.variants[v].name + "." + e.variants[v].fields[k].name, subst(vts[v][k], b));
    }
    const std::string& tn = c.prog.traits[size_t(tr)].name;
    for (const auto& [name, ty] : parts) {
        // A number field has the operators a derived operator trait applies.
        std::vector<std::string> seen;
        // Every failing field gets its own diagnostic, all placed at the impl, so the field's name
        // in the text tells them apart.
        if (meets_bound(c, ty, tr, seen)) continue;
        c.err_help(Rule::trait_derive_1, imp.pos,
                 "`" + tn + "` can't be derived for `" + imp.target.name + "`: the field `" + name + "` is " + c.show(ty) +
                     ", which doesn't implement `" + tn + "`",
                 how_to_implement(c, ty, tr).value_or("define the trait's methods in this `impl` instead of deriving `" +
                                                   tn + "`"));
    }
}

void check_hash_uses(Checker& c, const ast::ImplDecl& imp, const Ty& target) {
    if (!target.is(K::Struct)) return;
    const auto& s = c.prog.structs[size_t(target.index)];
    // Without its own `fn eq` the whole impl is refused, so the names in `uses` aren't looked at.
    if (!custom_eq(c, target)) {
        c.err_help(Rule::trait_hash_2, imp.pos,
                 "`" + s.name + "` has no `fn eq` of its own, so `==` already agrees with its automatic hash",
                 "remove this `impl Hash`; `uses` is for a type whose `impl Eq` defines `fn eq`");
        return;
    }
    std::vector<std::string> listed;
    for (const auto& u : imp.uses) {
        if (std::count(listed.begin(), listed.end(), u.name)) {
            c.err(Rule::trait_hash_2, u.pos, "field `" + u.name + "` is listed twice in `uses`");
            continue;
        }
        // The name is recorded before it is looked up, so an unknown field listed twice is
        // reported once as unknown and once as a duplicate.
        listed.push_back(u.name);
        std::optional<size_t> field;
        for (size_t k = 0; k < s.fields.size(); ++k)
            if (s.fields[k].name == u.name) field = k;
        if (!field) {
            c.err_help(Rule::trait_hash_2, u.pos, "`" + s.name + "` has no field `" + u.name + "`",
                     "name a field of `" + s.name + "` in `uses`");
            continue;
        }
        const auto& fts = c.field_types[size_t(target.index)];
        if (*field < fts.size() && !implements(c, fts[*field], c.std_hash))
            c.err_help(Rule::trait_hash_2, u.pos, "field `" + u.name + "` isn't `Hash`", hash_cause(c, fts[*field]));
    }
}

// An empty text from the walk means the type leads back into one already
// being explained; the caller then looks at the next part.
std::string hash_cause(const Checker& c, const Ty& t) {
    // Each question starts with an empty stack, which `hash_parts_in` relies on to recognise the
    // outermost type.
    std::vector<std::string> explaining;
    std::string out = hash_cause_in(c, t, explaining);
    return out.empty() ? c.show(t) + " isn't `Hash`" : out;
}

std::string hash_cause_in(const Checker& c, const Ty& t, std::vector<std::string>& explaining) {
    switch (t.kind) {
        case K::Sized:
            if (t.name == "f32") return "`f32` isn't `Hash`, since NaN isn't equal to itself";
            return c.show(t) + " isn't `Hash`";
        case K::Float: return "`float` isn't `Hash`, since NaN isn't equal to itself";
        case K::Struct:
        case K::Enum: return hash_parts_in(c, t, explaining);
        case K::ListOf:
        // The wrapper is skipped and its element explained: a list of optional `float` gets the
        // message about `float`.
        case K::Opt: return hash_cause_in(c, t.inner(), explaining);
        case K::MapOf:
        case K::SetOf: return "maps and sets aren't `Hash`";
        case K::Param: {
            const std::string& p = c.tparams[size_t(t.index)].name;
            return "add the constraint where `" + p + "` is declared, e.g. `[" + p + " Hash]`";
        }
        case K::AnyOf: return "`any` values aren't `Hash`";
        default: return c.show(t) + " isn't `Hash`";
    }
}

// A struct or enum met again on the walk explains nothing new, so the walk
// stops there instead of following a recursive type for ever.
std::string hash_parts_in(const Checker& c, const Ty& t, std::vector<std::string>& explaining) {
    std::string n = t.is(K::Struct) ? c.prog.structs[size_t(t.index)].name : c.prog.enums[size_t(t.index)].name;
    // A type's own `fn eq` is reason enough, whatever its fields are: it may call values equal
    // whose fields differ, so a hash of all fields could disagree with `==`.
    if (custom_eq(c, t))
        return "`" + n + "` has its own `fn eq`; to make it `Hash`, write `impl Hash for " + n +
               "` and a line `uses a, b` naming the fields to hash (" + rules::code(Rule::trait_hash_1) + ")";
    std::string key = *impl_type_key(t);
    // For a `Node` with an optional `Node` and a `float` field, the first field leads back here
    // and gives an empty text, so the caller moves on and blames the `float`.
    if (std::count(explaining.begin(), explaining.end(), key)) return "";
    explaining.push_back(key);
    std::string out;
    for (const auto& f : field_types_of(c, t)) {
        if (implements(c, f, c.std_hash)) continue;
        std::string why = hash_cause_in(c, f, explaining);
        if (why.empty()) continue;
        // The reasons nest: if `A` holds `B` and `B` holds a `float`, the text names the part of
        // `A`, then the part of `B`, then the cause. The first part with an explanation ends the
        // search.
        out = "`" + n + "` has a part of type " + c.show(f) + ": " + why;
        break;
    }
    // The stack holds just the types on the current path, so a type used by two sibling fields can
    // be explained again for the second.
    explaining.pop_back();
    // The general text is given only at the outermost type, where the stack is empty again. Deeper
    // down the empty text must go back up, or the caller would take it for a cause and stop before
    // the field that really is one.
    return out.empty() && explaining.empty() ? c.show(t) + " isn't `Hash`" : out;
}

}  // namespace zyl::check

// Literals of standard-library records that name only some fields, each
// by label: the fields left out get the zero value of their type.
#include "host/text.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/collections/maps.hpp"

namespace zyl::mir {

namespace {

// Nested zero records stop here: a record type that holds itself has none.
constexpr int64_t MAX_ZERO_DEPTH = 8;

}  // namespace

// A name missing from `structs` gets an empty field list, so the size test already refuses it.
// With three fields, two labelled arguments give true, while three arguments or one without a
// label give false.
bool std_partial(Lower& lw, const std::string& n, const std::vector<ast::Arg>& args) {
    if (!text::starts_with(n, "std.") || args.size() >= lw.structs.get_or(n, {}).size()) return false;
    for (const auto& a : args)
        if (!a.label) return false;
    return true;
}

// A response literal may leave out `all_headers` (a reply is sent with its
// `headers`): it starts empty.
void fill_response(Lower& lw, const std::string& key, const std::vector<std::pair<std::string, Ty>>& slots, Ids& vs) {
    if (key != "net.Response") return;
    for (size_t k = 0; k < slots.size() && k < vs.size(); k++)
        if (vs[k] < 0 && slots[k].first == "all_headers") vs[k] = new_table(lw, slots[k].second);
}

// `slots` and `vs` run in parallel by index, and a negative id in `vs` marks a field the literal
// left out. Ids are replaced in place, so on false the fields before the failing one are already
// filled and the problem has been reported.
bool fill_private(Lower& lw, const std::vector<std::pair<std::string, Ty>>& slots, Ids& vs, const ast::Pos& pos) {
    for (size_t k = 0; k < slots.size() && k < vs.size(); k++) {
        if (vs[k] >= 0) continue;
        auto z = zero_field(lw, slots[k].second, 0);
        if (!z) {
            lw.unsupported(pos, "leaving out field `" + slots[k].first + "`");
            return false;
        }
        vs[k] = *z;
    }
    return true;
}

// Emits the code for a zero value and returns its id, or nullopt when the type has none; one such
// field makes the whole enclosing record fail.
std::optional<int64_t> zero_field(Lower& lw, const Ty& t, int64_t depth) {
    switch (t.tag) {
        case TyTag::Int:
        case TyTag::Bool:
        case TyTag::Char:
        case TyTag::Opt: return lw.konst(0, t);
        case TyTag::Float: return lw.fkonst(0.0);
        case TyTag::Str: return lw.str_value("");
        case TyTag::List: return lw.call(list_new_entry(lw, t), {lw.konst(0, Ty::Int())}, t);
        case TyTag::Map:
        case TyTag::Set: return new_table(lw, t);
        case TyTag::Chan: return lw.call("rt.chan_new_cap", {lw.konst(1, Ty::Int())}, t);
        case TyTag::Enum:
            // Only a flat enum can be represented by the plain constant 0.
            if (!is_flat(lw, t.n)) return std::nullopt;
            return lw.konst(0, t);
        case TyTag::Struct: {
            // The outermost record is at depth 0, so depths 0 to 8 pass and 9 ends the recursion.
            if (depth > MAX_ZERO_DEPTH) return std::nullopt;
            const auto* found = lw.structs.find(t.n);
            if (!found) return std::nullopt;
            // Copied so the loop doesn't depend on the table's storage while recursive calls work
            // on `lw`.
            const auto slots = *found;
            Ids zs;
            for (const auto& s : slots) {
                auto z = zero_field(lw, s.second, depth + 1);
                if (!z) return std::nullopt;
                zs.push_back(*z);
            }
            // One 8-byte word per field, and at least one: three fields take 24 bytes, none takes
            // 8.
            int64_t size = lw.konst(8 * (int64_t)std::max<size_t>(slots.size(), 1), Ty::Int());
            int64_t obj = lw.call("rt.obj_new", {size, lw.konst(RECORD_KIND, Ty::Int())}, t);
            for (size_t k = 0; k < zs.size(); k++)
                store(lw, obj, (int64_t)k, zs[k]);
            return obj;
        }
        default: return std::nullopt;
    }
}

}  // namespace zyl::mir

// Map keys: the scalar key types, and the shape text by which the runtime
// hashes and compares every other key (records, enums, optionals, lists,
// floats). Offsets in "@" back references count from the start of the
// whole shape, so a recursive type points at its own "S" or "E", and a type
// met again anywhere points at its first shape: a record with two fields of
// another, each with two of a third, stays as short as its declarations.
#include <algorithm>

#include "mir/lower/data/enums.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

int64_t name_at(const ShapeSeen& seen, const std::string& name) {
    auto it = seen.place.find(name);
    return it == seen.place.end() ? -1 : it->second;
}

std::string back_ref(int64_t off) { return "@" + std::to_string(off) + ";"; }

// A struct whose `impl Hash` names the fields it hashes: the others are "_",
// left out of hashing and comparison alike.
std::string used_struct_shape(Lower& lw, const std::string& n, const std::vector<std::pair<std::string, Ty>>& slots,
                              const std::vector<std::string>& used, ShapeSeen& seen, int64_t base) {
    std::string head = "S" + std::to_string(slots.size()) + ";";
    seen.add(n, base);
    std::string out;
    for (const auto& [name, ty] : slots) {
        if (std::find(used.begin(), used.end(), name) == used.end()) {
            out += "_";
            continue;
        }
        std::string s = shape_from(lw, ty, seen, base + (int64_t)head.size() + (int64_t)out.size());
        if (s.empty()) return "";
        out += s;
    }
    return head + out;
}

}  // namespace

bool is_scalar_key(const Ty& t) {
    return tag_in(t, {TyTag::Int, TyTag::Bool, TyTag::Str, TyTag::Bytes, TyTag::Char, TyTag::Sized});
}

int64_t key_kind(const Ty& t) {
    switch (t.tag) {
        case TyTag::Str:
        case TyTag::Bytes: return 1;
        case TyTag::Bool: return 2;
        case TyTag::Char: return 4;
        default: return 0;
    }
}

std::string key_shape(Lower& lw, const Ty& t) {
    ShapeSeen seen;
    return shape_from(lw, t, seen, 0);
}

// A shape that can't be made ("") ends the whole walk, so every type in
// `seen` stands for a whole shape at its offset once the walk succeeds.
std::string shape_from(Lower& lw, const Ty& t, ShapeSeen& seen, int64_t base) {
    switch (t.tag) {
        case TyTag::Opt: {
            std::string s = shape_from(lw, t.t(), seen, base + 1);
            return s.empty() ? s : "O" + s;
        }
        case TyTag::Int:
        case TyTag::Char:
        case TyTag::Sized: return "i";
        case TyTag::Float: return "f";
        case TyTag::Bool: return "b";
        case TyTag::Str:
        case TyTag::Bytes: return "s";
        case TyTag::List: {
            std::string s = shape_from(lw, t.e(), seen, base + 1);
            return s.empty() ? s : "L" + s;
        }
        case TyTag::Tuple: return shapes_from(lw, t.ts, seen, base);
        case TyTag::Struct: {
            int64_t k = name_at(seen, t.n);
            if (k >= 0) return back_ref(seen.offs[size_t(k)]);
            const auto* slots = lw.structs.find(t.n);
            if (!slots) return "";
            const auto* used = lw.hashed_fields.find(t.n);
            if (!used) used = lw.hashed_fields.find(t.n.substr(0, t.n.find('[')));
            if (used) return used_struct_shape(lw, t.n, *slots, *used, seen, base);
            std::vector<Ty> ts;
            for (const auto& s : *slots)
                ts.push_back(s.second);
            seen.add(t.n, base);
            return shapes_from(lw, ts, seen, base);
        }
        case TyTag::Enum: {
            if (is_flat(lw, t.n)) return "i";
            int64_t k = name_at(seen, t.n);
            if (k >= 0) return back_ref(seen.offs[size_t(k)]);
            const auto* cases = lw.enums.find(t.n);
            if (!cases) return "";
            seen.add(t.n, base);
            std::string out = "E" + std::to_string(cases->size()) + ";";
            for (const auto& c : *cases) {
                std::string head = "V" + std::to_string(c.fields.size()) + ";";
                std::vector<Ty> ts;
                for (const auto& f : c.fields)
                    ts.push_back(f.ty);
                std::string inner = field_shapes(lw, ts, seen, base + (int64_t)out.size() + (int64_t)head.size());
                if (inner == "!") return "";
                out += head + inner;
            }
            return out;
        }
        default: return "";
    }
}

std::string shapes_from(Lower& lw, const std::vector<Ty>& ts, ShapeSeen& seen, int64_t base) {
    std::string head = "S" + std::to_string(ts.size()) + ";";
    std::string inner = field_shapes(lw, ts, seen, base + (int64_t)head.size());
    return inner == "!" ? "" : head + inner;
}

std::string field_shapes(Lower& lw, const std::vector<Ty>& ts, ShapeSeen& seen, int64_t base) {
    std::string out;
    for (const Ty& t : ts) {
        std::string s = shape_from(lw, t, seen, base + (int64_t)out.size());
        if (s.empty()) return "!";
        out += s;
    }
    return out;
}

bool is_key_type(Lower& lw, const Ty& t) { return is_scalar_key(t) || !key_shape(lw, t).empty(); }

int64_t kind_val(Lower& lw, const Ty& kt) {
    if (is_scalar_key(kt)) return lw.konst(key_kind(kt), Ty::Int());
    return lw.str_value(key_shape(lw, kt));
}

// Keys travel as words: a float key as its bits.
int64_t key_word(Lower& lw, int64_t k, const Ty& kt) {
    return kt.tag == TyTag::Float ? rawop(lw, Prim::FloatBits, {k}, Ty::Int()) : k;
}

int64_t stored_key(Lower& lw, const ast::Expr& ke, const Val& k, const Ty& kt, const ast::Pos& pos) {
    int64_t id = lw.convert(k, kt, pos);
    if (kt.tag == TyTag::Float) return key_word(lw, id, kt);
    if (is_scalar_key(kt)) return id;
    return lw.copy_if_place(ke, Val{id, kt});
}

// A composite key is found by the runtime's shape walk; a missing one stops
// the program with the site's texts and the key as its shape shows it.
OptVal composite_at(Lower& lw, const Val& m, int64_t k, const Ty& kt, const Ty& vt, const Ids& texts) {
    (void)kt;
    return Val{word_call(lw, "rt.map_at", {m.id, k, texts[0], texts[1]}, vt), vt};
}

}  // namespace zyl::mir

// Assigning a whole new value to a `mut` parameter: the caller's own
// object takes the new value's words, so the caller sees the change and the
// parameter keeps naming the caller's storage.
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

namespace {

// Header words of a list.
constexpr int64_t LIST_WORDS = 3;

}  // namespace

int64_t assign_param(Lower& lw, const std::string& key, const Ty& ty, int64_t v, const ast::Pos& pos) {
    const auto* mp = lw.mut_params.find(key);
    if (!mp || mp->first == v) return v;
    int64_t d = mp->first;
    if (mp->second) {
        store(lw, d, 0, v);
        return v;
    }
    auto copy_words = [&](int64_t n) {
        for (int64_t k = 0; k < n; k++)
            store(lw, d, k, load(lw, v, k, Ty::Int()));
    };
    switch (ty.tag) {
        case TyTag::Tuple:
            for (size_t k = 0; k < ty.ts.size(); k++)
                store(lw, d, (int64_t)k, load(lw, v, (int64_t)k, ty.ts[k]));
            return d;
        case TyTag::Struct: {
            const auto slots = lw.structs.get_or(ty.n, {});
            for (size_t k = 0; k < slots.size(); k++)
                store(lw, d, (int64_t)k, load(lw, v, (int64_t)k, slots[k].second));
            return d;
        }
        case TyTag::List: copy_words(LIST_WORDS); return d;
        case TyTag::Map:
        case TyTag::Set: lw.call("rt.map_adopt", {d, v}, Ty::Unit()); return d;
        default:
            lw.unsupported(pos, "replacing a whole `mut` parameter of type `" + ty.name() + "`");
            return v;
    }
}

}  // namespace zyl::mir

// Assignments to a field, `p.x = v` and `p.x += v`: the record is shared by
// every reader of the place, so the new word is stored into it.
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

void assign_member(Lower& lw, const ast::Expr& recv, const std::string& name, const std::optional<ast::BinOp>& opr,
                          const ast::Expr& value, const ast::Pos& npos, const ast::Pos& pos) {
    auto r = lw.lower_value(recv, std::nullopt);
    if (!r) return;
    r = deref_use(lw, *r, npos);
    if (r->ty.tag != TyTag::Struct) {
        lw.problem(npos, "assigning `." + name + "` on `" + r->ty.name() + "` isn't in the native subset yet");
        return;
    }
    int64_t k = slot_of(lw, r->ty.n, name);
    if (k < 0) {
        lw.problem(npos, "`" + r->ty.n + "` has no field `" + name + "`");
        return;
    }
    assign_slot(lw, r->id, r->ty.n, k, opr, value, pos);
}

int64_t slot_of(const Lower& lw, const std::string& key, const std::string& name) {
    const auto* slots = lw.structs.find(key);
    if (!slots) return -1;
    for (size_t k = 0; k < slots->size(); k++)
        if ((*slots)[k].first == name) return (int64_t)k;
    return -1;
}

void assign_slot(Lower& lw, int64_t obj, const std::string& key, int64_t k, const std::optional<ast::BinOp>& opr,
                        const ast::Expr& value, const ast::Pos& pos) {
    Ty ty = (*lw.structs.find(key))[(size_t)k].second;
    if (opr) {
        int64_t old = load(lw, obj, k, ty);
        auto v = lw.lower_value(value, ty);
        if (!v) return;
        auto nv = lw.binary(*opr, Val{old, ty}, *v, pos);
        if (!nv) return;
        store(lw, obj, k, lw.convert(*nv, ty, pos));
        return;
    }
    auto v = lw.lower_value(value, ty);
    if (!v) return;
    // The value the slot held goes out of reach with the store.
    if (is_uniq(lw, ty)) drop_call(lw, load(lw, obj, k, ty), ty);
    store(lw, obj, k, lw.stored_value(value, *v, ty, pos));
}

}  // namespace zyl::mir

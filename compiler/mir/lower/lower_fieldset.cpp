// Assignments to a field, `p.x = v` and `p.x += v`: the record is shared by
// every reader of the place, so the new word is stored into it.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

void Lower::assign_member(const ast::Expr& recv, const std::string& name, const std::optional<ast::BinOp>& opr,
                          const ast::Expr& value, const ast::Pos& npos, const ast::Pos& pos) {
    auto r = lower_value(recv, std::nullopt);
    if (!r) return;
    r = deref_use(*r, npos);
    if (r->ty.tag != TyTag::Struct) {
        problem(npos, "assigning `." + name + "` on `" + r->ty.name() + "` isn't in the native subset yet");
        return;
    }
    int64_t k = slot_of(r->ty.n, name);
    if (k < 0) {
        problem(npos, "`" + r->ty.n + "` has no field `" + name + "`");
        return;
    }
    assign_slot(r->id, r->ty.n, k, opr, value, pos);
}

int64_t Lower::slot_of(const std::string& key, const std::string& name) const {
    const auto* slots = structs.find(key);
    if (!slots) return -1;
    for (size_t k = 0; k < slots->size(); k++)
        if ((*slots)[k].first == name) return (int64_t)k;
    return -1;
}

void Lower::assign_slot(int64_t obj, const std::string& key, int64_t k, const std::optional<ast::BinOp>& opr,
                        const ast::Expr& value, const ast::Pos& pos) {
    Ty ty = (*structs.find(key))[(size_t)k].second;
    if (opr) {
        int64_t old = load(obj, k, ty);
        auto v = lower_value(value, ty);
        if (!v) return;
        auto nv = binary(*opr, Val{old, ty}, *v, pos);
        if (!nv) return;
        store(obj, k, convert(*nv, ty, pos));
        return;
    }
    auto v = lower_value(value, ty);
    if (!v) return;
    // The value the slot held goes out of reach with the store.
    if (is_uniq(ty)) drop_call(load(obj, k, ty), ty);
    store(obj, k, stored_value(value, *v, ty, pos));
}

}  // namespace zyl::mir

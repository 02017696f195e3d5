// Assignments to a field, `p.x = v` and `p.x += v`: the record is shared by
// every reader of the place, so the new word is stored into it.
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/unique.hpp"

namespace zyl::mir {

void Lower::assign_member(const ast::Expr& recv, const std::string& name, const std::optional<ast::BinOp>& opr,
                          const ast::Expr& value, const ast::Pos& npos, const ast::Pos& pos) {
    auto r = this->lower_value(recv, std::nullopt);
    if (!r) return;
    r = this->deref_use(*r, npos);
    if (r->ty.tag != TyTag::Struct) {
        this->problem(npos, "assigning `." + name + "` on `" + r->ty.name() + "` isn't in the native subset yet");
        return;
    }
    int64_t k = this->slot_of(r->ty.n, name);
    if (k < 0) {
        this->problem(npos, "`" + r->ty.n + "` has no field `" + name + "`");
        return;
    }
    this->assign_slot(r->id, r->ty.n, k, opr, value, pos);
}

int64_t Lower::slot_of(const std::string& key, const std::string& name) const {
    const auto* slots = this->structs.find(key);
    if (!slots) return -1;
    for (size_t k = 0; k < slots->size(); k++)
        if ((*slots)[k].first == name) return (int64_t)k;
    return -1;
}

void Lower::assign_slot(int64_t obj, const std::string& key, int64_t k, const std::optional<ast::BinOp>& opr,
                        const ast::Expr& value, const ast::Pos& pos) {
    Ty ty = (*this->structs.find(key))[(size_t)k].second;
    if (opr) {
        int64_t old = this->load(obj, k, ty);
        auto v = this->lower_value(value, ty);
        if (!v) return;
        auto nv = this->binary(*opr, Val{old, ty}, *v, pos);
        if (!nv) return;
        this->store(obj, k, this->convert(*nv, ty, pos));
        return;
    }
    auto v = this->lower_value(value, ty);
    if (!v) return;
    // The value the slot held goes out of reach with the store.
    if (is_uniq(*this, ty)) drop_call(*this, this->load(obj, k, ty), ty);
    this->store(obj, k, this->stored_value(value, *v, ty, pos));
}

}  // namespace zyl::mir

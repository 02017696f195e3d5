// Generic prelude structs indexed like lists: `g[i, j]` on a Grid reads
// the cell i * cols + j of its `cells` list after checking both
// coordinates, and the element type of an index is known without lowering.
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"

namespace zyl::mir {

bool plain_place(const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Name) return true;
    if (e.kind() == ast::Expr::Kind::Member) return plain_place(*std::get<ast::Expr::Member>(e.v).recv);
    return false;
}

// The type of a variable or of a field chain on one, without lowering it.
std::optional<Ty> place_ty(Lower& lw, const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Name) {
        auto key = lw.lookup(std::get<ast::Expr::Name>(e.v).name);
        if (!key) return std::nullopt;
        const Ty* t = lw.var_ty.find(*key);
        if (!t) return std::nullopt;
        return *t;
    }
    if (e.kind() != ast::Expr::Kind::Member) return std::nullopt;
    const auto& m = std::get<ast::Expr::Member>(e.v);
    return slot_ty(lw, place_ty(lw, *m.recv), m.name);
}

std::optional<Ty> slot_ty(Lower& lw, const std::optional<Ty>& r, const std::string& field) {
    if (!r || r->tag != TyTag::Struct) return std::nullopt;
    int64_t k = slot_of(lw, r->n, field);
    if (k < 0) return std::nullopt;
    return (*lw.structs.find(r->n))[(size_t)k].second;
}

// An instance of the prelude's generic struct of that base name.
bool is_prelude_instance(Lower& lw, const Ty& t, const std::string& base) {
    if (t.tag != TyTag::Struct) return false;
    auto b = generic_base(lw, t.n);
    return b && *b == base && lw.lazy_structs.has(base);
}

void grid_bound(Lower& lw, int64_t index, int64_t limit, const ast::Pos& pos) {
    lw.emit_void(packed(-1, Opcode::Bounds, {index, limit}, 0, 0.0, "", lw.bounds_site(pos)));
}

std::optional<ast::Expr> grid_place(Lower& lw, const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos) {
    if (index.kind() != ast::Expr::Kind::TupleLit) return std::nullopt;
    const auto& items = std::get<ast::Expr::TupleLit>(index.v).items;
    if (items.size() != 2) return std::nullopt;
    auto t = place_ty(lw, recv);
    if (!t || !is_prelude_instance(lw, *t, "Grid")) return std::nullopt;
    if (!plain_place(recv)) {
        lw.problem(pos, "`g[i, j]` on a grid that isn't a variable or a field isn't in the native subset yet");
        return std::nullopt;
    }
    auto member = [&](const char* name) { return ast::Expr{ast::Expr::Member{recv, name, pos}}; };
    auto i = lw.lower_value(items[0], Ty::Int());
    if (!i) return std::nullopt;
    auto j = lw.lower_value(items[1], Ty::Int());
    if (!j) return std::nullopt;
    auto rows = lw.lower_value(member("rows"), Ty::Int());
    if (!rows) return std::nullopt;
    auto cols = lw.lower_value(member("cols"), Ty::Int());
    if (!cols) return std::nullopt;
    int64_t iv = lw.convert(*i, Ty::Int(), expr_pos(items[0])), jv = lw.convert(*j, Ty::Int(), expr_pos(items[1]));
    grid_bound(lw, iv, rows->id, pos);
    grid_bound(lw, jv, cols->id, pos);
    int64_t cell = lw.op(Opcode::Add, {lw.op(Opcode::Mul, {iv, cols->id}, Ty::Int()), jv}, Ty::Int());
    std::string hidden = "~g" + std::to_string(lw.nvars);
    lw.declare(hidden, Ty::Int(), cell);
    return ast::Expr{ast::Expr::Index{member("cells"), ast::Expr{ast::Expr::Name{hidden, pos}}, pos}};
}

}  // namespace zyl::mir

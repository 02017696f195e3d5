// Generic prelude structs indexed like lists: `g[i, j]` on a Grid reads
// the cell i * cols + j of its `cells` list after checking both
// coordinates, and the element type of an index is known without lowering.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

bool plain_place(const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Name) return true;
    if (e.kind() == ast::Expr::Kind::Member) return plain_place(*std::get<ast::Expr::Member>(e.v).recv);
    return false;
}

// The type of a variable or of a field chain on one, without lowering it.
std::optional<Ty> Lower::place_ty(const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Name) {
        auto key = lookup(std::get<ast::Expr::Name>(e.v).name);
        if (!key) return std::nullopt;
        const Ty* t = var_ty.find(*key);
        if (!t) return std::nullopt;
        return *t;
    }
    if (e.kind() != ast::Expr::Kind::Member) return std::nullopt;
    const auto& m = std::get<ast::Expr::Member>(e.v);
    return slot_ty(place_ty(*m.recv), m.name);
}

std::optional<Ty> Lower::slot_ty(const std::optional<Ty>& r, const std::string& field) {
    if (!r || r->tag != TyTag::Struct) return std::nullopt;
    int64_t k = slot_of(r->n, field);
    if (k < 0) return std::nullopt;
    return (*structs.find(r->n))[(size_t)k].second;
}

// An instance of the prelude's generic struct of that base name.
bool Lower::is_prelude_instance(const Ty& t, const std::string& base) {
    if (t.tag != TyTag::Struct) return false;
    auto b = generic_base(t.n);
    return b && *b == base && lazy_structs.has(base);
}

void Lower::grid_bound(int64_t index, int64_t limit, const ast::Pos& pos) {
    emit_void(packed(-1, Opcode::Bounds, {index, limit}, 0, 0.0, "", bounds_site(pos)));
}

std::optional<ast::Expr> Lower::grid_place(const ast::Expr& recv, const ast::Expr& index, const ast::Pos& pos) {
    if (index.kind() != ast::Expr::Kind::TupleLit) return std::nullopt;
    const auto& items = std::get<ast::Expr::TupleLit>(index.v).items;
    if (items.size() != 2) return std::nullopt;
    auto t = place_ty(recv);
    if (!t || !is_prelude_instance(*t, "Grid")) return std::nullopt;
    if (!plain_place(recv)) {
        problem(pos, "`g[i, j]` on a grid that isn't a variable or a field isn't in the native subset yet");
        return std::nullopt;
    }
    auto member = [&](const char* name) { return ast::Expr{ast::Expr::Member{recv, name, pos}}; };
    auto i = lower_value(items[0], Ty::Int());
    if (!i) return std::nullopt;
    auto j = lower_value(items[1], Ty::Int());
    if (!j) return std::nullopt;
    auto rows = lower_value(member("rows"), Ty::Int());
    if (!rows) return std::nullopt;
    auto cols = lower_value(member("cols"), Ty::Int());
    if (!cols) return std::nullopt;
    int64_t iv = convert(*i, Ty::Int(), expr_pos(items[0])), jv = convert(*j, Ty::Int(), expr_pos(items[1]));
    grid_bound(iv, rows->id, pos);
    grid_bound(jv, cols->id, pos);
    int64_t cell = op(Opcode::Add, {op(Opcode::Mul, {iv, cols->id}, Ty::Int()), jv}, Ty::Int());
    std::string hidden = "~g" + std::to_string(nvars);
    declare(hidden, Ty::Int(), cell);
    return ast::Expr{ast::Expr::Index{member("cells"), ast::Expr{ast::Expr::Name{hidden, pos}}, pos}};
}

std::optional<Ty> Lower::index_ty(const Ty& t) {
    if (is_prelude_instance(t, "Grid")) {
        auto args = generic_args(t.n);
        if (args.empty()) return std::nullopt;
        return args[0];
    }
    if (t.tag == TyTag::List) return t.e();
    return std::nullopt;
}

}  // namespace zyl::mir

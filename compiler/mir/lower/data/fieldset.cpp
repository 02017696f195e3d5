#include <algorithm>
// Assignments to a field, `p.x = v` and `p.x += v`: the record is shared by
// every reader of the place, so the new word is stored into it.
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

// A place that reads the same each time it is read: a variable, and its
// fields and elements at names or literals.
static bool steady_place(const ast::Expr& e) {
    const ast::Expr* at = &e;
    for (int guard = 0; guard < 10000; ++guard) {
        if (std::holds_alternative<ast::Expr::Name>(at->v)) return true;
        if (auto* m = std::get_if<ast::Expr::Member>(&at->v)) {
            at = &*m->recv;
        } else if (auto* ix = std::get_if<ast::Expr::Index>(&at->v)) {
            const auto& k = ix->index->v;
            if (!std::holds_alternative<ast::Expr::Name>(k) && !std::holds_alternative<ast::Expr::Int>(k) &&
                !std::holds_alternative<ast::Expr::Str>(k))
                return false;
            at = &*ix->recv;
        } else {
            return false;
        }
    }
    return false;
}

// `t.k = v` on a tuple: lists and copies share tuple records, so the place
// gets a new tuple, `t = (t.0, .., v, ..)`.
static bool assign_tuple_elem(Lower& lw, const ast::Expr& recv, size_t n, const std::string& name,
                              const std::optional<ast::BinOp>& opr, const ast::Expr& value, const ast::Pos& npos,
                              const ast::Pos& pos) {
    if (name.empty() || name.size() > 6 || !std::all_of(name.begin(), name.end(), ::isdigit) ||
        std::stoull(name) >= n || !steady_place(recv))
        return false;
    size_t k = std::stoull(name);
    std::vector<ast::Expr> items;
    for (size_t i = 0; i < n; i++) {
        ast::Expr old{ast::Expr::Member{recv, std::to_string(i), npos}};
        if (i != k) items.push_back(old);
        else if (opr) items.push_back(ast::Expr{ast::Expr::Binary{*opr, old, value, pos}});
        else items.push_back(value);
    }
    lower_assign_body(lw, recv, std::nullopt, ast::Expr{ast::Expr::TupleLit{items, expr_pos(recv)}}, pos);
    return true;
}

static bool steady_index(const ast::Expr& k) {
    return std::holds_alternative<ast::Expr::Name>(k.v) || std::holds_alternative<ast::Expr::Int>(k.v) ||
           std::holds_alternative<ast::Expr::Str>(k.v);
}

// The place with each index that isn't a name or a literal evaluated once
// into a hidden variable, so the place reads the same each time it is read.
static std::optional<ast::Expr> steady_copy(Lower& lw, const ast::Expr& e, int depth) {
    if (depth > 10000) {
        lw.problem(expr_pos(e), "this place nests too deeply");
        return std::nullopt;
    }
    if (auto* m = std::get_if<ast::Expr::Member>(&e.v)) {
        auto recv = steady_copy(lw, *m->recv, depth + 1);
        if (!recv) return std::nullopt;
        return ast::Expr{ast::Expr::Member{*recv, m->name, m->name_pos}};
    }
    auto* ix = std::get_if<ast::Expr::Index>(&e.v);
    if (!ix) return e;
    auto recv = steady_copy(lw, *ix->recv, depth + 1);
    if (!recv) return std::nullopt;
    if (steady_index(*ix->index)) return ast::Expr{ast::Expr::Index{*recv, *ix->index, ix->pos}};
    auto c = lw.lower_value(*recv, std::nullopt);
    if (!c) return std::nullopt;
    std::optional<Ty> want;
    if (c->ty.tag == TyTag::List) want = Ty::Int();
    else if (c->ty.tag == TyTag::Map && !is_pending_map(c->ty)) want = c->ty.k();
    auto k = lw.lower_value(*ix->index, want);
    if (!k) return std::nullopt;
    std::string hidden = "~h" + std::to_string(lw.nvars);
    lw.declare(hidden, k->ty, k->id);
    ast::Expr name{ast::Expr::Name{hidden, expr_pos(*ix->index)}};
    return ast::Expr{ast::Expr::Index{*recv, name, ix->pos}};
}

void assign_member(Lower& lw, const ast::Expr& recv0, const std::string& name, const std::optional<ast::BinOp>& opr,
                          const ast::Expr& value, const ast::Pos& npos, const ast::Pos& pos) {
    // The receiver is read for its type and again by the store.
    std::optional<ast::Expr> held;
    if (!steady_place(recv0)) {
        held = steady_copy(lw, recv0, 0);
        if (!held) return;
    }
    const ast::Expr& recv = held ? *held : recv0;
    auto r = lw.lower_value(recv, std::nullopt);
    if (!r) return;
    r = deref_use(lw, *r, npos);
    if (r->ty.tag == TyTag::Tuple && assign_tuple_elem(lw, recv, r->ty.ts.size(), name, opr, value, npos, pos)) return;
    if (r->ty.tag != TyTag::Struct) {
        lw.problem(npos, "assigning `." + name + "` on `" + r->ty.name() + "` isn't in the native subset yet");
        return;
    }
    int64_t k = slot_of(lw, r->ty.n, name);
    if (k < 0) {
        lw.problem(npos, "`" + r->ty.n + "` has no field `" + name + "`");
        return;
    }
    assign_slot(lw, r->id, r->ty.n, k, opr, value, pos, with_field_log_mutex(lw, recv, r->ty, k));
}

int64_t slot_of(const Lower& lw, const std::string& key, const std::string& name) {
    const auto* slots = lw.structs.find(key);
    if (!slots) return -1;
    for (size_t k = 0; k < slots->size(); k++)
        if ((*slots)[k].first == name) return (int64_t)k;
    return -1;
}

void assign_slot(Lower& lw, int64_t obj, const std::string& key, int64_t k, const std::optional<ast::BinOp>& opr,
                        const ast::Expr& value, const ast::Pos& pos, int64_t log_mx) {
    // The body's text is of the bytes it came with, not of new ones.
    if (key == "net.Request" && (*lw.structs.find(key))[(size_t)k].first == "data") load(lw, obj, 4, Ty::Str());
    assign_elem(lw, obj, (*lw.structs.find(key))[(size_t)k].second, k, opr, value, pos, log_mx);
}

// Word k of a record (a struct's field, a tuple's element) of type ty.
void assign_elem(Lower& lw, int64_t obj, const Ty& ty, int64_t k, const std::optional<ast::BinOp>& opr,
                 const ast::Expr& value, const ast::Pos& pos, int64_t log_mx) {
    if (opr) {
        int64_t old = load(lw, obj, k, ty);
        auto v = lw.lower_value(value, ty);
        if (!v) return;
        auto nv = lw.binary(*opr, Val{old, ty}, *v, pos);
        if (!nv) return;
        int64_t nw = lw.convert(*nv, ty, pos);
        if (log_mx >= 0) with_log_word(lw, log_mx, obj, 8 * k);
        store(lw, obj, k, nw);
        return;
    }
    auto v = lw.lower_value(value, ty);
    if (!v) return;
    // The value the slot held goes out of reach with the store.
    if (is_uniq(lw, ty)) drop_call(lw, load(lw, obj, k, ty), ty);
    int64_t nw = lw.stored_value(value, *v, ty, pos);
    if (log_mx >= 0) with_log_word(lw, log_mx, obj, 8 * k);
    store(lw, obj, k, nw);
}

}  // namespace zyl::mir

// A `for` over a list literal of constants inside another loop, such as
// `for dr, dc in [(0, 1), (1, 0), (0, -1), (-1, 0)]` in a walk of a grid:
// the list is made once before the outermost loop instead of at every
// pass. Making it has no effect to see, and the walk only reads it.
#include <functional>

#include "ast/walk.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/opt/switch_words.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/data/tuples.hpp"

namespace zyl::mir {

namespace {

bool const_item(const ast::Expr& e, int depth) {
    using K = ast::Expr::Kind;
    if (depth > 4) return false;
    switch (e.kind()) {
        case K::Int:
        case K::Float:
        case K::Str:
        case K::Char:
        case K::Bool: return true;
        case K::Unary: {
            const auto& u = std::get<ast::Expr::Unary>(e.v);
            auto k = u.operand->kind();
            return u.op == ast::UnOp::Neg && (k == K::Int || k == K::Float);
        }
        case K::TupleLit: {
            const auto& items = std::get<ast::Expr::TupleLit>(e.v).items;
            return std::all_of(items.begin(), items.end(), [&](const ast::Expr& x) { return const_item(x, depth + 1); });
        }
        default: return false;
    }
}

bool const_list(const ast::Expr& e) {
    const auto* l = std::get_if<ast::Expr::ListLit>(&e.v);
    return l && !l->items.empty() &&
           std::all_of(l->items.begin(), l->items.end(), [](const ast::Expr& x) { return const_item(x, 0); });
}

std::string lit_key(const ast::Expr& e) {
    ast::Pos p = expr_pos(e);
    return std::to_string(p.line) + ":" + std::to_string(p.col);
}

// The literals of the `for` loops under a loop's body, in order; false
// when the body hands code to another time or place (a closure, a task,
// a local function, a generator's yield) or holds a `par` loop, whose
// bodies see only the names they are written with.
struct LitScan {
    Lower& lw;
    std::vector<const ast::Expr*> found;
    bool ok = true;

    bool stmt(const ast::Stmt& s) {
        if (!ok) return true;
        if (s.kind() == ast::Stmt::Kind::LocalFn) return !(ok = false);
        if (const auto* f = std::get_if<ast::Stmt::For>(&s.v)) {
            if (f->is_par || lw.auto_par.count(ast::place_text(lw.path, f->pos))) return !(ok = false);
            if (!f->mutable_ && const_list(*f->iter)) found.push_back(&*f->iter);
        }
        return ast::for_each_child(
            s, [&](const ast::Expr& x) { return expr(x); }, [&](const ast::Stmt& x) { return stmt(x); });
    }

    bool expr(const ast::Expr& e) {
        if (!ok) return true;
        if (e.kind() == ast::Expr::Kind::Closure || ast::yield_operand(e)) return !(ok = false);
        if (e.kind() == ast::Expr::Kind::Unary && std::get<ast::Expr::Unary>(e.v).op == ast::UnOp::Spawn)
            return !(ok = false);
        if (e.kind() == ast::Expr::Kind::Comp) return !(ok = false);
        return ast::for_each_child(
            e, [&](const ast::Expr& x) { return expr(x); }, [&](const ast::Stmt& x) { return stmt(x); });
    }
};

// Code that must not be lowered as a walk's element: a task started in
// the literal keeps its handle's bookkeeping with the list.
bool walk_item_ok(const ast::Expr& e) {
    bool ok = true;
    std::function<bool(const ast::Expr&)> ex = [&](const ast::Expr& x) {
        if (!ok) return true;
        if (x.kind() == ast::Expr::Kind::NoneLit || ast::yield_operand(x) ||
            (x.kind() == ast::Expr::Kind::Unary && std::get<ast::Expr::Unary>(x.v).op == ast::UnOp::Spawn))
            return !(ok = false);
        return ast::for_each_child(x, ex, [](const ast::Stmt&) { return false; });
    };
    ex(e);
    return ok;
}

// A literal of tuples, each of `n` elements written out.
size_t tuple_items(const std::vector<ast::Expr>& items) {
    size_t n = 0;
    for (const auto& x : items) {
        const auto* t = std::get_if<ast::Expr::TupleLit>(&x.v);
        if (!t || t->items.empty() || (n && t->items.size() != n)) return 0;
        n = t->items.size();
    }
    return n;
}

}  // namespace

std::optional<LitWalk> lit_walk(Lower& lw, const ast::Expr& iter, bool& failed) {
    const auto* l = std::get_if<ast::Expr::ListLit>(&iter.v);
    // Constants are made once, before the loop or for the whole run.
    if (!l || l->items.empty() || l->items.size() > 8 || !lw.opts.on("litwalk") || const_list(iter)) return std::nullopt;
    if (!std::all_of(l->items.begin(), l->items.end(), walk_item_ok)) return std::nullopt;
    LitWalk w;
    size_t n = tuple_items(l->items);
    if (!n) {
        Ids kept;
        auto e = list_items(lw, l->items, l->pos, std::nullopt, kept);
        if (!e) return failed = true, std::nullopt;
        w.elem = e->ty;
        for (int64_t id : kept) w.items.push_back({id});
        return w;
    }
    // The tuples' parts, in the order written, each settled on one type
    // over the literal; the tuple is made at each pass, where the loop's
    // reads of it can take its parts straight.
    std::vector<Ty> tys;
    std::vector<std::pair<Ids, std::vector<Ty>>> rows;
    for (const auto& x : l->items) {
        Ids ids;
        std::vector<Ty> row;
        auto want = tys.empty() ? std::nullopt : std::optional<Ty>(Ty::Tuple(tys));
        if (!tuple_parts(lw, std::get<ast::Expr::TupleLit>(x.v), want, ids, row)) return failed = true, std::nullopt;
        for (size_t k = 0; k < tys.size(); k++)
            if (auto s = settled_elems(tys[k], row[k])) tys[k] = *s;
        if (tys.empty()) tys = row;
        rows.push_back({std::move(ids), std::move(row)});
    }
    w.elem = Ty::Tuple(tys);
    w.tuple = true;
    for (size_t j = 0; j < rows.size(); j++) {
        Ids parts;
        for (size_t k = 0; k < n; k++)
            parts.push_back(lw.convert(Val{rows[j].first[k], rows[j].second[k]}, tys[k],
                                       expr_pos(std::get<ast::Expr::TupleLit>(l->items[j].v).items[k])));
        w.items.push_back(std::move(parts));
    }
    return w;
}

int64_t lit_walk_elem(Lower& lw, const LitWalk& w, int64_t i) {
    size_t parts = w.items[0].size();
    Ids got;
    for (size_t k = 0; k < parts; k++) {
        const Ty& t = w.tuple ? w.elem.ts[k] : w.elem;
        int64_t x = w.items.back()[k];
        if (t.is_float()) {
            // Floats live in other registers than a select's: each pass
            // branches to the store of its own.
            std::string var = "#litf" + std::to_string(++lw.nvars);
            lw.var_ty.set(var, t);
            int64_t join = lw.new_block();
            for (size_t j = 0; j + 1 < w.items.size(); j++) {
                int64_t at = lw.op(Opcode::Eq, {i, lw.konst((int64_t)j, Ty::Int())}, Ty::Bool());
                int64_t mine = lw.new_block(), next = lw.new_block();
                lw.branch(at, mine, {}, next, {});
                lw.seal(mine);
                lw.seal(next);
                lw.cur = mine;
                lw.write_var(var, mine, w.items[j][k]);
                lw.jump(join, {});
                lw.cur = next;
            }
            lw.write_var(var, lw.cur, x);
            lw.jump(join, {});
            lw.seal(join);
            lw.cur = join;
            got.push_back(lw.read_var(var, join));
            continue;
        }
        for (size_t j = w.items.size() - 1; j-- > 0;) {
            int64_t at = lw.op(Opcode::Eq, {i, lw.konst((int64_t)j, Ty::Int())}, Ty::Bool());
            x = lw.op(Opcode::Select, {at, w.items[j][k], x}, t);
        }
        got.push_back(x);
    }
    return w.tuple ? new_tuple(lw, got, w.elem).id : got[0];
}

void hoist_for_lits(Lower& lw, const std::vector<ast::Stmt>& body) {
    if (!lw.loops.empty()) return;
    // What an earlier outermost loop made is not in reach here: the same
    // syntax may be lowered again on another path (a deferred block).
    lw.for_lits = {};
    if (!lw.opts.on("forlits") || lw.tk.in_chunk) return;
    LitScan scan{lw, {}, true};
    for (const auto& s : body)
        if (scan.stmt(s)) break;
    if (!scan.ok) return;
    for (const ast::Expr* e : scan.found) {
        std::string k = lit_key(*e);
        auto v = lw.lower_value(*e, std::nullopt);
        if (!v || lw.done()) return;
        std::string var = "#lit" + std::to_string(++lw.nvars);
        lw.var_ty.set(var, v->ty);
        lw.write_var(var, lw.cur, v->id);
        lw.for_lits.set(k, var);
    }
}

OptVal hoisted_lit(Lower& lw, const ast::Expr& iter) {
    if (iter.kind() != ast::Expr::Kind::ListLit) return std::nullopt;
    const std::string* var = lw.for_lits.find(lit_key(iter));
    if (!var) return std::nullopt;
    return Val{lw.read_var(*var, lw.cur), lw.var_ty.get_or(*var, Ty::Unknown())};
}

}  // namespace zyl::mir

// A `for` over a list literal of constants inside another loop, such as
// `for dr, dc in [(0, 1), (1, 0), (0, -1), (-1, 0)]` in a walk of a grid:
// the list is made once before the outermost loop instead of at every
// pass. Making it has no effect to see, and the walk only reads it.
#include "ast/walk.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/opt/switch_words.hpp"
#include "mir/lower/core/tree.hpp"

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

}  // namespace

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

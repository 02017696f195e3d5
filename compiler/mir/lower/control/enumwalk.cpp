// `for (i, x) in xs.enumerate()` over a list becomes a loop over the list
// itself with a hidden counter, read into the index before it is raised so
// that `continue` cannot skip the raise.
#include <algorithm>

#include "mir/lower/collections/lists.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

ast::Expr walk_local(const std::string& n, const ast::Pos& pos) { return ast::Expr{ast::Expr::Name{n, pos}}; }

ast::Stmt let_of(const std::string& n, const ast::Pos& pos, bool mutable_, ast::Expr value) {
    return ast::Stmt{ast::Stmt::Let{n, pos, mutable_, std::move(value), std::nullopt}};
}

// The pieces a text walk cuts one at a time (`s.lines()`, `s.words()`,
// `s.split(sep)`, `s.chars()`), as the list they would make.
std::optional<Ty> walked_pieces(Lower& lw, const ast::Expr& e) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || !lw.opts.on("enumpieces") || !piece_walk_shape(*m)) return std::nullopt;
    if (m->name != "chars" && lw.opts.off("textwalk")) return std::nullopt;
    auto r = recv_ty(lw, *m->recv);
    if (!r || r->tag != TyTag::Str) return std::nullopt;
    return Ty::List(m->name == "chars" ? Ty::Char() : Ty::Str());
}

// A list a call makes (`rows(n)`, `xs.sorted()`, `csv.parse(t)?`): the
// walk reads it as the loop's own, where enumerate built a list of pairs
// beside it, each element copied.
std::optional<Ty> called_list(Lower& lw, const ast::Expr& e) {
    if (!lw.opts.on("enumcalls")) return std::nullopt;
    if (e.kind() == ast::Expr::Kind::Call) return recv_ty(lw, e);
    if (const auto* t = std::get_if<ast::Expr::Try>(&e.v); t && lw.opts.on("enumtry")) {
        const ast::Expr& in = *t->expr;
        if (in.kind() != ast::Expr::Kind::Call && in.kind() != ast::Expr::Kind::Method) return std::nullopt;
        return recv_ty(lw, in);
    }
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m) return std::nullopt;
    if (auto t = recv_ty(lw, e)) return t;
    static const std::vector<std::string> same{"sorted", "reversed", "filter"};
    if (std::find(same.begin(), same.end(), m->name) == same.end()) return std::nullopt;
    auto r = recv_ty(lw, *m->recv);
    if (!r || r->tag != TyTag::List) return std::nullopt;
    return r;
}

// A field of a `ref` cell named by a local (`f.names` of `f ref Frame`):
// the loop reads the field's list once, as `for x in f.names` does, so a
// change the body makes through the cell leaves the walk as it was.
Ty ref_field_ty(Lower& lw, const ast::Expr::Member& m) {
    if (m.recv->kind() != ast::Expr::Kind::Name) return Ty::Unknown();
    auto key = lw.lookup(std::get<ast::Expr::Name>(m.recv->v).name);
    if (!key) return Ty::Unknown();
    Ty r = lw.var_ty.get_or(*key, Ty::Unknown());
    if (r.tag != TyTag::Ref || r.t().tag != TyTag::Struct) return Ty::Unknown();
    for (const auto& [n, ft] : lw.structs.get_or(r.t().n, {}))
        if (n == m.name) return ft;
    return Ty::Unknown();
}

}  // namespace

bool lower_enum_for(Lower& lw, const std::string& var, const ast::Expr& iter, const std::vector<ast::Stmt>& body,
                           bool mutable_, const ast::Pos& pos) {
    if (mutable_ || body.empty() || lw.opts.off("enumwalk")) return false;
    if (iter.kind() != ast::Expr::Kind::Method) return false;
    const auto& m = std::get<ast::Expr::Method>(iter.v);
    if (m.name != "enumerate" || !m.args.empty()) return false;
    // The receiver's type without lowering it: a local list, or a slice of
    // a list, which the loop then walks where it lies when it may.
    Ty rt = Ty::Unknown();
    if (m.recv->kind() == ast::Expr::Kind::Name) {
        auto key = lw.lookup(std::get<ast::Expr::Name>(m.recv->v).name);
        if (!key) return false;
        rt = lw.var_ty.get_or(*key, Ty::Unknown());
    } else if (const auto* ix = lw.opts.on("slicewalk") ? list_slice_of(lw, *m.recv) : nullptr) {
        rt = *recv_ty(lw, *ix->recv);
    } else if (m.recv->kind() == ast::Expr::Kind::Member && lw.opts.on("enumfield")) {
        // A list in a field (`a.teams`): the walk reads it where it lies,
        // where enumerate gave a list of pairs holding a copy of each
        // element, records with their lists deep-copied.
        rt = path_ty(lw, *m.recv).value_or(Ty::Unknown());
        if (rt.is_unknown() && lw.opts.on("enumref")) rt = ref_field_ty(lw, std::get<ast::Expr::Member>(m.recv->v));
    } else if (auto t = walked_pieces(lw, *m.recv)) {
        rt = *t;
    } else if (auto c = called_list(lw, *m.recv)) {
        rt = *c;
    }
    if (rt.tag != TyTag::List || rt.e().is_unknown()) return false;
    if (body[0].kind() != ast::Stmt::Kind::LetTuple) return false;
    const auto& lt = std::get<ast::Stmt::LetTuple>(body[0].v);
    if (lt.names.size() != 2 || lt.value.kind() != ast::Expr::Kind::Name ||
        std::get<ast::Expr::Name>(lt.value.v).name != var)
        return false;
    const ast::Binder& i = lt.names[0];
    const ast::Binder& x = lt.names[1];
    ast::Pos p = m.name_pos;
    lw.nvars++;
    std::string counter = "#en" + std::to_string(lw.nvars);
    std::string elem = "#ee" + std::to_string(lw.nvars);
    bool own = x.name != "_" && !x.mutable_;
    std::vector<ast::Stmt> inner;
    if (i.name != "_") inner.push_back(let_of(i.name, i.pos, i.mutable_, walk_local(counter, p)));
    inner.push_back(ast::Stmt{
        ast::Stmt::Assign{walk_local(counter, p), ast::BinOp::Add, ast::Expr{ast::Expr::Int{"1", p}}, p}});
    if (x.mutable_ && x.name != "_") inner.push_back(let_of(x.name, x.pos, true, walk_local(elem, x.pos)));
    inner.insert(inner.end(), body.begin() + 1, body.end());
    lw.push_scope();
    lw.lower_stmt(let_of(counter, p, true, ast::Expr{ast::Expr::Int{"0", p}}));
    lw.lower_stmt(ast::Stmt{ast::Stmt::For{false, own ? x.name : elem, x.pos, false, *m.recv, inner, pos, {}, {}}});
    lw.pop_scope();
    return true;
}

}  // namespace zyl::mir

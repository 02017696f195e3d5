// Slices that are only read. A slice is a new list that shares nothing with
// the one it was cut from, so it copies the range and everything in it;
// where the slice is read and dropped, nothing needs that copy: its length
// is the bounds' difference, its element the list's, its sum a walk of the
// range, and a search of it, or a parameter taken without `mut` that it is
// given to, may share the elements with the list.
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/errors/contracts.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

const ast::Expr::Index* list_slice_of(Lower& lw, const ast::Expr& e) {
    const auto* ix = std::get_if<ast::Expr::Index>(&e.v);
    if (!ix || ix->index->kind() != ast::Expr::Kind::Range) return nullptr;
    auto t = recv_ty(lw, *ix->recv);
    if (!t || t->tag != TyTag::List || t->e().is_unknown() || is_uniq(lw, *t) || is_uniq(lw, t->e())) return nullptr;
    return ix;
}

std::optional<SliceSpan> slice_span(Lower& lw, const ast::Expr::Index& ix) {
    const auto& r = std::get<ast::Expr::Range>(ix.index->v);
    auto l = lw.lower_value(*ix.recv, std::nullopt);
    if (!l) return std::nullopt;
    if (l->ty.tag != TyTag::List) {
        lower_slice(lw, *l, r, r.pos);
        return std::nullopt;
    }
    int64_t len = lw.op(Opcode::Len, {l->id}, Ty::Int());
    auto bs = slice_bounds(lw, len, r.lo, r.hi, r.inclusive, r.pos, RULE_BOUNDS, 7);
    if (!bs) return std::nullopt;
    return SliceSpan{*l, *bs};
}

namespace {

bool number_elems(const Ty& e) {
    return tag_in(e, {TyTag::Int, TyTag::Float, TyTag::Bool, TyTag::U8, TyTag::Char, TyTag::F32, TyTag::Sized});
}

// Whether nothing the arguments do, evaluated after the slice is cut, can
// change the list it was cut from: the slice may then share its elements.
bool args_keep(Lower& lw, const ast::Expr::Index& ix, const std::vector<ast::Arg>& args, size_t skip) {
    if (lw.cells || lw.in_rt || lw.mut_walks > 0 || !lw.opts.on("slicelend")) return false;
    // A list that no place holds (a call's result) is no one else's.
    auto root = path_root(*ix.recv);
    if (!root) return !is_place_expr(*ix.recv);
    for (size_t j = 0; j < args.size(); j++)
        if (j != skip && ((args[j].mutable_ && root_is(args[j].value, *root)) || expr_mutates(args[j].value, *root)))
            return false;
    return true;
}

}  // namespace

std::optional<OptVal> slice_read(Lower& lw, const ast::Expr& recv, const std::string& name,
                                 const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (!lw.opts.on("slicelend")) return std::nullopt;
    const auto* ix = list_slice_of(lw, recv);
    if (!ix) return std::nullopt;
    Ty e = recv_ty(lw, *ix->recv)->e();
    if ((name == "len" || name == "is_empty") && args.empty()) {
        auto s = slice_span(lw, *ix);
        if (!s) return OptVal{};
        if (name == "is_empty") return OptVal{Val{lw.op(Opcode::Eq, {s->b.lo, s->b.end}, Ty::Bool()), Ty::Bool()}};
        return OptVal{Val{lw.op(Opcode::Sub, {s->b.end, s->b.lo}, Ty::Int()), Ty::Int()}};
    }
    // An integer sum is a walk of the slice, read in place when the walk may.
    if (name == "sum" && args.empty() && (e.tag == TyTag::Int || e.is_sized() || e.tag == TyTag::F32))
        return sum_loop(lw, recv, e, pos);
    // The searches compare elements and keep none of them.
    if ((name == "contains" || name == "index_of") && args.size() == 1 && is_shared_ty(e) && args_keep(lw, *ix, args, 1))
        lw.lent_slice = &*ix->index;
    return std::nullopt;
}

OptVal slice_elem(Lower& lw, const ast::Expr::Index& ix, const ast::Expr& index, const ast::Pos& pos) {
    auto s = slice_span(lw, ix);
    if (!s) return std::nullopt;
    auto i = lw.lower_value(index, Ty::Int());
    if (!i) return std::nullopt;
    int64_t iv = lw.convert(*i, Ty::Int(), expr_pos(index));
    int64_t n = lw.op(Opcode::Sub, {s->b.end, s->b.lo}, Ty::Int());
    lw.emit_void(packed(-1, Opcode::Bounds, {iv, n}, 0, 0.0, "", lw.bounds_site(pos)));
    const Ty& e = s->list.ty.e();
    int64_t at = lw.op(Opcode::Add, {s->b.lo, iv}, Ty::Int());
    return Val{list_elem_in_range(lw, s->list.id, at, e), e};
}

bool elem_read_in_place(Lower& lw, const ast::Expr& recv, const ast::Expr& index) {
    if (!lw.opts.on("slicelend") || index.kind() == ast::Expr::Kind::Range) return false;
    const auto* ix = list_slice_of(lw, recv);
    // An element that is a word is read as a word; a list or a record read
    // from the slice would be the caller's to change.
    return ix && !is_shared_ty(recv_ty(lw, *ix->recv)->e());
}

namespace {

// A function of the program's that takes argument i without `mut` borrows
// it: whatever it keeps of it, it copies. One with a body of its own when
// `bodied`: foreign code is no such promise about the storage it is shown.
bool borrows_arg(Lower& lw, const std::string& key, size_t i, bool has_recv, bool bodied) {
    const ast::FnDecl* f = lw.fn_decl.find(key);
    if (const auto* inst = lw.gen.inst_of.find(key))
        if (const GenFn* gf = lw.gen.fns.find(inst->first)) f = &gf->decl;
    return f && !key.starts_with("rt.") && (bool)f->receiver == has_recv && i < f->params.size() &&
           !f->params[i].mutable_ && !f->params[i].moved && (!bodied || f->body);
}

}  // namespace

void note_lent_slice_arg(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, size_t i, const Ty& p,
                         bool has_recv) {
    const ast::Arg& a = args[i];
    if (a.mutable_ || a.moved || p.tag != TyTag::List || !lw.opts.on("slicelend")) return;
    if (!borrows_arg(lw, key, i, has_recv, number_elems(p.e()))) return;
    const auto* ix = list_slice_of(lw, a.value);
    if (!ix || !args_keep(lw, *ix, args, i)) return;
    if (number_elems(p.e())) {
        // Numbers are read as they lie: the callee sees the list's own
        // storage, which nothing changes until it returns. A `mut self`
        // receiver might.
        if (!lw.opts.on("sliceview") || (has_recv && takes_mut_self(lw, key))) return;
        lw.lent_view = true;
    } else if (!is_shared_ty(p.e())) {
        return;
    }
    lw.lent_slice = &*ix->index;
}

void note_view_spawn_arg(Lower& lw, const std::string& key, const std::vector<ast::Arg>& args, size_t i, const Ty& p) {
    const ast::Arg& a = args[i];
    if (!lw.spawn_joined || a.mutable_ || a.moved || p.tag != TyTag::List || !number_elems(p.e()) ||
        !lw.opts.on("slicelend") || !lw.opts.on("spawnview") || !borrows_arg(lw, key, i, false, true))
        return;
    // The task reads the storage of a parameter of this function, which
    // stays as it is until the function returns; the group joins the task
    // before that.
    const auto* ix = list_slice_of(lw, a.value);
    if (!ix || !held_param_place(lw, *ix->recv) || !args_keep(lw, *ix, args, i)) return;
    lw.lent_view = true;
    lw.lent_slice = &*ix->index;
}

bool take_lent_slice(Lower& lw, const ast::Expr::Range& r) {
    const auto* ix = static_cast<const ast::Expr*>(lw.lent_slice);
    if (!ix || ix->kind() != ast::Expr::Kind::Range || &std::get<ast::Expr::Range>(ix->v) != &r) return false;
    lw.lent_slice = nullptr;
    return true;
}

}  // namespace zyl::mir

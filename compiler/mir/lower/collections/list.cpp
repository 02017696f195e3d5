// List literals: the list is made with room for exactly its elements, then
// filled by pushes that never grow it.
#include <algorithm>

#include "mir/lower/collections/flat.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/own/unique.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// A literal may still hold only `none` so far.
bool list_elem_accepted(const Ty& t) { return list_elem_ok(t) || (t.tag == TyTag::Opt && t.t().is_unknown()); }

// Each element as it is, then all as the one type they settle on.
OptVal settled_items(Lower& lw, const std::vector<ast::Expr>& items, Ids& kept) {
    std::vector<Val> vs;
    std::optional<Ty> e;
    for (const auto& x : items) {
        auto v = lw.lower_value(x, std::nullopt);
        if (!v) return std::nullopt;
        Val c{lw.copy_if_place(x, *v), v->ty};
        e = e ? settled_elems(*e, c.ty) : c.ty;
        if (!e) return lw.unsupported(expr_pos(x), "a list element of `" + c.ty.name() + "` beside the others");
        vs.push_back(c);
    }
    for (size_t k = 0; k < vs.size(); k++)
        kept.push_back(settle_tuple(lw, vs[k], *e, expr_pos(items[k])));
    return Val{-1, *e};
}

}  // namespace

std::string push_entry(const Ty& elem) {
    if (elem.is_float()) return "rt.list_pushf";
    switch (elem.elem_bytes()) {
        case 1: return "rt.list_pushb";
        case 2: return "rt.list_pushw";
        case 4: return "rt.list_pushd";
        default: return "rt.list_push";
    }
}

static bool empty_list_lit(const ast::Expr& e) {
    const auto* l = std::get_if<ast::Expr::ListLit>(&e.v);
    return l && l->items.empty();
}

OptVal list_items(Lower& lw, const std::vector<ast::Expr>& items, const ast::Pos& pos, const std::optional<Ty>& want,
                  Ids& kept) {
    // `[5]` where a `List[int?]?` is wanted is a list of optionals, then
    // wrapped: the element comes from inside the optional.
    const Ty* wl = want && want->tag == TyTag::Opt ? &want->t() : want ? &*want : nullptr;
    Ty e = wl && wl->tag == TyTag::List && !wl->e().is_unknown() ? wl->e() : Ty::Unknown();
    bool has_none = false;
    for (const auto& x : items)
        has_none = has_none || x.kind() == ast::Expr::Kind::NoneLit;
    bool settled = e.is_unknown() && std::any_of(items.begin(), items.end(), tuple_with_none);
    if (settled) {
        auto s = settled_items(lw, items, kept);
        if (!s) return std::nullopt;
        e = s->ty;
        if (!list_elem_accepted(e)) return lw.unsupported(pos, "a list of `" + e.name() + "`");
    }
    // An empty `[]` says nothing of the element type and does nothing, so
    // it is lowered after the others (`[[], [3, 2]]`), as the checker types it.
    std::vector<size_t> order;
    for (size_t k = 0; k < items.size(); ++k)
        if (!empty_list_lit(items[k])) order.push_back(k);
    for (size_t k = 0; k < items.size(); ++k)
        if (empty_list_lit(items[k])) order.push_back(k);
    std::vector<int64_t> at(items.size(), -1);
    std::vector<bool> lent = take_lent_items(lw, items);
    for (size_t k : order) {
        const ast::Expr& x = items[k];
        if (settled) break;
        bool open = e.is_unknown() || (e.tag == TyTag::Opt && e.t().is_unknown());
        auto v = lw.lower_value(x, e.is_unknown() ? std::nullopt : std::optional<Ty>(e));
        if (!v) return std::nullopt;
        if (open) {
            if (has_none && v->ty.tag != TyTag::Opt)
                e = can_be_optional(v->ty) ? Ty::Opt(v->ty) : v->ty;
            else
                e = v->ty;
        }
        if (!list_elem_accepted(e)) return lw.unsupported(pos, "a list of `" + e.name() + "`");
        // `[x, o]` with `o` an optional of x's type: the list is of
        // optionals, the values before it wrapped.
        if (auto s = open ? std::nullopt : settled_elems(e, v->ty); s && !same_ty(*s, e)) {
            for (int64_t& id : at)
                if (id >= 0) id = settle_tuple(lw, Val{id, e}, *s, pos);
            e = *s;
        }
        int64_t id = k < lent.size() && lent[k] && same_ty(v->ty, e) ? v->id : lw.copy_if_place(x, *v);
        at[k] = lw.convert(Val{id, v->ty}, e, pos);
    }
    if (!settled) kept.insert(kept.end(), at.begin(), at.end());
    return Val{-1, e};
}

OptVal lower_list(Lower& lw, const std::vector<ast::Expr>& items, const ast::Pos& pos, const std::optional<Ty>& want) {
    int64_t count = lw.konst((int64_t)items.size(), Ty::Int());
    Ids kept;
    auto es = list_items(lw, items, pos, want, kept);
    if (!es) return std::nullopt;
    const Ty e = es->ty;
    Ty lt = Ty::List(e);
    if (auto s = flat_struct_of(lw, e)) {
        // Records go into the list's own storage.
        int64_t eb = lw.konst(8 * (int64_t)flat_slots(lw, *s).size(), Ty::Int());
        // The new list has room for them all: the records' words, read
        // first so the records themselves are not held across the call, are
        // stored in place and the length is set once.
        const auto slots = flat_slots(lw, *s);
        Ids words;
        for (int64_t id : kept)
            for (size_t j = 0; j < slots.size(); j++)
                words.push_back(load(lw, id, (int64_t)j, slots[j].second));
        // An empty one gets no storage until its first push: a leaf of a
        // tree of such records then costs its list header alone.
        if (kept.empty() && !lw.opts.off("flatempty")) return Val{lw.call("rt.flat_empty", {}, lt), lt};
        // Records with references share the list's block (one object for
        // the list of a tree's node).
        const char* make = "rt.flat_new";
        if (flat_has_refs(lw, *s))
            make = kept.empty() || lw.opts.off("flatinline") ? "rt.flat_new_refs" : "rt.flat_lit_refs";
        int64_t list = lw.call(make, {count, eb}, lt);
        int64_t data = lw.op(Opcode::Data, {list}, Ty::Int());
        for (size_t k = 0; k < words.size(); k++)
            store(lw, data, (int64_t)k, words[k]);
        if (!kept.empty()) store(lw, list, 0, count);
        return Val{list, lt};
    }
    int64_t list = lw.call(list_new_entry(lw, lt), {count}, lt);
    for (int64_t id : kept)
        lw.emit_void(packed(-1, Opcode::Call, {list, id}, 1, 0.0, push_entry(e), -1));
    return Val{list, lt};
}

}  // namespace zyl::mir

// Tuples: a record of one word per element; element k is word k whatever
// its type. Equality and ordering go element by element through generated
// "eq." and "lt." functions; printing writes the nested text of each part.
#include "mir/lower/data/equality.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/data/tuples.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/opt/switch_words.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

namespace {

// Reads a member name such as `1` as a decimal position; an empty name or one with any other
// character gives none. The limit of four characters keeps the result at or below 9999, so the
// multiplication cannot overflow. The tuple's own length is left for the caller to check, as
// tuple_member does.
std::optional<size_t> element_index(const std::string& name) {
    if (name.empty() || name.size() > 4) return std::nullopt;
    size_t k = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        k = k * 10 + (size_t)(c - '0');
    }
    return k;
}

}  // namespace

// Takes ids that already have the types in t and stores them as they are: copying and converting
// are the caller's work. The record is at least one word, so an empty tuple still asks for 8
// bytes, and a tuple of three asks for 24.
Val new_tuple(Lower& lw, const Ids& items, const Ty& t) {
    int64_t size = lw.konst(8 * (int64_t)std::max<size_t>(items.size(), 1), Ty::Int());
    int64_t o = lw.call("rt.obj_new", {size, lw.konst(RECORD_KIND, Ty::Int())}, t);
    for (size_t k = 0; k < items.size(); k++)
        store(lw, o, (int64_t)k, items[k]);
    return Val{o, t};
}

// Looks through directly nested tuple literals only, so `(1, (2, none))` is true, while a `none`
// inside a list or call within the tuple is not seen.
bool tuple_with_none(const ast::Expr& x) {
    if (x.kind() != ast::Expr::Kind::TupleLit) return false;
    for (const auto& i : std::get<ast::Expr::TupleLit>(x.v).items)
        if (i.kind() == ast::Expr::Kind::NoneLit || tuple_with_none(i)) return true;
    return false;
}

// Finds one type that two element types can both take, or none if they don't fit. An open type is
// the optional of unknown content that a bare `none` has: `(int, none)` beside `(int, str)`
// settles as `(int, str?)`, as long as can_be_optional accepts `str`.
std::optional<Ty> settled_elems(const Ty& a, const Ty& b) {
    auto open = [](const Ty& t) { return t.tag == TyTag::Opt && t.t().is_unknown(); };
    // Swapping puts a lone open type in a, so the cases below need to test one side only. The
    // swapped call cannot swap again, because its second type is not open.
    if (open(b) && !open(a)) return settled_elems(b, a);
    if (open(a)) {
        if (b.tag == TyTag::Opt || b.is_unknown()) return b;
        if (!can_be_optional(b)) return std::nullopt;
        return Ty::Opt(b);
    }
    if (a.tag == TyTag::Tuple && b.tag == TyTag::Tuple && a.ts.size() == b.ts.size()) {
        std::vector<Ty> ts;
        // Elements settle pairwise and at every depth, and a single pair that doesn't fit makes
        // the whole tuple unsettled.
        for (size_t k = 0; k < a.ts.size(); k++) {
            auto t = settled_elems(a.ts[k], b.ts[k]);
            if (!t) return std::nullopt;
            ts.push_back(*t);
        }
        return Ty::Tuple(ts);
    }
    // A plain value beside an optional one is the optional's value.
    if (a.tag == TyTag::Opt && b.tag != TyTag::Opt && same_ty(a.t(), b)) return a;
    if (b.tag == TyTag::Opt && a.tag != TyTag::Opt && same_ty(b.t(), a)) return b;
    // A list whose element type is unknown, as an empty literal's may be, gives way to the other
    // type, which may know its elements.
    if (same_ty(a, b)) return a.tag == TyTag::List && a.e().is_unknown() ? b : a;
    return std::nullopt;
}

// Only two tuples of equal length and different type names are rebuilt here; anything else,
// including the leaves the recursion reaches, goes to lw.convert. Rebuilding is needed because the
// change may lie inside a nested tuple, and v's own record is left untouched.
int64_t settle_tuple(Lower& lw, const Val& v, const Ty& want, const ast::Pos& pos) {
    if (v.ty.tag != TyTag::Tuple || want.tag != TyTag::Tuple || v.ty.ts.size() != want.ts.size() ||
        v.ty.name() == want.name())
        return lw.convert(v, want, pos);
    // A fresh tuple of the elements, each made the wanted type: a `none`
    // stays the word 0, a plain value becomes an optional's.
    Ids ids;
    for (size_t k = 0; k < want.ts.size(); k++) {
        Val e{load(lw, v.id, (int64_t)k, v.ty.ts[k]), v.ty.ts[k]};
        ids.push_back(settle_tuple(lw, e, want.ts[k], pos));
    }
    return new_tuple(lw, ids, want).id;
}

// Appends one id and one type per item, in step, to ids and tys. On false, both may hold the items
// lowered so far, so the caller must drop them.
bool tuple_parts(Lower& lw, const ast::Expr::TupleLit& t, const std::optional<Ty>& want, Ids& ids, std::vector<Ty>& tys) {
    // A wanted type guides the elements only if it is a tuple of the same length; otherwise each
    // element is lowered without a hint and keeps its own type.
    bool shaped = want && want->tag == TyTag::Tuple && want->ts.size() == t.items.size();
    for (size_t k = 0; k < t.items.size(); k++) {
        std::optional<Ty> w;
        if (shaped && !want->ts[k].is_unknown()) w = want->ts[k];
        auto v = lw.lower_value(t.items[k], w);
        if (!v) return false;
        // A negative id marks an expression that yields no value, which leaves nothing to store in
        // the element's word.
        if (v->id < 0) return lw.unsupported(expr_pos(t.items[k]), "a tuple element without a value"), false;
        // An optional where the elements before had its value, `[(1, x), (2, o)]`:
        // the list widens them.
        // A tuple inside, `[((1, x), 1), ((2, o), 2)]`, alike.
        auto s = w ? settled_elems(*w, v->ty) : std::nullopt;
        // With `int` wanted and an `int?` given, the pair settles as `int?`, which differs from
        // the wanted type, so the element keeps `int?`. With `int?` wanted and an `int` given, the
        // settled type is the wanted one and the value is converted to it. A wanted type still
        // open from a `none` never counts as widened.
        bool widens = s && !same_ty(*s, *w) && !(w->tag == TyTag::Opt && w->t().is_unknown());
        Ty et = w && !widens ? *w : v->ty;
        // The copy is made under the value's own type before converting, so an element read from a
        // variable or field does not leave the tuple sharing that place's storage.
        ids.push_back(lw.convert(Val{lw.copy_if_place(t.items[k], *v), v->ty}, et, expr_pos(t.items[k])));
        tys.push_back(et);
    }
    return true;
}

OptVal lower_tuple_items(Lower& lw, const ast::Expr::TupleLit& t, const std::optional<Ty>& want_outer) {
    // `(5, "a")` where a `(int?, str)?` is wanted: the elements take the
    // tuple's types inside the optional, which the caller then wraps.
    std::optional<Ty> want = want_outer && want_outer->tag == TyTag::Opt ? std::optional<Ty>(want_outer->t()) : want_outer;
    std::vector<Ty> tys;
    Ids ids;
    // The result is typed by what the elements became, not by want, so it can differ from the
    // wanted tuple where an element widened.
    if (!tuple_parts(lw, t, want, ids, tys)) return std::nullopt;
    return new_tuple(lw, ids, Ty::Tuple(tys));
}

OptVal tuple_member(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos) {
    auto k = element_index(name);
    // The bound is checked at compile time against the type, so the emitted load needs no check at
    // run time. For `(int, str)`, `.1` reads word 1 at byte 8, and `.2` is reported.
    if (!k || *k >= r.ty.ts.size()) {
        lw.problem(pos, "`" + r.ty.name() + "` has no element `" + name + "`");
        return std::nullopt;
    }
    const Ty& et = r.ty.ts[*k];
    return Val{load(lw, r.id, (int64_t)*k, et), et};
}

void lower_let_tuple(Lower& lw, const ast::Stmt::LetTuple& t) {
    auto v = lw.lower_value(t.value, std::nullopt);
    // On failure the names are still declared, with an unknown type and no value, so later
    // statements that use them find a declaration.
    auto bind_unknown = [&] {
        for (const auto& b : t.names)
            if (b.name != "_") lw.declare(b.name, Ty::Unknown(), -1);
    };
    if (!v) return bind_unknown();
    if (v->ty.tag != TyTag::Tuple) {
        lw.unsupported(t.pos, "unpacking a `" + v->ty.name() + "`");
        return bind_unknown();
    }
    if (v->ty.ts.size() != t.names.size()) {
        lw.problem(t.pos, "a `" + v->ty.name() + "` has " + std::to_string(v->ty.ts.size()) + " elements, not " +
                           std::to_string(t.names.size()));
        return bind_unknown();
    }
    const auto* vn = std::get_if<ast::Expr::Name>(&t.value.v);
    bool made_up = vn && !vn->name.empty() && (vn->name[0] == '#' || vn->name[0] == '(');
    for (size_t k = 0; k < t.names.size(); k++) {
        if (t.names[k].name == "_") continue;
        const Ty& et = v->ty.ts[k];
        // Parts of a tuple read from a place are the names' own copies; a
        // loop's made-up variable (`for a, b in xs`) is the loop's to copy.
        Val part{load(lw, v->id, (int64_t)k, et), et};
        // copy_if_place is given the whole tuple expression, since that decides whether the parts
        // belong to a place: parts of a fresh literal are bound as loaded, while those of a
        // variable are copied. Elements that is_uniq accepts are bound without a copy too.
        int64_t id = is_shared_ty(et) && !is_uniq(lw, et) && !made_up ? lw.copy_if_place(t.value, part) : part.id;
        lw.declare(t.names[k].name, et, id);
    }
}

// A tuple copy shares nothing with the original: its shared parts are copied.
int64_t copy_tuple(Lower& lw, const Val& v) {
    Ids parts;
    for (size_t k = 0; k < v.ty.ts.size(); k++) {
        const Ty& et = v.ty.ts[k];
        int64_t x = load(lw, v.id, (int64_t)k, et);
        // A nested tuple that flat_copy_of doesn't take comes back here through copy_value, so its
        // copy is emitted inline. That ends because a tuple type is only finitely deep; a struct
        // part goes through its generated "copy." function instead, which may recurse at run time.
        parts.push_back(is_shared_ty(et) ? copy_value(lw, Val{x, et}) : x);
    }
    return new_tuple(lw, parts, v.ty).id;
}

// Emits a chain of tests that leaves for the no block at the first unequal element, so later
// elements aren't compared. A tuple without elements falls straight through to yes.
void gen_tuple_eq(Lower& lw, const std::string& name, const Ty& t) {
    Ids ps = lw.begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = lw.new_block(), no = lw.new_block();
    for (size_t k = 0; k < t.ts.size(); k++) {
        const Ty& et = t.ts[k];
        int64_t next = lw.new_block();
        lw.branch(field_eq(lw, et, load(lw, ps[0], (int64_t)k, et), load(lw, ps[1], (int64_t)k, et)), next, {}, no, {});
        lw.cur = next;
    }
    lw.jump(yes, {});
    end_eq(lw, name, yes, no);
}

// ---- Text ----

void seal_from(Lower& lw, size_t first) {
    // The caller notes lw.blocks.size() before it makes its blocks and passes that here once no
    // more jumps into them will be added. Blocks already sealed by nested walks are skipped.
    for (size_t b = first; b < lw.blocks.size(); b++)
        if (!lw.sealed[b]) lw.seal((int64_t)b);
}

void out_lit(Lower& lw, const std::string& s) { lw.call("rt.out_str", {lw.str_value(s)}, Ty::Unit()); }

// The text of a value inside another: strings and chars quoted.
OptVal out_nested(Lower& lw, const Val& v, const ast::Pos& pos) {
    // Emits code that prints v and returns a unit value with id -1 for success; none means some
    // part could not be lowered. Code for the parts before the failing one has been emitted by
    // then.
    const Ty& t = v.ty;
    switch (t.tag) {
        case TyTag::Str: lw.call("rt.out_str_quoted", {v.id}, Ty::Unit()); return Val{-1, Ty::Unit()};
        case TyTag::Char: lw.call("rt.out_char_quoted", {v.id}, Ty::Unit()); return Val{-1, Ty::Unit()};
        case TyTag::Tuple: {
            // (a, b); one element prints as (a).
            out_lit(lw, "(");
            for (size_t k = 0; k < t.ts.size(); k++) {
                if (k > 0) out_lit(lw, ", ");
                if (!out_nested(lw, Val{load(lw, v.id, (int64_t)k, t.ts[k]), t.ts[k]}, pos)) return std::nullopt;
            }
            out_lit(lw, ")");
            return Val{-1, Ty::Unit()};
        }
        case TyTag::List: return out_list_walk(lw, v, pos);
        case TyTag::Opt:
            // An optional of known content with no text gap has its whole text built as one string
            // and then printed; the others go to the general printer.
            if (!t.t().is_unknown() && text_gap(lw, t).empty()) {
                lw.call("rt.out_str", {compound_text(lw, v)}, Ty::Unit());
                return Val{-1, Ty::Unit()};
            }
            return out(lw, v, pos);
        default: return out(lw, v, pos);
    }
}

// Printed by a lowered walk rather than by a runtime printer of flat kinds.
bool walk_printed(const Ty& e) {
    return tag_in(e, {TyTag::Tuple, TyTag::List, TyTag::Struct, TyTag::Enum, TyTag::Any});
}

// ", " before every element but the first.
void out_sep(Lower& lw, int64_t i) {
    // Index 0 branches straight to body and later ones pass through sep. Emission continues in
    // body afterwards, and both blocks are left unsealed for the caller's seal_from.
    int64_t sep = lw.new_block(), body = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {lw.konst(0, Ty::Int()), i}, Ty::Bool()), sep, {}, body, {});
    lw.cur = sep;
    out_lit(lw, ", ");
    lw.jump(body, {});
    lw.cur = body;
}

OptVal out_list_walk(Lower& lw, const Val& v, const ast::Pos& pos) {
    const Ty& e = v.ty.e();
    // With an unknown element type there is no way to read an element, so the text is fixed and v
    // isn't touched.
    if (e.is_unknown()) {
        out_lit(lw, "[]");
        return Val{-1, Ty::Unit()};
    }
    if (!walk_printed(e)) return out(lw, v, pos);
    // Noted before the loop makes its blocks, so that seal_from below covers the loop, the
    // separators and whatever the elements added.
    size_t first = lw.blocks.size();
    out_lit(lw, "[");
    int64_t n = lw.op(Opcode::Len, {v.id}, Ty::Int());
    bool ok = true;
    index_loop(lw, n, [&](int64_t i) {
        out_sep(lw, i);
        // The loop callback returns nothing, so a failure is carried out in ok and turned into
        // none after the loop has been closed.
        ok = ok && out_nested(lw, Val{list_elem_in_range(lw, v.id, i, e), e}, pos);
    });
    seal_from(lw, first);
    out_lit(lw, "]");
    if (!ok) return std::nullopt;
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir

namespace zyl::mir {

// Searches and extremes of lists whose elements compare through generated
// functions (tuples, structs, nested lists).
OptVal tuple_list_edit(Lower& lw, const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                              const std::vector<Val>& vs) {
    int64_t zero = lw.konst(0, Ty::Int());
    if ((name == "contains" || name == "index_of") && vs.size() == 1) {
        if (!tag_in(e, {TyTag::Tuple, TyTag::Struct, TyTag::Enum, TyTag::List, TyTag::Opt, TyTag::Bytes, TyTag::Map,
                        TyTag::Set, TyTag::Tensor}))
            return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        // Both methods share one search, whose index is negative when nothing matches: `contains`
        // returns just the test 0 <= idx, and `index_of` wraps the index in an optional.
        int64_t idx = list_index_eq(lw, r, e, lw.convert(vs[0], e, pos));
        int64_t found = lw.op(Opcode::Le, {zero, idx}, Ty::Bool());
        if (name == "contains") return Val{found, Ty::Bool()};
        return opt_at(lw, r, found, idx, Ty::Int(), true, pos);
    }
    bool ordering = name == "sort" || name == "sorted" || name == "min" || name == "max";
    if (ordering && !is_orderable(lw, e)) return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
    auto flat = flat_struct_of(lw, e);
    if ((name == "sort" || name == "sorted") && vs.empty()) {
        // A sorted copy is a copy of the list's values: records, in place
        // or boxed, are the copy's own.
        int64_t t = name == "sort" ? r.id
                    : flat || is_shared_ty(e) ? copy_value(lw, r)
                                              : lw.call("rt.list_copy", {r.id, width_of(lw, e)}, r.ty);
        // `sort` works on the receiver's own list and yields no value; `sorted` runs the same
        // function on the copy and returns that.
        call_guarded(lw, sort_fn(lw, r.ty), {t}, Ty::Unit());
        return name == "sort" ? Val{-1, Ty::Unit()} : Val{t, r.ty};
    }
    if ((name == "min" || name == "max") && vs.empty()) {
        // The first of several equal extremes wins.
        int64_t n = lw.op(Opcode::Len, {r.id}, Ty::Int());
        // The loop carries the index of the best element, not the element itself. For `min` of
        // `[(2, 1), (1, 5), (1, 5)]`, best starts at 0, moves to 1, and stays there because the
        // third is not strictly less. An empty list skips the loop and hands -1 to done_b.
        int64_t head = lw.new_block();
        int64_t i = lw.new_value(Ty::Int(), ""), best = lw.new_value(Ty::Int(), "");
        lw.blocks[head].params = {i, best};
        int64_t none = lw.konst(-1, Ty::Int());
        int64_t start = lw.new_block(), done_b = lw.new_block();
        int64_t res = lw.new_value(Ty::Int(), "");
        lw.blocks[done_b].params = {res};
        lw.branch(lw.op(Opcode::Lt, {zero, n}, Ty::Bool()), start, {}, done_b, {none});
        lw.cur = start;
        lw.jump(head, {lw.konst(1, Ty::Int()), zero});
        lw.cur = head;
        int64_t body = lw.new_block();
        lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, done_b, {best});
        lw.cur = body;
        int64_t x = list_elem_in_range(lw, r.id, i, e), b = list_elem_in_range(lw, r.id, best, e);
        // `max` swaps the operands of the same strict test, so an equal element never replaces an
        // earlier one in either method.
        int64_t better = name == "min" ? elem_lt(lw, e, x, b) : elem_lt(lw, e, b, x);
        int64_t next = lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int());
        lw.jump(head, {next, lw.op(Opcode::Select, {better, i, best}, Ty::Int())});
        // Sealing waits until here because head gets its back edge only from the jump just above.
        for (int64_t blk : {start, head, body, done_b})
            lw.seal(blk);
        lw.cur = done_b;
        if (flat) return flat_found(lw, r, res, *flat, pos);
        return opt_at(lw, r, lw.op(Opcode::Le, {zero, res}, Ty::Bool()), res, e, false, pos);
    }
    return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
}

}  // namespace zyl::mir

namespace zyl::mir {

namespace {

// Makes a block whose parameters are the values put in out, in the order of tys. Every jump to it
// must pass as many arguments in that order. It doesn't move lw.cur; the caller emits the entry
// jump first and then switches.
int64_t param_block_tuple(Lower& lw, std::initializer_list<Ty> tys, Ids& out) {
    int64_t b = lw.new_block();
    out.clear();
    for (const Ty& t : tys) {
        out.push_back(lw.new_value(t, ""));
        lw.blocks[b].params.push_back(out.back());
    }
    return b;
}

}  // namespace

// Registers the signature and the list type once per type name and returns the name to call; the
// sort's body is not emitted here.
std::string sort_fn(Lower& lw, const Ty& list) {
    std::string name = "sort." + list.name();
    if (!lw.sigs.has(name)) {
        lw.sigs.set(name, Sig{{list}, Ty::Unit(), false});
        lw.eq_tys.set(name, list);
    }
    return name;
}

// A stable bottom-up merge sort by the element type's strict order,
// through a scratch copy of the list.
void gen_list_sort(Lower& lw, const std::string& name, const Ty& t) {
    // Each pass merges neighbouring runs of w[0] elements from w[1] into w[2], then doubles the
    // width and swaps the lists. Five elements take passes of width 1, 2 and 4 and end in the
    // scratch list; four take two passes and end in l. Lists of zero or one element skip the
    // passes.
    Ids ps = lw.begin_fn(name, Ty::Unit(), {t});
    const Ty& e = t.e();
    Ty I = Ty::Int();
    int64_t l = ps[0];
    int64_t n = lw.op(Opcode::Len, {l}, I);
    int64_t one = lw.konst(1, I), two = lw.konst(2, I);
    auto min = [&](int64_t a, int64_t b) { return lw.op(Opcode::Select, {lw.op(Opcode::Lt, {a, b}, Ty::Bool()), a, b}, I); };
    // In-place records are compared where they lie and moved as their
    // words, through a scratch list of the same records.
    auto flat = flat_list_struct(lw, t);
    auto at = [&](int64_t list, int64_t i) {
        return flat ? flat_at(lw, list, i, *flat, -1) : lw.op(Opcode::Get, {list, i}, e);
    };
    auto move = [&](int64_t dst, int64_t di, int64_t src, int64_t si) {
        if (flat)
            flat_fill(lw, flat_at(lw, dst, di, *flat, -1), flat_at(lw, src, si, *flat, -1), *flat);
        else
            lw.emit_void(packed(-1, Opcode::Set, {dst, di, lw.op(Opcode::Get, {src, si}, e)}, 0, 0.0, "", -1));
    };
    // The scratch list is copied for its length and layout: the first pass reads l and overwrites
    // every element of it before anything is read from there.
    int64_t tmp = flat ? *flat_copy_plain(lw, Val{l, t}) : lw.call("rt.list_copy", {l, lw.konst(8, I)}, t);
    Ids w, lp, m, c;
    int64_t wb = param_block_tuple(lw, {I, t, t}, w);
    lw.jump(wb, {one, l, tmp});
    lw.cur = wb;
    int64_t wbody = lw.new_block(), wdone = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {w[0], n}, Ty::Bool()), wbody, {}, wdone, {});
    lw.cur = wbody;
    int64_t span = lw.op(Opcode::Mul, {w[0], two}, I);
    int64_t lb = param_block_tuple(lw, {I}, lp);
    lw.jump(lb, {lw.konst(0, I)});
    lw.cur = lb;
    int64_t lbody = lw.new_block(), lnext = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {lp[0], n}, Ty::Bool()), lbody, {}, lnext, {});
    lw.cur = lbody;
    // Both ends are capped at n, as the last runs may be short or absent. With n = 5 and width 2,
    // the pair starting at 4 has mid = hi = 5, so its right run is empty and its left run is just
    // moved across.
    int64_t mid = min(lw.op(Opcode::Add, {lp[0], w[0]}, I), n);
    int64_t hi = min(lw.op(Opcode::Add, {lp[0], span}, I), n);
    int64_t mb = param_block_tuple(lw, {I, I, I}, m);
    // The merge carries the left cursor, the right cursor and the output position. Output reaches
    // hi exactly when both runs are used up, so an exhausted left run in step means the right one
    // still has an element.
    lw.jump(mb, {lp[0], mid, lp[0]});
    lw.cur = mb;
    int64_t step = lw.new_block(), mdone = lw.new_block(), has_l = lw.new_block(), cmp = lw.new_block();
    int64_t take_l = lw.new_block(), take_r = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {m[2], hi}, Ty::Bool()), mdone, {}, step, {});
    lw.cur = step;
    lw.branch(lw.op(Opcode::Lt, {m[0], mid}, Ty::Bool()), has_l, {}, take_r, {});
    lw.cur = has_l;
    lw.branch(lw.op(Opcode::Lt, {m[1], hi}, Ty::Bool()), cmp, {}, take_l, {});
    lw.cur = cmp;
    int64_t x = at(w[1], m[0]), y = at(w[1], m[1]);
    // The right element goes first only if it is strictly less; on a tie the left one is taken,
    // which keeps equal elements in their order.
    lw.branch(elem_lt(lw, e, y, x), take_r, {}, take_l, {});
    lw.cur = take_l;
    move(w[2], m[2], w[1], m[0]);
    lw.jump(mb, {lw.op(Opcode::Add, {m[0], one}, I), m[1], lw.op(Opcode::Add, {m[2], one}, I)});
    lw.cur = take_r;
    move(w[2], m[2], w[1], m[1]);
    lw.jump(mb, {m[0], lw.op(Opcode::Add, {m[1], one}, I), lw.op(Opcode::Add, {m[2], one}, I)});
    lw.cur = mdone;
    lw.jump(lb, {lw.op(Opcode::Add, {lp[0], span}, I)});
    lw.cur = lnext;
    lw.jump(wb, {span, w[2], w[1]});
    lw.cur = wdone;
    // The sorted run may have ended in the scratch list.
    int64_t back = lw.new_block(), end = lw.new_block();
    // This compares the list references, not their contents. The caller holds l and gets no value
    // back, so a result in the scratch list must be moved into l.
    lw.branch(lw.op(Opcode::Eq, {w[1], l}, Ty::Bool()), end, {}, back, {});
    lw.cur = back;
    int64_t cb = param_block_tuple(lw, {I}, c);
    lw.jump(cb, {lw.konst(0, I)});
    lw.cur = cb;
    int64_t cbody = lw.new_block();
    lw.branch(lw.op(Opcode::Lt, {c[0], n}, Ty::Bool()), cbody, {}, end, {});
    lw.cur = cbody;
    move(l, c[0], w[1], c[0]);
    lw.jump(cb, {lw.op(Opcode::Add, {c[0], one}, I)});
    lw.cur = end;
    // By now l holds the result on either path. The call names tmp itself because the swaps may
    // have left l in either w[1] or w[2].
    if (flat && lw.opts.on("sortfree")) lw.call("rt.list_release", {tmp}, Ty::Unit());
    lw.finish(return_of(-1));
    end_generated(lw, name);
}

}  // namespace zyl::mir

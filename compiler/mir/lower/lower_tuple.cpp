// Tuples: a record of one word per element; element k is word k whatever
// its type. Equality and ordering go element by element through generated
// "eq." and "lt." functions; printing writes the nested text of each part.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

namespace {

// Turns a member name such as `12` into an index, digit by digit: 1, then 1 * 10 + 2 = 12. A name
// with any other character gives nullopt, which tuple_member reports as a missing element.
std::optional<size_t> element_index(const std::string& name) {
    // Four digits cap the index at 9999, so the sum below can't overflow; the caller still checks
    // it against the tuple's length.
    if (name.empty() || name.size() > 4) return std::nullopt;
    size_t k = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return std::nullopt;
        k = k * 10 + (size_t)(c - '0');
    }
    return k;
}

}  // namespace

Val Lower::new_tuple(const Ids& items, const Ty& t) {
    // Eight bytes per element, so three items take 24. An empty tuple still asks for one word,
    // never for a block of size zero.
    int64_t size = konst(8 * (int64_t)std::max<size_t>(items.size(), 1), Ty::Int());
    int64_t o = call("rt.obj_new", {size, konst(RECORD_KIND, Ty::Int())}, t);
    for (size_t k = 0; k < items.size(); k++)
        store(o, (int64_t)k, items[k]);
    return Val{o, t};
}

OptVal Lower::lower_tuple_lit(const ast::Expr::TupleLit& t) { return lower_tuple_items(t, std::nullopt); }

// Lowers the elements in source order, each guided by the wanted type in the same position. One
// failed element abandons the whole literal.
OptVal Lower::lower_tuple_items(const ast::Expr::TupleLit& t, const std::optional<Ty>& want) {
    // A wanted type that isn't a tuple of the same length is ignored as a whole; the elements then
    // keep their own types.
    bool shaped = want && want->tag == TyTag::Tuple && want->ts.size() == t.items.size();
    std::vector<Ty> tys;
    Ids ids;
    for (size_t k = 0; k < t.items.size(); k++) {
        std::optional<Ty> w;
        if (shaped && !want->ts[k].is_unknown()) w = want->ts[k];
        auto v = lower_value(t.items[k], w);
        if (!v) return std::nullopt;
        // A negative id means the expression yields nothing to store, so it must be refused before
        // new_tuple writes the word.
        if (v->id < 0) return unsupported(expr_pos(t.items[k]), "a tuple element without a value");
        // A known wanted type wins over the value's own, so the tuple's type and the stored,
        // converted word agree.
        Ty et = w ? *w : v->ty;
        ids.push_back(convert(Val{copy_if_place(t.items[k], *v), v->ty}, et, expr_pos(t.items[k])));
        tys.push_back(et);
    }
    return new_tuple(ids, Ty::Tuple(tys));
}

OptVal Lower::tuple_member(const Val& r, const std::string& name, const ast::Pos& pos) {
    auto k = element_index(name);
    // The bound check must come before `ts[*k]` is read; a name that isn't a number ends in the
    // same message.
    if (!k || *k >= r.ty.ts.size()) {
        problem(pos, "`" + r.ty.name() + "` has no element `" + name + "`");
        return std::nullopt;
    }
    const Ty& et = r.ty.ts[*k];
    return Val{load(r.id, (int64_t)*k, et), et};
}

void Lower::lower_let_tuple(const ast::Stmt::LetTuple& t) {
    auto v = lower_value(t.value, std::nullopt);
    // Each failure path still declares the names, with unknown type and no value, so later
    // statements that use them find a declaration.
    auto bind_unknown = [&] {
        for (const auto& b : t.names)
            if (b.name != "_") declare(b.name, Ty::Unknown(), -1);
    };
    if (!v) return bind_unknown();
    if (v->ty.tag != TyTag::Tuple) {
        unsupported(t.pos, "unpacking a `" + v->ty.name() + "`");
        return bind_unknown();
    }
    if (v->ty.ts.size() != t.names.size()) {
        problem(t.pos, "a `" + v->ty.name() + "` has " + std::to_string(v->ty.ts.size()) + " elements, not " +
                           std::to_string(t.names.size()));
        return bind_unknown();
    }
    for (size_t k = 0; k < t.names.size(); k++) {
        // `_` binds nothing, so no load is emitted for its element, though it counts towards the
        // length checked above.
        if (t.names[k].name == "_") continue;
        const Ty& et = v->ty.ts[k];
        declare(t.names[k].name, et, load(v->id, (int64_t)k, et));
    }
}

// A tuple copy shares nothing with the original: its shared parts are copied.
int64_t Lower::copy_tuple(const Val& v) {
    Ids parts;
    for (size_t k = 0; k < v.ty.ts.size(); k++) {
        const Ty& et = v.ty.ts[k];
        int64_t x = load(v.id, (int64_t)k, et);
        // A shared element goes through copy_value; for the others the loaded word is itself the
        // value and is stored as it is.
        parts.push_back(is_shared_ty(et) ? copy_value(Val{x, et}) : x);
    }
    return new_tuple(parts, v.ty).id;
}

// Builds a chain of blocks, one test per element. The first unequal pair branches to `no`, so
// later elements are neither loaded nor compared.
void Lower::gen_tuple_eq(const std::string& name, const Ty& t) {
    Ids ps = begin_fn(name, Ty::Bool(), {t, t});
    int64_t yes = new_block(), no = new_block();
    for (size_t k = 0; k < t.ts.size(); k++) {
        const Ty& et = t.ts[k];
        int64_t next = new_block();
        branch(field_eq(et, load(ps[0], (int64_t)k, et), load(ps[1], (int64_t)k, et)), next, {}, no, {});
        cur = next;
    }
    // Here `cur` is the block reached once all pairs matched. An empty tuple gets here straight
    // from the entry, so two of them are equal.
    jump(yes, {});
    end_eq(name, yes, no);
}

// ---- Text ----

void Lower::seal_from(size_t first) {
    // Block ids are indices into `blocks`, so a size noted earlier marks the first block made
    // since. Blocks sealed by an inner walk are skipped.
    for (size_t b = first; b < blocks.size(); b++)
        if (!sealed[b]) seal((int64_t)b);
}

void Lower::out_lit(const std::string& s) { call("rt.out_str", {str_value(s)}, Ty::Unit()); }

// The text of a value inside another: strings and chars quoted.
OptVal Lower::out_nested(const Val& v, const ast::Pos& pos) {
    const Ty& t = v.ty;
    switch (t.tag) {
        case TyTag::Str: call("rt.out_str_quoted", {v.id}, Ty::Unit()); return Val{-1, Ty::Unit()};
        case TyTag::Char: call("rt.out_char_quoted", {v.id}, Ty::Unit()); return Val{-1, Ty::Unit()};
        case TyTag::Tuple: {
            // (a, b); one element prints as (a).
            out_lit("(");
            for (size_t k = 0; k < t.ts.size(); k++) {
                if (k > 0) out_lit(", ");
                // Recursion handles tuples within tuples. A result with id -1 means the text was
                // written; nullopt means failure and stops the walk.
                if (!out_nested(Val{load(v.id, (int64_t)k, t.ts[k]), t.ts[k]}, pos)) return std::nullopt;
            }
            out_lit(")");
            return Val{-1, Ty::Unit()};
        }
        case TyTag::List: return out_list_walk(v, pos);
        case TyTag::Opt:
            if (!t.t().is_unknown() && text_gap(t).empty()) {
                call("rt.out_str", {compound_text(v)}, Ty::Unit());
                return Val{-1, Ty::Unit()};
            }
            return out(v, pos);
        default: return out(v, pos);
    }
}

// Printed by a lowered walk rather than by a runtime printer of flat kinds.
bool walk_printed(const Ty& e) {
    return tag_in(e, {TyTag::Tuple, TyTag::List, TyTag::Struct, TyTag::Enum, TyTag::Any});
}

// ", " before every element but the first.
void Lower::out_sep(int64_t i) {
    int64_t sep = new_block(), body = new_block();
    // Tests 0 < i at run time: index 0 jumps over the separator. Both new blocks stay unsealed
    // here, and out_list_walk seals them through seal_from.
    branch(op(Opcode::Lt, {konst(0, Ty::Int()), i}, Ty::Bool()), sep, {}, body, {});
    cur = sep;
    out_lit(", ");
    jump(body, {});
    cur = body;
}

OptVal Lower::out_list_walk(const Val& v, const ast::Pos& pos) {
    const Ty& e = v.ty.e();
    if (e.is_unknown()) {
        out_lit("[]");
        return Val{-1, Ty::Unit()};
    }
    if (!walk_printed(e)) return out(v, pos);
    // Must be noted before the loop is built, so that seal_from covers the blocks which out_sep
    // and nested elements add.
    size_t first = blocks.size();
    out_lit("[");
    int64_t n = op(Opcode::Len, {v.id}, Ty::Int());
    bool ok = true;
    // The callback has no result to return, so a failed element is remembered in `ok` and reported
    // after the loop is complete.
    index_loop(n, [&](int64_t i) {
        out_sep(i);
        ok = ok && out_nested(Val{list_elem_in_range(v.id, i, e), e}, pos);
    });
    seal_from(first);
    out_lit("]");
    if (!ok) return std::nullopt;
    return Val{-1, Ty::Unit()};
}

}  // namespace zyl::mir

namespace zyl::mir {

// Searches and extremes of lists whose elements compare through generated
// functions (tuples, structs, nested lists).
OptVal Lower::tuple_list_edit(const Val& r, const Ty& e, const std::string& name, const ast::Pos& pos,
                              const std::vector<Val>& vs) {
    int64_t zero = konst(0, Ty::Int());
    if ((name == "contains" || name == "index_of") && vs.size() == 1) {
        if (!tag_in(e, {TyTag::Tuple, TyTag::Struct, TyTag::Enum, TyTag::List, TyTag::Opt, TyTag::Bytes, TyTag::Map,
                        TyTag::Set}))
            return unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
        int64_t idx = list_index_eq(r, e, convert(vs[0], e, pos));
        // A negative index stands for not found, so 0 <= idx is the answer to `contains` and the
        // presence test for `index_of`.
        int64_t found = op(Opcode::Le, {zero, idx}, Ty::Bool());
        if (name == "contains") return Val{found, Ty::Bool()};
        return opt_at(r, found, idx, Ty::Int(), true, pos);
    }
    bool ordering = name == "sort" || name == "sorted" || name == "min" || name == "max";
    if (ordering && !is_orderable(e)) return unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
    if ((name == "sort" || name == "sorted") && vs.empty()) {
        // `sort` works on the receiver itself and yields no value; `sorted` sorts a fresh copy and
        // returns that, leaving the receiver's order alone.
        int64_t t = name == "sort" ? r.id : call("rt.list_copy", {r.id, width_of(e)}, r.ty);
        call_guarded(sort_fn(r.ty), {t}, Ty::Unit());
        return name == "sort" ? Val{-1, Ty::Unit()} : Val{t, r.ty};
    }
    if ((name == "min" || name == "max") && vs.empty()) {
        // The first of several equal extremes wins.
        int64_t n = op(Opcode::Len, {r.id}, Ty::Int());
        int64_t head = new_block();
        int64_t i = new_value(Ty::Int(), ""), best = new_value(Ty::Int(), "");
        // The loop carries the index of the best element, not the element, so the result can be
        // read from the list at the end.
        blocks[head].params = {i, best};
        int64_t none = konst(-1, Ty::Int());
        int64_t start = new_block(), done_b = new_block();
        int64_t res = new_value(Ty::Int(), "");
        blocks[done_b].params = {res};
        // An empty list skips the loop with -1, which fails the 0 <= res test below and makes the
        // optional result empty.
        branch(op(Opcode::Lt, {zero, n}, Ty::Bool()), start, {}, done_b, {none});
        cur = start;
        // Element 0 is the first best, so comparing starts at index 1; a list of one leaves at
        // once with index 0.
        jump(head, {konst(1, Ty::Int()), zero});
        cur = head;
        int64_t body = new_block();
        branch(op(Opcode::Lt, {i, n}, Ty::Bool()), body, {}, done_b, {best});
        cur = body;
        int64_t x = list_elem_in_range(r.id, i, e), b = list_elem_in_range(r.id, best, e);
        // The order is strict, so an equal element never replaces the best. For `min` of [3, 1,
        // 1], best goes from 0 to 1 and stays there, since 1 < 1 is false.
        int64_t better = name == "min" ? elem_lt(e, x, b) : elem_lt(e, b, x);
        int64_t next = op(Opcode::Add, {i, konst(1, Ty::Int())}, Ty::Int());
        jump(head, {next, op(Opcode::Select, {better, i, best}, Ty::Int())});
        // Sealed only now because `head` also receives the back jump from the body, and `done_b`
        // has two incoming edges.
        for (int64_t blk : {start, head, body, done_b})
            seal(blk);
        cur = done_b;
        return opt_at(r, op(Opcode::Le, {zero, res}, Ty::Bool()), res, e, false, pos);
    }
    return unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
}

}  // namespace zyl::mir

namespace zyl::mir {

namespace {

// Makes a block whose parameters act as loop variables. A jump to it must pass its arguments in
// the order of `tys`, and `out` lists the parameter ids in that order.
int64_t param_block(Lower& lw, std::initializer_list<Ty> tys, Ids& out) {
    int64_t b = lw.new_block();
    out.clear();
    for (const Ty& t : tys) {
        out.push_back(lw.new_value(t, ""));
        lw.blocks[b].params.push_back(out.back());
    }
    return b;
}

}  // namespace

std::string Lower::sort_fn(const Ty& list) {
    std::string name = "sort." + list.name();
    // Registered once per list type; later sorts of the same type reuse the name.
    if (!sigs.has(name)) {
        sigs.set(name, Sig{{list}, Ty::Unit(), false});
        eq_tys.set(name, list);
    }
    return name;
}

// A stable bottom-up merge sort by the element type's strict order,
// through a scratch copy of the list.
void Lower::gen_list_sort(const std::string& name, const Ty& t) {
    Ids ps = begin_fn(name, Ty::Unit(), {t});
    const Ty& e = t.e();
    Ty I = Ty::Int();
    int64_t l = ps[0];
    int64_t n = op(Opcode::Len, {l}, I);
    int64_t one = konst(1, I), two = konst(2, I);
    auto min = [&](int64_t a, int64_t b) { return op(Opcode::Select, {op(Opcode::Lt, {a, b}, Ty::Bool()), a, b}, I); };
    int64_t tmp = call("rt.list_copy", {l, konst(8, I)}, t);
    // w holds run width, source list and target list; lp the start of the current pair of runs; m
    // the left cursor, right cursor and output position; c the copy-back index.
    Ids w, lp, m, c;
    int64_t wb = param_block(*this, {I, t, t}, w);
    jump(wb, {one, l, tmp});
    cur = wb;
    int64_t wbody = new_block(), wdone = new_block();
    // Lists of zero or one element leave here at once, with the source still `l`.
    branch(op(Opcode::Lt, {w[0], n}, Ty::Bool()), wbody, {}, wdone, {});
    cur = wbody;
    int64_t span = op(Opcode::Mul, {w[0], two}, I);
    int64_t lb = param_block(*this, {I}, lp);
    jump(lb, {konst(0, I)});
    cur = lb;
    int64_t lbody = new_block(), lnext = new_block();
    branch(op(Opcode::Lt, {lp[0], n}, Ty::Bool()), lbody, {}, lnext, {});
    cur = lbody;
    // Clamping handles a short tail. With n = 5, width 2 and start 4, mid and hi both become 5:
    // the right run is empty and the last element is just copied over.
    int64_t mid = min(op(Opcode::Add, {lp[0], w[0]}, I), n);
    int64_t hi = min(op(Opcode::Add, {lp[0], span}, I), n);
    int64_t mb = param_block(*this, {I, I, I}, m);
    jump(mb, {lp[0], mid, lp[0]});
    cur = mb;
    int64_t step = new_block(), mdone = new_block(), has_l = new_block(), cmp = new_block();
    int64_t take_l = new_block(), take_r = new_block();
    branch(op(Opcode::Eq, {m[2], hi}, Ty::Bool()), mdone, {}, step, {});
    cur = step;
    // An exhausted left run takes from the right, and an exhausted right run takes from the left,
    // so `cmp` reads both cursors only while both are in range.
    branch(op(Opcode::Lt, {m[0], mid}, Ty::Bool()), has_l, {}, take_r, {});
    cur = has_l;
    branch(op(Opcode::Lt, {m[1], hi}, Ty::Bool()), cmp, {}, take_l, {});
    cur = cmp;
    int64_t x = op(Opcode::Get, {w[1], m[0]}, e), y = op(Opcode::Get, {w[1], m[1]}, e);
    // The right element goes first only when strictly less; on a tie the left one is taken, which
    // keeps equal elements in their original order.
    branch(elem_lt(e, y, x), take_r, {}, take_l, {});
    cur = take_l;
    emit_void(packed(-1, Opcode::Set, {w[2], m[2], op(Opcode::Get, {w[1], m[0]}, e)}, 0, 0.0, "", -1));
    jump(mb, {op(Opcode::Add, {m[0], one}, I), m[1], op(Opcode::Add, {m[2], one}, I)});
    cur = take_r;
    emit_void(packed(-1, Opcode::Set, {w[2], m[2], op(Opcode::Get, {w[1], m[1]}, e)}, 0, 0.0, "", -1));
    jump(mb, {m[0], op(Opcode::Add, {m[1], one}, I), op(Opcode::Add, {m[2], one}, I)});
    cur = mdone;
    jump(lb, {op(Opcode::Add, {lp[0], span}, I)});
    cur = lnext;
    // The target becomes the next pass's source and the width doubles, so no pass needs a new
    // list.
    jump(wb, {span, w[2], w[1]});
    cur = wdone;
    // The sorted run may have ended in the scratch list.
    int64_t back = new_block(), end = new_block();
    // With n = 5 the passes run at widths 1, 2 and 4; three swaps leave the result in `tmp`, so it
    // is copied back. With n = 3, two swaps end in `l` and the copy is skipped.
    branch(op(Opcode::Eq, {w[1], l}, Ty::Bool()), end, {}, back, {});
    cur = back;
    int64_t cb = param_block(*this, {I}, c);
    jump(cb, {konst(0, I)});
    cur = cb;
    int64_t cbody = new_block();
    branch(op(Opcode::Lt, {c[0], n}, Ty::Bool()), cbody, {}, end, {});
    cur = cbody;
    emit_void(packed(-1, Opcode::Set, {l, c[0], op(Opcode::Get, {w[1], c[0]}, e)}, 0, 0.0, "", -1));
    jump(cb, {op(Opcode::Add, {c[0], one}, I)});
    cur = end;
    finish(return_of(-1));
    end_generated(name);
}

}  // namespace zyl::mir

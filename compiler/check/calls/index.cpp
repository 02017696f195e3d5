// Index expressions `recv[index]` and slices `recv[a..b]`, with the rules of
// each container: tensors, the prelude's grids and deques, maps, lists,
// `bytes`, and the refusals for `str` and everything else.
#include "ast/lines.hpp"
#include "check/calls/index.hpp"
#include "check/expr/expr.hpp"
#include "check/calls/member.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/late/lateknow.hpp"
#include "host/num.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {
// The element type of a prelude struct of the given name.
std::optional<Ty> prelude_elem(const ast::Program& p, const Ty& t, const std::string& name) {
    if (!t.is(K::Struct)) return std::nullopt;
    const auto& s = p.structs[size_t(t.index)];
    // Both the name and the position count: a program's own struct called `Grid` or `Deque` sits
    // outside the prelude and gets none of the special rules.
    if (s.name != name || !ast::in_prelude(s.pos)) return std::nullopt;
    // A prelude container without type arguments still counts as one, with an unknown element
    // type; an empty result is kept for "not this container".
    return t.args.empty() ? unknown_ty() : t.args[0];
}

// `-1`: a minus applied directly to an integer literal.
// `-0` is zero, here as elsewhere.
bool negative_literal(const ast::Expr& e) {
    auto* u = std::get_if<ast::Expr::Unary>(&e.v);
    // Only a literal directly under the minus counts, so `-1` does and `-n` doesn't. The digits
    // are compared as text.
    auto* n = u && u->op == ast::UnOp::Neg ? std::get_if<ast::Expr::Int>(&u->operand->v) : nullptr;
    return n && n->value != "0";
}
}  // namespace

std::optional<Ty> grid_elem(const Checker& c, const Ty& t) { return prelude_elem(c.prog, t, "Grid"); }
std::optional<Ty> deque_elem(const Checker& c, const Ty& t) { return prelude_elem(c.prog, t, "Deque"); }

// True for `g.rows`, `g.cols` and `g.cells` where `g` is a prelude grid. The name is compared
// first, so the receiver's type is asked for only when the name fits.
bool grid_field_target(Checker& c, const ast::Expr& e) {
    auto* m = std::get_if<ast::Expr::Member>(&e.v);
    if (!m || (m->name != "rows" && m->name != "cols" && m->name != "cells")) return false;
    return grid_elem(c, quiet_type(c, *m->recv)).has_value();
}

bool deque_element_target(Checker& c, const ast::Expr& e) {
    auto* ix = std::get_if<ast::Expr::Index>(&e.v);
    return ix && deque_elem(c, quiet_type(c, *ix->recv)).has_value();
}

// Looks the receiver up as a local instead of typing it, so `t[i]` can match, while `a.t[i]` or
// `f()[i]` gives false.
bool tensor_element_target(Checker& c, const ast::Expr& e) {
    auto* ix = std::get_if<ast::Expr::Index>(&e.v);
    auto* n = ix ? std::get_if<ast::Expr::Name>(&ix->recv->v) : nullptr;
    if (!n) return false;
    auto l = c.local(n->name);
    return l && is_tensor(c, l->ty);
}

bool bytes_element_target(Checker& c, const ast::Expr& e) {
    auto* ix = std::get_if<ast::Expr::Index>(&e.v);
    return ix && quiet_type(c, *ix->recv).is(K::Bytes);
}

// Gives at most one report. The three tests can't overlap: two want an index on different receiver
// types, the third a member. Targets such as `xs[i]` on a list or `m[k]` on a map fall through to
// false, with nothing reported.
bool refuse_element_target(Checker& c, const ast::Expr& target) {
    ast::Pos at = expr_pos(target);
    if (deque_element_target(c, target)) {
        c.err_help(Rule::type_deque_6, at, "a deque element can't be assigned with `d[i] = v`", "write `d.set(i, v)`");
        return true;
    }
    if (bytes_element_target(c, target)) {
        c.err_help(Rule::type_bytes_2, at, "`bytes` is immutable, so an element can't be assigned",
                   "build a new value: `b = b[..i] + bytes.from_list([x]) + b[i + 1..]`, or edit a `List[u8]` and "
                   "convert it with `bytes.from_list`");
        return true;
    }
    if (grid_field_target(c, target)) {
        c.err_help(Rule::type_grid_2, at, "a grid's `rows`, `cols` and `cells` can't be assigned",
                   "assign elements with `g[i, j] = v`, or build a new grid with `Grid.fill` or `Grid.from`");
        return true;
    }
    return false;
}

// `g[i, j]` arrives here with a tuple literal as its index. `e`, the element type, is returned on
// the error paths too, so the code around a bad index is still checked against the right type.
Ty grid_index(Checker& c, const ast::Expr& index, const Ty& e) {
    if (auto* tl = std::get_if<ast::Expr::TupleLit>(&index.v)) {
        // The count is settled before the items are typed: `g[1, 2, 3]` gets the one report,
        // "found 3 indexes", and its items aren't looked at.
        if (tl->items.size() != 2) {
            c.err_help(Rule::type_grid_3, expr_pos(index),
                     "a grid index is a row and a column, found " + std::to_string(tl->items.size()) + " indexes",
                     "write `g[i, j]`");
            return e;
        }
        for (const auto& item : tl->items) {
            Ty t = c.expr(item, Ty::of(K::Int));
            if (!c.accepts(Ty::of(K::Int), t))
                c.err(Rule::type_grid_3, expr_pos(item), "a grid index must be `int`, found " + c.show(t));
        }
        return e;
    }
    // The single index is typed only for the mistakes inside it; its type isn't used, since one
    // index is refused whatever it is.
    c.expr(index);
    c.err_help(Rule::type_grid_3, expr_pos(index), "a grid is indexed with a row and a column",
             "write `g[i, j]`; `g.row(i)` gives row `i` as a list");
    return e;
}

// A slice has no branch of its own here: a range is typed like any other index, and the help shows
// how to slice through `to_list()`.
Ty deque_index(Checker& c, const ast::Expr& index, const Ty& e) {
    Ty t = c.expr(index, Ty::of(K::Int));
    if (!c.accepts(Ty::of(K::Int), t))
        c.err_help(Rule::type_deque_6, expr_pos(index), "a deque position must be `int`, found " + c.show(t),
                 "write `d[i]` with an `int` position; `d.to_list()[a..b]` slices");
    return e;
}

// The receiver is typed once, then its type picks the rules. Tensors, grids, deques and maps
// return early; lists, `bytes`, `str` and the types that can't be indexed share the index checks
// in the middle and part only at the end. A refusal gives the unknown type, except where the
// element meant is clear.
Ty index_expr(Checker& ck, const ast::Expr& recv, const ast::Expr& index, ast::Pos open) {
    Ty t = ck.expr(recv);
    // Stops before the index is typed. The unknown result keeps the rules below from judging a
    // receiver that is already given up.
    if (ck.unhandled_receiver(t, expr_pos(recv), open)) return unknown_ty();
    const auto* range = std::get_if<ast::Expr::Range>(&index.v);
    if (is_tensor(ck, t)) {
        if (range) {
            range_bounds(ck, range->lo, range->hi);
        } else {
            Ty found = ck.expr(index, Ty::of(K::Int));
            if (!ck.accepts(Ty::of(K::Int), found))
                ck.err_help(Rule::std_tensor_15, expr_pos(index), "a tensor index must be `int`, found " + ck.show(found),
                         "index with an `int`, or slice with `lo..hi`");
        }
        // Indexing and slicing a tensor both give the tensor's own type; no element type is taken
        // out of it, as is done for a list.
        return t;
    }
    // Grids and deques are structs to the type system, so they must be picked out here; further
    // down they would meet the refusal for everything but lists and maps.
    if (auto e = grid_elem(ck, t)) return grid_index(ck, index, *e);
    if (auto e = deque_elem(ck, t)) return deque_index(ck, index, *e);
    if (t.is(K::MapOf)) {
        // A range is refused before it is typed, so it is never held against the key type.
        if (range) {
            ck.err(Rule::type_map_3, expr_pos(index), "a map can't be sliced");
            return unknown_ty();
        }
        ck.expect(index, t.args[0], Rule::type_map_3);
        // `args` holds the key type, then the value type. `m[k]` has the plain value type, not an
        // optional.
        return t.args[1];
    }
    // At most one report of a negative literal, the first one written.
    std::vector<const ast::Expr*> cands;
    if (range) {
        if (range->lo) cands.push_back(&**range->lo);
        if (range->hi) cands.push_back(&**range->hi);
    } else {
        cands.push_back(&index);
    }
    for (const ast::Expr* c : cands) {
        if (!negative_literal(*c)) continue;
        // The minus's own position, because the fix replaces just that sign: in `xs[-1]` the `-`
        // becomes `xs.len() - `, which gives `xs[xs.len() - 1]`. The fix needs a plain name as
        // receiver, since it writes the receiver a second time.
        ast::Pos at = std::get<ast::Expr::Unary>(c->v).pos;
        Diag d = Diag::new_(rules::code(Rule::type_coll_4), at, "a list has no negative indexes")
                     .with_help("count from the end with `xs.len()`: `xs[xs.len() - 1]`, or `xs.last()`");
        if (auto* n = std::get_if<ast::Expr::Name>(&recv.v))
            d = d.with_fix("count from the end", {fix::replace(at, "-", n->name + ".len() - ")});
        ck.push(d);
        break;
    }
    // An inclusive end reaches one further, so the test compares the start with the end plus one:
    // `xs[3..1]` warns as 3 > 1 and `xs[3..=1]` as 3 > 2, while `xs[2..2]` and `xs[2..=1]` are
    // empty slices and pass. The test covers lists and `str`, and only when both bounds are
    // literals.
    if (range) {
        range_bounds(ck, range->lo, range->hi);
        // `xs[3..1]`: its end before its start traps whenever it runs.
        if (range->lo && range->hi && (t.is(K::ListOf) || t.is(K::Str)))
            if (auto a = literal_int(**range->lo), b = literal_int(**range->hi);
                a && b && *a >= 0 && *b >= 0 && *a > *b + (range->inclusive ? 1 : 0))
                ck.warn_help(Rule::type_coll_4, open,
                             "the slice " + std::to_string(*a) + (range->inclusive ? "..=" : "..") + std::to_string(*b) +
                                 " ends before it starts, so this traps whenever it runs",
                             "a slice is written start first, `xs[a..b]` with `a <= b`");
    } else {
        Ty found = ck.expr(index, Ty::of(K::Int));
        // A literal index past the end of a list that a binding without
        // `mut` holds from a literal traps whenever it runs.
        auto* n = std::get_if<ast::Expr::Name>(&recv.v);
        auto l = n && t.is(K::ListOf) ? ck.local(n->name) : std::nullopt;
        // Lengths are kept by the position of the declaration, not by name, so two bindings with
        // the same name don't share a length.
        auto len = l && !l->mutable_ && l->decl ? ck.literal_lens.find(check::pos_key(*l->decl)) : ck.literal_lens.end();
        std::optional<int64_t> count;
        if (len != ck.literal_lens.end()) count = len->second;
        // A literal indexed where it is written (`[1, 2, 3][5]`) as well.
        auto* lit = std::get_if<ast::Expr::ListLit>(&recv.v);
        if (lit && t.is(K::ListOf)) count = int64_t(lit->items.size());
        // An index equal to the length is already outside: for three elements 0 to 2 are good and
        // `xs[3]` warns. `count` comes either from a literal receiver or from a named local, so
        // `n` is set whenever `lit` is null and the help may read its name. This is only a
        // warning, and typing goes on.
        if (auto i = literal_int(index); i && *i >= 0 && count && *i >= *count)
            ck.warn_help(Rule::type_coll_4, open,
                         "index " + std::to_string(*i) + " is out of bounds for a list of length " +
                             std::to_string(*count) + ", so this traps whenever it runs",
                         lit ? "the list holds " + std::to_string(*count) + " elements, indexed from 0"
                             : "`" + n->name + "` holds " + std::to_string(*count) + " elements, indexed from 0; `" +
                                   n->name + ".get(i)` gives `none` past the end");
        // An unknown receiver might take another kind of index, so a wrong index type isn't
        // reported for it.
        if (!ck.accepts(Ty::of(K::Int), found) && !t.is(K::Unknown)) {
            ast::Pos at = expr_pos(index);
            std::string msg = " index must be `int`, found " + ck.show(found);
            if (t.is(K::Bytes)) {
                ck.err(Rule::type_bytes_3, at, "a `bytes`" + msg);
            } else if (found.is(K::Opt)) {
                // The help repeats the written code where it is short: `xs[p]` with an optional
                // `p` suggests `j := p else return`, then `xs[j]`. Longer expressions are shown as
                // `i` and `xs`.
                std::string i = short_text(index).value_or("i");
                std::string xs = short_text(recv).value_or("xs");
                ck.err_help(Rule::type_coll_4, at, "a list" + msg,
                         "the index can be `none`: take it first, `j := " + i + " else return` (or `else 0`), then write `" +
                             xs + "[j]`");
            } else {
                ck.err(Rule::type_coll_4, at, "a list" + msg);
            }
        }
    }
    if (t.is(K::ListOf)) return range ? t : t.inner();
    if (t.is(K::Bytes)) return range ? t : Ty::sized("u8");
    // Returned without a report, so that one failure doesn't bring a second message here.
    if (t.is(K::Unknown)) return t;
    if (t.is(K::Str)) {
        ast::Pos at = expr_pos(recv);
        Diag d = Diag::new_(rules::code(Rule::type_str_2), at, "a `str` can't be indexed")
                     .with_help("index its characters: `s.chars()[i]`, or take a part with `s.slice(a, b)`");
        // `s[0] = 'x'`: the characters' list would be a copy, lost at once.
        const auto* target = ck.assign_target ? std::get_if<ast::Expr::Index>(&ck.assign_target->v) : nullptr;
        // Compares addresses, not text: only the receiver of the assigned index itself matches. In
        // `xs[s[0]] = v` the inner `s[0]` is merely read and gets the ordinary advice below.
        if (target && &*target->recv == &recv) {
            ck.push(d.with_help("a text isn't changed in place: change its characters, `mut cs := s.chars()` and "
                                "`cs[i] = c`, then write `s = cs.join(\"\")`"));
            return unknown_ty();
        }
        // A part of the text taken as its characters is what a slice of
        // text means everywhere else; one character indexed is a `char`,
        // where another language gives a `str`.
        if (auto* n = std::get_if<ast::Expr::Name>(&recv.v)) {
            // `s[a..b]` of two short bounds is `s.slice(a, b)`.
            std::optional<std::string> lo, hi;
            if (range && range->lo && range->hi && !range->inclusive) lo = short_text(**range->lo), hi = short_text(**range->hi);
            // `$1` stands for what is between the brackets. `s[1..4]` becomes `s.slice(1, 4)`,
            // `s[1..]` becomes `s.chars()[1..].join("")`, and `s[0]` becomes `s.chars()[0]`.
            std::string templ = lo && hi ? n->name + ".slice(" + *lo + ", " + *hi + ")"
                                         : n->name + ".chars()[$1]" + (range ? ".join(\"\")" : "");
            std::vector<fix::Edit> e{fix::brackets_fix(at, n->name, templ)};
            d = range ? d.with_sure_fix(lo && hi ? "write `.slice`" : "slice the characters", e) : d.with_fix("index the characters", e);
        }
        ck.push(d);
        return unknown_ty();
    }
    // Recognised by its printed form, so the backquotes that `show` puts around a type belong to
    // the comparison.
    if (ck.show(t) == "`Json`") {
        // Python's and JavaScript's `j["key"]`: Json is read through methods.
        ck.err_help(Rule::type_coll_4, expr_pos(recv), "only lists and maps can be indexed, not " + ck.show(t),
                    "read a `Json` value with its methods: `j.get(\"key\")` for an object's member, `j.at(i)` for "
                    "an array's item (each gives an optional)");
        return unknown_ty();
    }
    // Python's `kv[1]` of a tuple: its element `kv.1`.
    const auto* n = std::get_if<ast::Expr::Name>(&recv.v);
    const auto* k = std::get_if<ast::Expr::Int>(&index.v);
    // Needs a plain name, a literal and a place the tuple has: for a pair, `kv[0]` and `kv[1]` get
    // the fix, while `kv[2]` goes on to the general refusal.
    if (t.is(K::Tuple) && n && k && !range)
        if (auto v = num::parse_int(k->value); v && *v >= 0 && *v < int64_t(t.args.size())) {
            ck.push(Diag::new_(rules::code(Rule::type_coll_4), expr_pos(recv),
                               "only lists and maps can be indexed, not " + ck.show(t))
                        .with_help("a tuple's element is read by its place: `" + n->name + "." + k->value + "`")
                        .with_sure_fix("write `" + n->name + "." + k->value + "`",
                                       {fix::brackets_fix(expr_pos(recv), n->name, n->name + ".$1")}));
            // The element's type is returned despite the error, so the rest is checked as if the
            // fix were made.
            return t.args[size_t(*v)];
        }
    if (t.is(K::SetOf)) {
        ck.err_help(Rule::type_coll_4, expr_pos(recv), "only lists and maps can be indexed, not " + ck.show(t),
                    "a set keeps no places: test an element with `s.contains(x)`, loop over it with `for x in s`, or "
                    "make a list of it, `[x for x in s]`");
        return unknown_ty();
    }
    ck.err(Rule::type_coll_4, expr_pos(recv), "only lists and maps can be indexed, not " + ck.show(t));
    return unknown_ty();
}

}  // namespace zyl::check

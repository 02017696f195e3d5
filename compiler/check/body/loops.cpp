// Loops and conditions: what a `for` iterates, its ranges, `for mut`, and
// the `bool` a condition must be.
#include <algorithm>
#include <functional>
#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/calls/args.hpp"
#include "check/conc/conc.hpp"
#include "check/conc/conc_select.hpp"
#include "check/calls/index.hpp"
#include "check/calls/tuples.hpp"
#include "check/ffi/unsafety.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/core/contracts.hpp"
#include "check/core/coverage.hpp"
#include "check/expr/expr.hpp"
#include "check/expr/expr_walk.hpp"
#include "check/body/gen.hpp"
#include "check/late/late_settle.hpp"
#include "check/late/lateext.hpp"
#include "check/late/lateknow.hpp"
#include "check/body/never.hpp"
#include "check/body/unused.hpp"
#include "check/effects/discard.hpp"
#include "check/errors/elsefix.hpp"
#include "check/errors/elseop.hpp"
#include "check/errors/errsets.hpp"
#include "check/errors/textfail.hpp"
#include "check/errors/textfix.hpp"
#include "check/own/overlap.hpp"
#include "check/own/ownership.hpp"
#include "check/parallel/parallel.hpp"
#include "check/types/types.hpp"
#include "fix/fix.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

void condition(Checker& c, const ast::Expr& e) {
    Ty t = c.expr(e, Ty::of(K::Bool));
    if (c.accepts(Ty::of(K::Bool), t)) return;
    if (c.unhandled_failure(t, expr_pos(e))) return;
    ast::Pos at = expr_pos(e);
    Diag d = Diag::new_(rules::code(Rule::expr_if_2), at, "a condition must be `bool`, found " + c.show(t));
    std::string help = "write a comparison that gives `bool`", suffix;
    if (t.is(K::Int)) {
        help = "compare explicitly, e.g. `n != 0`";
        suffix = " != 0";
    } else if (t.is(K::Str)) {
        help = "compare explicitly, e.g. `s != \"\"`";
        suffix = " != \"\"";
    } else if (t.is(K::ListOf) || t.is(K::MapOf) || t.is(K::SetOf)) {
        help = "test the length, e.g. `xs.len() > 0`";
        suffix = ".len() > 0";
    } else if (t.is(K::Opt)) {
        help = "compare with `none`, e.g. `x != none`, or bind it with `if v := x`";
        suffix = " != none";
    }
    d = d.with_help(help);
    using E = ast::Expr;
    bool simple = std::holds_alternative<E::Name>(e.v) || std::holds_alternative<E::Call>(e.v) ||
                  std::holds_alternative<E::Method>(e.v) || std::holds_alternative<E::Member>(e.v) ||
                  std::holds_alternative<E::Index>(e.v);
    if (simple && !suffix.empty()) {
        size_t b = suffix.find_first_not_of(' ');
        // After the condition, not at the line's end: a comprehension's
        // filter, a guard or an `if ... then` has more after it.
        d = d.with_fix("test `" + suffix.substr(b) + "`", {fix::after_expr_fix(at, suffix)});
    }
    c.push(std::move(d));
}

void range_bounds(Checker& c, const std::optional<Box<ast::Expr>>& lo, const std::optional<Box<ast::Expr>>& hi) {
    for (const auto* b : {&lo, &hi}) {
        if (!*b) continue;
        Ty t = c.expr(***b, Ty::of(K::Int));
        if (!c.accepts(Ty::of(K::Int), t))
            c.err(Rule::expr_loop_3, expr_pos(***b), "range bounds must be `int`, found " + c.show(t));
    }
}

Ty iter_error(Checker& c, const Ty& t, ast::Pos at, const ast::Expr& e) {
    Diag d = Diag::new_(rules::code(Rule::expr_loop_4), at, "`for` can't iterate over " + c.show(t));
    if (t.is(K::Int)) {
        d = d.with_help("iterate over a range, e.g. `0..n`");
    } else if (t.is(K::Opt)) {
        auto* m = std::get_if<ast::Expr::Method>(&e.v);
        // The channel's help only fits a receive; an absent list (`doc.arr(k)`,
        // `m.get(k)`) needs the absence handled, not a channel.
        bool recv = m && m->name == "recv";
        bool list = !t.args.empty() && t.inner().is(K::ListOf);
        if (!recv && list)
            d = d.with_help("the value may be absent (`none`): write `for x in EXPR else []` to loop over nothing then, "
                            "or `EXPR?` to pass the absence on");
        else
            d = d.with_help("`recv()` gives one value or `none`; to receive until the channel is closed, write `for v in ch`");
        auto* n = m && m->name == "recv" && m->args.empty() ? std::get_if<ast::Expr::Name>(&m->recv->v) : nullptr;
        auto l = n ? c.local(n->name) : std::nullopt;
        if (l && l->ty.is(K::Conc) && l->ty.name == "Channel")
            d = d.with_fix("receive until the channel is closed", {fix::replace(n->pos, n->name + ".recv()", n->name)});
    } else {
        d = d.with_help("`for` takes a list, a range `a..b`, a `keys()` or `values()` list, or a channel");
    }
    c.push(std::move(d));
    return unknown_ty();
}

// `for k, v in m.items()` on a map: dropping the call keeps the meaning
// here, where the map is iterated, so here the fix is certain. Elsewhere
// (`pairs := m.items()`) the map is not what the code wants, and the
// method check reports the call without a fix. A written `m.enumerate()`
// may have meant an index beside each entry: dropping it is offered, not
// certain.
static std::optional<Ty> iterated_map_items(Checker& c, const ast::Expr& e, bool several) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || !m->args.empty() || (m->name != "items" && m->name != "entries" && m->name != "enumerate"))
        return std::nullopt;
    if (!std::holds_alternative<ast::Expr::Name>(m->recv->v)) return std::nullopt;
    auto l = c.local(std::get<ast::Expr::Name>(m->recv->v).name);
    if (!l || !l->ty.is(K::MapOf)) return std::nullopt;
    Ty rt = c.expr(*m->recv);
    ast::Pos at = m->name_pos;
    ast::Pos dot{at.line, std::max<int64_t>(0, at.col - 1)};
    std::string call = "." + m->name + "()";
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, c.show(rt) + " has no method `" + m->name + "`")
                 .with_help("a map iterates as its entries: `for k, v in m`");
    if (!several) {
        c.push(std::move(d));
        return unknown_ty();
    }
    std::vector<fix::Edit> drop{fix::replace(dot, call, "")};
    c.push(m->name == "enumerate" ? d.with_fix("drop `" + call + "`", drop) : d.with_sure_fix("drop `" + call + "`", drop));
    Ty pair = Ty::of(K::Tuple);
    pair.args = rt.args;
    return pair;
}

Ty iterable(Checker& c, const ast::Expr& e, bool several) {
    if (auto* r = std::get_if<ast::Expr::Range>(&e.v)) {
        if (!r->lo || !r->hi)
            c.err_help(Rule::expr_loop_3, r->pos, "a `for` range needs both bounds",
                     "write `a..b`; open ranges are only for slices, `xs[a..]`");
        range_bounds(c, r->lo, r->hi);
        return Ty::of(K::Int);
    }
    if (auto t = iterated_map_items(c, e, several)) return *t;
    Ty t = c.expr(e);
    c.iterated_list = t.is(K::ListOf);
    ast::Pos at = expr_pos(e);
    const auto* name = std::get_if<ast::Expr::Name>(&e.v);
    switch (t.kind) {
        case K::ListOf:
        case K::SetOf: return t.inner();
        case K::MapOf: {
            if (several) {
                Ty pair = Ty::of(K::Tuple);
                pair.args = t.args;
                return pair;
            }
            Diag d = Diag::new_(rules::code(Rule::type_map_5), at,
                                "`for` iterates a map's entries as `k, v`, or its keys or values")
                         .with_help("write `for k, v in m`, `for k in m.keys()`, or `m.values()`");
            if (name) d = d.with_fix("iterate the keys", {fix::replace(name->pos, name->name, name->name + ".keys()")});
            c.push(std::move(d));
            return unknown_ty();
        }
        case K::Conc:
            if (t.name == "Channel") {
                c.sync_sites.insert(check::pos_key(expr_pos(e)));
                return t.inner();
            }
            return iter_error(c, t, at, e);
        case K::Str: {
            Diag d = Diag::new_(rules::code(Rule::expr_loop_4), at, "`for` can't iterate over a `str`")
                         .with_help("iterate `s.chars()`");
            if (name)
                d = d.with_sure_fix("iterate the characters",
                                    {fix::replace(name->pos, name->name, name->name + ".chars()")});
            c.push(std::move(d));
            return Ty::of(K::Char);
        }
        case K::Bytes: return Ty::sized("u8");
        case K::Struct:
        case K::Enum: return iter_next(c, t, at, e);
        case K::Res: c.unhandled_failure(t, at); return unknown_ty();
        case K::Unknown: return t;
        default: return iter_error(c, t, at, e);
    }
}

Ty mut_iterable(Checker& c, const ast::Expr& e) {
    if (auto* r = std::get_if<ast::Expr::Range>(&e.v)) {
        c.err_help(Rule::expr_loop_6, r->pos, "`for mut` changes the elements of a list, and a range has none",
                 "remove the `mut`");
        return Ty::of(K::Int);
    }
    Ty t = c.expr(e);
    if (t.is(K::ListOf) && holds_slice(e)) {
        c.err_help(Rule::expr_loop_6, expr_pos(e), "only a variable, or a field or element of one, can be changed by `for mut`",
                   "a slice is a new list, so its changes would be lost: loop over the indexes, `for i in a..b` and `xs[i] = ...`");
        return t.inner();
    }
    if (t.is(K::ListOf)) {
        require_mutable(c, e, Rule::expr_loop_6, "changed by `for mut`");
        return t.inner();
    }
    if (t.is(K::Unknown)) return t;
    c.err(Rule::expr_loop_6, expr_pos(e), "`for mut` needs a list, found " + c.show(t));
    return unknown_ty();
}

// Whether `.name()` written after the expression's text applies to all of
// it (`a + b` would take it on `b` alone).
static bool takes_suffix(const ast::Expr& e) {
    using EK = ast::Expr::Kind;
    switch (e.kind()) {
        case EK::Name:
        case EK::Call:
        case EK::Method:
        case EK::Member:
        case EK::Index:
        case EK::ListLit:
        case EK::MapLit: return true;
        default: return false;
    }
}

// Go's `for i := range xs`: the index of a list, the key of a map, the
// count up to an `int`, the values of a channel.
static Ty range_one(Checker& c, const ast::Stmt::For& s, const Ty& t, Diag d) {
    std::vector<fix::Edit> edits;
    std::string title;
    Ty out = unknown_ty();
    if (t.is(K::ListOf)) {
        edits = {fix::span(s.range_at, s.range_end, "in 0.."), fix::after_expr_fix(s.range_end, ".len()")};
        title = "write `in 0..` and `.len()`";
        out = Ty::of(K::Int);
    } else if (t.is(K::MapOf)) {
        edits = {fix::span(s.range_at, s.range_end, "in "), fix::after_expr_fix(s.range_end, ".keys()")};
        title = "write `in` and `.keys()`";
        out = t.args.at(0);
    } else if (t.is(K::Int)) {
        edits = {fix::span(s.range_at, s.range_end, "in 0..")};
        title = "write `in 0..`";
        out = t;
    } else if (t.is(K::Conc) && t.name == "Channel") {
        edits = {fix::span(s.range_at, s.range_end, "in ")};
        title = "write `in`";
        c.sync_sites.insert(check::pos_key(expr_pos(*s.iter)));
        out = t.inner();
    }
    bool suffixed = edits.size() > 1;
    c.push(edits.empty() || (suffixed && !takes_suffix(*s.iter)) ? std::move(d) : d.with_sure_fix(title, edits));
    return out;
}

// Go's package functions that give a `[]string`, whose call is not known
// here until its own fix makes it a method: a list is what is iterated.
static bool go_strings_list(const Checker& c, const ast::Expr& e) {
    const auto* m = std::get_if<ast::Expr::Method>(&e.v);
    if (!m || !(m->name == "Fields" || m->name == "Split")) return false;
    const auto* head = std::get_if<ast::Expr::Name>(&m->recv->v);
    return head && head->name == "strings" && !c.local("strings") && m->args.size() == (m->name == "Split" ? 2u : 1u);
}

// Go's `len(xs)` of a collection, an `int` once its own fix makes it a
// method. Not of a text: Go counts its bytes, `s.len()` its characters.
static bool go_len_call(Checker& c, const ast::Expr& e) {
    const auto* call = std::get_if<ast::Expr::Call>(&e.v);
    const auto* n = call ? std::get_if<ast::Expr::Name>(&call->callee->v) : nullptr;
    if (!n || n->name != "len" || call->args.size() != 1 || call->args[0].label || c.local("len") || c.fns.has("len"))
        return false;
    Ty t = quiet_type(c, call->args[0].value);
    return t.is(K::ListOf) || t.is(K::MapOf) || t.is(K::SetOf);
}

// Go's `for a, b := range xs`, which the parser read on past its error:
// over a list the names are the index and the element, over a map the key
// and the value, so the fix that keeps the meaning depends on the type. The
// parser's diagnostic takes this one's fix; each name gets what Go gives it.
static Ty range_clause(Checker& c, const ast::Stmt::For& s) {
    Ty t = c.expr(*s.iter);
    if (t.is(K::Unknown) && go_strings_list(c, *s.iter)) t = Ty::wrap(K::ListOf, Ty::of(K::Str));
    if (t.is(K::Unknown) && go_len_call(c, *s.iter)) t = Ty::of(K::Int);
    const auto* unpack = s.body.empty() ? nullptr : std::get_if<ast::Stmt::LetTuple>(&s.body[0].v);
    Diag d = Diag::new_(rules::code(Rule::gram_foreign_1), s.pos, fix::RANGE_CLAUSE).with_help(fix::RANGE_CLAUSE_HELP);
    bool several = s.var.size() > 1 && s.var[0] == '(';
    if (!several && s.var != "_") return range_one(c, s, t, std::move(d));
    bool list = t.is(K::ListOf), map = t.is(K::MapOf);
    if (!several || !unpack || unpack->names.size() != 2 || (!list && !map)) {
        c.push(std::move(d));
        return unknown_ty();
    }
    const std::string& value = unpack->names[1].name;
    std::vector<fix::Edit> edits;
    std::string title;
    if (unpack->names[0].name == "_") {
        edits.push_back(fix::span(s.var_pos, s.range_end, value + " in "));
        title = "write `for " + value + " in`";
        if (map) {
            edits.push_back(fix::after_expr_fix(s.range_end, ".values()"));
            title += " and `.values()`";
        }
    } else if (list) {
        edits = {fix::span(s.range_at, s.range_end, "in "), fix::after_expr_fix(s.range_end, ".enumerate()")};
        title = "write `in` and `.enumerate()`";
    } else {
        edits = {fix::span(s.range_at, s.range_end, "in ")};
        title = "write `in`";
    }
    c.push(edits.size() > 1 && !takes_suffix(*s.iter) ? std::move(d) : d.with_sure_fix(title, edits));
    Ty pair = Ty::of(K::Tuple);
    pair.args = map ? t.args : std::vector<Ty>{Ty::of(K::Int), t.inner()};
    return pair;
}

void for_stmt(Checker& c, const ast::Stmt::For& s) {
    bool several = s.var.size() > 1 && s.var[0] == '(';
    const ast::Expr* outer_iterable = c.for_iterable;
    c.for_iterable = &*s.iter;
    c.iterated_list = false;
    Ty it = s.range_at.line ? range_clause(c, s)
            : s.mutable_    ? mut_iterable(c, *s.iter)
                            : iterable(c, *s.iter, several);
    c.for_iterable = outer_iterable;
    size_t mark = c.locals.size();
    if (several) {
        // The first statement of the body takes the tuple apart.
        c.push_local(Local{s.var, it, false, 4, std::nullopt});
    } else if (s.var != "_") {
        bind(c, Local{s.var, it, s.mutable_, 4, std::nullopt}, s.var_pos);
    }
    c.loop_lists.erase(s.var);
    c.loop_vars.erase(s.var);
    if (!several && !s.mutable_ && s.var != "_" && s.var_pos.line > 0) c.loop_vars[s.var] = s.var_pos;
    if (auto* n = std::get_if<ast::Expr::Name>(&s.iter->v); n && !s.mutable_ && !several)
        if (auto l = c.local(n->name); l && l->ty.is(K::ListOf)) c.loop_lists[s.var] = {n->name, s.var_pos};
    if (s.mutable_ && !it.is(K::Unknown))
        if (auto use = overlapping_use(c, *s.iter, s.body))
            c.err_help(Rule::own_excl_5, *use, "the loop body can't use this while `for mut` is changing its elements",
                     "change the current element through `" + s.var + "`");
    c.loops.push_back(LoopMark{check::pos_key(s.pos), false});
    ++c.loop_depth;
    const ast::Expr* outer_unpacked = c.unpacked_iterable;
    c.unpacked_iterable =
        several && c.iterated_list && s.range_at.line == 0 && takes_suffix(*s.iter) ? &*s.iter : nullptr;
    c.block(s.body, false);
    c.unpacked_iterable = outer_unpacked;
    --c.loop_depth;
    c.loops.pop_back();
    end_scope(c, mark);
}

}  // namespace zyl::check

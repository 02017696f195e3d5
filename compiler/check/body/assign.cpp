// Assignment and mutability: the places a statement writes, the locals
// that must be `mut` for it, and what captured locals may not do.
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
#include "check/testing/fixtures.hpp"
#include "check/parallel/parallel.hpp"
#include "check/types/distinct.hpp"
#include "check/types/types.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// The name of the local at the root of a place: `x`, `x.f`, `x[i].f`. A
// slice is a new list, so it and what lies in it have none.
const ast::Expr::Name* place_root(const ast::Expr& e, int64_t guard) {
    if (guard > WALK_DEPTH_LIMIT) return nullptr;
    if (auto* n = std::get_if<ast::Expr::Name>(&e.v)) return n;
    if (auto* m = std::get_if<ast::Expr::Member>(&e.v)) return place_root(*m->recv, guard + 1);
    if (auto* i = std::get_if<ast::Expr::Index>(&e.v))
        return std::holds_alternative<ast::Expr::Range>(i->index->v) ? nullptr : place_root(*i->recv, guard + 1);
    return nullptr;
}

bool holds_slice(const ast::Expr& e, int64_t guard) {
    if (guard > WALK_DEPTH_LIMIT) return false;
    if (auto* m = std::get_if<ast::Expr::Member>(&e.v)) return holds_slice(*m->recv, guard + 1);
    if (auto* i = std::get_if<ast::Expr::Index>(&e.v))
        return std::holds_alternative<ast::Expr::Range>(i->index->v) || holds_slice(*i->recv, guard + 1);
    return false;
}

// Whether some call of the function `f` passes its parameter `param` a
// value that is no place (a literal, a call): a `mut` parameter would refuse
// that argument, so making the parameter `mut` is no certain fix.
static bool passes_non_place(const ast::Program& prog, const ast::FnDecl& f, const std::string& param) {
    size_t k = 0;
    while (k < f.params.size() && f.params[k].name != param) ++k;
    if (k == f.params.size()) return true;
    auto is_place = [](const ast::Expr& e) {
        return std::holds_alternative<ast::Expr::Name>(e.v) || std::holds_alternative<ast::Expr::Member>(e.v) ||
               std::holds_alternative<ast::Expr::Index>(e.v);
    };
    auto bad_args = [&](const std::vector<ast::Arg>& args) {
        for (size_t j = 0; j < args.size(); ++j) {
            bool at = args[j].label ? args[j].label->name == param : j == k;
            if (at && !is_place(args[j].value)) return true;
        }
        return false;
    };
    std::function<bool(const ast::Expr&)> ex;
    std::function<bool(const ast::Stmt&)> st;
    ex = [&](const ast::Expr& e) -> bool {
        if (auto* c = std::get_if<ast::Expr::Call>(&e.v)) {
            auto* n = std::get_if<ast::Expr::Name>(&c->callee->v);
            if (!f.owner && n && n->name == f.name && bad_args(c->args)) return true;
        } else if (auto* m = std::get_if<ast::Expr::Method>(&e.v)) {
            if (f.owner && m->name == f.name && bad_args(m->args)) return true;
        }
        return ast::for_each_child(e, ex, st);
    };
    st = [&](const ast::Stmt& s) -> bool { return ast::for_each_child(s, ex, st); };
    for (const auto& g : prog.fns)
        if (g.body)
            for (const auto& s : *g.body)
                if (st(s)) return true;
    return false;
}

// Whether the function changes the local `name` after `after`: assigns it
// or a part of it, calls a method on it, or passes it as `mut`.
static bool changed_later(const Checker& c, const std::string& name, ast::Pos after) {
    const auto& f = c.prog.fns[size_t(c.cur_fn)];
    if (!f.body) return false;
    int64_t from = check::pos_key(after);
    auto ours = [&](const ast::Expr& e) {
        const ast::Expr::Name* r = place_root(e);
        return r && r->name == name && check::pos_key(r->pos) > from;
    };
    std::function<bool(const ast::Expr&)> ex;
    std::function<bool(const ast::Stmt&)> st;
    auto args_change = [&](const std::vector<ast::Arg>& args) {
        return std::any_of(args.begin(), args.end(), [&](const ast::Arg& a) { return a.mutable_ && ours(a.value); });
    };
    ex = [&](const ast::Expr& e) -> bool {
        if (auto* m = std::get_if<ast::Expr::Method>(&e.v); m && (ours(*m->recv) || args_change(m->args))) return true;
        if (auto* k = std::get_if<ast::Expr::Call>(&e.v); k && args_change(k->args)) return true;
        if (auto* l = std::get_if<ast::Expr::Closure>(&e.v))
            for (const auto& p : l->params)
                if (p.name == name) return false;
        return ast::for_each_child(e, ex, st);
    };
    st = [&](const ast::Stmt& x) -> bool {
        if (auto* a = std::get_if<ast::Stmt::Assign>(&x.v); a && ours(*a->target)) return true;
        return ast::for_each_child(x, ex, st);
    };
    return std::any_of(f.body->begin(), f.body->end(), [&](const ast::Stmt& x) { return st(x); });
}

// `(a, b) = (b, a + b)` is another language's multiple assignment: point
// at the temporary that does it here.
static std::optional<std::string> tuple_target_help(const ast::Expr& target) {
    auto* t = std::get_if<ast::Expr::TupleLit>(&target.v);
    if (!t) return std::nullopt;
    const std::string tail = "; `x, y := f()` takes a tuple apart into new names";
    std::optional<std::string> a = t->items.size() == 2 ? short_text(t->items[0]) : std::nullopt;
    std::optional<std::string> b = t->items.size() == 2 ? short_text(t->items[1]) : std::nullopt;
    if (!a || !b)
        return "ZYL has no multiple assignment: assign each target on its own line, keeping in a temporary any new "
               "value that reads a target assigned before it" + tail;
    return "ZYL has no multiple assignment: keep the new value of `" + *b + "` in a temporary, then assign one at a time (`t := ...`, `" +
           *a + " = ...`, `" + *b + " = t`)" + tail;
}

static void assign_checked(Checker& c, const ast::Stmt::Assign& s);

// `xs = append(xs, x)`: the same list, grown in place.
static std::optional<std::pair<ast::Pos, ast::Pos>> append_to_itself(const ast::Stmt::Assign& s) {
    const auto* n = std::get_if<ast::Expr::Name>(&s.target->v);
    const auto* call = std::get_if<ast::Expr::Call>(&s.value.v);
    if (s.op || !n || !call || call->args.size() != 2) return std::nullopt;
    const auto* callee = std::get_if<ast::Expr::Name>(&call->callee->v);
    if (!callee || callee->name != "append") return std::nullopt;
    for (const ast::Arg& a : call->args)
        if (a.label || a.mutable_ || a.moved) return std::nullopt;
    const auto* first = std::get_if<ast::Expr::Name>(&call->args[0].value.v);
    if (!first || first->name != n->name) return std::nullopt;
    return std::make_pair(callee->pos, n->pos);
}

void assign(Checker& c, const ast::Stmt::Assign& s) {
    auto outer_append = c.append_assign;
    c.append_assign = append_to_itself(s);
    // A target not declared gets its own fix, which this one would undo.
    if (c.append_assign && !c.local(std::get<ast::Expr::Name>(s.target->v).name)) c.append_assign.reset();
    // `x ^= y` holds the call `x.bit_xor(y)` at its operator.
    const auto* m = std::get_if<ast::Expr::Method>(&s.value.v);
    std::optional<ast::Pos> outer = c.bit_assign_at;
    c.bit_assign_at = !s.op && m && m->name_pos == s.pos ? std::optional<ast::Pos>(s.pos) : std::nullopt;
    assign_checked(c, s);
    c.bit_assign_at = outer;
    c.append_assign = outer_append;
}

// `m[k] op= v` starts a missing key at the value type's zero, which the
// build has only for numbers.
static void refuse_entry_op_assign(Checker& c, const ast::Expr& target, const Ty& tt, ast::Pos at) {
    auto* ix = std::get_if<ast::Expr::Index>(&target.v);
    if (!ix || !quiet_type(c, *ix->recv).is(K::MapOf)) return;
    Ty vt = distinct_base(c, tt).value_or(tt);
    if (vt.is(K::Int) || vt.is(K::Float) || vt.is(K::Sized) || vt.is(K::Unknown) || vt.is(K::Never)) return;
    c.err_help(Rule::native_subset_1, at, "`" + c.ty_name(tt) + "` has no `op=` for a missing key",
               "change the entry through a local: `mut v := m[k]`, then `v += x` and `m[k] = v`");
}


// Python's `groups[k] = []` into a `{}` whose lists only a later
// `append` fills: nothing here gives the lists their element type, where
// `m.push(k, x)` makes the list at its first push and types the map.
static void empty_entry_help(Checker& c, const ast::Stmt::Assign& s, size_t before) {
    const auto* ix = std::get_if<ast::Expr::Index>(&s.target->v);
    const auto* lit = std::get_if<ast::Expr::ListLit>(&s.value.v);
    if (!ix || !lit || !lit->items.empty() || s.op || c.diags.size() != before + 1) return;
    if (!quiet_type(c, *ix->recv).is(K::MapOf)) return;
    Diag& d = c.diags.back();
    if (d.rule != rules::code(Rule::type_coll_3)) return;
    std::string m = short_text(*ix->recv).value_or("m");
    d.help = "nothing here gives the lists their element type: `" + m + ".push(k, x)` adds `x` to the list at `k`, "
             "making it at the first push, so the empty list needn't be stored first; or declare the map with its "
             "types, `Map[K, List[T]]()`";
}

static void assign_checked(Checker& c, const ast::Stmt::Assign& s) {
    if (tensor_element_target(c, *s.target)) {
        c.expr(s.value);
        c.err_help(Rule::std_tensor_15, expr_pos(*s.target), "a tensor's elements can't be assigned: a tensor is a value",
                   "build a new tensor with `map`, or with `tensor.from`");
        return;
    }
    settle_by_assign(c, s);
    if (auto* n = std::get_if<ast::Expr::Name>(&s.target->v); n && !c.local(n->name)) {
        c.expr(s.value);
        if (n->name == "self") {
            c.expr(*s.target);
            return;
        }
        if (c.const_ids.has(n->name)) {
            require_mutable(c, *s.target, Rule::expr_bind_6, "assigned");
            return;
        }
        Diag d = Diag::new_(rules::code(Rule::expr_bind_3), n->pos, "`" + n->name + "` isn't declared")
                     .with_help(n->name == "_" ? "a value is dropped with `_ := ...`; `_` is no variable to assign"
                                               : "declare it with `mut " + n->name + " := ...`");
        // `totl = total + x` under `mut total := 0` misspells the variable
        // it changes: declaring `totl` would leave `total` unchanged. A
        // plain `item = f(line)` beside `items` that doesn't read it is
        // Python's first assignment of a new name.
        std::vector<std::string> names;
        for (const Local& l : c.locals) names.push_back(l.name);
        auto near = suggest(n->name, names);
        if (near && !s.op) {
            OrderedSet read;
            ast::expr_names(s.value, read);
            if (!read.has(*near)) near.reset();
        }
        if (near)
            d = d.replace_fix(n->name, *near);
        // `_` binds nothing, so a later `_ = g()` is no change of it.
        else if (!s.op && n->name != "_" && changed_later(c, n->name, n->pos))
            d = d.with_fix("declare `" + n->name + "` with `mut " + n->name + " :=`",
                           {fix::insert(n->pos, "mut "), fix::replace(s.pos, "=", ":=")});
        else if (!s.op)  // nothing changes it afterwards: `mut` would only say it might
            d = d.with_fix("declare `" + n->name + "` with `:=`", {fix::replace(s.pos, "=", ":=")});
        c.push(std::move(d));
        // Each `_ = f()` is reported: a local `_` would hide the next.
        if (n->name != "_") c.push_local(Local{n->name, unknown_ty(), true, 0, std::nullopt});
        return;
    }
    const ast::Expr::Name* root = place_root(*s.target);
    // Writing into a copy of an entry changes it without reading it.
    std::optional<std::pair<ast::Pos, bool>> copy;
    if (auto l = root ? c.local(root->name) : std::nullopt; l && l->decl)
        if (auto used = entry_copy_used(c, *l->decl); used && target_only_roots(*s.target, root->name))
            copy = std::make_pair(*l->decl, *used);
    const ast::Expr* outer_target = c.assign_target;
    c.assign_target = &*s.target;
    Ty tt = c.expr(*s.target);
    c.assign_target = outer_target;
    if (copy) entry_copy_changed(c, copy->first, copy->second);
    if (group_field_assign(c, *s.target, tt)) {
        c.expr(s.value);
        return;
    }
    // A field of a call's `ref` result is a field of the shared cell.
    const bool via_ref = !root && writes_through_ref(c, *s.target, false, 0);
    if (!root && !via_ref) {
        if (!tt.is(K::Unknown)) {
            const std::string msg = "only a variable, or a field or element of one, can be assigned";
            if (auto help = tuple_target_help(*s.target))
                c.err_help(Rule::expr_bind_6, expr_pos(*s.target), msg, *help);
            else if (holds_slice(*s.target))
                c.err_help(Rule::expr_bind_6, expr_pos(*s.target), msg,
                           "a slice is a new list, so the change would be lost: assign to the list itself, "
                           "`xs[a + i] = ...`");
            else
                c.err(Rule::expr_bind_6, expr_pos(*s.target), msg);
        }
        c.expr(s.value);
        return;
    }
    if (refuse_element_target(c, *s.target)) {
        c.expr(s.value);
        return;
    }
    // `a += n` on an `Atomic[int]`: the atomic changes through `add`, which
    // needs no `mut`; the `mut` fix would only lead to the operator error.
    if (root && s.op && (*s.op == ast::BinOp::Add || *s.op == ast::BinOp::Sub) && std::holds_alternative<ast::Expr::Name>(s.target->v))
        if (auto l = c.local(root->name); l && l->ty.is(K::Conc) && l->ty.name == "Atomic" && l->ty.inner().is(K::Int)) {
            Ty vt = c.expr(s.value, Ty::of(K::Int));
            std::string sym = *s.op == ast::BinOp::Add ? "+" : "-";
            Diag d = Diag::new_(rules::code(Rule::trait_op_3), s.pos,
                                "`" + sym + "` needs operands of one type, found " + c.show(l->ty) + " and " + c.show(vt))
                         .with_help("an `Atomic` changes through its methods: `" + root->name + ".add(n)` adds to it at once "
                                    "for every task (`.add(-n)` subtracts)");
            if (*s.op == ast::BinOp::Add && vt.is(K::Int))
                d = d.with_sure_fix("write `.add`", {fix::operands_fix(s.pos, "+=", "$l.add($r)")});
            c.push(std::move(d));
            return;
        }
    if (!root || root->name != "self" || c.local("self")) require_mutable(c, *s.target, Rule::expr_bind_6, "assigned");
    size_t before_value = c.diags.size();
    Ty vt = c.expr(s.value, tt);
    empty_entry_help(c, s, before_value);
    consume(c, s.value, vt);
    if (s.op) {
        // A failable value is reported at itself, as in `a = a op b`, so the
        // `?` fix lands after it and is not cleared below.
        bool typed = !tt.is(K::Unknown) && !tt.is(K::Never);
        if (typed && (c.unhandled_failure(tt, expr_pos(*s.target)) || c.unhandled_failure(vt, expr_pos(s.value))))
            return;
        // `s += t` appends to a text in place; the build lowers it.
        if (s.op == ast::BinOp::Add && tt.is(K::Str) && vt.is(K::Str)) {
            if (typed) refuse_entry_op_assign(c, *s.target, tt, s.pos);
            return;
        }
        // `a op= b` is `a = a op b`, so the operator decides, operator traits included.
        size_t before = c.diags.size();
        operator_on(c, *s.op, tt, vt, s.pos);
        if (s.op == ast::BinOp::Div && tt.is(K::Int) && vt.is(K::Int)) c.int_divisions[check::pos_key(s.pos)] = s.pos;
        if (s.op == ast::BinOp::Rem && tt.is(K::Int) && vt.is(K::Int)) c.int_remainders[check::pos_key(s.pos)] = s.pos;
        // Operand rewrites read `a op b`; on `a op= b` they would split the symbol.
        for (size_t k = before; k < c.diags.size(); ++k) c.diags[k].fixes.clear();
        // `mut sum := 0` then `sum += x` of a float: the sum was meant to
        // be a float, as other languages' numbers are.
        if (const auto* nm = std::get_if<ast::Expr::Name>(&s.target->v); nm && c.diags.size() == before + 1 &&
                                                                         tt.is(K::Int) && vt.is(K::Float) && uint8_t(*s.op) <= uint8_t(ast::BinOp::Rem))
            if (auto l = c.local(nm->name); l && l->kind == 0 && l->decl)
                c.diags.back() = c.diags.back().with_sure_fix("declare `" + nm->name + "` as a float",
                                                              {fix::float_decl_fix(*l->decl, nm->name)});
        if (typed && c.diags.size() == before) refuse_entry_op_assign(c, *s.target, tt, s.pos);
        // Go's `sum += <-ch`, read as `sum += ch.recv()`: Go takes the zero
        // value from a closed channel, which `else` writes; only offered.
        auto* rv = std::get_if<ast::Expr::Method>(&s.value.v);
        if (rv && rv->name == "recv" && rv->args.empty() && vt.is(K::Opt) && same(vt.inner(), tt) &&
            c.diags.size() == before + 1) {
            std::string zero = tt.is(K::Int) ? "0" : tt.is(K::Float) ? "0.0" : tt.is(K::Str) ? "\"\"" : "";
            if (!zero.empty())
                c.diags.back().fixes.push_back(fix::Fix{"take Go's zero value once the channel is closed: `else " + zero + "`",
                                                        {fix::at_line_end(expr_pos(s.value), " else " + zero)}});
        }
        // Python's `xs += ys` of two lists grows `xs` in place: `extend`.
        const auto* tn = std::get_if<ast::Expr::Name>(&s.target->v);
        const auto* vl = std::get_if<ast::Expr::ListLit>(&s.value.v);
        const auto* vn = std::get_if<ast::Expr::Name>(&s.value.v);
        if (s.op == ast::BinOp::Add && tn && (vl || vn) && tt.is(K::ListOf) && same(tt, vt) && c.diags.size() == before + 1) {
            ast::Pos from = vl ? vl->pos : vn->pos;
            c.diags.back().fixes.push_back(fix::sure_fix(
                "write `.extend`", {fix::span(tn->pos, from, tn->name + ".extend("), fix::after_expr_fix(from, ")")}));
        }
        // `out += c` with a character `c` (the loop variable of `for c in
        // s.chars()`) appends it, as a one-letter text does elsewhere.
        auto* ch = std::get_if<ast::Expr::Name>(&s.value.v);
        if (s.op == ast::BinOp::Add && tt.is(K::Str) && vt.is(K::Char) && ch && c.diags.size() == before + 1)
            c.diags.back().fixes.push_back(
                fix::sure_fix("interpolate", {fix::replace(ch->pos, ch->name, "\"{" + ch->name + "}\"")}));
        return;
    }
    if (!c.accepts(tt, vt)) c.type_mismatch(Rule::expr_bind_6, expr_pos(s.value), tt, vt);
}

// An assignment that settles a pending local: `x = v`, or `m[k] = v` on a
// `{}` local. The statement is then checked as any other.
void settle_by_assign(Checker& c, const ast::Stmt::Assign& s) {
    if (auto* ix = std::get_if<ast::Expr::Index>(&s.target->v)) {
        auto k = pending_of_expr(c, *ix->recv);
        auto* name = std::get_if<ast::Expr::Name>(&ix->recv->v);
        if (!k && name && !s.op) settle_open_brace(c, name->name, *ix->index, s.value);
        if (!k || !c.pending[*k].brace) return;
        if (mentions_name(s.value, name->name)) {
            settle_self_read(c, name->name, quiet_type(c, *ix->index), *ix->index, s.value);
            return;
        }
        Ty kt = quiet_type(c, *ix->index);
        Ty vt = quiet_type(c, s.value);
        if (s.op && !vt.is(K::Int) && !vt.is(K::Float)) return;
        k = pending_of_expr(c, *ix->recv);
        if (!k) return;
        require_key(c, kt, expr_pos(*ix->index));
        Ty map = Ty::of(K::MapOf);
        map.args = {kt, vt};
        settle(c, *k, map);
        return;
    }
    auto k = pending_of_expr(c, *s.target);
    if (!k || s.op) return;
    const Pending before = c.pending[*k];
    Ty vt = quiet_type(c, s.value);
    k = pending_of_expr(c, *s.target);
    if (!k) {
        // `xs = xs + [1]`, `n = (n else 0) + 1`: the value read the local
        // before anything fixed its type, and the quiet typing dropped that
        // report. Pending again, the target's own read reports it.
        Local& l = c.locals[size_t(before.index)];
        if (l.name == before.name && l.ty.is(K::Unknown)) c.pending.push_back(before);
        return;
    }
    const Pending& p = c.pending[*k];
    if (p.opt) {
        // `mut out := none` given a channel later: an optional handle, which
        // the build has no form of; said where the type is settled.
        if (no_optional_handle(vt) && !ast::in_prelude(s.pos))
            refuse_optional_handle(c, vt, s.pos);
        if (!vt.is(K::Unknown) && has_value(vt)) settle(c, *k, vt.is(K::Opt) ? vt : Ty::wrap(K::Opt, vt));
    } else if (p.brace ? vt.is(K::MapOf) || vt.is(K::SetOf) : vt.is(K::ListOf)) {
        settle(c, *k, vt);
    }
}

static Diag param_copy(Checker& ck, Diag d, const std::string& name, ast::Pos decl);

void require_mutable(Checker& ck, const ast::Expr& e, Rule r, const std::string& wording) {
    ++ck.effect_marks;
    const ast::Expr::Name* root = place_root(e);
    // Assignment passes expr.bind.6 as its fallback rule; the kinds name their own.
    bool caller_rule = r != Rule::expr_bind_6;
    if (!root) {
        // A call's `ref` result is the shared cell itself: a change through it is kept.
        if (writes_through_ref(ck, e, r == Rule::trait_method_3, 0)) {
            ck.ref_writes.insert(check::pos_key(expr_pos(e)));
            return;
        }
        if (holds_slice(e))
            ck.err_help(r, expr_pos(e), "only a variable, or a field or element of one, can be " + wording,
                        "a slice is a new list, so its changes would be lost: change the list itself, through its "
                        "indexes (`xs[i] = ...`)");
        else
            ck.err(r, expr_pos(e), "only a variable, or a field or element of one, can be " + wording);
        return;
    }
    record_write(ck, e);
    auto l = ck.local(root->name);
    if (!l) {
        // A constant is one value for the whole program, its tasks too: a
        // change through a method or a `mut` argument would change it for
        // every reader.
        if (const int64_t* k = ck.const_ids.find(root->name)) {
            std::string shown = root->name.substr(root->name.rfind('.') + 1);
            ck.push(Diag::new_(rules::code(r == Rule::expr_bind_6 ? Rule::expr_bind_3 : r), expr_pos(e),
                               "`" + shown + "` is a constant, so it can't be " + wording)
                        .with_help("change a copy: `mut " + text::to_lower(shown) + " := " + shown +
                                   "`, or pass the value to the functions that change it")
                        .with_note(ck.prog.consts[size_t(*k)].pos, "`" + shown + "` is declared here"));
        }
        return;
    }
    if (l->ty.is(K::RefOf) || through_ref(ck, l->ty, e)) ck.ref_writes.insert(check::pos_key(expr_pos(e)));
    // A write into a `ref` cell changes the shared cell, which a function
    // literal may do through its copy of the handle.
    // Typing the parts reads them, so a mutable local's own write is never asked.
    bool captured = is_captured(ck, root->name);
    if (l->ty.is(K::RefOf) || ((captured || !l->mutable_) && writes_through_ref(ck, e, r == Rule::trait_method_3, 0)))
        return;
    if (captured) {
        ck.err_help(Rule::type_fn_5, expr_pos(e),
                 "`" + root->name + "` is the function literal's copy of a local, so it can't be " + wording,
                 "to share a value the literal can change, make it a `ref` cell (`c := ref Counter(n: 0)`) and "
                 "capture that");
        return;
    }
    if (l->mutable_) return;
    Rule rule = Rule::expr_bind_3;
    std::string start, help;
    switch (l->kind) {
        case 0:
            rule = Rule::expr_bind_3;
            start = "`" + l->name + "` is immutable";
            help = "declare it with `mut " + l->name + " := ...`";
            break;
        case 1:
        case 2:
            rule = Rule::own_param_1;
            start = "the parameter `" + l->name + "` is read-only";
            help = "declare it `mut " + l->name + " Type`, and pass it with `mut`";
            break;
        case 3:
            rule = Rule::trait_method_1;
            start = "`self` is read-only in this method";
            help = "declare the method with `mut self`";
            break;
        default:
            rule = Rule::expr_loop_4;
            start = "the loop variable `" + l->name + "` is immutable";
            help = "copy it into a `mut` binding first";
            if (auto it = ck.loop_lists.find(l->name); it != ck.loop_lists.end()) {
                const std::string& xs = it->second.first;
                auto list = ck.local(xs);
                // The list must be changeable too: a parameter changes the caller's list.
                std::string first = !list || list->mutable_ ? ""
                                    : list->kind == 1 || list->kind == 2 ? "declare the parameter `mut " + xs + "` (the caller passes it with `mut` and sees the change), then "
                                                        : "declare it `mut " + xs + " := ...`, then ";
                help = "to change the elements of `" + xs + "`, " + first + "loop with `for mut " + l->name + " in " +
                       xs + "`; a changed copy of `" + l->name + "` is lost at the end of each turn";
            }
            break;
    }
    if (caller_rule) rule = r;
    Diag d = Diag::new_(rules::code(rule), expr_pos(e), start + ", so it can't be " + wording).with_help(help);
    // A new value for the whole variable leaves the element as it was in
    // every language that writes it so: a `mut` copy keeps that.
    if (auto it = ck.loop_vars.find(l->name); l->kind == 4 && it != ck.loop_vars.end() && r == Rule::expr_bind_6 &&
        std::holds_alternative<ast::Expr::Name>(e.v))
        d = d.with_sure_fix("change a `mut` copy of `" + l->name + "` (the list keeps its element)",
                            {fix::loop_copy_fix(it->second, l->name)});
    // Offered: an object's change stays in the list in most languages, but
    // Go's range gives a copy whose change is lost.
    if (auto it = ck.loop_lists.find(l->name); l->kind == 4 && it != ck.loop_lists.end() && it->second.second.line > 0 &&
                                                ck.local(it->second.first) && ck.local(it->second.first)->mutable_)
        d = d.with_fix("loop with `for mut " + l->name + "` (the elements change)", {fix::insert(it->second.second, "mut ")});
    bool refused = ck.refused_names.count(l->name) > 0;
    // `if mut v := e` doesn't parse: the name an `if` binds is copied instead.
    if (l->decl && ck.cond_binds.count(check::pos_key(*l->decl)))
        d = Diag::new_(rules::code(rule), expr_pos(e), start + ", so it can't be " + wording)
                .with_help("a name bound by `if` can't be `mut`: copy it into one that is, `mut copy := " + l->name +
                           "`, and change the copy")
                .with_note(*l->decl, "`" + l->name + "` is declared here");
    else if (l->decl) {
        if (!refused) d = d.with_sure_fix("declare `" + l->name + "` with `mut`", {fix::insert(*l->decl, "mut ")});
        d = d.with_note(*l->decl, "`" + l->name + "` is declared here");
    } else if (l->kind == 1) {
        if (const ast::Pos* p = ck.param_decls.find(l->name)) {
            // A new value given to the whole parameter and then read is a
            // local's work elsewhere, where the caller never sees it: `mut`
            // would change the caller's variable, so it is only shown.
            bool rebinds = r == Rule::expr_bind_6 && std::holds_alternative<ast::Expr::Name>(e.v);
            bool stored = ck.stored_params.count(l->name) > 0;
            if (!refused && ((ck.returns_nothing && !rebinds) || stored) &&
                !passes_non_place(ck.prog, ck.prog.fns[size_t(ck.cur_fn)], l->name))
                d = d.with_sure_fix("declare the parameter `" + l->name + "` with `mut`", {fix::insert(*p, "mut ")});
            else {
                d = d.with_help("write `mut " + l->name + "` in the signature (the caller sees the change), or copy it first: `mut c := " +
                                l->name + "`");
                // Only a new value for the whole parameter: a change through it
                // (`xs.push(x)`) reaches the caller's value in those languages.
                if (!refused && rebinds) d = param_copy(ck, std::move(d), l->name, *p);
            }
            d = d.with_note(*p, "`" + l->name + "` is declared here");
        }
    } else if (l->kind == 3 && size_t(ck.cur_fn) < ck.prog.fns.size() && ck.fn_lits.first < 0) {
        // Offered: a caller whose value is immutable then can't call it.
        const ast::FnDecl& f = ck.prog.fns[size_t(ck.cur_fn)];
        if (f.receiver && !f.receiver->mutable_)
            d = d.with_fix("declare the method with `mut self`", {fix::replace(f.pos, "(self", "(mut self")});
    }
    ck.push(std::move(d));
}

// A parameter given a new value where other languages give the callee its
// own copy (Java's, C's, Python's `a = b` in a loop): renamed in the
// signature and copied into a `mut` local of its name above the body's first
// line, the body stays as written and the caller's variable as it was.
// Offered once a parameter: a caller that names it would need the new name.
static Diag param_copy(Checker& ck, Diag d, const std::string& name, ast::Pos decl) {
    if (ck.fn_lits.first >= 0) return d;
    const ast::FnDecl& f = ck.prog.fns[size_t(ck.cur_fn)];
    if (!f.body || f.body->empty()) return d;
    ast::Pos first = stmt_pos(f.body->front());
    if (first.line <= decl.line) return d;
    std::string copy = name + "0";
    while (ck.local(copy) || ck.fns.has(copy)) copy += "0";
    std::string title = "copy `" + name + "` into a `mut` local (the parameter becomes `" + copy + "`)";
    for (const auto& x : ck.diags)
        for (const auto& g : x.fixes)
            if (g.title == title && !g.edits.empty() && g.edits[0].pos == decl) return d;
    return d.with_fix(title, {fix::replace(decl, name, copy), fix::line_above(first, "mut " + name + " := " + copy)});
}

bool is_captured(const Checker& c, const std::string& name) {
    if (c.fn_lits.first < 0) return false;
    for (size_t k = c.locals.size(); k-- > 0;)
        if (c.locals[k].name == name) return int64_t(k) < c.fn_lits.first;
    return false;
}

bool leaves_literal(Checker& c, const std::string& word, ast::Pos at) {
    if (c.fn_lits.first < 0) return false;
    if (c.fn_lits.in_local_fn) {
        if (word == "return") return false;
        c.err_help(Rule::type_fn_9, at, "`" + word + "` can't leave a local function",
                 "return a value that tells the caller to stop, and `break` there");
        return true;
    }
    c.err_help(Rule::type_fn_4, at, "`" + word + "` can't leave a function literal",
             "the literal's body is its result; for more control flow, declare a function");
    return true;
}

}  // namespace zyl::check

// Function bodies, blocks, statements, locals and their scopes, and the
// break analysis (loops are in loops.cpp, assignment in assign.cpp, locals
// and `let` in locals.cpp).
#include <algorithm>
#include <functional>

#include "ast/lines.hpp"
#include "ast/walk.hpp"
#include "check/core/collect.hpp"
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
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;


ast::Pos stmt_pos(const ast::Stmt& s) {
    return std::visit(
        [](const auto& x) -> ast::Pos {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Stmt::Eval>) return expr_pos(x.value);
            else if constexpr (std::is_same_v<T, ast::Stmt::Handle>) return expr_pos(x.value);
            else if constexpr (std::is_same_v<T, ast::Stmt::Assign>) return expr_pos(*x.target);
            else if constexpr (std::is_same_v<T, ast::Stmt::LocalFn>) return x.decl->pos;
            else if constexpr (std::is_same_v<T, ast::Stmt::For>) return x.pos;
            else return x.pos;
        },
        s.v);
}

// The expression whose value a body's last statement gives: an expression
// statement, or `x else return ...`, whose value is that of `x`.
static const ast::Expr* tail_value(const ast::Stmt& s) {
    if (auto* ev = std::get_if<ast::Stmt::Eval>(&s.v)) return &ev->value;
    if (auto* h = std::get_if<ast::Stmt::Handle>(&s.v))
        if (h->otherwise->kind() == ast::Else::Kind::Leave) return &h->value;
    return nullptr;
}

// The values that end the branches of an `if` or `match` that ends a body,
// and so on inward.
static void note_branch_tails(Checker& c, const std::vector<ast::Stmt>& body, bool top) {
    const auto* ev = body.empty() ? nullptr : std::get_if<ast::Stmt::Eval>(&body.back().v);
    if (!ev) return;
    if (const auto* i = std::get_if<ast::Expr::If>(&ev->value.v)) {
        for (const auto& b : i->branches) note_branch_tails(c, b.body, false);
        if (i->els) note_branch_tails(c, *i->els, false);
    } else if (const auto* m = std::get_if<ast::Expr::Match>(&ev->value.v)) {
        for (const auto& a : m->arms) note_branch_tails(c, a.body, false);
    } else if (!top) {
        c.branch_tails.insert(check::pos_key(expr_pos(ev->value)));
    }
}

// An error value that ends the body of a function with no result is the
// function's failure, as `return` of it would be: one of its errors.
static void fail_tail(Checker& c, const std::vector<ast::Stmt>& body) {
    const auto* ev = body.empty() ? nullptr : std::get_if<ast::Stmt::Eval>(&body.back().v);
    if (!ev || !c.dropped || !is_error_type(c, *c.dropped)) return;
    // An `if` or `match` is no error value itself; its branches are looked at
    // as they are checked (branch_tail_error).
    using EK = ast::Expr::Kind;
    if (auto k = ev->value.kind(); k == EK::OrElse || k == EK::If || k == EK::Match) return;
    const Ty t = *c.dropped;
    ast::Pos at = expr_pos(ev->value);
    note_error_flow(c, at, "return", "", nullptr, {t}, false);
    if (c.accepts(c.cur_ret, t)) return;
    auto w = widened_errors(c, {t});
    c.err_help(Rule::err_ret_3, at, "`" + c.ty_name(t) + "` isn't one of the errors this function can fail with",
               w ? "add it to the return type: `" + *w + "`" : "add it to the return type");
}

void check_fn(Checker& c, int64_t i) {
    const ast::FnDecl& f = c.prog.fns[size_t(i)];
    if (ast::in_prelude(f.pos)) return;
    if (!f.body) {
        if (!f.contracts.empty()) {
            c.cur_fn = i;
            check_bodyless_contracts(c, i, f);
        }
        return;
    }
    const Sig& sig = c.sigs[size_t(i)];
    c.cur_fn = i;
    c.fn_diags_from = c.diags.size();
    c.none_returned = false;
    c.gapped = false;
    c.locals.clear();
    c.pending.clear();
    c.local_names.clear();
    c.loops.clear();
    c.broken_loops.clear();
    c.block_starts.clear();
    c.refused_names.clear();
    c.cond_binds.clear();
    c.let_binds.clear();
    c.loop_lists.clear();
    c.loop_vars.clear();
    c.param_decls = {};
    c.stored_params.clear();
    c.loop_depth = 0;
    c.arm_bodies.clear();
    c.unsafe_depth = 0;
    c.fn_lits = FnLits{};
    c.scope = c.fn_scopes[size_t(i)];
    c.self_ty = c.fn_self[size_t(i)];
    // A trait's default body names the implementing type `Self`, a type
    // parameter bounded by the trait: `Self.zero()` calls through it.
    if (auto* tr = std::get_if<ast::Within::InTrait>(&f.within.v))
        c.scope.insert(c.scope.begin(), Scoped{"Self", c.trait_self[size_t(tr->index)]});
    c.cur_ret = sig.ret;
    c.narrow_facts = ast::NarrowMap{};
    ast::narrow_fn(f, 0, c.narrow_facts);
    c.gen_elem = gen_start(c, f, c.cur_ret);
    if (c.gen_elem) c.cur_ret = Ty::of(K::Unit);
    c.returns_nothing = c.cur_ret.is(K::Unit) || (c.cur_ret.is(K::Res) && c.cur_ret.inner().is(K::Unit));
    if (f.receiver)
        c.push_local(Local{"self", c.self_ty ? *c.self_ty : unknown_ty(), f.receiver->mutable_, 3, std::nullopt});
    for (size_t k = 0; k < f.params.size(); ++k) {
        const auto& p = f.params[k];
        if (!p.mutable_ && !p.moved) {
            c.param_decls.set(p.name, p.pos);
            if (store_only_param(f, p.name)) c.stored_params.insert(p.name);
        }
        if (c.recording) c.local_decls[int64_t(c.locals.size())] = p.pos;
        c.push_local(Local{p.name, sig.params[k], p.mutable_, p.moved ? 2 : 1, std::nullopt});
    }
    check_param_defaults(c, f, sig);
    check_contracts(c, f, sig.ret);
    if (f.unsafe_fn) require_unsafe_allow(c, f.pos);
    bool wants_value = !c.returns_nothing && !c.cur_ret.is(K::Never);
    c.block_hint = c.cur_ret.is(K::Res) ? c.cur_ret.inner() : c.cur_ret;
    c.hint_res = c.cur_ret.is(K::Res) ? std::optional<Ty>(c.cur_ret) : std::nullopt;
    c.text_fail.returns.clear();
    // What an earlier inference pass concluded of this function is redone.
    c.text_fail.fns.remove(i);
    c.no_value_branch = false;
    c.str_tails.clear();
    c.text_tail_ifs.clear();
    if (only_text_errors(c.cur_ret)) note_text_tail_if(c, *f.body);
    c.branch_tails.clear();
    if (c.returns_nothing && c.cur_ret.is(K::Res) && !c.gen_elem) note_branch_tails(c, *f.body, true);
    size_t before = c.diags.size();
    bool never = c.cur_ret.is(K::Never) && !c.gen_elem;
    c.fn_body = &*f.body;
    if (never) never_falls_through(c, f, *f.body);
    c.dropped.reset();
    Ty body = never ? Ty::of(K::Never) : c.block(*f.body, wants_value);
    // A body that ends with a value its function doesn't declare: the
    // value's type, for the fix of a caller that wants it.
    if (!f.ret && f.name != "main" && !f.body->empty() && std::holds_alternative<ast::Stmt::Eval>(f.body->back().v) &&
        c.dropped && has_value(*c.dropped) && !has_unknown(*c.dropped) && !c.untyped_args.count(i))
        c.tail_values[i] = *c.dropped;
    gen_lock_rules(c, f);
    attach_str_str_fix(c, i, *f.body, body);
    bare_bang_text(c, f);
    bool no_result = no_result_text(c, f, c.cur_ret, *f.body, body, before);
    if (!no_result && only_text_errors(c.cur_ret) && text_tail(c, *f.body, body)) body = Ty::of(K::Never);
    if (!no_result && wants_value && !body.is(K::Never)) {
        const Ty want = c.cur_ret.is(K::Res) ? c.cur_ret.inner() : c.cur_ret;
        const ast::Stmt* last = f.body->empty() ? nullptr : &f.body->back();
        const ast::Expr* tail = last ? tail_value(*last) : nullptr;
        // A result type refused as unknown takes any body: its error is said.
        if (want.is(K::Unknown)) {
        } else if (!has_value(body) || !tail) {
            Diag d = Diag::new_(rules::code(Rule::expr_block_2), f.ret ? f.ret->pos : f.pos,
                                "`" + f.name + "` must end with an expression of type " + c.show(c.cur_ret));
            // `fn f() ! Bad` with a plain enum or struct reads `Bad` as the success type.
            const auto* fal = f.ret ? std::get_if<ast::shape::Fallible>(&f.ret->shape.v) : nullptr;
            if (fal && fal->ok && !fal->errors && c.cur_ret.is(K::Res) &&
                (want.is(K::Struct) || want.is(K::Enum)) && !is_error_type(c, want))
                d = d.with_help(c.show(want) + " isn't an error type, so `! " + c.ty_name(want) +
                                "` is a result of that type that may fail; to fail with it, declare it with `error " +
                                (want.is(K::Enum) ? "enum" : "struct") + "`");
            c.push(std::move(d));
        } else if (!c.accepts(c.cur_ret, body)) {
            if (c.cur_ret.is(K::Res) || c.unhandled_failure(body, expr_pos(*tail))) {
                if (c.cur_ret.is(K::Res)) c.type_mismatch(Rule::expr_block_2, expr_pos(*tail), c.cur_ret, body);
            } else {
                Diag d = Diag::new_(rules::code(Rule::expr_block_2), expr_pos(*tail),
                                    "`" + f.name + "` returns " + c.show(want) + ", but its body ends with " + c.show(body));
                if (want.is(K::Int) && body.is(K::Float))
                    d = d.with_help("convert the value with `x.to_int()`, or declare the return type `float` instead");
                if (want.is(K::Float) && body.is(K::Int)) {
                    // Python's `sum(xs) / len(xs)`: `/` of two ints is an int.
                    auto* b = std::get_if<ast::Expr::Binary>(&tail->v);
                    if (b && b->op == ast::BinOp::Div)
                        d = d.with_help("`/` of two `int` values is an `int` that drops the remainder; for the quotient "
                                        "as a `float`, convert both: `a.to_float() / b.to_float()`")
                                .with_fix("convert with `.to_float()`",
                                          {fix::operands_fix(b->pos, "/", "$l.to_float() / $r.to_float()")});
                    else
                        d = d.with_help("convert the value with `x.to_float()`, or declare the return type `int` instead");
                }
                // A `Json` or a value of the program's own where its text is wanted.
                if (want.is(K::Str) && (body.is(K::Struct) || body.is(K::Enum)))
                    if (auto h = conversion_help(c, want, body)) d = d.with_help(*h);
                if (f.ret) d = d.with_note(f.ret->pos, "the return type is declared here");
                c.push(std::move(d));
            }
        }
    }
    if (!no_result && !c.gen_elem && c.returns_nothing && c.cur_ret.is(K::Res)) fail_tail(c, *f.body);
    record_locals(c, 0);
    if (!no_result && only_text_errors(c.cur_ret)) str_tail_fixes(c, *f.body);
    report_unused(c);
    if (c.gapped) c.gapped_fns.insert(i);
    c.open_braces.clear();
    c.scope.clear();
    c.self_ty.reset();
}

// The `if` that an expression statement holds, if it holds one.
static const ast::Expr::If* stmt_if(const ast::Stmt& s) {
    auto* ev = std::get_if<ast::Stmt::Eval>(&s.v);
    return ev ? std::get_if<ast::Expr::If>(&ev->value.v) : nullptr;
}

// `x := f()` followed by `if v := x`: the binding's name, else "".
// Whether the statement after `n := f()` handles `n` with an `else`
// (`v := n else e`): the failure belongs to the call's own line.
static bool else_let_next(const std::vector<ast::Stmt>& body, size_t k, const std::string& n) {
    auto* next = std::get_if<ast::Stmt::Let>(&body[k + 1].v);
    auto* v = next && next->otherwise && next->name != n ? std::get_if<ast::Expr::Name>(&next->value.v) : nullptr;
    return v && v->name == n;
}

static std::string held_let_name(const std::vector<ast::Stmt>& body, size_t k) {
    auto* let = std::get_if<ast::Stmt::Let>(&body[k].v);
    if (!let || let->otherwise || k + 1 >= body.size()) return "";
    if (else_let_next(body, k, let->name)) return let->name;
    auto* i = stmt_if(body[k + 1]);
    if (!i || i->branches.empty()) return "";
    auto* b = std::get_if<ast::Cond::Bind>(&i->branches[0].cond.v);
    auto* n = b ? std::get_if<ast::Expr::Name>(&b->value.v) : nullptr;
    return n && n->name == let->name && b->name != let->name ? let->name : "";
}

// `break` outside a loop; in a `match` arm, C's end of a `switch` case: an
// arm never runs into the next, so the line goes where others remain.
static void arm_break(Checker& c, ast::Pos at) {
    c.err(Rule::expr_loop_5, at, "`break` outside a loop");
    if (c.arm_bodies.empty() || c.arm_bodies.back().second != 0) return;
    const auto& body = *c.arm_bodies.back().first;
    Diag& d = c.diags.back();
    d = d.with_help(body.size() >= 2 ? "a `match` arm never runs into the next, so it ends without `break`: remove it"
                                     : "a `match` arm never runs into the next, so it needs no `break`: give the arm "
                                       "the value or the statement it stands for");
    if (body.size() >= 2 && std::holds_alternative<ast::Stmt::Break>(body.back().v) && stmt_pos(body.back()) == at &&
        stmt_pos(body[body.size() - 2]).line < at.line)
        d = d.with_sure_fix("remove the `break`", {fix::line_delete(ast::Pos{at.line, 1})});
}

// The held binding's failure is tested by the `if` on the next line: fold
// the two lines into one `if` when nothing else needs the binding.
static void held_call_fix(Checker& c, const std::vector<ast::Stmt>& body, size_t k, const std::string& n) {
    if (c.diags.empty() || c.diags.back().rule != rules::code(Rule::err_use_1) || !c.diags.back().fixes.empty()) return;
    const auto& let = std::get<ast::Stmt::Let>(body[k].v);
    const ast::Expr::If* i = stmt_if(body[k + 1]);
    if (!i || let.mutable_ || i->branches.size() != 1) return;
    if (i->pos.line != let.pos.line + 1 || i->pos.col != let.pos.col) return;
    if (held_block_names(i->branches[0].body, n)) return;
    if (i->els && held_block_names(*i->els, n)) return;
    if (held_block_names(std::vector<ast::Stmt>(body.begin() + int64_t(k) + 2, body.end()), n)) return;
    const std::string& bound = std::get<ast::Cond::Bind>(i->branches[0].cond.v).name;
    c.diags.back() = c.diags.back().with_sure_fix(
        "test the call in one step",
        {fix::replace(let.pos, n + " := ", "if " + bound + " := "),
         fix::line_delete(ast::Pos{i->pos.line, 1})});
}

// An error value that ends a branch is thrown away: only the value that
// ends the body itself fails the function, and `return` does anywhere. So
// is one that ends any other block of a failable function (a branch of an
// `if` that more lines follow, a loop's body).
static void branch_tail_error(Checker& c, const std::vector<ast::Stmt>& body, const Ty& t) {
    const auto* ev = std::get_if<ast::Stmt::Eval>(&body.back().v);
    if (!ev || !is_error_type(c, t)) return;
    bool inner = &body != c.fn_body && c.cur_ret.is(K::Res);
    if (!inner && !c.branch_tails.count(check::pos_key(expr_pos(ev->value)))) return;
    c.push(Diag::new_(rules::code(Rule::eff_use_1), expr_pos(ev->value),
                      "this `" + c.ty_name(t) + "` is thrown away: the end of a branch doesn't fail the function")
               .with_help("write `return` before it to fail with it")
               .with_fix("fail with it", {fix::insert(ast::expr_start(ev->value), "return ")}));
}

Ty Checker::block(const std::vector<ast::Stmt>& body, bool as_value) {
    WalkDepth g(depth);
    if (depth > WALK_DEPTH_LIMIT) return gap("a block nested too deeply");
    size_t mark = locals.size();
    anchor_locals(*this, int64_t(mark), body);
    block_starts.push_back(mark);
    Ty out = Ty::of(K::Unit);
    bool diverged = false;
    for (size_t k = 0; k < body.size(); ++k) {
        int64_t marks = effect_marks;
        dropped.reset();
        hold_name = held_let_name(body, k);
        hold_else = !hold_name.empty() && else_let_next(body, k, hold_name);
        std::string held = hold_name;
        Ty t = stmt(body[k], k + 1 == body.size(), as_value);
        if (!held.empty()) held_call_fix(*this, body, k, held);
        hold_name.clear();
        hold_else = false;
        if (dropped && k + 1 == body.size()) branch_tail_error(*this, body, *dropped);
        if (dropped) note_discard(*this, body[k], *dropped, k + 1 == body.size(), as_value, marks);
        if (t.is(K::Never)) diverged = true;
        out = t;
    }
    block_starts.pop_back();
    end_scope(*this, mark);
    return diverged ? Ty::of(K::Never) : out;
}

// Whether a loop's condition is the literal `true`.
static bool is_true(const ast::Expr& e) {
    auto* b = std::get_if<ast::Expr::Bool>(&e.v);
    return b && b->value;
}

Ty Checker::stmt(const ast::Stmt& s, bool last, bool as_value) {
    switch (s.kind()) {
        case ast::Stmt::Kind::Let: {
            const auto& let = std::get<ast::Stmt::Let>(s.v);
            let_stmt(*this, let);
            if (auto* l = std::get_if<ast::Expr::ListLit>(&let.value.v); l && !let.mutable_ && !let.otherwise)
                literal_lens[check::pos_key(let.pos)] = int64_t(l->items.size());
            // `List[int]()` is a literal of no elements.
            if (auto* c = std::get_if<ast::Expr::Call>(&let.value.v); c && c->args.empty() && !let.mutable_ && !let.otherwise)
                if (auto* ta = std::get_if<ast::Expr::TypeArgs>(&c->callee->v); ta && ta->name == "List")
                    literal_lens[check::pos_key(let.pos)] = 0;
            return Ty::of(K::Unit);
        }
        case ast::Stmt::Kind::Assign:
            assign(*this, std::get<ast::Stmt::Assign>(s.v));
            return Ty::of(K::Unit);
        case ast::Stmt::Kind::While: {
            const auto& w = std::get<ast::Stmt::While>(s.v);
            condition(*this, w.cond);
            bool endless = is_true(w.cond);
            loops.push_back(LoopMark{check::pos_key(w.pos), endless});
            ++loop_depth;
            block(w.body, false);
            --loop_depth;
            bool left = loops.back().endless == false || broken_loops.count(check::pos_key(w.pos));
            loops.pop_back();
            // A `while true` that no `break` leaves never ends.
            return endless && !left ? Ty::of(K::Never) : Ty::of(K::Unit);
        }
        case ast::Stmt::Kind::For:
            for_stmt(*this, std::get<ast::Stmt::For>(s.v));
            return Ty::of(K::Unit);
        case ast::Stmt::Kind::Break: {
            const auto& b = std::get<ast::Stmt::Break>(s.v);
            if (b.target) broken_loops.insert(check::pos_key(*b.target));
            else if (loop_depth == 0 && !leaves_literal(*this, "break", b.pos)) arm_break(*this, b.pos);
            else if (!loops.empty()) loops.back().endless = false;
            return Ty::of(K::Never);
        }
        case ast::Stmt::Kind::Continue: {
            const auto& c = std::get<ast::Stmt::Continue>(s.v);
            if (!c.target && loop_depth == 0 && !leaves_literal(*this, "continue", c.pos))
                err(Rule::expr_loop_5, c.pos, "`continue` outside a loop");
            return Ty::of(K::Never);
        }
        case ast::Stmt::Kind::Return: {
            const auto& r = std::get<ast::Stmt::Return>(s.v);
            if (!leaves_literal(*this, "return", r.pos)) return_stmt(*this, r);
            return Ty::of(K::Never);
        }
        case ast::Stmt::Kind::Eval: {
            const auto& e = std::get<ast::Stmt::Eval>(s.v).value;
            bool value_used = last && as_value;
            // `f() else 0` whose value is dropped reads as the statement
            // `f() else ...`, and is reported as that one is.
            if (auto* oe = std::get_if<ast::Expr::OrElse>(&e.v); oe && !value_used) {
                handle(*this, *oe->value, *oe->otherwise);
                return Ty::of(K::Unit);
            }
            note_stmt_try(*this, e, value_used);
            std::optional<Ty> want;
            if (value_used) want = block_hint;
            tail_res.reset();
            if (value_used && (e.kind() == ast::Expr::Kind::If || e.kind() == ast::Expr::Kind::Match)) tail_res = hint_res;
            value_needed = value_used;
            dropped_expr = value_used ? nullptr : &e;
            Ty t = expr(e, want);
            dropped_expr = nullptr;
            if (!value_used) {
                dropped = t;
                unhandled_failure(t, expr_pos(e));
                if (t.is(K::Never)) return t;
                return Ty::of(K::Unit);
            }
            consume(*this, e, t);
            return t;
        }
        case ast::Stmt::Kind::Handle: {
            const auto& h = std::get<ast::Stmt::Handle>(s.v);
            // `x else return ...` at the end of a block whose value is wanted
            // gives that value: it reads as the expression `x else return ...`.
            if (last && as_value)
                if (auto e = ast::handle_expr(h.value, *h.otherwise)) {
                    tail_res.reset();
                    value_needed = true;
                    Ty t = expr(*e, block_hint);
                    consume(*this, *e, t);
                    return t;
                }
            size_t before = diags.size();
            handle(*this, h.value, *h.otherwise);
            // The block's value is wanted here: `_ := ...` would throw it
            // away and leave the block without one.
            if (last && as_value)
                for (size_t k = before; k < diags.size(); ++k)
                    if (diags[k].rule == rules::code(Rule::err_else_4) && diags[k].pos == expr_pos(h.value)) {
                        diags[k].fixes.clear();
                        diags[k] = diags[k].with_help(
                            "the block ends here, so its value is this one: bind it, `v := ... else e` with the block "
                            "below, and end with `v`; as the last line, `... else return ...` gives the value (err.else.7)");
                    }
            return Ty::of(K::Unit);
        }
        case ast::Stmt::Kind::Defer: {
            const auto& d = std::get<ast::Stmt::Defer>(s.v);
            defer_stmt(*this, *d.stmt, d.pos);
            return Ty::of(K::Unit);
        }
        case ast::Stmt::Kind::With:
            with_stmt(*this, std::get<ast::Stmt::With>(s.v));
            return Ty::of(K::Unit);
        case ast::Stmt::Kind::Unsafe: {
            require_unsafe_allow(*this, std::get<ast::Stmt::Unsafe>(s.v).pos);
            ++unsafe_depth;
            Ty t = block(std::get<ast::Stmt::Unsafe>(s.v).body, last && as_value);
            --unsafe_depth;
            return t;
        }
        case ast::Stmt::Kind::LetTuple: {
            const auto& lt = std::get<ast::Stmt::LetTuple>(s.v);
            let_tuple(*this, lt.names, lt.value, lt.pos);
            return Ty::of(K::Unit);
        }
        case ast::Stmt::Kind::LocalFn:
            local_fn(*this, *std::get<ast::Stmt::LocalFn>(s.v).decl);
            return Ty::of(K::Unit);
        case ast::Stmt::Kind::Select: {
            const auto& sel = std::get<ast::Stmt::Select>(s.v);
            return select_stmt(*this, sel.arms, sel.pos);
        }
    }
    return Ty::of(K::Unit);
}

// The module of the file that holds a line; "" for the root module and for
// a program without files.
std::string module_of(const ast::Program& p, int64_t line) {
    std::string m;
    for (const auto& f : p.files)
        if (f.base < line) m = f.module;
    return m;
}

void return_stmt(Checker& c, const ast::Stmt::Return& s) {
    if (gen_return(c, s.value)) return;
    if (never_return(c, s.value, s.pos)) return;
    if (!s.value) {
        if (!c.returns_nothing)
        {
            std::string plain = plain_error_help(c, c.cur_ret);
            std::string msg = "this function returns " + c.show(c.cur_ret) + ", so `return` needs a value";
            if (plain.empty()) c.err(Rule::expr_block_2, s.pos, msg);
            else c.err_help(Rule::expr_block_2, s.pos, msg, plain);
        }
        return;
    }
    // Rust's `return Err(x)` in a function that can fail: the failure is
    // `return x`, written so where `x` can't be read as the success value.
    if (auto* call = std::get_if<ast::Expr::Call>(&s.value->v); call && c.cur_ret.is(K::Res) && call->args.size() == 1 &&
                                                                !call->args[0].label && !c.fns.has("Err") && !c.local("Err"))
        if (auto* callee = std::get_if<ast::Expr::Name>(&call->callee->v); callee && callee->name == "Err") {
            Ty t = c.expr(call->args[0].value);
            Diag d = Diag::new_(rules::code(Rule::expr_name_1), callee->pos, "unknown name `Err`")
                         .with_help("a failure is not wrapped: in `fn f() T ! E`, `return Err(x)` is `return x`");
            if (!t.is(K::Unknown) && !c.accepts(c.cur_ret.inner(), t) && (is_error_type(c, t) || (t.is(K::Str) && only_text_errors(c.cur_ret))))
                d = d.with_sure_fix("write `return x`", {fix::call_fix(callee->pos, "Err", "$1")});
            c.push(std::move(d));
            return;
        }
    if (c.cur_ret.is(K::Unit)) {
        Ty t = c.expr(*s.value);
        if (std::holds_alternative<ast::Expr::NoneLit>(s.value->v)) c.none_returned = true;
        if (is_error_type(c, t))
            cant_fail_error(c, *s.value, t);
        else {
            Diag d = Diag::new_(rules::code(Rule::expr_block_2), expr_pos(*s.value), "this function doesn't return a value")
                         .with_help("remove the value, or declare a return type after `)`");
            // Python's and JavaScript's functions return without a declared
            // type: the value's type is the one to declare (offered: another
            // `return` may give another).
            // C's `return 0` from `main` is its success: a bare `return`.
            const auto* zero = std::get_if<ast::Expr::Int>(&s.value->v);
            ast::Pos vp = expr_pos(*s.value);
            if (zero && zero->value == "0" && c.cur_fn >= 0 && size_t(c.cur_fn) < c.prog.fns.size() &&
                c.prog.fns[size_t(c.cur_fn)].name == "main" && c.fn_lits.first < 0 && vp.line == s.pos.line && vp.col > 1) {
                c.push(d.with_help("`main` ends the program with success by itself; `return` leaves it early")
                           .with_sure_fix("write `return`", {fix::span(ast::Pos{vp.line, vp.col - 1}, ast::Pos{vp.line, vp.col + 1}, "")}));
                return;
            }
            // It waits for the fixes above that may change a type (Python's
            // `total = 0` made a float by the `+= x` below).
            bool waits = std::any_of(c.diags.begin() + int64_t(std::min(c.fn_diags_from, c.diags.size())), c.diags.end(),
                                     [](const Diag& e) { return !e.fixes.empty() && e.rule != rules::code(Rule::expr_bind_3); });
            if (c.fn_lits.first < 0 && c.cur_fn >= 0 && size_t(c.cur_fn) < c.prog.fns.size() && !waits &&
                c.prog.fns[size_t(c.cur_fn)].name != "main" && !t.is(K::Unknown) && !t.is(K::Unit) && !t.is(K::Opt))
            {
                // After a `return none`, the result may be absent.
                std::string rt = c.ty_name(t) + (c.none_returned ? "?" : "");
                d = d.with_fix("declare the result type `" + rt + "`",
                               {fix::at_line_end(c.prog.fns[size_t(c.cur_fn)].pos, " " + rt)});
            }
            c.push(std::move(d));
        }
        return;
    }
    // `return if c then f() else g()` takes failing branches as the same
    // `if` ending the body does.
    c.tail_res.reset();
    if (c.cur_ret.is(K::Res) && (s.value->kind() == ast::Expr::Kind::If || s.value->kind() == ast::Expr::Kind::Match))
        c.tail_res = c.cur_ret;
    Ty t = c.expr(*s.value, c.cur_ret.is(K::Res) ? c.cur_ret.inner() : c.cur_ret);
    c.tail_res.reset();
    consume(c, *s.value, t);
    if (c.cur_ret.is(K::Res) && is_error_type(c, t))
        note_error_flow(c, expr_pos(*s.value), "return", "", nullptr, {t}, false);
    else if (c.cur_ret.is(K::Res) && t.is(K::Res))
        note_error_flow(c, expr_pos(*s.value), "return", "", &*s.value, errs_of(c, t), false);
    note_text_return(c, *s.value, t);
    // A bare `!` has no error type for a text; the function's check reports it.
    if (t.is(K::Str) && c.fn_lits.first < 0 && c.cur_ret.is(K::Res) && c.cur_ret.errs_inferred &&
        c.cur_ret.errs_index == c.cur_fn && c.cur_ret.inner().is(K::Unit)) {
        c.text_fail.bang_text.insert(c.cur_fn);
        return;
    }
    if (!c.cur_ret.is(K::Res) && is_error_type(c, t)) {
        cant_fail_error(c, *s.value, t);
        return;
    }
    // A text returned from a function that fails with text is its failure.
    if (t.is(K::Str) && only_text_errors(c.cur_ret)) {
        if (!c.cur_ret.inner().is(K::Str)) c.text_raises.insert(check::pos_key(ast::expr_start(*s.value)));
        return;
    }
    if (c.accepts(c.cur_ret, t)) return;
    ast::Pos at = expr_pos(*s.value);
    if (c.cur_ret.is(K::Res) && is_error_type(c, t)) {
        auto w = widened_errors(c, {t});
        c.err_help(Rule::err_ret_3, at, "`" + c.ty_name(t) + "` isn't one of the errors this function can fail with",
                   w ? "add it to the return type: `" + *w + "`" : "add it to the return type");
    } else if (c.cur_ret.is(K::Res) && t.is(K::Opt)) {
        c.err_help(Rule::err_ret_2, at, "an optional can't be returned as a result; absence has no error to report",
                   "turn absence into an error first: `x := ... else return SomeError`, then return `x`");
    } else {
        c.type_mismatch(Rule::expr_block_2, at, c.cur_ret, t);
    }
}

void cant_fail_error(Checker& c, const ast::Expr& value, const Ty& t) {
    c.err_help(Rule::err_ret_1, expr_pos(value), "`" + c.ty_name(t) + "` is an error, but this function can't fail",
               "declare the failure in the return type (`T ! E`), or return a value instead");
    signature_fix_last(c, {t});
}

bool only_text_errors(const Ty& t) {
    return t.is(K::Res) && !t.errs_inferred && t.errs.size() == 1 && t.errs[0].is(K::Str);
}

void note_text_tail_if(Checker& c, const std::vector<ast::Stmt>& body) {
    auto* ev = body.empty() ? nullptr : std::get_if<ast::Stmt::Eval>(&body.back().v);
    if (ev && (std::holds_alternative<ast::Expr::If>(ev->value.v) || std::holds_alternative<ast::Expr::Match>(ev->value.v)))
        c.text_tail_ifs.insert(check::pos_key(expr_pos(ev->value)));
}

// A text that ends a `T ! str` body reads as the success value, though a
// failure was meant; reported once, with its diagnostic's index kept for
// the fix that adds `return`.
bool text_tail(Checker& c, const std::vector<ast::Stmt>& body, const Ty& bt) {
    if (!bt.is(K::Str) || body.empty()) return false;
    auto* ev = std::get_if<ast::Stmt::Eval>(&body.back().v);
    if (!ev || std::holds_alternative<ast::Expr::If>(ev->value.v) || std::holds_alternative<ast::Expr::Match>(ev->value.v))
        return false;
    ast::Pos at = expr_pos(ev->value);
    c.err_help(Rule::err_str_1, at,
             "this `str` ends a function that returns `" + c.ty_name(c.cur_ret) +
                 "`; in a `T ! str` function the failure is `return TEXT`",
             "write `return` before the text to fail with it; the value that ends the body is the success value");
    c.str_tails[check::pos_key(at)] = int64_t(c.diags.size()) - 1;
    return true;
}

// A local function sees the enclosing function's locals as captures; its
// own begin at `fn_lits.first`.
void local_fn(Checker& c, const ast::FnDecl& f) {
    std::vector<Ty> params;
    for (const auto& p : f.params) {
        if (p.mutable_ || p.moved)
            c.err_help(Rule::type_fn_9, p.pos, "a local function's parameter can't be `mut` or `move`",
                     "it is called as a function value, by position; declare the function at the top level instead");
        params.push_back(c.resolve_type(p.ty));
    }
    // `fn twice(s str) !int` infers its errors into a slot of its own,
    // the same one each time the function is checked again.
    int64_t slot = -1;
    if (auto* fl = f.ret ? std::get_if<ast::TypeShape::Fallible>(&f.ret->shape.v) : nullptr; fl && !fl->errors) {
        auto [at, fresh] = c.local_err_slots.try_emplace(check::pos_key(f.pos), int64_t(c.inferred.size()));
        if (fresh) c.inferred.emplace_back();
        slot = at->second;
    }
    Ty ret = f.ret ? resolve_ret(c, *f.ret, slot) : Ty::of(K::Unit);
    Ty fty = Ty::of(K::FnTy);
    fty.args = params;
    fty.args.push_back(ret);
    bind(c, Local{f.name, fty, false, 0, f.pos}, f.pos);
    size_t own = c.locals.size();
    if (!f.body) return;
    auto saved_ret = c.cur_ret;
    auto saved_lits = c.fn_lits;
    auto saved_depth = c.loop_depth;
    auto saved_catching = c.catching;
    auto saved_nothing = c.returns_nothing;
    auto saved_hint = c.block_hint;
    auto saved_hint_res = c.hint_res;
    auto saved_loops = c.loops;
    auto saved_arms = std::exchange(c.arm_bodies, {});
    auto saved_errs = c.lit_errs;
    c.lit_errs.reset();
    size_t mark = c.locals.size();
    c.cur_ret = ret;
    c.fn_lits.first = int64_t(mark);
    c.fn_lits.in_local_fn = true;
    c.loop_depth = 0;
    c.catching = 0;
    c.loops.clear();
    // A parameter written `mut` was refused above; it is taken as changeable
    // here, so that its uses are not reported again (with a fix that would
    // write a second `mut`).
    for (size_t k = 0; k < f.params.size(); ++k)
        bind(c, Local{f.params[k].name, params[k], f.params[k].mutable_, 1, f.params[k].pos}, f.params[k].pos);
    c.returns_nothing = ret.is(K::Unit) || (ret.is(K::Res) && ret.inner().is(K::Unit));
    c.block_hint = ret.is(K::Res) ? ret.inner() : ret;
    c.hint_res = ret.is(K::Res) ? std::optional<Ty>(ret) : std::nullopt;
    auto saved_body = c.fn_body;
    c.fn_body = &*f.body;
    Ty body = c.block(*f.body, !c.returns_nothing);
    c.fn_body = saved_body;
    if (!c.returns_nothing && !c.accepts(ret, body)) {
        const ast::Stmt* last = f.body->empty() ? nullptr : &f.body->back();
        const ast::Expr* tail = last ? tail_value(*last) : nullptr;
        c.type_mismatch(Rule::expr_block_2, tail ? expr_pos(*tail) : f.pos, ret, body);
    }
    end_scope(c, mark);
    c.cur_ret = saved_ret;
    c.fn_lits = saved_lits;
    c.loop_depth = saved_depth;
    c.catching = saved_catching;
    c.returns_nothing = saved_nothing;
    c.block_hint = saved_hint;
    c.hint_res = saved_hint_res;
    c.loops = saved_loops;
    c.arm_bodies = std::move(saved_arms);
    c.lit_errs = saved_errs;
    // After its body the function fails with what the body raised, or not at all.
    if (ret.is(K::Res) && ret.errs_inferred && own > 0 && own <= c.locals.size() && c.locals[own - 1].name == f.name) {
        std::vector<Ty> errs = c.inferred[size_t(slot)];
        c.locals[own - 1].ty.args.back() = errs.empty() ? ret.inner() : Ty::res(ret.inner(), errs);
    }
}

}  // namespace zyl::check

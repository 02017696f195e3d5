// `else` parts: the handled value, its fallback, leaving statement or
// handler block, statements handled by `else`, and the warning for an
// operator that the fallback swallows.
#include <algorithm>
#include <cmath>

#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/late/lateknow.hpp"
#include "check/errors/elsefix.hpp"
#include "check/errors/elseop.hpp"
#include "check/errors/errsets.hpp"
#include "check/errors/textfail.hpp"
#include "check/types/types.hpp"
#include "host/num.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// The `else` part is passed by pointer: a chain of fallbacks nests inside it.
Ty else_value(Checker& c, const ast::Expr& value, const ast::Else* otherwise) {
    // A rise of `caught` while the value is checked shows that a `?` inside it leaves through this
    // `else`. `catching` is raised only around that check, so the `else` part itself isn't
    // covered.
    int64_t before = c.caught;
    ++c.catching;
    Ty vt = c.expr(value);
    --c.catching;
    // Such a value can end in two ways, with an error or with `none`, and a handler that names the
    // error would have nothing to bind in the second.
    if (c.caught > before && vt.is(K::Res) && otherwise) {
        auto* h = std::get_if<ast::Else::Handler>(&otherwise->v);
        if (h && h->err)
            c.err_help(Rule::err_prop_4, h->err->pos,
                     "`" + h->err->name + "` would have no error when a `?` inside the value finds `none`",
                     "handle the optional separately: `x := opt else ...`, then the result");
    }
    // A caught `?` makes the value absent at times, so a chain of type `T` becomes `T?`. A value
    // that is already optional or failable isn't wrapped a second time, and an unknown type stays
    // unknown.
    if (vt.is(K::Opt) || vt.is(K::Res) || vt.is(K::Unknown)) return vt;
    return c.caught > before ? Ty::wrap(K::Opt, vt) : vt;
}

// Finds where the leftmost operand starts: for `a + b + c` that is `a`. A unary operator or a list
// literal gives its own position, so a parenthesis put there encloses the operator or bracket too.
// Past the depth limit it gives up with a default position.
static ast::Pos else_lead(const ast::Expr& x, int64_t depth = 0) {
    if (depth > WALK_DEPTH_LIMIT) return ast::Pos{};
    if (auto* b = std::get_if<ast::Expr::Binary>(&x.v)) return else_lead(*b->lhs, depth + 1);
    if (auto* u = std::get_if<ast::Expr::Unary>(&x.v)) return u->pos;
    if (auto* l = std::get_if<ast::Expr::ListLit>(&x.v)) return l->pos;
    return ast::expr_start(x);
}

// Follows left operands in a loop instead of by recursion, so a long chain costs no stack. `"a" +
// b + c` leads with a text, and else_operator then gives no warning.
static bool else_text_lead(const ast::Expr& x) {
    const ast::Expr* e = &x;
    for (int64_t k = 0; k < CHAIN_LIMIT; ++k) {
        auto* b = std::get_if<ast::Expr::Binary>(&e->v);
        if (!b) break;
        e = &*b->lhs;
    }
    return std::holds_alternative<ast::Expr::Str>(e->v) || std::holds_alternative<ast::Expr::Interp>(e->v);
}

// Being a binary expression isn't enough for the warning: the operator's position must also be
// listed in `else_ops`.
void else_operator(Checker& c, const ast::Expr& value, const ast::Expr& fallback) {
    auto* b = std::get_if<ast::Expr::Binary>(&fallback.v);
    if (!c.prog.else_ops || !b) return;
    if (std::find(c.prog.else_ops->begin(), c.prog.else_ops->end(), b->pos) == c.prog.else_ops->end()) return;
    if (else_text_lead(*b->lhs)) return;
    c.warn_help(Rule::expr_prec_1, b->pos,
              "this operator is part of the `else` fallback: `e else a OP b` is `e else (a OP b)`, not `(e else a) OP b`",
              "to apply it to the result, write `(e else a) OP b`; to keep the fallback whole, write `e else (a OP b)`");
    // The parentheses go before the value and after the fallback's first operand, so `e else a + b
    // + c` becomes `(e else a) + b + c`. This changes what is computed, hence a plain fix and not
    // a sure one. The warning stays without a fix if either position is unknown.
    ast::Pos p1 = else_lead(value), p2 = else_lead(*b->lhs);
    if (p1.line == 0 || p2.line == 0) return;
    c.diags.back() = c.diags.back().with_fix("group the `else` with its first operand: `(e else a) OP b`",
                                         {fix::insert(p1, "("), fix::after_expr_fix(p2, ")")});
}

// Covers values that trap where the writer may expect `none`. For other values else_part reports
// the mismatch without help.
static std::optional<std::string> else_never_help(const ast::Expr& value) {
    if (std::holds_alternative<ast::Expr::Index>(value.v))
        return "indexing traps when the index or key is missing; for a map, `m.get(k)` gives an optional";
    if (auto* m = std::get_if<ast::Expr::Method>(&value.v); m && m->name == "to_int")
        return "`x.to_int()` on a float traps on NaN or out of range; it never returns `none`";
    return std::nullopt;
}

// Whether a `?` stands in the receivers of a chain (`a?.b.c`, `f(x)?[i]`).
static bool chain_has_try(const ast::Expr& e) {
    // Only receivers are followed, not arguments or operands: `a?.b.c` gives true, while `f(x?)`
    // gives false because a call ends the walk. The guard bounds the walk, and reaching it counts
    // as no `?` found.
    const ast::Expr* at = &e;
    for (int guard = 0; at && guard < 10000; ++guard) {
        if (std::holds_alternative<ast::Expr::Try>(at->v)) return true;
        if (auto* m = std::get_if<ast::Expr::Method>(&at->v)) at = &*m->recv;
        else if (auto* f = std::get_if<ast::Expr::Member>(&at->v)) at = &*f->recv;
        else if (auto* ix = std::get_if<ast::Expr::Index>(&at->v)) at = &*ix->recv;
        else return false;
    }
    return false;
}

static bool before(ast::Pos a, ast::Pos b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }

// The text starts with a comma because it is appended to a help sentence; a type without a simple
// literal adds nothing.
static std::string block_example(const Ty& t) {
    if (t.is(K::Int)) return ", such as `0`";
    if (t.is(K::Float)) return ", such as `0.0`";
    if (t.is(K::Bool)) return ", such as `false`";
    if (t.is(K::Str)) return ", such as `\"\"`";
    return "";
}

// `m[k] else d` on a local map: the fallback was meant for `m.get(k)`.
static void map_get_fix(Checker& c, const ast::Expr& e) {
    // Amends the last diagnostic, so it must directly follow the report about the value. The
    // receiver must be a plain name of a local whose type is a map; `a.m[k] else d` gets no edit.
    auto* ix = std::get_if<ast::Expr::Index>(&e.v);
    if (!ix || c.diags.empty()) return;
    auto* n = std::get_if<ast::Expr::Name>(&ix->recv->v);
    if (!n) return;
    auto l = c.local(n->name);
    if (!l || !l->ty.is(K::MapOf)) return;
    c.diags.back() = c.diags.back().with_sure_fix("write `" + n->name + ".get(...)`",
                                                  {fix::brackets_fix(n->pos, n->name, n->name + ".get($1)")});
}

// Checks the `else` part against the value's type and returns the type of the whole expression.
// That is the inner type for `T?` and `T ! E`, except that a refused `else none` gives back the
// value's own type. After an error it still returns a type, so the code around it can be checked
// further.
Ty else_part(Checker& c, const Ty& vt, const ast::Expr& value, const ast::Else& otherwise) {
    ast::Pos at = expr_pos(value);
    Ty ok = vt;
    std::vector<Ty> errors;
    bool is_res = false;
    if (vt.is(K::Opt)) {
        ok = vt.inner();
    } else if (vt.is(K::Res)) {
        ok = vt.inner();
        errors = errs_of(c, vt);
        is_res = true;
    } else if (!vt.is(K::Unknown)) {
        auto* lv = std::get_if<ast::Else::Leave>(&otherwise.v);
        auto* br = lv ? std::get_if<ast::Stmt::Break>(&lv->stmt->v) : nullptr;
        // A `break` written after `else` stands behind the value. One that stands before it comes
        // from the loop form `while name := e`, so the report speaks of the loop and not of an
        // `else` the user didn't write.
        if (br && before(br->pos, at)) {
            c.err_help(Rule::expr_loop_8, at, "`while name := e` needs `e` to be `T?` or `T ! E`, but this is " + c.show(vt),
                     "use `while cond` for a `bool` condition, or make `e` return a `T?`");
        } else {
            std::string msg = "`else` handles a value that can be absent (`T?`) or fail (`T ! E`), but this is " + c.show(vt);
            if (auto h = else_never_help(value)) {
                // map_get_fix comes second because it adds its edit to the report made here.
                c.err_help(Rule::err_else_1, at, msg, *h);
                map_get_fix(c, value);
            } else {
                c.err(Rule::err_else_1, at, msg);
            }
        }
    }
    if (vt.is(K::Opt) || vt.is(K::Res)) {
        const char* form = std::holds_alternative<ast::Else::Fallback>(otherwise.v) ? "default"
                           : std::holds_alternative<ast::Else::Leave>(otherwise.v)  ? "leave"
                                                                                     : "block";
        // Records how this value is handled, if recording is on. An optional is noted as `absent`
        // with an empty error list.
        note_error_flow(c, at, is_res ? "handle" : "absent", form, &value, errors, false);
    }
    if (auto* fb = std::get_if<ast::Else::Fallback>(&otherwise.v)) {
        const ast::Expr& d = fb->value;
        ast::Pos dp = expr_pos(d);
        // Runs before the fallback is typed: a warning pushed after the mismatch would become the
        // last diagnostic, and the steps below amend the last one.
        else_operator(c, value, d);
        // With no value to replace, the fallback is still checked for its own mistakes, without an
        // expected type.
        if (ok.is(K::Unit)) {
            c.expr(d);
            c.err_help(Rule::err_else_4, dp, "this result has no value, so there's nothing to fall back to",
                     "write `else return`, or `else err` with a block that handles the error");
            return ok;
        }
        // `none` in place of an absent `T` only gives `T?` again, so the `else` has no effect. If
        // the inner type is itself optional, `none` is a real value of it and the normal check
        // below applies.
        if (std::holds_alternative<ast::Expr::NoneLit>(d.v) && vt.is(K::Opt) && !ok.is(K::Opt) && !ok.is(K::Unknown)) {
            // A `?` in the value's chain leaves through this `else`, so
            // dropping it would leave that `?` without one.
            if (chain_has_try(value)) {
                c.err_help(Rule::type_opt_4, dp, "`else none` gives no fallback: the value is already " + c.show(vt),
                           "the `?` in the value leaves through this `else`, so the `else` stays: give a value "
                           "instead, such as `else 0`");
                return vt;
            }
            // The deleted text begins six columns before `none`, the length of ` else `. In `x :=
            // f else none`, `none` is at column 13 and the cut starts at column 7, leaving `x :=
            // f`.
            c.push(Diag::new_(rules::code(Rule::type_opt_4), dp, "`else none` gives no fallback: the value is already " + c.show(vt))
                     .with_help("drop `else none` and `x := e` keeps the " + c.show(vt) +
                                "; test it with `if v := x` or give a value: `else 0`")
                     .with_sure_fix("drop `else none`",
                                    {fix::replace(ast::Pos{dp.line, std::max<int64_t>(dp.col - 6, 1)}, " else none", "")}));
            return vt;
        }
        // The expected type goes along, and acceptance is then judged on the type that comes back.
        Ty dt = c.expr(d, ok);
        if (c.accepts(ok, dt)) return ok;
        // A call without a value gets its own report, so the general mismatch is left out.
        if (else_no_value(c, d, dt, ok)) return ok;
        c.type_mismatch(Rule::err_else_1, dp, ok, dt);
        // The help texts below are set only if the mismatch is really the last diagnostic. Their
        // order matters: the one about error types replaces the one about `none`, and the general
        // one is used only when no help is there yet.
        bool last_mismatch = !c.diags.empty() && c.diags.back().rule == rules::code(Rule::err_else_1);
        // `f() else none` on a failable call: `none` is no value of the
        // result, and in a function that gives an optional it means to leave.
        if (last_mismatch && vt.is(K::Res) && std::holds_alternative<ast::Expr::NoneLit>(d.v))
            c.diags.back() = c.diags.back().with_help(
                "this can fail, not be absent, so `none` is no fallback for its " + c.show(ok) +
                (c.cur_ret.is(K::Opt) ? ": to give `none` when it fails, write `else return none`"
                                      : ": give a fallback of that type, or handle the failure in a block, `else e` and "
                                        "the lines indented below"));
        // An error standing in for the value is most likely meant to fail
        // the function; the text or conversion help would only mislead.
        if (last_mismatch && is_error_type(c, dt) && !is_error_type(c, ok))
            c.diags.back() = c.diags.back().with_help(
                "a fallback stands in for the value, and an error is none: to fail with it, write `else return " +
                c.ty_name(dt) + "(...)`" +
                (c.cur_ret.is(K::Res) && c.accepts(c.cur_ret, dt) ? "" : ", with the error in this function's result"));
        // The `else` is in its place here; only the fallback's type is wrong.
        if (last_mismatch && !c.diags.back().help)
            c.diags.back() = c.diags.back().with_help(
                "the fallback stands in for the value, so it must be " + c.show(ok) + ": give one of that type" +
                (vt.is(K::Res) ? ", or handle the failure in a block, `else e` and the lines indented below"
                               : ", or leave with `else return`"));
        // Comes after the general help, because where it applies its own help has to win.
        text_fallback_fix(c, d, dt, ok);
        auto* f = std::get_if<ast::Expr::Float>(&d.v);
        // Only a finite whole number is offered as an int: `2.0` gives `2`, while `2.5` gets no
        // fix. The bound of 9.2e18 lies just under the largest int64_t, about 9.223e18, so the
        // cast can't overflow.
        if (f && ok.is(K::Int) && !c.diags.empty() && c.diags.back().rule == rules::code(Rule::err_else_1) &&
            std::isfinite(f->value) && std::nearbyint(f->value) == f->value && std::fabs(f->value) < 9.2e18) {
            std::string whole = std::to_string(int64_t(f->value));
            c.diags.back() = c.diags.back().with_fix("write `" + whole + "` as an int",
                                                 {fix::replace(dp, num::float_text(f->value), whole)});
        }
        return ok;
    }
    if (auto* lv = std::get_if<ast::Else::Leave>(&otherwise.v)) {
        // A leaving statement gives no value, so what goes on after the `else` has the inner type.
        c.stmt(*lv->stmt, false, false);
        return ok;
    }
    const auto& h = std::get<ast::Else::Handler>(otherwise.v);
    // Locals pushed from here on, the error name among them, belong to the block and end with
    // end_scope.
    size_t mark = c.locals.size();
    if (h.err) {
        const auto& [name, npos] = *h.err;
        Ty et = unknown_ty();
        if (is_res) {
            // A single possible error gives the name that very type; several give a union of them.
            if (errors.size() == 1) {
                et = errors[0];
            } else if (!errors.empty()) {
                // With no error type known (its declaration was refused) the
                // error stays unknown, with nothing to report against.
                et = Ty::of(K::Union);
                et.args = errors;
            }
        } else if (!ok.is(K::Unknown)) {
            Diag d = Diag::new_(rules::code(Rule::err_else_3), npos,
                                "only a failure has an error to bind; an optional is just absent")
                         .with_help("write `else` without a name");
            // The name is removed as a sure fix only if the block doesn't mention it, since the
            // edit would otherwise leave a use without a declaration. The cut starts one column
            // early to take the space too: a name `err` at column 8 is deleted from 7 up to 11.
            OrderedSet read;
            ast::block_names(h.body, read);
            if (!read.has(name))
                d = d.with_sure_fix("remove `" + name + "` from the `else`",
                                    {fix::delete_(ast::Pos{npos.line, std::max<int64_t>(npos.col - 1, 1)},
                                                  ast::Pos{npos.line, npos.col + int64_t(name.size())})});
            c.push(std::move(d));
        }
        // The name is declared even after the report above, with an unknown type, so its uses in
        // the block don't count as undeclared.
        if (declare(c, name, npos)) c.push_local(Local{name, et, false, 0, std::nullopt});
    }
    bool unit = ok.is(K::Unit);
    // The block gets the wanted type as its hint, while the hint for a failable result is cleared.
    // Both belong to the surrounding code and are put back afterwards; otherwise the rest of the
    // outer block would be checked against this `else`.
    auto saved_hint = c.block_hint;
    auto saved_res = std::exchange(c.hint_res, std::nullopt);
    if (!unit) c.block_hint = ok;
    Ty t = c.block(h.body, !unit);
    c.block_hint = saved_hint;
    c.hint_res = saved_res;
    end_scope(c, mark);
    // else_block_returns is asked last because it reports on its own: when it gives true, the
    // general report must not follow.
    if (!unit && !c.accepts(ok, t) && !else_block_returns(c, h.body, t, ok, h.pos))
        c.err_help(Rule::err_else_2, h.pos,
                 "this `else` block must leave (with `return`, `break` or `continue`) or end with " + c.show(ok),
                 "end the block with `continue` (in a loop, to skip this iteration), `break` or `return`, or with a "
                 "fallback value of that type" + block_example(ok) + "; `_ := f() else err` still needs that last line");
    return ok;
}

namespace {

// What a fallback or the last statement of an `else` block calls, or "".
// A built-in such as `print` is never meant to end the program, so its name
// gets the general `else` report instead of the `never` advice.
std::string called_name_elseop(const ast::Expr& e) {
    // Only a call by plain name counts here. A call through any other expression gives "", as do
    // built-ins, while a method gives its bare name without that test.
    if (auto* c = std::get_if<ast::Expr::Call>(&e.v)) {
        auto* n = std::get_if<ast::Expr::Name>(&c->callee->v);
        const auto& builtins = BUILTIN_FN_NAMES();
        if (!n || std::find(builtins.begin(), builtins.end(), n->name) != builtins.end()) return "";
        return n->name;
    }
    if (auto* m = std::get_if<ast::Expr::Method>(&e.v)) return m->name;
    return "";
}

// Shared by the reports on fallbacks and on block ends. For `stop` it suggests `fn stop(...)
// never`, or a block that calls `stop(...)` and then returns.
std::string fallback_call_help(const std::string& n) {
    return "if `" + n + "` always ends the program, declare it `fn " + n + "(...) never` (" +
           rules::code(Rule::type_never_1) + "); otherwise make the `else` a block that calls it and then leaves:\n    else\n"
           "        " + n + "(...)\n        return";
}

}  // namespace

// True means that the report is already made and the caller must add none. `f() else stop()` with
// a `stop` of unit type is reported here; with `print` the name is empty and the caller reports a
// type mismatch.
bool else_no_value(Checker& c, const ast::Expr& fallback, const Ty& t, const Ty& want) {
    std::string n = called_name_elseop(fallback);
    if (!t.is(K::Unit) || n.empty()) return false;
    c.err_help(Rule::err_else_1, expr_pos(fallback), "`" + n + "(...)` returns no value, so it can't stand in for " + c.show(want),
             fallback_call_help(n));
    return true;
}

// The same contract for a handler block: its type must be unit and its last statement a call that
// has a name. An empty block gives false and is left to the general report.
bool else_block_returns(Checker& c, const std::vector<ast::Stmt>& body, const Ty& t, const Ty& want, ast::Pos at) {
    if (!t.is(K::Unit) || body.empty()) return false;
    auto* ev = std::get_if<ast::Stmt::Eval>(&body.back().v);
    std::string n = ev ? called_name_elseop(ev->value) : "";
    if (n.empty()) return false;
    c.err_help(Rule::err_else_2, at,
             "this `else` block ends with `" + n + "(...)`, which returns, so the block can end without " + c.show(want),
             fallback_call_help(n));
    return true;
}

// Pushes the very rule that unused_value_help looks for, so the two work as a pair.
void valued_else_error(Checker& c, const ast::Expr& value, const Ty& vt, const std::string& what) {
    c.err_help(Rule::err_else_4, expr_pos(value),
             "this " + what + ", and has a value (" + c.show(vt) + "); `else` on its own handles only results with no value",
             "bind the value: `x := ... else ...`, and in `else err` with a block, end the block with `continue`, "
             "`break` or `return` (or the fallback value); as the last line of a block, `... else return ...` gives "
             "the value (err.else.7)");
}

// Checks an `else` on a statement whose value goes nowhere. Only a result without a value is right
// here and goes on to else_part; other known types are reported first, and the `else` part is then
// checked by the shorter code at the end.
void handle(Checker& c, const ast::Expr& value, const ast::Else& otherwise) {
    Ty vt = c.expr(value);
    // A function with an inferred text failure is looked at before its type is, because it may
    // have to be treated as failing with text and giving no value, whatever `vt` says.
    if (auto j = inferred_text_set(c, vt)) {
        note_handle_text(c, *j, value, otherwise);
        // Reported as failing with text and having no result: its call
        // has nothing to drop.
        if (c.text_fail.fns.find(*j)) {
            else_part(c, Ty::res(Ty::of(K::Unit), {Ty::of(K::Str)}), value, otherwise);
            return;
        }
    }
    if (vt.is(K::Res)) {
        // Returning here keeps the `else` part from being checked a second time below.
        if (vt.inner().is(K::Unit)) {
            else_part(c, vt, value, otherwise);
            return;
        }
        valued_else_error(c, value, vt, "can fail");
        // Exactly one of the two improves the report just made: the plain-error help replaces its
        // help text, and only without it is `_ :=` suggested.
        if (std::string plain = plain_error_help(c, vt); !plain.empty())
            c.diags.back() = c.diags.back().with_help(plain);
        else
            unused_value_help(c, value, vt.inner(), otherwise);
    } else if (vt.is(K::Opt)) {
        valued_else_error(c, value, vt, "may be absent");
        unused_value_help(c, value, vt.inner(), otherwise);
    } else if (!vt.is(K::Unknown)) {
        c.err_help(Rule::err_else_4, expr_pos(value), "`else` handles a failure, but this is " + c.show(vt) + " and can't fail",
                 "remove the `else`");
    }
    // The `else` part is still checked, so its names and mistakes are seen.
    Ty ok = vt.is(K::Res) || vt.is(K::Opt) ? vt.inner() : unknown_ty();
    if (auto* fb = std::get_if<ast::Else::Fallback>(&otherwise.v)) {
        // A dropped `f() else d`: the fallback must still fit.
        Ty dt = c.expr(fb->value, ok);
        // A mismatch is reported only if both types are known, so an earlier error doesn't cause a
        // second one.
        if (!ok.is(K::Unknown) && !dt.is(K::Unknown) && !c.accepts(ok, dt))
            c.type_mismatch(Rule::err_else_1, expr_pos(fb->value), ok, dt);
    } else if (auto* lv = std::get_if<ast::Else::Leave>(&otherwise.v)) {
        c.stmt(*lv->stmt, false, false);
    } else {
        const auto& h = std::get<ast::Else::Handler>(otherwise.v);
        size_t mark = c.locals.size();
        // The error name gets an unknown type here, even for a failable value: the statement is
        // already refused, and the binding only keeps the name known in the block.
        if (h.err && declare(c, h.err->name, h.err->pos)) c.push_local(Local{h.err->name, unknown_ty(), false, 0, std::nullopt});
        // No value is asked of the block, unlike in else_part, because the report above already
        // covers the dropped one.
        c.block(h.body, false);
        end_scope(c, mark);
    }
}

}  // namespace zyl::check

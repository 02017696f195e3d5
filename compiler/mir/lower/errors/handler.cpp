// `else` on optionals and fallible calls: a fallback value, a statement
// that leaves, or a block that handles the error, bound to a name or not.
// Handling a failure clears the pending error on every path that takes it.
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/collections/maps.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/own/unique.hpp"

namespace zyl::mir {

// Lowers `e` once and returns its value with the test that tells success from failure. A wait is
// tried first; if its helper gives nothing, the same expression goes on to the call and optional
// cases. None means there is no value to work with, in the last case after a problem was reported.
std::optional<Maybe> lower_maybe(Lower& lw, const ast::Expr& e) {
    if (lw.threaded && !lw.in_rt && is_wait_expr(e))
        if (auto m = maybe_wait(lw, e)) return m;
    if (lw.threaded && !lw.in_rt && is_wait_all_expr(e))
        if (auto m = wait_all_maybe(lw, e)) return m;
    if (fallible_call(lw, e)) {
        // A call of a function that fails with no result has no value.
        auto v = lw.lower_expr(e, std::nullopt);
        if (!v) return std::nullopt;
        // The flag is set on failure while `ok` means success, hence the Not. `opt` stays false
        // even when the call's own value is an optional, so lower_else does not unwrap that value.
        int64_t ok = lw.op(Opcode::Not, {failure_flag(lw)}, Ty::Bool());
        return Maybe{*v, ok, false, call_error_ty(lw, e)};
    }
    auto o = lw.lower_value(e, std::nullopt);
    if (!o) return std::nullopt;
    if (o->ty.tag != TyTag::Opt) {
        lw.problem(expr_pos(e), "`else` on a `" + o->ty.name() + "`, which is neither optional nor can fail");
        return std::nullopt;
    }
    // An absent optional is the value 0, so presence is a plain comparison with 0.
    int64_t ok = lw.op(Opcode::Ne, {o->id, lw.konst(0, Ty::Int())}, Ty::Bool());
    return Maybe{*o, ok, true, Ty::Unknown()};
}

namespace {
// A call that can fail, or a wait for a task or a group, which fails with
// `Trapped`: `?` on it passes that on.
bool fails_or_waits(Lower& lw, const ast::Expr& e) {
    return fallible_call(lw, e) || (lw.threaded && !lw.in_rt && (is_wait_expr(e) || is_wait_all_expr(e)));
}
}  // namespace

OptVal lower_or_else(Lower& lw, const ast::Expr::OrElse& o) { return lower_else(lw, *o.value, *o.otherwise, o.pos); }

// Tries the special forms before lower_maybe, because lower_maybe already emits code for `e`. The
// general path branches on `ok` into two blocks that meet in `join`.
OptVal lower_else(Lower& lw, const ast::Expr& e, const ast::Else& otherwise, const ast::Pos& pos) {
    // `x? else y` on an optional hands the absence straight to the `else`: it
    // is `x else y`. On a failable call, a task's wait among them, `?`
    // passes the error on and the `else` handles an optional value.
    if (auto* t = std::get_if<ast::Expr::Try>(&e.v); t && !t->context && !fails_or_waits(lw, *t->expr))
        return lower_else(lw, *t->expr, otherwise, pos);
    if (auto recv = str_to_int_recv(lw, e)) return lw.lower_str_to_int_else(*recv, otherwise, pos);
    // In `a?.b else 0` the `?` sits inside the expression, so an absent `a` has to skip the rest
    // of it and reach the same else part.
    if (chain_try(lw, e)) return lower_else_chain(lw, e, otherwise, pos);
    if (is_char_at(lw, e)) return lower_char_at_else(lw, e, otherwise, pos);
    if (scalar_get_else(lw, e)) return lower_get_else(lw, e, otherwise, pos);
    auto m = lower_maybe(lw, e);
    if (!m) return std::nullopt;
    Ty t = m->val.ty;
    // A failable call whose value is optional keeps the optional.
    if (m->opt && t.tag == TyTag::Opt) t = t.t();
    int64_t join = lw.new_block();
    // `r` is the parameter of `join` that receives the result from either side. It stays -1 for
    // unit, and then the jumps to `join` carry no argument; else_part relies on the same
    // convention.
    int64_t r = -1;
    if (!t.is_unit()) {
        r = lw.new_value(t, "");
        lw.blocks[join].params.push_back(r);
    }
    int64_t ok_b = lw.new_block(), else_b = lw.new_block();
    lw.branch(m->ok, ok_b, {}, else_b, {});
    // Both blocks have this branch as their sole predecessor, so they can be sealed now. `join`
    // must stay open until the else part has added its own jump.
    lw.seal(ok_b);
    lw.seal(else_b);
    lw.cur = ok_b;
    if (r >= 0)
        lw.jump(join, {m->opt ? unwrap(lw, m->val).id : m->val.id});
    else
        lw.jump(join, {});
    lw.cur = else_b;
    return else_part(lw, otherwise, m->opt, m->err, join, r, t, pos);
}

// Expects `lw.cur` to be the else block and `join` to be unsealed. On return through `end`,
// lowering continues in `join`, and the value is `r`, or id -1 with type unit when there is none.
OptVal else_part(Lower& lw, const ast::Else& otherwise, bool opt, const Ty& err, int64_t join, int64_t r, const Ty& t,
                        const ast::Pos& pos) {
    auto end = [&]() -> OptVal {
        lw.seal(join);
        lw.cur = join;
        return Val{r, r >= 0 ? t : Ty::Unit()};
    };
    switch (otherwise.kind()) {
        case ast::Else::Kind::Fallback: {
            if (!opt) lw.call("rt.err_clear", {}, Ty::Unit());
            if (r < 0) {
                lw.problem(pos, "`else` with a value, but there is no value to replace");
                lw.jump(join, {});
            } else {
                lw.fallback_jump(std::get<ast::Else::Fallback>(otherwise.v).value, t, join, pos);
            }
            return end();
        }
        case ast::Else::Kind::Leave: {
            // Cleared ahead of the statement, since nothing placed after a `return` or `break`
            // would run and the error would still be pending on the way out.
            if (!opt) lw.call("rt.err_clear", {}, Ty::Unit());
            int64_t at = lw.cur;
            lw.lower_stmt(*std::get<ast::Else::Leave>(otherwise.v).stmt);
            // Falling through is accepted only when no value is expected, because `join` would
            // otherwise lack its argument.
            if (!left_since(lw, at)) {
                if (r < 0)
                    lw.jump(join, {});
                else
                    lw.problem(pos, "this `else` must leave: `return`, `break` or `continue`");
            }
            return end();
        }
        case ast::Else::Kind::Handler: {
            const auto& h = std::get<ast::Else::Handler>(otherwise.v);
            lw.push_scope();
            if (h.err) {
                if (opt)
                    lw.problem(h.err->pos, "an absent value has no error to bind");
                else
                    bind_error(lw, h.err->name, err);
            } else if (!opt) {
                // An unnamed error is dropped before the body is lowered, so the body's own calls
                // do not start with it pending.
                lw.call("rt.err_clear", {}, Ty::Unit());
            }
            // The tail type of the surrounding code must not steer this block; the block's last
            // expression is lowered towards `t` when that type is known.
            lw.tail_ty.reset();
            if (r >= 0 && !t.is_unknown()) lw.tail_ty = t;
            int64_t at = lw.cur;
            auto v = lw.lower_block(h.body, r >= 0);
            // Id -1 marks a unit result, which cannot fill `join`'s parameter, so it counts as no
            // value.
            if (v && v->id < 0) v.reset();
            if (!left_since(lw, at)) {
                if (r < 0) {
                    lw.jump(join, {});
                } else if (v) {
                    // The conversion makes the argument match `t`, the type the success side
                    // already passes to `join`.
                    lw.jump(join, {lw.convert(Val{handler_copy(lw, h.body, *v), v->ty}, t, h.pos)});
                } else {
                    if (!lw.failing()) lw.problem(h.pos, "this `else` block needs a value");
                    // This path skips the common exit below, so it has to balance push_scope
                    // itself.
                    lw.pop_scope();
                    return std::nullopt;
                }
            }
            lw.pop_scope();
            return end();
        }
    }
    return end();
}

// Whether the code lowered since block b left it for good: the current block
// is closed, or `break` and `continue` moved on to a block nothing reaches.
bool left_since(const Lower& lw, int64_t b) { return lw.done() || (lw.cur != b && lw.preds[lw.cur].empty() && lw.sealed[lw.cur]); }

// ---- Else chains: every optional `?` inside jumps to the one else part ----

bool receiver_try(Lower& lw, const ast::Expr& e) {
    // A `?` on an optional is what makes a chain. A `?` on a failable call or a wait passes the
    // error on instead, so only what lies beneath it is searched: `f()?.g` is no chain if `f` can
    // fail, while `a?.g` is one for an optional `a`.
    if (e.kind() == ast::Expr::Kind::Try) {
        const ast::Expr& x = *std::get<ast::Expr::Try>(e.v).expr;
        return fails_or_waits(lw, x) ? receiver_try(lw, x) : true;
    }
    return chain_try(lw, e);
}

bool chain_try(Lower& lw, const ast::Expr& e) {
    using K = ast::Expr::Kind;
    auto args_try = [&](const std::vector<ast::Arg>& args) {
        for (const auto& a : args)
            if (receiver_try(lw, a.value)) return true;
        return false;
    };
    switch (e.kind()) {
        case K::Call: return args_try(std::get<ast::Expr::Call>(e.v).args);
        case K::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            return receiver_try(lw, *m.recv) || args_try(m.args);
        }
        case K::Member: return receiver_try(lw, *std::get<ast::Expr::Member>(e.v).recv);
        case K::Index: {
            const auto& i = std::get<ast::Expr::Index>(e.v);
            return receiver_try(lw, *i.recv) || receiver_try(lw, *i.index);
        }
        case K::Unary: return receiver_try(lw, *std::get<ast::Expr::Unary>(e.v).operand);
        case K::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            return receiver_try(lw, *b.lhs) || receiver_try(lw, *b.rhs);
        }
        // The outermost `?` does not count by itself; lower_else has already stripped it where it
        // stood on an optional without a context.
        case K::Try: return receiver_try(lw, *std::get<ast::Expr::Try>(e.v).expr);
        default: return false;
    }
}

// While `e` is lowered, `fallback` is the innermost else target for the `?`s inside it. It is
// popped before the else part is lowered, so a `?` written there cannot jump back into its own
// block.
OptVal lower_else_chain(Lower& lw, const ast::Expr& e, const ast::Else& otherwise, const ast::Pos& pos) {
    int64_t fallback = lw.new_block();
    lw.else_targets.push_back(fallback);
    auto got = lw.lower_value(e, std::nullopt);
    lw.else_targets.pop_back();
    if (!got) return std::nullopt;
    // The chain's final value may be optional too. In `a?.b else 0` with an optional int `b`, an
    // absent `a` jumps out midway, an absent `b` takes the branch below, and otherwise the
    // unwrapped int reaches `join`.
    bool opt = got->ty.tag == TyTag::Opt;
    Ty t = opt ? got->ty.t() : got->ty;
    int64_t join = lw.new_block();
    int64_t r = -1;
    if (!t.is_unit()) {
        r = lw.new_value(t, "");
        lw.blocks[join].params.push_back(r);
    }
    int64_t ok_b = lw.new_block();
    if (opt)
        lw.branch(lw.op(Opcode::Ne, {got->id, lw.konst(0, Ty::Int())}, Ty::Bool()), ok_b, {}, fallback, {});
    else
        lw.jump(ok_b, {});
    lw.seal(ok_b);
    // Sealed only here, once the jumps from inside the chain and the final branch are all in
    // place.
    lw.seal(fallback);
    lw.cur = ok_b;
    if (r >= 0)
        lw.jump(join, {opt ? unwrap(lw, *got).id : got->id});
    else
        lw.jump(join, {});
    lw.cur = fallback;
    // Passing `opt` as true means no error is cleared and a handler that names one is reported,
    // since this block is entered for absence.
    return else_part(lw, otherwise, true, Ty::Unknown(), join, r, t, pos);
}

void lower_bind_else(Lower& lw, const std::string& name, const ast::Pos& pos, const ast::Expr& value,
                            const ast::Else& otherwise) {
    auto v = lower_else(lw, value, otherwise, pos);
    if (v && v->id >= 0) {
        lw.declare(name, v->ty, lw.copy_if_place(value, *v));
        // Without a usable value the name is still declared, with an unknown type and id -1, so it
        // exists for the code that follows.
        note_else_move(lw, name, value, otherwise, *v);
    } else
        lw.declare(name, Ty::Unknown(), -1);
}

void lower_handle(Lower& lw, const ast::Expr& value, const ast::Else& otherwise) {
    // The result is dropped, but the rules stay: if the value is not unit, a block must still give
    // one or leave.
    lower_else(lw, value, otherwise, expr_pos(value));
}

// Handles absence for a caller that owns `join`: the block is neither created nor sealed here. A
// value is required unless the body leaves, in which case no jump is added.
void handler_jump(Lower& lw, const ast::Else::Handler& h, const Ty& want, int64_t join) {
    if (h.err) {
        lw.problem(h.err->pos, "an absent value has no error to bind");
        return;
    }
    int64_t at = lw.cur;
    auto v = lw.lower_block(h.body, true);
    if (left_since(lw, at)) return;
    if (!v || v->id < 0) {
        if (!lw.failing()) lw.problem(h.pos, "this `else` block needs a value");
        return;
    }
    lw.jump(join, {lw.convert(Val{handler_copy(lw, h.body, *v), v->ty}, want, h.pos)});
}

}  // namespace zyl::mir

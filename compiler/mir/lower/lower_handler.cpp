// `else` on optionals and fallible calls: a fallback value, a statement
// that leaves, or a block that handles the error, bound to a name or not.
// Handling a failure clears the pending error on every path that takes it.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

std::optional<Maybe> Lower::lower_maybe(const ast::Expr& e) {
    if (fallible_call(e)) {
        // A call of a function that fails with no result has no value.
        auto v = lower_expr(e, std::nullopt);
        if (!v) return std::nullopt;
        int64_t ok = op(Opcode::Not, {failure_flag()}, Ty::Bool());
        return Maybe{*v, ok, false, call_error_ty(e)};
    }
    auto o = lower_value(e, std::nullopt);
    if (!o) return std::nullopt;
    if (o->ty.tag != TyTag::Opt) {
        problem(expr_pos(e), "`else` on a `" + o->ty.name() + "`, which is neither optional nor can fail");
        return std::nullopt;
    }
    int64_t ok = op(Opcode::Ne, {o->id, konst(0, Ty::Int())}, Ty::Bool());
    return Maybe{*o, ok, true, Ty::Unknown()};
}

OptVal Lower::lower_or_else(const ast::Expr::OrElse& o) { return lower_else(*o.value, *o.otherwise, o.pos); }

OptVal Lower::lower_else(const ast::Expr& e, const ast::Else& otherwise, const ast::Pos& pos) {
    if (auto recv = str_to_int_recv(e)) return lower_str_to_int_else(*recv, otherwise, pos);
    if (chain_try(e)) return lower_else_chain(e, otherwise, pos);
    if (is_char_at(e)) return lower_char_at_else(e, otherwise, pos);
    auto m = lower_maybe(e);
    if (!m) return std::nullopt;
    Ty t = m->val.ty;
    if (t.tag == TyTag::Opt) t = t.t();
    int64_t join = new_block();
    int64_t r = -1;
    if (!t.is_unit()) {
        r = new_value(t, "");
        blocks[join].params.push_back(r);
    }
    int64_t ok_b = new_block(), else_b = new_block();
    branch(m->ok, ok_b, {}, else_b, {});
    seal(ok_b);
    seal(else_b);
    cur = ok_b;
    if (r >= 0)
        jump(join, {m->opt ? unwrap(m->val).id : m->val.id});
    else
        jump(join, {});
    cur = else_b;
    return else_part(otherwise, m->opt, m->err, join, r, t, pos);
}

OptVal Lower::else_part(const ast::Else& otherwise, bool opt, const Ty& err, int64_t join, int64_t r, const Ty& t,
                        const ast::Pos& pos) {
    auto end = [&]() -> OptVal {
        seal(join);
        cur = join;
        return Val{r, r >= 0 ? t : Ty::Unit()};
    };
    switch (otherwise.kind()) {
        case ast::Else::Kind::Fallback: {
            if (!opt) call("rt.err_clear", {}, Ty::Unit());
            if (r < 0) {
                problem(pos, "`else` with a value, but there is no value to replace");
                jump(join, {});
            } else {
                fallback_jump(std::get<ast::Else::Fallback>(otherwise.v).value, t, join, pos);
            }
            return end();
        }
        case ast::Else::Kind::Leave: {
            if (!opt) call("rt.err_clear", {}, Ty::Unit());
            int64_t at = cur;
            lower_stmt(*std::get<ast::Else::Leave>(otherwise.v).stmt);
            if (!left_since(at)) {
                if (r < 0)
                    jump(join, {});
                else
                    problem(pos, "this `else` must leave: `return`, `break` or `continue`");
            }
            return end();
        }
        case ast::Else::Kind::Handler: {
            const auto& h = std::get<ast::Else::Handler>(otherwise.v);
            push_scope();
            if (h.err) {
                if (opt)
                    problem(h.err->pos, "an absent value has no error to bind");
                else
                    bind_error(h.err->name, err);
            } else if (!opt) {
                call("rt.err_clear", {}, Ty::Unit());
            }
            tail_ty.reset();
            if (r >= 0 && !t.is_unknown()) tail_ty = t;
            int64_t at = cur;
            auto v = lower_block(h.body, r >= 0);
            if (v && v->id < 0) v.reset();
            if (!left_since(at)) {
                if (r < 0) {
                    jump(join, {});
                } else if (v) {
                    jump(join, {convert(*v, t, h.pos)});
                } else {
                    if (!failing()) problem(h.pos, "this `else` block needs a value");
                    pop_scope();
                    return std::nullopt;
                }
            }
            pop_scope();
            return end();
        }
    }
    return end();
}

// Whether the code lowered since block b left it for good: the current block
// is closed, or `break` and `continue` moved on to a block nothing reaches.
bool Lower::left_since(int64_t b) const { return done() || (cur != b && preds[cur].empty() && sealed[cur]); }

// ---- Else chains: every optional `?` inside jumps to the one else part ----

bool Lower::receiver_try(const ast::Expr& e) {
    if (e.kind() == ast::Expr::Kind::Try) {
        const ast::Expr& x = *std::get<ast::Expr::Try>(e.v).expr;
        return fallible_call(x) ? receiver_try(x) : true;
    }
    return chain_try(e);
}

bool Lower::chain_try(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    auto args_try = [&](const std::vector<ast::Arg>& args) {
        for (const auto& a : args)
            if (receiver_try(a.value)) return true;
        return false;
    };
    switch (e.kind()) {
        case K::Call: return args_try(std::get<ast::Expr::Call>(e.v).args);
        case K::Method: {
            const auto& m = std::get<ast::Expr::Method>(e.v);
            return receiver_try(*m.recv) || args_try(m.args);
        }
        case K::Member: return receiver_try(*std::get<ast::Expr::Member>(e.v).recv);
        case K::Index: {
            const auto& i = std::get<ast::Expr::Index>(e.v);
            return receiver_try(*i.recv) || receiver_try(*i.index);
        }
        case K::Unary: return receiver_try(*std::get<ast::Expr::Unary>(e.v).operand);
        case K::Binary: {
            const auto& b = std::get<ast::Expr::Binary>(e.v);
            return receiver_try(*b.lhs) || receiver_try(*b.rhs);
        }
        case K::Try: return receiver_try(*std::get<ast::Expr::Try>(e.v).expr);
        default: return false;
    }
}

OptVal Lower::lower_else_chain(const ast::Expr& e, const ast::Else& otherwise, const ast::Pos& pos) {
    int64_t fallback = new_block();
    else_targets.push_back(fallback);
    auto got = lower_value(e, std::nullopt);
    else_targets.pop_back();
    if (!got) return std::nullopt;
    bool opt = got->ty.tag == TyTag::Opt;
    Ty t = opt ? got->ty.t() : got->ty;
    int64_t join = new_block();
    int64_t r = -1;
    if (!t.is_unit()) {
        r = new_value(t, "");
        blocks[join].params.push_back(r);
    }
    int64_t ok_b = new_block();
    if (opt)
        branch(op(Opcode::Ne, {got->id, konst(0, Ty::Int())}, Ty::Bool()), ok_b, {}, fallback, {});
    else
        jump(ok_b, {});
    seal(ok_b);
    seal(fallback);
    cur = ok_b;
    if (r >= 0)
        jump(join, {opt ? unwrap(*got).id : got->id});
    else
        jump(join, {});
    cur = fallback;
    return else_part(otherwise, true, Ty::Unknown(), join, r, t, pos);
}

void Lower::lower_bind_else(const std::string& name, const ast::Pos& pos, const ast::Expr& value,
                            const ast::Else& otherwise) {
    auto v = lower_else(value, otherwise, pos);
    if (v && v->id >= 0)
        declare(name, v->ty, copy_if_place(value, *v));
    else
        declare(name, Ty::Unknown(), -1);
}

void Lower::lower_handle(const ast::Expr& value, const ast::Else& otherwise) {
    lower_else(value, otherwise, expr_pos(value));
}

void Lower::handler_jump(const ast::Else::Handler& h, const Ty& want, int64_t join) {
    if (h.err) {
        problem(h.err->pos, "an absent value has no error to bind");
        return;
    }
    int64_t at = cur;
    auto v = lower_block(h.body, true);
    if (left_since(at)) return;
    if (!v || v->id < 0) {
        if (!failing()) problem(h.pos, "this `else` block needs a value");
        return;
    }
    jump(join, {convert(*v, want, h.pos)});
}

}  // namespace zyl::mir

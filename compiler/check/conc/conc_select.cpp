// The `select` statement: the channel of each arm, at most one `after` and
// one `closed` arm, and the arm bodies with their received values.
#include "ast/walk.hpp"
#include "check/calls/args.hpp"
#include "check/conc/conc_select.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/late/lateknow.hpp"
#include "check/own/ownership.hpp"
#include "check/testing/fixtures.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Gives the element type of the arm's channel. Unknown stands both for an expression that failed
// to type and for one reported here, so the arm's other checks still run against some type.
Ty select_channel(Checker& c, const ast::Expr& ch, const std::string& what) {
    Ty t = c.expr(ch);
    if (t.is(K::Unknown)) return t;
    if (t.is(K::Conc) && t.name == "Channel") return t.inner();
    c.err_help(Rule::conc_select_3, expr_pos(ch), "a " + what + " arm waits on a `Channel`, but this is " + c.show(t),
             "make it with `Channel[T](capacity)`");
    return unknown_ty();
}

// Goes over the arms twice: first the operations, which type the channels and count the kinds of
// arm, then the bodies. The checks between need the whole count, since a `closed` arm may come
// after the receive that requires it.
Ty select_stmt(Checker& c, const std::vector<ast::SelectArm>& arms, ast::Pos at) {
    c.sync_sites.insert(check::pos_key(at));
    std::vector<Ty> elems;
    int64_t moving = 0, receiving = 0;
    std::optional<ast::Pos> first_after, first_closed, last_closed;
    auto duplicate = [&](Rule r, const char* kind, ast::Pos here, ast::Pos first) {
        c.push(Diag::new_(rules::code(r), here, std::string("a `select` has at most one `") + kind + "` arm")
                 .with_note(first, std::string("the first `") + kind + "` arm is here"));
    };
    for (const auto& arm : arms) {
        Ty elem = Ty::of(K::Unit);
        if (auto* r = std::get_if<ast::SelectOp::Recv>(&arm.op.v)) {
            elem = select_channel(c, r->chan, "receive");
            ++receiving;
            ++moving;
        } else if (auto* s = std::get_if<ast::SelectOp::Send>(&arm.op.v)) {
            elem = select_channel(c, s->chan, "send");
            // The value is wrapped as an argument so that the arm is checked like `ch.send(v)`,
            // with one parameter of the channel's element type.
            ast::Arg a;
            a.value = s->value;
            check_call(c, "send", plain_sig(false, {elem}, Ty::of(K::Unit)), {}, {a}, nullptr, arm.pos, std::nullopt);
            if (is_unique(c, elem)) take(c, s->value, Rule::own_uniq_2);
            ++moving;
        } else if (auto* af = std::get_if<ast::SelectOp::After>(&arm.op.v)) {
            Ty t = c.expr(af->ms, Ty::of(K::Int));
            ast::Pos mp = expr_pos(af->ms);
            if (!c.unhandled_failure(t, mp) && !c.accepts(Ty::of(K::Int), t))
                c.type_mismatch(Rule::conc_select_4, mp, Ty::of(K::Int), t);
            if (first_after) duplicate(Rule::conc_select_4, "after", arm.pos, *first_after);
            else first_after = arm.pos;
        } else {
            if (first_closed) duplicate(Rule::conc_select_5, "closed", arm.pos, *first_closed);
            else first_closed = arm.pos;
            // Follows each `closed` arm while `first_closed` stays at the first, so the error for
            // a `select` without receives points at the last one.
            last_closed = arm.pos;
        }
        // Every arm adds an entry, unit for `after` and `closed`, because `elems[k]` is read below
        // by the arm's index.
        elems.push_back(elem);
    }
    if (moving == 0)
        c.err_help(Rule::conc_select_2, at, "a `select` needs at least one arm that receives or sends",
                 "to wait without a channel, call `time.sleep_ms(ms)`");
    if (receiving > 0 && !first_closed) {
        c.err_help(Rule::conc_select_5, at, "a `select` that receives needs a `closed =>` arm",
                 "add `closed =>` with what to do once every channel it receives from is closed and empty, such as "
                 "`break`");
        // One receive arm: Go's receive from a closed channel goes on with
        // the zero value, which a closed arm doing the same work keeps.
        // Offered: a select written here first may have meant another end.
        std::string zero;
        const ast::SelectOp::Recv* one = nullptr;
        for (size_t k = 0; k < arms.size(); ++k)
            if (auto* r = std::get_if<ast::SelectOp::Recv>(&arms[k].op.v)) {
                one = r;
                const Ty& t = elems[k];
                // An element without a simple zero value leaves `zero` empty, and then no fix is
                // attached. For `v` received from a `Channel[int]` the fix text has `v := 0`.
                zero = t.is(K::Str) ? "\"\"" : t.is(K::Int) ? "0" : t.is(K::Float) ? "0.0" : t.is(K::Bool) ? "false" : "";
            }
        if (receiving == 1 && one && one->var != "_" && !zero.empty())
            c.diags.back() = c.diags.back().with_fix("add a `closed =>` arm that does the receive's work with `" +
                                                              one->var + " := " + zero + "`, as Go's closed channel gives",
                                                          {fix::select_closed_fix(at, one->var, zero)});
    }
    if (receiving == 0 && last_closed)
        c.err_help(Rule::conc_select_5, *last_closed,
                 "a `closed` arm runs when the channels of the receive arms are closed, but this `select` has none",
                 "remove the `closed` arm");
    // The statement ends control flow only if it has an `after` or `closed` arm and no body can
    // run on. A receive arm and a `closed` arm that both return give `Never`; if one runs on, or
    // if there are just send arms, the type is unit.
    bool never = first_after || first_closed;
    for (size_t k = 0; k < arms.size(); ++k) {
        size_t mark = c.locals.size();
        // The received value is a local of its arm alone, as `end_scope` cuts back to `mark`; `_`
        // declares nothing.
        if (auto* r = std::get_if<ast::SelectOp::Recv>(&arms[k].op.v); r && r->var != "_" && declare(c, r->var, r->var_pos))
            c.push_local(Local{r->var, elems[k], false, 0, r->var_pos});
        if (!c.block(arms[k].body, false).is(K::Never)) never = false;
        end_scope(c, mark);
    }
    return never ? Ty::of(K::Never) : Ty::of(K::Unit);
}

}  // namespace zyl::check

// The `select` statement: a row table of its receive and send arms, one
// runtime wait that names the arm to run, then the arms' bodies tested in
// source order against that code.
#include "mir/lower/control/control.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/core/subsystems.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "rules/rules.hpp"

namespace zyl::mir {

namespace {

// Row codes count up from 0, so the negative codes can't collide with a row number when the wait's
// result is compared with each arm's code.
constexpr int64_t CODE_AFTER = -1;
constexpr int64_t CODE_CLOSED = -2;
constexpr int64_t ROW_RECV = 0;
constexpr int64_t ROW_SEND = 1;

// One entry per arm in source order, so codes[k] belongs to s.arms[k]. For an arm without a
// channel, elem is Unit.
struct ArmCode {
    int64_t code;
    Ty elem;
};

// The channel of a receive or send arm, or none with its problem reported.
OptVal arm_chan(Lower& lw, const ast::Expr& e) {
    auto c = lw.lower_value(e, std::nullopt);
    if (!c) return std::nullopt;
    if (c->ty.tag != TyTag::Chan) {
        lw.problem(expr_pos(e), "a `select` arm on a `" + c->ty.name() + "`");
        return std::nullopt;
    }
    return c;
}

// The word a send row carries: a str as itself, anything else in its
// present-optional form; a unique value moves into the channel.
std::optional<int64_t> send_word(Lower& lw, const Val& c, const ast::Expr& value) {
    const Ty e = c.ty.e();
    auto v = lw.lower_value(value, e);
    if (!v) return std::nullopt;
    // The element type is only the expected type for the lowering. No conversion follows, so a
    // value whose type still differs is reported.
    if (!same_ty(v->ty, e)) {
        lw.problem(expr_pos(value), "`send` of `" + v->ty.name() + "` on `" + c.ty.name() + "`");
        return std::nullopt;
    }
    int64_t w = v->id;
    // The arm may not be the one taken: no local's last use.
    note_enum_send(lw, value, e, false);
    if (is_uniq(lw, e))
        uniq_move(lw, value);
    else
        w = lw.copy_if_place(value, *v);
    return chan_word(lw, Val{w, e});
}

}  // namespace

void lower_select(Lower& lw, const ast::Stmt::Select& s) {
    int64_t n = 0;
    for (const auto& arm : s.arms)
        if (arm.op.kind() == ast::SelectOp::Kind::Recv || arm.op.kind() == ast::SelectOp::Kind::Send) n++;
    // Three words per row and one more: two receives, a send and an `after` give n = 3 and a size
    // of 8 * (3 * 3 + 1) = 80.
    int64_t table = lw.call("rt.alloc", {lw.konst(8 * (3 * n + 1), Ty::Int()), lw.konst(13, Ty::Int())}, Ty::Int());
    int64_t time = lw.konst(0, Ty::Int());
    int64_t flag = 0;
    bool bounded = false;
    std::vector<ArmCode> codes;
    int64_t row = 0;
    // Every channel, sent value and time is lowered here, ahead of the wait, so a send's value is
    // computed even when another arm is taken. Returning early is fine for codes, which is indexed
    // only after this loop has finished.
    for (const auto& arm : s.arms) {
        if (const auto* r = std::get_if<ast::SelectOp::Recv>(&arm.op.v)) {
            auto c = arm_chan(lw, r->chan);
            if (!c) return;
            lw.call("rt.sel_row",
                    {table, lw.konst(row, Ty::Int()), lw.konst(ROW_RECV, Ty::Int()), c->id, lw.konst(0, Ty::Int())},
                    Ty::Unit());
            // Only receives and sends advance row: the arms receive, `after`, send get the codes
            // 0, -1, 1.
            codes.push_back({row++, c->ty.e()});
        } else if (const auto* d = std::get_if<ast::SelectOp::Send>(&arm.op.v)) {
            auto c = arm_chan(lw, d->chan);
            if (!c) return;
            auto w = send_word(lw, *c, d->value);
            if (!w) return;
            lw.call("rt.sel_row", {table, lw.konst(row, Ty::Int()), lw.konst(ROW_SEND, Ty::Int()), c->id, *w},
                    Ty::Unit());
            codes.push_back({row++, c->ty.e()});
        } else if (const auto* a = std::get_if<ast::SelectOp::After>(&arm.op.v)) {
            auto ms = lw.lower_value(a->ms, Ty::Int());
            if (!ms) return;
            if (ms->ty.tag != TyTag::Int) {
                lw.problem(expr_pos(a->ms), "an `after` time of `" + ms->ty.name() + "`");
                return;
            }
            time = ms->id;
            // The flag tells an `after` of 0 apart from having no `after`, since time is 0 in both
            // cases.
            flag = 1;
            bounded = true;
            codes.push_back({CODE_AFTER, Ty::Unit()});
        } else {
            bounded = true;
            codes.push_back({CODE_CLOSED, Ty::Unit()});
        }
    }
    int64_t nk = lw.konst(n, Ty::Int());
    int64_t r = lw.call("rt.sel_wait", {table, nk, time, lw.konst(flag, Ty::Int())}, Ty::Int());
    // Both checks stand before the first arm test, and each leaves lw.cur on its passing block, so
    // no body runs once a message was found.
    trap_if_message(lw, lw.call("rt.sel_sent_closed", {table, nk, r}, Ty::Int()), rules::code(Rule::conc_share_4),
                    s.pos);
    trap_if_message(lw, lw.call("rt.sel_deadlock", {r}, Ty::Int()), rules::code(Rule::conc_task_7), s.pos);
    int64_t join = lw.new_block();
    for (size_t k = 0; k < s.arms.size(); k++) {
        const ast::SelectArm& arm = s.arms[k];
        const ArmCode& ac = codes[k];
        int64_t match = lw.new_block(), next = lw.new_block();
        lw.branch(lw.op(Opcode::Eq, {r, lw.konst(ac.code, Ty::Int())}, Ty::Bool()), match, {}, next, {});
        // The branch above is the sole predecessor of both blocks, so they can be sealed at once.
        lw.seal(match);
        lw.seal(next);
        lw.cur = match;
        lw.push_scope();
        if (const auto* rv = std::get_if<ast::SelectOp::Recv>(&arm.op.v)) {
            // The received word is fetched in the matching block only, and even for `_`, which
            // just declares no variable.
            int64_t got = lw.call("rt.sel_got", {table, lw.konst(ac.code, Ty::Int())}, Ty::Int());
            int64_t v = chan_value(lw, got, ac.elem);
            if (rv->var != "_") {
                lw.declare(rv->var, ac.elem, v);
                uniq_declared(lw, rv->var);
            }
        }
        lw.lower_block(arm.body, false);
        // A body that already finished its block, as by returning, adds no edge to join.
        if (!lw.done()) lw.jump(join, {});
        lw.pop_scope();
        lw.cur = next;
    }
    // This is the path where no code matched. With an `after` or closed arm it counts as
    // unreachable; otherwise it goes on past the `select` without running a body.
    if (bounded)
        lw.finish(unreachable_term());
    else
        lw.jump(join, {});
    // Sealing waits until here because each arm, and the path above, may still add a predecessor.
    lw.seal(join);
    lw.cur = join;
    // No predecessor is left when the `select` is bounded and every body finished its own block.
    if (lw.preds[join].empty()) lw.finish(unreachable_term());
}

}  // namespace zyl::mir

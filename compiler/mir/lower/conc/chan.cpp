// Methods of a channel value: each one runtime call. A channel carries one
// word per value, never 0, so the word 0 is "no value" and a receive gives
// an optional: a str as itself, an integer-like value as 2v + 1 when it
// fits in 63 bits (its box otherwise, always even), anything else in its
// present-optional form. The tagged word spares a box per value sent.
#include "mir/lower/control/control.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/collections/lists.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/collections/flat.hpp"
#include "mir/lower/system/oscalls.hpp"
#include "mir/lower/conc/tasks.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/lower/own/unique.hpp"
#include "rules/rules.hpp"

namespace zyl::mir {

namespace {

const std::string& RULE_CHAN = rules::code(Rule::conc_share_4);

// Ints, chars, sized integers and plain enums: carried as tagged words.
bool tagged_elem(Lower& lw, const Ty& e) {
    return tag_in(e, {TyTag::Int, TyTag::Char, TyTag::Sized}) || (e.tag == TyTag::Enum && is_flat(lw, e.n));
}

}  // namespace

int64_t chan_word(Lower& lw, const Val& v) {
    if (v.ty.tag == TyTag::Str) return v.id;
    if (tagged_elem(lw, v.ty)) return lw.call("rt.chan_word", {v.id}, Ty::Int());
    return present(lw, v).id;
}

int64_t chan_opt(Lower& lw, int64_t w, const Ty& e) {
    Ty o = Ty::Opt(e);
    if (tagged_elem(lw, e)) return lw.call("rt.chan_opt", {w}, o);
    return lw.op(Opcode::Copy, {w}, o);
}

int64_t chan_value(Lower& lw, int64_t w, const Ty& e) {
    if (!tagged_elem(lw, e)) return unwrap_word(lw, Val{w, Ty::Opt(e)});
    if (e.tag == TyTag::Enum) return lw.op(Opcode::Copy, {lw.call("rt.chan_unword", {w}, Ty::Int())}, e);
    return lw.call("rt.chan_unword", {w}, e);
}

std::optional<Ty> chan_type_of(Lower& lw, const std::vector<ast::TypeRef>& targs) {
    if (targs.size() != 1) return std::nullopt;
    auto e = lw.type_of(targs[0]);
    if (!e) return std::nullopt;
    if (e->tag == TyTag::Str) return Ty::Chan(*e);
    if (tag_in(*e, {TyTag::Opt, TyTag::Unit, TyTag::Fn}) || !can_be_optional(*e)) return std::nullopt;
    return Ty::Chan(*e);
}

// `Channel[T](n)`: the runtime judges the capacity before the channel exists.
OptVal lower_chan_new(Lower& lw, const std::vector<ast::TypeRef>& targs, const std::vector<ast::Arg>& args,
                      const ast::Pos& pos) {
    if (targs.size() != 1 || args.size() != 1 || args[0].label) return lw.unsupported(pos, "this `Channel`");
    auto t = chan_type_of(lw, targs);
    if (!t) return lw.unsupported(pos, "a `Channel` of this type");
    auto cap = lw.lower_value(args[0].value, Ty::Int());
    if (!cap) return std::nullopt;
    if (cap->ty.tag != TyTag::Int) return lw.unsupported(pos, "a `Channel` capacity of `" + cap->ty.name() + "`");
    trap_if_message(lw, lw.call("rt.chan_cap_fault", {cap->id}, Ty::Int()), RULE_CHAN, pos);
    return Val{lw.call("rt.chan_new_cap", {cap->id}, *t), *t};
}

// A received 0 is a closed, drained channel, or a wait that gave up on a
// deadlock; only the second leaves a fault pending.
void chan_none_check(Lower& lw, int64_t v, const ast::Pos& pos) {
    int64_t none = lw.new_block(), next = lw.new_block();
    lw.branch(lw.op(Opcode::Eq, {v, lw.konst(0, Ty::Int())}, Ty::Bool()), none, {}, next, {});
    lw.seal(none);
    lw.cur = none;
    chan_deadlock_trap(lw, pos);
    lw.jump(next, {});
    lw.seal(next);
    lw.cur = next;
}

// `task.select(cs)` of a list value: its channels go into the wait's table
// in order, one slot each, as a list written out fills it.
static OptVal select_of_list(Lower& lw, const ast::Expr& e, const ast::Pos& pos) {
    auto l = lw.lower_value(e, std::nullopt);
    if (!l) return std::nullopt;
    if (l->ty.tag != TyTag::List || l->ty.e().tag != TyTag::Chan)
        return lw.unsupported(expr_pos(e), "`task.select` of `" + l->ty.name() + "`");
    int64_t n = lw.op(Opcode::Len, {l->id}, Ty::Int());
    int64_t bytes = lw.op(Opcode::Mul, {lw.op(Opcode::Add, {n, lw.konst(1, Ty::Int())}, Ty::Int()), lw.konst(8, Ty::Int())},
                          Ty::Int());
    int64_t table = lw.call("rt.alloc", {bytes, lw.konst(13, Ty::Int())}, Ty::Int());
    int64_t head = lw.new_block(), inside = lw.new_block(), out = lw.new_block();
    int64_t i = lw.new_value(Ty::Int(), "");
    lw.blocks[head].params.push_back(i);
    lw.jump(head, {lw.konst(0, Ty::Int())});
    lw.cur = head;
    lw.branch(lw.op(Opcode::Lt, {i, n}, Ty::Bool()), inside, {}, out, {});
    lw.seal(inside);
    lw.cur = inside;
    lw.call("rt.chan_slot", {table, i, list_elem_in_range(lw, l->id, i, l->ty.e())}, Ty::Unit());
    lw.jump(head, {lw.op(Opcode::Add, {i, lw.konst(1, Ty::Int())}, Ty::Int())});
    lw.seal(head);
    lw.seal(out);
    lw.cur = out;
    Ty o = Ty::Opt(Ty::Int());
    int64_t x = lw.call("rt.chan_select", {table, n}, o);
    chan_none_check(lw, x, pos);
    return Val{x, o};
}

// `task.select([a, b, c])`: the index of a listed channel with a value.
OptVal lower_chan_select(Lower& lw, const std::vector<ast::Arg>& args, const ast::Pos& pos) {
    if (args.size() != 1 || args[0].label) return lw.unsupported(pos, "this `task.select`");
    const auto* list = std::get_if<ast::Expr::ListLit>(&args[0].value.v);
    if (!list) return select_of_list(lw, args[0].value, pos);
    const int64_t n = (int64_t)list->items.size();
    int64_t table = lw.call("rt.alloc", {lw.konst((n + 1) * 8, Ty::Int()), lw.konst(13, Ty::Int())}, Ty::Int());
    for (int64_t k = 0; k < n; k++) {
        const ast::Expr& item = list->items[(size_t)k];
        auto c = lw.lower_value(item, std::nullopt);
        if (!c) return std::nullopt;
        if (c->ty.tag != TyTag::Chan) return lw.unsupported(expr_pos(item), "`task.select` of `" + c->ty.name() + "`");
        lw.call("rt.chan_slot", {table, lw.konst(k, Ty::Int()), c->id}, Ty::Unit());
    }
    Ty o = Ty::Opt(Ty::Int());
    int64_t x = lw.call("rt.chan_select", {table, lw.konst(n, Ty::Int())}, o);
    chan_none_check(lw, x, pos);
    return Val{x, o};
}

OptVal lower_chan_method(Lower& lw, const Val& r, const std::string& name, const ast::Pos& pos,
                                const std::vector<ast::Arg>& args) {
    const Ty e = r.ty.e();
    for (const auto& a : args)
        if (a.label || a.mutable_) return lw.unsupported(pos, "this method call");
    Ty o = Ty::Opt(e);
    if (name == "send" && args.size() == 1) {
        auto v = lw.lower_value(args[0].value, e);
        if (!v) return std::nullopt;
        if (!same_ty(v->ty, e))
            return lw.unsupported(pos, "`send` of `" + v->ty.name() + "` on `" + r.ty.name() + "`");
        note_enum_send(lw, args[0].value, e, true);
        int64_t w = chan_word(lw, Val{lw.copy_if_place(args[0].value, *v), e});
        trap_if_message(lw, lw.call("rt.chan_send", {r.id, w}, Ty::Int()), RULE_CHAN, pos);
        return Val{-1, Ty::Unit()};
    }
    if (name == "recv" && args.empty()) {
        int64_t x = lw.call("rt.chan_recv", {r.id}, Ty::Int());
        chan_none_check(lw, x, pos);
        return Val{chan_opt(lw, x, e), o};
    }
    if (name == "try_recv" && args.empty()) return Val{chan_opt(lw, lw.call("rt.chan_try_recv", {r.id}, Ty::Int()), e), o};
    if (name == "recv_for" && args.size() == 1) {
        auto ms = lw.lower_value(args[0].value, Ty::Int());
        if (!ms) return std::nullopt;
        if (ms->ty.tag != TyTag::Int) return lw.unsupported(pos, "`recv_for` of `" + ms->ty.name() + "`");
        return Val{chan_opt(lw, lw.call("rt.chan_recv_for", {r.id, ms->id}, Ty::Int()), e), o};
    }
    if (name == "close" && args.empty()) {
        trap_if_message(lw, lw.call("rt.chan_close", {r.id}, Ty::Int()), RULE_CHAN, pos);
        return Val{-1, Ty::Unit()};
    }
    return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
}

// `for x in ch`: receives until the channel is closed and empty.
bool lower_chan_for(Lower& lw, const std::string& var, const Val& c, const std::vector<ast::Stmt>& body, bool mutable_,
                    const ast::Pos& at, const ast::Pos& pos) {
    if (mutable_ || c.ty.tag != TyTag::Chan) return false;
    const Ty e = c.ty.e();
    int64_t head = lw.new_block();
    lw.jump(head, {});
    lw.cur = head;
    loop_poll(lw, pos);
    int64_t v = lw.call("rt.chan_recv", {c.id}, Ty::Int());
    int64_t inside = lw.new_block(), exit = lw.new_block(), check = lw.new_block();
    lw.branch(lw.op(Opcode::Ne, {v, lw.konst(0, Ty::Int())}, Ty::Bool()), inside, {}, check, {});
    lw.seal(check);
    lw.cur = check;
    chan_deadlock_trap(lw, at);
    lw.jump(exit, {});
    lw.seal(inside);
    lw.cur = inside;
    lw.declare(var, e, chan_value(lw, v, e));
    loop_back(lw, body, head, exit, pos);
    lw.pop_scope();
    return true;
}

}  // namespace zyl::mir

// Methods of a channel value: each one runtime call. A channel carries one
// word per value: a str as itself, anything else in its present-optional
// form, so the word 0 is "no value" and a receive gives an optional.
#include "mir/lower/control.hpp"
#include "mir/lower/lists.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/oscalls.hpp"
#include "mir/lower/types.hpp"

namespace zyl::mir {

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
        int64_t w = lw.copy_if_place(args[0].value, *v);
        if (e.tag != TyTag::Str) w = present(lw, Val{w, e}).id;
        lw.call("rt.chan_send", {r.id, w}, Ty::Int());
        return Val{-1, Ty::Unit()};
    }
    if ((name == "recv" || name == "try_recv") && args.empty())
        return Val{lw.call(name == "recv" ? "rt.chan_recv" : "rt.chan_try_recv", {r.id}, o), o};
    if (name == "recv_for" && args.size() == 1) {
        auto ms = lw.lower_value(args[0].value, Ty::Int());
        if (!ms) return std::nullopt;
        if (ms->ty.tag != TyTag::Int) return lw.unsupported(pos, "`recv_for` of `" + ms->ty.name() + "`");
        return Val{lw.call("rt.chan_recv_for", {r.id, ms->id}, o), o};
    }
    if (name == "close" && args.empty()) {
        lw.call("rt.chan_close", {r.id}, Ty::Int());
        return Val{-1, Ty::Unit()};
    }
    return lw.unsupported(pos, "`." + name + "()` on `" + r.ty.name() + "`");
}

// `for x in ch`: receives until the channel is closed and empty.
bool lower_chan_for(Lower& lw, const std::string& var, const Val& c, const std::vector<ast::Stmt>& body, bool mutable_,
                           const ast::Pos& pos) {
    if (mutable_ || c.ty.tag != TyTag::Chan) return false;
    const Ty e = c.ty.e();
    Ty o = Ty::Opt(e);
    int64_t head = lw.new_block();
    lw.jump(head, {});
    lw.cur = head;
    loop_poll(lw, pos);
    int64_t v = lw.call("rt.chan_recv", {c.id}, o);
    int64_t inside = lw.new_block(), exit = lw.new_block();
    lw.branch(lw.op(Opcode::Ne, {v, lw.konst(0, Ty::Int())}, Ty::Bool()), inside, {}, exit, {});
    lw.seal(inside);
    lw.cur = inside;
    lw.declare(var, e, unwrap_word(lw, Val{v, o}));
    loop_back(lw, body, head, exit, pos);
    lw.pop_scope();
    return true;
}

}  // namespace zyl::mir

// `if` / `elif` / `else` as a statement or a value: every branch meets in
// one join block, whose one parameter takes each branch's value.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

namespace {

bool ends_with_none(const std::vector<ast::Stmt>& body) {
    if (body.empty()) return false;
    auto e = final_expr(body.back());
    return e && e->kind() == ast::Expr::Kind::NoneLit;
}

bool pending_coll(const Ty& t) { return (t.tag == TyTag::List || t.tag == TyTag::Set) && t.e().is_unknown(); }

// The join type before any branch: the wanted type, else an optional when
// some body ends with `none`, else open.
Ty arms_start(const std::optional<Ty>& want, const std::vector<ast::Branch>& branches,
              const std::optional<std::vector<ast::Stmt>>& els) {
    if (want && !pending_coll(*want)) return *want;
    bool none = els && ends_with_none(*els);
    for (const auto& b : branches)
        none = none || ends_with_none(b.body);
    return none ? Ty::Opt(Ty::Unknown()) : Ty::Unknown();
}

Ty join_arm_ty(const Ty& t, const Ty& v) {
    if (t.tag == TyTag::Opt) {
        if (v.tag == TyTag::Opt) return v;
        return can_be_optional(v) ? Ty::Opt(v) : v;
    }
    return v;
}

}  // namespace

OptVal Lower::lower_if(const std::vector<ast::Branch>& branches, const std::optional<std::vector<ast::Stmt>>& els,
                       const std::optional<ast::Ident>& else_err, const ast::Pos& pos, const std::optional<Ty>& want) {
    if (else_err) return unsupported(else_err->pos, "an `else` that binds an error");
    int64_t join = new_block();
    bool gives = els.has_value() && !(want && want->is_unit());
    int64_t param = -1;
    Ty t = Ty::Unit();
    if (gives) {
        param = new_value(Ty::Unknown(), "");
        blocks[join].params.push_back(param);
        t = arms_start(want, branches, els);
    }
    auto arm = [&](const std::vector<ast::Stmt>& body) {
        tail_ty.reset();
        if (gives && !t.is_unknown()) tail_ty = t;
        auto v = lower_block(body, gives);
        t = arm_end(join, gives, v, pos, t);
    };
    for (const auto& b : branches) {
        std::optional<Val> bound;
        int64_t test;
        if (b.cond.kind() == ast::Cond::Kind::Test) {
            auto c = lower_value(std::get<ast::Cond::Test>(b.cond.v).value, Ty::Bool());
            if (!c) return std::nullopt;
            test = convert(*c, Ty::Bool(), pos);
        } else {
            const auto& bd = std::get<ast::Cond::Bind>(b.cond.v);
            auto x = lower_value(bd.value, std::nullopt);
            if (!x) return std::nullopt;
            if (x->ty.tag != TyTag::Opt)
                return unsupported(bd.pos, "`if " + bd.name + " := e` on a `" + x->ty.name() + "`");
            bound = x;
            int64_t zero = konst(0, Ty::Int());
            test = op("ne", {x->id, zero}, Ty::Bool());
        }
        int64_t yes = new_block();
        int64_t no = new_block();
        branch(test, yes, {}, no, {});
        seal(yes);
        seal(no);
        cur = yes;
        push_scope();
        if (bound) {
            const auto& bd = std::get<ast::Cond::Bind>(b.cond.v);
            // An absent optional is the word 0; a present one holds the value.
            Ty inner = bound->ty.t();
            declare(bd.name, inner, op("copy", {bound->id}, inner));
        }
        arm(b.body);
        pop_scope();
        cur = no;
    }
    if (els) {
        push_scope();
        arm(*els);
        pop_scope();
    } else {
        jump(join, {});
    }
    seal(join);
    cur = join;
    if (!gives) return Val{-1, Ty::Unit()};
    vals[param] = t;
    return Val{param, t};
}

Ty Lower::arm_end(int64_t join, bool gives, const OptVal& v, const ast::Pos& pos, const Ty& t) {
    if (done()) return t;
    if (!gives) {
        jump(join, {});
        return t;
    }
    if (!v) {
        if (!failing()) problem(pos, "this `if` needs a value in every branch");
        jump(join, {});
        return t;
    }
    Ty nt = t;
    if (nt.is_unknown() || (nt.tag == TyTag::Opt && nt.t().is_unknown()))
        nt = join_arm_ty(nt, v->ty);
    else
        nt = widen_arms(join, *v, nt, pos);
    jump(join, {convert(*v, nt, pos)});
    return nt;
}

}  // namespace zyl::mir

// `if` / `elif` / `else` as a statement or a value: every branch meets in
// one join block, whose one parameter takes each branch's value.
#include "mir/lower/errors.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/unique.hpp"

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
              const ast::OptBox<std::vector<ast::Stmt>>& els) {
    if (want && !pending_coll(*want)) return *want;
    bool none = els && ends_with_none(*els);
    for (const auto& b : branches)
        none = none || ends_with_none(b.body);
    return none ? Ty::Opt(Ty::Unknown()) : Ty::Unknown();
}

}  // namespace

Ty join_arm_ty(const Ty& t, const Ty& v) {
    if (t.tag == TyTag::Opt) {
        if (v.tag == TyTag::Opt) return v.t().is_unknown() ? t : v;
        return can_be_optional(v) ? Ty::Opt(v) : v;
    }
    return v;
}

OptVal Lower::lower_if(const std::vector<ast::Branch>& branches, const ast::OptBox<std::vector<ast::Stmt>>& els,
                       const ast::OptBox<ast::Ident>& else_err, const ast::Pos& pos, const std::optional<Ty>& want) {
    int64_t join = this->new_block();
    bool gives = els.has_value() && !(want && want->is_unit());
    int64_t param = -1;
    Ty t = Ty::Unit();
    if (gives) {
        param = this->new_value(Ty::Unknown(), "");
        this->blocks[join].params.push_back(param);
        t = arms_start(want, branches, els);
    }
    auto arm = [&](const std::vector<ast::Stmt>& body) {
        this->tail_ty.reset();
        if (gives && !t.is_unknown()) this->tail_ty = t;
        auto v = this->lower_block(body, gives);
        t = this->arm_end(join, gives, v, pos, t);
    };
    // The error of a failed call in an `if name := f()` goes to `else err`.
    std::optional<Ty> err_ty;
    for (const auto& b : branches) {
        std::optional<Val> bound;
        int64_t test;
        bool failed_call = false;
        if (b.cond.kind() == ast::Cond::Kind::Test) {
            auto c = this->lower_value(std::get<ast::Cond::Test>(b.cond.v).value, Ty::Bool());
            if (!c) return std::nullopt;
            test = this->convert(*c, Ty::Bool(), pos);
        } else {
            const auto& bd = std::get<ast::Cond::Bind>(b.cond.v);
            auto m = lower_maybe(*this, bd.value);
            if (!m) return std::nullopt;
            bound = m->val;
            test = m->ok;
            failed_call = !m->opt;
            if (failed_call && !err_ty) err_ty = m->err;
        }
        int64_t yes = this->new_block();
        int64_t no = this->new_block();
        this->branch(test, yes, {}, no, {});
        this->seal(yes);
        this->seal(no);
        this->cur = yes;
        this->push_scope();
        if (bound) {
            // Opened only where it is present.
            Val inner = failed_call ? *bound : unwrap(*this, *bound);
            const auto& bd = std::get<ast::Cond::Bind>(b.cond.v);
            this->declare(bd.name, inner.ty, inner.id);
            // A value made by the condition (a call) is owned by the name
            // it binds; one read from a place stays with that place.
            using EK = ast::Expr::Kind;
            if (bd.value.kind() != EK::Name && bd.value.kind() != EK::Member && bd.value.kind() != EK::Index)
                uniq_declared(*this, bd.name, &bd.value);
        }
        arm(b.body);
        this->pop_scope();
        this->cur = no;
        if (failed_call && !else_err) this->call("rt.err_clear", {}, Ty::Unit());
    }
    if (els) {
        this->push_scope();
        if (else_err) {
            if (err_ty)
                bind_error(*this, else_err->name, *err_ty);
            else
                this->problem(else_err->pos, "an absent value has no error to bind");
        }
        arm(*els);
        this->pop_scope();
    } else {
        this->jump(join, {});
    }
    this->seal(join);
    this->cur = join;
    if (!gives) return Val{-1, Ty::Unit()};
    this->vals[param] = t;
    return Val{param, t};
}

Ty Lower::arm_end(int64_t join, bool gives, const OptVal& v, const ast::Pos& pos, const Ty& t) {
    if (this->done()) return t;
    if (!gives) {
        this->jump(join, {});
        return t;
    }
    if (!v) {
        if (!this->failing()) this->problem(pos, "this `if` needs a value in every branch");
        this->jump(join, {});
        return t;
    }
    Ty nt = t;
    if (nt.is_unknown() || (nt.tag == TyTag::Opt && nt.t().is_unknown()))
        nt = join_arm_ty(nt, v->ty);
    else
        nt = this->widen_arms(join, *v, nt, pos);
    this->jump(join, {this->convert(*v, nt, pos)});
    return nt;
}

}  // namespace zyl::mir

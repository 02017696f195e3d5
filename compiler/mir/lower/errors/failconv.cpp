// Text failures: a `str` error raised as text, an absent value under `?`,
// and the conversion of a failure that none of a function's declared error
// types names into a `Fail` when the function declares `Fail`.
#include "mir/lower/errors/errors.hpp"

#include "ast/walk.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/text/strings.hpp"
#include "mir/lower/core/tree.hpp"

namespace zyl::mir {

namespace {

// The generic declaration the function being lowered is an instance of,
// and what its type parameters are bound to; null for any other function.
const GenFn* instance_of(Lower& lw, const Binds** binds = nullptr) {
    const auto* inst = lw.gen.inst_of.find(lw.fn_name);
    if (!inst) return nullptr;
    if (binds) *binds = &inst->second;
    return lw.gen.fns.find(inst->first);
}

}  // namespace

std::optional<std::vector<ast::TypeRef>> declared_errors(Lower& lw) {
    const ast::FnDecl* d = lw.fn_decl.find(lw.fn_name);
    // An instance of a generic function or method has its declaration's key.
    if (const GenFn* g = d ? nullptr : instance_of(lw)) d = &g->decl;
    if (!d || !d->ret || d->ret->shape.kind() != ast::TypeShape::Kind::Fallible) return std::nullopt;
    const auto& f = std::get<ast::TypeShape::Fallible>(d->ret->shape.v);
    if (f.errors) return *f.errors;
    if (f.ok) return std::vector<ast::TypeRef>{**f.ok};
    return std::nullopt;
}

namespace {

std::optional<std::string> named(const ast::TypeRef& t) {
    if (t.shape.kind() != ast::TypeShape::Kind::Named) return std::nullopt;
    return std::get<ast::TypeShape::Named>(t.shape.v).name;
}

}  // namespace

std::optional<std::vector<int64_t>> fail_union_tags(Lower& lw) {
    if (!lw.fails) return std::nullopt;
    auto errs = declared_errors(lw);
    if (!errs) return std::nullopt;
    std::vector<int64_t> tags;
    bool has_fail = false;
    for (const auto& t : *errs) {
        auto n = named(t);
        if (!n) return std::nullopt;
        auto key = member_key(lw, *n);
        if (!key) return std::nullopt;
        has_fail = has_fail || *key == "Fail";
        tags.push_back(err_tag_hash(*key));
    }
    if (!has_fail) return std::nullopt;
    return tags;
}

bool fails_with_str(Lower& lw) {
    auto errs = declared_errors(lw);
    if (!lw.fails || !errs) return false;
    for (const auto& t : *errs)
        if (named(t) == std::optional<std::string>("str")) return true;
    return false;
}

void text_to_fail(Lower& lw) {
    auto tags = fail_union_tags(lw);
    if (!tags) return;
    int64_t t = lw.call("rt.err_tag_get", {}, Ty::Int());
    int64_t keep = lw.new_block();
    for (int64_t h : *tags) {
        int64_t next = lw.new_block();
        lw.branch(lw.op(Opcode::Eq, {t, lw.konst(h, Ty::Int())}, Ty::Bool()), keep, {}, next, {});
        lw.seal(next);
        lw.cur = next;
    }
    lw.call("rt.err_as_fail", {lw.konst(err_tag_hash("Fail"), Ty::Int())}, Ty::Unit());
    lw.jump(keep, {});
    lw.seal(keep);
    lw.cur = keep;
}

// The text is both the message and the error value.
static void raise_text(Lower& lw, int64_t text, const ast::Pos& pos) {
    lw.call("rt.err_set", {text, trace_line(lw, pos)}, Ty::Unit());
    lw.call("rt.err_value", {text}, Ty::Unit());
    return_zero(lw);
}

// `return v` of a text, in a function that fails with `str` and gives no
// text: the text is raised.
bool raise_returned_text(Lower& lw, const Val& v, const ast::Pos& pos) {
    if (!fails_with_str(lw) || lw.ret.tag == TyTag::Str || v.ty.tag != TyTag::Str) return false;
    raise_text(lw, v.id, pos);
    return true;
}

namespace {

// An instance whose declared success type is a type parameter bound to
// `str` (`fn Box.first(self) T ! str` for `Box[str]`).
bool text_param_result(Lower& lw) {
    const Binds* binds = nullptr;
    const GenFn* g = instance_of(lw, &binds);
    if (!g || !g->decl.ret) return false;
    const auto* fl = std::get_if<ast::TypeShape::Fallible>(&g->decl.ret->shape.v);
    if (!fl || !fl->ok || !fl->errors) return false;
    const auto* n = std::get_if<ast::TypeShape::Named>(&(*fl->ok)->shape.v);
    return n && n->args.empty() && binds->has(n->name);
}

// A text whatever the instance: a literal, or `+` with one.
bool plain_text(const ast::Expr& e) {
    using K = ast::Expr::Kind;
    if (e.kind() == K::Str || e.kind() == K::Interp) return true;
    const auto* b = std::get_if<ast::Expr::Binary>(&e.v);
    return b && b->op == ast::BinOp::Add && (plain_text(*b->lhs) || plain_text(*b->rhs));
}

}  // namespace

// A text raised by a function that fails with `str`, known for one before
// it is lowered. Where the success type is a parameter bound to `str`, the
// checker took a text for the failure, and a value of the parameter's type
// for the success.
bool str_error_return(Lower& lw, const ast::Expr& e, const ast::Pos& pos) {
    if (!fails_with_str(lw)) return false;
    if (lw.ret.tag == TyTag::Str) {
        if (!text_param_result(lw)) return false;
        // A build without the check's record knows a literal only.
        if (!lw.text_raises.count(lw.file * ast::NARROW_FILE + ast::narrow_key(ast::expr_start(e))) && !plain_text(e))
            return false;
        if (auto v = lw.lower_value(e, Ty::Str())) raise_text(lw, v->id, pos);
        return true;
    }
    auto t = recv_ty(lw, e);
    if (!t || t->tag != TyTag::Str) return false;
    auto v = lw.lower_value(e, Ty::Str());
    if (v) raise_text(lw, v->id, pos);
    return true;
}

// `?` on an absent value in a function that fails with `Fail` or `str`.
bool absent_as_text(Lower& lw, const ast::Expr* context, const ast::Pos& pos) {
    auto tags = fail_union_tags(lw);
    if (!tags && !fails_with_str(lw)) return false;
    int64_t text = lw.str_value("a value is absent");
    if (context) {
        auto c = lw.lower_value(*context, Ty::Str());
        if (!c) return true;
        text = lw.convert(*c, Ty::Str(), expr_pos(*context));
    }
    lw.call("rt.err_set", {text, trace_line(lw, pos)}, Ty::Unit());
    if (tags)
        lw.call("rt.err_as_fail", {lw.konst(err_tag_hash("Fail"), Ty::Int())}, Ty::Unit());
    else
        lw.call("rt.err_value", {text}, Ty::Unit());
    return_zero(lw);
    return true;
}

}  // namespace zyl::mir

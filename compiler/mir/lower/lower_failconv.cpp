// Text failures: a `str` error raised as text, an absent value under `?`,
// and the conversion of a failure that none of a function's declared error
// types names into a `Fail` when the function declares `Fail`.
#include "mir/lower/lower_ctx.hpp"

namespace zyl::mir {

std::optional<std::vector<ast::TypeRef>> Lower::declared_errors() {
    const ast::FnDecl* d = fn_decl.find(fn_name);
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

std::optional<std::vector<int64_t>> Lower::fail_union_tags() {
    if (!fails) return std::nullopt;
    auto errs = declared_errors();
    if (!errs) return std::nullopt;
    std::vector<int64_t> tags;
    bool has_fail = false;
    for (const auto& t : *errs) {
        auto n = named(t);
        if (!n) return std::nullopt;
        auto key = member_key(*n);
        if (!key) return std::nullopt;
        has_fail = has_fail || *key == "Fail";
        tags.push_back(err_tag_hash(*key));
    }
    if (!has_fail) return std::nullopt;
    return tags;
}

bool Lower::fails_with_str() {
    auto errs = declared_errors();
    if (!fails || !errs) return false;
    for (const auto& t : *errs)
        if (named(t) == std::optional<std::string>("str")) return true;
    return false;
}

void Lower::text_to_fail() {
    auto tags = fail_union_tags();
    if (!tags) return;
    int64_t t = call("rt.err_tag_get", {}, Ty::Int());
    int64_t keep = new_block();
    for (int64_t h : *tags) {
        int64_t next = new_block();
        branch(op(Opcode::Eq, {t, konst(h, Ty::Int())}, Ty::Bool()), keep, {}, next, {});
        seal(next);
        cur = next;
    }
    call("rt.err_as_fail", {konst(err_tag_hash("Fail"), Ty::Int())}, Ty::Unit());
    jump(keep, {});
    seal(keep);
    cur = keep;
}

// A text raised by a function that fails with `str`: the text is both the
// message and the error value.
bool Lower::str_error_return(const ast::Expr& e, const ast::Pos& pos) {
    if (!fails_with_str() || ret.tag == TyTag::Str) return false;
    auto t = recv_ty(e);
    if (!t || t->tag != TyTag::Str) return false;
    auto v = lower_value(e, Ty::Str());
    if (!v) return true;
    call("rt.err_set", {v->id, trace_line(pos)}, Ty::Unit());
    call("rt.err_value", {v->id}, Ty::Unit());
    return_zero();
    return true;
}

// `?` on an absent value in a function that fails with `Fail` or `str`.
bool Lower::absent_as_text(const ast::Expr* context, const ast::Pos& pos) {
    auto tags = fail_union_tags();
    if (!tags && !fails_with_str()) return false;
    int64_t text = str_value("a value is absent");
    if (context) {
        auto c = lower_value(*context, Ty::Str());
        if (!c) return true;
        text = convert(*c, Ty::Str(), expr_pos(*context));
    }
    call("rt.err_set", {text, trace_line(pos)}, Ty::Unit());
    if (tags)
        call("rt.err_as_fail", {konst(err_tag_hash("Fail"), Ty::Int())}, Ty::Unit());
    else
        call("rt.err_value", {text}, Ty::Unit());
    return_zero();
    return true;
}

}  // namespace zyl::mir

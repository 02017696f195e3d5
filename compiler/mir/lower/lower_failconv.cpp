// Text failures: a `str` error raised as text, an absent value under `?`,
// and the conversion of a failure that none of a function's declared error
// types names into a `Fail` when the function declares `Fail`.
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/strings.hpp"

namespace zyl::mir {

std::optional<std::vector<ast::TypeRef>> Lower::declared_errors() {
    const ast::FnDecl* d = this->fn_decl.find(this->fn_name);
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
    if (!this->fails) return std::nullopt;
    auto errs = this->declared_errors();
    if (!errs) return std::nullopt;
    std::vector<int64_t> tags;
    bool has_fail = false;
    for (const auto& t : *errs) {
        auto n = named(t);
        if (!n) return std::nullopt;
        auto key = this->member_key(*n);
        if (!key) return std::nullopt;
        has_fail = has_fail || *key == "Fail";
        tags.push_back(err_tag_hash(*key));
    }
    if (!has_fail) return std::nullopt;
    return tags;
}

bool Lower::fails_with_str() {
    auto errs = this->declared_errors();
    if (!this->fails || !errs) return false;
    for (const auto& t : *errs)
        if (named(t) == std::optional<std::string>("str")) return true;
    return false;
}

void Lower::text_to_fail() {
    auto tags = this->fail_union_tags();
    if (!tags) return;
    int64_t t = this->call("rt.err_tag_get", {}, Ty::Int());
    int64_t keep = this->new_block();
    for (int64_t h : *tags) {
        int64_t next = this->new_block();
        this->branch(this->op("eq", {t, this->konst(h, Ty::Int())}, Ty::Bool()), keep, {}, next, {});
        this->seal(next);
        this->cur = next;
    }
    this->call("rt.err_as_fail", {this->konst(err_tag_hash("Fail"), Ty::Int())}, Ty::Unit());
    this->jump(keep, {});
    this->seal(keep);
    this->cur = keep;
}

// A text raised by a function that fails with `str`: the text is both the
// message and the error value.
bool Lower::str_error_return(const ast::Expr& e, const ast::Pos& pos) {
    if (!this->fails_with_str() || this->ret.tag == TyTag::Str) return false;
    auto t = recv_ty(*this, e);
    if (!t || t->tag != TyTag::Str) return false;
    auto v = this->lower_value(e, Ty::Str());
    if (!v) return true;
    this->call("rt.err_set", {v->id, this->trace_line(pos)}, Ty::Unit());
    this->call("rt.err_value", {v->id}, Ty::Unit());
    this->return_zero();
    return true;
}

// `?` on an absent value in a function that fails with `Fail` or `str`.
bool Lower::absent_as_text(const ast::Expr* context, const ast::Pos& pos) {
    auto tags = this->fail_union_tags();
    if (!tags && !this->fails_with_str()) return false;
    int64_t text = this->str_value("a value is absent");
    if (context) {
        auto c = this->lower_value(*context, Ty::Str());
        if (!c) return true;
        text = this->convert(*c, Ty::Str(), expr_pos(*context));
    }
    this->call("rt.err_set", {text, this->trace_line(pos)}, Ty::Unit());
    if (tags)
        this->call("rt.err_as_fail", {this->konst(err_tag_hash("Fail"), Ty::Int())}, Ty::Unit());
    else
        this->call("rt.err_value", {text}, Ty::Unit());
    this->return_zero();
    return true;
}

}  // namespace zyl::mir

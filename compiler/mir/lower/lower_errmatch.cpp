// Error type tags and error unions: a raised error carries the tag of its
// type's key; a handler that catches one of several error types keeps the
// value, the tag and the text in three locals, and `match` tests the tag.
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

int64_t err_tag_hash(const std::string& name) {
    int64_t h = 0;
    size_t at = 0;
    while (at < name.size())
        h = (h * 31 + (int64_t)text::decode(name, at)) % 2147483647;
    return h == 0 ? 1 : h;
}

// Two error types whose tags agree would catch each other's errors.
void Lower::register_err_tag(const std::string& key, const ast::Pos& pos) {
    int64_t h = err_tag_hash(key);
    auto found = this->err_tags.find(h);
    if (found == this->err_tags.end()) {
        this->err_tags.emplace(h, key);
        return;
    }
    if (found->second == key) return;
    this->problems.push_back(Problem{RULE_ERR_TAG, pos,
                               "error types `" + found->second + "` and `" + key +
                                   "` have the same type tag, so a handler could not tell them apart; rename one"});
}

void Lower::set_err_tag(const Ty& t) {
    if (!tag_in(t, {TyTag::Struct, TyTag::Enum})) return;
    this->call("rt.err_tag", {this->konst(err_tag_hash(t.n), Ty::Int())}, Ty::Unit());
}

void Lower::bind_union_error(const std::string& n) {
    int64_t v = this->call("rt.err_peek_value", {}, Ty::Int());
    int64_t t = this->call("rt.err_tag_get", {}, Ty::Int());
    int64_t s = this->call("rt.err_take", {}, Ty::Str());
    this->declare(n + "$v", Ty::Int(), v);
    this->declare(n + "$t", Ty::Int(), t);
    this->declare(n, Ty::Str(), s);
}

void Lower::bind_error(const std::string& name, const Ty& t) {
    if (t.is_unknown()) {
        this->bind_union_error(name);
        return;
    }
    int64_t b = this->call("rt.err_take_value", {}, Ty::Int());
    this->declare(name, t, this->op("copy", {b}, t));
}

std::optional<std::string> Lower::union_scrutinee(const ast::Expr& e) const {
    if (e.kind() != ast::Expr::Kind::Name) return std::nullopt;
    const std::string& n = std::get<ast::Expr::Name>(e.v).name;
    for (size_t k = this->scopes.size(); k-- > 0;) {
        if (!this->scopes[k].has(n)) continue;
        if (this->scopes[k].has(n + "$t")) return n;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> Lower::member_key(const std::string& name) {
    if (auto k = this->type_key(name)) return this->error_types.has(*k) ? k : std::nullopt;
    if (auto k = this->enum_key(name)) return this->error_types.has(*k) ? k : std::nullopt;
    if (name == "Absent" || name == "Trapped") return name;
    return std::nullopt;
}

std::optional<Lower::UnionMember> Lower::union_member(const ast::Pattern& pat) {
    if (pat.kind() != ast::Pattern::Kind::Variant) {
        this->problem(pattern_pos(pat), "a `match` on an error union takes its member types and their variants (err.match.1)");
        return std::nullopt;
    }
    const auto& v = std::get<ast::Pattern::Variant>(pat.v);
    std::string full = v.qualifier ? *v.qualifier + "." + v.name : v.name;
    if (auto k = this->member_key(full)) {
        if (v.bindings) {
            this->problem(v.pos, "the member pattern `" + full + "` takes no fields; in its arm the value is a `" + full +
                               "` (err.match.2)");
            return std::nullopt;
        }
        return UnionMember{*k, ""};
    }
    if (v.qualifier) {
        auto ek = this->member_key(*v.qualifier);
        if (ek && this->enums.has(*ek)) return UnionMember{*ek, v.name};
        if (ek)
            this->problem(v.pos, "`" + *v.qualifier + "` is not an error enum, so it has no variant `" + v.name +
                               "` (err.match.1)");
        else
            this->problem(v.pos, "`" + *v.qualifier + "` is not an error type of this union (err.match.1)");
        return std::nullopt;
    }
    this->problem(v.pos, "`" + full + "` is not an error type of this union (err.match.1)");
    return std::nullopt;
}

Ty Lower::member_ty(const std::string& key) const { return this->enums.has(key) ? Ty::Enum(key) : Ty::Struct(key); }

// The caught error's value word, as a value of the member's type.
OptVal Lower::member_value(const std::string& n, const std::string& key) {
    auto vk = this->lookup(n + "$v");
    if (!vk) return std::nullopt;
    Ty t = this->member_ty(key);
    return Val{this->op("copy", {this->read_var(*vk, this->cur)}, t), t};
}

bool Lower::union_test(const std::string& n, const ast::Pattern& pat, int64_t tag, int64_t yes, int64_t no) {
    if (pat.kind() == ast::Pattern::Kind::Wildcard) {
        this->jump(yes, {});
        return true;
    }
    if (pat.kind() == ast::Pattern::Kind::Alt) {
        const auto& alts = std::get<ast::Pattern::Alt>(pat.v).alts;
        for (size_t k = 0; k < alts.size(); k++) {
            if (k + 1 == alts.size()) return this->union_test(n, alts[k], tag, yes, no);
            int64_t other = this->new_block();
            if (!this->union_test(n, alts[k], tag, yes, other)) return false;
            this->seal(other);
            this->cur = other;
        }
        return false;
    }
    auto m = this->union_member(pat);
    if (!m) return false;
    int64_t q = this->op("eq", {tag, this->konst(err_tag_hash(m->key), Ty::Int())}, Ty::Bool());
    if (m->variant.empty()) {
        this->branch(q, yes, {}, no, {});
        return true;
    }
    // The member's tag matched: test the enum's own case tag.
    int64_t inner = this->new_block();
    this->branch(q, inner, {}, no, {});
    this->seal(inner);
    this->cur = inner;
    auto v = this->member_value(n, m->key);
    if (!v) return false;
    return this->test_pattern(pat, *v, this->enum_tag(m->key, v->id), yes, no);
}

void Lower::union_bind(const std::string& n, const ast::Pattern& pat) {
    if (pat.kind() != ast::Pattern::Kind::Variant) return;
    auto m = this->union_member(pat);
    if (!m || m->key == "Absent") return;
    auto v = this->member_value(n, m->key);
    if (!v) return;
    this->declare(n, v->ty, v->id);
    if (!m->variant.empty()) this->bind_fields(pat, *v);
}

OptVal Lower::lower_union_match(const std::string& n, const std::vector<ast::Arm>& arms, const ast::Pos& pos,
                                const std::optional<Ty>& want) {
    auto tk = this->lookup(n + "$t");
    if (!tk) return std::nullopt;
    int64_t tag = this->read_var(*tk, this->cur);
    int64_t join = this->new_block();
    int64_t result = this->new_value(Ty::Unknown(), "");
    this->blocks[join].params.push_back(result);
    bool gives = !(want && want->is_unit());
    if (!gives) this->blocks[join].params.clear();
    Ty rty = gives && want ? *want : Ty::Unknown();
    for (const auto& a : arms) {
        if (this->done()) break;
        int64_t body = this->new_block(), next = this->new_block();
        if (!this->union_test(n, a.pat, tag, body, next)) return std::nullopt;
        this->seal(body);
        this->cur = body;
        this->push_scope();
        this->union_bind(n, a.pat);
        if (a.guard) {
            auto c = this->lower_value(*a.guard, Ty::Bool());
            if (!c) return std::nullopt;
            int64_t ok = this->new_block();
            this->branch(this->convert(*c, Ty::Bool(), pos), ok, {}, next, {});
            this->seal(ok);
            this->cur = ok;
        }
        this->tail_ty.reset();
        if (gives && !rty.is_unknown()) this->tail_ty = rty;
        auto v = this->lower_block(a.body, gives);
        if (v && v->id < 0) v.reset();
        rty = this->arm_end(join, gives, v, pos, rty);
        this->pop_scope();
        this->seal(next);
        this->cur = next;
    }
    // Without a checker nothing proves the arms cover every member, so an
    // error that no arm takes stops the program with its text.
    if (!this->done()) {
        auto sk = this->lookup(n);
        int64_t head = this->str_value("no arm of this `match` takes the error: ");
        int64_t msg = sk ? this->call("rt.str_cat", {head, this->read_var(*sk, this->cur)}, Ty::Str()) : head;
        this->message_trap(msg, RULE_NO_ARM, "match", pos);
    }
    this->seal(join);
    this->cur = join;
    if (!gives) return Val{-1, Ty::Unit()};
    this->vals[result] = rty;
    return Val{result, rty};
}

}  // namespace zyl::mir

// Error type tags and error unions: a raised error carries the tag of its
// type's key; a handler that catches one of several error types keeps the
// value, the tag and the text in three locals, and `match` tests the tag.
#include "host/text.hpp"
#include "mir/lower/lower_ctx.hpp"
#include "mir/lower/lower_rules.hpp"

namespace zyl::mir {

// Turns the keys of error types into integer tags, and lowers the binding and the matching of a
// caught error on top of them. bind_error leaves an error of unknown type as the locals `n$v`,
// `n$t` and `n`; union_scrutinee later recognises such a name by its `n$t`. lower_union_match then
// takes the arms in order: union_test branches on the tag, and union_bind gives the name the
// member's type inside the arm. Raising and testing both compute tags with err_tag_hash, so they
// agree as long as both use the same key.
int64_t err_tag_hash(const std::string& name) {
    int64_t h = 0;
    size_t at = 0;
    // The remainder keeps `h` below 2147483647, so `h * 31` plus a character stays well inside 64
    // bits. For "ab" it goes 97, then 97 * 31 + 98 = 3105.
    while (at < name.size())
        h = (h * 31 + (int64_t)text::decode(name, at)) % 2147483647;
    // No key ever gets the tag 0; an empty name also ends up as 1.
    return h == 0 ? 1 : h;
}

// Two error types whose tags agree would catch each other's errors.
void Lower::register_err_tag(const std::string& key, const ast::Pos& pos) {
    int64_t h = err_tag_hash(key);
    auto found = err_tags.find(h);
    if (found == err_tags.end()) {
        err_tags.emplace(h, key);
        return;
    }
    if (found->second == key) return;
    problems.push_back(Problem{RULE_ERR_TAG, pos,
                               "error types `" + found->second + "` and `" + key +
                                   "` have the same type tag, so a handler could not tell them apart; rename one"});
}

void Lower::set_err_tag(const Ty& t) {
    if (!tag_in(t, {TyTag::Struct, TyTag::Enum})) return;
    call("rt.err_tag", {konst(err_tag_hash(t.n), Ty::Int())}, Ty::Unit());
}

void Lower::bind_union_error(const std::string& n) {
    // The value and the tag are read first and the text is taken last, so all three describe the
    // same pending error.
    int64_t v = call("rt.err_peek_value", {}, Ty::Int());
    int64_t t = call("rt.err_tag_get", {}, Ty::Int());
    int64_t s = call("rt.err_take", {}, Ty::Str());
    declare(n + "$v", Ty::Int(), v);
    declare(n + "$t", Ty::Int(), t);
    declare(n, Ty::Str(), s);
}

void Lower::bind_error(const std::string& name, const Ty& t) {
    if (t.is_unknown()) {
        bind_union_error(name);
        return;
    }
    int64_t b = call("rt.err_take_value", {}, Ty::Int());
    declare(name, t, op(Opcode::Copy, {b}, t));
}

std::optional<std::string> Lower::union_scrutinee(const ast::Expr& e) const {
    if (e.kind() != ast::Expr::Kind::Name) return std::nullopt;
    const std::string& n = std::get<ast::Expr::Name>(e.v).name;
    for (size_t k = scopes.size(); k-- > 0;) {
        if (!scopes[k].has(n)) continue;
        // The innermost scope with the name decides. A plain `n` there, such as the one union_bind
        // declares in an arm, hides a union `n` further out.
        if (scopes[k].has(n + "$t")) return n;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> Lower::member_key(const std::string& name) {
    // A name that resolves to a type outside `error_types` ends the search here; it isn't tried as
    // an enum or a built-in name.
    if (auto k = type_key(name)) return error_types.has(*k) ? k : std::nullopt;
    if (auto k = enum_key(name)) return error_types.has(*k) ? k : std::nullopt;
    if (name == "Absent" || name == "Trapped") return name;
    return std::nullopt;
}

std::optional<Lower::UnionMember> Lower::union_member(const ast::Pattern& pat) {
    if (pat.kind() != ast::Pattern::Kind::Variant) {
        problem(pattern_pos(pat), "a `match` on an error union takes its member types and their variants (err.match.1)");
        return std::nullopt;
    }
    const auto& v = std::get<ast::Pattern::Variant>(pat.v);
    std::string full = v.qualifier ? *v.qualifier + "." + v.name : v.name;
    // The whole name is tried first, so `a.B` can be a member type itself; only when that fails is
    // it read as variant `B` of an enum `a`. An empty variant in the result stands for the whole
    // type.
    if (auto k = member_key(full)) {
        if (v.bindings) {
            problem(v.pos, "the member pattern `" + full + "` takes no fields; in its arm the value is a `" + full +
                               "` (err.match.2)");
            return std::nullopt;
        }
        return UnionMember{*k, ""};
    }
    if (v.qualifier) {
        auto ek = member_key(*v.qualifier);
        if (ek && enums.has(*ek)) return UnionMember{*ek, v.name};
        if (ek)
            problem(v.pos, "`" + *v.qualifier + "` is not an error enum, so it has no variant `" + v.name +
                               "` (err.match.1)");
        else
            problem(v.pos, "`" + *v.qualifier + "` is not an error type of this union (err.match.1)");
        return std::nullopt;
    }
    problem(v.pos, "`" + full + "` is not an error type of this union (err.match.1)");
    return std::nullopt;
}

Ty Lower::member_ty(const std::string& key) const { return enums.has(key) ? Ty::Enum(key) : Ty::Struct(key); }

// The caught error's value word, as a value of the member's type.
OptVal Lower::member_value(const std::string& n, const std::string& key) {
    auto vk = lookup(n + "$v");
    if (!vk) return std::nullopt;
    Ty t = member_ty(key);
    return Val{op(Opcode::Copy, {read_var(*vk, cur)}, t), t};
}

bool Lower::union_test(const std::string& n, const ast::Pattern& pat, int64_t tag, int64_t yes, int64_t no) {
    if (pat.kind() == ast::Pattern::Kind::Wildcard) {
        jump(yes, {});
        return true;
    }
    if (pat.kind() == ast::Pattern::Kind::Alt) {
        const auto& alts = std::get<ast::Pattern::Alt>(pat.v).alts;
        // For `A | B | C`, a miss on A goes on to a new block that tests B, a miss there to one
        // that tests C, and only a miss on C reaches `no`.
        for (size_t k = 0; k < alts.size(); k++) {
            if (k + 1 == alts.size()) return union_test(n, alts[k], tag, yes, no);
            int64_t other = new_block();
            if (!union_test(n, alts[k], tag, yes, other)) return false;
            // Sealed after the call because one alternative can branch here twice: once on the
            // type tag and once on the enum case.
            seal(other);
            cur = other;
        }
        return false;
    }
    auto m = union_member(pat);
    if (!m) return false;
    int64_t q = op(Opcode::Eq, {tag, konst(err_tag_hash(m->key), Ty::Int())}, Ty::Bool());
    if (m->variant.empty()) {
        branch(q, yes, {}, no, {});
        return true;
    }
    // The member's tag matched: test the enum's own case tag.
    int64_t inner = new_block();
    branch(q, inner, {}, no, {});
    seal(inner);
    cur = inner;
    // The word is read as this enum only in `inner`, where the tag has shown its type; before that
    // it could belong to another member.
    auto v = member_value(n, m->key);
    if (!v) return false;
    return test_pattern(pat, *v, enum_tag(m->key, v->id), yes, no);
}

void Lower::union_bind(const std::string& n, const ast::Pattern& pat) {
    // For `_` and alternatives the name is not rebound, so it stays the error's text in the arm.
    if (pat.kind() != ast::Pattern::Kind::Variant) return;
    auto m = union_member(pat);
    if (!m || m->key == "Absent") return;
    auto v = member_value(n, m->key);
    if (!v) return;
    declare(n, v->ty, v->id);
    if (!m->variant.empty()) bind_fields(pat, *v);
}

OptVal Lower::lower_union_match(const std::string& n, const std::vector<ast::Arm>& arms, const ast::Pos& pos,
                                const std::optional<Ty>& want) {
    auto tk = lookup(n + "$t");
    if (!tk) return std::nullopt;
    int64_t tag = read_var(*tk, cur);
    int64_t join = new_block();
    int64_t result = new_value(Ty::Unknown(), "");
    blocks[join].params.push_back(result);
    bool gives = !(want && want->is_unit());
    if (!gives) blocks[join].params.clear();
    Ty rty = gives && want ? *want : Ty::Unknown();
    for (const auto& a : arms) {
        if (done()) break;
        int64_t body = new_block(), next = new_block();
        if (!union_test(n, a.pat, tag, body, next)) return std::nullopt;
        seal(body);
        cur = body;
        push_scope();
        union_bind(n, a.pat);
        if (a.guard) {
            auto c = lower_value(*a.guard, Ty::Bool());
            if (!c) return std::nullopt;
            int64_t ok = new_block();
            // A false guard goes to the same `next` as a failed pattern, so later arms still get
            // their turn; `next` therefore can't be sealed before this branch.
            branch(convert(*c, Ty::Bool(), pos), ok, {}, next, {});
            seal(ok);
            cur = ok;
        }
        tail_ty.reset();
        if (gives && !rty.is_unknown()) tail_ty = rty;
        auto v = lower_block(a.body, gives);
        if (v && v->id < 0) v.reset();
        // The type comes back from each arm and, once known, is the expected type of the next.
        rty = arm_end(join, gives, v, pos, rty);
        pop_scope();
        seal(next);
        cur = next;
    }
    // Without a checker nothing proves the arms cover every member, so an
    // error that no arm takes stops the program with its text.
    if (!done()) {
        // The arm scopes are gone, so `n` is the error's text again.
        auto sk = lookup(n);
        int64_t head = str_value("no arm of this `match` takes the error: ");
        int64_t msg = sk ? call("rt.str_cat", {head, read_var(*sk, cur)}, Ty::Str()) : head;
        message_trap(msg, RULE_NO_ARM, SiteKind::Match, pos);
    }
    seal(join);
    cur = join;
    if (!gives) return Val{-1, Ty::Unit()};
    vals[result] = rty;
    return Val{result, rty};
}

}  // namespace zyl::mir

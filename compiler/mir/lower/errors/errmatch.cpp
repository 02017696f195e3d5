// Error type tags and error unions: a raised error carries the tag of its
// type's key; a handler that catches one of several error types keeps the
// value, the tag and the text in three locals, and `match` tests the tag.
#include "host/text.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/errors/errors.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/control/match.hpp"
#include "mir/lower/errors/traps.hpp"
#include "rules/err_tags.hpp"
#include "mir/lower/core/types.hpp"

namespace zyl::mir {

// Hashes a type key to an integer tag, emits that tag when an error is raised, and lowers a
// `match` on a caught error into a chain of tag comparisons. Raising and matching agree because
// both go through this one hash. `bind_error` creates the locals, `union_scrutinee` recognises a
// name that has them, and `lower_union_match` then tests, binds and lowers the arms in source
// order. The test and the bind both resolve patterns through `union_member`, so they agree on
// which member an arm means.
int64_t err_tag_hash(const std::string& name) { return rules::err_tag_hash(name); }

// Two error types whose tags agree would catch each other's errors.
void register_err_tag(Lower& lw, const std::string& key, const ast::Pos& pos) {
    // Registering the same key twice is harmless. On a clash the first key stays in the map and
    // the second is reported at its own position.
    int64_t h = err_tag_hash(key);
    auto found = lw.err_tags.find(h);
    if (found == lw.err_tags.end()) {
        lw.err_tags.emplace(h, key);
        return;
    }
    if (found->second == key) return;
    lw.problems.push_back(Problem{RULE_ERR_TAG, pos,
                               "error types `" + found->second + "` and `" + key +
                                   "` have the same type tag, so a handler could not tell them apart; rename one"});
}

void set_err_tag(Lower& lw, const Ty& t) {
    // Any other type emits no call here, so the runtime tag is left as it was.
    if (!tag_in(t, {TyTag::Struct, TyTag::Enum})) return;
    lw.call("rt.err_tag", {lw.konst(err_tag_hash(t.n), Ty::Int())}, Ty::Unit());
}

void bind_union_error(Lower& lw, const std::string& n) {
    // The value and tag are read before the text is taken, so all three describe the same pending
    // error; keep this order.
    int64_t v = lw.call("rt.err_peek_value", {}, Ty::Int());
    int64_t t = lw.call("rt.err_tag_get", {}, Ty::Int());
    int64_t s = lw.call("rt.err_take", {}, Ty::Str());
    // For a handler name `e` the locals are `e$v`, `e$t` and `e`. The plain name is the text until
    // an arm redeclares it.
    lw.declare(n + "$v", Ty::Int(), v);
    lw.declare(n + "$t", Ty::Int(), t);
    lw.declare(n, Ty::Str(), s);
}

void bind_error(Lower& lw, const std::string& name, const Ty& t) {
    // An unknown type stands for several possible error types here; a known type needs just the
    // value word, copied to that type.
    if (t.is_unknown()) {
        bind_union_error(lw, name);
        return;
    }
    int64_t b = lw.call("rt.err_take_value", {}, Ty::Int());
    lw.declare(name, t, lw.op(Opcode::Copy, {b}, t));
}

std::optional<std::string> union_scrutinee(const Lower& lw, const ast::Expr& e) {
    if (e.kind() != ast::Expr::Kind::Name) return std::nullopt;
    const std::string& n = std::get<ast::Expr::Name>(e.v).name;
    // The innermost scope declaring the name decides. Inside an arm that has redeclared `e` with
    // its member type, that scope has no `e$t`, so a nested `match` on `e` is not taken for a
    // union match.
    for (size_t k = lw.scopes.size(); k-- > 0;) {
        if (!lw.scopes[k].has(n)) continue;
        if (lw.scopes[k].has(n + "$t")) return n;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> member_key(Lower& lw, const std::string& name) {
    // A name that resolves to a type outside `error_types` stops here; it does not fall through to
    // the three built-in names below.
    if (auto k = lw.type_key(name)) return lw.error_types.has(*k) ? k : std::nullopt;
    if (auto k = enum_key(lw, name)) return lw.error_types.has(*k) ? k : std::nullopt;
    if (name == "Absent" || name == "Trapped" || name == "Cancelled") return name;
    return std::nullopt;
}

std::optional<UnionMember> union_member(Lower& lw, const ast::Pattern& pat) {
    if (pat.kind() != ast::Pattern::Kind::Variant) {
        lw.problem(pattern_pos(pat), "a `match` on an error union takes its member types and their variants (err.match.1)");
        return std::nullopt;
    }
    const auto& v = std::get<ast::Pattern::Variant>(pat.v);
    std::string full = v.qualifier ? *v.qualifier + "." + v.name : v.name;
    // The whole dotted name is tried as a member first. Only if that fails is `A.B` read as
    // variant `B` of error enum `A`.
    if (auto k = member_key(lw, full)) {
        if (v.bindings) {
            lw.problem(v.pos, "the member pattern `" + full + "` takes no fields; in its arm the value is a `" + full +
                               "` (err.match.2)");
            return std::nullopt;
        }
        // An empty variant means the arm takes the whole member, whatever its case.
        return UnionMember{*k, ""};
    }
    if (v.qualifier) {
        auto ek = member_key(lw, *v.qualifier);
        if (ek && lw.enums.has(*ek)) return UnionMember{*ek, v.name};
        if (ek)
            lw.problem(v.pos, "`" + *v.qualifier + "` is not an error enum, so it has no variant `" + v.name +
                               "` (err.match.1)");
        else
            lw.problem(v.pos, "`" + *v.qualifier + "` is not an error type of this union (err.match.1)");
        return std::nullopt;
    }
    lw.problem(v.pos, "`" + full + "` is not an error type of this union (err.match.1)");
    return std::nullopt;
}

Ty member_ty(const Lower& lw, const std::string& key) { return lw.enums.has(key) ? Ty::Enum(key) : Ty::Struct(key); }

// The caught error's value word, as a value of the member's type.
OptVal member_value(Lower& lw, const std::string& n, const std::string& key) {
    auto vk = lw.lookup(n + "$v");
    if (!vk) return std::nullopt;
    Ty t = member_ty(lw, key);
    // The copy gives the stored Int word the member's type, so it is meaningful only once the tag
    // is known to match.
    return Val{lw.op(Opcode::Copy, {lw.read_var(*vk, lw.cur)}, t), t};
}

// Ends the current block with jumps to `yes` or `no` and returns true; false means the pattern
// could not be lowered. Sealing `yes` and `no` is left to the caller, which may still add edges to
// them.
bool union_test(Lower& lw, const std::string& n, const ast::Pattern& pat, int64_t tag, int64_t yes, int64_t no) {
    if (pat.kind() == ast::Pattern::Kind::Wildcard) {
        lw.jump(yes, {});
        return true;
    }
    if (pat.kind() == ast::Pattern::Kind::Alt) {
        const auto& alts = std::get<ast::Pattern::Alt>(pat.v).alts;
        // For `A | B | C`, a failed A goes on to a new block testing B, a failed B to one testing
        // C, and a failed C to the caller's `no`. Each success goes to the shared `yes`.
        for (size_t k = 0; k < alts.size(); k++) {
            if (k + 1 == alts.size()) return union_test(lw, n, alts[k], tag, yes, no);
            int64_t other = lw.new_block();
            if (!union_test(lw, n, alts[k], tag, yes, other)) return false;
            lw.seal(other);
            lw.cur = other;
        }
        return false;
    }
    auto m = union_member(lw, pat);
    if (!m) return false;
    int64_t q = lw.op(Opcode::Eq, {tag, lw.konst(err_tag_hash(m->key), Ty::Int())}, Ty::Bool());
    if (m->variant.empty()) {
        lw.branch(q, yes, {}, no, {});
        return true;
    }
    // The member's tag matched: test the enum's own case tag.
    int64_t inner = lw.new_block();
    // The enum's case is read in a separate block because, before the tag matches, the value word
    // may belong to another type.
    lw.branch(q, inner, {}, no, {});
    lw.seal(inner);
    lw.cur = inner;
    auto v = member_value(lw, n, m->key);
    if (!v) return false;
    return test_pattern(lw, pat, *v, enum_tag(lw, m->key, v->id), yes, no);
}

void union_bind(Lower& lw, const std::string& n, const ast::Pattern& pat) {
    // Wildcard and alternative patterns bind nothing, so in their arms the name is still the error
    // text; the same holds for `Absent`.
    if (pat.kind() != ast::Pattern::Kind::Variant) return;
    auto m = union_member(lw, pat);
    if (!m || m->key == "Absent") return;
    auto v = member_value(lw, n, m->key);
    if (!v) return;
    // This declaration must land in the arm's own scope, where it shadows the text and disappears
    // when the arm ends.
    lw.declare(n, v->ty, v->id);
    if (!m->variant.empty()) bind_fields(lw, pat, *v);
}

OptVal lower_union_match(Lower& lw, const std::string& n, const std::vector<ast::Arm>& arms, const ast::Pos& pos,
                                const std::optional<Ty>& want) {
    auto tk = lw.lookup(n + "$t");
    if (!tk) return std::nullopt;
    int64_t tag = lw.read_var(*tk, lw.cur);
    int64_t join = lw.new_block();
    // The result type is not known until the arms are lowered, so the join parameter starts as
    // unknown and is given `rty` at the end. When unit is wanted the parameter is dropped.
    int64_t result = lw.new_value(Ty::Unknown(), "");
    lw.blocks[join].params.push_back(result);
    bool gives = !(want && want->is_unit());
    if (!gives) lw.blocks[join].params.clear();
    Ty rty = gives && want ? *want : Ty::Unknown();
    // Gathered over all arms beforehand, since the first arm's tail type may depend on how a later
    // arm ends.
    bool tupled = false;
    for (const auto& a : arms)
        tupled = tupled || (!want && tuple_none_end(a.body));
    for (const auto& a : arms) {
        if (lw.done()) break;
        int64_t body = lw.new_block(), next = lw.new_block();
        if (!union_test(lw, n, a.pat, tag, body, next)) return std::nullopt;
        lw.seal(body);
        lw.cur = body;
        lw.push_scope();
        union_bind(lw, n, a.pat);
        if (a.guard) {
            auto c = lw.lower_value(*a.guard, Ty::Bool());
            if (!c) return std::nullopt;
            int64_t ok = lw.new_block();
            // A failed guard goes to `next`, as a failed pattern does, so later arms still get
            // their chance.
            lw.branch(lw.convert(*c, Ty::Bool(), pos), ok, {}, next, {});
            lw.seal(ok);
            lw.cur = ok;
        }
        lw.tail_ty = arm_tail(gives, rty, tupled);
        auto v = lw.lower_block(a.body, gives);
        if (v && v->id < 0) v.reset();
        rty = arm_end(lw, join, gives, v, pos, rty);
        lw.pop_scope();
        // `next` is sealed only now because both the pattern test and the guard can branch to it.
        lw.seal(next);
        lw.cur = next;
    }
    // Without a checker nothing proves the arms cover every member, so an
    // error that no arm takes stops the program with its text.
    if (!lw.done()) {
        // The arm scopes are popped by now, so the name again refers to the caught text.
        auto sk = lw.lookup(n);
        int64_t head = lw.str_value("no arm of this `match` takes the error: ");
        int64_t msg = sk ? lw.call("rt.str_cat", {head, lw.read_var(*sk, lw.cur)}, Ty::Str()) : head;
        message_trap(lw, msg, RULE_NO_ARM, SiteKind::Match, pos);
    }
    // Any arm may have jumped to `join`, so it is sealed after the last one.
    lw.seal(join);
    lw.cur = join;
    if (!gives) return Val{-1, Ty::Unit()};
    lw.vals[result] = rty;
    return Val{result, rty};
}

}  // namespace zyl::mir

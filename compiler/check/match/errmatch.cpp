// `match` on an error union: arms select a member type, or a variant of an
// enum member, and the matched name takes that member's type in the arm.
#include <algorithm>

#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/expr/expr.hpp"
#include "check/late/lateknow.hpp"
#include "check/match/errmatch.hpp"
#include "check/match/patterns.hpp"
#include "check/match/patterns_ops.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;
using P = ast::Pattern;

namespace {

// A member is covered by an earlier `_`, by an arm for the whole member, or once all its variants
// are marked. A struct has no variants, and without the `empty` test its empty list would count as
// fully covered.
bool member_covered(const UnionState& u, bool wildcard, size_t k) {
    if (wildcard || u.whole[k]) return true;
    const auto& vs = u.parts[k].variants;
    return !vs.empty() && std::find(vs.begin(), vs.end(), false) == vs.end();
}

std::string short_name(const std::string& full) {
    auto dot = full.rfind('.');
    return dot == std::string::npos ? full : full.substr(dot + 1);
}

}  // namespace

// Returns an index into `members`, or -1. The written name goes through `alias_written` first and
// is then compared with the declared names of structs and enums; a member of another kind is never
// found.
int64_t member_named(const Checker& c, const std::vector<Ty>& members, const std::string& written, ast::Pos at) {
    std::string n = alias_written(c, written, at);
    for (size_t k = 0; k < members.size(); ++k) {
        const Ty& m = members[k];
        if (m.is(K::Struct) && c.prog.structs[size_t(m.index)].name == n) return int64_t(k);
        if (m.is(K::Enum) && c.prog.enums[size_t(m.index)].name == n) return int64_t(k);
    }
    return -1;
}

static std::string member_list(const Checker& c, const std::vector<Ty>& members) {
    std::vector<std::string> names;
    for (const auto& m : members) names.push_back(c.ty_name(m));
    return list_names(names);
}

// If a member ends in the same short name, the help gives that member's full name instead of the
// whole list: `Error` written for `net.Error` suggests the latter.
void not_member(Checker& c, const std::vector<Ty>& members, const std::string& full, ast::Pos at) {
    std::string help = "match its member types: " + member_list(c, members);
    for (const auto& m : members) {
        std::string t = c.ty_name(m);
        if (t != full && short_name(t) == short_name(full)) help = "write the member's full name: `" + t + "`";
    }
    c.err_help(Rule::err_match_1, at, "`" + full + "` is not an error type of this union", help);
}

// Judges one pattern: marks what it covers in `u` and `cell`, fills `binds`, and returns the type
// the matched name has in the arm. No type comes back when the pattern doesn't pick out one
// member, as with `_`, alternatives and refused patterns. Coverage is marked even for a guarded
// arm; `union_match` undoes that.
std::optional<Ty> member_arm(Checker& c, const std::vector<Ty>& members, const ast::Pattern& p, UnionState& u, bool& cell,
                                      std::vector<Binding>& binds) {
    if (auto* w = std::get_if<P::Wildcard>(&p.v)) {
        // Collected before `cell` is set, because afterwards every member would count as covered.
        // An empty list means that the arm is unreachable.
        std::vector<std::string> open;
        for (size_t k = 0; k < members.size(); ++k)
            if (!member_covered(u, cell, k)) open.push_back(c.ty_name(members[k]));
        if (open.empty())
            c.err(Rule::expr_match_5, w->pos, "this arm can never match; earlier arms cover every member");
        else if (!allows_catch_all(c))
            c.warn_help(Rule::expr_match_3, w->pos,
                      "`_` covers " + list_names(open) + ", so an error type added later won't be flagged here",
                      "list the member types instead of `_`, or mark the function `@allow(\"" +
                          rules::code(Rule::expr_match_3) + "\")`");
        cell = true;
        return std::nullopt;
    }
    // The alternatives share `u`, so a member repeated among them is reported as already covered.
    // They may name different members, so the matched name isn't narrowed.
    if (auto* a = std::get_if<P::Alt>(&p.v)) {
        bool told = false;
        for (const auto& alt : a->alts) {
            auto* v = std::get_if<P::Variant>(&alt.v);
            if (std::holds_alternative<P::Wildcard>(alt.v)) {
                c.err(Rule::expr_match_8, pattern_pos(alt),
                    "`_` can't be one of several alternatives; it already matches everything");
            } else if (v && binds_any(v->bindings)) {
                // It still covers its member.
                std::vector<Binding> scratch;
                // The recursion is wanted for its coverage and errors only. The bindings go to
                // `scratch`, and the names are handed to `alt_binds` with unknown types instead.
                member_arm(c, members, alt, u, cell, scratch);
                std::vector<Binding> named;
                for (const auto& b : *v->bindings) named.push_back(Binding{b.name, b.pos, unknown_ty()});
                alt_binds(c, named, "give this member an arm of its own, or use `_` for its fields", told, binds);
            } else if (v) {
                std::vector<Binding> scratch;
                member_arm(c, members, alt, u, cell, scratch);
            } else {
                member_arm(c, members, alt, u, cell, binds);
            }
        }
        return std::nullopt;
    }
    auto* v = std::get_if<P::Variant>(&p.v);
    // What remains must name a member or a variant, so a literal, for example, is refused here.
    if (!v) {
        c.err_help(Rule::err_match_1, pattern_pos(p), "a `match` on an error union takes its member types, their variants, and `_`",
                 "match its member types: " + member_list(c, members));
        return std::nullopt;
    }
    // A dotted name can be a member with a qualified name or a variant of an enum member. The
    // whole name is tried as a member first, and only then is the qualifier tried alone.
    std::string full = v->qualifier ? *v->qualifier + "." + v->name : v->name;
    if (int64_t k = member_named(c, members, full, v->pos); k >= 0) {
        if (v->bindings) {
            c.err_help(Rule::err_match_2, v->pos, "the member pattern `" + full + "` takes no fields",
                     "write `" + full + " =>`; in the arm, the matched name is a `" + full + "`");
            // The names written stay known, so their uses in the arm add no errors.
            for (const auto& b : *v->bindings) binds.push_back(Binding{b.name, b.pos, unknown_ty()});
        }
        // Tested before the member is marked, or each arm would find itself covered. An enum whose
        // variants were all matched one by one also counts.
        if (member_covered(u, cell, size_t(k)))
            c.err(Rule::expr_match_5, v->pos, "this arm can never match; `" + full + "` is already covered");
        u.whole[size_t(k)] = true;
        return members[size_t(k)];
    }
    if (v->qualifier) {
        if (int64_t k = member_named(c, members, *v->qualifier, v->pos); k >= 0) {
            const Ty& m = members[size_t(k)];
            if (!m.is(K::Enum)) {
                c.err_help(Rule::err_match_1, v->pos,
                         "`" + *v->qualifier + "` is a struct, so it has no variant `" + v->name + "`",
                         "match the whole member: `" + *v->qualifier + " =>`");
                return std::nullopt;
            }
            // The member type is still returned, so the arm's body is checked with the matched
            // name narrowed despite the error.
            if (member_covered(u, cell, size_t(k))) {
                c.err(Rule::expr_match_5, v->pos, "this arm can never match; `" + *v->qualifier + "` is already covered");
                return m;
            }
            // The qualifier has done its work in choosing the member, so the variant goes to
            // `pattern` without it, as in a plain match on that enum. For `E.A(x)` this is `A(x)`
            // against E. The coverage kept for E is passed along and stored back, so arms for
            // other members in between don't disturb it.
            P bare{P::Variant{std::nullopt, v->name, v->bindings, v->pos}};
            Cov part = u.parts[size_t(k)];
            binds = pattern(c, m.index, m.args, bare, part);
            u.parts[size_t(k)] = part;
            return m;
        }
    }
    not_member(c, members, full, v->pos);
    return std::nullopt;
}

// Each arm goes through `member_arm`, then its body is checked with the narrowed name in scope.
// Coverage builds up over the arms in source order and decides both unreachable arms and the final
// error for missing members. The arms must agree on the type that the `match` returns.
Ty union_match(Checker& ck, const ast::Expr& scrutinee, const std::vector<Ty>& members, const std::vector<ast::Arm>& arms,
                        ast::Pos at, const std::optional<Ty>& want, bool need) {
    // Taken and cleared before any arm is checked, so that nested code doesn't pick it up; it is
    // handed to the agreement state below.
    std::optional<Ty> res = std::exchange(ck.tail_res, std::nullopt);
    std::string bound;
    auto* n = std::get_if<ast::Expr::Name>(&scrutinee.v);
    // For any other scrutinee `bound` stays empty: the error is given once and the arms are still
    // checked, but without a narrowed name.
    if (auto l = n ? ck.local(n->name) : std::nullopt; l && l->kind == 0) {
        bound = n->name;
    } else {
        ck.err_help(Rule::err_match_2, expr_pos(scrutinee), "a `match` on an error union works on the name `else err` bound",
                 "write `else err` and `match err`");
    }
    // Both vectors run parallel to `members`. An enum with three variants starts with three false
    // flags; a struct has none and can only be covered whole.
    UnionState u;
    for (const auto& m : members) {
        u.whole.push_back(false);
        Cov c;
        if (m.is(K::Enum)) c.variants.assign(ck.prog.enums[size_t(m.index)].variants.size(), false);
        u.parts.push_back(c);
    }
    bool wildcard = false;
    Agree a = new_agree(want, need, "arm", "`match`");
    a.res = std::move(res);
    for (const auto& arm : arms) {
        // A guard can fail at run time, so a guarded arm covers nothing: `u` is restored and
        // `cell` is dropped. The arm is still judged against the earlier ones, so it can be
        // reported as unreachable.
        UnionState before = u;
        bool cell = wildcard;
        std::vector<Binding> binds;
        auto mt = member_arm(ck, members, arm.pat, u, cell, binds);
        if (arm.guard) u = before;
        else wildcard = cell;
        size_t mark = ck.locals.size();
        // Narrowing adds a second local of the same name with the member's type; the original
        // local isn't changed.
        if (mt && !bound.empty()) ck.push_local(Local{bound, *mt, false, 0, std::nullopt});
        for (const auto& b : binds) {
            if (b.name == "_") continue;
            // A name of a refused pattern is only kept known, never judged.
            if (b.ty.is(K::Unknown)) ck.push_local(Local{b.name, b.ty, false, 0, std::nullopt});
            else bind(ck, Local{b.name, b.ty, false, 0, b.pos}, b.pos);
        }
        // Comes after the locals are pushed, so the guard can use the narrowed name and the
        // pattern's bindings.
        if (arm.guard) condition(ck, *arm.guard);
        ck.arm_bodies.push_back({&arm.body, ck.loop_depth});
        agree_block(ck, a, arm.body, at);
        ck.arm_bodies.pop_back();
        // Drops the narrowed name, the bindings and the arm's own locals, and reports those of
        // them still pending.
        end_scope(ck, mark);
    }
    // An enum with only some variants matched is listed by its own name: with variants A and B and
    // a single arm `E.A`, the error names `E`.
    std::vector<std::string> missing;
    for (size_t k = 0; k < members.size(); ++k)
        if (!member_covered(u, wildcard, k)) missing.push_back(ck.ty_name(members[k]));
    if (!missing.empty())
        ck.push(with_missing_arms(ck, Diag::new_(rules::code(Rule::err_match_3), at,
                                          std::string("this `match` doesn't cover the error ") +
                                              (missing.size() == 1 ? "type" : "types") + " " + list_names(missing))
                                   .with_help("add an arm for each, or a `_` arm"),
                               arms, missing));
    return agree_result(a);
}

}  // namespace zyl::check

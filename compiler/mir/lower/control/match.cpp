// `match`: the scrutinee is computed once, then each arm's pattern is tested
// in source order (or one shared dispatch picks the arm, lower_matchtree),
// the arm's names are bound and its body lowered; every arm meets in one
// join block whose parameter carries the match's value.
#include "host/num.hpp"
#include "host/text.hpp"
#include "mir/lower/control/control.hpp"
#include "mir/lower/data/enums.hpp"
#include "mir/lower/generics/generics.hpp"
#include "mir/lower/core/ctx.hpp"
#include "mir/lower/core/rules.hpp"
#include "mir/lower/control/match.hpp"
#include "mir/lower/data/structs.hpp"
#include "mir/lower/errors/traps.hpp"
#include "mir/lower/core/tree.hpp"
#include "mir/lower/core/types.hpp"
#include "mir/opt/switch_words.hpp"

namespace zyl::mir {

namespace {

// lower_match reports `match` as unsupported for a scrutinee whose type has none of these tags, so
// a new kind of scrutinee needs its tag here as well as a pattern test.
bool match_ty_ok(const Ty& t) {
    return tag_in(t, {TyTag::Int, TyTag::Bool, TyTag::Str, TyTag::Char, TyTag::Struct, TyTag::Enum, TyTag::Tuple,
                      TyTag::Sized});
}

// Looks only at the last statement's final expression; an empty body, or one that ends in no
// expression, counts as not ending in None.
bool ends_with_none_match(const std::vector<ast::Stmt>& body) {
    if (body.empty()) return false;
    auto e = final_expr(body.back());
    return e && e->kind() == ast::Expr::Kind::NoneLit;
}

// Picks the type the result starts from before any arm is lowered. A wanted list or set whose
// element type is still unknown settles nothing, so the arms decide instead: one arm ending in
// None makes the start an optional of unknown, otherwise it is plain unknown. lower_match passes
// this on to arm_tail and arm_end.
Ty match_start(const std::optional<Ty>& want, const std::vector<ast::Arm>& arms) {
    if (want && !(tag_in(*want, {TyTag::List, TyTag::Set}) && want->e().is_unknown())) return *want;
    for (const auto& a : arms)
        if (ends_with_none_match(a.body)) return Ty::Opt(Ty::Unknown());
    return Ty::Unknown();
}

}  // namespace

// For each arm the pattern test ends in `body` or `next`, names are bound in `body`, then the
// guard and the arm's statements follow. A nullopt result means that the scrutinee, a pattern or a
// guard could not be lowered.
OptVal lower_match(Lower& lw, const ast::Expr::Match& m, const std::optional<Ty>& want) {
    auto s = lw.lower_value(*m.scrutinee, std::nullopt);
    if (!s) return std::nullopt;
    if (!match_ty_ok(s->ty)) return lw.unsupported(m.pos, "`match` on `" + s->ty.name() + "`");
    std::string en = s->ty.tag == TyTag::Enum ? s->ty.n : "";
    // For an enum the tag is read once here and shared by every arm's test; for other types `tag`
    // is just the scrutinee's own value.
    int64_t tag = en.empty() ? s->id : enum_tag(lw, en, s->id);
    // Without a wanted type the match still counts as giving a value; only a wanted unit drops the
    // join parameter.
    bool value = !want || !want->is_unit();
    int64_t join = lw.new_block();
    int64_t result = -1;
    Ty rty = Ty::Unknown();
    if (value) {
        // The parameter must exist before the arms, which hand their values to the join, but its
        // type is known only after the last arm. It starts as unknown and is set at the end.
        result = lw.new_value(Ty::Unknown(), "");
        lw.blocks[join].params.push_back(result);
        rty = match_start(want, m.arms);
    }
    bool tupled = false;
    for (const auto& a : m.arms)
        tupled = tupled || (!want && tuple_none_end(a.body));
    // An empty result means no shared dispatch, and the loop below tests arm by arm. Otherwise the
    // dispatch code is already emitted and entry i is arm i's body block.
    std::vector<int64_t> tree = match_tree(lw, m.arms, *s, tag, en, m.pos);
    for (size_t idx = 0; idx < m.arms.size(); idx++) {
        const ast::Arm& arm = m.arms[idx];
        // A negative entry is an arm the dispatch can't reach: it follows the wildcard, or earlier
        // arms own all its keys.
        if (!tree.empty() && tree[idx] < 0) continue;
        if (tree.empty() && lw.done()) break;
        int64_t body = tree.empty() ? lw.new_block() : tree[idx];
        // With a dispatch, -1 is never used as a target: match_tree gives up on a guard ahead of
        // the wildcard, and arms after the wildcard are skipped above.
        int64_t next = tree.empty() ? lw.new_block() : -1;
        if (tree.empty() && !test_pattern(lw, arm.pat, *s, tag, body, next)) return std::nullopt;
        // The test or dispatch has emitted all its jumps to `body` by now; sealing it earlier
        // would miss those from later alternatives of the pattern.
        lw.seal(body);
        lw.cur = body;
        lw.push_scope();
        // Bound before the guard is lowered, because the guard may use the arm's names.
        bind_fields(lw, arm.pat, *s);
        if (arm.guard) {
            auto g = lw.lower_value(*arm.guard, Ty::Bool());
            if (!g) return std::nullopt;
            int64_t pass = lw.new_block();
            // A failed guard goes to the same block as a failed pattern, so the next arm is tried.
            lw.branch(lw.convert(*g, Ty::Bool(), expr_pos(*arm.guard)), pass, {}, next, {});
            lw.seal(pass);
            lw.cur = pass;
        }
        // The count of problems tells a body that failed to lower from one that gives no value for
        // another reason. Only the failed one has its block closed here before arm_end runs.
        size_t mark = lw.problems.size();
        lw.tail_ty = arm_tail(value, rty, tupled);
        auto v = lw.lower_block(arm.body, value);
        if (value && !v && lw.problems.size() > mark) lw.finish(unreachable_term());
        // The type is threaded through the arms in source order: arm_end gets what the earlier
        // arms settled and returns what the next arm starts from.
        rty = arm_end(lw, join, value, v, m.pos, rty);
        lw.pop_scope();
        if (tree.empty()) {
            // Sealed only now, since both the pattern test and the guard may jump to `next`.
            lw.seal(next);
            lw.cur = next;
        }
    }
    if (!tree.empty()) {
        // match_tree has already ended the path of an unmatched value, so nothing jumps to this
        // block and it is closed at once.
        int64_t rest = lw.new_block();
        lw.seal(rest);
        lw.cur = rest;
        lw.finish(unreachable_term());
    } else {
        // With no guard the checker saw an arm for every value: the trap
        // can't be reached, and a text of the value would make a call that
        // keeps a small function out of its callers (armtrap).
        bool guarded = std::any_of(m.arms.begin(), m.arms.end(), [](const ast::Arm& a) { return bool(a.guard); });
        no_arm_trap(lw, *s, m.pos, !guarded && lw.opts.on("armtrap"));
    }
    // Every arm has been lowered, so no further jump to the join can appear.
    lw.seal(join);
    lw.cur = join;
    // A match lowered for unit has no value id; -1 stands in its place.
    if (!value) return Val{-1, Ty::Unit()};
    lw.vals[result] = rty;
    return Val{result, rty};
}

// The checker asks for an arm for every value, but a guard it can't see
// through may still leave a value without one: say which value it was.
void no_arm_trap(Lower& lw, const Val& s, const ast::Pos& pos, bool covered) {
    // No message is built when the block has already ended or lw.in_rt is set; the path just ends
    // as unreachable.
    if (lw.done() || lw.in_rt) {
        lw.finish(unreachable_term());
        return;
    }
    const std::string head = "no arm of this `match` matches ";
    int64_t shown = -1;
    if (covered) {
        // Named by its type below.
    } else if (s.ty.tag == TyTag::Enum && is_flat(lw, s.ty.n)) {
        // For a flat enum the text is the type name, a dot and the variant's name, such as
        // `Color.Red`. If no name can be made, `shown` stays -1 and the message falls back to the
        // type.
        if (auto n = lower_enum_name(lw, s, pos)) shown = lw.call("rt.str_cat", {lw.str_value(s.ty.n + "."), n->id}, Ty::Str());
    } else if (text_gap(lw, s.ty).empty()) {
        shown = value_text(lw, s);
    }
    // A value without a text is named by its type.
    int64_t msg = shown < 0 ? lw.str_value(head + "this `" + s.ty.name() + "` value")
                            : lw.call("rt.str_cat3", {lw.str_value(head + "`"), shown, lw.str_value("`")}, Ty::Str());
    message_trap(lw, msg, RULE_MATCH_NO_ARM, pos);
}

// A trap whose message is computed at run time; the block ends there.
void message_trap(Lower& lw, int64_t msg, const std::string& rule, const ast::Pos& pos) {
    // The site holds only the rule and the position; its text is empty because the message travels
    // as the trap's operand.
    int64_t site = lw.add_site(rule, SiteKind::Tensor, "", pos);
    lw.emit_void(packed(-1, Opcode::Trap, {msg, msg}, 15, 0.0, "", site));
    lw.finish(unreachable_term());
}

// ---- Pattern tests ----

ast::Pos pattern_pos(const ast::Pattern& p) {
    // Works on whichever form the pattern holds, so each alternative of the variant needs a `pos`
    // member.
    return std::visit([](const auto& x) { return x.pos; }, p.v);
}

// Patterns nest as deep as the source writes them.
bool test_pattern(Lower& lw, const ast::Pattern& p, const Val& s, int64_t tag, int64_t yes, int64_t no) {
    if (!lw.enter_nest(pattern_pos(p))) return false;
    bool ok = test_pattern_in(lw, p, s, tag, yes, no);
    lw.leave_nest();
    return ok;
}

// The result says whether the test could be emitted, not whether the pattern matches: that is
// decided at run time by the jump to `yes` or `no`. A successful call ends the current block, so
// the caller must seal and enter another one before emitting more.
bool test_pattern_in(Lower& lw, const ast::Pattern& p, const Val& s, int64_t tag, int64_t yes, int64_t no) {
    using K = ast::Pattern::Kind;
    switch (p.kind()) {
        case K::Wildcard: lw.jump(yes, {}); return true;
        case K::Literal: {
            const auto& l = std::get<ast::Pattern::Literal>(p.v);
            auto c = literal_test(lw, l.value, s, l.pos);
            if (!c) return false;
            lw.branch(*c, yes, {}, no, {});
            return true;
        }
        case K::Alt: {
            const auto& a = std::get<ast::Pattern::Alt>(p.v);
            // For `1 | 2 | 3` a miss on 1 goes to a new block testing 2, a miss there to one
            // testing 3, and only the last miss goes to `no`. Each hit goes straight to `yes`,
            // which therefore gets several predecessors.
            for (size_t k = 0; k < a.alts.size(); k++) {
                bool last = k + 1 == a.alts.size();
                int64_t other = last ? no : lw.new_block();
                if (!test_pattern(lw, a.alts[k], s, tag, yes, other)) return false;
                if (!last) {
                    lw.seal(other);
                    lw.cur = other;
                }
            }
            if (a.alts.empty()) lw.jump(no, {});
            return true;
        }
        case K::Variant: {
            const auto& v = std::get<ast::Pattern::Variant>(p.v);
            // A struct has no variants to tell apart, so the pattern matches without a test;
            // record_bind later picks the fields by name.
            if (s.ty.tag == TyTag::Struct) {
                lw.jump(yes, {});
                return true;
            }
            if (s.ty.tag != TyTag::Enum) {
                lw.problem(v.pos, "variant pattern `" + v.name + "` on `" + s.ty.name() + "`");
                return false;
            }
            int64_t k = case_index(lw, s.ty.n, v.name);
            if (k < 0) {
                lw.problem(v.pos, "`" + s.ty.n + "` has no variant `" + v.name + "`");
                return false;
            }
            int64_t c = lw.op(Opcode::Eq, {tag, lw.konst(k, Ty::Int())}, Ty::Bool());
            lw.branch(c, yes, {}, no, {});
            return true;
        }
        case K::Range: {
            const auto& r = std::get<ast::Pattern::Range>(p.v);
            // Both ends are checked before a block is made. With ends 1 and 5, the value 5 passes
            // the first compare, then passes Le if the range is inclusive and fails Lt if not. A
            // value below the low end skips the second compare.
            auto lo = literal_int(lw, r.lo, s, r.pos);
            if (!lo) return false;
            auto hi = literal_int(lw, r.hi, s, r.pos);
            if (!hi) return false;
            int64_t mid = lw.new_block();
            lw.branch(lw.op(Opcode::Ge, {s.id, lw.konst(*lo, s.ty)}, Ty::Bool()), mid, {}, no, {});
            lw.seal(mid);
            lw.cur = mid;
            lw.branch(lw.op(r.inclusive ? Opcode::Le : Opcode::Lt, {s.id, lw.konst(*hi, s.ty)}, Ty::Bool()), yes, {}, no, {});
            return true;
        }
        case K::TuplePat: return tuple_test(lw, std::get<ast::Pattern::TuplePat>(p.v), s, yes, no);
        case K::BindName:
            // elem_test settles a bare name on a field before it gets here, so this is met by a
            // name that is an arm's whole pattern or one of its alternatives.
            lw.problem(std::get<ast::Pattern::BindName>(p.v).pos,
                    "a name pattern outside a tuple isn't in the native subset yet");
            return false;
        case K::Nested: return nested_test(lw, std::get<ast::Pattern::Nested>(p.v), s, tag, yes, no);
        case K::StructPat: return labeled_test(lw, std::get<ast::Pattern::StructPat>(p.v), s, tag, yes, no);
    }
    return false;
}

// Gives the id of a bool value for the caller to branch on; nullopt comes after a reported type or
// range problem.
std::optional<int64_t> literal_test(Lower& lw, const ast::Literal& l, const Val& s, const ast::Pos& pos) {
    using K = ast::Literal::Kind;
    switch (l.kind()) {
        case K::IntLit: {
            auto n = literal_int(lw, l, s, pos);
            if (!n) return std::nullopt;
            return lw.op(Opcode::Eq, {s.id, lw.konst(*n, Ty::Int())}, Ty::Bool());
        }
        case K::CharLit: {
            auto n = literal_int(lw, l, s, pos);
            if (!n) return std::nullopt;
            return lw.op(Opcode::Eq, {s.id, lw.konst(*n, Ty::Char())}, Ty::Bool());
        }
        case K::StrLit:
            if (s.ty.tag != TyTag::Str) {
                lw.problem(pos, "a `str` pattern on `" + s.ty.name() + "`");
                return std::nullopt;
            }
            return lw.call("rt.str_eq", {s.id, lw.str_value(std::get<ast::Literal::StrLit>(l.v).value)}, Ty::Bool());
        case K::BoolLit:
            if (s.ty.tag != TyTag::Bool) {
                lw.problem(pos, "a `bool` pattern on `" + s.ty.name() + "`");
                return std::nullopt;
            }
            return lw.op(Opcode::Eq, {s.id, lw.konst(std::get<ast::Literal::BoolLit>(l.v).value ? 1 : 0, Ty::Bool())},
                      Ty::Bool());
    }
    return std::nullopt;
}

// Shared by literal tests and range ends. It checks the literal's kind against the scrutinee's
// type before converting, so `'a'` on an int is reported instead of being compared as a number.
std::optional<int64_t> literal_int(Lower& lw, const ast::Literal& l, const Val& s, const ast::Pos& pos) {
    if (l.kind() == ast::Literal::Kind::IntLit) {
        if (!tag_in(s.ty, {TyTag::Int, TyTag::Sized})) {
            lw.problem(pos, "an `int` pattern on `" + s.ty.name() + "`");
            return std::nullopt;
        }
        const std::string& t = std::get<ast::Literal::IntLit>(l.v).value;
        auto v = num::parse_int(t);
        if (!v) {
            lw.problem(pos, "integer literal `" + t + "` out of range");
            return std::nullopt;
        }
        return *v;
    }
    if (l.kind() == ast::Literal::Kind::CharLit) {
        if (s.ty.tag != TyTag::Char) {
            lw.problem(pos, "a `char` pattern on `" + s.ty.name() + "`");
            return std::nullopt;
        }
        const std::string& t = std::get<ast::Literal::CharLit>(l.v).value;
        size_t at = 0;
        // A char is compared by its code point, so `A` gives 65; an empty text gives 0.
        return t.empty() ? 0 : (int64_t)text::decode(t, at);
    }
    lw.problem(pos, "only `int` and `char` ranges are in the native subset yet");
    return std::nullopt;
}

// ---- Bindings ----

void bind_fields(Lower& lw, const ast::Pattern& p, const Val& s) {
    if (!lw.enter_nest(pattern_pos(p))) return;
    bind_fields_in(lw, p, s);
    lw.leave_nest();
}

// Runs with the arm's block current, where the pattern is known to match, so the field loads read
// the right variant. Mismatches return silently here, as reporting them is the test's task.
void bind_fields_in(Lower& lw, const ast::Pattern& p, const Val& s) {
    using K = ast::Pattern::Kind;
    switch (p.kind()) {
        case K::Variant: {
            const auto& v = std::get<ast::Pattern::Variant>(p.v);
            if (!v.bindings) return;
            if (s.ty.tag == TyTag::Struct) {
                record_bind(lw, *v.bindings, s);
                return;
            }
            if (s.ty.tag != TyTag::Enum) return;
            int64_t k = case_index(lw, s.ty.n, v.name);
            if (k < 0) return;
            const auto fields = lw.enums.find(s.ty.n)->at(k).fields;
            // Binding j reads slot j + 1, so the second name comes from slot 2. A `_` takes up its
            // position but emits no load.
            for (size_t j = 0; j < v.bindings->size() && j < fields.size(); j++) {
                const ast::Ident& b = (*v.bindings)[j];
                if (b.name == "_") continue;
                // The name views the matched value; returning it copies.
                lw.param_keys.add(lw.declare(b.name, fields[j].ty, load(lw, s.id, (int64_t)j + 1, fields[j].ty)));
            }
            return;
        }
        case K::Nested: nested_bind(lw, std::get<ast::Pattern::Nested>(p.v), s); return;
        case K::StructPat: labeled_bind(lw, std::get<ast::Pattern::StructPat>(p.v), s); return;
        case K::TuplePat: tuple_bind(lw, std::get<ast::Pattern::TuplePat>(p.v), s); return;
        default: return;
    }
}

}  // namespace zyl::mir

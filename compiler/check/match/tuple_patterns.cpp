// Tuple patterns in `match`: arms checked element by element, the arm that
// matches every tuple, and the names any pattern would bind.
#include "ast/visit.hpp"
#include "check/checker.hpp"
#include "check/expr/expr.hpp"
#include "check/match/nested.hpp"
#include "check/match/patterns.hpp"
#include "check/match/patterns_ops.hpp"
#include "check/match/tuple_patterns.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;
using P = ast::Pattern;

// Appends names in source order and reports nothing itself. Past WALK_DEPTH_LIMIT it returns
// silently, so `out` then lacks the deeper names. The depth is passed by value, so it measures
// nesting alone: siblings at one level share the same count.
static void names_into(const ast::Pattern& p, std::vector<Binding>& out, int64_t depth) {
    if (depth > WALK_DEPTH_LIMIT) return;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, P::Variant>) {
                if (x.bindings)
                    for (const auto& b : *x.bindings) out.push_back(Binding{b.name, b.pos, unknown_ty()});
            } else if constexpr (std::is_same_v<T, P::BindName>) {
                out.push_back(Binding{x.name, x.pos, unknown_ty()});
            } else if constexpr (std::is_same_v<T, P::TuplePat>) {
                for (const auto& e : x.elems) names_into(e, out, depth + 1);
            } else if constexpr (ast::is_one_of<T, P::Nested, P::StructPat>) {
                for (const auto& f : x.fields) names_into(f, out, depth + 1);
            } else if constexpr (ast::is_one_of<T, P::Wildcard, P::Literal, P::Alt, P::Range>) {
                // Binds nothing.
            } else {
                // A pattern kind added to the variant stops the build here until it gets a branch
                // above, so its names can't be dropped unnoticed.
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        p.v);
}

std::vector<Binding> tuple_pattern_names(const ast::Pattern& p) {
    std::vector<Binding> out;
    names_into(p, out, 0);
    return out;
}

static const char* EVERY_CASE = "this arm can never match; earlier arms cover every case";

// Of `cov`, only `wildcard` is read or set here; it means that an earlier arm already matches
// every tuple. Each branch tests it before setting it, or the first such arm would report itself.
std::vector<Binding> tuple_arm(Checker& c, const std::vector<Ty>& elems, const ast::Pattern& p, Cov& cov) {
    Ty whole = Ty::of(K::Tuple);
    whole.args = elems;
    if (auto* w = std::get_if<P::Wildcard>(&p.v)) {
        if (cov.wildcard) c.err(Rule::expr_match_5, w->pos, EVERY_CASE);
        cov.wildcard = true;
        return {};
    }
    if (auto* a = std::get_if<P::Alt>(&p.v)) {
        std::vector<Binding> out;
        // Declared outside the loop so that all alternatives share it; inside, each alternative
        // that binds names would raise its own error.
        bool told = false;
        for (const auto& alt : a->alts) {
            bool covers = true;
            alt_binds(c, elem_pattern(c, whole, alt, covers), "give this alternative an arm of its own, or use `_`", told, out);
        }
        return out;
    }
    if (auto* t = std::get_if<P::TuplePat>(&p.v)) {
        // Starts true and is cleared by any element that can fail to match: `(a, _)` leaves it
        // true and counts like `_`, while `(0, x)` clears it and leaves `cov` as it was.
        bool covers = true;
        auto out = elem_pattern(c, whole, p, covers);
        if (covers) {
            if (cov.wildcard) c.err(Rule::expr_match_5, t->pos, EVERY_CASE);
            cov.wildcard = true;
        }
        return out;
    }
    // A bare name as the whole arm ends here too, and it is reported rather than bound.
    c.err_help(Rule::type_tuple_6, pattern_pos(p), "the value matched is " + c.show(whole) + ", a tuple",
             "match it with a tuple pattern such as `(0, x)`, or `_`");
    return {};
}

// Checks one element against its type and returns its bindings. `covers` is only ever cleared,
// never set to true, so the caller must initialise it to true.
std::vector<Binding> elem_pattern(Checker& c, const Ty& t, const ast::Pattern& p, bool& covers) {
    WalkDepth g(c.depth);
    if (c.depth > WALK_DEPTH_LIMIT) {
        c.gap("a pattern nested too deeply");
        covers = false;
        return {};
    }
    if (std::holds_alternative<P::Wildcard>(p.v)) return {};
    if (auto* b = std::get_if<P::BindName>(&p.v)) {
        // The error doesn't stop the binding: the name is still returned with the element's type,
        // and `covers` stays as it was because a name matches any value.
        if (t.is(K::Enum) && variant_index(c, t.index, b->name)) {
            const std::string& en = c.prog.enums[size_t(t.index)].name;
            c.err_help(Rule::type_tuple_6, b->pos, "`" + b->name + "` here binds a new name; it doesn't match the variant",
                     "write `" + en + "." + b->name + "` to match the variant, or another name to bind the element");
        }
        return {Binding{b->name, b->pos, t}};
    }
    auto* tp = std::get_if<P::TuplePat>(&p.v);
    if (tp && t.is(K::Tuple)) {
        // Must return before the loop below, which indexes `t.args` by the pattern's own element
        // count.
        if (tp->elems.size() != t.args.size()) {
            c.err(Rule::type_tuple_6, tp->pos,
                "this pattern has " + std::to_string(tp->elems.size()) + " elements, but the value is " + c.show(t));
            covers = false;
            return {};
        }
        std::vector<Binding> out;
        for (size_t k = 0; k < tp->elems.size(); ++k) {
            // The same `covers` goes down to every element, so in `((a, 0), b)` the inner `0`
            // clears it for the whole arm.
            auto part = elem_pattern(c, t.args[k], tp->elems[k], covers);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    if (t.is(K::Struct)) {
        std::vector<Binding> out;
        // Handled before `covers` is cleared below, since a struct pattern can be irrefutable;
        // `npat` fills `out` while building the shape that is tested.
        if (!irrefutable(npat(c, t, p, out))) covers = false;
        return out;
    }
    // Every pattern that gets this far counts as partial, even one naming the sole variant of an
    // enum.
    covers = false;
    if (t.is(K::Unknown)) return {};
    if (t.is(K::Enum)) {
        // `pattern` needs one flag per variant. The record is local and dropped on return, so what
        // this element covers isn't carried to other arms.
        Cov fresh;
        fresh.variants.assign(c.prog.enums[size_t(t.index)].variants.size(), false);
        return pattern(c, t.index, t.args, p, fresh);
    }
    if (tp) {
        c.err(Rule::type_tuple_6, tp->pos, "a tuple pattern, but this element is " + c.show(t));
        return {};
    }
    if (literal_matchable(t)) {
        // With arms `(0, 1)` and `(0, 2)`, the second `0` starts from an empty record and isn't
        // measured against the first.
        Cov fresh;
        literal_pattern(c, t, p, fresh);
        return {};
    }
    c.err(Rule::type_tuple_6, pattern_pos(p), "this element is " + c.show(t) + ", which only `_` or a name can match");
    return {};
}

}  // namespace zyl::check

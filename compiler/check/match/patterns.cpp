// `match` expressions: the route chosen by the scrutinee's type, enum arms
// on the flat route, literal and range patterns, and the report of what the
// arms leave uncovered.
#include <algorithm>
#include <cctype>

#include "ast/visit.hpp"
#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/core/uses.hpp"
#include "check/expr/expr.hpp"
#include "check/late/lateknow.hpp"
#include "check/match/errmatch.hpp"
#include "check/match/exhaust.hpp"
#include "check/match/nested.hpp"
#include "check/match/patterns.hpp"
#include "check/match/patterns_ops.hpp"
#include "check/match/tuple_patterns.hpp"
#include "check/stdlib/stdlib.hpp"
#include "host/num.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;
using P = ast::Pattern;

ast::Pos pattern_pos(const ast::Pattern& p) {
    return std::visit([](const auto& x) { return x.pos; }, p.v);
}

// Decides whether match_expr takes the literal route. A sized type qualifies unless it is `f32`,
// which literal_ty and range_pattern leave out as well, so the three tests have to change
// together. `u64` qualifies too, but int_bounds gives it no bounds, so a match on it needs a `_`
// arm.
bool literal_matchable(const Ty& t) {
    if (t.is(K::Sized)) return t.name != "f32";
    return t.is(K::Int) || t.is(K::Str) || t.is(K::Char) || t.is(K::Bool);
}

// Gives the code point of the first character decoded from the text, so that the two ends of a
// character range compare as integers: `a` gives 97. An empty text gives 0, and whatever follows
// the first character is ignored.
int64_t char_code(const std::string& s) {
    if (s.empty()) return 0;
    size_t i = 0;
    return int64_t(text::decode(s, i));
}

// True when at least one field is given a real name. An absent list and a list of `_` alone both
// give false, which lets `A(_) | B(_)` through as alternatives, while `A(x) | B(_)` is reported by
// alt_binds.
bool binds_any(const ast::OptBox<std::vector<ast::Ident>>& names) {
    if (!names) return false;
    return std::any_of(names->begin(), names->end(), [](const ast::Ident& n) { return n.name != "_"; });
}

// Reports names bound inside alternatives, yet still hands them to the arm so that its body raises
// no unknown-name errors. The caller owns `told` and passes the same flag for each alternative,
// which keeps it to one error per pattern however many names are bound.
void alt_binds(Checker& c, const std::vector<Binding>& bs, const std::string& help, bool& told, std::vector<Binding>& out) {
    for (const auto& b : bs) {
        if (b.name == "_") continue;
        if (!told) c.err_help(Rule::expr_match_8, b.pos, "a pattern with alternatives can't bind names", help);
        told = true;
        // For `A(x) | B(x)` the name enters `out` once. It gets the unknown type, since the
        // alternatives may give it different ones.
        bool seen = std::any_of(out.begin(), out.end(), [&](const Binding& o) { return o.name == b.name; });
        if (!seen) out.push_back(Binding{b.name, b.pos, unknown_ty()});
    }
}

// Turns the two ends of a range into integers with the type they share: `'a'..='c'` gives char, 97
// and 99. Mixed ends, strings and bools give nullopt, which range_pattern reports. Neither the
// order of the ends nor whether the last one counts is looked at here.
std::optional<LitRange> literal_range(const ast::Literal& lo, const ast::Literal& hi) {
    auto* li = std::get_if<ast::Literal::IntLit>(&lo.v);
    auto* hi_i = std::get_if<ast::Literal::IntLit>(&hi.v);
    if (li && hi_i) return LitRange{Ty::of(K::Int), num::parse_int(li->value).value_or(0), num::parse_int(hi_i->value).value_or(0)};
    auto* lc = std::get_if<ast::Literal::CharLit>(&lo.v);
    auto* hc = std::get_if<ast::Literal::CharLit>(&hi.v);
    if (lc && hc) return LitRange{Ty::of(K::Char), char_code(lc->value), char_code(hc->value)};
    return std::nullopt;
}

// Counts errors and leaves warnings out. Callers take the number before and after a step to learn
// whether that step failed, so a mere warning doesn't count as a failure.
int64_t error_count(const Checker& c) {
    return int64_t(std::count_if(c.diags.begin(), c.diags.end(), [](const Diag& d) { return !d.warning; }));
}

// Looks for an `@allow` on the function being checked whose argument is the code of the catch-all
// rule. The bounds test comes first because `cur_fn` may be negative or past the end, and then no
// attribute applies.
bool allows_catch_all(const Checker& c) {
    if (c.cur_fn < 0 || size_t(c.cur_fn) >= c.prog.fns.size()) return false;
    for (const auto& a : c.prog.fns[size_t(c.cur_fn)].attrs)
        if (a.name == "allow" && a.arg.value_or("") == rules::code(Rule::expr_match_3)) return true;
    return false;
}

// Gives the field types of variant `v` as they are for this use of the enum: its type parameters
// are paired with the arguments in `e` and substituted in each declared type. With one parameter
// `T` and the argument `int`, a field declared `T` comes out as `int`. Both `e.index` and `v` must
// be valid, as they index without a check.
std::vector<Ty> variant_fields(const Checker& c, const Ty& e, int64_t v) {
    std::vector<Ty> out;
    auto binds = zip_binds(c.enum_params[size_t(e.index)], e.args);
    for (const auto& f : c.variant_types[size_t(e.index)][size_t(v)]) out.push_back(subst(f, binds));
    return out;
}

// The variant names of an enum that the coverage leaves open, in order.
static std::vector<std::string> uncovered(const Checker& c, int64_t e, const Cov& cov) {
    std::vector<std::string> out;
    const auto& vs = c.prog.enums[size_t(e)].variants;
    for (size_t k = 0; k < vs.size() && k < cov.variants.size(); ++k)
        if (!cov.variants[k]) out.push_back(vs[k].name);
    return out;
}

static std::string joined(const std::vector<std::string>& xs, const std::string& sep) {
    std::string out;
    for (size_t k = 0; k < xs.size(); ++k) out += (k ? sep : "") + xs[k];
    return out;
}

// Warns that a `_` hides variants by name, unless the function allows it. `rest` lists variants
// that earlier arms take in part; when it isn't empty the message mentions them, and the suggested
// arm is built from `written` instead of `open`. With `open` as Red and Blue and an empty `rest`,
// the suggestion is `Red | Blue =>`.
void catch_all_warning(Checker& c, const std::vector<std::string>& open, ast::Pos at,
                       const std::vector<std::string>& rest, const std::vector<std::string>& written) {
    if (allows_catch_all(c)) return;
    std::string others = rest.empty() ? "" : " (and the values of " + list_names(rest) + " that no arm above takes)";
    c.warn_help(Rule::expr_match_3, at,
              "`_` covers " + list_names(open) + others + ", so a variant added later won't be flagged here",
              "write `" + joined(rest.empty() ? open : written, " | ") + " =>` instead of `_`, or mark the function `@allow(\"" +
                  rules::code(Rule::expr_match_3) + "\")` to keep the catch-all");
}

// A string literal against an enum: it is reported, and counts as the
// variant it spells.
static void text_pattern(Checker& c, int64_t e, const std::string& s, ast::Pos at, Cov& cov) {
    const auto& en = c.prog.enums[size_t(e)];
    std::optional<std::string> spelt;
    // Leading, trailing and doubled underscores rule the text out before the loop, so each `_` the
    // loop meets stands between two words.
    bool ok = !s.empty() && s.front() != '_' && s.back() != '_' && s.find("__") == std::string::npos;
    std::string name;
    // Builds a capitalised name from the words: `in_progress` becomes `InProgress`, since `up` is
    // set at the start and after each `_`. A digit is copied and clears `up`, so `2d` stays `2d`.
    // Anything but lower-case letters, digits and `_` ends the attempt.
    bool up = true;
    for (char ch : s) {
        if (!ok) break;
        if (ch == '_') {
            up = true;
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
            name += up && ch >= 'a' ? char(ch - 'a' + 'A') : ch;
            up = false;
        } else {
            ok = false;
        }
    }
    if (ok)
        for (const auto& v : en.variants)
            if (v.name == name || text::to_lower(v.name) == text::to_lower(name)) {
                spelt = v.name;
                break;
            }
    std::string msg = "this pattern is a string, but `" + en.name + "` is an enum (" + rules::code(Rule::type_enum_7) + ")";
    if (spelt) {
        c.push(Diag::new_(rules::code(Rule::type_enum_7), at, msg)
                   .with_help("write the variant: `" + *spelt + "`")
                   .with_fix("write `" + *spelt + "`", {fix::replace(at, "\"" + s + "\"", *spelt)}));
        // Marking the variant as covered keeps match_expr from reporting it a second time as a
        // missing arm. When the text spells no variant, the coverage stays as it was.
        for (size_t k = 0; k < en.variants.size() && k < cov.variants.size(); ++k)
            if (en.variants[k].name == *spelt) cov.variants[k] = true;
    } else {
        std::vector<std::string> names;
        for (const auto& v : en.variants) names.push_back(v.name);
        c.err_help(Rule::type_enum_7, at, msg, "write one of its variants: " + list_names(names));
    }
}

// Checks one arm of the flat enum route, marks in `cov` what it takes and returns the names it
// binds. `cov` carries over from arm to arm, so arms must be passed in source order: unreachable
// arms are found by what is already marked. `cov.variants` must have an entry for each variant, as
// variant_pattern indexes it directly.
std::vector<Binding> pattern(Checker& c, int64_t e, const std::vector<Ty>& args, const ast::Pattern& p, Cov& cov) {
    WalkDepth g(c.depth);
    // Alternatives call this function again, so the depth is tested before the pattern is looked
    // at. Past the limit the pattern binds nothing and leaves the coverage alone.
    if (c.depth > WALK_DEPTH_LIMIT) {
        c.gap("a pattern nested too deeply");
        return {};
    }
    const auto& en = c.prog.enums[size_t(e)];
    Ty et = Ty::indexed(K::Enum, e, args);
    std::vector<Binding> out;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, P::Wildcard>) {
                auto open = uncovered(c, e, cov);
                // A `_` is useful only while a variant is open. With Red and Green both marked it
                // is an error although no wildcard came before. Otherwise it gets the catch-all
                // warning, which match_expr removes again when the arm has a guard, because the
                // guard isn't known here.
                if (!cov.wildcard && !open.empty()) {
                    catch_all_warning(c, open, x.pos);
                    cov.wildcard = true;
                } else {
                    c.err(Rule::expr_match_5, x.pos, "this arm can never match; earlier arms cover every case");
                }
            } else if constexpr (std::is_same_v<T, P::Literal>) {
                if (auto* s = std::get_if<ast::Literal::StrLit>(&x.value.v))
                    text_pattern(c, e, s->value, x.pos, cov);
                else
                    c.err(Rule::expr_match_4, x.pos, "`" + en.name + "` is an enum; match it with its variants");
            } else if constexpr (std::is_same_v<T, P::Alt>) {
                bool told = false;
                // Alternatives share one `cov`, so `Red | Red` reports the second as already
                // covered. A `_` among them is refused without setting the wildcard, so variants
                // that nothing else names are still reported as open.
                for (const auto& a : x.alts) {
                    if (std::holds_alternative<P::Wildcard>(a.v)) {
                        c.err(Rule::expr_match_8, pattern_pos(a),
                            "`_` can't be one of several alternatives; it already matches everything");
                    } else if (auto* v = std::get_if<P::Variant>(&a.v); v && binds_any(v->bindings)) {
                        // It still covers its variant.
                        alt_binds(c, variant_pattern(c, et, *v, cov),
                                  "give this variant an arm of its own, or use `_` for its fields", told, out);
                    } else {
                        // The names returned by this call are dropped: alternatives that bind
                        // names through a plain variant pattern went to the branch above.
                        pattern(c, e, args, a, cov);
                    }
                }
            } else if constexpr (std::is_same_v<T, P::Variant>) {
                out = variant_pattern(c, et, x, cov);
            } else if constexpr (std::is_same_v<T, P::Range>) {
                c.err(Rule::expr_match_4, x.pos, "`" + en.name + "` is an enum; match it with its variants");
            } else if constexpr (ast::is_one_of<T, P::TuplePat, P::BindName>) {
                c.err(Rule::type_tuple_6, x.pos, "a tuple pattern, but `" + en.name + "` is an enum; match it with its variants");
                // The names of the refused pattern still reach the arm, so its body doesn't add an
                // unknown-name error for each of them.
                out = tuple_pattern_names(p);
            } else if constexpr (ast::is_one_of<T, P::Nested, P::StructPat>) {
                // Here npat is called for its type checks and its bindings. The coverage shape it
                // returns isn't used, so such a pattern leaves `cov` unchanged; match_expr sends
                // enum matches with nesting arms to the nested route, where shapes are collected.
                npat(c, et, p, out);
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        p.v);
    return out;
}

// Expands the part before the first dot of a qualifier, so that it can be compared with an enum's
// full name. If a file says `use geo.shapes` with the alias `s`, then `s.Color` becomes
// `geo.shapes.Color`. Standard modules are tried first. A qualifier without a dot, or with a head
// that matches nothing, comes back as written.
std::string alias_written(const Checker& c, const std::string& q, ast::Pos at) {
    auto dot = q.find('.');
    if (dot == std::string::npos) return q;
    std::string head = q.substr(0, dot);
    if (auto m = std_module(c, head)) return *m + q.substr(dot);
    const std::string file = file_path_at(c, at);
    for (const auto& u : c.prog.uses) {
        if (!u.alias || u.alias->name != head || u.path.empty() || u.path[0].name == "std") continue;
        // An alias counts only in the file that declares it. Without this test, a `use` in one
        // file would change what the same short name means in another.
        if (file_path_at(c, u.pos) != file) continue;
        std::vector<std::string> names;
        for (const auto& n : u.path) names.push_back(n.name);
        return text::join(names, ".") + q.substr(dot);
    }
    return q;
}

// Checks a variant with plain names for its fields. `et` must be an enum type with its arguments
// filled in, since the field types are derived from them. An unknown variant or a foreign
// qualifier leaves the coverage as it was, apart from the lower-case name that no_variant takes
// for a catch-all.
std::vector<Binding> variant_pattern(Checker& c, const Ty& et, const ast::Pattern::Variant& x, Cov& cov) {
    const auto& en = c.prog.enums[size_t(et.index)];
    if (x.qualifier && alias_written(c, *x.qualifier, x.pos) != en.name) {
        c.err(Rule::expr_match_4, x.pos, "`" + *x.qualifier + "." + x.name + "` isn't a variant of `" + en.name + "`");
        return {};
    }
    auto v = variant_index(c, et.index, x.name);
    if (!v) {
        if (!no_variant(c, en, x.name, x.pos, !x.qualifier && !x.bindings)) return {};
        // Meant as a binding catch-all: it covers the rest and its name
        // reaches the arm, so neither raises a follow-up error.
        cov.wildcard = true;
        return {Binding{x.name, x.pos, unknown_ty()}};
    }
    // Records which variant stands at this position, under a key made from the position. It
    // happens before the reachability test, so an arm that can never match is recorded too.
    c.weak_symbols[check::pos_key(x.pos)] = "variant:" + en.name + "." + x.name;
    // `mine` is true when this arm was the one to mark the variant. The rollback at the end
    // depends on it: an unreachable arm with a faulty field must not take away what an earlier arm
    // covers.
    bool mine = false;
    if (cov.wildcard || cov.variants[size_t(*v)]) {
        c.err(Rule::expr_match_5, x.pos, "this arm can never match; `" + x.name + "` is already covered");
    } else {
        cov.variants[size_t(*v)] = true;
        mine = true;
    }
    if (!x.bindings) return {};
    const auto& decl = en.variants[size_t(*v)];
    // With a wrong number of fields the variant stays marked as covered, so the arm gives one
    // error about the count and none about a missing arm. Beyond this test the names and the field
    // types have equal length and can be indexed together.
    if (x.bindings->size() != decl.fields.size()) {
        field_count(c, decl, int64_t(x.bindings->size()), x.pos);
        // The names still reach the arm, so its body raises no follow-up errors.
        std::vector<Binding> out;
        for (const auto& b : *x.bindings) out.push_back(Binding{b.name, b.pos, unknown_ty()});
        return out;
    }
    auto types = variant_fields(c, et, *v);
    std::vector<Binding> out;
    int64_t before = error_count(c);
    for (size_t k = 0; k < x.bindings->size(); ++k) {
        const auto& b = (*x.bindings)[k];
        // A `_` is kept in the list with its field type, and match_expr skips it when it binds the
        // arm's names. Real names go through nbind, which can report errors; those are what the
        // count taken before the loop detects.
        if (b.name == "_") out.push_back(Binding{"_", b.pos, types[k]});
        else nbind(c, types[k], b.name, b.pos, out);
    }
    // A field in error means the arm can't be counted on to take the whole variant, so its mark is
    // withdrawn. The count covers errors alone; a warning from a field leaves the mark in place.
    if (mine && error_count(c) > before) cov.variants[size_t(*v)] = false;
    return out;
}

// Reports an unknown variant, with the closest real one as a fix if there is one. The result tells
// variant_pattern whether to treat the name as a catch-all binding: it must be bare, begin with a
// lower-case letter and have no similar variant. A misspelt `red` next to `Red` should thus be
// judged by the suggestion first, and as a binding only when there is none.
bool no_variant(Checker& c, const ast::EnumDecl& en, const std::string& n, ast::Pos at, bool bare) {
    Diag d = Diag::new_(rules::code(Rule::expr_name_1), at, "`" + en.name + "` has no variant `" + n + "`");
    std::vector<std::string> names;
    for (const auto& v : en.variants) names.push_back(v.name);
    auto s = suggest(n, names);
    if (s) d = d.replace_fix(n, *s);
    // A lower-case bare name with no variant near it is a binding written
    // the way other languages take the rest.
    bool binding = bare && !s && !n.empty() && std::islower(static_cast<unsigned char>(n[0]));
    if (binding)
        d = d.with_help("a name alone in a pattern is a variant, not a variable: write `_ =>` for the other "
                        "variants and use the matched value itself");
    c.push(std::move(d));
    return binding;
}

// The help spells out the whole pattern with the declared field names: for `Rect` with fields `w`
// and `h` it is `Rect(w, h)`. A variant without fields gets the advice to drop the parentheses.
void field_count(Checker& c, const ast::Variant& decl, int64_t given, ast::Pos at) {
    std::vector<std::string> names;
    for (const auto& f : decl.fields) names.push_back(f.name);
    c.err_help(Rule::expr_match_6, at,
             "`" + decl.name + "` has " + plural(int64_t(decl.fields.size()), "field") + ", but the pattern gives " +
                 std::to_string(given),
             names.empty() ? "write `" + decl.name + "` without parentheses"
                           : "write `" + decl.name + "(" + joined(names, ", ") + ")`, using `_` for fields you don't need");
}

// An integer literal takes on the sized type it is matched against: `5` against `u8` is a `u8`, so
// the equality test in literal_pattern passes. Against `str` it is an `int`, and the mismatch is
// reported with that type.
static Ty literal_ty(const ast::Literal& l, const Ty& t) {
    switch (l.kind()) {
        case ast::Literal::Kind::IntLit: return t.is(K::Sized) && t.name != "f32" ? t : Ty::of(K::Int);
        case ast::Literal::Kind::CharLit: return Ty::of(K::Char);
        case ast::Literal::Kind::StrLit: return Ty::of(K::Str);
        case ast::Literal::Kind::BoolLit: return Ty::of(K::Bool);
    }
    return Ty::of(K::Int);
}

// Makes the key by which literal_pattern finds repeated literals. The kind number in front keeps
// the integer `1` and the string `"1"` apart, and the keys for bools begin with `b`, which no kind
// number does. has_bool builds the same keys, so both must keep to this one form.
static std::string literal_key_patterns(const ast::Literal& l) {
    return std::visit(
        [&](const auto& x) {
            if constexpr (std::is_same_v<std::decay_t<decltype(x)>, ast::Literal::BoolLit>)
                return std::string(x.value ? "b1" : "b0");
            else
                return std::to_string(int(l.kind())) + x.value;
        },
        l.v);
}

static bool has_bool(const Cov& cov, bool v) { return cov.literals.count(literal_key_patterns(ast::Literal{ast::Literal::BoolLit{v}})) > 0; }

// `true` and `false` together cover a bool as a `_` would. The type is tested as well, so this
// can't hold for another type.
static bool both_bools(const Ty& t, const Cov& cov) { return t.is(K::Bool) && has_bool(cov, true) && has_bool(cov, false); }

// The least and greatest value of an integer type whose every value a
// literal pattern can name; none for u64, whose top half no literal reaches.
static std::optional<std::pair<int64_t, int64_t>> int_bounds(const Ty& t) {
    if (t.is(K::Int)) return std::pair{INT64_MIN, INT64_MAX};
    if (!t.is(K::Sized)) return std::nullopt;
    static const std::pair<const char*, std::pair<int64_t, int64_t>> table[] = {
        {"u8", {0, 255}},           {"i8", {-128, 127}},
        {"u16", {0, 65535}},        {"i16", {-32768, 32767}},
        {"u32", {0, 4294967295}},   {"i32", {-2147483648, 2147483647}},
        {"i64", {INT64_MIN, INT64_MAX}},
    };
    for (const auto& [name, b] : table)
        if (t.name == name) return b;
    return std::nullopt;
}

// Whether the literals and ranges of the arms cover every value of an
// integer type (0..=127 and 128..=255 cover a u8), so no `_` is needed.
static bool all_ints(const Ty& t, Cov cov) {
    auto b = int_bounds(t);
    if (!b || cov.spans.empty()) return false;
    std::sort(cov.spans.begin(), cov.spans.end());
    // For a `u8` with 0..=127 and 128..=255, `next` goes from 0 to 128, the second span starts
    // right there and its end reaches 255, so all is covered. Had it started at 129, the gap at
    // 128 would end the walk with false.
    int64_t next = b->first;  // the least value not yet covered
    for (const auto& [lo, hi] : cov.spans) {
        if (lo > next) return false;
        if (hi >= b->second) return true;
        // The maximum is for spans inside earlier ones: after 0..=100, the span 5..=9 must leave
        // `next` at 101. Adding 1 can't overflow, because a span that reaches the top of the type
        // has already returned.
        next = std::max(next, hi + 1);
    }
    return false;
}

// A name in a pattern matched against an `int`, a `char`, a `str` or a
// `bool`. Elsewhere such a name binds the value, or (Rust, Swift) compares
// it with a constant of that name; here it can only be a variant. With the
// scrutinee, a name of the program's constant is that comparison for sure;
// a local's is one reading of two. An arm with a guard already gets no fix:
// a second `if` after the name's would not parse.
static Diag name_on_value(Checker& c, const std::string& name, ast::Pos at, const Ty& t,
                          const ast::Expr* scrutinee = nullptr, bool guarded = false) {
    auto* n = scrutinee ? std::get_if<ast::Expr::Name>(&scrutinee->v) : nullptr;
    // Without a scrutinee that is a plain name, `v` stands in as an example name in the help text.
    // The fix below is then withheld, as it would need a real name to test.
    std::string v = n ? n->name : "v";
    auto local = c.local(name);
    // A local hides a constant of the same name, so the constant is looked up only when there is
    // no such local. This also decides below whether the fix is offered as sure.
    const int64_t* k = local ? nullptr : c.const_ids.find(name);
    bool constant = k, known = constant || local;
    // Only a comparison of one type is sure to be what was meant.
    Ty named = k ? const_type(c, *k) : local ? local->ty : unknown_ty();
    bool fits = !named.is(K::Unknown) && same(named, t);
    std::string help = known ? "a name in a pattern is a variant, never a value to compare with: to compare with `" +
                                   name + "`, test the matched value in a guard: `_ if " + v + " == " + name + " =>`"
                             : "a name in a pattern is a variant, and binds nothing: `_ =>` matches every value, "
                               "which the arm reads by the name it already has; a test goes in a guard, e.g. "
                               "`_ if " + v + " > 0 =>`";
    Diag d = Diag::new_(rules::code(Rule::expr_match_4), at,
                        "`" + name + "` is a variant pattern, but the value matched is " + c.show(t))
                 .with_help(help);
    // The edit needs a matched value that has a name, a known name of the same type in the
    // pattern, and no guard yet. Matching `x` against the constant `MAX`, `MAX =>` becomes `_ if x
    // == MAX =>`. If both names are equal, the test would compare the value with itself, so no
    // edit is made.
    if (n && known && fits && n->name != name && !guarded) {
        // The end column is counted in characters, not bytes, so that a name with letters outside
        // ASCII is replaced exactly.
        std::vector<fix::Edit> e{fix::span(at, {at.line, at.col + int64_t(text::char_count(name))},
                                           "_ if " + v + " == " + name)};
        std::string title = "test `" + v + " == " + name + "` in a guard";
        d = constant ? d.with_sure_fix(title, std::move(e)) : d.with_fix(title, std::move(e));
    }
    return d;
}

// Checks a pattern against an `int`, sized integer, `char`, `str` or `bool` and adds to the
// coverage. Literals go into a set that finds repeats; integers and ranges also go into `spans`,
// which all_ints reads once the arms are done. Names aren't bound here: match_expr collects them
// for the patterns that have some.
void literal_pattern(Checker& c, const Ty& t, const ast::Pattern& p, Cov& cov) {
    WalkDepth g(c.depth);
    if (c.depth > WALK_DEPTH_LIMIT) {
        c.gap("a pattern nested too deeply");
        return;
    }
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, P::Wildcard>) {
                // For a bool, a `_` after both `true` and `false` is as unreachable as one after
                // another `_`. The wildcard is set even then, so the match isn't also reported as
                // incomplete.
                if (cov.wildcard || both_bools(t, cov))
                    c.err(Rule::expr_match_5, x.pos, "this arm can never match; earlier arms cover every case");
                cov.wildcard = true;
            } else if constexpr (std::is_same_v<T, P::Literal>) {
                Ty lt = literal_ty(x.value, t);
                if (lt == t) {
                    // The insert does two jobs: it records the value and tells whether it was
                    // there before. It stands first in the condition so that the key is recorded
                    // even when a wildcard already covers it.
                    if (!cov.literals.insert(literal_key_patterns(x.value)).second || cov.wildcard)
                        c.err(Rule::expr_match_5, x.pos, "this arm can never match; an earlier arm covers this value");
                    // A single integer is stored as a span of one value, so `0`, `1` and `2..=255`
                    // together can cover a `u8`. A literal that doesn't parse into 64 bits adds no
                    // span and so can't help to complete the coverage.
                    if (auto* i = std::get_if<ast::Literal::IntLit>(&x.value.v))
                        if (auto v = num::parse_int(i->value)) cov.spans.push_back({*v, *v});
                } else {
                    std::string msg = "this pattern is " + c.show(lt) + ", but the value matched is " + c.show(t);
                    if (lt.is(K::Str) && t.is(K::Char))
                        c.err_help(Rule::expr_match_7, x.pos, msg, "a character pattern is written in single quotes: `'a'`");
                    else if (lt.is(K::Char) && t.is(K::Str))
                        c.err_help(Rule::expr_match_7, x.pos, msg, "a string pattern is written in double quotes: `\"a\"`");
                    else
                        c.err(Rule::expr_match_7, x.pos, msg);
                }
            } else if constexpr (std::is_same_v<T, P::Alt>) {
                // Alternatives are checked one by one against the same coverage, so `1 | 1`
                // reports its second value as covered.
                for (const auto& a : x.alts) {
                    if (std::holds_alternative<P::Wildcard>(a.v))
                        c.err(Rule::expr_match_8, pattern_pos(a),
                            "`_` can't be one of several alternatives; it already matches everything");
                    else
                        literal_pattern(c, t, a, cov);
                }
            } else if constexpr (std::is_same_v<T, P::Variant>) {
                c.push(name_on_value(c, x.name, x.pos, t));
            } else if constexpr (std::is_same_v<T, P::Range>) {
                if (range_pattern(c, t, x.lo, x.hi, x.inclusive, x.pos, cov.wildcard)) {
                    // range_pattern returns true only when both ends were read as one type, so the
                    // result can be used without a test. An open end is stored as the value before
                    // it: `0..10` becomes the span 0 to 9. Subtracting can't underflow, since an
                    // empty range was refused.
                    auto r = literal_range(x.lo, x.hi);
                    cov.spans.push_back({r->low, x.inclusive ? r->high : r->high - 1});
                }
            } else if constexpr (ast::is_one_of<T, P::TuplePat, P::BindName>) {
                c.err(Rule::type_tuple_6, x.pos, "a tuple pattern, but the value matched is " + c.show(t));
            } else if constexpr (std::is_same_v<T, P::Nested>) {
                c.err_help(Rule::expr_match_4, x.pos, "`" + x.name + "` is a variant pattern, but the value matched is " + c.show(t),
                         "match it with a pattern of its type, or `_`");
            } else if constexpr (std::is_same_v<T, P::StructPat>) {
                c.err_help(Rule::expr_match_14, x.pos,
                         "`" + x.name + "(...)` matches fields by name, but the value matched is " + c.show(t),
                         "match it with a pattern of its type, or `_`");
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        p.v);
}

// True means that the range is well formed and fits the type, so the caller may count it as
// coverage. It stays true for a range that earlier arms make unreachable: that error concerns the
// arm's place, not its values.
bool range_pattern(Checker& c, const Ty& t, const ast::Literal& lo, const ast::Literal& hi, bool inclusive, ast::Pos at,
                            bool covered) {
    auto r = literal_range(lo, hi);
    if (!r) {
        c.err(Rule::expr_match_12, at, "the two ends of a range pattern must both be integers or both characters");
        return false;
    }
    // Integer literals have the type `int`, so an integer range is also accepted on sized
    // integers. Ranges of characters need a `char` exactly.
    if (r->ty == t || (r->ty.is(K::Int) && t.is(K::Sized) && t.name != "f32")) {
        // `5..5` holds nothing and is refused, while `5..=5` holds one value and is accepted. A
        // start above the end is empty in both forms.
        if (r->low > r->high || (r->low == r->high && !inclusive)) {
            c.err_help(Rule::expr_match_12, at,
                     std::string("this range pattern is empty: the start is not below the end of `") +
                         (inclusive ? "..=" : "..") + "`",
                     "write the smaller bound first");
            return false;
        }
        if (covered) c.err(Rule::expr_match_5, at, "this arm can never match; earlier arms cover every case");
        return true;
    }
    c.err(Rule::expr_match_12, at, "this range is of " + c.show(r->ty) + ", but the value matched is " + c.show(t));
    return false;
}

// The fix that adds the given arm lines after the last arm. Not where an
// arm's pattern is in error (other than never matching): a misspelt
// variant is most likely the one missing, and an added arm would then
// stand beside the mended one.
Diag with_missing_arms(const Checker& c, Diag d, const std::vector<ast::Arm>& arms,
                       const std::vector<std::string>& cases) {
    if (arms.empty()) return d;
    // For a lone `_` the search for faulty arms is skipped and the fix is given regardless, since
    // no misspelt arm could be what was meant by it.
    bool named = !(cases.size() == 1 && cases[0] == "_");  // a missing `_` is no misspelt arm
    for (const auto& a : arms) {
        if (!named) break;
        ast::Pos p = pattern_pos(a.pat);
        // An error counts against an arm when it is on the line of its pattern, at the pattern's
        // column or to the right of it. Errors that say an arm can never match are passed over,
        // because such an arm names its variant correctly.
        for (const auto& e : c.diags)
            if (!e.warning && e.rule != rules::code(Rule::expr_match_5) && e.pos.line == p.line && e.pos.col >= p.col)
                return d;
    }
    ast::Pos at = pattern_pos(arms.back().pat);
    // Columns start at 1, so a pattern in column 5 gives four spaces, and the new arms line up
    // with the last one. The text is placed after that arm's whole block, which may be longer than
    // its first line.
    std::string indent(size_t(std::max<int64_t>(at.col - 1, 0)), ' ');
    std::string text;
    for (const auto& c : cases) text += indent + c + " => todo\n";
    return d.with_fix("add the missing arms, each a `todo`", {fix::after_block(at, text)});
}

void missing_arms(Checker& c, const std::vector<ast::Arm>& arms, ast::Pos at, const std::string& message,
                           const std::string& help, const std::vector<std::string>& cases) {
    c.push(with_missing_arms(c, Diag::new_(rules::code(Rule::expr_match_2), at, message).with_help(help), arms, cases));
}

// Asks for values of the scrutinee's type that no collected row takes and reports them as arms to
// add. After a failure the rows don't describe the arms fully, so nothing is said rather than
// something misleading.
void nest_missing(Checker& c, const Ty& st, const NestState& ns, const std::vector<ast::Arm>& arms, ast::Pos at) {
    if (ns.failed) return;
    const size_t max = 8;
    auto rows = np_missing(c, ns.rows, {st}, max);
    if (rows.empty()) return;
    std::vector<std::string> cases;
    // The question was put for one column, the scrutinee, so the first entry of a row is the whole
    // pattern to write. An empty row stands for any value.
    for (const auto& r : rows) cases.push_back(r.empty() ? "_" : r[0]);
    std::string msg = cases.size() == 1 && cases[0] == "_" ? "this `match` doesn't cover every value"
                                                           : "this `match` doesn't cover " + list_names(cases);
    // The search stops at `max` cases. Exactly eight results may therefore be a cut list, and the
    // message says so.
    if (cases.size() == max) msg += ", and maybe more";
    missing_arms(c, arms, at, msg, "add an arm for each, or a `_` arm", cases);
}

// An `if` or `match` with `none` bodies: optional, or without a type when
// every other body leaves.
Ty with_nones(Checker& c, const Agree& a, Ty t, const std::string& what) {
    if (a.nones.empty() || t.is(K::Opt) || t.is(K::Unknown)) return t;
    if (!t.is(K::Never)) return Ty::wrap(K::Opt, t);
    for (const auto& p : a.nones)
        c.err_help(Rule::type_opt_4, p, "the type of `none` isn't known here",
                 "every " + a.noun + " is `none` or leaves, so the " + what + " has no type: give one " + a.noun +
                     " a value, or use the " + what + " where a `T?` is expected");
    return unknown_ty();
}

// Where `e` names `name`; false when it holds a block or an `else` part,
// where the name may stand for something else.
static bool plain_uses(const ast::Expr& e, const std::string& name, std::vector<ast::Pos>& at) {
    if (auto* n = std::get_if<ast::Expr::Name>(&e.v)) {
        if (n->name == name) at.push_back(n->pos);
        return true;
    }
    bool plain = true;
    // The recursive call stands before `&& plain` on purpose. The other way round, the walk would
    // stop collecting positions after the first part that isn't plain, and guard_binding relies on
    // the list to see whether the name is used at all.
    ast::for_each_part(
        e, [&](const ast::Expr& x) { plain = plain_uses(x, name, at) && plain; },
        [&](const std::vector<ast::Stmt>&) { plain = false; }, [&](const ast::Else&) { plain = false; });
    return plain;
}

// `x if x > 3 =>` on an `int`: a name in the pattern is no variable, but the
// guard says it was meant as one. The name stands for the value in the arm,
// so that its uses don't each report an unknown name, and when the value
// matched is a name (and the body doesn't use the pattern's), the fix tests
// that in the guard.
static std::optional<Binding> guard_binding(Checker& c, const ast::Expr& scrutinee, const ast::Arm& arm, const Ty& t) {
    auto* v = std::get_if<P::Variant>(&arm.pat.v);
    if (!arm.guard || !v || v->qualifier || v->bindings) return std::nullopt;
    std::vector<ast::Pos> uses;
    bool plain = plain_uses(*arm.guard, v->name, uses);
    if (uses.empty()) return std::nullopt;
    // Passing true for `guarded` keeps name_on_value from adding its own fix, which would put a
    // second `if` in front of the guard.
    Diag d = name_on_value(c, v->name, v->pos, t, &scrutinee, true);
    auto* n = std::get_if<ast::Expr::Name>(&scrutinee.v);
    OrderedSet in_body;
    ast::block_names(arm.body, in_body);
    // Matching `n` with `x if x > 3 =>`, the edits give `_ if n > 3 =>`. A body that uses `x`
    // would lose its name by this, and a guard with a block may use `x` for something else, so
    // neither gets the fix.
    if (n && plain && n->name != v->name && !in_body.has(v->name)) {
        auto len = int64_t(text::char_count(v->name));
        std::vector<fix::Edit> edits{fix::span(v->pos, {v->pos.line, v->pos.col + len}, "_")};
        for (const auto& u : uses) edits.push_back(fix::span(u, {u.line, u.col + len}, n->name));
        d = d.with_fix("match `_` and test `" + n->name + "` in the guard", std::move(edits));
    }
    c.push(std::move(d));
    return Binding{v->name, v->pos, t};
}

// Arms written for Rust's `Result` or `Option`: `Ok(v)`, `Err(e)`,
// `Some(x)`, `None`, bare or under `Result.`/`Option.`.
static bool result_arms(const std::vector<ast::Arm>& arms) {
    return std::any_of(arms.begin(), arms.end(), [](const ast::Arm& a) {
        auto* v = std::get_if<P::Variant>(&a.pat.v);
        if (!v || (v->qualifier && *v->qualifier != "Result" && *v->qualifier != "Option")) return false;
        return v->name == "Ok" || v->name == "Err" || v->name == "Some" || v->name == "None";
    });
}

// Finds the name that the first suitable arm binds, so that the help speaks in the user's own
// names. An arm with `_`, or with other than one field, is passed over, and the fallback is used
// when none fits.
static std::string arm_binding(const std::vector<ast::Arm>& arms, const char* name, const char* fallback) {
    for (const auto& a : arms) {
        auto* v = std::get_if<P::Variant>(&a.pat.v);
        if (v && v->name == name && v->bindings && v->bindings->size() == 1 && (*v->bindings)[0].name != "_")
            return (*v->bindings)[0].name;
    }
    return fallback;
}

// `match x` over `Ok(v) => A` and then `Err(_) => B` (or `Some(v)` and
// `None`), each arm one line: `if v := x` runs A when x has a value and
// its `else` runs B, in the same order. An error the `Err` arm names and
// uses has no place in that form.
static void result_if_fix(Checker& c, const ast::Expr::Match& m, ast::Pos sp, const char* yes, const char* no,
                          bool sure) {
    if (m.arms.size() != 2 || c.diags.empty()) return;
    const ast::Arm &a = m.arms[0], &b = m.arms[1];
    auto* va = std::get_if<P::Variant>(&a.pat.v);
    auto* vb = std::get_if<P::Variant>(&b.pat.v);
    if (!va || !vb || a.guard || b.guard || va->qualifier || vb->qualifier || va->name != yes || vb->name != no)
        return;
    if (!va->bindings || va->bindings->size() != 1 || (*va->bindings)[0].name == "_") return;
    std::string v = (*va->bindings)[0].name, err_pat = no;
    if (vb->bindings) {
        if (vb->bindings->size() != 1) return;
        const std::string& e = (*vb->bindings)[0].name;
        OrderedSet used;
        ast::block_names(b.body, used);
        // In the `else` of an `if v := x` the error has no name, so a body that reads it would no
        // longer compile.
        if (e != "_" && used.has(e)) return;
        err_pat += "(" + e + ")";
    }
    // The edits are exact replacements of text, so the layout has to be the expected one: arms on
    // the two lines after `match`, indented by four, each with one statement on its own line.
    // Because the bodies already stand four columns in, removing the arm heads leaves them
    // correctly indented under `if` and `else`.
    if (a.body.size() != 1 || b.body.size() != 1 || va->pos.line != m.pos.line + 1 || vb->pos.line != m.pos.line + 2 ||
        va->pos.col != m.pos.col + 4 || vb->pos.col != va->pos.col || stmt_pos(a.body[0]).line != va->pos.line ||
        stmt_pos(b.body[0]).line != vb->pos.line || sp.line != m.pos.line)
        return;
    std::vector<fix::Edit> edits{fix::replace(m.pos, "match ", "if " + v + " := "),
                                 fix::replace(va->pos, std::string(yes) + "(" + v + ") => ", ""),
                                 fix::insert(ast::Pos{vb->pos.line, 1}, std::string(size_t(m.pos.col - 1), ' ') + "else\n"),
                                 fix::replace(vb->pos, err_pat + " => ", "")};
    std::string title = "write `if " + v + " := ...` and `else`";
    Diag& d = c.diags.back();
    d = sure ? d.with_sure_fix(title, std::move(edits)) : d.with_fix(title, std::move(edits));
}

// Explains `else` to someone who wrote `Ok` and `Err` arms and then tries two rewrites in turn:
// the `if` form, and after it the `else` form for an `Err` arm that uses its error. The first is
// offered as sure only when the value of the match isn't needed.
static void result_arm_help(Checker& c, const ast::Expr::Match& m, ast::Pos sp, bool need) {
    std::string v = arm_binding(m.arms, "Ok", "v"), e = arm_binding(m.arms, "Err", "e");
    c.err_help(Rule::gram_foreign_1, sp,
               "ZYL has no `Ok`/`Err` arms: a call that can fail is taken apart with `else`",
               "write `" + v + " := CALL else " + e + "` with the `Err` arm's lines indented below it (the block "
               "must leave, e.g. with `return`), then the `Ok` arm's lines after it; `if " + v + " := CALL` runs "
               "its block when the call succeeds; `CALL else d` gives a fallback");
    result_if_fix(c, m, sp, "Ok", "Err", !need);
    if (need || !c.diags.back().fixes.empty()) return;
    // The `Err` arm uses the error: as the last statement of a function
    // with no result, the arms become `else e`'s block and a `return`,
    // then the `Ok` arm's line.
    const auto* body = c.fn_body;
    const auto* last = body && !body->empty() ? std::get_if<ast::Stmt::Eval>(&body->back().v) : nullptr;
    // The comparison is by address, so `m` must be the very node in the function's body, not a
    // copy. Being last in a function with no result matters because the new block ends in
    // `return`: nothing that followed the match can be skipped.
    if (!last || std::get_if<ast::Expr::Match>(&last->value.v) != &m || !c.cur_ret.is(K::Unit)) return;
    if (m.arms.size() != 2 || m.arms[0].guard || m.arms[1].guard) return;
    auto* va = std::get_if<P::Variant>(&m.arms[0].pat.v);
    auto* vb = std::get_if<P::Variant>(&m.arms[1].pat.v);
    if (!va || !vb || va->qualifier || vb->qualifier || va->name != "Ok" || vb->name != "Err") return;
    if (!va->bindings || !vb->bindings || va->bindings->size() != 1 || vb->bindings->size() != 1) return;
    const std::string &ok = (*va->bindings)[0].name, &err = (*vb->bindings)[0].name;
    if (ok == "_" || err == "_") return;
    const auto &a = m.arms[0].body, &b = m.arms[1].body;
    // The fix puts `return` in front of the `Err` arm's statement, so a statement that is itself a
    // return isn't taken here.
    if (a.size() != 1 || b.size() != 1 || std::holds_alternative<ast::Stmt::Return>(b[0].v)) return;
    if (va->pos.line != m.pos.line + 1 || vb->pos.line != va->pos.line + 1 || va->pos.col != m.pos.col + 4 ||
        vb->pos.col != va->pos.col || stmt_pos(a[0]).line != va->pos.line || stmt_pos(b[0]).line != vb->pos.line ||
        sp.line != m.pos.line)
        return;
    Diag& d = c.diags.back();
    d = d.with_sure_fix("write `" + ok + " := ... else " + err + "` and its block",
                        {fix::replace(m.pos, "match ", ok + " := "), fix::at_line_end(m.pos, " else " + err),
                         fix::else_arms_fix(va->pos, vb->pos, "Ok(" + ok + ") => ", "Err(" + err + ") => \treturn")});
}

// Where the `match` statement m is the last statement: "return" for a
// function with no result, "continue" for a loop's body, "" elsewhere.
static std::string tail_leave(const std::vector<ast::Stmt>& body, const ast::Expr::Match& m, bool top, bool unit) {
    if (body.empty()) return "";
    if (const auto* ev = std::get_if<ast::Stmt::Eval>(&body.back().v); ev && std::get_if<ast::Expr::Match>(&ev->value.v) == &m)
        return top ? (unit ? "return" : "") : "continue";
    for (const auto& st : body) {
        const std::vector<ast::Stmt>* inner = nullptr;
        if (const auto* f = std::get_if<ast::Stmt::For>(&st.v)) inner = &f->body;
        else if (const auto* w = std::get_if<ast::Stmt::While>(&st.v)) inner = &w->body;
        if (!inner) continue;
        // An empty answer from one loop doesn't end the search, since the match may be in a later
        // one. `top` is false from here on, so the result for a loop body doesn't depend on the
        // function's type.
        if (auto t = tail_leave(*inner, m, false, unit); !t.empty()) return t;
    }
    return "";
}

// Looks at the last statement alone. A body that ends in an `if` whose branches all return counts
// as not leaving.
static bool leaves(const std::vector<ast::Stmt>& body) {
    if (body.empty()) return false;
    const auto& v = body.back().v;
    return std::holds_alternative<ast::Stmt::Return>(v) || std::holds_alternative<ast::Stmt::Continue>(v) ||
           std::holds_alternative<ast::Stmt::Break>(v);
}

// `Ok(v)` and `Err(e)` arms in either order, either arm a block: the
// `Err` arm's lines as `v := x else e`'s block, which must leave (a
// `return` at a unit function's end, a `continue` at a loop body's end,
// where nothing after the `match` is skipped), then the `Ok` arm's lines.
static void else_blocks_fix(Checker& c, const ast::Expr::Match& m, ast::Pos sp) {
    if (c.diags.empty() || !c.diags.back().fixes.empty() || !c.fn_body) return;
    if (m.arms.size() != 2 || m.arms[0].guard || m.arms[1].guard || sp.line != m.pos.line) return;
    const ast::Arm *ok = nullptr, *err = nullptr;
    for (const auto& a : m.arms) {
        auto* v = std::get_if<P::Variant>(&a.pat.v);
        if (!v || v->qualifier || !v->bindings || v->bindings->size() != 1 || (*v->bindings)[0].name == "_") return;
        if (v->name == "Ok") ok = &a;
        else if (v->name == "Err") err = &a;
        else return;
    }
    // Two `Ok` arms would pass the loop above, so both pointers are tested here before use.
    if (!ok || !err || ok->body.empty() || err->body.empty()) return;
    // An empty `mode` has two meanings: the `Err` body leaves by itself and nothing needs adding,
    // or there is no place where leaving would be harmless. The next line tells them apart and
    // gives up in the second case.
    std::string mode = leaves(err->body) ? "" : tail_leave(*c.fn_body, m, true, c.cur_ret.is(K::Unit));
    if (mode.empty() && !leaves(err->body)) return;
    auto* vo = std::get_if<P::Variant>(&ok->pat.v);
    auto* ve = std::get_if<P::Variant>(&err->pat.v);
    std::string v = (*vo->bindings)[0].name, e = (*ve->bindings)[0].name;
    Diag& d = c.diags.back();
    d = d.with_sure_fix("write `" + v + " := ... else " + e + "` and its block",
                        {fix::else_blocks_fix(m.pos, "Ok(" + v + ") =>", "Err(" + e + ") =>", mode)});
}

// An optional matched with `Some(v)`/`Ok(v)` and then `None`/`Err(_)` as
// the value of a failable function, whose second arm fails it (`Err(x)`
// or a `return`): `v := x else` with that return below, then the first
// arm's value.
static void optional_tail_fix(Checker& c, const ast::Expr::Match& m, ast::Pos sp) {
    const auto* body = c.fn_body;
    const auto* last = body && !body->empty() ? std::get_if<ast::Stmt::Eval>(&body->back().v) : nullptr;
    if (!last || std::get_if<ast::Expr::Match>(&last->value.v) != &m || !c.cur_ret.is(K::Res)) return;
    if (c.diags.empty() || !c.diags.back().fixes.empty()) return;
    if (m.arms.size() != 2 || m.arms[0].guard || m.arms[1].guard) return;
    auto* va = std::get_if<P::Variant>(&m.arms[0].pat.v);
    auto* vb = std::get_if<P::Variant>(&m.arms[1].pat.v);
    if (!va || !vb || va->qualifier || vb->qualifier || (va->name != "Ok" && va->name != "Some")) return;
    if (!va->bindings || va->bindings->size() != 1 || (*va->bindings)[0].name == "_") return;
    // `head` is the text of the second arm as it must stand in the source for the edit to find it.
    // An `Err` arm that names its error is refused, since an optional that is `none` has no error
    // to give.
    std::string head;
    if (vb->name == "None" && !vb->bindings) head = "None => ";
    else if (vb->name == "Err" && vb->bindings && vb->bindings->size() == 1 && (*vb->bindings)[0].name == "_")
        head = "Err(_) => ";
    else return;
    const auto &a = m.arms[0].body, &b = m.arms[1].body;
    if (a.size() != 1 || b.size() != 1) return;
    // A second arm that already returns needs no change, so `mode` stays empty. An arm that is a
    // call `Err(x)` with one argument is a value there, and `wrap` asks for it to be turned into a
    // return.
    std::string mode;
    if (!std::holds_alternative<ast::Stmt::Return>(b[0].v)) {
        auto* ev = std::get_if<ast::Stmt::Eval>(&b[0].v);
        auto* call = ev ? std::get_if<ast::Expr::Call>(&ev->value.v) : nullptr;
        auto* callee = call ? std::get_if<ast::Expr::Name>(&call->callee->v) : nullptr;
        if (!callee || callee->name != "Err" || call->args.size() != 1) return;
        mode = "wrap";
    }
    if (va->pos.line != m.pos.line + 1 || vb->pos.line != va->pos.line + 1 || va->pos.col != m.pos.col + 4 ||
        vb->pos.col != va->pos.col || stmt_pos(a[0]).line != va->pos.line || stmt_pos(b[0]).line != vb->pos.line ||
        sp.line != m.pos.line)
        return;
    const std::string& v = (*va->bindings)[0].name;
    Diag& d = c.diags.back();
    d = d.with_sure_fix("write `" + v + " := ... else` and its `return`",
                        {fix::replace(m.pos, "match ", v + " := "), fix::at_line_end(m.pos, " else"),
                         fix::else_arms_fix(va->pos, vb->pos, va->name + "(" + v + ") => ", head + "\t" + mode)});
}

// Whether the unguarded arms of a `match` on a tuple cover every value
// although none covers every value alone: `(true, _)` and `(false, _)` do.
// The arms' shapes are read as the nested route reads them; what that
// reading reports is dropped, the tuple route has reported on the arms.
static bool tuple_arms_cover(Checker& c, const Ty& st, const std::vector<ast::Arm>& arms) {
    size_t mark = c.diags.size();
    int64_t before = error_count(c);
    std::vector<NRow> rows;
    for (const auto& arm : arms) {
        if (arm.guard) continue;
        std::vector<const ast::Pattern*> alts;
        if (const auto* a = std::get_if<P::Alt>(&arm.pat.v))
            for (const auto& x : a->alts) alts.push_back(&x);
        else
            alts.push_back(&arm.pat);
        for (const auto* alt : alts) {
            std::vector<Binding> unused;
            rows.push_back({npat(c, st, *alt, unused)});
        }
    }
    // The errors must be counted before the diagnostics are cut back to `mark`; afterwards the
    // count would look as if nothing had failed. A failed reading counts as not covering.
    bool failed = error_count(c) > before;
    c.diags.resize(mark);
    // One uncovered value is enough to decide, so the search is limited to one.
    return !failed && !rows.empty() && np_missing(c, rows, {st}, 1).empty();
}

// Types the scrutinee, picks one route for all arms, then checks each arm in order: pattern,
// names, guard, body. What the arms leave open is reported after the last one, and the result is
// the type the bodies agree on. Even when the scrutinee can't be matched, the arms are still
// walked, so errors inside their bodies are found.
Ty match_expr(Checker& c, const ast::Expr::Match& m, const std::optional<Ty>& want, bool need) {
    // Taken out before the scrutinee is checked, so that it isn't seen there: it concerns the tail
    // of the match, not the value matched. It is put back for union_match, or handed to the
    // agreement state that types the arm bodies.
    std::optional<Ty> res = std::exchange(c.tail_res, std::nullopt);
    Ty st = c.expr(*m.scrutinee);
    ast::Pos sp = expr_pos(*m.scrutinee);
    enum class Route : uint8_t { Literal, Enum, Nested, Tuple, Other };
    Route route = Route::Other;
    if (st.is(K::Union)) {
        c.tail_res = std::move(res);
        return union_match(c, *m.scrutinee, st.args, m.arms, m.pos, want, need);
    }
    if (literal_matchable(st)) {
        route = Route::Literal;
    } else if (st.is(K::Enum)) {
        // One nesting arm moves the whole match to the nested route. Coverage is kept in a
        // different form there, and arms split between the two could not be added up.
        bool nested = std::any_of(m.arms.begin(), m.arms.end(), [](const ast::Arm& a) { return nests(a.pat); });
        route = nested ? Route::Nested : Route::Enum;
    } else if (st.is(K::Struct)) {
        route = Route::Nested;
    } else if (st.is(K::Tuple)) {
        route = Route::Tuple;
    } else if (st.is(K::Res)) {
        // Arms for Rust's `Ok`/`Err` already handle both outcomes: `?`
        // would pass the failure on instead, so the help shows `else`.
        if (result_arms(m.arms)) {
            result_arm_help(c, m, sp, need);
            if (!need) else_blocks_fix(c, m, sp);
        }
        else c.unhandled_failure(st, sp);
    } else if (st.is(K::Opt) && result_arms(m.arms)) {
        c.err_help(Rule::expr_match_4, sp, "a `match` doesn't take an optional apart: " + c.show(st) +
                                               " is a value or `none`, with no `Ok`, `Err`, `Some` or `None`",
                   "take the value with `v := x else return ...` (or `else d` for a fallback), or `if v := x` whose "
                   "block runs when it is there and an `else` for `none`");
        // The tail rewrite has the stricter conditions and goes first; the `if` form is tried only
        // when it added nothing, so the diagnostic gets one fix at most.
        optional_tail_fix(c, m, sp);
        if (c.diags.back().fixes.empty()) result_if_fix(c, m, sp, "Some", "None", !need);
    } else if (!st.is(K::Unknown)) {
        c.err_help(Rule::expr_match_4, sp, "a `match` works on an enum, a struct, a tuple, `int`, `char`, `str` or `bool`, not " + c.show(st),
                 st.is(K::Opt) ? "take the value with `if v := x`, whose block runs when it is there, and an `else` "
                                 "for `none`; `x else d` gives a fallback, and `match (x else d)` matches the value or the fallback"
                               : "use `if` and `==` instead");
    }
    Cov cov;
    NestState ns;
    if (st.is(K::Enum)) {
        // One flag per variant, all open at first. This must happen before the arms, as
        // variant_pattern indexes the flags without a bounds check.
        cov.variants.assign(c.prog.enums[size_t(st.index)].variants.size(), false);
        ns.named = cov.variants;
    }
    Agree a = new_agree(want, need, "arm", "`match`");
    a.res = std::move(res);
    for (const auto& arm : m.arms) {
        // Only a guarded arm rolls the coverage back; copying it for every arm made long matches quadratic.
        std::optional<Cov> before;
        if (arm.guard) before = cov;
        size_t first_diag = c.diags.size();
        std::vector<Binding> binds;
        switch (route) {
            case Route::Nested: binds = nest_arm(c, st, arm, ns); break;
            case Route::Enum: binds = pattern(c, st.index, st.args, arm.pat, cov); break;
            case Route::Tuple: binds = tuple_arm(c, st.args, arm.pat, cov); break;
            case Route::Literal:
                // The order of these tests matters. A bare name that its guard uses is bound for
                // the arm, a bare name otherwise gets the error that knows the scrutinee, and
                // literal_pattern sees the rest. It would report a bare name too, but without a
                // fix.
                if (auto b = guard_binding(c, *m.scrutinee, arm, st)) {
                    binds.push_back(std::move(*b));
                    break;
                }
                if (auto* v = std::get_if<P::Variant>(&arm.pat.v); v && !v->qualifier && !v->bindings) {
                    c.push(name_on_value(c, v->name, v->pos, st, &*m.scrutinee, bool(arm.guard)));
                    break;
                }
                literal_pattern(c, st, arm.pat, cov);
                // These patterns were refused above, yet their names are bound so that the body
                // doesn't report each of them again.
                if (arm.pat.kind() == P::Kind::TuplePat || arm.pat.kind() == P::Kind::Nested ||
                    arm.pat.kind() == P::Kind::StructPat)
                    binds = tuple_pattern_names(arm.pat);
                break;
            case Route::Other:
                if (auto* v = std::get_if<P::Variant>(&arm.pat.v)) {
                    if (v->bindings)
                        for (const auto& b : *v->bindings) binds.push_back(Binding{b.name, b.pos, unknown_ty()});
                    // A lone name meant as a catch-all binding (`t => print(t)`)
                    // reaches its arm too, so the refused match is one error.
                    else if (!v->qualifier)
                        binds.push_back(Binding{v->name, v->pos, unknown_ty()});
                } else {
                    binds = tuple_pattern_names(arm.pat);
                }
                break;
        }
        // A guard may fail, so `_ if ready` covers nothing: the coverage goes back to its state
        // before the arm, and the catch-all warning is withdrawn. This is done before the body is
        // checked, so warnings that come from inside the body are kept.
        if (arm.guard) {
            const std::string warn = rules::code(Rule::expr_match_3);
            c.diags.erase(std::remove_if(c.diags.begin() + int64_t(first_diag), c.diags.end(),
                                       [&](const Diag& d) { return d.rule == warn; }),
                        c.diags.end());
            cov = std::move(*before);
        }
        // The names are bound before the guard is checked, because it may use them, and their
        // scope ends after the body, so the next arm starts without them.
        size_t mark = c.locals.size();
        for (const auto& b : binds)
            if (b.name != "_") bind(c, Local{b.name, b.ty, false, 0, b.pos}, b.pos);
        if (arm.guard) condition(c, *arm.guard);
        const auto* ev = arm.body.size() == 1 ? std::get_if<ast::Stmt::Eval>(&arm.body[0].v) : nullptr;
        const auto* lit = ev ? std::get_if<ast::Expr::MapLit>(&ev->value.v) : nullptr;
        // Notes the position when the arm's whole body is an empty map literal `{}`, for use while
        // the body is typed. It is cleared right after, so it can't apply to code beyond the arm.
        c.empty_arm = lit && lit->entries.empty() ? std::optional<ast::Pos>(lit->pos) : std::nullopt;
        c.arm_bodies.push_back({&arm.body, c.loop_depth});
        agree_block(c, a, arm.body, m.pos);
        c.arm_bodies.pop_back();
        c.empty_arm.reset();
        end_scope(c, mark);
    }
    switch (route) {
        case Route::Nested: nest_missing(c, st, ns, m.arms, m.pos); break;
        case Route::Enum: {
            auto open = uncovered(c, st.index, cov);
            if (cov.wildcard || open.empty()) break;
            std::vector<std::string> lines;
            // Builds the text of each arm to add, with a `_` for every field: an open variant
            // `Rect` with two fields becomes `Rect(_, _)`, and one without fields is its name
            // alone.
            for (size_t k = 0; k < cov.variants.size(); ++k) {
                if (cov.variants[k]) continue;
                const auto& v = c.prog.enums[size_t(st.index)].variants[k];
                std::string line = v.name;
                if (!v.fields.empty()) {
                    std::vector<std::string> blanks(v.fields.size(), "_");
                    line += "(" + joined(blanks, ", ") + ")";
                }
                lines.push_back(line);
            }
            missing_arms(c, m.arms, m.pos, "this `match` doesn't cover " + list_names(open), "add an arm for each, or a `_` arm",
                         lines);
            break;
        }
        case Route::Tuple:
            // The wildcard is tested first, since tuple_arms_cover has to read the arms a second
            // time. It is needed when no arm covers all values alone, as with `(true, _)` and
            // `(false, _)`.
            if (!cov.wildcard && !tuple_arms_cover(c, st, m.arms))
                missing_arms(c, m.arms, m.pos, "this `match` on " + c.show(st) + " doesn't cover every value",
                             "add a `_` arm, or an arm of names and `_` such as `(a, _)`", {"_"});
            break;
        case Route::Literal: {
            // Any of three things completes a literal match: a `_`, both bools, or integer spans
            // without a gap. A `str` or `char` match can be completed by `_` alone, as int_bounds
            // gives those types no bounds.
            if (cov.wildcard || both_bools(st, cov) || all_ints(st, cov)) break;
            std::vector<std::string> lines;
            if (st.is(K::Bool)) {
                if (!has_bool(cov, true)) lines.push_back("true");
                if (!has_bool(cov, false)) lines.push_back("false");
            } else {
                lines.push_back("_");
            }
            missing_arms(c, m.arms, m.pos, "this `match` on " + c.show(st) + " doesn't cover every value",
                         st.is(K::Bool) ? "add the missing `true` or `false` arm" : "add a `_` arm for the other values",
                         lines);
            break;
        }
        case Route::Other: break;
    }
    // The `none` arms are settled after agreement on the others, because whether the result is
    // optional or has no type depends on what the other bodies gave.
    Ty out = with_nones(c, a, agree_result(a), "`match`");
    if (need) {
        std::vector<const std::vector<ast::Stmt>*> bodies;
        for (const auto& arm : m.arms) bodies.push_back(&arm.body);
        braced_branches(c, bodies, want, out, "`match`");
    }
    return out;
}

}  // namespace zyl::check

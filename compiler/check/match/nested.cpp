// Patterns that take values apart below the top level: each is typed
// against its value, binds its names and is reduced to a shape for the
// usefulness test of `match`.
#include <algorithm>

#include "ast/visit.hpp"
#include "check/checker.hpp"
#include "check/expr/expr.hpp"
#include "check/match/exhaust.hpp"
#include "check/match/nested.hpp"
#include "check/match/patterns.hpp"
#include "check/match/patterns_ops.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;
using P = ast::Pattern;

// Types patterns against the value they take apart, collects the names they bind and turns them
// into shapes that np_useful can compare. nest_arm handles one arm at a time, in source order, and
// keeps in NestState the rows of earlier unguarded arms. It calls npat, which recurses through
// nvariant, nstruct and by_label. A pattern that fails to type still declares its names, so the
// arm's body can be checked, but its shape never becomes a row. nests tells whether a pattern
// holds a nested or struct pattern, also inside alternatives and tuples.
bool nests(const ast::Pattern& p) {
    if (std::holds_alternative<P::Nested>(p.v) || std::holds_alternative<P::StructPat>(p.v)) return true;
    const std::vector<ast::Pattern>* parts = nullptr;
    if (auto* a = std::get_if<P::Alt>(&p.v)) parts = &a->alts;
    if (auto* t = std::get_if<P::TuplePat>(&p.v)) parts = &t->elems;
    return parts && std::any_of(parts->begin(), parts->end(), [](const ast::Pattern& q) { return nests(q); });
}

// The leading letter keeps literals of different kinds apart: the character `a` gives `ca` and the
// string `a` gives `sa`. Bools have no letter because ctors lists them as `true` and `false`.
static std::string literal_key_nested(const ast::Literal& l) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, ast::Literal::IntLit>) return "i" + x.value;
            else if constexpr (std::is_same_v<T, ast::Literal::CharLit>) return "c" + x.value;
            else if constexpr (std::is_same_v<T, ast::Literal::StrLit>) return "s" + x.value;
            else return x.value ? "true" : "false";
        },
        l.v);
}

static void append(std::vector<Binding>& out, const std::vector<Binding>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// Returns the names the arm declares. Shapes are built for all alternatives first and tested
// afterwards, so that one badly typed alternative stops the tests for the whole arm.
std::vector<Binding> nest_arm(Checker& c, const Ty& st, const ast::Arm& arm, NestState& ns) {
    int64_t before = error_count(c);
    std::vector<const ast::Pattern*> alts;
    if (auto* a = std::get_if<P::Alt>(&arm.pat.v))
        for (const auto& x : a->alts) alts.push_back(&x);
    else
        alts.push_back(&arm.pat);
    bool several = alts.size() >= 2;
    std::vector<NCov> shapes;
    std::vector<Binding> out;
    // Shared by all alternatives of the arm and handed to alt_binds each time, together with the
    // names gathered so far.
    bool told = false;
    for (const auto* alt : alts) {
        if (several && std::holds_alternative<P::Wildcard>(alt->v))
            c.err(Rule::expr_match_8, pattern_pos(*alt), "`_` can't be one of several alternatives; it already matches everything");
        // A name alone as a whole arm is a variant, as in a match without
        // nested patterns; only in a field does it bind.
        // As there, a name meant as a catch-all still reaches the arm.
        if (auto* v = std::get_if<P::Variant>(&alt->v); v && st.is(K::Enum) && lone_name_binds(c, st, *v)) {
            if (no_variant(c, c.prog.enums[size_t(st.index)], v->name, v->pos, true) && !several)
                out.push_back(Binding{v->name, v->pos, unknown_ty()});
            shapes.push_back(NCov::wild());
            continue;
        }
        std::vector<Binding> bs;
        shapes.push_back(npat(c, st, *alt, bs));
        if (!several) out = bs;
        else alt_binds(c, bs, "give this alternative an arm of its own, or use `_`", told, out);
    }
    // After an error some shapes are wildcards that only fill a gap. As rows they would make later
    // arms look unreachable, so nothing is tested or stored, and `failed` records that the rows
    // are incomplete.
    if (error_count(c) > before) {
        ns.failed = true;
        return out;
    }
    // Alternatives are tested one by one against the rows so far, including those of the same arm:
    // in `A(1) | A(1)` without a guard, the second is reported.
    for (size_t k = 0; k < alts.size(); ++k) {
        NRow row{shapes[k]};
        if (!np_useful(c, ns.rows, row, {st}))
            c.err(Rule::expr_match_5, pattern_pos(*alts[k]), "this arm can never match; earlier arms cover every value it matches");
        else if (!arm.guard && std::holds_alternative<P::Wildcard>(alts[k]->v))
            nest_wild_warn(c, st, ns, pattern_pos(*alts[k]));
        // A guard can turn a value away, so a guarded arm is tested for usefulness but covers
        // nothing for later arms and names no variant.
        if (arm.guard) continue;
        ns.rows.push_back(row);
        // A variant counts as named even if only some of its values are matched; nest_wild_warn
        // sorts out the partly matched ones.
        if (auto v = top_variant(c, st, *alts[k]); v && size_t(*v) < ns.named.size()) ns.named[size_t(*v)] = true;
    }
    return out;
}

// `open` lists variants no unguarded arm names, `rest` those matched only in part, and `written`
// both, in declaration order, as a replacement for `_` would spell them. After `Circle(0)`, with
// `Square` unnamed, they are [Square], [Circle] and [Circle(_), Square].
void nest_wild_warn(Checker& c, const Ty& st, const NestState& ns, ast::Pos at) {
    if (!st.is(K::Enum)) return;
    std::vector<std::string> open, rest, written;
    const auto& vs = c.prog.enums[size_t(st.index)].variants;
    for (size_t k = 0; k < vs.size() && k < ns.named.size(); ++k) {
        if (!ns.named[k]) {
            open.push_back(vs[k].name);
            written.push_back(vs[k].name);
            continue;
        }
        // A variant named only with some of its values (`Circle(0)`) is
        // left to the `_` for the others: the arm that replaces `_` needs it.
        NRow whole{NCov::con("v" + std::to_string(k), std::vector<NCov>(vs[k].fields.size()))};
        if (!vs[k].fields.empty() && np_useful(c, ns.rows, whole, {st})) {
            rest.push_back(vs[k].name);
            std::string blanks;
            for (size_t f = 0; f < vs[k].fields.size(); ++f) blanks += f ? ", _" : "_";
            written.push_back(vs[k].name + "(" + blanks + ")");
        }
    }
    // Partly matched variants alone give no warning, since `_` is then a fair way to take their
    // other values.
    if (!open.empty()) catch_all_warning(c, open, at, rest, written);
}

// Looks at the outermost name only and ignores the qualifier, which npat has already checked by
// the time nest_arm asks. Alternatives give nothing here because nest_arm splits them first.
std::optional<int64_t> top_variant(const Checker& c, const Ty& st, const ast::Pattern& p) {
    if (!st.is(K::Enum)) return std::nullopt;
    if (auto* v = std::get_if<P::Variant>(&p.v)) return variant_index(c, st.index, v->name);
    if (auto* v = std::get_if<P::Nested>(&p.v)) return variant_index(c, st.index, v->name);
    if (auto* v = std::get_if<P::StructPat>(&p.v)) return variant_index(c, st.index, v->name);
    return std::nullopt;
}

void nbind(Checker& c, const Ty& t, const std::string& name, ast::Pos at, std::vector<Binding>& out) {
    // The name is declared before the check below, so it exists in the arm even when the
    // diagnostic is pushed.
    out.push_back(Binding{name, at, t});
    // A lone variant name in npat never gets here, because lone_name_binds sends it to nvariant.
    // The diagnostic therefore concerns names in a binding list, bare struct fields and BindName
    // patterns.
    if (!t.is(K::Enum) || !variant_index(c, t.index, name)) return;
    std::string full = c.prog.enums[size_t(t.index)].name + "." + name;
    c.push(Diag::new_(rules::code(Rule::expr_match_13), at, "`" + name + "` here binds a new name; it doesn't match the variant")
             .with_help("write `" + full + "` to match the variant, or another name to bind the field")
             .with_fix("match the variant `" + full + "`", {fix::replace(at, name, full)}));
}

// The name a pattern writes, with the module path before it (`net.Request`).
static std::string written_name(const ast::OptBox<std::string>& qualifier, const std::string& name) {
    return qualifier ? *qualifier + "." + name : name;
}

// Appends the pattern's names to `out` and returns its shape. Where the value's type is unknown or
// the pattern doesn't fit it, most cases report what they can and return a wildcard.
NCov npat(Checker& c, const Ty& t, const ast::Pattern& p, std::vector<Binding>& out) {
    WalkDepth g(c.depth);
    if (c.depth > WALK_DEPTH_LIMIT) {
        c.gap("a pattern nested too deeply");
        // The names are still declared past the limit, or their uses in the arm would look
        // undefined.
        append(out, tuple_pattern_names(p));
        return NCov::wild();
    }
    return std::visit(
        [&](const auto& x) -> NCov {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, P::Wildcard>) {
                return NCov::wild();
            } else if constexpr (std::is_same_v<T, P::Literal>) {
                if (t.is(K::Unknown)) return NCov::wild();
                if (!literal_matchable(t)) {
                    c.err(Rule::expr_match_7, x.pos, "a literal pattern, but this value is " + c.show(t));
                } else {
                    // A fresh Cov for each literal means nothing carries over from one to the
                    // next; repeated literals are found later by np_useful through equal keys.
                    Cov fresh;
                    literal_pattern(c, t, p, fresh);
                }
                return NCov::con(literal_key_nested(x.value));
            } else if constexpr (std::is_same_v<T, P::Alt>) {
                std::vector<NCov> parts;
                bool told = false;
                for (const auto& a : x.alts) {
                    // Each alternative collects its names separately, so that alt_binds sees them
                    // apart from those of the others before they reach `out`.
                    std::vector<Binding> bs;
                    parts.push_back(npat(c, t, a, bs));
                    alt_binds(c, bs, "give this alternative an arm of its own, or use `_`", told, out);
                }
                return NCov::alts(std::move(parts));
            } else if constexpr (std::is_same_v<T, P::Variant>) {
                if (lone_name_binds(c, t, x)) {
                    nbind(c, t, x.name, x.pos, out);
                    return NCov::wild();
                }
                // SubPats tells three spellings apart: labels with fields, a plain name list, and
                // fields by position. A missing list stays null, which differs from an empty one
                // when fields are counted.
                SubPats s{nullptr, x.bindings ? &*x.bindings : nullptr, nullptr};
                if (t.is(K::Struct)) return nstruct(c, t, written_name(x.qualifier, x.name), x.pos, s, out);
                return nvariant(c, t, x.qualifier, x.name, x.pos, s, out);
            } else if constexpr (std::is_same_v<T, P::Range>) {
                if (t.is(K::Unknown)) return NCov::wild();
                range_pattern(c, t, x.lo, x.hi, x.inclusive, x.pos, false);
                // The position makes each range a constructor of its own. Ranges are thus not
                // compared with each other or with literals, and only a wildcard covers one.
                return NCov::con("r" + ast::pos_text(x.pos));
            } else if constexpr (std::is_same_v<T, P::TuplePat>) {
                // The element count must agree before the loop, which indexes the value's types by
                // the pattern's elements.
                if (t.is(K::Tuple) && t.args.size() == x.elems.size()) {
                    std::vector<NCov> parts;
                    for (size_t k = 0; k < x.elems.size(); ++k) parts.push_back(npat(c, t.args[k], x.elems[k], out));
                    return NCov::con("()", std::move(parts));
                }
                if (t.is(K::Tuple))
                    c.err(Rule::type_tuple_6, x.pos,
                        "this pattern has " + std::to_string(x.elems.size()) + " elements, but the value is " + c.show(t));
                else if (!t.is(K::Unknown))
                    c.err(Rule::type_tuple_6, x.pos, "a tuple pattern, but this value is " + c.show(t));
                append(out, tuple_pattern_names(p));
                return NCov::wild();
            } else if constexpr (std::is_same_v<T, P::BindName>) {
                nbind(c, t, x.name, x.pos, out);
                return NCov::wild();
            } else if constexpr (std::is_same_v<T, P::Nested>) {
                SubPats s{nullptr, nullptr, &x.fields};
                if (t.is(K::Struct)) return nstruct(c, t, written_name(x.qualifier, x.name), x.pos, s, out);
                return nvariant(c, t, x.qualifier, x.name, x.pos, s, out);
            } else if constexpr (std::is_same_v<T, P::StructPat>) {
                SubPats s{&x.labels, nullptr, &x.fields};
                if (t.is(K::Struct)) return nstruct(c, t, written_name(x.qualifier, x.name), x.pos, s, out);
                return nvariant(c, t, x.qualifier, x.name, x.pos, s, out);
            } else {
                static_assert(ast::always_false<T>, "a node kind this walker does not handle");
            }
        },
        p.v);
}

// A bare word inside a pattern, as in `Pt(x: a)`, binds the field unless it
// names a variant of the value's enum or the struct of the value.
bool lone_name_binds(const Checker& c, const Ty& t, const ast::Pattern::Variant& v) {
    // A qualifier or a binding list shows that the word is meant as a constructor, even if no such
    // variant exists; nvariant or nstruct then reports it.
    if (v.qualifier || v.bindings) return false;
    if (t.is(K::Enum)) return !variant_index(c, t.index, v.name);
    if (t.is(K::Struct)) return c.prog.structs[size_t(t.index)].name != v.name;
    return true;
}

// The names a sub-pattern declares when it can't be typed; a lone word
// after a label counts as a name.
static std::vector<Binding> sub_names(const ast::Pattern& p) {
    const auto* v = std::get_if<ast::Pattern::Variant>(&p.v);
    if (v && !v->qualifier && !v->bindings) return {Binding{v->name, v->pos, unknown_ty()}};
    return tuple_pattern_names(p);
}

// A pattern that can't be typed still declares its names.
static NCov give_up(const SubPats& s, std::vector<Binding>& out) {
    // `_` in a name list declares nothing; the other names get an unknown type.
    if (s.given)
        for (const auto& n : *s.given)
            if (n.name != "_") out.push_back(Binding{n.name, n.pos, unknown_ty()});
    if (s.fields)
        for (const auto& f : *s.fields) append(out, s.labels ? sub_names(f) : tuple_pattern_names(f));
    return NCov::wild();
}

// The checks run from the value's type to the qualifier, the variant and the field count, and the
// first to fail ends in give_up. Later steps rely on them: the variant index and the per-field
// loops need a known variant and a matching count.
NCov nvariant(Checker& c, const Ty& t, const ast::OptBox<std::string>& qualifier, const std::string& name, ast::Pos at,
                       const SubPats& s, std::vector<Binding>& out) {
    // An unknown type gives up without a message, as there is nothing to compare the pattern with.
    if (t.is(K::Unknown)) return give_up(s, out);
    if (!t.is(K::Enum)) {
        c.err_help(Rule::expr_match_4, at, "`" + name + "` is a variant pattern, but this value is " + c.show(t),
                 "match it with a pattern of its type, or `_`");
        return give_up(s, out);
    }
    const auto& en = c.prog.enums[size_t(t.index)];
    if (qualifier && alias_written(c, *qualifier, at) != en.name) {
        c.err(Rule::expr_match_4, at, "`" + *qualifier + "." + name + "` isn't a variant of `" + en.name + "`");
        return give_up(s, out);
    }
    auto v = variant_index(c, t.index, name);
    if (!v) {
        no_variant(c, en, name, at);
        return give_up(s, out);
    }
    // Recorded before the fields are counted, so the name resolves to its variant even if its
    // field list is wrong.
    c.weak_symbols[check::pos_key(at)] = "variant:" + en.name + "." + name;
    const auto& decl = en.variants[size_t(*v)];
    std::optional<size_t> written;
    // Labelled patterns may leave fields out, so their count isn't checked. A variant written
    // without any list isn't counted either, and all its fields stay wildcards.
    if (!s.labels && s.fields) written = s.fields->size();
    else if (s.given) written = s.given->size();
    if (written && *written != decl.fields.size()) {
        field_count(c, decl, int64_t(*written), at);
        return give_up(s, out);
    }
    auto types = variant_fields(c, t, *v);
    std::vector<NCov> args(types.size(), NCov::wild());
    if (s.labels) {
        std::vector<std::string> names;
        for (const auto& f : decl.fields) names.push_back(f.name);
        args = by_label(c, names, types, *s.labels, *s.fields, "`" + name + "`", out);
    } else if (s.given) {
        for (size_t k = 0; k < s.given->size(); ++k)
            if ((*s.given)[k].name != "_") nbind(c, types[k], (*s.given)[k].name, (*s.given)[k].pos, out);
    } else if (s.fields) {
        for (size_t k = 0; k < s.fields->size(); ++k) args[k] = npat(c, types[k], (*s.fields)[k], out);
    }
    // The key uses the variant's index, as ctors does. For variant 1 with fields `w` and `h`,
    // `Rect(w: 0)` gives `v1` with the arguments [i0, _].
    return NCov::con("v" + std::to_string(*v), std::move(args));
}

// `names` and `types` run in parallel in declaration order, and so does the result, whatever order
// the labels are written in. With names [x, y], the pattern `y: 0` gives [_, i0]. Fields without a
// label stay wildcards.
std::vector<NCov> by_label(Checker& c, const std::vector<std::string>& names, const std::vector<Ty>& types,
                                    const std::vector<std::string>& labels, const std::vector<ast::Pattern>& fields,
                                    const std::string& what, std::vector<Binding>& out) {
    std::vector<NCov> shapes(names.size(), NCov::wild());
    std::vector<bool> used(names.size(), false);
    for (size_t k = 0; k < labels.size() && k < fields.size(); ++k) {
        const std::string& label = labels[k];
        ast::Pos at = pattern_pos(fields[k]);
        auto it = std::find(names.begin(), names.end(), label);
        if (it == names.end()) {
            Diag d = Diag::new_(rules::code(Rule::expr_match_14), at, what + " has no field `" + label + "`");
            if (auto sug = suggest(label, names))
                d = d.with_help("did you mean `" + *sug + "`?")
                        .with_fix("replace `" + label + "` with `" + *sug + "`", {fix::replace(at, label, *sug)});
            else
                d = d.with_help("its fields are " + list_names(names));
            c.push(std::move(d));
            // A bad label doesn't end the loop: its names are declared with unknown types, and the
            // remaining fields are still typed.
            append(out, sub_names(fields[k]));
            continue;
        }
        size_t j = size_t(it - names.begin());
        // A repeated label must not reach the assignment below, where it would overwrite the shape
        // of the first.
        if (used[j]) {
            c.err_help(Rule::expr_match_14, at, "the field `" + label + "` is matched twice",
                     "join the two patterns into one, or use `|` between them");
            append(out, sub_names(fields[k]));
            continue;
        }
        used[j] = true;
        shapes[j] = npat(c, types[j], fields[k], out);
    }
    return shapes;
}

// Field types are declared in terms of the struct's parameters, so each is rewritten with this
// value's type arguments. A field of type `T` in a struct applied to `int` comes out as `int`.
std::vector<Ty> struct_fields(const Checker& c, const Ty& t) {
    std::vector<Ty> out;
    auto binds = zip_binds(c.struct_params[size_t(t.index)], t.args);
    for (const auto& f : c.field_types[size_t(t.index)]) out.push_back(subst(f, binds));
    return out;
}

NCov nstruct(Checker& c, const Ty& t, const std::string& name, ast::Pos at, const SubPats& s, std::vector<Binding>& out) {
    const auto& sd = c.prog.structs[size_t(t.index)];
    // The written name goes through alias_written first, so a struct reached through a module path
    // is compared by its declared name.
    if (alias_written(c, name, at) != sd.name) {
        c.err_help(Rule::expr_match_14, at, "`" + name + "` doesn't name the struct of this value, " + c.show(t),
                 "write `" + sd.name + "(field: pattern, ...)`, or `_`");
        return give_up(s, out);
    }
    auto types = struct_fields(c, t);
    std::vector<std::string> names;
    for (const auto& f : sd.fields) names.push_back(f.name);
    // A struct has a single constructor, `rec`, so a struct pattern can fail only through its
    // fields.
    if (s.labels) return NCov::con("rec", by_label(c, names, types, *s.labels, *s.fields, "`" + name + "`", out));
    if (s.fields) {
        c.err_help(Rule::expr_match_14, at, "a struct pattern matches fields by name, not by position",
                 "write each as `field: pattern`, e.g. `" + name + "(" + (names.empty() ? "x" : names[0]) + ": _)`");
        return give_up(s, out);
    }
    // A bare name takes whatever its field holds, so the shapes stay wildcards, and `Pt(x, y)`
    // matches every `Pt`.
    std::vector<NCov> shapes(names.size(), NCov::wild());
    if (s.given)
        for (const auto& b : *s.given) {
            auto it = std::find(names.begin(), names.end(), b.name);
            // Tested before the lookup result, so that `_` gets its own advice and not a spelling
            // suggestion.
            if (b.name == "_") {
                c.err_help(Rule::expr_match_14, b.pos, "`_` names no field of `" + name + "`",
                         "leave the field out to match any value");
            } else if (it == names.end()) {
                Diag d = Diag::new_(rules::code(Rule::expr_match_14), b.pos, "`" + name + "` has no field `" + b.name + "`");
                if (auto sug = suggest(b.name, names))
                    d = d.with_help("did you mean `" + *sug + "`?")
                            .with_fix("replace `" + b.name + "` with `" + *sug + "`", {fix::replace(b.pos, b.name, *sug)});
                else
                    d = d.with_help("a bare name in a struct pattern binds the field of that name; its fields are " +
                                    list_names(names));
                c.push(std::move(d));
            } else {
                nbind(c, types[size_t(it - names.begin())], b.name, b.pos, out);
            }
        }
    return NCov::con("rec", std::move(shapes));
}

// Gives the inner type of an optional where a narrowing fact is recorded for this position, and
// the declared type in all other cases.
Ty narrowed_ty(const Checker& c, const Ty& declared, ast::Pos at, const std::optional<Ty>& want) {
    if (!declared.is(K::Opt)) return declared;
    const int64_t* kind = c.narrow_facts.find(ast::narrow_key(at));
    if (!kind) return declared;
    if (*kind == ast::NARROW_VALUE) return declared.inner();
    // This kind of fact applies only if the wanted type is known and equals the inner type: for a
    // declared `int?`, wanting `int` gives `int`, while wanting `int?` or nothing leaves it as it
    // is.
    if (*kind == ast::NARROW_WANTED && want && !want->is(K::Unknown) && same(*want, declared.inner()))
        return declared.inner();
    return declared;
}

}  // namespace zyl::check

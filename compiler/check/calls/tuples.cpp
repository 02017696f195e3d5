// Tuples: literals, `zip`, numbered element reads, and taking a tuple apart
// into names in statements, `for` loops and comprehensions.
#include <algorithm>

#include "check/calls/tuples.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/testing/fixtures.hpp"
#include "check/own/ownership.hpp"
#include "host/num.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// The empty test matters because `all_of` holds on an empty range, so "" would otherwise count as
// a number. A sign fails too, so "-1" is never an index.
static bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A `for` loop with several names takes apart its hidden element, whose
// name begins with "(".
static bool is_for_element(const ast::Expr& value) {
    auto* n = std::get_if<ast::Expr::Name>(&value.v);
    return n && !n->name.empty() && n->name[0] == '(';
}

// Types the elements left to right, each against the wanted part at its own position. A wanted
// tuple of another length only switches these hints off; nothing is reported about it here.
Ty tuple_lit(Checker& c, const std::vector<ast::Expr>& items, const std::optional<Ty>& expect) {
    std::optional<Ty> look = expect;
    // One optional layer is peeled, so a literal written where an optional tuple is wanted still
    // gets its element hints.
    if (look && look->is(K::Opt)) look = look->inner();
    bool wanted = look && look->is(K::Tuple) && look->args.size() == items.size();
    Ty out = Ty::of(K::Tuple);
    for (size_t k = 0; k < items.size(); ++k) {
        std::optional<Ty> w;
        if (wanted) w = look->args[k];
        Ty t = c.expr(items[k], w);
        ast::Pos at = expr_pos(items[k]);
        // A failed or unit element is replaced by unknown and skips the ownership steps below,
        // which run only on a usable value.
        if (c.unhandled_failure(t, at)) {
            t = unknown_ty();
        } else if (t.is(K::Unit)) {
            c.err(Rule::type_tuple_2, at, "a tuple's elements must be values");
            t = unknown_ty();
        } else {
            no_unique(c, t, at, "an element of a tuple");
            consume(c, items[k], t);
            // A wanted part still unknown (a `none` of an earlier element) leaves the element its own type.
            if (w && c.accepts(*w, t) && !has_unknown(*w)) t = *w;
            else if (t.is(K::Never)) t = unknown_ty();
        }
        // One type is pushed per item, even after an error, so the tuple's length stays true for
        // later checks that count elements.
        out.args.push_back(t);
    }
    return out;
}

// Each argument is typed and consumed before the count is looked at, so problems inside a third
// argument are still reported. A labelled or otherwise marked argument is reported and then
// handled like a plain one.
Ty zip_call(Checker& ck, const std::vector<ast::Arg>& args, ast::Pos at) {
    std::vector<Ty> elems;
    for (const auto& a : args) {
        ast::Pos vp = expr_pos(a.value);
        if (a.label || a.mutable_ || a.moved || a.param)
            ck.err_help(Rule::type_tuple_9, vp, "`zip` takes two plain lists", "write `zip(a, b)`");
        Ty t = ck.expr(a.value);
        consume(ck, a.value, t);
        if (t.is(K::ListOf)) {
            elems.push_back(t.inner());
        } else if (t.is(K::Unknown)) {
            // An unknown argument passes through without a report of its own.
            elems.push_back(t);
        } else if (ck.unhandled_failure(t, vp)) {
            elems.push_back(unknown_ty());
        } else {
            std::string help = t.is(K::Str)                         ? "zip the characters with `s.chars()`"
                               : t.is(K::MapOf) || t.is(K::SetOf) ? "zip a list of its keys, e.g. `m.keys()`"
                                                                   : "pass two lists";
            ck.err_help(Rule::type_tuple_9, vp, "`zip` takes lists, but this is " + ck.show(t), help);
            elems.push_back(unknown_ty());
        }
    }
    // Past this test `elems` holds exactly two types, since each branch of the loop pushes one. An
    // argument that is no list still leaves a list of pairs with one unknown part, so `for a, b in
    // zip(xs, 3)` gets no second report about its names.
    if (args.size() != 2) {
        ck.err_help(Rule::type_tuple_9, at, "`zip` takes two lists, but " + was_were(int64_t(args.size())) + " given",
                 "write `zip(a, b)`; zip a third with `zip(zip(a, b), c)`");
        return unknown_ty();
    }
    Ty pair = Ty::of(K::Tuple);
    pair.args = elems;
    return Ty::wrap(K::ListOf, pair);
}

// Gives the element's type, or unknown once a problem is reported. None comes back without a
// report, when the name is no number and the type is no tuple, which leaves the name for the
// caller to settle.
std::optional<Ty> tuple_field(Checker& c, const Ty& t, const std::string& name, ast::Pos at) {
    std::optional<int64_t> index;
    if (all_digits(name)) index = num::parse_int(name);
    if (t.is(K::Tuple)) {
        const auto& xs = t.args;
        std::string last = std::to_string(int64_t(xs.size()) - 1);
        // With three elements `last` is "2": `.2` returns `xs[2]`, while `.3` goes on to the
        // report that names `.0` to `.2`.
        if (index && *index < int64_t(xs.size())) return xs[size_t(*index)];
        if (index)
            c.err_help(Rule::type_tuple_3, at, c.show(t) + " has no element " + std::to_string(*index),
                     "its elements are `.0` to `." + last + "`");
        else
            c.err_help(Rule::type_tuple_3, at, c.show(t) + " is a tuple, so it has no field `" + name + "`",
                     "read its elements by position, `.0` to `." + last + "`");
        return unknown_ty();
    }
    if (!index) return std::nullopt;
    std::string i = std::to_string(*index);
    c.err_help(Rule::type_tuple_3, at, "`." + i + "` reads an element of a tuple, but this is " + c.show(t),
             t.is(K::ListOf) ? "index a list with `[" + i + "]`" : "only tuples have numbered elements");
    return unknown_ty();
}

// The zero Go gives for a missing key of `m[k]` of a local map, where the
// key is a local or a literal, so reading it twice reads the same; empty
// where there is no such zero or key, none for no map.
static std::optional<std::string> go_map_pair_zero(const Checker& c, const ast::Expr& value, const Ty& v) {
    const auto* ix = std::get_if<ast::Expr::Index>(&value.v);
    if (!ix) return std::nullopt;
    const auto* map = std::get_if<ast::Expr::Name>(&ix->recv->v);
    auto local = map ? c.local(map->name) : std::nullopt;
    if (!local || !local->ty.is(K::MapOf)) return std::nullopt;
    const auto* key = std::get_if<ast::Expr::Name>(&ix->index->v);
    bool plain_key = (key && c.local(key->name)) || std::holds_alternative<ast::Expr::Int>(ix->index->v) ||
                     std::holds_alternative<ast::Expr::Str>(ix->index->v);
    // The empty text differs from none: it still tells the caller that this is a map read, but
    // without a zero to write. `m[f()]` ends here, since its key is neither a local nor a literal.
    if (!plain_key) return "";
    if (v.is(K::Int)) return "0";
    if (v.is(K::Float)) return "0.0";
    if (v.is(K::Str)) return "\"\"";
    if (v.is(K::Bool)) return "false";
    return "";
}

// Types the value, strips an unhandled failure, consumes it, then either takes the tuple's parts
// or reports one mismatch. The names are bound whatever happened, so later uses of them don't add
// reports of unknown names.
void let_tuple(Checker& c, const std::vector<ast::Binder>& names, const ast::Expr& value, ast::Pos at) {
    bool from_for = is_for_element(value);
    Ty v = c.expr(value);
    size_t n = names.size();
    static const std::vector<std::string> pair_words{"err", "e", "error", "ok"};
    // Only the second name decides: `v, err` is a pair, `err, v` is not.
    bool pair = n == 2 && std::count(pair_words.begin(), pair_words.end(), names[1].name);
    if (c.unhandled_failure(v, expr_pos(value))) {
        // Go's `v, err := f()` means to look at the error: passing it on
        // with `?` would be a guess, so the report keeps its help alone.
        if (pair && !from_for && !v.inner().is(K::Tuple) && !c.diags.empty() &&
            c.diags.back().rule == rules::code(Rule::err_use_1))
            c.diags.back().fixes.clear();
        // From here on the success type stands for the value, so a failing call that gives a tuple
        // of the right length still types its names.
        v = v.inner();
    }
    consume(c, value, v);
    // Unknown is the starting type for each name; it is replaced only by a tuple of exactly `n`
    // parts, so `types[k]` in the last loop is always in range.
    std::vector<Ty> types(n, unknown_ty());
    Rule rule = from_for ? Rule::type_tuple_5 : Rule::type_tuple_4;
    if (v.is(K::Tuple) && v.args.size() == n) {
        types = v.args;
    } else if (v.is(K::Tuple)) {
        c.err_help(rule, at,
                 std::to_string(n) + " names, but " + (from_for ? "each element is" : "the value is") + " a tuple of " +
                     std::to_string(v.args.size()) + ", " + c.show(v),
                 "write one name per element, `_` for the ones you don't need");
    } else if (v.is(K::Unknown)) {
    } else if (from_for) {
        // Go's `for i, x := range xs` names the index and the element; an
        // element Python could take apart (a list, a text of two) keeps the
        // fix offered only.
        const ast::Expr* iter = c.unpacked_iterable;
        bool scalar = v.is(K::Int) || v.is(K::Sized) || v.is(K::Float) || v.is(K::Bool) || v.is(K::Char) || v.is(K::Struct) ||
                      v.is(K::Enum);
        Diag d = Diag::new_(rules::code(rule), at, "`for` takes each element apart, but the elements are " + c.show(v));
        c.unpacked_iterable = nullptr;
        // For `for i, x in xs`, integer elements get the sure fix and text elements an offered
        // one. Elements that are lists get help without an edit.
        if (iter && n == 2 && (scalar || v.is(K::Str))) {
            // The name serves the help text alone, with `xs` standing in for a longer expression;
            // the edit goes by the iterable's position and so works for both.
            const auto* named = std::get_if<ast::Expr::Name>(&iter->v);
            d = d.with_help("for the index and the element, loop over `" + (named ? named->name : std::string("xs")) +
                            ".enumerate()`");
            std::vector<fix::Edit> edits{fix::after_expr_fix(expr_pos(*iter), ".enumerate()")};
            c.push(scalar ? d.with_sure_fix("loop over `.enumerate()`", edits)
                          : d.with_fix("loop over `.enumerate()`", edits));
        } else {
            c.push(d.with_help(v.is(K::Int) ? "for the index and the element, loop over `xs.enumerate()`"
                                            : "loop with one name, or over `xs.enumerate()` or `zip(a, b)` for pairs"));
        }
    } else if (auto zero = n == 2 ? go_map_pair_zero(c, value, v) : std::nullopt) {
        // Go's `v, ok := m[k]`: the value or its zero, and whether the key is there.
        Diag d = Diag::new_(rules::code(rule), at, "several names take a tuple apart, but the value is " + c.show(v))
                     .with_help("a map has no `(value, ok)` pair: `m.get(k)` is the value or `none`, so write `v := "
                                "m.get(k) else " + (zero->empty() ? std::string("d") : *zero) +
                                "` and `ok := m.contains(k)`");
        // An integer map gives "0", so the fix can write `m.get(k) else 0`. With an empty zero the
        // help shows `d` as the fallback and no edit is attached, as there is no value to fill in.
        c.push(zero->empty() ? d : d.with_sure_fix("write `.get` and `.contains`", {fix::map_pair_fix(at, *zero)}));
    } else {
        // The help is chosen in order: an error-like second name first, then an optional tuple,
        // which has to be taken out before it can be split, then the plain advice to use one name.
        c.err_help(rule, at, "several names take a tuple apart, but the value is " + c.show(v),
                 pair ? "ZYL has no `(value, err)` pairs: a call that can fail is `v := f()?` to pass the error on, or "
                        "`v := f() else d`; `T ! E` is the result type (" + rules::code(Rule::err_type_1) + ")"
                      : v.is(K::Opt) && v.inner().is(K::Tuple)
                            ? "the value can be absent: take it first, `p := ... else return` (or `else break` in "
                              "a loop), then take it apart, `a, b := p`"
                            : "bind it to one name");
    }
    // Binding comes after the value is typed, so the value can't refer to the names it defines.
    // `_` makes no local.
    for (size_t k = 0; k < n; ++k)
        if (names[k].name != "_")
            bind(c, Local{names[k].name, types[k], names[k].mutable_, from_for ? 4 : 0, names[k].pos}, names[k].pos);
}

// Works from an element type already found, so unlike `let_tuple` it neither types nor consumes an
// expression.
void unpack_clause(Checker& c, const std::vector<ast::Binder>& unpack, const Ty& elem, ast::Pos at) {
    size_t n = unpack.size();
    std::vector<Ty> types(n, unknown_ty());
    // An unknown element is left unreported, and the names become unknown locals.
    if (!elem.is(K::Unknown)) {
        if (elem.is(K::Tuple) && elem.args.size() == n)
            types = elem.args;
        else
            c.err_help(Rule::type_tuple_5, at,
                     elem.is(K::Tuple) ? std::to_string(n) + " names, but each element is a tuple of " +
                                             std::to_string(elem.args.size())
                                       : "`for` takes each element apart, but the elements are " + c.show(elem),
                     "loop with one name, or over `xs.enumerate()` or `zip(a, b)` for pairs");
    }
    // Runs after a mismatch as well, so the names exist for whatever is checked next; these locals
    // are never mutable.
    for (size_t k = 0; k < n; ++k)
        if (unpack[k].name != "_") c.push_local(Local{unpack[k].name, types[k], false, 4, unpack[k].pos});
}

}  // namespace zyl::check

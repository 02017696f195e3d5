// List, map and set literals: element types from the expected type or from
// the elements, elements of another type, keys that can't be hashed and
// literal keys written twice.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// The key of a literal for the duplicate test, or none for any other
// expression.
static std::optional<std::string> literal_key(const ast::Expr& e) {
    // The prefix keeps the kinds apart: the string `"1"` becomes `s1` and the integer `1` becomes
    // `i1`, so they never count as duplicates.
    if (auto* s = std::get_if<ast::Expr::Str>(&e.v)) return "s" + s->value;
    if (auto* i = std::get_if<ast::Expr::Int>(&e.v)) return "i" + i->value;
    if (auto* c = std::get_if<ast::Expr::Char>(&e.v)) return "c" + c->value;
    if (auto* b = std::get_if<ast::Expr::Bool>(&e.v)) return std::string("b") + (b->value ? "true" : "false");
    // A negated integer is a literal too: `-5` becomes `i-5`, while `-0` becomes `i0` and so
    // equals `0`.
    if (auto* u = std::get_if<ast::Expr::Unary>(&e.v); u && u->op == ast::UnOp::Neg)
        if (auto* i = std::get_if<ast::Expr::Int>(&u->operand->v)) return i->value == "0" ? "i0" : "i-" + i->value;
    return std::nullopt;
}

// Keys that aren't literals are skipped, as their values aren't known here. Only the first
// position of a key is stored, so `{1: a, 1: b, 1: c}` gives two errors, both pointing at the
// first `1`.
void Checker::duplicate_literals(const std::vector<const ast::Expr*>& es, const std::string& noun) {
    std::vector<std::pair<std::string, ast::Pos>> seen;
    for (const ast::Expr* e : es) {
        auto k = literal_key(*e);
        if (!k) continue;
        auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == *k; });
        ast::Pos at = expr_pos(*e);
        if (it == seen.end()) {
            seen.push_back({*k, at});
            continue;
        }
        // The stored line is reduced by `FILE_LINES` before it is shown, which gives the line
        // within its file.
        ast::Pos first = it->second;
        err_help(Rule::type_map_1, at, "this " + noun + " is written twice in the literal",
                 "the first is at " + std::to_string(first.line % ast::FILE_LINES) + ":" + std::to_string(first.col) +
                     "; remove one");
    }
}

// An element that fails without being handled counts for nothing.
bool Checker::failed_element(const Ty& t, const ast::Expr& e) { return unhandled_failure(t, expr_pos(e)); }

// The element type comes from the expected type when that is fully known, otherwise from the first
// usable element. An expected optional is looked through, so `[]` where an optional `List[int]` is
// wanted is a `List[int]`.
Ty Checker::list_literal(const std::vector<ast::Expr>& items, ast::Pos at, const std::optional<Ty>& want) {
    std::optional<Ty> elem;
    if (want) {
        Ty h = want->is(K::Opt) ? want->inner() : *want;
        if (h.is(K::ListOf)) elem = h.inner();
    }
    if (items.empty()) {
        if (elem) return Ty::wrap(K::ListOf, *elem);
        err_help(Rule::type_coll_3, at, "the element type of this empty list isn't known",
                 "use `[]` where a `List[...]` is expected, e.g. as an argument or struct field");
        return unknown_ty();
    }
    // Each element is judged against the expected type, and the list gets that type even when some
    // elements are wrong, so one bad element doesn't spoil later uses of the list.
    if (elem && !has_unknown(*elem)) {
        for (const auto& item : items) {
            Ty t = expr(item, *elem);
            if (failed_element(t, item)) continue;
            if (t.is(K::Unit)) err(Rule::type_coll_2, expr_pos(item), "a list element must be a value");
            else if (!accepts(*elem, t))
                err(Rule::type_coll_2, expr_pos(item),
                    "the elements of this list are " + show(*elem) + ", but this is " + show(t));
        }
        return Ty::wrap(K::ListOf, *elem);
    }
    // An expected type with unknown parts serves only as a hint until an element fixes `first`. In
    // `[1, "a"]` the `1` fixes it, the string is reported, and the result is still a list of
    // integers.
    std::optional<Ty> first;
    for (const auto& item : items) {
        Ty t = expr(item, first ? first : elem);
        if (failed_element(t, item)) continue;
        if (t.is(K::Unit)) {
            err(Rule::type_coll_2, expr_pos(item), "a list element must be a value");
            continue;
        }
        // An element that never yields a value can't fix the type, nor does it conflict with one.
        if (t.is(K::Never)) continue;
        if (!first) {
            first = t;
        } else if (!same(*first, t)) {
            err(Rule::type_coll_2, expr_pos(item),
                "list elements must all have one type: this is " + show(t) + ", the first is " + show(*first));
        }
    }
    // With no usable element the partly unknown hint is kept if there is one, since it says more
    // than unknown.
    return Ty::wrap(K::ListOf, first ? *first : elem ? *elem : unknown_ty());
}

// Types the keys, the values or the set elements of one literal and returns their common type. A
// partly unknown hint is dropped altogether, where `list_literal` would still pass it to its
// elements. Later elements are tested with `accepts`, against the hint or else the first element's
// type.
Ty Checker::elements(const std::vector<const ast::Expr*>& es, const std::optional<Ty>& hint, const std::string& noun) {
    std::optional<Ty> use = hint && !has_unknown(*hint) ? hint : std::nullopt;
    std::optional<Ty> first;
    for (const ast::Expr* e : es) {
        std::optional<Ty> want = use ? use : first;
        Ty t = expr(*e, want);
        if (failed_element(t, *e)) continue;
        if (t.is(K::Unit)) {
            err(Rule::type_coll_2, expr_pos(*e), noun + " must be values");
            continue;
        }
        if (!want) {
            // A `Never` element leaves `first` open, so the next element decides.
            if (!t.is(K::Never)) first = t;
        } else if (!accepts(*want, t)) {
            err(Rule::type_coll_2, expr_pos(*e),
                noun + " must all have one type: this is " + show(t) + ", the others are " + show(*want));
        }
    }
    return use ? *use : first ? *first : unknown_ty();
}

// An empty `{}` can be a map or a set, so only the expected type can decide; without one it is an
// error and the type is unknown.
Ty Checker::map_literal(const std::vector<ast::MapEntry>& entries, ast::Pos at, const std::optional<Ty>& want) {
    Ty h = want ? (want->is(K::Opt) ? want->inner() : *want) : unknown_ty();
    if (entries.empty()) {
        if (h.is(K::SetOf) || h.is(K::MapOf)) return h;
        err_help(Rule::type_coll_3, at, "the type of this empty `{}` isn't known",
                 "use `{}` where a map or set is expected, or write `Map[K, V]()` or `Set[T]()`");
        return unknown_ty();
    }
    std::optional<Ty> kh, vh;
    // An expected set gives no hints here: the entries are typed on their own and the result is
    // still a map, with the mismatch left to the caller.
    if (h.is(K::MapOf)) kh = h.args[0], vh = h.args[1];
    std::vector<const ast::Expr*> keys, values;
    for (const auto& en : entries) keys.push_back(&en.key), values.push_back(&en.value);
    // Keys and values are typed entry by entry, as written.
    Ty kt = elements(keys, kh, "map keys");
    Ty vt = elements(values, vh, "map values");
    // The common key type is judged once, at the literal's own position, not once for each key.
    require_key(kt, at);
    duplicate_literals(keys, "key");
    Ty m = Ty::of(K::MapOf);
    m.args = {kt, vt};
    return m;
}

// With no items, the result is a set of the expected element type, or of unknown, and nothing is
// reported here.
Ty Checker::set_literal(const std::vector<ast::Expr>& items, ast::Pos at, const std::optional<Ty>& want) {
    Ty h = want ? (want->is(K::Opt) ? want->inner() : *want) : unknown_ty();
    std::optional<Ty> eh;
    if (h.is(K::SetOf)) eh = h.inner();
    std::vector<const ast::Expr*> es;
    for (const auto& x : items) es.push_back(&x);
    Ty t = elements(es, eh, "set elements");
    require_key(t, at);
    duplicate_literals(es, "element");
    return Ty::wrap(K::SetOf, t);
}

}  // namespace zyl::check

// The literals a call builds: the arguments of a struct or variant literal
// matched to its fields by label, by a local named like the field, or by
// place; unknown, repeated, surplus and missing fields reported, with fixes
// that fill in the missing; then list, map and set literals: element types
// from the expected type or from the elements, elements of another type,
// keys that can't be hashed and literal keys written twice.
#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "ast/lines.hpp"
#include "check/calls/args.hpp"
#include "check/calls/literals.hpp"
#include "check/checker.hpp"
#include "check/testing/fixtures.hpp"
#include "check/late/lateext.hpp"
#include "check/own/ownership.hpp"
#include "check/types/types.hpp"
#include "host/near.hpp"
#include "host/text.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

int64_t field_index(const std::vector<ast::Field>& fields, const std::string& name) {
    for (size_t k = 0; k < fields.size(); ++k)
        if (fields[k].name == name) return int64_t(k);
    return -1;
}

std::vector<ArgSlot> field_slots(const std::vector<ast::Field>& fields, const std::vector<ast::Arg>& args) {
    std::vector<ArgSlot> slots;
    for (const auto& a : args) {
        if (a.label) {
            slots.push_back(ArgSlot{field_index(fields, a.label->name), ArgKind::Labelled});
            continue;
        }
        int64_t f = -1;
        if (auto* n = std::get_if<ast::Expr::Name>(&a.value.v)) {
            f = field_index(fields, n->name);
        } else if (auto* m = std::get_if<ast::Expr::Member>(&a.value.v)) {
            // The receiver rewrite turns a bare field name into a member of a
            // `self` that carries the member's own position.
            auto* r = std::get_if<ast::Expr::Name>(&m->recv->v);
            if (r && r->name == "self" && r->pos == m->name_pos) f = field_index(fields, m->name);
        }
        slots.push_back(f >= 0 ? ArgSlot{f, ArgKind::Shorthand} : ArgSlot{-1, ArgKind::Positional});
    }
    std::vector<int64_t> taken;
    for (const auto& s : slots)
        if (s.field >= 0) taken.push_back(s.field);
    int64_t cursor = 0, n = int64_t(fields.size());
    for (auto& s : slots) {
        if (s.how != ArgKind::Positional) continue;
        while (cursor < n && std::count(taken.begin(), taken.end(), cursor)) ++cursor;
        if (cursor < n) s.field = cursor++;
    }
    return slots;
}

bool has_param(const Ty& t) {
    if (t.is(K::Param)) return true;
    return std::any_of(t.args.begin(), t.args.end(), [](const Ty& a) { return has_param(a); });
}

void positional_types(Checker& c, const std::string& label, const std::vector<ast::Field>& fields,
                               const std::vector<Ty>& types, const std::vector<ast::Arg>& args,
                               const std::vector<ArgSlot>& slots, ast::Pos at) {
    std::vector<size_t> pos_args;
    for (size_t k = 0; k < slots.size(); ++k)
        if (slots[k].how == ArgKind::Positional && slots[k].field >= 0 && size_t(slots[k].field) < types.size())
            pos_args.push_back(k);
    for (size_t i = 0; i < pos_args.size(); ++i) {
        for (size_t j = i + 1; j < pos_args.size(); ++j) {
            const Ty& a = types[size_t(slots[pos_args[i]].field)];
            const Ty& b = types[size_t(slots[pos_args[j]].field)];
            // A field of a type that failed to resolve (`type P = Pt`) was reported there.
            if (a.is(K::Unknown) || b.is(K::Unknown)) continue;
            if (!(a == b) && !(has_param(a) && has_param(b))) continue;
            const std::string& fa = fields[size_t(slots[pos_args[i]].field)].name;
            const std::string& fb = fields[size_t(slots[pos_args[j]].field)].name;
            // Types that differ only clash through their type parameters: name each.
            std::string types_text = a == b ? "both " + c.show(a)
                                            : c.show(a) + " and " + c.show(b) + ", which both depend on a type parameter";
            Diag d = Diag::new_(rules::code(Rule::type_struct_7), expr_pos(args[pos_args[j]].value),
                                "fields `" + fa + "` and `" + fb + "` of `" + label + "` are " + types_text +
                                    ", so they can't be given by position")
                         .with_help("name them: `" + label + "(" + fa + ": ..., " + fb + ": ...)`");
            bool all_positional = args.size() == fields.size() &&
                                  std::all_of(slots.begin(), slots.end(), [](const ArgSlot& s) {
                                      return s.how == ArgKind::Positional && s.field >= 0;
                                  });
            if (all_positional) {
                std::vector<std::string> names;
                for (const auto& s : slots) names.push_back(fields[size_t(s.field)].name);
                std::string callee = label.substr(label.rfind('.') == std::string::npos ? 0 : label.rfind('.') + 1);
                d = d.with_fix("name the fields", {fix::call_named_fix(at, callee, names)});
            }
            c.push(std::move(d));
            return;
        }
    }
}

// A fix that renames an unlabelled argument's name (`S(coutn, 1)` to the
// local `count`) may turn it into a local named like a field, or out of
// one, which would move it to another field: the field it fills now is
// written as its label.
static void keep_field(Checker& c, size_t from, const ast::Arg& a, const ArgSlot& s,
                       const std::vector<ast::Field>& fields) {
    auto* n = std::get_if<ast::Expr::Name>(&a.value.v);
    if (a.label || !n || s.field < 0) return;
    for (size_t d = from; d < c.diags.size(); ++d)
        for (auto& fx : c.diags[d].fixes)
            for (auto& e : fx.edits) {
                bool word = !e.text.empty() && std::all_of(e.text.begin(), e.text.end(), [](char ch) {
                    return std::isalnum((unsigned char)ch) || ch == '_';
                });
                if (e.kind != "exact" || e.pos != n->pos || e.anchor != n->name || !word || e.text == n->name) continue;
                int64_t now = field_index(fields, e.text);
                bool moves = s.how == ArgKind::Shorthand ? now != s.field : now >= 0 && now != s.field;
                if (moves) e.text = fields[size_t(s.field)].name + ": " + e.text;
            }
}

std::string fields_help(const std::vector<ast::Field>& fields) {
    std::vector<std::string> optional;
    for (const auto& f : fields)
        if (f.default_) optional.push_back(f.name);
    if (optional.empty())
        return "every field must be given (they have no defaults); `todo` stands in for a value you haven't written";
    return "the fields without a default must be given; only " + list_names(optional) +
           " may be left out; `todo` stands in for a value you haven't written";
}

bool fields_literal(Checker& c, const std::string& label, const std::vector<ast::Field>& fields,
                             const std::vector<Ty>& types, std::vector<Bind>& b, const std::vector<ast::Arg>& args,
                             ast::Pos at) {
    bool untyped = false;
    size_t before = c.diags.size();
    std::vector<OpenArg> open;
    std::vector<ArgSlot> slots = field_slots(fields, args);
    positional_types(c, label, fields, types, args, slots, at);
    std::vector<bool> given(fields.size(), false);
    bool stray = false;
    bool marked = false, twice = false;
    std::optional<std::pair<size_t, size_t>> shorthand_twice;  // (argument, field)
    const size_t MAX_SURPLUS = 4;
    size_t surplus = 0;
    for (size_t k = 0; k < args.size(); ++k) {
        const ast::Arg& a = args[k];
        const ArgSlot& s = slots[k];
        ast::Pos ap = expr_pos(a.value);
        if (a.mutable_) {
            c.err_help(Rule::own_param_2, ap, "`mut` can't mark a struct field's value", "remove the `mut`");
            marked = true;
        }
        if (s.field < 0 || size_t(s.field) >= types.size()) {
            c.expr(a.value);
            stray = true;
            // A generated literal may carry thousands of surplus arguments: the first few are reported, the rest
            // counted in one line.
            if (++surplus > MAX_SURPLUS) continue;
            if (surplus == MAX_SURPLUS) {
                size_t more = 0;
                for (size_t j = k; j < args.size(); ++j)
                    if (slots[j].field < 0 || size_t(slots[j].field) >= types.size()) ++more;
                if (more > 1) {
                    c.err(Rule::type_struct_4, a.label ? a.label->pos : ap,
                        "... and " + std::to_string(more) + " more arguments that `" + label + "` doesn't take");
                    continue;
                }
            }
            if (a.label) {
                Diag d = Diag::new_(rules::code(Rule::type_struct_4), a.label->pos,
                                    "`" + label + "` has no field `" + a.label->name + "`");
                std::vector<std::string> names;
                for (const auto& f : fields) names.push_back(f.name);
                if (auto near = suggest(a.label->name, names))
                    d = d.did_you_mean(*near).with_fix("replace `" + a.label->name + "` with `" + *near + "`",
                                                       {fix::replace(a.label->pos, a.label->name, *near)});
                else if (!fields.empty())
                    d = d.with_help("`" + label + "` has the field" + (names.size() == 1 ? " " : "s ") + list_names(names) + "; remove `" +
                                    a.label->name + ":` and its value, or add the field to the struct");
                else
                    d = d.with_help("`" + label + "` has no fields: write `" + label + "()`");
                c.push(std::move(d));
            } else {
                c.err(Rule::type_struct_4, ap,
                    "too many arguments: `" + label + "` has " +
                        (fields.size() == 1 ? std::string("1 field") : std::to_string(fields.size()) + " fields"));
            }
            continue;
        }
        size_t f = size_t(s.field);
        twice = twice || given[f];
        // `Chr(lo, lo)`: the second `lo` stands where `hi` goes; said once,
        // below, when that field is the one left out.
        if (given[f] && s.how == ArgKind::Shorthand && !shorthand_twice && k < fields.size())
            shorthand_twice = std::pair{k, f};
        else if (given[f])
            c.err(Rule::type_struct_4, a.label ? a.label->pos : ap,
                "field `" + fields[f].name + "` is given more than once" +
                    (s.how == ArgKind::Shorthand ? " (a local named like it sets it too)" : ""));
        given[f] = true;
        Ty hint = subst_unknown(types[f], b);
        std::optional<Ty> h;
        if (!hint.is(K::Unknown)) h = hint;
        size_t typed_from = c.diags.size();
        Ty t = c.expr(a.value, h);
        keep_field(c, typed_from, a, s, fields);
        untyped = untyped || has_unknown(t);
        if (c.unhandled_failure(t, ap)) continue;
        if (a.moved) move_arg(c, a, true);
        else consume(c, a.value, t);
        check::bind(types[f], t, b);
        Ty wanted = subst_unknown(types[f], b);
        if (!c.accepts(wanted, t)) {
            std::string m = "field `" + fields[f].name + "` is " + c.show(wanted) + ", but this is " + c.show(t);
            size_t at_first = c.diags.size();
            if (auto h = conversion_help(c, wanted, t)) c.err_help(Rule::type_struct_5, ap, m, *h);
            else c.err(Rule::type_struct_5, ap, m);
            offer_conversion(c, at_first, wanted, t, a.value, s.how == ArgKind::Shorthand);
        }
        else if (has_unknown(t) && has_unknown(wanted)) open.push_back(OpenArg{&types[f], &a.value, t, f});
    }
    if (!errors_since(c, before))
        judge_open_args(c, open, b, [&](const OpenArg& o, const Ty& wanted) {
            c.err(Rule::type_struct_5, expr_pos(*o.value),
                  "field `" + fields[o.field].name + "` is " + c.show(wanted) + ", but this is " + c.show(o.got));
        });
    std::vector<size_t> missing;
    for (size_t f = 0; f < fields.size(); ++f)
        if (!given[f] && !fields[f].default_ && !(label == "net.Response" && fields[f].name == "all_headers"))
            missing.push_back(f);
    if (shorthand_twice) {
        auto [k, f] = *shorthand_twice;
        const std::string& name = fields[f].name;
        ast::Pos ap = expr_pos(args[k].value);
        std::string m = "field `" + name + "` is given more than once (a local named like it sets it too)";
        if (!given[k] && std::find(missing.begin(), missing.end(), k) != missing.end()) {
            const std::string& slot = fields[k].name;
            std::string title = "write `" + slot + ": " + name + "`";
            c.push(Diag::new_(rules::code(Rule::type_struct_4), ap, m + ", and `" + slot + "`, whose place it holds, is left out")
                       .with_help("an argument named like a field sets that field; give `" + slot + "` by name")
                       .with_fix(title, {fix::insert(ap, slot + ": ")}));
            missing.erase(std::find(missing.begin(), missing.end(), k));
            if (missing.empty()) return untyped;
        } else {
            c.err(Rule::type_struct_4, ap, m);
        }
    }
    if (missing.empty() || stray) return untyped;
    std::vector<std::string> names, texts;
    bool all_opt = true;
    for (size_t f : missing) {
        names.push_back(fields[f].name);
        bool opt = f < types.size() && subst_unknown(types[f], b).is(K::Opt);
        all_opt = all_opt && opt;
        texts.push_back(fields[f].name + (opt ? ": none" : ": todo"));
    }
    Diag d = Diag::new_(rules::code(Rule::type_struct_4), at,
                        "`" + label + "(...)` is missing " + (missing.size() == 1 ? "field " : "fields ") +
                            list_names(names))
                 .with_help(fields_help(fields));
    // A `todo` for the field left out would keep the field given twice
    // (`Pair(b, b)` beside a local `b`), and the literal would still not check.
    if (!marked && !twice) {
        std::string joined = text::join(texts, ", ");
        std::string callee = label.substr(label.rfind('.') == std::string::npos ? 0 : label.rfind('.') + 1);
        std::string repl = args.empty() ? callee + "(" + joined + ")" : callee + "($a, " + joined + ")";
        fix::Edit e = fix::call_fix(at, callee, repl);
        d = all_opt ? d.with_sure_fix("give the optional fields `none`", {e})
                    : d.with_fix("give the missing fields a `todo` each", {e});
    }
    c.push(std::move(d));
    return untyped;
}


// List, map and set literals: element types from the expected type or from
// the elements, elements of another type, keys that can't be hashed and
// literal keys written twice.



// The key of a literal for the duplicate test, or none for any other
// expression.
static std::optional<std::string> literal_key(const ast::Expr& e) {
    if (auto* s = std::get_if<ast::Expr::Str>(&e.v)) return "s" + s->value;
    if (auto* i = std::get_if<ast::Expr::Int>(&e.v)) return "i" + i->value;
    if (auto* c = std::get_if<ast::Expr::Char>(&e.v)) return "c" + c->value;
    if (auto* b = std::get_if<ast::Expr::Bool>(&e.v)) return std::string("b") + (b->value ? "true" : "false");
    if (auto* u = std::get_if<ast::Expr::Unary>(&e.v); u && u->op == ast::UnOp::Neg)
        if (auto* i = std::get_if<ast::Expr::Int>(&u->operand->v)) return i->value == "0" ? "i0" : "i-" + i->value;
    return std::nullopt;
}

void duplicate_literals(Checker& c, const std::vector<const ast::Expr*>& es, const std::string& noun) {
    std::unordered_map<std::string, ast::Pos> seen;  // key -> its first place
    for (const ast::Expr* e : es) {
        auto k = literal_key(*e);
        if (!k) continue;
        ast::Pos at = expr_pos(*e);
        auto [it, fresh] = seen.emplace(*k, at);
        if (fresh) continue;
        ast::Pos first = it->second;
        c.err_help(Rule::type_map_1, at, "this " + noun + " is written twice in the literal",
                 "the first is at " + ast::pos_text(ast::Pos{first.line % ast::FILE_LINES, first.col}) + "; remove one");
    }
}

// An element that fails without being handled counts for nothing.
bool failed_element(Checker& c, const Ty& t, const ast::Expr& e) { return c.unhandled_failure(t, expr_pos(e)); }

namespace {

// Tuples of one size settled element by element by `one`: none unless
// an element settled and each other one is the same or a value of an
// optional there.
template <class F>
std::optional<Ty> by_element(Checker& c, const Ty& first, const Ty& t, F one) {
    Ty out = first;
    bool settled = false;
    for (size_t k = 0; k < t.args.size(); ++k) {
        if (auto o = one(first.args[k], t.args[k])) {
            out.args[k] = *o;
            settled = true;
        } else if (!same(first.args[k], t.args[k]) && !(first.args[k].is(K::Opt) && c.accepts(first.args[k], t.args[k]))) {
            return std::nullopt;
        }
    }
    return settled ? std::optional<Ty>(out) : std::nullopt;
}

bool tuples_alike(const Ty& a, const Ty& b) { return a.is(K::Tuple) && b.is(K::Tuple) && a.args.size() == b.args.size(); }

// The type of elements `before` widened by a later one `t` that is its
// optional, or a tuple with such optionals where the earlier tuples have
// the plain type (`[(1, x), (2, o)]` as `[(2, o), (1, x)]`); none when `t`
// widens nothing.
std::optional<Ty> widened(Checker& c, const Ty& before, const Ty& t) {
    if (t.is(K::Opt) && !before.is(K::Opt) && same(t.inner(), before)) return t;
    if (!tuples_alike(before, t)) return std::nullopt;
    return by_element(c, before, t, [&](const Ty& a, const Ty& b) { return widened(c, a, b); });
}

bool empty_literal(const ast::Expr& e) {
    const auto* l = std::get_if<ast::Expr::ListLit>(&e.v);
    return l && l->items.empty();
}

// The elements in the order they are typed: an empty `[]` after the others,
// which say what it holds (`[[], [3, 2]]` is a `List[List[int]]`).
std::vector<const ast::Expr*> empties_last(const std::vector<const ast::Expr*>& es) {
    std::vector<const ast::Expr*> out;
    for (const ast::Expr* e : es)
        if (!empty_literal(*e)) out.push_back(e);
    for (const ast::Expr* e : es)
        if (empty_literal(*e)) out.push_back(e);
    return out;
}

}  // namespace

Ty list_literal(Checker& c, const std::vector<ast::Expr>& items, ast::Pos at, const std::optional<Ty>& want) {
    std::optional<Ty> elem;
    if (want) {
        Ty h = want->is(K::Opt) ? want->inner() : *want;
        if (h.is(K::ListOf)) elem = h.inner();
    }
    if (items.empty()) {
        if (elem) return Ty::wrap(K::ListOf, *elem);
        c.err_help(Rule::type_coll_3, at, "the element type of this empty list isn't known",
                 "use `[]` where a `List[...]` is expected, e.g. as an argument or struct field");
        return unknown_ty();
    }
    if (elem && !has_unknown(*elem)) {
        for (const auto& item : items) {
            Ty t = c.expr(item, *elem);
            if (failed_element(c, t, item)) continue;
            if (t.is(K::Unit)) c.err(Rule::type_coll_2, expr_pos(item), "a list element must be a value");
            else if (!c.accepts(*elem, t))
                c.err(Rule::type_coll_2, expr_pos(item),
                    "the elements of this list are " + c.show(*elem) + ", but this is " + c.show(t));
        }
        consume_elems(c, items, *elem);
        return Ty::wrap(K::ListOf, *elem);
    }
    std::optional<Ty> first;
    std::vector<const ast::Expr*> order;
    for (const auto& item : items) order.push_back(&item);
    for (const ast::Expr* at_item : empties_last(order)) {
        const ast::Expr& item = *at_item;
        Ty t = c.expr(item, first ? first : elem);
        if (failed_element(c, t, item)) continue;
        if (t.is(K::Unit)) {
            c.err(Rule::type_coll_2, expr_pos(item), "a list element must be a value");
            continue;
        }
        if (t.is(K::Never)) continue;
        if (!first) {
            first = t;
        } else if (auto o = settled_opt(c, *first, t)) {
            first = o;
        } else if (auto w = widened(c, *first, t)) {
            // `[x, o]` as `[o, x]`: an optional of the elements before makes them optional.
            first = w;
        } else if (!same(*first, t) && !(first->is(K::Opt) && c.accepts(*first, t))) {
            // Once a `none` made the elements optional, a plain one is an optional's value.
            c.err(Rule::type_coll_2, expr_pos(item),
                "list elements must all have one type: this is " + c.show(t) + ", the first is " + c.show(*first));
        }
    }
    Ty out = first ? *first : elem ? *elem : unknown_ty();
    consume_elems(c, items, out);
    if (refuse_unbuilt_list(c, out, at)) return unknown_ty();
    return Ty::wrap(K::ListOf, out);
}

// `none` alone types as an optional of nothing known; a later element says
// what it holds, so `[none, 2]` and `[2, none]` are lists of `int?`.
std::optional<Ty> settled_opt(Checker& c, const Ty& first, const Ty& t) {
    if (t.is(K::Opt) && t.inner().is(K::Unknown) && !first.is(K::Opt)) return settled_opt(c, t, first);
    if (tuples_alike(first, t))
        // `[(1, none), (2, 3)]`: a `none` inside a tuple settles the same way.
        return by_element(c, first, t, [&](const Ty& a, const Ty& b) { return settled_opt(c, a, b); });
    if (!first.is(K::Opt) || !first.inner().is(K::Unknown)) return std::nullopt;
    if (t.is(K::Unknown) || t.is(K::Never) || t.is(K::Unit)) return std::nullopt;
    Ty o = t.is(K::Opt) ? t : Ty::wrap(K::Opt, t);
    if (o.inner().is(K::Unknown)) return std::nullopt;
    return o;
}

Ty elements(Checker& c, const std::vector<const ast::Expr*>& es, const std::optional<Ty>& hint, const std::string& noun,
            bool widen) {
    std::optional<Ty> use = hint && !has_unknown(*hint) ? hint : std::nullopt;
    std::optional<Ty> first;
    for (const ast::Expr* e : empties_last(es)) {
        std::optional<Ty> want = use ? use : first;
        Ty t = c.expr(*e, want);
        if (failed_element(c, t, *e)) continue;
        if (t.is(K::Unit)) {
            c.err(Rule::type_coll_2, expr_pos(*e), noun + " must be values");
            continue;
        }
        if (!want) {
            if (!t.is(K::Never)) first = t;
        } else if (auto o = use ? std::nullopt : settled_opt(c, *want, t)) {
            first = o;
        } else if (auto w = widen && !use ? widened(c, *want, t) : std::nullopt) {
            first = w;
        } else if (!c.accepts(*want, t)) {
            c.err(Rule::type_coll_2, expr_pos(*e),
                noun + " must all have one type: this is " + c.show(t) + ", the others are " + c.show(*want));
        }
    }
    return use ? *use : first ? *first : unknown_ty();
}

namespace {

// JavaScript's `{ name: "ann", age: 3 }`: keys that name nothing here but
// are the fields of structs of the program (the expected one, if any), the
// others having defaults. Those structs' indexes; none when a key is no
// such name.
// The keys when each is a bare name that names nothing, no two alike, and
// (with `slips` false) none a slip of a local's name (`{nmae: 1}` beside
// `name`), which the unknown name's report suggests.
std::optional<std::vector<std::string>> bare_keys(Checker& c, const std::vector<ast::MapEntry>& entries, bool slips) {
    if (entries.empty()) return std::nullopt;
    std::vector<std::string> near;
    for (const auto& l : c.locals) near.push_back(l.name);
    std::vector<std::string> keys;
    for (const auto& en : entries) {
        const auto* n = std::get_if<ast::Expr::Name>(&en.key.v);
        if (!n || c.local(n->name) || c.const_ids.find(n->name) || c.fns.find(n->name) || c.type_defs.find(n->name))
            return std::nullopt;
        if (std::find(keys.begin(), keys.end(), n->name) != keys.end()) return std::nullopt;
        if (!slips && text::suggest(n->name, near)) return std::nullopt;
        keys.push_back(n->name);
    }
    return keys;
}

std::optional<std::vector<int64_t>> object_structs(Checker& c, const std::vector<ast::MapEntry>& entries, const Ty& want) {
    if (!(want.is(K::Unknown) || want.is(K::Struct))) return std::nullopt;
    // The fields of a struct are what the keys name, however near a local.
    auto bare = bare_keys(c, entries, true);
    if (!bare) return std::nullopt;
    const std::vector<std::string>& keys = *bare;
    std::vector<int64_t> found;
    for (size_t s = 0; s < c.prog.structs.size(); ++s) {
        const ast::StructDecl& sd = c.prog.structs[s];
        if (ast::in_prelude(sd.pos) || sd.is_distinct || !sd.generics.empty()) continue;
        if (want.is(K::Struct) && want.index != int64_t(s)) continue;
        bool fits = std::all_of(keys.begin(), keys.end(), [&](const std::string& k) { return field_index(sd.fields, k) >= 0; }) &&
                    std::all_of(sd.fields.begin(), sd.fields.end(), [&](const ast::Field& f) {
                        return f.default_ || std::find(keys.begin(), keys.end(), f.name) != keys.end();
                    });
        if (fits) found.push_back(int64_t(s));
    }
    return found;
}

}  // namespace

Ty map_literal(Checker& c, const std::vector<ast::MapEntry>& entries, ast::Pos at, const std::optional<Ty>& want) {
    Ty h = want ? (want->is(K::Opt) ? want->inner() : *want) : unknown_ty();
    auto structs = object_structs(c, entries, h);
    if (structs && structs->size() > 1) {
        std::string names;
        for (size_t k = 0; k < structs->size(); ++k)
            names += std::string(k == 0 ? "`" : k + 1 == structs->size() ? " and `" : ", `") +
                     c.prog.structs[size_t((*structs)[k])].name + "`";
        c.err_help(Rule::gram_foreign_1, at, "ZYL has no object literals: a struct is built by calling its name",
                   "the keys are the fields of " + names + ": call the one meant, `Name(field: value, ...)`");
        for (const auto& en : entries) c.expr(en.value);
        return unknown_ty();
    }
    if (structs && structs->size() == 1) {
        const int64_t* s = &structs->front();
        const ast::StructDecl& sd = c.prog.structs[size_t(*s)];
        c.push(Diag::new_(rules::code(Rule::gram_foreign_1), at, "ZYL has no object literals: a struct is built by calling its name")
                   .with_help("write `" + sd.name + "(" + sd.fields[0].name + ": ...)`, the fields named as arguments")
                   .with_sure_fix("write `" + sd.name + "(...)`", {fix::brace_call_fix(at, sd.name)}));
        for (const auto& en : entries) {
            int64_t k = field_index(sd.fields, std::get<ast::Expr::Name>(en.key.v).name);
            Ty ft = c.field_types[size_t(*s)][size_t(k)];
            Ty t = c.expr(en.value, ft);
            if (!c.accepts(ft, t))
                c.err(Rule::type_struct_5, expr_pos(en.value),
                      "field `" + sd.fields[size_t(k)].name + "` is " + c.show(ft) + ", but this is " + c.show(t));
        }
        return Ty::indexed(K::Struct, *s);
    }
    if (((structs && structs->empty() && h.is(K::Unknown)) || (h.is(K::MapOf) && h.args[0].is(K::Str))) &&
        bare_keys(c, entries, false)) {
        // Every key is a bare name that names nothing: the object literal of
        // JavaScript, which zyl writes as a map of quoted keys or as a record.
        std::vector<fix::Edit> edits;
        std::string first;
        for (const auto& en : entries) {
            const std::string& k = std::get<ast::Expr::Name>(en.key.v).name;
            if (first.empty()) first = k;
            edits.push_back(fix::replace(expr_pos(en.key), k, "\"" + k + "\""));
        }
        // Where a map of text keys is wanted, quoting them is what is meant.
        const bool map = h.is(K::MapOf);
        Diag d = Diag::new_(rules::code(Rule::gram_foreign_1), at,
                            "ZYL has no object literals: `" + first + "` is taken as a name, and nothing is named so");
        if (map) {
            c.push(d.with_help("a map's keys are values: text keys are quoted, `{\"" + first + "\": ...}`")
                       .with_sure_fix("quote the keys", edits));
        } else {
            c.push(d.with_help("a map's keys are values, `{\"" + first + "\": ...}` for text keys; a record is a "
                               "`struct` declared with these fields and built by calling its name, `Name(" + first +
                               ": ...)`")
                       .with_fix("quote the keys: a map of `str` keys", edits));
        }
        for (const auto& en : entries) {
            Ty t = c.expr(en.value, map ? std::optional<Ty>(h.args[1]) : std::nullopt);
            if (map && !c.accepts(h.args[1], t))
                c.err(Rule::type_coll_2, expr_pos(en.value),
                      "map values must all have one type: this is " + c.show(t) + ", the others are " + c.show(h.args[1]));
        }
        return map ? h : unknown_ty();
    }
    if (entries.empty()) {
        if (h.is(K::SetOf) || h.is(K::MapOf)) return h;
        // Rust's `_ => {}`: an arm whose value nothing gives a type.
        if (c.empty_arm && *c.empty_arm == at) {
            c.push(Diag::new_(rules::code(Rule::type_coll_3), at, "the type of this empty `{}` isn't known")
                       .with_help("an arm that does nothing is `=> none`; `{}` is an empty map or set here")
                       .with_sure_fix("write `none`", {fix::replace(at, "{}", "none")}));
            return unknown_ty();
        }
        c.err_help(Rule::type_coll_3, at, "the type of this empty `{}` isn't known",
                 "use `{}` where a map or set is expected, or write `Map[K, V]()` or `Set[T]()`");
        return unknown_ty();
    }
    std::optional<Ty> kh, vh;
    if (h.is(K::MapOf)) kh = h.args[0], vh = h.args[1];
    std::vector<const ast::Expr*> keys, values;
    for (const auto& en : entries) keys.push_back(&en.key), values.push_back(&en.value);
    // Keys and values are typed entry by entry, as written.
    Ty kt = elements(c, keys, kh, "map keys");
    Ty vt = elements(c, values, vh, "map values", true);
    require_key(c, kt, at);
    require_map_value(c, kt, vt, at);
    duplicate_literals(c, keys, "key");
    Ty m = Ty::of(K::MapOf);
    m.args = {kt, vt};
    return m;
}

Ty set_literal(Checker& c, const std::vector<ast::Expr>& items, ast::Pos at, const std::optional<Ty>& want) {
    Ty h = want ? (want->is(K::Opt) ? want->inner() : *want) : unknown_ty();
    std::optional<Ty> eh;
    if (h.is(K::SetOf)) eh = h.inner();
    std::vector<const ast::Expr*> es;
    for (const auto& x : items) es.push_back(&x);
    Ty t = elements(c, es, eh, "set elements", true);
    require_key(c, t, at);
    duplicate_literals(c, es, "element");
    return Ty::wrap(K::SetOf, t);
}

}  // namespace zyl::check

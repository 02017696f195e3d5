// Help for the habits of optionals and collections that the missing-method
// report meets: `unwrap`-style calls on an optional, and methods a set, map
// or list doesn't have. Texts quote the receiver when it is short.
#include <algorithm>
#include <functional>

#include "ast/walk.hpp"
#include "check/checker.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Turns a method call that an optional or collection doesn't support into help text and, for some
// calls, edits. `short_text` renders the receiver for quoting, and gives nothing when the
// expression is not a plain chain of names, integers, members and calls with at most one argument.
// The help functions then fall back to a placeholder name, but `opt_method_fix` gives up, because
// its edits and title are built for the real receiver. An empty result means that the type and
// method name match no known habit.
std::optional<std::string> short_text(const ast::Expr& e) {
    // Receiver chains are walked one link at a time with the depth bounded.
    std::function<std::optional<std::string>(const ast::Expr&, int64_t)> go =
        [&](const ast::Expr& x, int64_t depth) -> std::optional<std::string> {
        if (depth > EXPR_DEPTH_LIMIT) return std::nullopt;
        if (auto* i = std::get_if<ast::Expr::Int>(&x.v)) return i->value;
        if (auto* n = std::get_if<ast::Expr::Name>(&x.v)) return n->name;
        if (auto* m = std::get_if<ast::Expr::Member>(&x.v)) {
            auto r = go(*m->recv, depth + 1);
            if (!r) return std::nullopt;
            return *r + "." + m->name;
        }
        // Serves both method and plain calls. The head arrives as an optional so that a failure
        // further down the chain carries through: `a.b(1)` renders as `a.b(1)`, while `f(x, y)`
        // has two arguments and renders as nothing.
        auto call = [&](std::optional<std::string> head, const std::vector<ast::Arg>& args) -> std::optional<std::string> {
            if (!head || args.size() > 1) return std::nullopt;
            std::string arg;
            if (args.size() == 1) {
                auto a = go(args[0].value, depth + 1);
                if (!a) return std::nullopt;
                arg = *a;
            }
            return *head + "(" + arg + ")";
        };
        if (auto* m = std::get_if<ast::Expr::Method>(&x.v)) {
            auto r = go(*m->recv, depth + 1);
            return call(r ? std::optional(*r + "." + m->name) : std::nullopt, m->args);
        }
        if (auto* c = std::get_if<ast::Expr::Call>(&x.v)) return call(go(*c->callee, depth + 1), c->args);
        // Other expressions, such as operators and character literals, are not quoted, and one of
        // them anywhere in the chain makes the whole text empty.
        return std::nullopt;
    };
    return go(e, 0);
}

// Shared by the help text and the fix, so both treat the same names as taking a fallback value. A
// name added here takes effect in both.
bool is_fallback_method(const std::string& n) {
    return n == "unwrap_or" || n == "value_or" || n == "get_or" || n == "getOrDefault";
}

static bool one_of_help_opt(const std::string& n, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* x) { return n == x; });
}

// Each group of names gets its own advice, by what the call would have done: supply a default,
// stop, compute a default lazily, or transform the value. The type test comes first, so a list's
// `map` or `get` never reaches these texts.
std::optional<std::string> opt_fallback_help(const Ty& ty, const std::string& n, const ast::Expr& recv) {
    if (!ty.is(K::Opt)) return std::nullopt;
    // `x` stands in for a receiver that can't be quoted, which keeps the sentence readable;
    // nothing is edited from this text.
    std::string x = short_text(recv).value_or("x");
    if (is_fallback_method(n))
        return "an optional takes its fallback with `else`: write `" + x + " else d` in place of `" + x + "." + n +
               "(d)`, in parentheses inside a larger expression";
    if (one_of_help_opt(n, {"unwrap", "expect", "get", "value", "force", "unwrap_unchecked"}))
        return "an optional has no `" + n + "`: write `" + x + " else d` for a fallback, `v := " + x +
               " else return` to leave, or `" + x + " else unreachable(\"why\")` to stop the program as `" + n + "` does";
    if (one_of_help_opt(n, {"unwrap_or_else", "or_else", "orElse", "getOrElse", "unwrap_or_default"}))
        return "write `" + x + " else d`: the value after `else` is computed only when `" + x +
               "` is `none`, so it needs no closure";
    if (one_of_help_opt(n, {"map", "and_then", "map_or", "flat_map"}))
        return "an optional has no `" + n + "`: write `v := " + x + " else d` and use `v`, run code only when present "
               "with `if v := " + x + "` and a block, or take one field with `" + x + "?.field else d`";
    if (one_of_help_opt(n, {"ok_or", "filter"}))
        return "an optional has no methods: take the value first, `v := " + x + " else return`, then use `v`; for a "
               "field write `" + x + "?.field else d`";
    return std::nullopt;
}

// Wraps the receiver and its `else` in parentheses, so that the result still binds as one operand
// inside a larger expression. `xs.first().unwrap_or(0)` becomes `(xs.first() else 0)`: one edit
// inserts the opening parenthesis, the other replaces the call from its dot on. It covers fewer
// names than `opt_fallback_help`; `get`, `value` and `map`, for instance, receive text only.
std::optional<std::pair<std::string, std::vector<fix::Edit>>> opt_method_fix(const Ty& ty, const std::string& n,
                                                                             const ast::Expr& recv, ast::Pos at) {
    if (!ty.is(K::Opt)) return std::nullopt;
    auto t = short_text(recv);
    if (!t) return std::nullopt;
    std::string templ;
    // The last `)` of each template closes the parenthesis inserted before the receiver, so the
    // two edits must be applied together. For `a.b.unwrap()` the template is ` else
    // unreachable("a.b is none"))`, where the first `)` ends `unreachable`.
    if (is_fallback_method(n)) templ = " else $p)";
    else if (n == "unwrap" || n == "unwrap_unchecked" || n == "force") templ = " else unreachable(\"" + *t + " is none\"))";
    else if (n == "expect") templ = " else unreachable($p))";
    else return std::nullopt;
    std::string title = "write `" + *t + " else " + (templ == " else $p)" ? "..." : "unreachable(...)") + "`";
    // `at` is the position of the method name, so one column to the left is its dot: a name at
    // column 12 gives 11. The clamp keeps the column from going negative.
    ast::Pos dot{at.line, std::max<int64_t>(0, at.col - 1)};
    return std::pair{title, std::vector<fix::Edit>{fix::insert(ast::expr_start(recv), "("), fix::call_fix(dot, "." + n, templ)}};
}

// The result holds the help text, the title of a fix and its edits; an empty title with no edits
// means advice only. Just the `keys` and `values` case on a set carries an edit, because there a
// change of name is enough and the call's parentheses can stay.
std::optional<MethodHelp> set_method_help(const Ty& ty, const std::string& n, const ast::Expr& recv, ast::Pos at) {
    auto t = short_text(recv);
    if (ty.is(K::SetOf) && (n == "keys" || n == "values")) {
        std::string s = t.value_or("s");
        return MethodHelp{"a set is its elements: `for x in " + s + "` reads them, `" + s +
                              ".to_list()` gives a list in insertion order, and `" + s + ".sorted()` a sorted one",
                          "write `to_list`", {fix::replace(at, n, "to_list")}};
    }
    if (ty.is(K::MapOf) && one_of_help_opt(n, {"set", "insert", "put"})) {
        std::string m = t.value_or("m");
        return MethodHelp{"a map entry is set by assignment: write `" + m + "[k] = v` as a statement in place of `" + m +
                              "." + n + "(k, v)`",
                          // The fix is the caller's: only a statement whose arguments run no code keeps its meaning.
                          "", {}};
    }
    if (ty.is(K::ListOf) && (n == "at" || n == "nth")) {
        std::string xs = t.value_or("xs");
        return MethodHelp{"a list has no `" + n + "`: `" + xs + "[i]` reads element `i` and traps out of bounds; `" + xs +
                              ".get(i)` gives a `T?` that is `none` there",
                          "", {}};
    }
    // The exclusion of no-op conversions must stay in this condition: without it, a call that is
    // to be dropped by a fix would get this text about copying instead.
    if ((ty.is(K::ListOf) || ty.is(K::MapOf) || ty.is(K::SetOf)) &&
        one_of_help_opt(n, {"clone", "copy", "cloned", "dup", "deepcopy", "deep_copy", "to_owned"}) &&
        // `.cloned()` on a list or set is a conversion the fix drops.
        !is_noop_conversion(ty, n)) {
        std::string xs = t.value_or("xs");
        return MethodHelp{"values are copied on assignment: `mut ys := " + xs + "` is a copy of its own, and changing it "
                              "leaves `" + xs + "` as it was",
                          "", {}};
    }
    // Removal by value and by index are told apart in the text, since the name alone doesn't show
    // which of them was meant.
    if (ty.is(K::ListOf) && n == "remove") {
        std::string xs = t.value_or("xs");
        return MethodHelp{"a list removes by index: `" + xs + ".remove_at(i)`; to remove a value, find it first: `if i := " +
                              xs + ".index_of(v)` then `" + xs + ".remove_at(i)`, or keep the rest with `" + xs +
                              ".filter(|y| y != v)`",
                          "", {}};
    }
    return std::nullopt;
}

}  // namespace zyl::check

// The higher-order vocabulary of lists, sets and maps: counting, folding,
// flattening, prefix scans, zipping and map transforms.
#include <algorithm>

#include "check/methods/methods.hpp"
#include "check/methods/vocab.hpp"
#include "check/checker.hpp"
#include "check/late/lateknow.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {
bool one_of_vocab(const std::string& n, std::initializer_list<const char*> xs) {
    return std::any_of(xs.begin(), xs.end(), [&](const char* x) { return n == x; });
}

// The same list is read twice: `vocab_call` asks for a function returning `bool` for these words,
// and `fn_word_result` chooses their result type. A word added here also needs its own return
// there, or it falls to the last predicate case and gives a list of elements.
bool is_predicate_word(const std::string& n) {
    return one_of_vocab(n, {"any", "all", "find", "filter", "count", "take_while", "skip_while"});
}

bool is_closure_lit(const ast::Expr& e) { return std::holds_alternative<ast::Expr::Closure>(e.v); }

// A value someone meant to count: an integer literal, or a name other than
// the usual element name.
bool plain_count_value(const ast::Expr& e) {
    if (std::holds_alternative<ast::Expr::Int>(e.v)) return true;
    auto* n = std::get_if<ast::Expr::Name>(&e.v);
    // `x` is left out because the edit in `vocab_call` puts `|x| x == ` in front of the value:
    // `xs.count(x)` would become `xs.count(|x| x == x)`, where the parameter hides the outer name.
    // Any other form of expression gives false.
    return n && n->name != "x";
}

// Callers stop without a report on these types, since an unknown type leaves nothing definite to
// say about the argument.
bool quiet(const Ty& t) { return t.is(K::Unknown) || t.is(K::Never); }

// The result goes last in `args`, after the parameters, so `fn(int) bool` is held as {int, bool}.
// `fn_word_result` depends on this layout when it splits the two.
Ty fn_ty(std::vector<Ty> params, Ty ret) {
    Ty t = Ty::of(K::FnTy);
    t.args = std::move(params);
    t.args.push_back(std::move(ret));
    return t;
}
}  // namespace

// `xs.find(v)` or `xs.any(v)` with an element: searching for a value is another word.
static std::string value_search_help(const Ty& rt, const std::string& n, const Ty& found, const Ty& e) {
    std::string lit = "write a literal, e.g. `xs." + n + "(|x| x > 0)`";
    // The advice about searching for a value is given only when the argument has exactly the
    // element type. `xs.find(3)` on a list of `int` gets it; `xs.find("a")` on the same list, or a
    // map, whose element type is passed as unknown, gets the literal form.
    if ((n != "find" && n != "any") || e.is(K::Unknown) || !same(found, e)) return lit;
    std::string test = "; `" + n + "` takes a test, e.g. `xs." + n + "(|x| x > 0)`";
    if (n == "find" && rt.is(K::ListOf))
        return "for a value, `xs.index_of(v)` gives its position and `xs.contains(v)` tells whether it is there" + test;
    return "for a value, `xs.contains(v)` tells whether it is there" + test;
}

// A map hands its function two parameters, key then value, where a list or set hands one. Other
// receivers give no parameters at all.
std::vector<Ty> vocab_fn_args(const Ty& rt) {
    if (rt.is(K::ListOf) || rt.is(K::SetOf)) return {rt.inner()};
    if (rt.is(K::MapOf)) return {rt.args[0], rt.args[1]};
    return {};
}

// Works in three steps: check the shape of the arguments, settle `zip`, then type the function
// argument and leave the result to `fn_word_result`. A path that can't settle a type returns the
// unknown type.
Ty vocab_call(Checker& c, const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args) {
    std::vector<Ty> elem_args = vocab_fn_args(rt);
    // A map has no single element type, so `e` stays unknown for it and the function's parameters
    // come from `elem_args`.
    Ty e = rt.is(K::ListOf) || rt.is(K::SetOf) ? rt.inner() : unknown_ty();
    size_t want_count = n == "fold" ? 2 : 1;
    bool marked = std::any_of(args.begin(), args.end(), [](const ast::Arg& a) { return a.label || a.mutable_ || a.moved; });
    // The indexing further down relies on this check: `args[1]` exists only for `fold`, and
    // `args.back()` is the function because the count is exact.
    if (marked || args.size() != want_count) {
        // A function literal among them can't learn its parameter types.
        if (marked) {
            type_args_after_error(c, args);
        } else {
            // A closure is left untyped, so its parameters report nothing.
            for (const auto& a : args)
                if (!is_closure_lit(a.value)) c.expr(a.value);
        }
        if (n == "fold")
            c.err_help(Rule::expr_call_1, at, "`fold` takes a starting value and a function, `xs.fold(0, |acc, x| acc + x)`",
                     "pass the starting value, then the function, with no label, `mut` or `move`");
        else if (n == "count") {
            Diag d = Diag::new_(rules::code(Rule::expr_call_1), at, "`count` takes a function and counts the elements it accepts")
                         .with_help("write `xs.count(|x| x == v)` for a value, or `xs.len()` for the number of elements");
            // Rust's `iter.count()`, or `.filter(f).count()`: the number of elements.
            if (args.empty()) d = d.with_sure_fix("write `len`", {fix::replace(at, "count", "len")});
            c.push(std::move(d));
        }
        else
            c.err_help(Rule::expr_call_1, at, "`" + n + "` takes one argument", "pass one argument, with no label, `mut` or `move`");
        return unknown_ty();
    }
    // The argument here is a list and not a function, so `zip` has to leave before the function
    // typing below. Zipping a `List[int]` with a `List[str]` gives a list of (`int`, `str`)
    // tuples.
    if (n == "zip") {
        const auto& v = args[0].value;
        Ty found = c.expr(v);
        if (quiet(found)) return unknown_ty();
        if (!found.is(K::ListOf) || found.inner().is(K::Unknown)) {
            c.err_help(Rule::expr_call_2, expr_pos(v), "`zip` takes a list, not " + c.show(found), "write `xs.zip(ys)` with a `List`");
            return unknown_ty();
        }
        Ty pair = Ty::of(K::Tuple);
        pair.args = {e, found.inner()};
        return Ty::wrap(K::ListOf, pair);
    }
    std::vector<Ty> params = elem_args;
    Ty init = unknown_ty();
    // The starting value is typed first because its type is both the function's first parameter
    // and its wanted result. `xs.fold(0, |acc, x| acc + x)` on a list of `int` wants `fn(int, int)
    // int`; on a map the parameters are the start, the key and the value.
    if (n == "fold") {
        init = c.expr(args[0].value);
        if (quiet(init)) {
            // Without a type for the start, a closure can't learn the type of its accumulator, so
            // it is left untyped. Any other expression is still typed for its own errors.
            if (is_closure_lit(args[1].value)) return unknown_ty();
            c.expr(args[1].value);
            return unknown_ty();
        }
        params.insert(params.begin(), init);
    }
    const auto& fv = args.back().value;
    ast::Pos fp = expr_pos(fv);
    Ty want_fn = fn_ty(params, is_predicate_word(n) ? Ty::of(K::Bool) : n == "fold" ? init : unknown_ty());
    // A closure receives the wanted type so that its parameters can take their types from it. Any
    // other expression is typed on its own and compared afterwards in `fn_word_result`.
    Ty found = is_closure_lit(fv) ? c.expr(fv, want_fn) : c.expr(fv);
    if (quiet(found)) return unknown_ty();
    if (!found.is(K::FnTy)) {
        if (n == "count") {
            Diag d = Diag::new_(rules::code(Rule::expr_call_2), fp, "`count` takes a function, not " + c.show(found))
                         .with_help("to count a value write `xs.count(|x| x == v)`; for the number of elements, `xs.len()`");
            // The edit needs a single element type, which excludes maps, and a value of that same
            // type: `xs.count(3)` on a list of `int` becomes `xs.count(|x| x == 3)`.
            if (elem_args.size() == 1 && same(found, elem_args[0]) && plain_count_value(fv))
                d = d.with_sure_fix("count with a test", {fix::insert(fp, "|x| x == ")});
            c.push(d);
        } else {
            c.err_help(Rule::expr_call_2, fp, "`" + n + "` takes a function, not " + c.show(found),
                       value_search_help(rt, n, found, e));
        }
        return unknown_ty();
    }
    return fn_word_result(c, rt, n, e, want_fn, found, fp, init);
}

// The call's type once its function argument has a function type: the
// parameters must fit and the result must suit the word.
Ty fn_word_result(Checker& c, const Ty& rt, const std::string& n, const Ty& e, const Ty& want_fn, const Ty& found,
                           ast::Pos fp, const Ty& init) {
    std::vector<Ty> params(want_fn.args.begin(), want_fn.args.end() - 1);
    // The counts are compared first, and `fits` guards the loop, so `found.args[k]` never runs
    // past the parameters. The function's own parameter type is the accepting side, because it
    // receives the element.
    bool fits = found.args.size() - 1 == params.size();
    for (size_t k = 0; fits && k < params.size(); ++k) fits = c.accepts(found.args[k], params[k]);
    if (!fits) {
        c.type_mismatch(Rule::expr_call_2, fp, want_fn, found);
        return unknown_ty();
    }
    const Ty& r = found.args.back();
    // Tested ahead of the cases for each word, so `map` can't produce a list of results that may
    // have failed.
    if (r.is(K::Res)) {
        c.err_help(Rule::type_coll_21, fp, "the function given to `" + n + "` can't fail",
                 "handle the error inside it with `else`, or use a `for` loop and `?`");
        return unknown_ty();
    }
    if (is_predicate_word(n)) {
        // After a mismatch the call still gets its type, because none of these results depends on
        // what the function returns.
        if (!c.accepts(Ty::of(K::Bool), r)) c.type_mismatch(Rule::expr_call_2, fp, want_fn, found);
        if (n == "any" || n == "all") return Ty::of(K::Bool);
        if (n == "count") return Ty::of(K::Int);
        if (n == "find") return Ty::wrap(K::Opt, e);
        // `filter` keeps the receiver's type, so a set stays a set and a map stays a map. The
        // words left after it, `take_while` and `skip_while`, give a list.
        if (n == "filter") return rt;
        return Ty::wrap(K::ListOf, e);
    }
    if (n == "fold") {
        // The call has the type of the starting value, and the function's result must fit it
        // because it is the next accumulator.
        if (c.accepts(init, r)) return init;
        c.type_mismatch(Rule::expr_call_2, fp, want_fn, found);
        return unknown_ty();
    }
    // Predicates and `fold` have already compared the result with a type; the remaining words
    // build their type from it, so it has to be a value.
    if (r.is(K::Unit)) {
        c.err_help(Rule::expr_call_2, fp, "the function given to `" + n + "` must return a value",
                 "for an action on each element, use a `for` loop");
        return unknown_ty();
    }
    if (n == "map") return Ty::wrap(K::ListOf, r);
    if (n == "flat_map") {
        // An unknown result passes without a report, while a known list with unknown elements is
        // refused below. A function from `int` to `List[str]` makes the whole call a `List[str]`,
        // one level and not two.
        if (r.is(K::Unknown)) return Ty::wrap(K::ListOf, unknown_ty());
        if (!r.is(K::ListOf) || r.inner().is(K::Unknown)) {
            c.err_help(Rule::expr_call_2, fp, "the function given to `flat_map` must return a list, not " + c.show(r),
                     "return a `List`, or use `map` for one value per element");
            return unknown_ty();
        }
        return Ty::wrap(K::ListOf, r.inner());
    }
    if (n == "map_values") {
        if (!rt.is(K::MapOf)) return unknown_ty();
        Ty m = Ty::of(K::MapOf);
        // The key type is carried over and only the value type changes: `|k, v| v > 0` on a
        // `Map[str, int]` gives `Map[str, bool]`.
        m.args = {rt.args[0], r};
        return m;
    }
    // group_by
    if (!r.is(K::Unknown) && !hashable(c, r))
        c.err(Rule::gen_bound_3, fp, "`group_by` needs a key that can be hashed (`Hash`), and this is " + c.show(r));
    Ty m = Ty::of(K::MapOf);
    m.args = {r, Ty::wrap(K::ListOf, e)};
    return m;
}

// The shorter route for words taking exactly one function. Unlike `vocab_call`, it passes the
// wanted type to whatever expression is given, not just to a closure, then shares `fn_word_result`
// for the outcome.
Ty list_fn_call(Checker& c, const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args) {
    Ty e = rt.is(K::ListOf) || rt.is(K::SetOf) ? rt.inner() : unknown_ty();
    if (args.size() != 1 || args[0].label || args[0].mutable_ || args[0].moved) {
        type_args_after_error(c, args);
        c.err_help(Rule::expr_call_1, at, "`" + n + "` takes one function, `xs." + n + "(|x| ...)`",
                 "pass one function value or literal, with no label, `mut` or `move`");
        return unknown_ty();
    }
    const auto& fv = args[0].value;
    ast::Pos fp = expr_pos(fv);
    // `map` and `group_by` leave the result open, since it decides the type of the call. Every
    // other word coming this way is held to `bool`.
    Ty want_fn = fn_ty({e}, n == "map" || n == "group_by" ? unknown_ty() : Ty::of(K::Bool));
    Ty found = c.expr(fv, want_fn);
    if (quiet(found)) return unknown_ty();
    if (!found.is(K::FnTy)) {
        c.err_help(Rule::expr_call_2, fp,
                 "`" + n + "` takes a function `fn(" + c.ty_name(e) + ") ...`, not " + c.show(found),
                 value_search_help(rt, n, found, e));
        return unknown_ty();
    }
    // Only `fold` reads the last argument, so an unknown type is enough here.
    return fn_word_result(c, rt, n, e, want_fn, found, fp, unknown_ty());
}

}  // namespace zyl::check

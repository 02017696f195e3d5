// Key functions of `sorted`, `sort`, `min` and `max`: `xs.sorted(by: |p| p.age)`.
#include <algorithm>

#include "check/calls/keyfn.hpp"
#include "check/methods/builtins.hpp"
#include "check/methods/methods.hpp"
#include "check/checker.hpp"
#include "check/body/body.hpp"
#include "check/late/lateknow.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

namespace {

bool is_key_method(const std::string& n) { return n == "sorted" || n == "sort" || n == "min" || n == "max"; }

// What keyed_call types as the key: the body of a written closure, or else the argument's value
// itself. The reference points into `a`, which must outlive it.
const ast::Expr& key_body(const ast::Arg& a) {
    if (auto* c = std::get_if<ast::Expr::Closure>(&a.value.v)) return *c->body;
    return a.value;
}

std::string write_key(const std::string& n) { return "write `xs." + n + "(by: |x| key)`"; }

}  // namespace

// A `by:` label counts on any method, so this is also true for calls that keyed_call goes on to
// refuse, such as `xs.reversed(by: f)`.
bool wants_key(const std::vector<ast::Arg>& args, const std::string& n) {
    for (const auto& a : args)
        if ((a.param && is_key_method(n)) || (a.label && a.label->name == "by")) return true;
    return false;
}

std::optional<ast::TypeRef> key_written_type(const ast::Arg& a) {
    auto* c = std::get_if<ast::Expr::Closure>(&a.value.v);
    if (!c || c->params.size() != 1 || !c->params[0].ty) return std::nullopt;
    return *c->params[0].ty;
}

// Only compares; it changes nothing. After a mismatch keyed_call still gives the parameter the
// element type, so the key's body is checked against the real elements.
void key_param_type(Checker& c, const ast::Arg& a, const std::string& x, const Ty& e) {
    auto written = key_written_type(a);
    if (!written) return;
    Ty t = c.resolve_type(*written);
    if (e.is(K::Unknown) || t.is(K::Unknown) || same(t, e)) return;
    c.err_help(Rule::expr_key_2, written->pos,
             "the key function's parameter is " + c.show(t) + ", but the elements are " + c.show(e),
             "the parameter is one element: write `|" + x + "|` or `|" + x + " " + c.ty_name(e) + "|`");
}

// For an argument rightly labelled `by:` that has no single key parameter: a closure with another
// number of parameters, or some other expression. A closure is judged by its parameter count
// alone, anything else by its type.
void key_not_function(Checker& ck, const ast::Arg& a) {
    ast::Pos at = expr_pos(a.value);
    if (auto* c = std::get_if<ast::Expr::Closure>(&a.value.v)) {
        type_args_after_error(ck, {a});
        ck.err_help(Rule::expr_key_1, at,
                 "a key function takes one parameter, the element, and this one takes " +
                     plural(int64_t(c->params.size()), "parameter"),
                 "write `by: |x| key`; to order by two things, return a tuple: `by: |x| (x.a, x.b)`");
        return;
    }
    Ty t = ck.expr(a.value);
    if (t.is(K::Unknown) || t.is(K::Never)) return;
    std::string what = t.is(K::FnTy) ? "a function value, " + ck.show(t) : "a value of type " + ck.show(t);
    Diag d = Diag::new_(rules::code(Rule::expr_key_1), at, "`by:` takes a key function written `|x| key`, and this is " + what)
                 .with_help("write the key inline, e.g. `by: |p| p.age`, or `by: |p| f(p)` to use a function");
    auto* name = std::get_if<ast::Expr::Name>(&a.value.v);
    // Offered only for a named function that the one-argument call fits: `by: age` becomes `by:
    // |x| age(x)`, or `by: |e| age(e)` where a local `x` exists.
    if (t.is(K::FnTy) && t.args.size() == 2 && name) {
        // The parameter names neither a local nor the function itself.
        std::string v = "x";
        for (const char* n : {"x", "e", "k", "el"}) {
            v = n;
            if (!ck.local(v) && v != name->name) break;
        }
        d = d.with_sure_fix("write the key as a closure",
                            {fix::replace(name->pos, name->name, "|" + v + "| " + name->name + "(" + v + ")")});
    }
    ck.push(std::move(d));
}

// Matches only a single unlabelled closure of two parameters; `by: |a, b| ...` is left to
// key_not_function. `n` isn't tested here, so the caller must pass a method that takes a key. On
// false nothing has been typed or reported.
bool comparator_call(Checker& c, const std::string& n, const std::vector<ast::Arg>& args) {
    if (args.size() != 1 || args[0].label) return false;
    auto* cl = std::get_if<ast::Expr::Closure>(&args[0].value.v);
    if (!cl || cl->params.size() != 2) return false;
    type_args_after_error(c, args);
    c.err_help(Rule::expr_key_1, cl->pos,
               "`" + n + "` takes a key function `|x| key`, not one that compares two values",
               write_key(n) + (n == "sort" || n == "sorted" ? "; for descending order, negate the key or call `.reversed()`" : ""));
    return true;
}

// Gives exactly one report, from the broadest mistake to the smallest: the method, the receiver,
// the number of arguments, a wrong label. What is left at the end is one argument with no label.
// `acceptable` says whether the method can take a key on this receiver.
void key_shape_error(Checker& c, const Ty& rt, const std::string& n, ast::Pos at, const std::vector<ast::Arg>& args,
                              bool acceptable) {
    type_args_after_error(c, args);
    ast::Pos where = !args.empty() && args[0].label ? args[0].label->pos : at;
    if (!is_key_method(n)) {
        c.err_help(Rule::expr_key_1, where, "`" + n + "` takes no key function",
                 "`by: |x| key` goes in `sorted`, `sort`, `min` or `max` of a list (or a set, except `sort`)");
        return;
    }
    if (!acceptable) {
        // The advice for a set speaks only of `sort`, because keyed_call accepts a set for the
        // other three methods.
        std::string help = rt.is(K::SetOf)   ? "a set has no order to sort in place: `s.sorted(by: |x| key)` makes a sorted list"
                           : rt.is(K::MapOf) ? "order the keys: `m.keys().sorted(by: |k| key)`"
                                             : "make a list first, e.g. `[x for x in xs]." + n + "(by: |x| key)`";
        c.err_help(Rule::expr_key_1, where, "`" + n + "(by:)` needs a list or a set, and this is " + c.show(rt), help);
        return;
    }
    if (args.size() != 1) {
        c.err_help(Rule::expr_key_1, at,
                 "`" + n + "` takes only the key function, and this call has " + plural(int64_t(args.size()), "argument"),
                 write_key(n) + "; for descending order, negate the key or call `.reversed()`");
        return;
    }
    if (args[0].label) {
        c.err_help(Rule::expr_key_1, args[0].label->pos,
                 "a key function is labelled `by:`, not `" + args[0].label->name + ":`", write_key(n));
        return;
    }
    c.err_help(Rule::expr_key_1, expr_pos(args[0].value), "a key function needs the label `by:`", write_key(n));
}

// Sorts out malformed calls first, then types the key with its parameter bound to the element
// type. The result depends on the method and the element, never on the key's type.
Ty keyed_call(Checker& c, const ast::Expr& recv, const Ty& rt, const std::string& n, ast::Pos at,
                       const std::vector<ast::Arg>& args) {
    std::optional<Ty> elem;
    if (rt.is(K::ListOf) || (rt.is(K::SetOf) && n != "sort")) elem = rt.inner();
    bool by = args.size() == 1 && args[0].label && args[0].label->name == "by";
    if (!is_key_method(n) || !elem || !by) {
        key_shape_error(c, rt, n, at, args, elem.has_value());
        return unknown_ty();
    }
    const ast::Arg& a = args[0];
    if (!a.param) {
        key_not_function(c, a);
        return unknown_ty();
    }
    key_param_type(c, a, a.param->name, *elem);
    // The parameter is a local only while the body is typed: the number of locals is noted before
    // the push, and end_scope goes back to that mark, so the name isn't visible after the call.
    size_t mark = c.locals.size();
    c.push_local(Local{a.param->name, *elem, false, 4, std::nullopt});
    Ty key = c.expr(key_body(a));
    end_scope(c, mark);
    // A key that can't be ordered is reported, but the call keeps its normal type. An unknown key
    // type is passed over.
    if (!key.is(K::Unknown) && elem_lacks(c, key, ElemNeed::Ord))
        c.err_help(Rule::expr_key_3, expr_pos(a.value),
                 "a sort key must be ordered (`Ord`), and this is " + c.show(key),
                 "use a number, string or `Ord` type as the key");
    // Only `sort` changes its receiver, so it alone needs a mutable one, and it returns no value.
    if (n == "sort") {
        require_mutable(c, recv, Rule::trait_method_3, "the receiver of `sort`");
        return Ty::of(K::Unit);
    }
    if (n == "sorted") return Ty::wrap(K::ListOf, *elem);
    // `min` and `max` give the element, not the key: `people.min(by: |p| p.age)` is an optional
    // person. It is optional because an empty list or set has no such element.
    return Ty::wrap(K::Opt, *elem);
}

}  // namespace zyl::check

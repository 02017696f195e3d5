// The test assertions, calls of functions marked as tests, and the privacy
// and deprecation checks of a resolved call or struct literal.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/calls/args.hpp"
#include "check/checker.hpp"
#include "check/testing/assert.hpp"
#include "check/expr/expr.hpp"
#include "check/types/types.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Compares the attribute's name alone and ignores its argument, so `@needs("db")` and
// `@needs("cap:net")` both count as `needs`.
bool has_attr(const ast::FnDecl& f, const std::string& name) {
    return std::any_of(f.attrs.begin(), f.attrs.end(), [&](const ast::Attr& a) { return a.name == name; });
}

namespace {
// True for types that should raise no further message: the unknown type, which the checks here
// return after reporting an error, and never, the type of an expression that doesn't come back
// with a value.
bool quiet_assert(const Ty& t) { return t.is(K::Unknown) || t.is(K::Never); }
}  // namespace

// Recognises `Enum.Variant` written without its payload, so that `assert_err` can name the kind of
// failure without building a value. It answers only for an enum without type parameters and a
// variant that has fields; a variant without fields is already a complete value and is left to the
// ordinary expression check.
std::optional<Ty> bare_variant_ty(const Checker& c, const ast::Expr& e) {
    auto* m = std::get_if<ast::Expr::Member>(&e.v);
    if (!m) return std::nullopt;
    auto* n = std::get_if<ast::Expr::Name>(&m->recv->v);
    if (!n) return std::nullopt;
    const TypeDef* d = c.type_defs.find(n->name);
    if (!d || d->kind != TypeDef::Kind::DEnum || !c.enum_params[size_t(d->index)].empty()) return std::nullopt;
    auto v = variant_index(c, d->index, m->name);
    if (!v || c.prog.enums[size_t(d->index)].variants[size_t(*v)].fields.empty()) return std::nullopt;
    return Ty::indexed(K::Enum, d->index);
}

namespace {
// The error type itself, `assert_err(call, BadInput)`: any error of it passes.
std::optional<Ty> named_error_ty(const Checker& c, const ast::Expr& e) {
    auto* n = std::get_if<ast::Expr::Name>(&e.v);
    // A local variable of the same name wins over the type, so the argument is then checked as an
    // ordinary expression.
    if (!n || c.local(n->name)) return std::nullopt;
    const TypeDef* d = c.type_defs.find(n->name);
    if (!d) return std::nullopt;
    bool is_struct = d->kind == TypeDef::Kind::DStruct;
    if (!(is_struct ? c.struct_params : c.enum_params)[size_t(d->index)].empty()) return std::nullopt;
    return Ty::indexed(is_struct ? K::Struct : K::Enum, d->index);
}

// Serves the assertions other than `assert`, which has its help in the rule itself. A name that is
// neither `assert_eq` nor `assert_err` gets the text for `assert_near`.
std::string arity_help(const std::string& name) {
    if (name == "assert_eq") return "`assert_eq` takes the value found and the value expected, e.g. `assert_eq(xs.len(), 3)`";
    if (name == "assert_err")
        return "`assert_err` takes a call that can fail and, optionally, the error it should fail with, e.g. `assert_err(parse(\"x\"), BadInput)`";
    return "`assert_near` takes the value found, the value expected and the tolerance, e.g. `assert_near(area, 3.14, 0.01)`";
}
}  // namespace

// Checks the shape of the call first, then the arguments by the rules of the named assertion. The
// result is the unit type on every path, so an error in an argument doesn't spread to the code
// around the call.
Ty assert_call(Checker& ck, const std::string& name, const std::vector<ast::Arg>& args, ast::Pos at) {
    for (const auto& a : args) {
        // A label or a `mut` is reported but doesn't stop the check, so the argument's type is
        // still looked at below.
        if (a.label) refuse_label(ck, *a.label);
        if (a.mutable_)
            ck.err_help(Rule::own_param_2, expr_pos(a.value), "`" + name + "`'s parameters aren't `mut`", "remove the `mut`");
    }
    // `lo` and `hi` bound the argument count: 2 to 2 for `assert_eq`, 3 to 3 for `assert_near`,
    // and 1 to 2 for `assert` and `assert_err`. Two arguments to `assert_near` thus give "takes 3
    // argument(s)".
    size_t lo = name == "assert_eq" ? 2 : name == "assert_near" ? 3 : 1;
    size_t hi = name == "assert" || name == "assert_err" ? 2 : lo;
    // This return guards the indexing below: past it `args[0]` exists, and `args[1]` exists for
    // `assert_eq`.
    if (args.size() < lo || args.size() > hi) {
        args_only(ck, args);
        std::string count = lo == hi ? std::to_string(lo) : std::to_string(lo) + " or " + std::to_string(hi);
        // The rule's general help shows `assert`; the others show their own form.
        std::string msg = "`" + name + "` takes " + count + " argument(s), but " + was_were(int64_t(args.size())) + " given";
        if (name == "assert")
            ck.err(Rule::test_assert_2, at, msg);
        else
            ck.err_help(Rule::test_assert_2, at, msg, arity_help(name));
        return Ty::of(K::Unit);
    }
    if (name == "assert") {
        const auto& c = args[0].value;
        Ty t = ck.expr(c, Ty::of(K::Bool));
        // The order of the tests matters: unhandled_failure comes before the type comparison, so a
        // fallible condition gets one message and not a second one about `bool`.
        if (!quiet_assert(t) && !ck.unhandled_failure(t, expr_pos(c)) && !ck.accepts(Ty::of(K::Bool), t))
            ck.err(Rule::test_assert_2, expr_pos(c), "`assert` needs a `bool`, found " + ck.show(t));
        if (args.size() == 2) {
            const auto& m = args[1].value;
            Ty mt = ck.expr(m, Ty::of(K::Str));
            if (!quiet_assert(mt) && !ck.accepts(Ty::of(K::Str), mt))
                ck.err_help(Rule::test_assert_2, expr_pos(m), "the message of `assert` is a `str`, found " + ck.show(mt),
                         "write the message as text, e.g. `assert(ok, \"why it should hold\")`");
        }
    } else if (name == "assert_eq") {
        const auto& l = args[0].value;
        Ty lt = ck.expr(l);
        // The left type is passed as the expected type of the right side, so the right side can be
        // read in its light.
        Ty rt = ck.expr(args[1].value, lt);
        // Sides that are fallible or have no value are kept out of the comparison, since a message
        // about differing types would hide the real trouble. Types that differ still pass when
        // either side accepts the other.
        if (!quiet_assert(lt) && !quiet_assert(rt) && !lt.is(K::Res) && !rt.is(K::Res) && has_value(lt) && has_value(rt) &&
            !same(lt, rt) && !ck.accepts(lt, rt) && !ck.accepts(rt, lt))
            ck.err(Rule::trait_op_3, at, "`==` needs operands of one type, found " + ck.show(lt) + " and " + ck.show(rt));
        if (!quiet_assert(lt) && !ck.unhandled_failure(lt, expr_pos(l)) && !has_value(lt))
            ck.err(Rule::test_assert_2, expr_pos(l), "this expression produces no value");
    } else if (name == "assert_near") {
        for (const auto& a : args) {
            Ty t = ck.expr(a.value, Ty::of(K::Float));
            if (!quiet_assert(t) && !ck.accepts(Ty::of(K::Float), t))
                ck.err_help(Rule::test_assert_2, expr_pos(a.value), "`assert_near` compares `float` values, found " + ck.show(t),
                         "convert with `.to_float()`");
        }
    } else {
        // What remains is `assert_err`. A fallible type is wanted here, so unhandled_failure isn't
        // called, unlike in the other branches.
        const auto& first = args[0].value;
        Ty t = ck.expr(first);
        std::vector<Ty> errs = t.is(K::Res) ? errs_of(ck, t) : std::vector<Ty>{};
        if (!t.is(K::Res) && !quiet_assert(t))
            ck.err_help(Rule::test_assert_3, expr_pos(first), "`assert_err` needs a call that can fail, found " + ck.show(t),
                     "pass a call whose return type is `T ! E`; to compare plain values use `assert_eq`");
        if (args.size() == 2) {
            const auto& second = args[1].value;
            std::optional<Ty> hint;
            // Only a single declared error can serve as the hint; with two or more there is no
            // telling which one is meant.
            if (errs.size() == 1) hint = errs[0];
            // The two short forms are tried before the ordinary check, because a type name or a
            // variant without its payload is not a value that `ck.expr` is asked to judge.
            std::optional<Ty> bare = bare_variant_ty(ck, second);
            if (!bare) bare = named_error_ty(ck, second);
            Ty st = bare ? *bare : ck.expr(second, hint);
            if (t.is(K::Res) && !quiet_assert(st) && !errs.empty() &&
                std::none_of(errs.begin(), errs.end(), [&](const Ty& e) { return e == st; }))
                ck.err_help(Rule::test_assert_3, expr_pos(second), "this call can't fail with " + ck.show(st),
                         "name one of the errors the call declares");
        }
    }
    return Ty::of(K::Unit);
}

// `i` is an index into the program's functions and has to be in range. A function without `@test`
// passes in silence.
void reject_test_call(Checker& c, int64_t i, ast::Pos at) {
    const ast::FnDecl& f = c.prog.fns[size_t(i)];
    if (has_attr(f, "test"))
        c.err_help(Rule::test_attr_3, at, "`" + f.name + "` is a test and can't be called",
                 "move shared code into an ordinary function that the test calls");
}

// Pushes a warning, not an error, for the first `@deprecated` that the function carries. The
// warning is built around the attribute's text, so an attribute without one produces nothing.
void note_deprecated(Checker& c, int64_t i, ast::Pos at) {
    const ast::FnDecl& f = c.prog.fns[size_t(i)];
    for (const auto& a : f.attrs) {
        if (a.name != "deprecated") continue;
        if (a.arg) {
            Diag d = Diag::new_(rules::code(Rule::gram_attr_4), at, "`" + f.name + "` is deprecated: " + *a.arg);
            d.warning = true;
            c.push(d);
        }
        return;
    }
}

}  // namespace zyl::check

namespace zyl::check {

namespace {
// Prelude lines are given the empty module name, which private_fn relies on to mean that there is
// no prefix to strip.
std::string module_at_assert(const ast::Program& p, int64_t line) { return ast::in_prelude({line, 1}) ? "" : module_of(p, line); }

// The binary search needs `public_`, the lines of public declarations, to be sorted in ascending
// order.
bool is_public(const ast::Program& p, int64_t line) {
    return ast::in_prelude({line, 1}) || std::binary_search(p.public_.begin(), p.public_.end(), line);
}
}  // namespace

// True only when the declaration is neither public nor in the prelude and the two lines belong to
// different modules.
bool in_other_module(const Checker& c, ast::Pos decl, ast::Pos use) {
    return !is_public(c.prog, decl.line) && module_at_assert(c.prog, decl.line) != module_at_assert(c.prog, use.line);
}

// Stops at the first private field: one is enough to forbid the literal, and more messages would
// point at the same place.
void private_literal(Checker& c, int64_t s, ast::Pos at) {
    const ast::StructDecl& d = c.prog.structs[size_t(s)];
    for (const auto& f : d.fields) {
        if (!in_other_module(c, f.pos, at)) continue;
        c.err_help(Rule::mod_vis_1, at,
                 "`" + d.name + "` can't be built here: its field `" + f.name + "` is private to its module",
                 "call a `pub` function of its module that builds it");
        return;
    }
}

void private_fn(Checker& c, int64_t i, ast::Pos at) {
    const ast::FnDecl& f = c.prog.fns[size_t(i)];
    // Functions that aren't at the top level are left alone here, whatever module they are in.
    if (f.within.kind() != ast::Within::Kind::TopLevel || !in_other_module(c, f.pos, at)) return;
    std::string full = f.owner ? f.owner->name + "." + f.name : f.name;
    std::string home = module_at_assert(c.prog, f.pos.line);
    // Removes the module's prefix, since the declaration is written without it: with the home
    // `geo`, `geo.area` becomes `area`. A name that doesn't start with `geo.` stays whole.
    std::string short_name = !home.empty() && full.rfind(home + ".", 0) == 0 ? full.substr(home.size() + 1) : full;
    Diag d = Diag::new_(rules::code(Rule::mod_vis_1), at, "`" + full + "` is private to its module")
                 .with_help("mark it `pub fn " + short_name + "` to use it here");
    // Making a function public changes what its module offers, so the fix
    // is never applied on its own.
    if (f.attrs.empty()) d = d.with_fix("mark `" + short_name + "` `pub`", {fix::insert(ast::Pos{f.pos.line, 1}, "pub ")});
    // The edit inserts `pub ` at column 1 of the declaration's line, and is attached only when the
    // function has no attributes; otherwise the help text stands alone.
    c.push(d);
}

}  // namespace zyl::check

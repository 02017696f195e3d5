// Distinct types: a new type with the representation of a built-in scalar,
// its base. Values are built with `D(x)` and unwrapped with `B(d)`; they mix
// with nothing else, and keep their type through arithmetic.
#include <algorithm>

#include "ast/lines.hpp"
#include "ast/tables.hpp"
#include "check/calls/args.hpp"
#include "check/checker.hpp"
#include "check/expr/expr.hpp"
#include "check/own/ownership.hpp"
#include "check/types/assoc.hpp"
#include "check/types/distinct.hpp"
#include "check/types/traits.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

// Lets the checker treat a distinct type as a struct flagged `is_distinct` whose single field type
// is the base. The functions that take a type get that base from `distinct_base` first, and its
// nullopt means "not a distinct type": most of them then hand the case back to their caller
// without a word. Building a value yields the struct type, unwrapping yields the base, and
// operators are checked on the base while the result keeps the distinct type. Field types must be
// filled in before any of this runs, since a flagged struct without exactly one field type isn't
// recognized. `check_distinct_decls` works on declarations alone and matches by name.
std::optional<Ty> distinct_base(const Checker& c, const Ty& t) {
    if (!t.is(K::Struct) || size_t(t.index) >= c.field_types.size()) return std::nullopt;
    if (!c.prog.structs[size_t(t.index)].is_distinct || c.field_types[size_t(t.index)].size() != 1) return std::nullopt;
    return c.field_types[size_t(t.index)][0];
}

bool has_distinct(const Checker& c) {
    return std::any_of(c.prog.structs.begin(), c.prog.structs.end(), [](const ast::StructDecl& s) { return s.is_distinct; });
}

std::optional<Ty> base_type_named(const std::string& name) {
    const ast::BaseType* b = ast::base_type(name);
    if (!b) return std::nullopt;
    switch (b->kind) {
        case ast::BaseKind::Int: return Ty::of(K::Int);
        case ast::BaseKind::Float: return Ty::of(K::Float);
        case ast::BaseKind::Str: return Ty::of(K::Str);
        case ast::BaseKind::Bool: return Ty::of(K::Bool);
        case ast::BaseKind::Char: return Ty::of(K::Char);
        case ast::BaseKind::Bytes: return Ty::of(K::Bytes);
        // One kind covers all the sized scalars, so the name goes along to tell them apart;
        // `distinct_unary` reads it back to find the sign.
        case ast::BaseKind::Sized: return Ty::sized(name);
    }
    return std::nullopt;
}

static bool one_plain_arg(const std::vector<ast::Arg>& args) {
    return args.size() == 1 && !args[0].label && !args[0].mutable_;
}

// Returns the distinct type on every path, errors included, so the code around a bad call is
// checked as if the value had been built. `UserId(1, 2)` is reported once here and still counts as
// a `UserId`.
Ty distinct_literal(Checker& c, int64_t s, const std::vector<ast::Arg>& args, ast::Pos at) {
    Ty t = Ty::indexed(K::Struct, s);
    auto b = distinct_base(c, t);
    if (!b) {
        // The arguments are checked even when the call itself can't be, so mistakes inside them
        // still come out.
        args_only(c, args);
        return t;
    }
    const std::string& d = c.prog.structs[size_t(s)].name;
    if (!one_plain_arg(args)) {
        args_only(c, args);
        c.err_help(Rule::type_distinct_2, at, "`" + d + "(...)` takes one value: the " + c.show(*b) + " it wraps",
                 "write `" + d + "(x)` with `x` a " + c.show(*b) + "; a distinct type has no fields to name");
        return t;
    }
    const ast::Arg& a = args[0];
    ast::Pos ap = expr_pos(a.value);
    Ty v = c.expr(a.value, *b);
    // A value with a failure left unhandled ends the check here, so the mismatch message below
    // isn't added for the same argument.
    if (c.unhandled_failure(v, ap)) return t;
    // The move is recorded before the type test, so an argument of the wrong type still counts as
    // used.
    move_arg(c, a, false);
    consume(c, a.value, v);
    if (c.accepts(*b, v)) return t;
    std::string help = "`" + d + "(x)` takes a " + c.show(*b);
    if (auto b2 = distinct_base(c, v))
        help = "convert it to its base first: `" + d + "(" + c.ty_name(*b2) + "(x))`, if the value really is a `" + d + "`";
    c.err_help(Rule::type_distinct_2, ap, "`" + d + "(...)` takes " + c.show(*b) + ", but this is " + c.show(v), help);
    return t;
}

// nullopt means the call isn't an unwrap, and it is given before any argument is checked, so the
// caller can go on and check them itself. Once `c.expr` has run, the answer is always a type: the
// base on success, the unknown type after a problem.
std::optional<Ty> distinct_unwrap(Checker& c, const std::string& name, const std::vector<ast::Arg>& args, ast::Pos at) {
    auto b = base_type_named(name);
    // Without a distinct type in the program, a call such as `int(x)` is left entirely to the
    // caller.
    if (!b || !one_plain_arg(args) || !has_distinct(c)) return std::nullopt;
    ast::Pos ap = expr_pos(args[0].value);
    Ty v = c.expr(args[0].value);
    if (c.unhandled_failure(v, ap) || v.is(K::Unknown)) return unknown_ty();
    if (auto db = distinct_base(c, v)) {
        // The name must be the exact base; there is no numeric conversion on the way. For `Meters`
        // over `float`, `float(m)` is a `float`, while `int(m)` is reported with `float(x)` as the
        // help.
        if (same(*db, *b)) return *b;
        c.err_help(Rule::type_distinct_3, at, "`" + name + "(...)` can't convert " + c.show(v) + ": its base is " + c.show(*db),
                 "write `" + c.ty_name(*db) + "(x)`");
        return unknown_ty();
    }
    // The argument has an ordinary type, so the call is reported like one to an unknown function
    // of that name with one argument.
    unknown_name(c, name, at, 1);
    return unknown_ty();
}

// True means the error has been reported and the caller should add none of its own; false means
// `t` isn't distinct and nothing was said. `distinct_no_method` answers the same way.
bool distinct_field(Checker& c, const Ty& t, const std::string& n, ast::Pos at) {
    auto b = distinct_base(c, t);
    if (!b) return false;
    c.err_help(Rule::type_distinct_3, at, c.show(t) + " is a distinct type, so it has no field `" + n + "`",
             "its value as " + c.show(*b) + " is `" + c.ty_name(*b) + "(x)`");
    return true;
}

bool distinct_no_method(Checker& c, const Ty& t, const std::string& n, ast::Pos at, const std::string& op) {
    auto b = distinct_base(c, t);
    if (!b) return false;
    if (!op.empty()) {
        // A compound assignment is reduced to its plain operator for the help: `<<=` on a type
        // over `int` becomes `<<` and shows `int(a) << int(b)`. The length test leaves
        // one-character operators whole, and `~` is shown with a single operand.
        std::string base = c.ty_name(*b), sym = op.size() > 1 && op.back() == '=' ? op.substr(0, op.size() - 1) : op;
        std::string shown = sym == "~" ? "~" + base + "(a)" : base + "(a) " + sym + " " + base + "(b)";
        c.err_help(Rule::type_distinct_3, at, c.show(t) + " is a distinct type, so it has no operator `" + op + "`",
                   "apply it to the values: `" + shown + "`, then wrap the result again if it is a `" + c.ty_name(t) + "`");
        return true;
    }
    c.err_help(Rule::type_distinct_3, at, c.show(t) + " is a distinct type, so it has no method `" + n + "`",
             "call the method on its value: `" + c.ty_name(*b) + "(x)." + n +
                 "(...)`, then wrap the result again if it is a `" + c.ty_name(t) + "`");
    return true;
}

std::optional<Ty> distinct_arith(Checker& c, ast::BinOp op, const Ty& t, ast::Pos at) {
    auto b = distinct_base(c, t);
    if (!b) return std::nullopt;
    // Both operands are checked as the base, so the operator is allowed exactly where the base has
    // it. For `Meters` over `float`, `+` is checked as `float + float` and the sum is a `Meters`
    // again. An unknown result is passed on unwrapped.
    Ty r = operator_on(c, op, *b, *b, at);
    if (r.is(K::Unknown)) return r;
    return t;
}

// Only words the message; the caller reports it. It doesn't compare the two sides first, so it is
// meant for operands already found to differ: two equal distinct types would also get a text.
std::optional<std::string> distinct_mix(const Checker& c, const Ty& lt, const Ty& rt) {
    auto mix = [&](const Ty& d, const Ty& base, const Ty& plain) {
        if (!same(base, plain)) return c.show(lt) + " and " + c.show(rt) + " are different types: convert one side explicitly";
        return c.show(lt) + " and " + c.show(rt) + " don't mix: wrap the " + c.show(plain) + " as `" + c.ty_name(d) +
               "(x)`, or unwrap with `" + c.ty_name(base) + "(x)`";
    };
    // The left side is tried first. `Meters + float` suggests wrapping or unwrapping, since the
    // plain side is the base. With `Meters + Seconds` the right side is no base type, so the text
    // asks for an explicit conversion instead.
    if (auto lb = distinct_base(c, lt)) return mix(lt, *lb, rt);
    if (auto rb = distinct_base(c, rt)) return mix(rt, *rb, lt);
    return std::nullopt;
}

std::optional<Ty> distinct_unary(const Checker& c, bool is_neg, const Ty& t) {
    auto b = distinct_base(c, t);
    if (!b) return std::nullopt;
    if (is_neg) {
        // Negation needs a signed base. Among the sized ones that is a name starting with `i`, or
        // `f32`; any other gives nullopt, as does `not` on a base other than `bool`.
        bool is_signed = b->is(K::Int) || b->is(K::Float) ||
                         (b->is(K::Sized) && (b->name[0] == 'i' || b->name == "f32"));
        if (is_signed) return t;
        return std::nullopt;
    }
    if (b->is(K::Bool)) return t;
    return std::nullopt;
}

std::optional<Ty> distinct_assoc(Checker& c, const TypeDef& d, const std::string& n, ast::Pos at,
                                          const std::vector<ast::Arg>& args, const std::optional<Ty>& expect) {
    if (d.kind != TypeDef::Kind::DStruct) return std::nullopt;
    Ty t = Ty::indexed(K::Struct, d.index);
    auto b = distinct_base(c, t);
    if (!b) return std::nullopt;
    for (size_t tr = 0; tr < c.prog.traits.size(); ++tr) {
        // Only prelude traits that the base implements are searched, in declaration order, and the
        // first with a function `n` that takes no `self` wins.
        if (!ast::in_prelude(c.prog.traits[tr].pos) || !implements(c, *b, int64_t(tr))) continue;
        auto f = trait_method(c, int64_t(tr), n);
        if (!f || c.sigs[size_t(*f)].receiver) continue;
        c.symbols[check::pos_key(at)] = "method:" + c.prog.traits[tr].name + "." + n;
        // The trait's self type is bound to the distinct type, not to its base, so a function
        // returning its own type gives a `D` when called as `D.f(...)`.
        return check_call(c, c.prog.structs[size_t(d.index)].name + "." + n, c.sigs[size_t(*f)],
                          {Bind{c.trait_self[tr], t}}, args, nullptr, at, expect);
    }
    return std::nullopt;
}

void check_distinct_decls(Checker& c) {
    std::vector<std::string> names;
    for (const auto& s : c.prog.structs)
        if (s.is_distinct) names.push_back(s.name);
    if (names.empty()) return;
    auto named = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    // Only top-level functions with an owner are methods here; the owner is matched by its written
    // name.
    for (const auto& f : c.prog.fns)
        if (f.owner && named(f.owner->name) && f.within.kind() == ast::Within::Kind::TopLevel)
            c.err_help(Rule::type_distinct_6, f.pos,
                     "`" + f.owner->name + "` is a distinct type, so it can't declare the method `" + f.name + "`",
                     "write a function that takes it: `fn " + f.name + "(x " + f.owner->name + ")`");
    // Every impl for a distinct type is refused, whichever trait it names, because the traits come
    // from the base.
    for (const auto& imp : c.prog.impls)
        if (named(imp.target.name))
            c.err_help(Rule::type_distinct_6, imp.pos,
                     "`" + imp.target.name + "` is a distinct type, so it can't implement `" + imp.trait_name + "`",
                     "it has the standard traits of its base already; for another trait, declare a `struct` with one "
                     "field instead");
}

}  // namespace zyl::check

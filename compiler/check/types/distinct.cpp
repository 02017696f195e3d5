// Distinct types: a new type with the representation of a built-in scalar,
// its base. Values are built with `D(x)` and unwrapped with `B(d)`; they mix
// with nothing else, and keep their type through arithmetic.
#include <algorithm>

#include "ast/lines.hpp"
#include "check/checker.hpp"
#include "check/own/ownership.hpp"
#include "rules/rules.hpp"

namespace zyl::check {

using K = Ty::Kind;

std::optional<Ty> Checker::distinct_base(const Ty& t) const {
    if (!t.is(K::Struct) || size_t(t.index) >= field_types.size()) return std::nullopt;
    if (!prog.structs[size_t(t.index)].is_distinct || field_types[size_t(t.index)].size() != 1) return std::nullopt;
    return field_types[size_t(t.index)][0];
}

bool Checker::has_distinct() const {
    return std::any_of(prog.structs.begin(), prog.structs.end(), [](const ast::StructDecl& s) { return s.is_distinct; });
}

std::optional<Ty> base_type_named(const std::string& name) {
    if (name == "int" || name == "i64") return Ty::of(K::Int);
    if (name == "float" || name == "f64") return Ty::of(K::Float);
    if (name == "str") return Ty::of(K::Str);
    if (name == "bool") return Ty::of(K::Bool);
    if (name == "char") return Ty::of(K::Char);
    if (name == "bytes") return Ty::of(K::Bytes);
    if (is_sized_name(name)) return Ty::sized(name);
    return std::nullopt;
}

static bool one_plain_arg(const std::vector<ast::Arg>& args) {
    return args.size() == 1 && !args[0].label && !args[0].mutable_;
}

Ty Checker::distinct_literal(int64_t s, const std::vector<ast::Arg>& args, ast::Pos at) {
    Ty t = Ty::indexed(K::Struct, s);
    auto b = distinct_base(t);
    if (!b) {
        args_only(args);
        return t;
    }
    const std::string& d = prog.structs[size_t(s)].name;
    if (!one_plain_arg(args)) {
        args_only(args);
        err_help(Rule::type_distinct_2, at, "`" + d + "(...)` takes one value: the " + show(*b) + " it wraps",
                 "write `" + d + "(x)` with `x` a " + show(*b) + "; a distinct type has no fields to name");
        return t;
    }
    const ast::Arg& a = args[0];
    ast::Pos ap = expr_pos(a.value);
    Ty v = expr(a.value, *b);
    if (unhandled_failure(v, ap)) return t;
    move_arg(a, false);
    consume(*this, a.value, v);
    if (accepts(*b, v)) return t;
    std::string help = "`" + d + "(x)` takes a " + show(*b);
    if (auto b2 = distinct_base(v))
        help = "convert it to its base first: `" + d + "(" + ty_name(*b2) + "(x))`, if the value really is a `" + d + "`";
    err_help(Rule::type_distinct_2, ap, "`" + d + "(...)` takes " + show(*b) + ", but this is " + show(v), help);
    return t;
}

std::optional<Ty> Checker::distinct_unwrap(const std::string& name, const std::vector<ast::Arg>& args, ast::Pos at) {
    auto b = base_type_named(name);
    if (!b || !one_plain_arg(args) || !has_distinct()) return std::nullopt;
    ast::Pos ap = expr_pos(args[0].value);
    Ty v = expr(args[0].value);
    if (unhandled_failure(v, ap) || v.is(K::Unknown)) return unknown_ty();
    if (auto db = distinct_base(v)) {
        if (same(*db, *b)) return *b;
        err_help(Rule::type_distinct_3, at, "`" + name + "(...)` can't convert " + show(v) + ": its base is " + show(*db),
                 "write `" + ty_name(*db) + "(x)`");
        return unknown_ty();
    }
    unknown_name(name, at, 1);
    return unknown_ty();
}

bool Checker::distinct_field(const Ty& t, const std::string& n, ast::Pos at) {
    auto b = distinct_base(t);
    if (!b) return false;
    err_help(Rule::type_distinct_3, at, show(t) + " is a distinct type, so it has no field `" + n + "`",
             "its value as " + show(*b) + " is `" + ty_name(*b) + "(x)`");
    return true;
}

bool Checker::distinct_no_method(const Ty& t, const std::string& n, ast::Pos at) {
    auto b = distinct_base(t);
    if (!b) return false;
    err_help(Rule::type_distinct_3, at, show(t) + " is a distinct type, so it has no method `" + n + "`",
             "call the method on its value: `" + ty_name(*b) + "(x)." + n +
                 "(...)`, then wrap the result again if it is a `" + ty_name(t) + "`");
    return true;
}

std::optional<Ty> Checker::distinct_arith(ast::BinOp op, const Ty& t, ast::Pos at) {
    auto b = distinct_base(t);
    if (!b) return std::nullopt;
    Ty r = operator_on(op, *b, *b, at);
    if (r.is(K::Unknown)) return r;
    return t;
}

std::optional<std::string> Checker::distinct_mix(const Ty& lt, const Ty& rt) const {
    auto mix = [&](const Ty& d, const Ty& base, const Ty& plain) {
        if (!same(base, plain)) return show(lt) + " and " + show(rt) + " are different types: convert one side explicitly";
        return show(lt) + " and " + show(rt) + " don't mix: wrap the " + show(plain) + " as `" + ty_name(d) +
               "(x)`, or unwrap with `" + ty_name(base) + "(x)`";
    };
    if (auto lb = distinct_base(lt)) return mix(lt, *lb, rt);
    if (auto rb = distinct_base(rt)) return mix(rt, *rb, lt);
    return std::nullopt;
}

std::optional<Ty> Checker::distinct_unary(bool is_neg, const Ty& t) const {
    auto b = distinct_base(t);
    if (!b) return std::nullopt;
    if (is_neg) {
        bool is_signed = b->is(K::Int) || b->is(K::Float) ||
                         (b->is(K::Sized) && (b->name[0] == 'i' || b->name == "f32"));
        if (is_signed) return t;
        return std::nullopt;
    }
    if (b->is(K::Bool)) return t;
    return std::nullopt;
}

std::optional<Ty> Checker::distinct_assoc(const TypeDef& d, const std::string& n, ast::Pos at,
                                          const std::vector<ast::Arg>& args, const std::optional<Ty>& expect) {
    if (d.kind != TypeDef::Kind::DStruct) return std::nullopt;
    Ty t = Ty::indexed(K::Struct, d.index);
    auto b = distinct_base(t);
    if (!b) return std::nullopt;
    for (size_t tr = 0; tr < prog.traits.size(); ++tr) {
        if (!ast::in_prelude(prog.traits[tr].pos) || !implements(*b, int64_t(tr))) continue;
        auto f = trait_method(int64_t(tr), n);
        if (!f || sigs[size_t(*f)].receiver) continue;
        symbols[check::pos_key(at)] = "method:" + prog.traits[tr].name + "." + n;
        return check_call(prog.structs[size_t(d.index)].name + "." + n, sigs[size_t(*f)],
                          {Bind{trait_self[tr], t}}, args, nullptr, at, expect);
    }
    return std::nullopt;
}

void Checker::check_distinct_decls() {
    std::vector<std::string> names;
    for (const auto& s : prog.structs)
        if (s.is_distinct) names.push_back(s.name);
    if (names.empty()) return;
    auto named = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    for (const auto& f : prog.fns)
        if (f.owner && named(f.owner->name) && f.within.kind() == ast::Within::Kind::TopLevel)
            err_help(Rule::type_distinct_6, f.pos,
                     "`" + f.owner->name + "` is a distinct type, so it can't declare the method `" + f.name + "`",
                     "write a function that takes it: `fn " + f.name + "(x " + f.owner->name + ")`");
    for (const auto& imp : prog.impls)
        if (named(imp.target.name))
            err_help(Rule::type_distinct_6, imp.pos,
                     "`" + imp.target.name + "` is a distinct type, so it can't implement `" + imp.trait_name + "`",
                     "it has the standard traits of its base already; for another trait, declare a `struct` with one "
                     "field instead");
}

}  // namespace zyl::check

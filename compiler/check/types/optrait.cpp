// Arithmetic and unary minus on a struct, enum or type parameter through the
// prelude's operator traits; the result is the operand type itself.
#include <algorithm>

#include "check/checker.hpp"
#include "check/types/optrait.hpp"
#include "check/types/traits.hpp"

namespace zyl::check {

using K = Ty::Kind;

static std::string op_method_name(const std::string& trait) {
    std::string m = trait;
    m[0] = char(m[0] - 'A' + 'a');
    return m;
}

std::string op_trait_name(ast::BinOp op) {
    switch (op) {
        case ast::BinOp::Add: return "Add";
        case ast::BinOp::Sub: return "Sub";
        case ast::BinOp::Mul: return "Mul";
        case ast::BinOp::Div: return "Div";
        case ast::BinOp::Rem: return "Rem";
        default: return "";
    }
}

bool may_impl_op(const Ty& t) { return t.is(K::Struct) || t.is(K::Enum) || t.is(K::Param); }

static std::optional<Ty> through(const Checker& c, const std::string& trait, const Ty& t) {
    if (!may_impl_op(t) || trait.empty()) return std::nullopt;
    auto tr = prelude_trait(c, trait);
    if (!tr || !implements(c, t, *tr)) return std::nullopt;
    return t;
}

std::optional<Ty> op_trait_result(const Checker& c, ast::BinOp op, const Ty& t) { return through(c, op_trait_name(op), t); }

std::optional<Ty> neg_trait_result(const Checker& c, const Ty& t) { return through(c, "Neg", t); }

// The build derives an operator's method for a struct, field by field, and
// for no enum: the enum a derived operator would reach (the operand itself,
// or a part of a struct whose operator is derived too), if any.
static std::optional<Ty> underived_in(const Checker& c, int64_t tr, const Ty& t, std::vector<std::string>& seen) {
    if (!(t.is(K::Struct) || t.is(K::Enum))) return std::nullopt;
    auto con = impl_type_key(t);
    if (!con) return std::nullopt;
    const int64_t* i = c.impl_index.find(impl_lookup_key(tr, *con));
    if (!i || size_t(*i) >= c.prog.impls.size() || !c.prog.impls[size_t(*i)].methods.empty()) return std::nullopt;
    if (t.is(K::Enum)) return t;
    if (std::find(seen.begin(), seen.end(), *con) != seen.end()) return std::nullopt;
    seen.push_back(*con);
    for (const auto& f : field_types_of(c, t))
        if (auto e = underived_in(c, tr, f, seen)) return e;
    return std::nullopt;
}

std::optional<Ty> underived_operator(const Checker& c, const std::string& trait, const Ty& t) {
    static const std::vector<std::string> OPS = {"Add", "Sub", "Mul", "Div", "Rem", "Neg"};
    if (std::find(OPS.begin(), OPS.end(), trait) == OPS.end()) return std::nullopt;
    auto tr = prelude_trait(c, trait);
    if (!tr) return std::nullopt;
    std::vector<std::string> seen;
    return underived_in(c, *tr, t, seen);
}

bool refuse_derived_operator(Checker& c, const std::string& trait, const std::string& op, const Ty& t, ast::Pos at) {
    auto e = underived_operator(c, trait, t);
    if (!e) return false;
    std::string method = trait == "Neg" ? "neg" : op_method_name(trait);
    c.err_help(Rule::native_subset_1, at, "not in the native subset yet: `" + op + "` on `" + c.ty_name(*e) + "`",
               "write the operator's method in the enum's `impl " + trait + "`: `fn " + method +
                   (trait == "Neg" ? "(self) Self`" : "(self, other Self) Self`"));
    return true;
}

bool refuse_derived_method(Checker& c, int64_t tr, const Ty& t, const std::string& name, ast::Pos at) {
    const std::string& trait = c.prog.traits[size_t(tr)].name;
    if (auto p = prelude_trait(c, trait); !p || *p != tr) return false;
    auto e = underived_operator(c, trait, t);
    if (!e) return false;
    // The enum's own method is missing; a struct's derived one reaches the
    // enum's operator.
    static const std::vector<std::pair<std::string, std::string>> SYMBOLS = {
        {"Add", "+"}, {"Sub", "-"}, {"Mul", "*"}, {"Div", "/"}, {"Rem", "%"}, {"Neg", "-"}};
    std::string op;
    for (const auto& [n, sym] : SYMBOLS)
        if (n == trait) op = sym;
    std::string what = same(*e, t) ? "`." + name + "()`" : "`" + op + "`";
    c.err_help(Rule::native_subset_1, at, "not in the native subset yet: " + what + " on `" + c.ty_name(*e) + "`",
               "write the operator's method in the enum's `impl " + trait + "`");
    return true;
}

}  // namespace zyl::check

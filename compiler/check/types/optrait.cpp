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

bool derived_operator(const Checker& c, const std::string& trait, const Ty& t) {
    static const std::vector<std::string> OPS = {"Add", "Sub", "Mul", "Div", "Rem", "Neg"};
    if (!(t.is(K::Struct) || t.is(K::Enum)) || std::find(OPS.begin(), OPS.end(), trait) == OPS.end()) return false;
    auto tr = prelude_trait(c, trait);
    auto con = impl_type_key(t);
    if (!tr || !con) return false;
    const int64_t* i = c.impl_index.find(impl_lookup_key(*tr, *con));
    return i && size_t(*i) < c.prog.impls.size() && c.prog.impls[size_t(*i)].methods.empty();
}

bool refuse_derived_operator(Checker& c, const std::string& trait, const std::string& op, const Ty& t, ast::Pos at) {
    if (!derived_operator(c, trait, t)) return false;
    std::string method = trait == "Neg" ? "neg" : op_method_name(trait);
    c.err_help(Rule::native_subset_1, at, "not in the native subset yet: `" + op + "` on `" + c.ty_name(t) + "`",
               "write the operator's method in the `impl " + trait + "`: `fn " + method +
                   (trait == "Neg" ? "(self) Self`" : "(self, other Self) Self`"));
    return true;
}

}  // namespace zyl::check

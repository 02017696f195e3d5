// Arithmetic and unary minus on a struct, enum or type parameter through the
// prelude's operator traits; the result is the operand type itself.
#include "check/checker.hpp"
#include "check/types/optrait.hpp"
#include "check/types/traits.hpp"

namespace zyl::check {

using K = Ty::Kind;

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

}  // namespace zyl::check

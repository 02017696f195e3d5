// Start positions of expressions and the value forms of statements.
#include "ast/walk.hpp"

namespace zyl::ast {

// Finds where an expression begins and gives the expression standing for a handled value or an
// argument. The walk steps from a postfix node to the operand on its left until it meets a kind
// with its own answer: an Index over a Member over a Name yields the Name's position. handle_expr
// stamps its result with that position.
Pos expr_start(const Expr& e) {
    // Postfix chains are followed to their leftmost part; a loop, so a long
    // chain costs no stack.
    const Expr* at = &e;
    // No default case: a kind left out would leave `at` unchanged and loop forever.
    for (;;) {
        switch (at->kind()) {
        case Expr::Kind::Str: return std::get<Expr::Str>(at->v).pos;
        case Expr::Kind::Bytes: return std::get<Expr::Bytes>(at->v).pos;
        case Expr::Kind::Interp: return std::get<Expr::Interp>(at->v).pos;
        case Expr::Kind::Int: return std::get<Expr::Int>(at->v).pos;
        case Expr::Kind::Float: return std::get<Expr::Float>(at->v).pos;
        case Expr::Kind::Char: return std::get<Expr::Char>(at->v).pos;
        case Expr::Kind::Bool: return std::get<Expr::Bool>(at->v).pos;
        case Expr::Kind::NoneLit: return std::get<Expr::NoneLit>(at->v).pos;
        case Expr::Kind::Hole: return std::get<Expr::Hole>(at->v).pos;
        case Expr::Kind::Name: return std::get<Expr::Name>(at->v).pos;
        case Expr::Kind::TypeArgs: return std::get<Expr::TypeArgs>(at->v).pos;
        case Expr::Kind::Call: at = &*std::get<Expr::Call>(at->v).callee; break;
        case Expr::Kind::Method: at = &*std::get<Expr::Method>(at->v).recv; break;
        case Expr::Kind::Member: at = &*std::get<Expr::Member>(at->v).recv; break;
        case Expr::Kind::Index: at = &*std::get<Expr::Index>(at->v).recv; break;
        case Expr::Kind::Try: at = &*std::get<Expr::Try>(at->v).expr; break;
        case Expr::Kind::ListLit:
        case Expr::Kind::Unary:
        case Expr::Kind::Binary:
        case Expr::Kind::Range:
        case Expr::Kind::MapLit:
        case Expr::Kind::SetLit:
        case Expr::Kind::TupleLit:
        case Expr::Kind::If:
        case Expr::Kind::Match:
        case Expr::Kind::Comp:
        case Expr::Kind::OrElse:
        case Expr::Kind::NewRef:
        // These kinds yield 0,0, and so does a chain that ends in one, such as a Call whose callee
        // is a Closure.
        case Expr::Kind::Closure: return Pos{0, 0};
        }
    }
}

std::optional<Expr> handle_expr(const Expr& value, const Else& otherwise) {
    // Only a Leave handler has a value form; others yield nullopt.
    if (otherwise.kind() != Else::Kind::Leave) return std::nullopt;
    return Expr{Expr::OrElse{value, otherwise, expr_start(value)}};
}

Expr arg_body(const Arg& a) {
    // Strips one closure layer, dropping its parameters; a closure directly inside the body stays.
    if (auto* c = std::get_if<Expr::Closure>(&a.value.v)) return *c->body;
    return a.value;
}

}  // namespace zyl::ast

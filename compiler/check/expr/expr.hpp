#pragma once
// Expression typing: the dispatch, names and constants, literals, unary and
// binary operators, `if` expressions and unknown names.
#include "check/checker.hpp"

namespace zyl::check {

// Enum values written without their enum.
std::optional<int64_t> variant_index(const Checker& c, int64_t e, const std::string& n);
std::vector<std::string> variant_owners(const Checker& c, const std::string& n);
std::optional<std::vector<Ty>> expected_args(const Checker& c, TypeDef::Kind kind, int64_t index, const Ty& want);
std::vector<int64_t> expected_enums(const Checker& c, const Ty& want);
std::optional<std::pair<int64_t, int64_t>> bare_variant(Checker& c, const std::string& n, ast::Pos at,
                                                        const std::optional<Ty>& want);
Ty enum_value(Checker& c, int64_t e, const std::optional<std::vector<Ty>>& args, const std::optional<Ty>& want, ast::Pos at,
              const std::string& vn);
bool is_const_param(const Checker& c, const std::string& n);
std::optional<Ty> variant_value(Checker& c, const std::string& n, ast::Pos at, const std::optional<Ty>& want);
Ty name_expr(Checker& c, const ast::Expr::Name& n, const std::optional<Ty>& want);
Ty int_literal(Checker& c, const ast::Expr::Int& n, const std::optional<Ty>& want);
// What a number literal takes from the wanted type: an optional's number
// type itself (`4` where a `u8?` is wanted is a `u8`).
std::optional<Ty> number_want(const std::optional<Ty>& want);
void sized_literal(Checker& c, const std::string& text, bool neg, ast::Pos at, const std::string& k);
Ty unary(Checker& c, const ast::Expr::Unary& u, const std::optional<Ty>& want);
// The value of an integer written with literals alone, none when it has
// another part or doesn't fit.
std::optional<int64_t> literal_int(const ast::Expr& e, int64_t depth = 0);
// A shift or a sized conversion of literals alone that traps whenever it runs.
void literal_call_trap(Checker& c, const ast::Expr::Method& m);
Ty binary(Checker& c, const ast::Expr::Binary& b, const std::optional<Ty>& want);
Ty operator_on(Checker& c, ast::BinOp op, const Ty& lt, const Ty& rt, ast::Pos at);
Ty comparison(Checker& c, ast::BinOp op, const Ty& lt, ast::Pos at);
Ty if_expr(Checker& c, const ast::Expr::If& e, const std::optional<Ty>& want, bool need);
void agree_block(Checker& c, struct Agree& a, const std::vector<ast::Stmt>& body, ast::Pos at);
// The position of a set literal of one value standing alone as a value.
std::optional<ast::Pos> one_set_at(const ast::Expr& e);
// A warning, with the braces' removal offered, when every branch or arm of
// an `if` or `match` value is a set of one value and nothing asked for a set.
void braced_branches(Checker& c, const std::vector<const std::vector<ast::Stmt>*>& bodies,
                     const std::optional<Ty>& want, const Ty& result, const std::string& what);
Ty const_type(Checker& c, int64_t i);
// `args`, when given, are the call's, so a rename is offered only where they fit.
// `want`, when given, is the type the place expects of the name's value.
void unknown_name(Checker& c, const std::string& name, ast::Pos at, std::optional<int64_t> argc,
                  const std::vector<ast::Arg>* args = nullptr, const std::optional<Ty>& want = std::nullopt);

}  // namespace zyl::check

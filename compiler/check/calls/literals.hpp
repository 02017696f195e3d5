#pragma once
// The literals a call builds: the arguments of a struct or variant literal
// matched to its fields by label, by a local named like the field, or by
// place; unknown, repeated, surplus and missing fields reported, with fixes
// that fill in the missing; then list, map and set literals: element types
// from the expected type or from the elements, elements of another type,
// keys that can't be hashed and literal keys written twice.
#include "check/checker.hpp"

namespace zyl::check {

// Answers whether some value couldn't be typed.
bool fields_literal(Checker& c, const std::string& label, const std::vector<ast::Field>& fields, const std::vector<Ty>& types,
                    std::vector<Bind>& b, const std::vector<ast::Arg>& args, ast::Pos at);
// Collection literals.
Ty list_literal(Checker& c, const std::vector<ast::Expr>& items, ast::Pos at, const std::optional<Ty>& want);
Ty map_literal(Checker& c, const std::vector<ast::MapEntry>& entries, ast::Pos at, const std::optional<Ty>& want);
Ty set_literal(Checker& c, const std::vector<ast::Expr>& items, ast::Pos at, const std::optional<Ty>& want);
std::optional<Ty> settled_opt(Checker& c, const Ty& first, const Ty& t);
// With widen, a later optional of the others' type makes them all optional
// (`{"a": 1, "b": o}`), as in a list.
Ty elements(Checker& c, const std::vector<const ast::Expr*>& es, const std::optional<Ty>& hint, const std::string& noun,
            bool widen = false);
void duplicate_literals(Checker& c, const std::vector<const ast::Expr*>& es, const std::string& noun);
bool failed_element(Checker& c, const Ty& t, const ast::Expr& e);
void positional_types(Checker& c, const std::string& label, const std::vector<ast::Field>& fields,
                      const std::vector<Ty>& types, const std::vector<ast::Arg>& args,
                      const std::vector<ArgSlot>& slots, ast::Pos at);

}  // namespace zyl::check

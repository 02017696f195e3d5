#pragma once
// Member reads `recv.n`: enum variants named through their type, fields of
// structs and tuples, and the refusals for everything that has no fields.
#include "check/checker.hpp"

namespace zyl::check {

// Member reads.
Ty field(Checker& c, const ast::Expr& recv, const std::string& n, ast::Pos at, const std::optional<Ty>& want);
Ty enum_member(Checker& c, int64_t e, const std::string& head, const std::vector<ast::TypeRef>* targs, const std::string& n,
               ast::Pos at, const std::optional<Ty>& want);
// `Self.V` for a variant or a built-in function of the method's own enum:
// reported with the fix that names the enum; true when it reported.
bool self_variant(Checker& c, const ast::Expr& recv, const std::string& n);
bool has_field(const Checker& c, const Ty& t, const std::string& n);
bool has_method_named(const Checker& c, const Ty& t, const std::string& n);
// Whether the method call (or member read) on `recv` is an operand that
// binds at least as tightly as a comparison (of `==`, `+`, `-x`, or the
// receiver of `.f`, `[i]`, `?`): a rewrite into a comparison there needs
// brackets, as `o != none == flag` doesn't parse. `and`, `or`, `not` and a
// call's argument don't.
bool tight_operand(const Checker& c, const ast::Expr& recv, bool method);
bool is_tensor(const Checker& c, const Ty& t);

}  // namespace zyl::check

// JSON of patterns and their literals.
#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

// Lists, for the JSON macros, the tag and the members of each alternative of Literal and Pattern.
// Literals come first, as patterns contain them, and the tags repeat the names of the `Kind`
// enumerators. A member left out of its list would not be described here.
ZYL_VARIANT_NAME(Literal)
ZYL_DESC(lit::IntLit, "IntLit", ZYL_M(value))
ZYL_DESC(lit::CharLit, "CharLit", ZYL_M(value))
ZYL_DESC(lit::StrLit, "StrLit", ZYL_M(value))
ZYL_DESC(lit::BoolLit, "BoolLit", ZYL_M(value))
ZYL_VARIANT_IO(Literal)

ZYL_VARIANT_NAME(Pattern)
ZYL_DESC(pat::Wildcard, "Wildcard", ZYL_M(pos))
ZYL_DESC(pat::Literal, "Literal", ZYL_M(value) ZYL_M(pos))
ZYL_DESC(pat::Alt, "Alt", ZYL_M(alts) ZYL_M(pos))
ZYL_DESC(pat::Variant, "Variant", ZYL_M(qualifier) ZYL_M(name) ZYL_M(bindings) ZYL_M(pos))
ZYL_DESC(pat::Range, "Range", ZYL_M(lo) ZYL_M(hi) ZYL_M(inclusive) ZYL_M(pos))
ZYL_DESC(pat::TuplePat, "TuplePat", ZYL_M(elems) ZYL_M(pos))
ZYL_DESC(pat::BindName, "BindName", ZYL_M(name) ZYL_M(pos))
ZYL_DESC(pat::Nested, "Nested", ZYL_M(qualifier) ZYL_M(name) ZYL_M(fields) ZYL_M(pos))
ZYL_DESC(pat::StructPat, "StructPat", ZYL_M(qualifier) ZYL_M(name) ZYL_M(labels) ZYL_M(fields) ZYL_M(pos))
ZYL_VARIANT_IO(Pattern)

}  // namespace zyl::ast::json_io

namespace zyl::ast {

// Placed outside `json_io` because a class's members can be defined only in a namespace that
// encloses the class.
ZYL_JSON_MEMBERS(Literal)
ZYL_JSON_MEMBERS(Pattern)

}  // namespace zyl::ast

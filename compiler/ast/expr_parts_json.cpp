// JSON of the parts that expressions hold: arguments, branches, arms,
// comprehension clauses, text holes, conditions.
#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

// Gives JSON and binary forms to the pieces that sit inside expressions. Each description lists a
// type's fields once, and the IO macro after it builds the text and binary writers and readers
// from that list, so they agree on fields and order. The binary form carries no keys, so
// reordering a list changes what stored bytes mean. A description must come before the macro that
// uses it.
ZYL_DESC(Binder, "Binder", ZYL_M(name) ZYL_M(pos) ZYL_MK("mutable", s.mutable_))
ZYL_DESC(ClosureParam, "ClosureParam", ZYL_M(name) ZYL_M(pos) ZYL_M(ty))
ZYL_DESC(MapEntry, "MapEntry", ZYL_M(key) ZYL_M(value))
ZYL_DESC(Arg, "Arg", ZYL_M(label) ZYL_MK("mutable", s.mutable_) ZYL_M(moved) ZYL_M(value) ZYL_M(param))
ZYL_DESC(FormatSpec, "FormatSpec",
         ZYL_M(fill) ZYL_M(align) ZYL_M(width) ZYL_M(precision) ZYL_M(hex) ZYL_M(flags))
ZYL_DESC(Branch, "Branch", ZYL_M(cond) ZYL_M(body))
ZYL_DESC(Arm, "Arm", ZYL_M(pat) ZYL_M(guard) ZYL_M(body))
ZYL_DESC(CompFor, "CompFor",
         ZYL_M(is_par) ZYL_M(var) ZYL_M(var_pos) ZYL_M(iter) ZYL_M(cond) ZYL_M(unpack))
ZYL_RECORD_IO(Binder)
ZYL_RECORD_IO(ClosureParam)
ZYL_RECORD_IO(MapEntry)
ZYL_RECORD_IO(Arg)
ZYL_RECORD_IO(FormatSpec)
ZYL_RECORD_IO(Branch)
ZYL_RECORD_IO(Arm)
ZYL_RECORD_IO(CompFor)

ZYL_VARIANT_NAME(InterpPart)
ZYL_DESC(interp::Lit, "Lit", ZYL_M(text))
ZYL_DESC(interp::Hole, "Hole", ZYL_M(value))
ZYL_DESC(interp::Fmt, "Fmt", ZYL_M(value) ZYL_M(spec))
ZYL_VARIANT_IO(InterpPart)

ZYL_VARIANT_NAME(Cond)
ZYL_DESC(cond::Test, "Test", ZYL_M(value))
ZYL_DESC(cond::Bind, "Bind", ZYL_M(name) ZYL_M(pos) ZYL_M(value))
ZYL_VARIANT_IO(Cond)

}  // namespace zyl::ast::json_io

namespace zyl::ast {

// Reading through these starts at depth 0 with list lengths of -1, meaning unknown.
ZYL_JSON_MEMBERS(Binder)
ZYL_JSON_MEMBERS(ClosureParam)
ZYL_JSON_MEMBERS(MapEntry)
ZYL_JSON_MEMBERS(Arg)
ZYL_JSON_MEMBERS(InterpPart)
ZYL_JSON_MEMBERS(Cond)
ZYL_JSON_MEMBERS(Branch)
ZYL_JSON_MEMBERS(Arm)
ZYL_JSON_MEMBERS(CompFor)

}  // namespace zyl::ast

// JSON of the declarations of structs, enums, traits, impls and constants,
// of contracts (a function's and a struct's invariants), uses and grants.
#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

// `default` is a C++ keyword, so the member is `default_` and ZYL_MK gives the JSON key
// separately.
ZYL_DESC(Field, "Field",
         ZYL_M(name) ZYL_M(pos) ZYL_M(doc) ZYL_M(ty) ZYL_M(observe) ZYL_MK("default", s.default_))
ZYL_DESC(StructDecl, "StructDecl",
         ZYL_M(name) ZYL_M(pos) ZYL_M(doc) ZYL_M(is_error) ZYL_M(is_unique) ZYL_M(is_distinct) ZYL_M(generics)
             ZYL_M(fields) ZYL_M(invariants))
ZYL_DESC(Variant, "Variant", ZYL_M(name) ZYL_M(pos) ZYL_M(doc) ZYL_M(fields))
ZYL_DESC(EnumDecl, "EnumDecl",
         ZYL_M(name) ZYL_M(pos) ZYL_M(doc) ZYL_M(is_error) ZYL_M(is_unique) ZYL_M(generics) ZYL_M(variants))
ZYL_DESC(TraitDecl, "TraitDecl",
         ZYL_M(name) ZYL_M(pos) ZYL_M(doc) ZYL_M(methods) ZYL_M(derive) ZYL_M(supers))
ZYL_DESC(ImplDecl, "ImplDecl",
         ZYL_M(trait_name) ZYL_M(trait_pos) ZYL_M(target) ZYL_M(pos) ZYL_M(methods) ZYL_M(uses))
ZYL_DESC(ConstDecl, "ConstDecl", ZYL_M(name) ZYL_M(pos) ZYL_M(doc) ZYL_M(value))
ZYL_DESC(Old, "Old", ZYL_M(name) ZYL_M(value))
ZYL_DESC(Contract, "Contract", ZYL_M(is_ensures) ZYL_M(cond) ZYL_M(text) ZYL_M(pos) ZYL_M(olds))
ZYL_DESC(Use, "Use", ZYL_M(path) ZYL_M(alias) ZYL_M(pos))
ZYL_DESC(Grant, "Grant", ZYL_M(package) ZYL_M(caps) ZYL_M(entries) ZYL_M(pos) ZYL_M(own))

namespace {

// A trait or impl holds its methods as indexes into the program's `fns`. The check stops at the
// first bad one and names its place: with three functions, methods {0, 5} fail under `methods[1]`.
Err check_methods(const std::vector<int64_t>& methods, int64_t fns) {
    for (size_t k = 0; k < methods.size(); ++k)
        if (Err e = bad_index(methods[k], fns)) return e->under("methods[" + std::to_string(k) + "]");
    return {};
}

}  // namespace

// TraitDecl and ImplDecl have their functions spelt out, where other records use ZYL_RECORD_IO,
// because their reads add the index check.
Json write(const TraitDecl& x) { return write_record(x); }
void emit(Sink& o, const TraitDecl& x) { emit_record(o, x); }
ZYL_RECORD_BIN(TraitDecl)
Err read(const Json& j, TraitDecl& out, Ctx& c) {
    // The fields come first, since the check needs `out.methods` filled. On an error `out` may
    // already hold some of the fields.
    if (Err e = read_record(j, out, c)) return e;
    return check_methods(out.methods, c.lists.fns);
}

Json write(const ImplDecl& x) { return write_record(x); }
void emit(Sink& o, const ImplDecl& x) { emit_record(o, x); }
ZYL_RECORD_BIN(ImplDecl)
Err read(const Json& j, ImplDecl& out, Ctx& c) {
    if (Err e = read_record(j, out, c)) return e;
    // `c.lists.fns` is the function count that the read of the enclosing Program puts in the
    // context, so it has to be set before any impl is read.
    return check_methods(out.methods, c.lists.fns);
}

// These reads check no index of their own; a record that gains an index field needs a read written
// out like TraitDecl's.
ZYL_RECORD_IO(Field)
ZYL_RECORD_IO(StructDecl)
ZYL_RECORD_IO(Variant)
ZYL_RECORD_IO(EnumDecl)
ZYL_RECORD_IO(ConstDecl)
ZYL_RECORD_IO(Old)
ZYL_RECORD_IO(Contract)
ZYL_RECORD_IO(Use)
ZYL_RECORD_IO(Grant)

}  // namespace zyl::ast::json_io

namespace zyl::ast {

ZYL_JSON_MEMBERS(Field)
ZYL_JSON_MEMBERS(StructDecl)
ZYL_JSON_MEMBERS(Variant)
ZYL_JSON_MEMBERS(EnumDecl)
ZYL_JSON_MEMBERS(TraitDecl)
ZYL_JSON_MEMBERS(ImplDecl)
ZYL_JSON_MEMBERS(ConstDecl)
ZYL_JSON_MEMBERS(Old)
ZYL_JSON_MEMBERS(Contract)
ZYL_JSON_MEMBERS(Use)
ZYL_JSON_MEMBERS(Grant)

}  // namespace zyl::ast

// JSON of declaration records.
#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

ZYL_DESC(Attr, "Attr", ZYL_M(name) ZYL_M(pos) ZYL_M(arg))
ZYL_DESC(GenericParam, "GenericParam", ZYL_M(name) ZYL_M(pos) ZYL_M(bounds) ZYL_M(is_const))
ZYL_DESC(Owner, "Owner", ZYL_M(name) ZYL_M(pos) ZYL_M(params))
ZYL_DESC(Receiver, "Receiver", ZYL_MK("mutable", s.mutable_) ZYL_M(moved))
ZYL_DESC(Param, "Param",
         ZYL_M(name) ZYL_M(pos) ZYL_MK("mutable", s.mutable_) ZYL_M(moved) ZYL_M(ty) ZYL_MK("default", s.default_))
ZYL_DESC(Old, "Old", ZYL_M(name) ZYL_M(value))
ZYL_DESC(Contract, "Contract", ZYL_M(is_ensures) ZYL_M(cond) ZYL_M(text) ZYL_M(pos) ZYL_M(olds))
ZYL_DESC(Extern, "Extern", ZYL_M(lib))
ZYL_DESC(FnDecl, "FnDecl",
         ZYL_M(attrs) ZYL_M(owner) ZYL_M(name) ZYL_M(pos) ZYL_M(doc) ZYL_M(generics) ZYL_M(receiver) ZYL_M(params)
             ZYL_M(ret) ZYL_M(body) ZYL_M(within) ZYL_M(contracts) ZYL_M(inherits) ZYL_M(unsafe_fn) ZYL_M(ext))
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
ZYL_DESC(Use, "Use", ZYL_M(path) ZYL_M(alias) ZYL_M(pos))
ZYL_DESC(Grant, "Grant", ZYL_M(package) ZYL_M(caps) ZYL_M(entries) ZYL_M(pos) ZYL_M(own))
ZYL_DESC(Generated, "Generated", ZYL_M(file) ZYL_M(impl_pos) ZYL_M(label) ZYL_M(generator))
ZYL_DESC(SourceFile, "SourceFile", ZYL_M(path) ZYL_M(module) ZYL_M(base))

ZYL_VARIANT_NAME(Within)
ZYL_DESC(within::TopLevel, "TopLevel", )
ZYL_DESC(within::InTrait, "InTrait", ZYL_M(index))
ZYL_DESC(within::InImpl, "InImpl", ZYL_M(index))
ZYL_VARIANT_IO(Within)

namespace {

// Index fields are checked where they are read, so a function declared inside
// a body is checked like one in the program's list.
Err bad_index(int64_t i, int64_t count) {
    if (count < 0 || (i >= 0 && i < count)) return {};
    return JsonError{-1, "expected an index below " + std::to_string(count) + ", found " + std::to_string(i)};
}

Err check_methods(const std::vector<int64_t>& methods, int64_t fns) {
    for (size_t k = 0; k < methods.size(); ++k)
        if (Err e = bad_index(methods[k], fns)) return e->under("methods[" + std::to_string(k) + "]");
    return {};
}

}  // namespace

Json write(const FnDecl& x) { return write_record(x); }
void emit(Sink& o, const FnDecl& x) { emit_record(o, x); }
ZYL_RECORD_BIN(FnDecl)
Err read(const Json& j, FnDecl& out, Ctx& c) {
    if (Err e = read_record(j, out, c)) return e;
    Err bad;
    if (auto* t = std::get_if<within::InTrait>(&out.within.v))
        bad = bad_index(t->index, c.lists.traits);
    else if (auto* m = std::get_if<within::InImpl>(&out.within.v))
        bad = bad_index(m->index, c.lists.impls);
    if (bad) return bad->under("index").under("within");
    if (out.inherits && (bad = bad_index(*out.inherits, c.lists.fns))) return bad->under("inherits");
    return {};
}

Json write(const TraitDecl& x) { return write_record(x); }
void emit(Sink& o, const TraitDecl& x) { emit_record(o, x); }
ZYL_RECORD_BIN(TraitDecl)
Err read(const Json& j, TraitDecl& out, Ctx& c) {
    if (Err e = read_record(j, out, c)) return e;
    return check_methods(out.methods, c.lists.fns);
}

Json write(const ImplDecl& x) { return write_record(x); }
void emit(Sink& o, const ImplDecl& x) { emit_record(o, x); }
ZYL_RECORD_BIN(ImplDecl)
Err read(const Json& j, ImplDecl& out, Ctx& c) {
    if (Err e = read_record(j, out, c)) return e;
    return check_methods(out.methods, c.lists.fns);
}

Json write(const Generated& x) { return write_record(x); }
void emit(Sink& o, const Generated& x) { emit_record(o, x); }
ZYL_RECORD_BIN(Generated)
Err read(const Json& j, Generated& out, Ctx& c) {
    if (Err e = read_record(j, out, c)) return e;
    if (Err e = bad_index(out.file, c.lists.files)) return e->under("file");
    return {};
}

ZYL_RECORD_IO(Attr)
ZYL_RECORD_IO(GenericParam)
ZYL_RECORD_IO(Owner)
ZYL_RECORD_IO(Receiver)
ZYL_RECORD_IO(Param)
ZYL_RECORD_IO(Old)
ZYL_RECORD_IO(Contract)
ZYL_RECORD_IO(Extern)
ZYL_RECORD_IO(Field)
ZYL_RECORD_IO(StructDecl)
ZYL_RECORD_IO(Variant)
ZYL_RECORD_IO(EnumDecl)
ZYL_RECORD_IO(ConstDecl)
ZYL_RECORD_IO(Use)
ZYL_RECORD_IO(Grant)
ZYL_RECORD_IO(SourceFile)

}  // namespace zyl::ast::json_io

namespace zyl::ast {

ZYL_JSON_MEMBERS(Attr)
ZYL_JSON_MEMBERS(GenericParam)
ZYL_JSON_MEMBERS(Owner)
ZYL_JSON_MEMBERS(Receiver)
ZYL_JSON_MEMBERS(Param)
ZYL_JSON_MEMBERS(Within)
ZYL_JSON_MEMBERS(Old)
ZYL_JSON_MEMBERS(Contract)
ZYL_JSON_MEMBERS(Extern)
ZYL_JSON_MEMBERS(FnDecl)
ZYL_JSON_MEMBERS(Field)
ZYL_JSON_MEMBERS(StructDecl)
ZYL_JSON_MEMBERS(Variant)
ZYL_JSON_MEMBERS(EnumDecl)
ZYL_JSON_MEMBERS(TraitDecl)
ZYL_JSON_MEMBERS(ImplDecl)
ZYL_JSON_MEMBERS(ConstDecl)
ZYL_JSON_MEMBERS(Use)
ZYL_JSON_MEMBERS(Grant)
ZYL_JSON_MEMBERS(Generated)
ZYL_JSON_MEMBERS(SourceFile)

}  // namespace zyl::ast

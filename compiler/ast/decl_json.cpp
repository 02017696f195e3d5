// JSON of function declarations and the parts they hold (their contracts
// are in type_decl_json.cpp, with the other declarations).
#include "ast/json_io.hpp"

namespace zyl::ast::json_io {

ZYL_DESC(Attr, "Attr", ZYL_M(name) ZYL_M(pos) ZYL_M(arg))
ZYL_DESC(GenericParam, "GenericParam", ZYL_M(name) ZYL_M(pos) ZYL_M(bounds) ZYL_M(is_const))
ZYL_DESC(Owner, "Owner", ZYL_M(name) ZYL_M(pos) ZYL_M(params))
ZYL_DESC(Receiver, "Receiver", ZYL_MK("mutable", s.mutable_) ZYL_M(moved))
ZYL_DESC(Param, "Param",
         ZYL_M(name) ZYL_M(pos) ZYL_MK("mutable", s.mutable_) ZYL_M(moved) ZYL_M(ty) ZYL_MK("default", s.default_))
ZYL_DESC(Extern, "Extern", ZYL_M(lib))
ZYL_DESC(FnDecl, "FnDecl",
         ZYL_M(attrs) ZYL_M(owner) ZYL_M(name) ZYL_M(pos) ZYL_M(doc) ZYL_M(generics) ZYL_M(receiver) ZYL_M(params)
             ZYL_M(ret) ZYL_M(body) ZYL_M(within) ZYL_M(contracts) ZYL_M(inherits) ZYL_M(unsafe_fn) ZYL_M(ext))

ZYL_VARIANT_NAME(Within)
ZYL_DESC(within::TopLevel, "TopLevel", )
ZYL_DESC(within::InTrait, "InTrait", ZYL_M(index))
ZYL_DESC(within::InImpl, "InImpl", ZYL_M(index))
ZYL_VARIANT_IO(Within)

// Index fields are checked where they are read, so a function declared inside
// a body is checked like one in the program's list.
Err bad_index(int64_t i, int64_t count) {
    if (count < 0 || (i >= 0 && i < count)) return {};
    return JsonError{-1, "expected an index below " + std::to_string(count) + ", found " + std::to_string(i)};
}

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

ZYL_RECORD_IO(Attr)
ZYL_RECORD_IO(GenericParam)
ZYL_RECORD_IO(Owner)
ZYL_RECORD_IO(Receiver)
ZYL_RECORD_IO(Param)
ZYL_RECORD_IO(Extern)

}  // namespace zyl::ast::json_io

namespace zyl::ast {

ZYL_JSON_MEMBERS(Attr)
ZYL_JSON_MEMBERS(GenericParam)
ZYL_JSON_MEMBERS(Owner)
ZYL_JSON_MEMBERS(Receiver)
ZYL_JSON_MEMBERS(Param)
ZYL_JSON_MEMBERS(Within)
ZYL_JSON_MEMBERS(Extern)
ZYL_JSON_MEMBERS(FnDecl)

}  // namespace zyl::ast
